#pragma once
// The handlers that bind a dialog's values to its controls. A dialog procedure passes each message
// (dialog, message, WPARAM, LPARAM) through one call per bound value and stops at the first that
// returns nonzero; each handler writes its value into its controls at WM_INITDIALOG (and returns 0
// so that the chain goes on), reads it back when its edit box loses the focus, and steps it when
// its up-down control is pressed. Nothing is subclassed; the bound values are the caller's memory.
#include <windows.h>

#include "ov3/api.h"

// Angles: stored in radians, shown in degrees, with pi taken as 3.1415926535.
#define OV3_DEGREES_PER_RADIAN 57.29577951471995
#define OV3_RADIANS_PER_DEGREE 0.017453292519444445
#define OV3_ANGLE_STEP 0.06981317007777778  // four degrees

// ids: the edit box, then its up-down control; the point and triplet handlers take x, y, z edits.
OV3_API int integer_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, int* value,
                                int min, int max);
OV3_API int percent_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* value,
                                int with_sign);
OV3_API int float_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, float* value,
                                 double min, double max, double step, int decimals);
OV3_API int float_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, float* value,
                              double min, double max);
// As float_msg_handler_ex on a double; the double changes only when the user changes the value.
OV3_API int double_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* value,
                                  double min, double max, double step, int decimals);
// Lengths in the host's units: value x scale is shown, text / scale is stored.
OV3_API int scalar_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, double* value,
                                  double scale, double min, double max);
OV3_API int scalar_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, double* value);
OV3_API int scalar_updown_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids,
                                         double* value, double scale, double min, double max, double step);
OV3_API int point_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* point,
                                 double scale);
OV3_API int point_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* point);
OV3_API int triplet_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* value,
                                double min, double max);
OV3_API int angle_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* radians,
                                 double min, double max, double step);
OV3_API int angle_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* radians,
                              double min, double max);
OV3_API int float_angle_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids,
                                    float* radians, double min, double max);
OV3_API int string_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, WCHAR* buffer,
                               int size_in_bytes);
// The name is the handler's: an ov_malloc copy of the text, or null for an empty text.
OV3_API int name_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, WCHAR** name);
OV3_API int toggle_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, unsigned* flags,
                               unsigned mask);
// A value in [0, 1] on an edit box, shown as (v + offset) x scale, and a control whose positions run
// 0..10000: bar_kind 0 a scroll bar, 1 a trackbar, 2 an up-down control (position reversed).
OV3_API int ov_scroll_edit_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int edit_id,
                                       int bar_id, int bar_kind, const WCHAR* format, double scale, double offset,
                                       double* value);
OV3_API int ov_rgb_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, float* rgb);
OV3_API int init_float_spin_control_ex(HWND dialog, int* ids, float* value, int decimals);
OV3_API int init_float_spin_control(HWND dialog, int* ids, float* value);
// Opens the help topic for PSN_HELP and WM_HELP; 1 then, else 0.
OV3_API int ov_prop_sheet_help_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int topic);
// Asks whether to overwrite a file: 1 after OK, 0 after Cancel.
OV3_API INT_PTR ov_file_overwrite_warning(HWND parent, const WCHAR* text);

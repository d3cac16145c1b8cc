#pragma once
// Handlers of composite controls, chained like the value handlers (ov3/control_handlers.h): a
// trackbar with its edit box, owner-drawn lock and icon buttons, edit boxes scaled together under a
// lock, the legend's auto-repeating buttons and the reference-plane chooser.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;

// Filled by the dialog before the first message. Values are core units; the boxes show drawing
// units (through the document's scale; factor 1 without a document).
typedef struct _OV3_SCALE_CONTROL {
  int unused;
  struct _OV3_DOCUMENT* document;
  int count;  // at most 3
  int edit_ids[3];
  double values[3];
  int lock_id;  // 0: no lock button
  unsigned locked;  // bit 0
} _OV3_SCALE_CONTROL;

// Five words an item; the handler reads the button's id and its icon (a handle, widened here to
// pointer size), the others are the caller's.
typedef struct _OV3_LEGEND_ITEM {
  int control_id;
  int user1;
  int user2;
  HICON icon;
  int user4;
} _OV3_LEGEND_ITEM;

typedef struct _OV3_REF_PLANE {
  int allow_other;  // nonzero: a fourth choice
  int combo_id;
  int normal_id;
  double* normal;
  int angle_ids[2];
  float* angle;  // radians
} _OV3_REF_PLANE;

// Set while the material editor destroys a page, so that a focus loss then leaves the trackbar alone.
OV3_EXTERN_C __attribute__((visibility("default"))) int ov_track_edit_suppress;

OV3_API int track_edit_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, float* value, int* ids,
                                  double min, double max);
OV3_API int track_edit_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, float* value, int* ids);
OV3_API int ov_init_track_edit(HWND dialog, float* value, int* ids, double min, double max);
OV3_API int set_track_edit(HWND bar, HWND edit, int position, float* value, double min, double max);
OV3_API int read_track_edit(HWND edit, HWND bar, float* value, double min, double max);
OV3_API int lock_button_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, unsigned* locked);
OV3_API int locked_icon_button_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id,
                                           int icon_id, HICON* icon, int* state);
OV3_API int icon_button_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, int icon_id,
                                    HICON* icon);
// 1 after a change, -1 when its lock button took the message, else 0.
OV3_API int scale_control_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                      _OV3_SCALE_CONTROL* control);
OV3_API int ov_legend_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                      const _OV3_LEGEND_ITEM* items, int count, int toggle_id, HWND owner, int refocus);
// 1 after a change, 2 when the fourth choice was picked, else 0.
OV3_API int ov_ref_plane_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                         _OV3_REF_PLANE* plane);

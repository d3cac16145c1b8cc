#pragma once
// Colour picking in the core's dialogs: the picker (a two-page sheet a host may replace), the
// colour control (three channel bars with edit boxes and spins, in 0..255, 0..1 or HSV), colour
// swatches, and the colour-temperature control with its pop-up. Colours in the records are linear;
// the controls show display colours (ov3/colour.h).
#include <windows.h>

#include "ov3/api.h"
#include "ov3/colour.h"

typedef int (*OV3_COLOR_PICKER_FN)(HWND parent, struct _OV3_COLOR_REQUEST* request);
typedef int (*OV3_COLOR_CONTROL_FN)(int zero, float* rgb, int argument);

// Filled by the dialog; the words after `argument` are the handler's own.
typedef struct _OV3_COLOR_CONTROL {
  int label_ids[3];
  int edit_ids[3];
  int updown_ids[3];
  int bar_ids[3];
  int swatch_id;        // 0: none
  int mode_combo_id;
  int mode;             // 0 channels 0..255, 1 channels 0..1, 2 HSV
  int palette_index;    // negative: the swatch draws no colour
  OV3_COLOR_CONTROL_FN callback;
  int argument;
  HBITMAP bars[3];
  void* bar_bits[3];
  int bar_strides[3];
  int depth;            // 8, 15 or 24
  float channels[3];    // display terms; in HSV the hue as a fraction of a turn
} _OV3_COLOR_CONTROL;

struct _OV3_COLOR_TEMP;
typedef int (*OV3_COLOR_TEMP_FN)(struct _OV3_COLOR_TEMP* request);
typedef struct _OV3_COLOR_TEMP {
  float kelvin;
  int swatch_id;
  int edit_id;
  int updown_id;
  int palette_index;
  OV3_COLOR_TEMP_FN callback;  // may be null
  HWND dialog;                 // set by the handler
  int x, y;                    // the pop-up's right edge and middle
} _OV3_COLOR_TEMP;

#define OV3_KELVIN_MIN 1000.0f
#define OV3_KELVIN_MAX 14000.0f

OV3_API int ov_install_color_picker(OV3_COLOR_PICKER_FN picker);
OV3_API int ov_color_picker(HWND parent, struct _OV3_COLOR_REQUEST* request);
OV3_API int color_control_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                          _OV3_COLOR_CONTROL* control, float* rgb);
OV3_API int ov_reset_color_control(HWND dialog, _OV3_COLOR_CONTROL* control, const float* rgb);
OV3_API int color_swatch_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id,
                                         const float* rgb, int palette_index);
OV3_API int color_temp_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                       _OV3_COLOR_TEMP* request);
OV3_API int color_temp_message_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                          _OV3_COLOR_TEMP* request, float* kelvin);
OV3_API int ov_color_temp(HWND parent, _OV3_COLOR_TEMP* request);

#pragma once
// Colour services shared by the renderer, the display and the dialogs: RGB and HSV, the false-colour
// scale of luminance pictures, the colour-bleed limit, and ordered dithering to the 216-colour
// palette and to 15/16-bit and 24-bit displays. The gamma tables are in image/gamma.h.
#include <windows.h>

#include "ov3/api.h"

// Hue in degrees 0..360, saturation and value 0..1. A hue outside 0..360 leaves rgb as it was. 1.
OV3_API int HSVtoRGB(const float* hsv, float* rgb);
// Hue 0..359.9999 degrees (0 for greys). 1.
OV3_API int RGBtoHSV(const float* rgb, float* hsv);
// The same with the hue as a fraction of a turn. 1.
OV3_API int HSVtoRGBNormalized(const float* hsv, float* rgb);
OV3_API int RGBtoHSVNormalized(const float* rgb, float* hsv);

// False colour of v in 0..1: blue-violet at 0 through green to red at 1.
OV3_API void ov_pseudocolor_rgb(double v, float* rgb);
OV3_API int ov_make_pseudocolor(double v, float* rgb);

// Moves a colour toward grey by raising its normalised channels to `limit` (clamped to 0.01..1),
// keeping its luminance. 1.
OV3_API int ov_apply_color_bleed(float* rgb, double limit);

// Index 0..215 of the display palette (r + 6 g + 36 b) for a colour at a pixel position.
OV3_API int dither(int x, int y, BYTE red, BYTE green, BYTE blue);
// Channels reduced to 5 bits (0..31) at a pixel position; returns the blue result.
OV3_API int dither16(int x, int y, BYTE red, BYTE green, BYTE blue, int* red_out, int* green_out, int* blue_out);
// 11-bit channels (0..2047) reduced to 8 bits; returns the blue result.
OV3_API int dither24(int x, int y, int red, int green, int blue, int* red_out, int* green_out, int* blue_out);

// Sets the display gamma of the simple ray-tracing method (never below 1) and rebuilds the tables
// that depend on it. Meant for times when no rendering reads them.
OV3_API int ov_change_simple_rt_gamma(double gamma);
OV3_API double ov_simple_rt_gamma(void);

// ---- Display and linear colours ----------------------------------------------------------------------
// Records keep linear colours; the user sees and edits display colours, the linear ones raised to
// about 1 / 2.2. Input and output may be the same array. A channel below zero has no display value
// and converts to 0 either way (rather than to NaN).
OV3_API void CC_to_RGB(const float* display, float* rgb);
OV3_API void RGB_to_CC(const float* rgb, float* display);

// What a colour picker edits: the linear colour in and out, the display colour the picker fills from
// it, where its sheet goes, the palette's colour space and strip channel, and a callback called after
// every change while the picker is open. The user value is pointer-sized here, so that a caller can
// hand its own object through it.
struct _OV3_COLOR_REQUEST;
typedef void (*OV3_COLOR_CHANGED_FN)(INT_PTR user_data, struct _OV3_COLOR_REQUEST* request);
struct _OV3_COLOR_REQUEST {
  float rgb[3];
  float display[3];
  int x, y;        // the sheet's right edge at x, its middle at y
  int model;       // 0 RGB, 1 HSV
  int channel;     // 0..2
  OV3_COLOR_CHANGED_FN callback;
  INT_PTR user_data;
};

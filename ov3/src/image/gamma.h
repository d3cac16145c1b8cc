#pragma once
// Gamma tables: linear colour to display values and back through lookups instead of calls to pow.
// Built at start-up, partly rebuilt when the simple method's display gamma changes, never freed;
// every ray-trace and display thread reads them without locks.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/colour.h"
#include "core/core_state.h"

#define OV3_GAMMA_STEPS_256 256
#define OV3_GAMMA_STEPS_2048 2048

// The material gamma: display-space colours raised to it become linear.
#define OV3_MATERIAL_GAMMA 2.2

// x = j / 255 for the 256-entry tables, x = i / 2047 for the 2048-entry ones.
extern OV3_STATE float ov_gamma_encode_256[OV3_GAMMA_STEPS_256];          // x^(1/2.2)
extern OV3_STATE int ov_gamma_encode_256_bytes[OV3_GAMMA_STEPS_256];      // x^(1/2.2), rounded
extern OV3_STATE float ov_display_gamma_256[OV3_GAMMA_STEPS_256];         // x^(display gamma)
extern OV3_STATE BYTE ov_gamma_encode_2048_bytes[OV3_GAMMA_STEPS_2048];   // x^(1/2.2), rounded
extern OV3_STATE BYTE ov_display_gamma_2048_bytes[OV3_GAMMA_STEPS_2048];  // x^(1/display gamma), rounded
extern OV3_STATE float ov_gamma_encode_2048[OV3_GAMMA_STEPS_2048];        // x^(1/2.2)
extern OV3_STATE float ov_gamma_decode_2048[OV3_GAMMA_STEPS_2048];        // x^2.2
extern OV3_STATE float ov_display_gamma_2048[OV3_GAMMA_STEPS_2048];       // x^(display gamma / 2.2)

// Start-up: the 256-entry tables with the display gamma current at that moment, then the others.
OV3_STATE int ov_build_gamma_tables();
OV3_STATE int ov_build_gamma_tables_2048();

// ov_change_simple_rt_gamma and ov_simple_rt_gamma, which hosts call, are in ov3/colour.h.

// Lookups on three linear channels; 1 or more saturates, a negative channel counts as 0.
OV3_API int ov_gamma_lookup_color_bytes(const float* in, BYTE* out);
OV3_API int ov_display_gamma_bytes(const float* in, BYTE* out);
OV3_API int ov_gamma_encode_color(const float* in, float* out);
OV3_API int ov_gamma_decode_color(const float* in, float* out);
OV3_API int ov_gamma_lookup_color(float* color);
// Three display bytes back to linear floats through the display gamma.
OV3_API int ov_display_gamma_inverse(const BYTE* in, float* out);

/*
 * Replaces pow with table lookups. The builders sample power curves at evenly spaced points; the
 * lookup functions scale a channel to an index and read one entry, so they give 0 for channels
 * below 1 until the builders have run. Curves with the fixed material exponent are written by the
 * start-up builders alone, while a new display gamma rewrites just the three tables that depend on
 * it.
 */
#include "image/gamma.h"

#include <cmath>

OV3_STATE float ov_gamma_encode_256[OV3_GAMMA_STEPS_256];
OV3_STATE int ov_gamma_encode_256_bytes[OV3_GAMMA_STEPS_256];
OV3_STATE float ov_display_gamma_256[OV3_GAMMA_STEPS_256];
OV3_STATE BYTE ov_gamma_encode_2048_bytes[OV3_GAMMA_STEPS_2048];
OV3_STATE BYTE ov_display_gamma_2048_bytes[OV3_GAMMA_STEPS_2048];
OV3_STATE float ov_gamma_encode_2048[OV3_GAMMA_STEPS_2048];
OV3_STATE float ov_gamma_decode_2048[OV3_GAMMA_STEPS_2048];
OV3_STATE float ov_display_gamma_2048[OV3_GAMMA_STEPS_2048];

namespace {

double g_display_gamma = 2.2;

// The added 0.5 makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5, so 128.
int rounded(double value) { return static_cast<int>(value * 255.0 + 0.5); }

double x256(int j) { return j / 255.0; }
double x2048(int i) { return i / 2047.0; }

void build_display_inverse_256() {
  for (int j = 0; j < OV3_GAMMA_STEPS_256; ++j)
    ov_display_gamma_256[j] = static_cast<float>(std::pow(x256(j), g_display_gamma));
}

void build_display_bytes_2048() {
  for (int i = 0; i < OV3_GAMMA_STEPS_2048; ++i)
    ov_display_gamma_2048_bytes[i] = static_cast<BYTE>(rounded(std::pow(x2048(i), 1.0 / g_display_gamma)));
}

// At a gamma of 2.2 the exponent is 1 and the table is a straight ramp; at 1.1 it is 0.5, which
// lifts 0.25 to 0.5.
void build_display_2048(double gamma) {
  for (int i = 0; i < OV3_GAMMA_STEPS_2048; ++i)
    ov_display_gamma_2048[i] = static_cast<float>(std::pow(x2048(i), gamma / OV3_MATERIAL_GAMMA));
}

// Index into a 2048-entry table of a channel known to be below 1. NaN and negative values land on
// entry 0 instead of reading before the table.
int index_2048(float c) { return c > 0.0f ? static_cast<int>(c * 2047.0f) : 0; }

}  // namespace

int ov_build_gamma_tables() {
  for (int j = 0; j < OV3_GAMMA_STEPS_256; ++j) {
    double encoded = std::pow(x256(j), 1.0 / OV3_MATERIAL_GAMMA);
    ov_gamma_encode_256[j] = static_cast<float>(encoded);
    ov_gamma_encode_256_bytes[j] = rounded(encoded);
  }
  build_display_inverse_256();
  return ov_build_gamma_tables_2048();
}

int ov_build_gamma_tables_2048() {
  for (int i = 0; i < OV3_GAMMA_STEPS_2048; ++i) {
    double x = x2048(i);
    double encoded = std::pow(x, 1.0 / OV3_MATERIAL_GAMMA);
    ov_gamma_encode_2048_bytes[i] = static_cast<BYTE>(rounded(encoded));
    ov_gamma_encode_2048[i] = static_cast<float>(encoded);
    ov_gamma_decode_2048[i] = static_cast<float>(std::pow(x, OV3_MATERIAL_GAMMA));
  }
  build_display_bytes_2048();
  build_display_2048(g_display_gamma);
  return 1;
}

int ov_change_simple_rt_gamma(double gamma) {
  // Stored before the rebuilds, because the byte table and the 256-entry inverse read it. The
  // floor of 1 also keeps the byte table's 1 / gamma from dividing by zero.
  g_display_gamma = gamma < 1.0 ? 1.0 : gamma;
  build_display_bytes_2048();
  // The lookup table follows the gamma as given, also below 1, while the stored gamma is held at 1.
  build_display_2048(gamma);
  build_display_inverse_256();
  return 1;
}

double ov_simple_rt_gamma(void) { return g_display_gamma; }

// The test against 1 must come before the index: 2.0 would give 4094, far past the last entry,
// 2047. Below 1 the index truncates, so 0.5 reads entry 1023 and yields 186.
int ov_gamma_lookup_color_bytes(const float* in, BYTE* out) {
  for (int c = 0; c < 3; ++c) out[c] = in[c] >= 1.0f ? 255 : ov_gamma_encode_2048_bytes[index_2048(in[c])];
  return 1;
}

int ov_display_gamma_bytes(const float* in, BYTE* out) {
  for (int c = 0; c < 3; ++c) out[c] = in[c] >= 1.0f ? 255 : ov_display_gamma_2048_bytes[index_2048(in[c])];
  return 1;
}

int ov_gamma_encode_color(const float* in, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = in[c] >= 1.0f ? 1.0f : ov_gamma_encode_2048[index_2048(in[c])];
  return 1;
}

int ov_gamma_decode_color(const float* in, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = in[c] >= 1.0f ? 1.0f : ov_gamma_decode_2048[index_2048(in[c])];
  return 1;
}

int ov_gamma_lookup_color(float* color) {
  for (int c = 0; c < 3; ++c) color[c] = color[c] >= 1.0f ? 1.0f : ov_display_gamma_2048[index_2048(color[c])];
  return 1;
}

// A byte cannot exceed 255, so it indexes the 256 entries without a range check.
int ov_display_gamma_inverse(const BYTE* in, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = ov_display_gamma_256[in[c]];
  return 1;
}

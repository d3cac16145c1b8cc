/*
 * Turns a 24-bit colour into a palette index: each channel splits into a level and a rest, and the
 * pixel's position decides through a threshold whether the rest lifts the level by one.
 */
#include "image/display_palette.h"

namespace {

BYTE g_level[256];
BYTE g_rest[256];
int g_green_offset[6];
int g_blue_offset[6];

// Thresholds indexed [x & 3][y & 3]; a channel rises to the next level where its rest exceeds them.
constexpr BYTE kMatrix[4][4] = {
    {0, 44, 9, 41},
    {11, 34, 25, 19},
    {38, 6, 47, 3},
    {22, 28, 13, 31},
};

// Never exceeds 5: only 255 has level 5, and its rest of 0 exceeds no threshold.
int channel_level(BYTE v, BYTE threshold) { return g_level[v] + (g_rest[v] > threshold ? 1 : 0); }

}  // namespace

int ov_init_dither_tables() {
  for (int v = 0; v < 256; ++v) {
    g_level[v] = static_cast<BYTE>(v / 51);
    g_rest[v] = static_cast<BYTE>(v - 51 * g_level[v]);
  }
  for (int l = 0; l < 6; ++l) {
    g_green_offset[l] = 6 * l;
    g_blue_offset[l] = 36 * l;
  }
  return 1;
}

int dither(int x, int y, BYTE red, BYTE green, BYTE blue) {
  BYTE threshold = kMatrix[x & 3][y & 3];
  return channel_level(red, threshold) + g_green_offset[channel_level(green, threshold)] +
         g_blue_offset[channel_level(blue, threshold)];
}

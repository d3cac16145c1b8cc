// Ordered dithering to 15/16-bit and 24-bit displays. Unlike the palette dither these read no tables
// built at start-up, so they work whatever the screen depth.
#include "ov3/colour.h"

namespace {

// Thresholds on the bits dropped, indexed [x & 3][y & 3]: a channel rounds up where its low three
// bits exceed them.
constexpr int kMatrix[4][4] = {
    {0, 7, 2, 7},
    {6, 3, 4, 3},
    {6, 1, 7, 1},
    {4, 5, 2, 5},
};

int reduce(int v, int threshold, int top) {
  const int level = (v & 7) <= threshold ? v >> 3 : (v >> 3) + 1;
  return level > top ? top : level;
}

}  // namespace

OV3_API int dither16(int x, int y, BYTE red, BYTE green, BYTE blue, int* red_out, int* green_out, int* blue_out) {
  const int threshold = kMatrix[x & 3][y & 3];
  *red_out = reduce(red, threshold, 31);
  *green_out = reduce(green, threshold, 31);
  *blue_out = reduce(blue, threshold, 31);
  return *blue_out;
}

OV3_API int dither24(int x, int y, int red, int green, int blue, int* red_out, int* green_out, int* blue_out) {
  const int threshold = kMatrix[x & 3][y & 3];
  *red_out = reduce(red, threshold, 255);
  *green_out = reduce(green, threshold, 255);
  *blue_out = reduce(blue, threshold, 255);
  return *blue_out;
}

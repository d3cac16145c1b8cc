// DIB sections for the previews, sized for the screen's depth, and the display form of a colour.
#include <cmath>
#include <cstring>
#include <vector>

#include "ov3/dialogs.h"

namespace {

// Creates bitmaps whose pixels the caller can write directly, and blanks them. The screen's colour
// depth picks one of three classes, 8, 15 or 24, and ov_make_dib_section turns that into a pixel
// format. It hands back the row stride and class, which ov_clear_dib_section needs to walk the
// same memory.
int screen_depth_class() {
  HDC screen = GetDC(nullptr);
  int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  if (bits <= 14) return 8;
  if (bits <= 23) return 15;
  return 24;
}

}  // namespace

OV3_API HBITMAP ov_make_dib_section(void** bits, int* stride, int* depth_class, int width, int height) {
  int depth = screen_depth_class();
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biWidth = width;
  bmi->bmiHeader.biHeight = height;
  bmi->bmiHeader.biPlanes = 1;
  bmi->bmiHeader.biCompression = BI_RGB;
  if (depth == 8) {
    bmi->bmiHeader.biBitCount = 8;
    bmi->bmiHeader.biClrUsed = 216;
    RGBQUAD* colors = bmi->bmiColors;
    // A 6 x 6 x 6 colour cube with red running fastest, so index = r + 6g + 36b. Entry 100 is r 4,
    // g 4, b 2, giving 204, 204, 102.
    for (int i = 0; i < 216; ++i) {
      colors[i].rgbRed = static_cast<BYTE>((i % 6) * 51);
      colors[i].rgbGreen = static_cast<BYTE>((i / 6 % 6) * 51);
      colors[i].rgbBlue = static_cast<BYTE>((i / 36) * 51);
    }
  } else {
    // Class 15 gets 24-bit pixels too.
    bmi->bmiHeader.biBitCount = 24;
  }
  int row = depth == 8 ? width : 3 * width;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bits) *bits = pixels;
  // DIB rows are padded to four bytes: width 5 takes 15 bytes at 24 bits, so the stride is 16.
  if (stride) *stride = (row + 3) & ~3;
  if (depth_class) *depth_class = depth;
  return bitmap;
}

OV3_API int ov_clear_dib_section(void* bits, int stride, int depth_class, int width, int height) {
  int bytes = width * (depth_class > 8 ? 3 : 1);
  for (int y = 0; y < height; ++y) std::memset(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * stride, 0, bytes);
  return 1;
}

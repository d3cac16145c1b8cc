// The preview picture turned into a DIB section.
#include "PreviewBitmap.h"

#include <ov_image_limits.h>
#include <win32/gdi.h>

#include <cstring>

bool PreviewSizeAllowed(int64_t width, int64_t height, int64_t bytes) {
  return ov_image_size_allowed(width, height) && bytes == width * height * 3;
}

HBITMAP MakePreviewBitmap(const uint8_t* rgb, size_t size, int width, int height) {
  if (!rgb || !PreviewSizeAllowed(width, height, int64_t(size))) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biXPelsPerMeter = 10000;
  info.bmiHeader.biYPelsPerMeter = 10000;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  // The library's rows come bottom row first, as the DIB's do: row i goes to row i, so the picture
  // keeps its orientation.
  const size_t source = size_t(width) * 3, stride = (source + 3) & ~size_t(3);
  auto* out = static_cast<uint8_t*>(bits);
  for (size_t y = 0; y < size_t(height); ++y) {
    const uint8_t* from = rgb + y * source;
    uint8_t* to = out + y * stride;
    for (size_t x = 0; x < size_t(width); ++x) {
      to[x * 3] = from[x * 3 + 2];
      to[x * 3 + 1] = from[x * 3 + 1];
      to[x * 3 + 2] = from[x * 3];
    }
    std::memset(to + source, 0, stride - source);
  }
  return bitmap;
}

// An image-support library as the bitmap class binds it by name: it reads and writes PNG files and
// makes resized copies by rules of its own, so that a test can tell its work from the bitmap
// class's own readers, writers and scaler:
//  - "GetRescaledImage" takes the source pixel at x * W / W' (the first of each step);
//  - "GetResampledImage" takes the one at (2x + 1) * W / 2W' (the middle of each step).
// Built a second time without "WriteToFile" (OV_WITHOUT_WRITE) for the library that lacks it.
#include <windows.h>

#include <png.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#define OV_SUPPORT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

FILE* open_ansi(const char* path, const WCHAR* mode) {
  if (!path) return nullptr;
  WCHAR wide[MAX_PATH] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH)) return nullptr;
  return _wfopen(wide, mode);
}

// A bitmap's pixels as top-down 0xAARRGGBB, with its depth.
bool pixels_of(HBITMAP bitmap, int& width, int& height, int& depth, std::vector<uint32_t>& out) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  width = bm.bmWidth, height = bm.bmHeight, depth = bm.bmBitsPixel;
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  out.assign(size_t(width) * size_t(height), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  const bool read = dc && GetDIBits(dc, bitmap, 0, UINT(height), out.data(), &bmi, DIB_RGB_COLORS) == height;
  if (dc) DeleteDC(dc);
  return read;
}

// A new bottom-up DIB section of 24 or 32 bits holding top-down 0xAARRGGBB pixels.
HBITMAP section_of(int width, int height, int depth, const std::vector<uint32_t>& pixels) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, WORD(depth), BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) return section;
  const size_t row = ((size_t(width) * size_t(depth) + 31) / 32) * 4;
  for (int y = 0; y < height; ++y) {
    BYTE* d = static_cast<BYTE*>(bits) + row * size_t(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      BYTE* px = d + size_t(x) * size_t(depth / 8);
      px[0] = BYTE(p), px[1] = BYTE(p >> 8), px[2] = BYTE(p >> 16);
      if (depth == 32) px[3] = BYTE(p >> 24);
    }
  }
  return section;
}

HBITMAP resized(HBITMAP bitmap, int w2, int h2, bool middle) {
  int w = 0, h = 0, depth = 0;
  std::vector<uint32_t> from;
  if (w2 <= 0 || h2 <= 0 || !pixels_of(bitmap, w, h, depth, from)) return nullptr;
  std::vector<uint32_t> to(size_t(w2) * size_t(h2));
  auto pick = [middle](int i, int n, int n2) {
    return int(middle ? (int64_t(2 * i + 1) * n) / (2 * int64_t(n2)) : int64_t(i) * n / n2);
  };
  for (int y = 0; y < h2; ++y)
    for (int x = 0; x < w2; ++x)
      to[size_t(y) * size_t(w2) + size_t(x)] = from[size_t(pick(y, h, h2)) * size_t(w) + size_t(pick(x, w, w2))];
  return section_of(w2, h2, 24, to);
}

}  // namespace

OV_SUPPORT_EXPORT int ReadFromFile(const char* path, HBITMAP* bitmap) {
  if (!bitmap) return 0;
  FILE* file = open_ansi(path, u"rb");
  if (!file) return 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> pixels;
  bool read = false;
  if (png_image_begin_read_from_stdio(&image, file)) {
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB on this machine
    pixels.resize(PNG_IMAGE_SIZE(image) / 4);
    read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  }
  std::fclose(file);
  if (!read) {
    png_image_free(&image);
    return 0;
  }
  *bitmap = section_of(int(image.width), int(image.height), 32, pixels);
  return *bitmap ? 1 : 0;
}

#ifndef OV_WITHOUT_WRITE
OV_SUPPORT_EXPORT int WriteToFile(const char* path, HBITMAP bitmap) {
  int width = 0, height = 0, depth = 0;
  std::vector<uint32_t> pixels;
  if (!pixels_of(bitmap, width, height, depth, pixels)) return 0;
  FILE* file = open_ansi(path, u"wb");
  if (!file) return 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  // A 32-bit bitmap keeps its alpha; anything shallower is written without one.
  std::vector<BYTE> bgr;
  const void* data = pixels.data();
  image.format = PNG_FORMAT_BGRA;
  if (depth != 32) {
    image.format = PNG_FORMAT_BGR;
    for (uint32_t p : pixels) bgr.insert(bgr.end(), {BYTE(p), BYTE(p >> 8), BYTE(p >> 16)});
    data = bgr.data();
  }
  const bool written = png_image_write_to_stdio(&image, file, 0, data, 0, nullptr) != 0;
  return std::fclose(file) == 0 && written ? 1 : 0;
}
#endif

OV_SUPPORT_EXPORT HBITMAP GetRescaledImage(HBITMAP bitmap, int width, int height) {
  return resized(bitmap, width, height, false);
}

OV_SUPPORT_EXPORT HBITMAP GetResampledImage(HBITMAP bitmap, int width, int height) {
  return resized(bitmap, width, height, true);
}

#pragma once
// Reads a PNG file back as RGB pixels, for tests of pictures the stand-in writes.
#include "win32/gdi.h"

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  COLORREF at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

inline Picture read_png(const std::string& path) {
  Picture pic;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return pic;
  img.format = PNG_FORMAT_RGB;
  pic.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, pic.rgb.data(), 0, nullptr)) return Picture{};
  pic.w = int(img.width);
  pic.h = int(img.height);
  return pic;
}

#pragma once
// The one bound on what a picture read from a file may ask for, shared by every image reader of the
// system (the core's and the NKT library's): a header's width and height are believed only up to
// this many pixels, whatever the file's length, so that a few hostile bytes cannot make a reader
// allocate gigabytes. 2^27 pixels is 16384 x 8192, well beyond any picture the system renders or
// maps, and at four bytes a pixel still half a gigabyte.
#include <cstdint>

inline constexpr int64_t kOvMaxImagePixels = int64_t(1) << 27;

// Whether a picture of that size may be allocated for a file: both sides positive, each within what
// 32-bit fields hold, and the pixels within the bound. 64-bit arithmetic throughout.
inline bool ov_image_size_allowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
         width * height <= kOvMaxImagePixels;
}

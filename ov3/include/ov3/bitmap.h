#pragma once
// Loaded pictures with their mipmap levels. Row 0 of a picture is its bottom row; the rows of level 0
// start the pixel buffer, width x bytes_per_pixel bytes each, without padding.
#include <windows.h>

#include "ov3/api.h"

// Only the fields the core reads so far; the rest of the record joins them as its code arrives.
struct _OV3_BITMAP {
  int width;
  int height;
  int bytes_per_pixel;  // 1 grey, 3 red, green, blue, 4 with alpha
  BYTE* pixels;         // owned; null until the picture is read
};

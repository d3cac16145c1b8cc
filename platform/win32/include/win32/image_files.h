#pragma once
// Bitmaps loaded from .bmp files (LoadImageW with LR_LOADFROMFILE), and the loader's flag that
// maps the greys of a colour table to the system's 3D colours.
#include "types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef LR_LOADMAP3DCOLORS
#define LR_LOADMAP3DCOLORS 0x00001000
#endif

namespace ovw {
// The picture of a .bmp file's bytes (file header, info header, colour table, rows of 1, 4, 8, 24
// or 32 bits without compression), top-down 0x00RRGGBB. With map3d the colour table's greys
// 128, 192 and 223 become the colours COLOR_3DSHADOW, COLOR_3DFACE and COLOR_3DLIGHT. False for
// anything else, or for sizes and offsets that the bytes do not hold.
bool bmp_file_pixels(const uint8_t* data, size_t size, bool map3d, int& width, int& height, std::vector<uint32_t>& out);
}  // namespace ovw

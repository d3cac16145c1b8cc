#pragma once
// The 216-colour display palette for screens of 16 bits a pixel or fewer: index = r + 6 g + 36 b
// with channel value = level x 51, reached by ordered dithering of 24-bit colour.
#include <windows.h>

#include "core/core_state.h"
#include "ov3/api.h"

// Builds the level tables that `dither` reads. Start-up calls it only for shallow screens; on deeper
// ones the tables stay zero and every colour dithers to index 0. Visible to the core's own tests,
// which stand for a start-up on a palette screen.
OV3_STATE int ov_init_dither_tables();

// Palette index 0..215 of a colour at a pixel position.
OV3_API int dither(int x, int y, BYTE red, BYTE green, BYTE blue);

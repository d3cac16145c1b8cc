#pragma once
// A distribution as every file that carries one stores it: lumens, peak candela, lumens per peak
// candela, the vertical and horizontal counts and the symmetry (24 bytes), then the vertical
// angles, the horizontal angles and one row of values per horizontal angle, each value four bytes
// little-endian. Light libraries, solution files, the toolkit's light records and the drawing's
// photometric data all write it through this one writer.
#include "ov3/light.h"

#include <cstdint>
#include <cstring>

// The block's length for the counts (which the caller has checked).
inline uint64_t ov_goniometry_block_bytes(int32_t vertical, int32_t horizontal) {
  return 24 + 4 * (uint64_t(vertical) + uint64_t(horizontal) + uint64_t(vertical) * uint64_t(horizontal));
}

// Writes g's block into out, which holds ov_goniometry_block_bytes of g's counts; a missing array
// or row is written as zeros.
inline void ov_put_goniometry_block(BYTE* out, const _OV3_GONIOMETRY* g) {
  auto put_u32 = [](BYTE* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
  };
  auto put_f32 = [&](BYTE* p, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put_u32(p, v);
  };
  const int32_t v = g->vertical_count, h = g->horizontal_count;
  put_f32(out, g->lumens);
  put_f32(out + 4, g->max_candela);
  put_f32(out + 8, g->lumens_per_max_cd);
  put_u32(out + 12, uint32_t(v));
  put_u32(out + 16, uint32_t(h));
  put_u32(out + 20, uint32_t(g->symmetry));
  BYTE* p = out + 24;
  for (int32_t i = 0; i < v; ++i, p += 4) put_f32(p, g->vertical_angles ? g->vertical_angles[i] : 0.0f);
  for (int32_t j = 0; j < h; ++j, p += 4) put_f32(p, g->horizontal_angles ? g->horizontal_angles[j] : 0.0f);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < v; ++i, p += 4) put_f32(p, g->rows && g->rows[j] ? g->rows[j][i] : 0.0f);
}

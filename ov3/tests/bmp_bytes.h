#pragma once
// Pictures for the texture tests and benchmarks, written byte by byte rather than through the core's
// own writer.
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of a 24-bit BMP of the size: its 54-byte header filled in, its pixel rows (bottom up, each
// padded to four bytes) left zero for the caller, starting at byte 54.
inline std::vector<unsigned char> ov_test_bmp24(int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<unsigned char> f(54 + size_t(stride) * height);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = (unsigned char)(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put32(2, uint32_t(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  f[26] = 1, f[28] = 24;
  return f;
}

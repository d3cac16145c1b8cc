#pragma once
// Little-endian numbers in a byte block: the core's files are byte-exact whatever the machine.
#include <windows.h>

#include <cstdint>

inline unsigned ov_le16(const BYTE* p) { return p[0] | (p[1] << 8); }
inline uint32_t ov_le32(const BYTE* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void ov_put_le16(BYTE* p, unsigned v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
inline void ov_put_le32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

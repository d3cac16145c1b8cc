#pragma once
// Block reading and writing shared by the library kinds (materials, lights): every read is checked against
// the file's length, so offsets taken from a file never reach past it.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "util/little_endian.h"

namespace ovmat {

inline DWORD file_length(HANDLE file) {
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  return low == INVALID_FILE_SIZE || high ? 0 : low;
}

// Reads a whole block at the offset; false when it is not inside the file (offset 0 is never a block).
inline bool read_block(HANDLE file, DWORD offset, BYTE* out, DWORD bytes) {
  if (!offset || uint64_t(offset) + bytes > file_length(file)) return false;
  if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD got = 0;
  return ReadFile(file, out, bytes, &got, nullptr) && got == bytes;
}

inline bool write_block_at(HANDLE file, DWORD offset, const BYTE* data, DWORD bytes) {
  if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD put = 0;
  return WriteFile(file, data, bytes, &put, nullptr) && put == bytes;
}

inline bool patch_dword(HANDLE file, DWORD offset, DWORD value) {
  BYTE bytes[4];
  ov_put_le32(bytes, value);
  return write_block_at(file, offset, bytes, 4);
}

inline float get_f32(const BYTE* p) {
  uint32_t bits = ov_le32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline void put_f32(BYTE* p, double value) {
  float f = float(value);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  ov_put_le32(p, bits);
}

// Reads a string chunk's text (at most max_bytes bytes of it) into a terminated buffer of
// max_bytes / 2 + 1 characters; false when the chunk is not inside the file.
inline bool read_text(HANDLE file, DWORD offset, WCHAR* out, DWORD max_bytes) {
  out[0] = 0;
  BYTE head[8];
  if (!read_block(file, offset, head, 8)) return false;
  DWORD bytes = ov_le32(head + 4);
  if (uint64_t(offset) + 8 + bytes > file_length(file)) return false;
  if (bytes > max_bytes) bytes = max_bytes;
  bytes &= ~1u;
  std::vector<BYTE> text(bytes);
  if (bytes && !read_block(file, offset + 8, text.data(), bytes)) return false;
  for (DWORD i = 0; i < bytes / 2; ++i) out[i] = WCHAR(ov_le16(&text[2 * i]));
  out[bytes / 2] = 0;
  return true;
}

// 1/x when |x| >= 1e-10, else 1e12 for x >= 0 and -1e15 for x < 0.
inline double guarded_reciprocal(double x) {
  if (x >= 1e-10 || x <= -1e-10) return 1.0 / x;
  return x >= 0.0 ? 1e12 : -1e15;
}

}  // namespace ovmat

struct _OV3_MATERIAL;
struct _OV3_MAT_IMAGE;
namespace ovmat {
// Sets a blended material's procedure by stored number with its offset procedure, name and child
// labels; an unknown number leaves none.
void set_blend_procedure(_OV3_MATERIAL* material, int number);
// A copy of a material takes a share of its Mask picture when materials own that picture (one
// the library reader made); a picture set from outside stays its setter's.
void share_mask_image(_OV3_MAT_IMAGE* image);
// Loads the picture an image record names: into no list while the bitmaps-not-cached switch is on
// (the record then owns it and frees it with itself), else into the current document's material
// pictures, else not at all.
void load_picture(_OV3_MAT_IMAGE* image);
}  // namespace ovmat

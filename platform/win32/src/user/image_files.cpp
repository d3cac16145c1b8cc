// Bitmaps read from .bmp files for LoadImageW.
#include "win32/image_files.h"

#include "ov_image_limits.h"
#include "win32/files.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

// Builds the value byte by byte, lowest first, so the header fields can be read at odd offsets and
// on a host of either byte order.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A COLORREF keeps red in its low byte while the pixels here keep it in bits 16 to 23, so red and
// blue change places.
uint32_t rgb_of(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

}  // namespace

namespace ovw {

// The outputs are written only once every check has passed; on false they are as the caller left
// them.
bool bmp_file_pixels(const uint8_t* data, size_t size, bool map3d, int& width, int& height, std::vector<uint32_t>& out) {
  if (!data || size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const uint64_t bitsAt = u32(data + 10);
  const uint8_t* info = data + 14;
  const uint64_t headerSize = u32(info);
  if (headerSize < 40 || 14 + headerSize > size) return false;
  const int64_t w = int32_t(u32(info + 4)), hRaw = int32_t(u32(info + 8));
  const int bpp = u16(info + 14);
  if (u32(info + 16) != 0 /* BI_RGB only */) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  const bool topDown = hRaw < 0;
  // Negated in 64 bits, so even a height of -2147483648 has a positive counterpart.
  const int64_t h = topDown ? -hRaw : hRaw;
  if (!ov_image_size_allowed(w, h)) return false;
  // The colour table follows the info header.
  std::vector<uint32_t> table;
  if (bpp <= 8) {
    uint64_t used = u32(info + 32);
    // A count of zero means the full table, 16 entries at 4 bits; a larger count is cut to what an
    // index can reach.
    if (used == 0 || used > (1u << bpp)) used = 1u << bpp;
    const uint64_t tableAt = 14 + headerSize;
    if (tableAt + used * 4 > size) return false;
    for (uint64_t i = 0; i < used; ++i) {
      const uint8_t* q = data + tableAt + i * 4;
      uint32_t c = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
      // Only table colours are mapped, so 24 and 32-bit files keep theirs.
      if (map3d) {
        if (c == 0x808080) c = rgb_of(GetSysColor(COLOR_3DSHADOW));
        else if (c == 0xC0C0C0) c = rgb_of(GetSysColor(COLOR_3DFACE));
        else if (c == 0xDFDFDF) c = rgb_of(GetSysColor(COLOR_3DLIGHT));
      }
      table.push_back(c);
    }
  }
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
  const uint64_t stride = ((uint64_t(w) * uint64_t(bpp) + 31) / 32) * 4;
  // The offset is tested first, so that the subtraction cannot wrap.
  if (bitsAt > size || stride * uint64_t(h) > size - bitsAt) return false;
  width = int(w);
  height = int(h);
  out.assign(size_t(w) * size_t(h), 0);
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = data + bitsAt + uint64_t(topDown ? y : h - 1 - y) * stride;
    for (int64_t x = 0; x < w; ++x) {
      uint32_t c = 0;
      if (bpp <= 8) {
        const uint64_t bit = uint64_t(x) * uint64_t(bpp);
        // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past a short table gives black.
        c = index < table.size() ? table[index] : 0;
      } else {
        const uint8_t* q = row + x * (bpp / 8);
        c = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
      }
      out[size_t(y) * size_t(w) + size_t(x)] = c;
    }
  }
  return true;
}

}  // namespace ovw

// The bitmap of a .bmp file, as LoadImageW gives it for LR_LOADFROMFILE; null when unreadable.
HBITMAP ovw_load_bitmap_file(LPCWSTR path, UINT flags) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  std::vector<uint8_t> bytes;
  const DWORD size = GetFileSize(file, nullptr);
  // A bitmap file of a gigabyte is no glyph strip; the pixel bound applies to what it holds.
  if (size != INVALID_FILE_SIZE && size <= (1u << 30)) {
    bytes.resize(size);
    DWORD got = 0;
    // A failed or short read leaves no bytes, which the parser refuses by its size check.
    if (!ReadFile(file, bytes.data(), size, &got, nullptr) || got != size) bytes.clear();
  }
  CloseHandle(file);
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!ovw::bmp_file_pixels(bytes.data(), bytes.size(), (flags & LR_LOADMAP3DCOLORS) != 0, w, h, pixels)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return CreateBitmap(w, h, 1, 32, pixels.data());
}

// DIB helpers and the thumbnails' scaler. The scaler is the utility library's own, so that every
// scaled picture of the system follows one rule: each output byte is its weighted sum divided by
// the weight it received, and a flat picture keeps its value.
#include "BitmapHelpers.h"

#include <nkt/bitmap.h>

#include <ov_image_limits.h>

#include <cstring>

namespace {

constexpr DWORD kInfoHeaderBytes = 40;
constexpr DWORD kCoreHeaderBytes = 12;

// Assembles the value byte by byte, lowest byte first, so the address needs no alignment. The
// caller must know that four bytes are there.
DWORD u32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD u16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
bool is_info(const BYTE* dib) { return u32(dib) == kInfoHeaderBytes; }
WORD bit_count(const BYTE* dib) { return is_info(dib) ? u16(dib + 14) : u16(dib + 10); }

}  // namespace

DWORD DIBWidth(const BYTE* dib) { return is_info(dib) ? u32(dib + 4) : u16(dib + 4); }
// A top-down picture's negative height comes back here as a huge unsigned number, so callers that
// accept such pictures have to cast it to a signed type.
DWORD DIBHeight(const BYTE* dib) { return is_info(dib) ? u32(dib + 8) : u16(dib + 6); }

WORD DIBNumColors(const BYTE* dib) {
  if (is_info(dib)) {
    const DWORD used = u32(dib + 32);
    // The narrowing loses nothing on a DIB that passed DIBIsWhole, which refuses more than 256
    // colours used.
    if (used) return WORD(used);
  }
  switch (bit_count(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

WORD PaletteSize(const BYTE* dib) { return WORD(DIBNumColors(dib) * (is_info(dib) ? 4 : 3)); }

// An 8-bit picture with an info header and colours-used 0 has its pixels at 40 + 256 * 4 = 1064.
BYTE* FindDIBBits(BYTE* dib) { return dib + u32(dib) + PaletteSize(dib); }

BOOL SetDIBPaletteColor(BYTE* dib, int index, COLORREF colour) {
  if (index < 0 || index >= DIBNumColors(dib)) return FALSE;
  BYTE* entry = dib + u32(dib) + size_t(index) * (is_info(dib) ? 4 : 3);
  // The table stores blue, green, red, the reverse of a COLORREF. The fourth byte of an info
  // header's entry is left as it was.
  entry[0] = GetBValue(colour), entry[1] = GetGValue(colour), entry[2] = GetRValue(colour);
  return TRUE;
}

COLORREF GetDIBPaletteColor(const BYTE* dib, int index) {
  if (index < 0 || index >= DIBNumColors(dib)) return 0;
  const BYTE* entry = dib + u32(dib) + size_t(index) * (is_info(dib) ? 4 : 3);
  return RGB(entry[2], entry[1], entry[0]);
}

bool DIBIsWhole(const BYTE* dib, SIZE_T size) {
  if (!dib || size < kCoreHeaderBytes) return false;
  const DWORD header = u32(dib);
  if (header != kInfoHeaderBytes && header != kCoreHeaderBytes) return false;
  // Has to come before the fields are read: 12 bytes are known to exist so far, and an info header
  // is read up to byte 35.
  if (header > size) return false;
  int64_t width = 0, height = 0;
  if (header == kInfoHeaderBytes) {
    // Read as signed and widened to 64 bits, so that a top-down height can be negated below even
    // at the lowest 32-bit value.
    width = int32_t(u32(dib + 4));
    height = int32_t(u32(dib + 8));
    if (u32(dib + 16) != BI_RGB) return false;  // only plain rows: their size follows from the header
    if (u32(dib + 32) > 256) return false;
  } else {
    width = u16(dib + 4);
    height = u16(dib + 6);
  }
  if (height < 0) height = -height;
  const WORD bits = bit_count(dib);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (!ov_image_size_allowed(width, height)) return false;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes.
  const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  const uint64_t need = uint64_t(header) + PaletteSize(dib) + stride * uint64_t(height);
  return need <= size;
}

std::vector<CoeffPair> CreateCoeffInt(int n, int m, int shrink) {
  std::vector<CoeffPair> pairs;
  for (const NKTScaleWeight& w : NKTMakeScaleWeights(n, m, shrink != 0)) pairs.push_back({w.w0, w.w1});
  return pairs;
}

BITMAPINFOHEADER PrepareRGBBitmapInfo(int width, int height) {
  BITMAPINFOHEADER header = NKTCreateBitmapInfo24(WORD(width), WORD(height));
  // The same padding in bytes: a width of 5 gives (15 + 3) & ~3 = 16 bytes a row.
  header.biSizeImage = DWORD(((WORD(width) * 3 + 3) & ~3) * WORD(height));
  return header;
}

HBITMAP ResizeBitmap(HBITMAP bitmap, int newWidth, int newHeight) {
  return NKTSmoothScaleBitmap(bitmap, WORD(newWidth), WORD(newHeight));
}

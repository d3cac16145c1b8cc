// The library's bitmap: its sizes, its pixels as plain rows, depth conversions, derived and cropped
// copies.
#include "nkt/bitmap.h"

#include <ov_image_limits.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
size_t row_bytes24(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

bool describe(HGDIOBJ bitmap, BITMAP& bm) {
  return bitmap && GetObjectW(bitmap, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0;
}

// The bitmap's own pixel memory when it is a DIB section, with its row length and row order.
struct SectionPixels {
  BYTE* bits = nullptr;
  size_t stride = 0;
  bool topDown = false;
};
bool section_pixels(HGDIOBJ bitmap, SectionPixels& out) {
  DIBSECTION ds{};
  // GetObjectW fills the whole DIBSECTION for a DIB section alone; for other bitmaps it returns a
  // smaller size, and they are refused because their pixels cannot be reached directly.
  if (!bitmap || GetObjectW(bitmap, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits) return false;
  out.bits = static_cast<BYTE*>(ds.dsBm.bmBits);
  out.stride = ((size_t(ds.dsBm.bmBitsPixel) * size_t(ds.dsBm.bmWidth) + 31) / 32) * 4;
  out.topDown = ds.dsBmih.biHeight < 0;
  return true;
}

BITMAPINFO header(int width, int height, int bitsPerPixel) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = NKTCreateBitmapInfo24(width, height);
  bmi.bmiHeader.biBitCount = WORD(bitsPerPixel);
  // Rounds the bits of a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4
  // words or 16 bytes a row.
  bmi.bmiHeader.biSizeImage = DWORD(((size_t(bitsPerPixel) * size_t(width) + 31) / 32) * 4 * size_t(height));
  return bmi;
}

// A new DIB section of width x height at the depth, on a memory DC; *bits its memory.
HBITMAP new_section(int width, int height, int bitsPerPixel, void** bits) {
  *bits = nullptr;
  // The size is checked before it goes into any header or allocation.
  if (!ov_image_size_allowed(width, height)) return nullptr;
  BITMAPINFO bmi = header(width, height, bitsPerPixel);
  // The DC is needed for the call alone; the section outlives it. The caller owns the section, and
  // the memory behind *bits goes with it.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  HBITMAP section = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, bits, nullptr, 0);
  DeleteDC(dc);
  if (section && !*bits) {
    ::DeleteObject(section);
    return nullptr;
  }
  return section;
}

}  // namespace

// ---- Sizes ---------------------------------------------------------------------------------------

int CNKTBitmap::GetWidth() const {
  BITMAP bm{};
  return m_hObject && GetBitmap(&bm) ? int(bm.bmWidth) : 0;
}

int CNKTBitmap::GetHeight() const {
  BITMAP bm{};
  return m_hObject && GetBitmap(&bm) ? int(bm.bmHeight) : 0;
}

int CNKTBitmap::GetBitsPerPixel() const {
  BITMAP bm{};
  return m_hObject && GetBitmap(&bm) ? int(bm.bmBitsPixel) : 0;
}

int CNKTBitmap::GetImageSize() const {
  if (!m_hObject) return 0;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  // A bit count of 0 in the header and no pixel buffer make GetDIBits fill in the header, with the
  // image size in the bitmap's own format, instead of copying pixels.
  const int rows = GetDIBits(dc, static_cast<HBITMAP>(m_hObject), 0, 0, nullptr, &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  return rows ? int(bmi.bmiHeader.biSizeImage) : 0;
}

int CNKTBitmap::GetBytesPerRow() const {
  const int height = GetHeight();
  return height > 0 ? GetImageSize() / height : 0;
}

int CNKTBitmap::GetImageSize24() const {
  const int width = GetWidth(), height = GetHeight();
  // The size limit is tested before the multiplication; a refused size gives 0, which the
  // conversions take as failure.
  return ov_image_size_allowed(width, height) ? int(row_bytes24(width) * size_t(height)) : 0;
}

int CNKTBitmap::GetImageSize32() const {
  const int width = GetWidth(), height = GetHeight();
  return ov_image_size_allowed(width, height) ? width * height * 4 : 0;
}

// ---- Pixels as rows --------------------------------------------------------------------------------

namespace {
// All rows of the bitmap as 24-bit rows out of it (GetDIBits) or into it (SetDIBits).
template <class Transfer>
int transfer24(const CNKTBitmap& bitmap, Transfer transfer) {
  // Shared by GetBits24 and SetBits24, which differ in the GDI call alone. The result is the
  // number of rows moved, and 0 on failure, so callers compare it with the height.
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width <= 0 || height <= 0) return 0;
  BITMAPINFO bmi{};
  bmi.bmiHeader = NKTCreateBitmapInfo24(width, height);
  bmi.bmiHeader.biSizeImage = DWORD(bitmap.GetImageSize());
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  const int rows = transfer(dc, static_cast<HBITMAP>(bitmap.m_hObject), UINT(height), &bmi);
  DeleteDC(dc);
  return rows;
}
}  // namespace

// The buffer's size is not checked here; it must hold at least GetImageSize24 bytes.
int CNKTBitmap::GetBits24(void* buffer) const {
  if (!buffer) return 0;
  return transfer24(*this, [buffer](HDC dc, HBITMAP bm, UINT rows, BITMAPINFO* bmi) {
    return GetDIBits(dc, bm, 0, rows, buffer, bmi, DIB_RGB_COLORS);
  });
}

int CNKTBitmap::SetBits24(const void* buffer) {
  if (!buffer) return 0;
  return transfer24(*this, [buffer](HDC dc, HBITMAP bm, UINT rows, BITMAPINFO* bmi) {
    return SetDIBits(dc, bm, 0, rows, buffer, bmi, DIB_RGB_COLORS);
  });
}

void CNKTBitmap::FlipVertically() {
  const int height = GetHeight();
  const size_t size = size_t(GetImageSize24());
  if (!size) return;
  std::vector<BYTE> rows, flipped;
  try {
    rows.resize(size);
    flipped.resize(size);
  } catch (const std::bad_alloc&) {
    return;
  }
  // A partial read stops here, before anything has been written, so the bitmap stays as it was.
  if (GetBits24(rows.data()) != height) return;
  const size_t row = size / size_t(height);
  // With a height of 3, row 0 goes to 2, row 1 stays and row 2 goes to 0. A second buffer takes
  // the result, so no row is overwritten before it is copied.
  for (int y = 0; y < height; ++y)
    std::memcpy(flipped.data() + row * size_t(height - 1 - y), rows.data() + row * size_t(y), row);
  SetBits24(flipped.data());
}

// ---- Depth conversions -------------------------------------------------------------------------------

HBITMAP CNKTBitmap::CreateDIBCopy(int bitsPerPixel, void** bits) const {
  if (!bits) return nullptr;
  *bits = nullptr;
  const int width = GetWidth(), height = GetHeight(), own = GetBitsPerPixel();
  if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width <= 0 || height <= 0) return nullptr;
  void* memory = nullptr;
  HBITMAP section = new_section(width, height, bitsPerPixel, &memory);
  if (!section) return nullptr;
  const size_t size = ((size_t(bitsPerPixel) * size_t(width) + 31) / 32) * 4 * size_t(height);
  bool filled = true;
  if (bitsPerPixel == own) {
    BITMAPINFO bmi = header(width, height, bitsPerPixel);
    HDC dc = CreateCompatibleDC(nullptr);
    filled = dc && GetDIBits(dc, static_cast<HBITMAP>(m_hObject), 0, UINT(height), memory, &bmi, DIB_RGB_COLORS) == height;
    if (dc) DeleteDC(dc);
  } else if (bitsPerPixel == 32) {
    // Both converters return the buffer size they were given on success, so comparing with size
    // detects any failure.
    if (own == 24) filled = Get32BitsFrom24(UINT(size), memory) == UINT(size);
  } else if (own == 32) {
    filled = Get24BitsFrom32(UINT(size), memory) == UINT(size);
  }
  // Another source depth leaves the section's zeros.
  if (!filled) {
    ::DeleteObject(section);
    return nullptr;
  }
  *bits = memory;
  return section;
}

UINT CNKTBitmap::Get24BitsFrom32(UINT bufferSize, void* buffer) const {
  const int width = GetWidth(), height = GetHeight();
  const int need = GetImageSize24();
  // A larger buffer is accepted, and success returns its full size, not the number of bytes
  // written.
  if (!buffer || GetBitsPerPixel() != 32 || need <= 0 || bufferSize < UINT(need)) return 0;
  // The bitmap's own memory when it is a DIB section, else a scratch 32-bit copy of its pixels.
  SectionPixels source;
  HBITMAP scratch = nullptr;
  if (!section_pixels(m_hObject, source)) {
    void* memory = nullptr;
    scratch = new_section(width, height, 32, &memory);
    if (!scratch) return 0;
    BITMAPINFO bmi = header(width, height, 32);
    HDC dc = CreateCompatibleDC(nullptr);
    const bool read = dc && GetDIBits(dc, static_cast<HBITMAP>(m_hObject), 0, UINT(height), memory, &bmi, DIB_RGB_COLORS) == height;
    if (dc) DeleteDC(dc);
    if (!read) {
      ::DeleteObject(scratch);
      return 0;
    }
    // The scratch section was made with a positive height, so its rows run bottom first, and
    // 32-bit rows need no padding.
    source = {static_cast<BYTE*>(memory), size_t(width) * 4, false};
  }
  const size_t row24 = row_bytes24(width);
  for (int y = 0; y < height; ++y) {
    // Rows go out bottom first whatever order the section keeps.
    const BYTE* s = source.bits + source.stride * size_t(source.topDown ? height - 1 - y : y);
    BYTE* d = static_cast<BYTE*>(buffer) + row24 * size_t(y);
    for (int x = 0; x < width; ++x, s += 4, d += 3) {
      // Blue, green and red are copied and the fourth byte is dropped; s steps 4 bytes and d steps
      // 3.
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  if (scratch) ::DeleteObject(scratch);
  return bufferSize;
}

UINT CNKTBitmap::Get32BitsFrom24(UINT bufferSize, void* buffer) const {
  const int width = GetWidth(), height = GetHeight();
  const int need = GetImageSize32();
  if (!buffer || GetBitsPerPixel() != 24 || need <= 0 || bufferSize < UINT(need)) return 0;
  // The 24-bit rows at the buffer's start are widened in place from the end, so that no source
  // byte is overwritten before it is read: the 32-bit rows end up in the buffer's last bytes.
  if (GetBits24(buffer) != height) return 0;
  BYTE* bytes = static_cast<BYTE*>(buffer);
  // A row of 2 pixels takes 8 bytes, of which 2 are padding. A padded 24-bit row is never longer
  // than its 32-bit row, which is what makes widening from the end possible.
  const size_t row24 = row_bytes24(width), padding = row24 - size_t(width) * 3;
  size_t src = row24 * size_t(height), dst = bufferSize;
  int column = width;
  while (src > 0) {
    // Column equals width at the last pixel of a row, where its padding has to be skipped. With
    // width 1 and height 2, src goes from 8 to 7, the pixel at 4 to 6 is written to 4 to 7, and
    // the next one at 0 to 2 to 0 to 3.
    if (column == width) src -= padding;
    // The three bytes are read before any is written, because near the start of the buffer source
    // and target overlap.
    const BYTE blue = bytes[src - 3], green = bytes[src - 2], red = bytes[src - 1];
    bytes[dst - 4] = blue;
    bytes[dst - 3] = green;
    bytes[dst - 2] = red;
    // The source has no alpha, so each pixel is made opaque.
    bytes[dst - 1] = 255;
    dst -= 4;
    src -= 3;
    column = column == 1 ? width : column - 1;
  }
  return bufferSize;
}

// ---- Derived copies ----------------------------------------------------------------------------------

HBITMAP CNKTBitmap::CreateInvertedAlphaBitmap() const {
  // The alpha is read straight from the section's memory, so a 32-bit bitmap that is not a DIB
  // section gives null.
  SectionPixels source;
  const int width = GetWidth(), height = GetHeight();
  if (GetBitsPerPixel() != 32 || !section_pixels(m_hObject, source)) return nullptr;
  void* memory = nullptr;
  HBITMAP mask = new_section(width, height, 24, &memory);
  if (!mask) return nullptr;
  const size_t row24 = row_bytes24(width);
  for (int y = 0; y < height; ++y) {
    const BYTE* s = source.bits + source.stride * size_t(source.topDown ? height - 1 - y : y);
    BYTE* d = static_cast<BYTE*>(memory) + row24 * size_t(y);
    // An opaque pixel (255) turns black and a fully transparent one (0) white, with the same value
    // in all three channels.
    for (int x = 0; x < width; ++x, s += 4, d += 3) d[0] = d[1] = d[2] = BYTE(255 - s[3]);
  }
  return mask;
}

HBITMAP CNKTBitmap::CreateCroppedCopy(const RECT& rectangle) const { return NKTCropBitmap(static_cast<HBITMAP>(m_hObject), rectangle); }

HBITMAP NKTCropBitmap(HBITMAP bitmap, const RECT& rectangle) {
  BITMAP bm{};
  if (!describe(bitmap, bm)) return nullptr;
  // The rectangle is clipped to the bitmap: {-5, 0, 20, 10} on a 16 x 16 bitmap gives a 16 x 10
  // copy. If nothing is left, the result is null.
  const LONG left = std::max<LONG>(rectangle.left, 0), top = std::max<LONG>(rectangle.top, 0);
  const LONG right = std::min<LONG>(rectangle.right, bm.bmWidth), bottom = std::min<LONG>(rectangle.bottom, bm.bmHeight);
  if (left >= right || top >= bottom) return nullptr;
  const int width = int(right - left), height = int(bottom - top);

  // The whole bitmap as 32-bit rows, top row first.
  BITMAPINFO bmi = header(int(bm.bmWidth), -int(bm.bmHeight), 32);
  // The negative height asks for top-down rows but makes the size computed in header meaningless;
  // 0 is allowed for uncompressed pixels.
  bmi.bmiHeader.biSizeImage = 0;
  std::vector<DWORD> source;
  try {
    source.resize(size_t(bm.bmWidth) * size_t(bm.bmHeight));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  const bool read = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), source.data(), &bmi, DIB_RGB_COLORS) == bm.bmHeight;
  DeleteDC(dc);
  void* bits = nullptr;
  // The copy has 32 bits a pixel whatever the source depth, and the caller must delete it.
  HBITMAP crop = read ? new_section(width, height, 32, &bits) : nullptr;
  if (!crop) return nullptr;
  // A shallower source has no fourth byte to give.
  const DWORD keep = bm.bmBitsPixel == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int y = 0; y < height; ++y) {
    // The source buffer starts with the top row and the new section with the bottom one, so with a
    // height of 10 the crop's row 0 is written to row 9.
    DWORD* d = static_cast<DWORD*>(bits) + size_t(height - 1 - y) * size_t(width);  // bottom-up rows
    const DWORD* s = source.data() + size_t(top + y) * size_t(bm.bmWidth) + size_t(left);
    for (int x = 0; x < width; ++x) d[x] = s[x] & keep;
  }
  return crop;
}

// ---- Resolution ----------------------------------------------------------------------------------------

int CNKTBitmap::GetResolution() const {
  const int width = GetWidth(), height = GetHeight();
  if (width <= 0 || height <= 0) return 0;
  BITMAPINFO bmi{};
  bmi.bmiHeader = NKTCreateBitmapInfo24(width, height);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  const int rows = GetDIBits(dc, static_cast<HBITMAP>(m_hObject), 0, UINT(height), nullptr, &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // Converts pixels per metre to dots per inch, rounded to the nearest: 3780 * 0.0254 is 96.012
  // and gives 96.
  return rows ? int(std::floor(double(bmi.bmiHeader.biXPelsPerMeter) * 0.0254 + 0.5)) : 0;
}

void CNKTBitmap::SetResolution(int dotsPerInch) {
  const int width = GetWidth(), height = GetHeight();
  if (width <= 0 || height <= 0) return;
  BITMAPINFO bmi{};
  bmi.bmiHeader = NKTCreateBitmapInfo24(width, height);
  bmi.bmiHeader.biXPelsPerMeter = bmi.bmiHeader.biYPelsPerMeter = LONG(double(dotsPerInch) / 0.0254);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  // Without pixel data the system changes nothing: a GDI bitmap keeps no resolution.
  SetDIBits(dc, static_cast<HBITMAP>(m_hObject), 0, UINT(height), nullptr, &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
}

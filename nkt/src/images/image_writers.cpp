// Targa and BMP writers: one write procedure, one pixel stream, two headers.
#include "nkt/image_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
constexpr DWORD kBmpHeaderBytes = 58;  // 14 file header + 40 information header + 4 zero bytes
constexpr LONG kBmpPixelsPerMetre = 2808;

// Low byte first, the order both file formats use, whatever the machine's own order.
void put16(std::vector<BYTE>& out, unsigned v) {
  out.push_back(BYTE(v));
  out.push_back(BYTE(v >> 8));
}
void put32(std::vector<BYTE>& out, DWORD v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
bool write_all(FILE* file, const std::vector<BYTE>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}
// BMP rows end on a four-byte boundary. A 24-bit row of 5 pixels has 15 bytes and gets 1 more; a
// 32-bit row is a multiple of four already.
int row_padding(int width, int depth) { return depth == 24 ? ((width * 3 + 3) & ~3) - 3 * width : 0; }

BYTE alpha_byte(float alpha) {
  // The integer part's low byte, as files written before hold; values no integer holds give 0.
  const double v = double(alpha) * 255.0;
  // The test is negated so that NaN, which fails any comparison, also ends here, before a
  // conversion to integer that would be undefined for it.
  if (!(std::fabs(v) < 1e15)) return 0;
  // The fraction is cut off and values outside 0 to 1 wrap instead of clamping: 0.5 gives 127,
  // while 2.0 gives 510 and so 254.
  return BYTE((long long)v & 0xFF);
}
}  // namespace

bool CNKTImageWriter::bitmap_info(BITMAP& bm) const {
  return m_bitmap && GetObjectW(m_bitmap, sizeof bm, &bm) != 0;
}

// Gives one scan line in the bitmap's own depth, in an array the caller must free with delete[],
// or null on failure. The positive height in the header makes row 0 the bottom line, which is the
// order both file formats store here.
BYTE* CNKTImageWriter::GetRow(int row) {
  BITMAP bm{};
  if (!bitmap_info(bm) || row < 0 || row >= bm.bmHeight) return nullptr;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = bm.bmWidth;
  bmi.bmiHeader.biHeight = bm.bmHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = bm.bmBitsPixel;
  bmi.bmiHeader.biCompression = BI_RGB;
  bmi.bmiHeader.biSizeImage = DWORD(((bm.bmBitsPixel * bm.bmWidth + 31) / 32) * 4 * bm.bmHeight);
  // One scan line with its padding fits: a row never pads by more than 3 bytes.
  const size_t lineBytes = size_t(bm.bmBitsPixel / 8) * size_t(bm.bmWidth) + 4;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  BYTE* line = new BYTE[lineBytes];
  const int got = GetDIBits(dc, m_bitmap, UINT(row), 1, line, &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (got != 1) {
    delete[] line;
    return nullptr;
  }
  return line;
}

// Settles m_file_depth first, because WriteHeader and WritePixels both read it. The depth checks
// also come before the open, since opening for writing empties an existing file.
bool CNKTImageWriter::write_file(const CNKTString& path, int depth) {
  BITMAP bm{};
  if (!bitmap_info(bm) || (bm.bmBitsPixel != 24 && bm.bmBitsPixel != 32)) return false;
  if (depth == -1) m_file_depth = bm.bmBitsPixel;
  else if (depth == 24 || depth == 32) m_file_depth = depth;
  else return false;
  FILE* file = _wfopen(path, u"wb");
  if (!file) return false;
  const bool written = WriteHeader(file) && WritePixels(file);
  // Closing flushes buffered bytes, so a full disk may show only here; the result therefore counts
  // towards success.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

bool CNKTImageWriter::write_pixel_rows(FILE* file, int padding) {
  BITMAP bm{};
  if (!bitmap_info(bm)) return false;
  // The step follows the bitmap's depth, not the file's, so the two may differ: 32 to 24 skips the
  // fourth byte, 24 to 32 has to supply one.
  const int step = bm.bmBitsPixel == 32 ? 4 : 3;
  std::vector<BYTE> out;
  for (int row = 0; row < bm.bmHeight; ++row) {
    BYTE* line = GetRow(row);
    if (!line) return false;
    out.clear();
    for (int x = 0; x < bm.bmWidth; ++x) {
      const BYTE* px = line + size_t(x) * step;
      out.insert(out.end(), px, px + 3);
      // The fourth byte comes from the callback if there is one, otherwise from a 32-bit source,
      // otherwise it is 255. The callback's row counts from the bottom, as in GetRow.
      if (m_file_depth == 32) {
        if (m_alpha) out.push_back(alpha_byte(m_alpha->GetAlpha(x, row)));
        else out.push_back(step == 4 ? px[3] : 255);
      }
    }
    out.insert(out.end(), size_t(padding), 0);
    delete[] line;
    if (!write_all(file, out)) return false;
  }
  return true;
}

bool CNKTTargaImageWriter::Write(const CNKTString& path, int depth) { return write_file(path, depth); }

bool CNKTTargaImageWriter::WriteHeader(FILE* file) {
  BITMAP bm{};
  if (!bitmap_info(bm)) return false;
  std::vector<BYTE> h;
  h.push_back(0);  // no image id
  h.push_back(0);  // no colour map
  h.push_back(2);  // uncompressed true colour
  // These zeros describe the absent colour map. CNKTTargaImageReader accepts a file only if its
  // first eight bytes are exactly the ones written here.
  h.insert(h.end(), 5, 0);
  put16(h, 0);
  put16(h, 0);
  put16(h, unsigned(bm.bmWidth));
  put16(h, unsigned(bm.bmHeight));
  h.push_back(BYTE(m_file_depth));
  h.push_back(0);  // origin lower left, no alpha bits declared
  return write_all(file, h);
}

// Targa rows follow each other without padding, and the reader likewise takes exactly width times
// bytes per pixel for each row.
bool CNKTTargaImageWriter::WritePixels(FILE* file) { return write_pixel_rows(file, 0); }

bool CNKT_BMPImageWriter::Write(const CNKTString& path, int depth) { return write_file(path, depth); }

bool CNKT_BMPImageWriter::WriteHeader(FILE* file) {
  BITMAP bm{};
  if (!bitmap_info(bm)) return false;
  // Uses the same padding as WritePixels, so the sizes in the header match the bytes that follow.
  // At 24 bits, 5 by 2 pixels give rows of 16 bytes, an image of 32 and a file of 90.
  const DWORD rowBytes = DWORD(bm.bmWidth) * DWORD(m_file_depth / 8) + DWORD(row_padding(bm.bmWidth, m_file_depth));
  const DWORD imageSize = rowBytes * DWORD(bm.bmHeight);
  std::vector<BYTE> h;
  put16(h, 0x4D42);
  put32(h, kBmpHeaderBytes + imageSize);
  put16(h, 0);
  put16(h, 0);
  put32(h, kBmpHeaderBytes);
  put32(h, 40);
  put32(h, DWORD(bm.bmWidth));
  put32(h, DWORD(bm.bmHeight));
  put16(h, 1);
  put16(h, unsigned(m_file_depth));
  put32(h, BI_RGB);
  put32(h, imageSize);
  put32(h, DWORD(kBmpPixelsPerMetre));
  put32(h, DWORD(kBmpPixelsPerMetre));
  put32(h, 0);
  put32(h, 0);
  // These four bytes lie beyond the 40-byte information header and bring the total to the 58 given
  // as the pixel offset.
  put32(h, 0);
  return write_all(file, h);
}

bool CNKT_BMPImageWriter::WritePixels(FILE* file) {
  BITMAP bm{};
  if (!bitmap_info(bm)) return false;
  return write_pixel_rows(file, row_padding(bm.bmWidth, m_file_depth));
}

// Targa and BMP readers: both give a bottom-up DIB section (a BMP stored top-down stays top-down).
#include "nkt/image_io.h"
#include "ov_image_limits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

unsigned get16(const BYTE* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

// The bytes the file holds from its start; -1 when it cannot tell. Leaves the position as it was.
int64_t file_length(FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0) return -1;
  return length;
}
DWORD get32(const BYTE* p) { return DWORD(get16(p)) | DWORD(get16(p + 2)) << 16; }

HBITMAP make_section(const BITMAPINFO* bmi, void** bits) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  HBITMAP bm = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, bits, nullptr, 0);
  DeleteDC(dc);
  return bm;
}
}  // namespace

HBITMAP CNKTTargaImageReader::Read() {
  FileCloser file{_wfopen(m_path, u"rb")};
  if (!file.f) return nullptr;
  BYTE h[18];
  if (std::fread(h, 1, sizeof h, file.f) != sizeof h) return nullptr;
  const int width = int(get16(h + 12)), height = int(get16(h + 14)), depth = h[16];
  static const BYTE kNoColourMap[5] = {};
  if (h[0] != 0 || h[1] != 0 || h[2] != 2 || std::memcmp(h + 3, kNoColourMap, 5) != 0 || width == 0 ||
      height == 0 || (depth != 24 && depth != 32))
    return nullptr;
  // Every pixel is stored: the file must hold them all before a section that large is made.
  const int64_t length = file_length(file.f);
  if (!ov_image_size_allowed(width, height) || length < 0 ||
      int64_t(sizeof h) + int64_t(width) * height * (depth / 8) > length)
    return nullptr;

  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = WORD(depth);
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bm = make_section(&bmi, &bits);
  if (!bm || !bits) {
    if (bm) DeleteObject(bm);
    return nullptr;
  }
  const size_t pixelBytes = size_t(depth / 8) * size_t(width);
  const size_t stride = (size_t(depth) * size_t(width) + 31) / 32 * 4;
  BYTE* dst = static_cast<BYTE*>(bits);
  for (int y = 0; y < height; ++y) {
    if (std::fread(dst + size_t(y) * stride, 1, pixelBytes, file.f) != pixelBytes) {
      DeleteObject(bm);
      return nullptr;
    }
  }
  return bm;
}

// The stand-in's image loader does not read files, so the BMP is read here: uncompressed files of
// 1, 4, 8, 16, 24 or 32 bits per pixel, as far as the file holds them.
HBITMAP CNKT_BMPImageReader::Read() {
  FileCloser file{_wfopen(m_path, u"rb")};
  if (!file.f) return nullptr;
  BYTE fh[14];
  if (std::fread(fh, 1, sizeof fh, file.f) != sizeof fh || get16(fh) != 0x4D42) return nullptr;
  const DWORD offset = get32(fh + 10);
  BYTE ih[40];
  if (std::fread(ih, 1, sizeof ih, file.f) != sizeof ih) return nullptr;
  const DWORD headerSize = get32(ih);
  const LONG width = LONG(get32(ih + 4)), height = LONG(get32(ih + 8));
  const unsigned depth = get16(ih + 14);
  const DWORD compression = get32(ih + 16);
  DWORD colours = get32(ih + 32);
  if (headerSize < 40 || width <= 0 || height == 0 || height == LONG(0x80000000) || compression != BI_RGB)
    return nullptr;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return nullptr;
  const unsigned long long rows = height < 0 ? (unsigned long long)(-(long long)height) : (unsigned long long)height;
  if (depth > 8) colours = 0;
  else if (colours == 0 || colours > (1u << depth)) colours = 1u << depth;
  const unsigned long long stride = ((unsigned long long)depth * (unsigned long long)width + 31) / 32 * 4;
  const unsigned long long imageBytes = stride * rows;

  // The file must hold every byte the header promises before anything that large is allocated.
  const int64_t fileSize = file_length(file.f);
  if (!ov_image_size_allowed(width, (long long)rows) || fileSize < 0 ||
      (unsigned long long)offset + imageBytes > (unsigned long long)fileSize)
    return nullptr;

  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
  std::memcpy(info.data(), ih, sizeof(BITMAPINFOHEADER));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biClrUsed = colours;
  if (colours) {
    if (std::fseek(file.f, long(14 + headerSize), SEEK_SET) != 0 ||
        std::fread(info.data() + sizeof(BITMAPINFOHEADER), sizeof(RGBQUAD), colours, file.f) != colours)
      return nullptr;
  }
  void* bits = nullptr;
  HBITMAP bm = make_section(bmi, &bits);
  if (!bm || !bits) {
    if (bm) DeleteObject(bm);
    return nullptr;
  }
  if (std::fseek(file.f, long(offset), SEEK_SET) != 0 || std::fread(bits, 1, size_t(imageBytes), file.f) != imageBytes) {
    DeleteObject(bm);
    return nullptr;
  }
  return bm;
}

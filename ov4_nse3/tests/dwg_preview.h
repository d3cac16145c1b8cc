#pragma once
// A drawing file's preview as the CAD program stores it, made here: the version text, the offset
// of the image data at byte 13, the image-data signature and its entries (header text, an 8-bit DIB,
// and optionally a Windows metafile behind its 22-byte placeable header).
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dwg_test {

constexpr size_t kImageData = 0x20;

inline void put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = BYTE(v >> (8 * i));
}

// A bottom-up 8-bit DIB: entry 0 black, entry 1 red, the others grey; each row's left half
// index 0, its right half index 1.
inline std::vector<BYTE> dib8(int w, int h, int colours) {
  const size_t stride = (size_t(w) + 3) & ~size_t(3);
  std::vector<BYTE> d(40 + size_t(colours) * 4 + stride * size_t(h), 0);
  put32(d, 0, 40);
  put32(d, 4, uint32_t(w));
  put32(d, 8, uint32_t(h));
  d[12] = 1, d[14] = 8;
  put32(d, 20, uint32_t(stride * size_t(h)));
  put32(d, 32, uint32_t(colours));
  for (int i = 1; i < colours; ++i) {
    BYTE* e = &d[40 + size_t(i) * 4];
    if (i == 1) e[2] = 255;
    else e[0] = e[1] = e[2] = 128;
  }
  BYTE* bits = &d[40 + size_t(colours) * 4];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bits[size_t(y) * stride + size_t(x)] = x >= w / 2 ? 1 : 0;
  return d;
}

// A Windows metafile of one rectangle.
inline std::vector<BYTE> wmf() {
  const uint16_t words[] = {1, 9, 0x300, 0, 0, 0, 0, 0, 0,  // header; size filled in below
                            7, 0, 0x041B, 8, 8, 0, 0,        // rectangle
                            3, 0, 0};                        // end
  std::vector<BYTE> b;
  for (uint16_t w : words) b.push_back(BYTE(w)), b.push_back(BYTE(w >> 8));
  put32(b, 6, uint32_t(b.size() / 2));
  return b;
}

inline constexpr size_t dib_start() { return kImageData + 21 + 3 * 9 + 6; }

inline std::vector<BYTE> drawing(bool withMetafile) {
  std::vector<BYTE> d(kImageData, 0);
  std::memcpy(d.data(), "AC1018", 6);
  put32(d, 13, uint32_t(kImageData));
  static const BYTE sentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                    0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  d.insert(d.end(), sentinel, sentinel + 16);
  const std::vector<BYTE> dib = dib8(4, 2, 3);
  std::vector<BYTE> meta(22, 0);
  meta[0] = 0xD7, meta[1] = 0xCD, meta[2] = 0xC6, meta[3] = 0x9A;  // the placeable header's key
  const std::vector<BYTE> bits = wmf();
  meta.insert(meta.end(), bits.begin(), bits.end());
  const int count = withMetafile ? 3 : 2;
  d.resize(d.size() + 5 + 27, 0);
  d[kImageData + 20] = BYTE(count);
  const std::string text = "header";
  const size_t textAt = kImageData + 21 + 27, dibAt = textAt + text.size(), metaAt = dibAt + dib.size();
  const size_t entries[3][3] = {{1, textAt, text.size()}, {2, dibAt, dib.size()}, {3, metaAt, meta.size()}};
  for (int i = 0; i < 3; ++i) {
    const size_t at = kImageData + 21 + size_t(i) * 9;
    d[at] = BYTE(entries[i][0]);
    put32(d, at + 1, uint32_t(entries[i][1]));
    put32(d, at + 5, uint32_t(entries[i][2]));
  }
  d.insert(d.end(), text.begin(), text.end());
  d.insert(d.end(), dib.begin(), dib.end());
  if (withMetafile) d.insert(d.end(), meta.begin(), meta.end());
  put32(d, kImageData + 16, uint32_t(d.size() - kImageData));
  return d;
}

}  // namespace dwg_test

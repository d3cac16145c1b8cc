// Image headers, read as far as their pixel size: the raster images a drawing attaches are laid
// out by it.
#include "image_header.h"

#include <cstring>

namespace ovacad {

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

bool accept(int64_t w, int64_t h, int& width, int& height) {
  if (w <= 0 || h <= 0 || w > (1 << 30) || h > (1 << 30)) return false;
  width = int(w);
  height = int(h);
  return true;
}

bool jpeg_size(const uint8_t* b, size_t size, int& width, int& height) {
  size_t at = 2;
  while (at + 4 <= size) {
    if (b[at] != 0xFF) return false;
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // no length
      at += 2;
      continue;
    }
    const size_t length = be16(b + at + 2);
    if (length < 2) return false;
    // The frame headers (every SOF but the Huffman-table, arithmetic and extension markers).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (at + 9 > size || length < 7) return false;
      return accept(be16(b + at + 7), be16(b + at + 5), width, height);
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // the end, or scan data before any frame
    at += 2 + length;
  }
  return false;
}

}  // namespace

bool image_pixel_size(const uint8_t* b, size_t size, int& width, int& height) {
  if (!b) return false;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 24 && std::memcmp(b, kPng, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0)
    return accept(be32(b + 16), be32(b + 20), width, height);
  if (size >= 26 && b[0] == 'B' && b[1] == 'M') {
    const uint32_t header = le32(b + 14);
    if (header == 12) return accept(le16(b + 18), le16(b + 20), width, height);  // the old core header
    if (header < 40 || size < 26) return false;
    const int32_t h = int32_t(le32(b + 22));  // negative: rows from the top
    return accept(int32_t(le32(b + 18)), h < 0 ? -int64_t(h) : h, width, height);
  }
  if (size >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return jpeg_size(b, size, width, height);
  // Targa has no signature: a known image type, a colour map type of 0 or 1 and a pixel depth
  // Targa allows.
  if (size >= 18 && b[1] <= 1 && (b[2] == 1 || b[2] == 2 || b[2] == 3 || b[2] == 9 || b[2] == 10 || b[2] == 11) &&
      (b[16] == 8 || b[16] == 15 || b[16] == 16 || b[16] == 24 || b[16] == 32))
    return accept(le16(b + 12), le16(b + 14), width, height);
  return false;
}

}  // namespace ovacad

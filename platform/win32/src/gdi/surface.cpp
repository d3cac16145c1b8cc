/*
 * Stores bitmaps as rows of packed pixels and converts between raw pixel values and COLORREF
 * colours. Creation checks the size and allocates zeroed rows; get and put then move raw values
 * whose layout depends on bpp. On indexed surfaces a value selects an entry of the palette or
 * colour table, and from_rgb finds the closest entry through a cache tied to the palette's stamp.
 * On the others the channels sit at fixed bytes or where the masks put them.
 */
#include "gdi/gdi_objects.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace ovw::gdi {
namespace {

// The zero test matters because the loop would never end without a set bit. For 0x7C00 this gives
// 10, and mask_bits then counts 5.
int mask_shift(uint32_t m) {
  if (!m) return 0;
  int s = 0;
  while (!(m & 1u)) { m >>= 1; ++s; }
  return s;
}
int mask_bits(uint32_t m) {
  m >>= mask_shift(m);
  int n = 0;
  while (m & 1u) { m >>= 1; ++n; }
  return n;
}
// Widens a channel of n bits to 8 by repeating its high bits, so full scale stays full scale.
BYTE widen(uint32_t v, int n) {
  if (n <= 0) return 0;
  if (n >= 8) return BYTE(v >> (n - 8));
  uint32_t out = 0;
  int have = 0;
  // A 5-bit 16 (10000) is repeated to the ten bits 1000010000, whose top eight give 132; 31 gives
  // 255.
  while (have < 8) { out = (out << n) | v; have += n; }
  return BYTE(out >> (have - 8));
}
// Cuts off low bits without rounding, so for channels of up to 8 bits it undoes widen: 132 >> 3 is
// 16 again.
uint32_t narrow(BYTE v, int n) {
  if (n <= 0) return 0;
  if (n >= 8) return uint32_t(v) << (n - 8);
  return uint32_t(v) >> (8 - n);
}

}  // namespace

std::shared_ptr<Surface> Surface::make(int w, int h, int bpp, bool topDown, const uint32_t* masks) {
  if (w <= 0 || h <= 0) return nullptr;
  if (bpp != 1 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  // Rows are padded to whole 4-byte units: 3 pixels at 24 bpp take 72 bits, rounded up to 96, so
  // 12 bytes. The 64-bit arithmetic keeps a large width from overflowing before the limits are
  // checked.
  int64_t stride = ((int64_t(w) * bpp + 31) / 32) * 4;
  if (stride > INT_MAX || stride * h > (int64_t(1) << 31)) return nullptr;
  auto s = std::make_shared<Surface>();
  s->width = w;
  s->height = h;
  s->bpp = bpp;
  s->top_down = topDown;
  s->stride = int(stride);
  s->own.reset(static_cast<uint8_t*>(std::calloc(size_t(stride) * size_t(h), 1)));
  if (!s->own) return nullptr;
  s->bits = s->own.get();
  // Needs bpp to be set already, as the default masks depend on it.
  s->set_masks(masks);
  if (bpp == 1) s->table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  return s;
}

void Surface::set_masks(const uint32_t* m) {
  if (m && (m[0] | m[1] | m[2])) {
    std::memcpy(masks, m, sizeof(masks));
    bitfields = true;
  } else if (bpp == 16) {
    masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000; masks[1] = 0x00FF00; masks[2] = 0x0000FF;
  }
}

uint32_t Surface::value_mask() const {
  switch (bpp) {
    case 1: return 1;
    case 8: return 0xFF;
    case 16: return masks[0] | masks[1] | masks[2];
    case 24: return 0xFFFFFF;
    default: return masks[0] | masks[1] | masks[2];
  }
}

uint32_t Surface::get(int x, int y) const {
  const uint8_t* r = row(y);
  switch (bpp) {
    // The leftmost pixel is the top bit of its byte: x = 10 reads bit 5 of byte 1.
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1u;
    case 8: return r[x];
    case 16: return uint32_t(r[2 * x]) | uint32_t(r[2 * x + 1]) << 8;
    case 24: return uint32_t(r[3 * x]) | uint32_t(r[3 * x + 1]) << 8 | uint32_t(r[3 * x + 2]) << 16;
    default: {
      uint32_t v;
      std::memcpy(&v, r + 4 * x, 4);
      return v & value_mask();
    }
  }
}

void Surface::put(int x, int y, uint32_t v) {
  uint8_t* r = row(y);
  switch (bpp) {
    case 1: {
      uint8_t bit = uint8_t(0x80 >> (x & 7));
      if (v & 1u) r[x >> 3] |= bit; else r[x >> 3] &= uint8_t(~bit);
      break;
    }
    case 8: r[x] = uint8_t(v); break;
    case 16: r[2 * x] = uint8_t(v); r[2 * x + 1] = uint8_t(v >> 8); break;
    case 24: r[3 * x] = uint8_t(v); r[3 * x + 1] = uint8_t(v >> 8); r[3 * x + 2] = uint8_t(v >> 16); break;
    default: {
      uint32_t w = v & value_mask();  // the byte the masks leave free stays 0, as GDI writes it
      std::memcpy(r + 4 * x, &w, 4);
    }
  }
}

size_t Surface::colors() const {
  if (!indexed()) return 0;
  return palette ? pal_index.size() : table.size();
}

COLORREF Surface::color_at(size_t i) const {
  if (palette) {
    if (i >= pal_index.size()) return 0;
    // A palette colour is reached in two steps, through pal_index and then entries, so both
    // indexes are checked; one out of range yields black.
    size_t e = pal_index[i];
    if (e >= palette->entries.size()) return 0;
    const PALETTEENTRY& p = palette->entries[e];
    return RGB(p.peRed, p.peGreen, p.peBlue);
  }
  if (i >= table.size()) return 0;
  return RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
}

COLORREF Surface::to_rgb(uint32_t v) const {
  if (indexed()) return color_at(v);
  if (bpp == 24) return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  BYTE ch[3];
  for (int i = 0; i < 3; ++i)
    ch[i] = widen((v & masks[i]) >> mask_shift(masks[i]), mask_bits(masks[i]));
  return RGB(ch[0], ch[1], ch[2]);
}

uint64_t Surface::stamp() const { return palette ? palette->stamp : 0; }

uint32_t Surface::from_rgb(COLORREF c) {
  c &= 0xFFFFFF;
  BYTE r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  if (!indexed()) {
    if (bpp == 24) return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    BYTE ch[3] = {r, g, b};
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) v |= narrow(ch[i], mask_bits(masks[i])) << mask_shift(masks[i]);
    return v;
  }
  // Cached indexes hold for one palette stamp only, so a changed stamp must empty the cache before
  // the lookup.
  if (nearest_stamp_ != stamp()) {
    nearest_.clear();
    nearest_stamp_ = stamp();
  }
  auto it = nearest_.find(c);
  if (it != nearest_.end()) return it->second;
  size_t n = colors();
  uint32_t best = 0;
  long bestD = LONG_MAX;
  // The value_mask bound keeps the result storable in a pixel, so 1 bpp tries only entries 0 and
  // 1. The strict comparison below lets the lowest index win a tie, and with no colours the result
  // is 0.
  for (size_t i = 0; i < n && i <= value_mask(); ++i) {
    COLORREF e = color_at(i);
    long dr = long(GetRValue(e)) - r, dg = long(GetGValue(e)) - g, db = long(GetBValue(e)) - b;
    long d = dr * dr + dg * dg + db * db;
    if (d < bestD) { bestD = d; best = uint32_t(i); if (d == 0) break; }
  }
  if (nearest_.size() > 65536) nearest_.clear();
  nearest_[c] = best;
  return best;
}

}  // namespace ovw::gdi

#include "gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>

namespace ovw::gdi {
namespace {

// A DIB as a caller describes it.
struct DibFormat {
  int w = 0, h = 0, bpp = 0;
  bool top_down = false;
  uint32_t masks[3] = {0, 0, 0};
  bool pal_colors = false;
  std::vector<RGBQUAD> table;
  std::vector<uint16_t> pal_index;
  int stride = 0;
};

bool parse_dib(const BITMAPINFO* bmi, UINT usage, DibFormat& f) {
  if (!bmi) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  if (h.biBitCount != 1 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32) return false;
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
  f.w = h.biWidth;
  f.h = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  f.bpp = h.biBitCount;
  f.top_down = h.biHeight < 0;
  int64_t stride = ((int64_t(f.w) * f.bpp + 31) / 32) * 4;
  if (stride * f.h > (int64_t(1) << 31)) return false;
  f.stride = int(stride);
  const uint8_t* after = reinterpret_cast<const uint8_t*>(bmi) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    if (f.bpp != 16 && f.bpp != 32) return false;
    // Larger headers carry the masks inside; the plain header has them where the colours would be.
    const uint8_t* m = h.biSize >= 52 ? reinterpret_cast<const uint8_t*>(bmi) + 40 : after;
    std::memcpy(f.masks, m, sizeof f.masks);
    if (!f.masks[0] || !f.masks[1] || !f.masks[2]) return false;
  } else if (h.biCompression != BI_RGB) {
    return false;
  }
  if (f.bpp <= 8) {
    size_t n = size_t(1) << f.bpp;
    if (h.biClrUsed && h.biClrUsed < n) n = h.biClrUsed;
    if (usage == DIB_PAL_COLORS) {
      f.pal_colors = true;
      f.pal_index.resize(n);
      std::memcpy(f.pal_index.data(), after, n * sizeof(uint16_t));
    } else {
      f.table.resize(n);
      std::memcpy(f.table.data(), after, n * sizeof(RGBQUAD));
    }
  }
  return true;
}

// Gives an indexed surface its colours: its own table, or a palette's entries through indexes.
bool apply_colors(Surface& s, const DibFormat& f, DC* dc) {
  if (s.bpp > 8) return true;
  if (f.pal_colors) {
    if (!dc) return false;
    s.palette = dc->st.pal;
    s.pal_index = f.pal_index;
  } else {
    s.table = f.table;
  }
  return true;
}

// The caller's bits seen as a surface, without a copy. Drawing never writes into it.
std::shared_ptr<Surface> wrap_dib(const DibFormat& f, const void* bits, int rows, DC* dc) {
  auto s = std::make_shared<Surface>();
  s->width = f.w;
  s->height = rows;
  s->bpp = f.bpp;
  s->top_down = f.top_down;
  s->stride = f.stride;
  s->bits = static_cast<uint8_t*>(const_cast<void*>(bits));
  s->set_masks(f.masks);
  if (!apply_colors(*s, f, dc)) return nullptr;
  return s;
}

bool same_format(const Surface& a, const Surface& b) {
  if (a.bpp != b.bpp) return false;
  if (a.bpp == 16 || a.bpp == 32) return std::equal(std::begin(a.masks), std::end(a.masks), std::begin(b.masks));
  if (a.bpp == 1) return false;  // monochrome sources take the destination's colours
  if (a.bpp == 8) {
    if (a.palette || b.palette) return a.palette == b.palette && a.pal_index == b.pal_index;
    return a.table.size() == b.table.size() &&
           std::memcmp(a.table.data(), b.table.data(), a.table.size() * sizeof(RGBQUAD)) == 0;
  }
  return true;
}

bool rop_uses_source(DWORD rop) { unsigned c = (rop >> 16) & 0xFF; return ((c >> 2) ^ c) & 0x33; }
bool rop_uses_pattern(DWORD rop) { unsigned c = (rop >> 16) & 0xFF; return ((c >> 4) ^ c) & 0x0F; }

struct Axis {
  int64_t d0, dn, s0, sn;
  bool flip;
};
// Normalises a destination and source extent that may be negative (a mirror on that axis).
Axis make_axis(int d, int dn, int s, int sn) {
  Axis a{d, dn, s, sn, false};
  // A negative extent runs back from the given pixel, which it includes.
  if (a.dn < 0) { a.d0 += a.dn + 1; a.dn = -a.dn; a.flip = !a.flip; }
  if (a.sn < 0) { a.s0 += a.sn + 1; a.sn = -a.sn; a.flip = !a.flip; }
  return a;
}
// First and one-past-last source index covered by destination index i (relative).
void src_span(const Axis& a, int64_t i, int64_t& lo, int64_t& hi) {
  lo = i * a.sn / a.dn;
  hi = (i + 1) * a.sn / a.dn;
  if (hi <= lo) {  // enlarging: the source pixel under the destination pixel's centre
    lo = (2 * i + 1) * a.sn / (2 * a.dn);
    hi = lo + 1;
  }
  if (a.flip) { int64_t l = a.sn - hi, h = a.sn - lo; lo = l; hi = h; }
}

}  // namespace

// Copies (and scales) a block of a source surface into a DC through a raster operation, clipped to
// the DC. Coordinates are surface coordinates of each side; an extent may be negative to mirror.
bool stretch_blt_surface(DC& dst, int dx, int dy, int dw, int dh, const Surface* src, int sx, int sy, int sw, int sh,
                         DWORD rop, COLORREF srcBk) {
  if (!dw || !dh) return true;
  if (dw == INT32_MIN || dh == INT32_MIN || sw == INT32_MIN || sh == INT32_MIN) return false;
  const bool useSrc = rop_uses_source(rop), usePat = rop_uses_pattern(rop);
  if (useSrc && (!src || !sw || !sh)) return false;
  Surface& d = *dst.surface;
  std::shared_ptr<Surface> copy;
  if (useSrc && src == &d) {  // overlapping copies read the source as it was before
    copy = Surface::make(d.width, d.height, d.bpp, true, d.masks);
    if (!copy) return false;
    copy->table = d.table;
    copy->palette = d.palette;
    copy->pal_index = d.pal_index;
    for (int y = 0; y < d.height; ++y) std::memcpy(copy->row(y), d.row(y), size_t(d.stride));
    src = copy.get();
  }
  if (!useSrc) { sw = dw; sh = dh; sx = sy = 0; }
  Axis ax = make_axis(dx, dw, sx, sw), ay = make_axis(dy, dh, sy, sh);
  const uint32_t mask = d.value_mask();
  const bool same = useSrc && same_format(*src, d);
  const bool shrink = useSrc && (ax.sn > ax.dn || ay.sn > ay.dn);
  const int mode = dst.st.stretch;
  const bool fast = same && rop == SRCCOPY && d.bpp >= 8 && !ax.flip && !ay.flip && ax.dn == ax.sn && ay.dn == ay.sn;
  // Converted colours of an indexed source, worked out once.
  std::vector<uint32_t> lut;
  if (useSrc && !same && src->indexed()) {
    lut.resize(size_t(1) << src->bpp);
    for (size_t i = 0; i < lut.size(); ++i) {
      if (src->bpp == 1 && d.bpp != 1) lut[i] = dc_native(dst, i ? dst.st.bk : dst.st.text);
      else lut[i] = d.from_rgb(src->to_rgb(uint32_t(i)));
    }
  }
  auto convert = [&](uint32_t v) -> uint32_t {
    if (same) return v;
    if (!lut.empty()) return lut[v];
    COLORREF c = src->to_rgb(v);
    if (d.bpp == 1) return c == (srcBk & 0xFFFFFF) ? 1u : 0u;
    return d.from_rgb(c);
  };
  const Brush* brush = dst.st.brush.get();
  const bool solidPat = usePat && brush && brush->style == BS_SOLID;
  const uint32_t solidValue = solidPat ? dc_native(dst, brush->color) : 0;
  for (const RECT& c : dc_clip(dst)) {
    int x0 = int(std::max<int64_t>(ax.d0, c.left)), x1 = int(std::min<int64_t>(ax.d0 + ax.dn, c.right));
    int y0 = int(std::max<int64_t>(ay.d0, c.top)), y1 = int(std::min<int64_t>(ay.d0 + ay.dn, c.bottom));
    if (fast) {
      // Same format, no scaling, plain copy: whole row pieces at a time.
      const int bpp = d.bpp / 8;
      for (int y = y0; y < y1; ++y) {
        int64_t sy2 = ay.s0 + (y - ay.d0), sxa = ax.s0 + (x0 - ax.d0);
        int xa = x0, xb = x1;
        if (sy2 < 0 || sy2 >= src->height) continue;
        if (sxa < 0) { xa += int(-sxa); sxa = 0; }
        xb = int(std::min<int64_t>(xb, xa + (src->width - sxa)));
        if (xa >= xb) continue;
        std::memmove(d.row(y) + size_t(xa) * bpp, src->row(int(sy2)) + size_t(sxa) * bpp, size_t(xb - xa) * bpp);
      }
      continue;
    }
    for (int y = y0; y < y1; ++y) {
      int64_t ylo64 = 0, yhi64 = 1;
      if (useSrc) {
        src_span(ay, y - ay.d0, ylo64, yhi64);
        ylo64 += ay.s0; yhi64 += ay.s0;
        if (ylo64 < 0 || ylo64 >= src->height) continue;  // nothing to take from outside the source
        yhi64 = std::min<int64_t>(yhi64, src->height);
      }
      const int ylo = int(ylo64), yhi = int(yhi64);
      for (int x = x0; x < x1; ++x) {
        uint32_t s = 0, p = 0;
        if (useSrc) {
          int64_t xlo64, xhi64;
          src_span(ax, x - ax.d0, xlo64, xhi64);
          xlo64 += ax.s0; xhi64 += ax.s0;
          if (xlo64 < 0 || xlo64 >= src->width) continue;
          const int xlo = int(xlo64), xhi = int(std::min<int64_t>(xhi64, src->width));
          if (!shrink || mode == COLORONCOLOR || (xhi - xlo == 1 && yhi - ylo == 1)) {
            s = convert(src->get(xlo, ylo));
          } else if (mode == HALFTONE) {
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int yy = ylo; yy < yhi; ++yy)
              for (int xx = xlo; xx < xhi; ++xx) {
                COLORREF cc = src->to_rgb(src->get(xx, yy));
                r += GetRValue(cc); g += GetGValue(cc); b += GetBValue(cc); ++n;
              }
            s = d.from_rgb(RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
          } else {
            // The eliminated pixels are combined with the kept one: AND keeps black, OR keeps white.
            uint32_t acc = mode == BLACKONWHITE ? 0xFFFFFFu : 0u;
            for (int yy = ylo; yy < yhi; ++yy)
              for (int xx = xlo; xx < xhi; ++xx) {
                uint32_t v = src->to_rgb(src->get(xx, yy));
                acc = mode == BLACKONWHITE ? (acc & v) : (acc | v);
              }
            s = src->bpp == 1 && d.bpp != 1 ? convert(acc ? 1u : 0u) : d.bpp == 1 ? (acc == (srcBk & 0xFFFFFF) ? 1u : 0u) : d.from_rgb(acc);
          }
        }
        if (solidPat) p = solidValue;
        else if (usePat && brush && !brush_value(dst, *brush, x, y, p)) p = d.get(x, y);
        d.put(x, y, rop3_apply(rop, p, s, d.get(x, y)) & mask);
      }
    }
  }
  return true;
}

namespace {

HBITMAP insert_bitmap(std::shared_ptr<Surface> s, bool dib, const BITMAPINFOHEADER* h) {
  if (!s) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->surf = std::move(s);
  b->dib = dib;
  if (h) b->dib_header = *h;
  return static_cast<HBITMAP>(insert_obj(b));
}

// Writes DIB rows into a surface: `rows` scans of the caller's bits, the first being scan `start`
// (counted from the bottom for a bottom-up DIB, from the top otherwise).
int put_dib_rows(Surface& dst, const DibFormat& f, const void* bits, UINT start, UINT rows, DC* dc) {
  if (!bits || rows == 0) return 0;
  auto src = wrap_dib(f, bits, int(rows), dc);
  if (!src) return 0;
  const bool same = same_format(*src, dst);
  int done = 0;
  for (int i = 0; i < int(rows); ++i) {
    int scan = int(start) + i;
    int dstRow = f.top_down ? scan : dst.height - 1 - scan;
    int srcRow = f.top_down ? i : int(rows) - 1 - i;
    if (dstRow < 0 || dstRow >= dst.height) continue;
    for (int x = 0; x < std::min(f.w, dst.width); ++x) {
      uint32_t v = src->get(x, srcRow);
      dst.put(x, dstRow, same ? v : dst.from_rgb(src->to_rgb(v)));
    }
    ++done;
  }
  return done;
}

// A colour table for an indexed copy of a surface that has none of that depth: black and white for
// one bit, otherwise the 6 x 6 x 6 colour cube followed by a grey ramp.
std::vector<RGBQUAD> default_table(int bpp) {
  if (bpp == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  std::vector<RGBQUAD> t;
  for (int i = 0; i < 216; ++i) t.push_back(RGBQUAD{BYTE(i / 36 * 51), BYTE(i / 6 % 6 * 51), BYTE(i % 6 * 51), 0});
  for (int i = 0; i < 40; ++i) { BYTE g = BYTE(i * 255 / 39); t.push_back(RGBQUAD{g, g, g, 0}); }
  return t;
}

}  // namespace
}  // namespace ovw::gdi

using namespace ovw::gdi;

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return insert_bitmap(Surface::make(1, 1, 1), false, nullptr);
  // A memory DC makes bitmaps like the one it holds: a fresh memory DC holds a monochrome one.
  return insert_bitmap(make_compatible_surface(dc.get(), width, height), false, nullptr);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  OV_GDI_LOCK;
  if (width <= 0 || height <= 0 || planes != 1) return nullptr;
  std::shared_ptr<Surface> s;
  if (bpp == 8) {
    s = Surface::make(width, height, 8);  // indexed device bitmaps show through the system palette
    if (s) {
      s->palette = system_palette();
      s->pal_index.resize(256);
      for (int i = 0; i < 256; ++i) s->pal_index[size_t(i)] = uint16_t(i);
    }
  } else if (bpp == 16) {
    const uint32_t m565[3] = {0xF800, 0x07E0, 0x001F};
    s = Surface::make(width, height, 16, true, m565);
  } else {
    s = Surface::make(width, height, int(bpp));
  }
  if (!s) return nullptr;
  if (bits) {  // device bitmap rows are padded to 16 bits
    size_t rowBytes = ((size_t(width) * bpp + 15) / 16) * 2;
    for (int y = 0; y < height; ++y)
      std::memcpy(s->row(y), static_cast<const uint8_t*>(bits) + rowBytes * size_t(y), std::min(rowBytes, size_t(s->stride)));
  }
  return insert_bitmap(s, false, nullptr);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE hSection, DWORD offset) {
  OV_GDI_LOCK;
  if (bits) *bits = nullptr;
  DibFormat f;
  if (hSection || !parse_dib(bmi, usage, f)) return nullptr;
  auto dc = hdc ? get_dc(hdc) : nullptr;
  if (f.pal_colors && !dc) return nullptr;
  auto s = Surface::make(f.w, f.h, f.bpp, f.top_down, f.masks);
  if (!s || !apply_colors(*s, f, dc.get())) return nullptr;
  BITMAPINFOHEADER h = bmi->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  HBITMAP bm = insert_bitmap(s, true, &h);
  if (bm && bits) *bits = s->bits;
  return bm;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
  OV_GDI_LOCK;
  if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) return nullptr;
  auto dc = hdc ? get_dc(hdc) : nullptr;
  if (hdc && !dc) return nullptr;
  int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  auto s = make_compatible_surface(dc.get(), header->biWidth, h);
  if (!s) return nullptr;
  if (init & CBM_INIT) {
    DibFormat f;
    if (!parse_dib(bmi, usage, f)) return nullptr;
    put_dib_rows(*s, f, bits, 0, UINT(f.h), dc.get());
  }
  return insert_bitmap(s, false, nullptr);
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  OV_GDI_LOCK;
  auto bm = get_obj<Bitmap>(hbm, OBJ_BITMAP);
  auto dc = hdc ? get_dc(hdc) : nullptr;
  DibFormat f;
  if (!bm || !parse_dib(bmi, usage, f)) return 0;
  if (start >= UINT(f.h)) return 0;
  lines = std::min<UINT>(lines, UINT(f.h) - start);
  return put_dib_rows(*bm->surf, f, bits, start, lines, dc.get());
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
  OV_GDI_LOCK;
  auto bm = get_obj<Bitmap>(hbm, OBJ_BITMAP);
  if (!bm || !bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) return 0;
  const Surface& s = *bm->surf;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (!bits && h.biBitCount == 0) {  // the bitmap's own format, without colours
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = WORD(s.bpp);
    h.biCompression = (s.bpp == 16 && s.masks[1] == 0x07E0) ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = DWORD(((s.width * s.bpp + 31) / 32) * 4) * DWORD(s.height);
    h.biClrUsed = 0;
    return s.height;
  }
  DibFormat f;
  if (!parse_dib(bmi, DIB_RGB_COLORS, f)) return 0;
  // The colour table of an indexed result: the bitmap's own colours when it has that depth.
  std::vector<RGBQUAD> table;
  if (f.bpp <= 8) {
    if (s.bpp == f.bpp) {
      for (size_t i = 0; i < s.colors(); ++i) {
        COLORREF c = s.color_at(i);
        table.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
      }
    } else {
      table = default_table(f.bpp);
    }
    table.resize(size_t(1) << f.bpp, RGBQUAD{0, 0, 0, 0});
    std::memcpy(reinterpret_cast<uint8_t*>(bmi) + h.biSize, table.data(), table.size() * sizeof(RGBQUAD));
    h.biClrUsed = 0;
  }
  h.biSizeImage = DWORD(f.stride) * DWORD(f.h);
  if (!bits) return s.height;
  if (start >= UINT(f.h)) return 0;
  lines = std::min<UINT>(lines, UINT(f.h) - start);
  f.table = table;
  auto out = wrap_dib(f, bits, int(lines), nullptr);
  if (!out) return 0;
  const bool same = same_format(s, *out) || (s.bpp == f.bpp && f.bpp <= 8);
  int done = 0;
  for (int i = 0; i < int(lines); ++i) {
    int scan = int(start) + i;
    int srcRow = f.top_down ? scan : s.height - 1 - scan;
    int outRow = f.top_down ? i : int(lines) - 1 - i;
    if (srcRow < 0 || srcRow >= s.height) continue;
    std::memset(out->row(outRow), 0, size_t(f.stride));
    if (same && f.bpp == 32) {
      // Pixels of the same layout come as they are stored, the fourth byte (which drawing leaves
      // 0, and a section's owner may have filled with alpha) included.
      std::memcpy(out->row(outRow), s.row(srcRow), size_t(std::min(f.w, s.width)) * 4);
      ++done;
      continue;
    }
    for (int x = 0; x < std::min(f.w, s.width); ++x) {
      uint32_t v = s.get(x, srcRow);
      out->put(x, outRow, same ? v : out->from_rgb(s.to_rgb(v)));
    }
    ++done;
  }
  return done;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  DibFormat f;
  if (!dc || !bits || !parse_dib(bmi, usage, f) || scanLines == 0) return 0;
  if (startScan >= UINT(f.h)) return 0;
  scanLines = std::min<UINT>(scanLines, UINT(f.h) - startScan);
  auto src = wrap_dib(f, bits, int(scanLines), dc.get());
  if (!src) return 0;
  // The given scans are a band of the whole DIB: find the source rectangle's top inside that band.
  int top = f.top_down ? ySrc - int(startScan) : int(startScan) + int(scanLines) - ySrc - int(h);
  stretch_blt_surface(*dc, to_sx(*dc, xDest), to_sy(*dc, yDest), int(w), int(h), src.get(), xSrc, top, int(w), int(h),
                      SRCCOPY, 0);
  return int(scanLines);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  DibFormat f;
  if (!dc || !bits || !parse_dib(bmi, usage, f) || wDest == INT32_MIN || hDest == INT32_MIN) return 0;
  auto src = wrap_dib(f, bits, f.h, dc.get());
  if (!src) return 0;
  // Source coordinates of a bottom-up DIB count from its bottom row.
  int top = f.top_down ? ySrc : f.h - ySrc - hSrc;
  if (!stretch_blt_surface(*dc, to_sx(*dc, xDest), to_sy(*dc, yDest), to_sw(*dc, xDest, wDest), to_sh(*dc, yDest, hDest),
                           src.get(), xSrc, top, wSrc, hSrc, rop, 0))
    return 0;
  return hSrc < 0 ? -hSrc : hSrc;
}

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop) {
  OV_GDI_LOCK;
  auto dst = get_dc(hdst);
  if (!dst || w == INT32_MIN || h == INT32_MIN || ws == INT32_MIN || hs == INT32_MIN) return FALSE;
  std::shared_ptr<DC> src;
  if (rop_uses_source(rop)) {
    src = get_dc(hsrc);
    if (!src) return FALSE;
  }
  // Each DC measures its own block: different mappings on the two sides stretch.
  return stretch_blt_surface(*dst, to_sx(*dst, x), to_sy(*dst, y), to_sw(*dst, x, w), to_sh(*dst, y, h),
                             src ? src->surface.get() : nullptr, src ? to_sx(*src, xs) : 0, src ? to_sy(*src, ys) : 0,
                             src ? to_sw(*src, xs, ws) : ws, src ? to_sh(*src, ys, hs) : hs, rop,
                             src ? dc_shown(*src, src->st.bk) : 0)
             ? TRUE : FALSE;
}

BOOL BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop) {
  return StretchBlt(hdst, x, y, w, h, hsrc, xs, ys, w, h, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || rop_uses_source(rop) || w == INT32_MIN || h == INT32_MIN) return FALSE;
  // A negative extent reaches back from the point, which it leaves out, as a rectangle would.
  int sx = to_sx(*dc, x), sy = to_sy(*dc, y);
  w = to_sw(*dc, x, w);
  h = to_sh(*dc, y, h);
  if (w < 0) { sx = clamp_coord(int64_t(sx) + w); w = -w; }
  if (h < 0) { sy = clamp_coord(int64_t(sy) + h); h = -h; }
  return stretch_blt_surface(*dc, sx, sy, w, h, nullptr, 0, 0, 0, 0, rop, 0) ? TRUE : FALSE;
}

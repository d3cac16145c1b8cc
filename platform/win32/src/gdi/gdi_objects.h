#pragma once
// GDI's private model: surfaces of pixels, the objects behind GDI handles, device contexts and the
// pixel-level helpers that every drawing call shares. One recursive lock serialises GDI, since DCs,
// bitmaps and palettes are shared between the threads that draw.
#include "gdi/gdi_internal.h"
#include "handles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ovw::gdi {

std::recursive_mutex& gdi_mutex();
#define OV_GDI_LOCK std::lock_guard<std::recursive_mutex> ov_gdi_lock_(::ovw::gdi::gdi_mutex())

struct Palette;
struct FontFace;
using Rects = std::vector<RECT>;

// Pixels in one format. A value ("native") is what a pixel holds: an index for 1 and 8 bits, the
// packed channels for 16 bits, 0x00RRGGBB for 24 and 32 bits (bytes blue, green, red in memory).
struct Surface {
  int width = 0, height = 0, bpp = 32;
  bool top_down = true;
  int stride = 0;
  uint8_t* bits = nullptr;
  // The pixels unless they belong to a caller (a DIB being drawn). Zeroed by the allocator, so the
  // pages of a big surface nobody draws on (the screen of a headless process) take no memory.
  struct FreePixels {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreePixels> own;
  uint32_t masks[3] = {0, 0, 0};   // red, green, blue masks of 16 and 32-bit pixels
  bool bitfields = false;          // the masks came from the caller
  std::vector<RGBQUAD> table;      // colours of indexed pixels
  // An 8-bit surface that shows through a palette: table index i is palette entry pal_index[i], read
  // at the time the pixel is looked at, so changes of the palette show at once.
  std::shared_ptr<Palette> palette;
  std::vector<uint16_t> pal_index;

  // Allocates zeroed pixels with rows padded to 4 bytes. Null when the size is out of range.
  static std::shared_ptr<Surface> make(int w, int h, int bpp, bool topDown = true, const uint32_t* masks = nullptr);
  void set_masks(const uint32_t* m);

  uint8_t* row(int y) const { return bits + size_t(top_down ? y : height - 1 - y) * size_t(stride); }
  uint32_t get(int x, int y) const;
  void put(int x, int y, uint32_t v);
  uint32_t value_mask() const;
  bool indexed() const { return bpp <= 8; }
  size_t colors() const;                 // entries of the colour table (0 for direct colour)
  COLORREF color_at(size_t i) const;     // entry i of the colour table as seen now
  COLORREF to_rgb(uint32_t v) const;
  uint32_t from_rgb(COLORREF c);         // nearest colour for indexed surfaces

 private:
  std::unordered_map<COLORREF, uint32_t> nearest_;
  uint64_t nearest_stamp_ = ~uint64_t(0);
  uint64_t stamp() const;
};

// ---- Objects behind GDI handles -------------------------------------------------------------------
struct GdiObj : Object {
  explicit GdiObj(int t) : Object(ObjKind::GdiObject), type(t) {}
  const int type;
  bool stock = false;
};
struct Pen : GdiObj {
  Pen() : GdiObj(OBJ_PEN) {}
  int style = PS_SOLID, width = 1;
  COLORREF color = 0;
};
struct Brush : GdiObj {
  Brush() : GdiObj(OBJ_BRUSH) {}
  int style = BS_SOLID, hatch = 0;
  COLORREF color = 0;
  std::shared_ptr<Surface> pattern;  // a copy of the pattern bitmap's pixels
};
struct Bitmap : GdiObj {
  Bitmap() : GdiObj(OBJ_BITMAP) {}
  std::shared_ptr<Surface> surf;
  bool dib = false;
  BITMAPINFOHEADER dib_header{};
  HDC selected_in = nullptr;  // a bitmap is selected into one DC at a time
};
struct Region : GdiObj {
  Region() : GdiObj(OBJ_REGION) {}
  Rects rects;  // disjoint, in bands from top to bottom
};
struct Palette : GdiObj {
  Palette() : GdiObj(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
  std::vector<uint8_t> sysmap;  // logical entry -> system palette slot, once realised on the screen
  uint64_t stamp = 0;           // changes whenever an entry changes
  void touch();
};
struct Font : GdiObj {
  Font() : GdiObj(OBJ_FONT) {}
  LOGFONTW lf{};
  std::shared_ptr<FontFace> face;
};

template <class T>
std::shared_ptr<T> get_obj(const void* h, int type) {
  auto o = handle_get<GdiObj>(h, ObjKind::GdiObject);
  if (!o || o->type != type) return nullptr;
  return std::static_pointer_cast<T>(o);
}
std::shared_ptr<GdiObj> get_any_obj(const void* h);
HGDIOBJ insert_obj(std::shared_ptr<GdiObj> o);

// ---- Device contexts ----------------------------------------------------------------------------
struct DcState {
  HGDIOBJ hpen = nullptr, hbrush = nullptr, hfont = nullptr, hpal = nullptr;
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> pal;
  COLORREF text = 0, bk = 0xFFFFFF;
  int bkmode = OPAQUE, rop2 = R2_COPYPEN, fill = ALTERNATE, stretch = BLACKONWHITE;
  UINT align = 0;
  bool pal_background = false;
  POINT vp{0, 0}, win{0, 0}, cur{0, 0};
  int mapmode = MM_TEXT;
  SIZE wext{1, 1}, vext{1, 1};  // never 0
  bool has_clip = false;
  Rects clip;  // device coordinates
  // The memory DC's bitmap is part of what SaveDC keeps.
  HGDIOBJ hbitmap = nullptr;
  std::shared_ptr<Bitmap> bitmap;
};

enum class DcKind { Memory, Window, Screen };

struct DC : Object {
  DC() : Object(ObjKind::DC) {}
  DcKind kind = DcKind::Memory;
  HDC self = nullptr;
  HWND window = nullptr;
  std::shared_ptr<Surface> surface;
  POINT origin{0, 0};         // where device (0, 0) lies on the surface
  bool has_sys_clip = false;
  RECT sys_clip{};            // surface coordinates
  DcState st;
  std::vector<DcState> saved;
  Rects clip_cache;           // effective clip, surface coordinates
  bool clip_dirty = true;
  int clip_w = -1, clip_h = -1;  // surface size the cache was made for
};

std::shared_ptr<DC> get_dc(HDC h);
// The effective clip in surface coordinates: surface bounds, the window's visible part and the
// DC's clip region.
const Rects& dc_clip(DC& dc);
void dc_clip_changed(DC& dc);
// Logical to surface coordinates. Far-away coordinates (a rectangle "to INT_MAX") are pulled in to
// a range where the drawing code's own arithmetic cannot overflow; they lie off every surface anyway.
inline int clamp_coord(int64_t v) {
  constexpr int64_t kFar = int64_t(1) << 28;
  return int(v < -kFar ? -kFar : v > kFar ? kFar : v);
}
// The mapping mode's scaling works in doubles and rounds to the nearest unit; 1:1 extents take the
// exact integer path that MM_TEXT always has.
inline int64_t scale_coord(double v, LONG num, LONG den) {
  double d = v * double(num) / double(den);
  constexpr double kFar = double(int64_t(1) << 40);
  return d < -kFar ? -int64_t(kFar) : d > kFar ? int64_t(kFar) : std::llround(d);
}
// Logical to device coordinates (the DC's own device, before the surface origin), and back.
inline int64_t lp_to_dx(const DcState& st, double x) {
  return (st.vext.cx == st.wext.cx ? std::llround(x - st.win.x) : scale_coord(x - st.win.x, st.vext.cx, st.wext.cx)) + st.vp.x;
}
inline int64_t lp_to_dy(const DcState& st, double y) {
  return (st.vext.cy == st.wext.cy ? std::llround(y - st.win.y) : scale_coord(y - st.win.y, st.vext.cy, st.wext.cy)) + st.vp.y;
}
inline int dp_to_lx(const DcState& st, int x) {
  return clamp_coord(scale_coord(double(x) - st.vp.x, st.wext.cx, st.vext.cx) + st.win.x);
}
inline int dp_to_ly(const DcState& st, int y) {
  return clamp_coord(scale_coord(double(y) - st.vp.y, st.wext.cy, st.vext.cy) + st.win.y);
}
inline int to_sx(const DC& dc, double x) { return clamp_coord(lp_to_dx(dc.st, x) + dc.origin.x); }
inline int to_sy(const DC& dc, double y) { return clamp_coord(lp_to_dy(dc.st, y) + dc.origin.y); }
// A logical extent starting at a logical coordinate, in device pixels (negative when the axis or
// the extent points back).
inline int to_sw(const DC& dc, int x, int w) { return clamp_coord(int64_t(to_sx(dc, double(x) + w)) - to_sx(dc, x)); }
inline int to_sh(const DC& dc, int y, int h) { return clamp_coord(int64_t(to_sy(dc, double(y) + h)) - to_sy(dc, y)); }
// A geometric pen's width scales with the x extents; cosmetic pens (0 and 1) stay one pixel.
inline int pen_width(const DC& dc, int width) {
  if (width <= 1) return 1;
  const double s = std::fabs(double(dc.st.vext.cx) / double(dc.st.wext.cx));
  return int(std::clamp<double>(std::llround(width * s), 1.0, 4096.0));
}
bool in_clip(DC& dc, int sx, int sy);
// The device rectangle a DC may draw in (the surface, or the window's part of it), device coordinates.
RECT dc_device_bounds(DC& dc);
// A COLORREF (plain, PALETTEINDEX or PALETTERGB) as the DC's surface holds it, and as the colour it shows.
uint32_t dc_native(DC& dc, COLORREF c);
COLORREF dc_shown(DC& dc, COLORREF c);
uint32_t rop2_apply(int rop2, uint32_t pen, uint32_t dst);
uint32_t rop3_apply(DWORD rop, uint32_t p, uint32_t s, uint32_t d);
// Brush value at a surface position; false where a hatched brush shows its background transparently.
bool brush_value(DC& dc, const Brush& b, int sx, int sy, uint32_t& out);
std::shared_ptr<Brush> brush_from_handle(HBRUSH h);  // also colour-index brushes (COLOR_x + 1)
// Fills a rectangle given in surface coordinates with a brush, clipped, through ROP2 or PATCOPY.
void fill_rect_surface(DC& dc, RECT r, const Brush& b, bool useRop2);
// Copies (and scales) a block of a source surface into a DC through a ternary raster operation,
// clipped to the DC; surface coordinates; a negative extent mirrors. srcBk is the source DC's
// background colour, which becomes white when colour is turned into monochrome.
bool stretch_blt_surface(DC& dst, int dx, int dy, int dw, int dh, const Surface* src, int sx, int sy, int sw, int sh,
                         DWORD rop, COLORREF srcBk);
// Stock objects and defaults that DCs start with.
void dc_reset_state(DcState& s);
std::shared_ptr<GdiObj> stock_obj(int index, HGDIOBJ* handle);
std::shared_ptr<Palette> system_palette();
// Surface format of the screen now (8-bit ones show through the system palette).
std::shared_ptr<Surface> make_screen_surface(int w, int h);
std::shared_ptr<Surface> make_compatible_surface(DC* dc, int w, int h);

// ---- Regions ------------------------------------------------------------------------------------
Rects rgn_combine(const Rects& a, const Rects& b, int mode);
Rects rgn_rect(const RECT& r);
int rgn_type(const Rects& r);
RECT rgn_box(const Rects& r);
bool rgn_contains(const Rects& r, int x, int y);
// The runs [x0, x1) of each row y in [top, bottom) whose pixel centres lie inside a polygon, by the
// winding or the even-odd rule, rows from top to bottom and runs from left to right.
void polygon_spans(const std::vector<POINT>& p, bool winding, int top, int bottom,
                   const std::function<void(int y, int x0, int x1)>& out);

// ---- Fonts --------------------------------------------------------------------------------------
std::shared_ptr<FontFace> font_face_for(const LOGFONTW& lf);

}  // namespace ovw::gdi

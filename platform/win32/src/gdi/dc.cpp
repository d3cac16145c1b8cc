/*
 * Keeps device contexts as handle-table objects that draw straight into software surfaces, and
 * implements the platform calls that create, configure, clip and read or write them. A DC joins a
 * shared surface (screen, window, frame or selected bitmap) to a copyable DcState with pens,
 * modes, mapping and clip. Logical coordinates go through the mapping to device coordinates, then
 * the DC's origin is added to reach surface coordinates, where clipping and pixel access happen.
 * Colours pass through dc_native, which turns a COLORREF into the surface's own pixel value. Any
 * change to the clip or to the selected surface must call dc_clip_changed before the next draw,
 * because dc_clip caches its result.
 */
#include "gdi/gdi_objects.h"

#include "win32/user.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace ovw::gdi {
namespace {

int g_screenBits = 24;
std::shared_ptr<Surface> g_screen;
// The depth setting g_screen was built for. It can't be read back from the surface, since a
// setting of 24 produces a 32-bit surface.
int g_screenSurfBits = 0;
std::map<HWND, std::shared_ptr<Surface>> g_windows;
std::map<HWND, std::shared_ptr<Surface>> g_frames;  // whole-window surfaces of painted frames

// One 1x1 monochrome bitmap, made on the first call, serves every new memory DC. Its stock flag
// keeps selected_in from being set on it, so many DCs can hold it at once.
std::shared_ptr<Bitmap> default_bitmap(HGDIOBJ* handle) {
  static std::shared_ptr<Bitmap> bm;
  static HGDIOBJ h = nullptr;
  if (!bm) {
    bm = std::make_shared<Bitmap>();
    bm->surf = Surface::make(1, 1, 1);
    bm->stock = true;
    h = insert_obj(bm);
  }
  if (handle) *handle = h;
  return bm;
}

// Resets dc->st before the handle exists, so anything a caller wants in the state must be set
// after this call. Fields outside st, such as surface, origin and sys_clip, survive and may be set
// before.
HDC insert_dc(std::shared_ptr<DC> dc) {
  dc_reset_state(dc->st);
  auto h = reinterpret_cast<HDC>(handle_insert(dc));
  dc->self = h;
  return h;
}

// Builds the screen on first use and again when its size or depth setting changes. The old pixels
// are not carried over, and a DC opened earlier keeps the old surface alive through its own
// pointer.
std::shared_ptr<Surface> screen_surface() {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (!g_screen || g_screenSurfBits != g_screenBits || g_screen->width != w || g_screen->height != h) {
    g_screen = make_screen_surface(w, h);
    g_screenSurfBits = g_screenBits;
  }
  return g_screen;
}

// Colour matching on the screen of a palette device: plain colours find only the reserved colours,
// as on the platform; palette-relative colours reach the realised entries.
uint32_t nearest_static(COLORREF c) {
  auto sys = system_palette();
  uint32_t best = 0;
  long bestD = LONG_MAX;
  for (int k = 0; k < 20; ++k) {
    // The 20 reserved colours sit at both ends of the system palette: k 0 to 9 gives entries 0 to
    // 9, and k 10 to 19 gives 246 to 255 (236 + 10 = 246).
    int i = k < 10 ? k : 236 + k;
    const PALETTEENTRY& e = sys->entries[size_t(i)];
    long dr = long(e.peRed) - GetRValue(c), dg = long(e.peGreen) - GetGValue(c), db = long(e.peBlue) - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win when two entries are equally near.
    if (d < bestD) { bestD = d; best = uint32_t(i); }
  }
  return best;
}

}  // namespace

// Puts the stock objects in place so that pen, brush, font and palette are not null when drawing
// starts. The bitmap stays unset; CreateCompatibleDC fills it in for memory DCs.
void dc_reset_state(DcState& s) {
  s = DcState{};
  s.pen = std::static_pointer_cast<Pen>(stock_obj(BLACK_PEN, &s.hpen));
  s.brush = std::static_pointer_cast<Brush>(stock_obj(WHITE_BRUSH, &s.hbrush));
  s.font = std::static_pointer_cast<Font>(stock_obj(SYSTEM_FONT, &s.hfont));
  s.pal = std::static_pointer_cast<Palette>(stock_obj(DEFAULT_PALETTE, &s.hpal));
}

std::shared_ptr<Surface> make_screen_surface(int w, int h) {
  switch (g_screenBits) {
    case 8: {
      auto s = Surface::make(w, h, 8);
      if (!s) return nullptr;
      // Shares the system palette object rather than copying it. dc_native recognises a palette
      // screen by comparing this very pointer, so a copy would lose the screen's colour matching.
      s->palette = system_palette();
      s->pal_index.resize(256);
      for (int i = 0; i < 256; ++i) s->pal_index[size_t(i)] = uint16_t(i);
      return s;
    }
    case 16: {
      const uint32_t m565[3] = {0xF800, 0x07E0, 0x001F};
      return Surface::make(w, h, 16, true, m565);
    }
    // Settings 24 and 32 both store 32 bits a pixel; only GetDeviceCaps tells them apart.
    default: return Surface::make(w, h, 32);
  }
}

// A null, window or screen DC gives the screen's format, while a memory DC gives the format of its
// selected bitmap. A fresh memory DC still holds the 1x1 monochrome bitmap, so asking through it
// yields a monochrome surface.
std::shared_ptr<Surface> make_compatible_surface(DC* dc, int w, int h) {
  if (!dc || dc->kind != DcKind::Memory) return make_screen_surface(w, h);
  const Surface& f = *dc->surface;
  auto s = Surface::make(w, h, f.bpp, true, f.bitfields ? f.masks : nullptr);
  if (!s) return nullptr;
  s->table = f.table;
  s->palette = f.palette;
  s->pal_index = f.pal_index;
  return s;
}

std::shared_ptr<DC> get_dc(HDC h) { return handle_get<DC>(h, ObjKind::DC); }

void dc_clip_changed(DC& dc) { dc.clip_dirty = true; }

// Returns the drawable area in surface coordinates: the surface bounds, cut by the system clip and
// then by the application's clip. The reference points into the DC's cache and its contents change
// when the clip is next recomputed, so don't hold it across a clip or surface change.
const Rects& dc_clip(DC& dc) {
  const Surface& s = *dc.surface;
  RECT bounds{0, 0, s.width, s.height};
  // The size is compared as well as the flag because window_surface_resize changes a surface in
  // place without telling the DCs open on it.
  if (!dc.clip_dirty && dc.clip_w == s.width && dc.clip_h == s.height) return dc.clip_cache;
  Rects r = rgn_rect(bounds);
  if (dc.has_sys_clip) r = rgn_combine(r, rgn_rect(dc.sys_clip), RGN_AND);
  if (dc.st.has_clip) {
    Rects c = dc.st.clip;
    for (RECT& rc : c) {
      // The stored clip is in device coordinates and must be shifted by the DC's origin: with
      // origin (10,20), a clip of 0,0,50,50 becomes 10,20,60,70. Adding in 64 bits before clamping
      // keeps extreme coordinates from overflowing.
      rc.left = clamp_coord(int64_t(rc.left) + dc.origin.x);
      rc.right = clamp_coord(int64_t(rc.right) + dc.origin.x);
      rc.top = clamp_coord(int64_t(rc.top) + dc.origin.y);
      rc.bottom = clamp_coord(int64_t(rc.bottom) + dc.origin.y);
    }
    r = rgn_combine(r, c, RGN_AND);
  }
  dc.clip_cache = std::move(r);
  dc.clip_dirty = false;
  dc.clip_w = s.width;
  dc.clip_h = s.height;
  return dc.clip_cache;
}

// Takes surface coordinates, with right and bottom edges excluded. Passing this test also means
// the pixel lies on the surface, so callers use it as their bounds check before get and put.
bool in_clip(DC& dc, int sx, int sy) {
  const Rects& c = dc_clip(dc);
  if (c.size() == 1) return sx >= c[0].left && sx < c[0].right && sy >= c[0].top && sy < c[0].bottom;
  return rgn_contains(c, sx, sy);
}

// Gives the bounds in device coordinates, the system the stored clip uses. A system clip of
// 10,20,60,70 with origin (10,20) becomes 0,0,50,50. The system clip is not cut to the surface
// here; dc_clip does that later.
RECT dc_device_bounds(DC& dc) {
  RECT r{0, 0, dc.surface->width, dc.surface->height};
  if (dc.has_sys_clip) r = dc.sys_clip;
  return RECT{r.left - dc.origin.x, r.top - dc.origin.y, r.right - dc.origin.x, r.bottom - dc.origin.y};
}

// Converts by the COLORREF's high byte: 1 means the low 16 bits index the DC's palette, 2 means an
// RGB value matched against that palette, and the rest are treated as plain RGB.
uint32_t dc_native(DC& dc, COLORREF c) {
  Surface& s = *dc.surface;
  const bool screenPal = s.palette && s.palette == system_palette();
  Palette& pal = *dc.st.pal;
  auto byIndex = [&](size_t idx) -> uint32_t {
    if (idx >= pal.entries.size()) idx = 0;
    // Once the palette has a system mapping of matching length, its entries reach their own system
    // slots. Without one, the lookup falls through to the entry's colour and the nearest reserved
    // slot.
    if (screenPal && pal.sysmap.size() == pal.entries.size()) return pal.sysmap[idx];
    // When the surface's colour table is made of indices into this same palette, the pixel value
    // is the table position that refers to idx, not idx itself. With pal_index {5, 9}, palette
    // index 9 gives pixel value 1.
    if (s.palette.get() == &pal) {
      for (size_t i = 0; i < s.pal_index.size(); ++i)
        if (s.pal_index[i] == idx) return uint32_t(i);
    }
    const PALETTEENTRY& e = pal.entries[idx];
    return screenPal ? nearest_static(RGB(e.peRed, e.peGreen, e.peBlue)) : s.from_rgb(RGB(e.peRed, e.peGreen, e.peBlue));
  };
  switch (c >> 24) {
    case 1: return byIndex(c & 0xFFFF);
    case 2:
      // The match is made in two steps, nearest logical entry first and then byIndex, so the
      // colour can land on a realised entry that plain RGB would not be offered. Surfaces without
      // indexed pixels convert directly.
      if (s.indexed() && !pal.entries.empty()) {
        size_t best = 0;
        long bestD = LONG_MAX;
        for (size_t i = 0; i < pal.entries.size(); ++i) {
          const PALETTEENTRY& e = pal.entries[i];
          long dr = long(e.peRed) - GetRValue(c), dg = long(e.peGreen) - GetGValue(c), db = long(e.peBlue) - GetBValue(c);
          long d = dr * dr + dg * dg + db * db;
          if (d < bestD) { bestD = d; best = i; }
        }
        return byIndex(best);
      }
      return s.from_rgb(c & 0xFFFFFF);
    default: return screenPal ? nearest_static(c & 0xFFFFFF) : s.from_rgb(c & 0xFFFFFF);
  }
}

// Converts to a pixel value and back, giving the colour the surface can really show for c.
COLORREF dc_shown(DC& dc, COLORREF c) { return dc.surface->to_rgb(dc_native(dc, c)); }

// Fills in surface coordinates, with right and bottom edges excluded. Corners may come in either
// order. With useRop2 false the DC's raster operation is ignored and the brush is simply copied.
void fill_rect_surface(DC& dc, RECT r, const Brush& b, bool useRop2) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (b.style == BS_NULL) return;
  Surface& s = *dc.surface;
  const uint32_t mask = s.value_mask();
  const int rop2 = useRop2 ? dc.st.rop2 : R2_COPYPEN;
  const bool solid = b.style == BS_SOLID;
  // A solid colour is converted once before the loops, since dc_native may search a whole palette.
  const uint32_t solidValue = solid ? dc_native(dc, b.color) : 0;
  for (const RECT& c : dc_clip(dc)) {
    int x0 = std::max(r.left, c.left), x1 = std::min(r.right, c.right);
    int y0 = std::max(r.top, c.top), y1 = std::min(r.bottom, c.bottom);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        uint32_t v = solidValue;
        // A false result from brush_value leaves the destination pixel untouched.
        if (!solid && !brush_value(dc, b, x, y, v)) continue;
        if (rop2 != R2_COPYPEN) v = rop2_apply(rop2, v, s.get(x, y));
        s.put(x, y, v & mask);
      }
  }
}

// Creates the window's surface, or resizes it while keeping the overlapping top-left part of the
// picture. Growing from 100x50 to 80x90, for instance, keeps 80x50 pixels. If the new surface
// can't be made, an existing one is left as it was.
void window_surface_resize(HWND hwnd, int width, int height) {
  OV_GDI_LOCK;
  width = std::max(width, 1);  // a window of no size still has a DC; one pixel stands for it
  height = std::max(height, 1);
  auto& slot = g_windows[hwnd];
  auto fresh = make_screen_surface(width, height);
  if (!fresh) return;
  if (!slot) { slot = fresh; return; }
  Surface& old = *slot;
  if (old.width == width && old.height == height) return;
  // Pixels travel through RGB because the screen depth may have changed since the old surface was
  // made, so raw values could mean something else in the new one.
  for (int y = 0; y < std::min(old.height, height); ++y)
    for (int x = 0; x < std::min(old.width, width); ++x) fresh->put(x, y, fresh->from_rgb(old.to_rgb(old.get(x, y))));
  // Resized in place, so DCs that are open on the window keep drawing on what the window shows.
  old.width = fresh->width;
  old.height = fresh->height;
  old.bpp = fresh->bpp;
  old.stride = fresh->stride;
  old.own = std::move(fresh->own);
  // Taking over the new buffer gives up the old one, so bits must be pointed at the new storage
  // straight away.
  old.bits = old.own.get();
  old.palette = fresh->palette;
  old.pal_index = fresh->pal_index;
  std::copy(std::begin(fresh->masks), std::end(fresh->masks), std::begin(old.masks));
}

// Drops only the tables' references. A DC still open on the window holds its own, so its surface
// lives until that DC goes.
void window_surface_free(HWND hwnd) {
  OV_GDI_LOCK;
  g_windows.erase(hwnd);
  g_frames.erase(hwnd);
}

bool window_surface_exists(HWND hwnd) {
  OV_GDI_LOCK;
  return g_windows.count(hwnd) != 0;
}

// Takes no lock itself; window_dc_create calls it with the GDI lock already held.
std::shared_ptr<Surface> window_surface(HWND hwnd) {
  auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

// Opens a DC for forWindow on a surface that may belong to another window. The origin is where
// forWindow's device point (0,0) lies on that surface, and clip is in surface coordinates. Returns
// null when the owner has no surface.
HDC window_dc_create(HWND surfaceOwner, HWND forWindow, POINT origin, const RECT& clip) {
  OV_GDI_LOCK;
  auto s = window_surface(surfaceOwner);
  if (!s) return nullptr;
  auto dc = std::make_shared<DC>();
  dc->kind = DcKind::Window;
  dc->window = forWindow;
  dc->surface = s;
  dc->origin = origin;
  dc->has_sys_clip = true;
  dc->sys_clip = clip;
  return insert_dc(dc);
}

// Reuses the frame surface while the size stays the same. A new size replaces the surface object
// without copying pixels, so DCs opened earlier go on drawing into the old one, unlike with
// window_surface_resize.
HDC frame_dc_create(HWND hwnd, int width, int height) {
  OV_GDI_LOCK;
  width = std::max(width, 1);
  height = std::max(height, 1);
  auto& slot = g_frames[hwnd];
  if (!slot || slot->width != width || slot->height != height) slot = make_screen_surface(width, height);
  if (!slot) return nullptr;
  auto dc = std::make_shared<DC>();
  dc->kind = DcKind::Window;
  dc->window = hwnd;
  dc->surface = slot;
  dc->has_sys_clip = true;
  dc->sys_clip = RECT{0, 0, width, height};
  return insert_dc(dc);
}

std::shared_ptr<Surface> frame_surface(HWND hwnd) {
  auto it = g_frames.find(hwnd);
  return it == g_frames.end() ? nullptr : it->second;
}

HDC screen_dc_create() {
  OV_GDI_LOCK;
  auto s = screen_surface();
  if (!s) return nullptr;
  auto dc = std::make_shared<DC>();
  dc->kind = DcKind::Screen;
  dc->surface = s;
  return insert_dc(dc);
}

// Closes window and screen DCs only; memory DCs are refused here and go through DeleteDC, which
// refuses the others in turn.
bool window_dc_release(HDC hdc) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || dc->kind == DcKind::Memory) return false;
  return handle_remove(reinterpret_cast<uintptr_t>(hdc));
}

HWND window_dc_window(HDC hdc) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  return dc ? dc->window : nullptr;
}

}  // namespace ovw::gdi

namespace ovw {
void gdi_set_screen_bits(int bits) {
  OV_GDI_LOCK;
  // Other depths are ignored and the current setting stays. Surfaces that exist keep their format;
  // screen_surface notices the change the next time it is called.
  if (bits == 8 || bits == 16 || bits == 24 || bits == 32) gdi::g_screenBits = bits;
}
int gdi_screen_bits() { return gdi::g_screenBits; }
}  // namespace ovw

using namespace ovw::gdi;
using ovw::handle_remove;

HDC CreateCompatibleDC(HDC hdc) {
  OV_GDI_LOCK;
  // The source DC is only checked for validity. Its format has no influence, because the new DC
  // starts with the default monochrome bitmap.
  if (hdc && !get_dc(hdc)) return nullptr;
  auto dc = std::make_shared<DC>();
  dc->kind = DcKind::Memory;
  HDC h = insert_dc(dc);
  // Must follow insert_dc, which resets st and would wipe out a bitmap set earlier.
  dc->st.bitmap = default_bitmap(&dc->st.hbitmap);
  dc->surface = dc->st.bitmap->surf;
  return h;
}

BOOL DeleteDC(HDC hdc) {
  ovw::gdi::printer_forget(hdc);  // before GDI's lock: the printer takes its own lock first
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || dc->kind != DcKind::Memory) return FALSE;  // window DCs go back with ReleaseDC
  // Frees the bitmap so that another DC can select it.
  if (dc->st.bitmap && dc->st.bitmap->selected_in == hdc) dc->st.bitmap->selected_in = nullptr;
  return handle_remove(reinterpret_cast<uintptr_t>(hdc)) ? TRUE : FALSE;
}

// Returns the new depth of the stack, counted from 1, which is the level RestoreDC accepts. The
// copy shares ownership of the selected objects, so they stay alive while saved.
int SaveDC(HDC hdc) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->st);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || level == 0) return FALSE;
  // Positive levels count from the bottom and negative ones from the top. With three saved states,
  // level 1 gives target 0, and both 3 and -1 give target 2.
  long target = level > 0 ? long(level) - 1 : long(dc->saved.size()) + level;
  if (target < 0 || target >= long(dc->saved.size())) return FALSE;
  auto oldBitmap = dc->st.bitmap;
  dc->st = dc->saved[size_t(target)];
  // The restored state and those saved after it are dropped, so a level can be restored only once.
  dc->saved.resize(size_t(target));
  // The surface is not part of the saved state, so it must follow the bitmap by hand, along with
  // the mark saying which DC holds the bitmap.
  if (dc->kind == DcKind::Memory && dc->st.bitmap != oldBitmap) {
    if (oldBitmap && oldBitmap->selected_in == hdc) oldBitmap->selected_in = nullptr;
    if (!dc->st.bitmap->stock) dc->st.bitmap->selected_in = hdc;
    dc->surface = dc->st.bitmap->surf;
  }
  dc_clip_changed(*dc);
  emf_note_state(*dc);
  return TRUE;
}

// Returns the previous handle of the same kind, or null on failure. A region is the exception: the
// result is the region type from SelectClipRgn, cast to a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  auto o = get_any_obj(obj);
  if (!dc || !o) return nullptr;
  DcState& st = dc->st;
  HGDIOBJ prev = nullptr;
  switch (o->type) {
    case OBJ_PEN: prev = st.hpen; st.hpen = obj; st.pen = std::static_pointer_cast<Pen>(o); emf_note_select(*dc, o, obj); return prev;
    case OBJ_BRUSH:
      // A metafile records brushes by their description, which a pattern's pixels are not part of.
      if (dc->emf && std::static_pointer_cast<Brush>(o)->pattern) return nullptr;
      prev = st.hbrush; st.hbrush = obj; st.brush = std::static_pointer_cast<Brush>(o); emf_note_select(*dc, o, obj); return prev;
    case OBJ_FONT: prev = st.hfont; st.hfont = obj; st.font = std::static_pointer_cast<Font>(o); return prev;
    case OBJ_REGION: return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(obj))));
    case OBJ_BITMAP: {
      if (dc->kind != DcKind::Memory) return nullptr;
      auto bm = std::static_pointer_cast<Bitmap>(o);
      // A bitmap can be in only one DC at a time. The get_dc test keeps a leftover mark from a DC
      // that no longer exists from blocking the selection.
      if (bm->selected_in && bm->selected_in != hdc && get_dc(bm->selected_in)) return nullptr;
      prev = st.hbitmap;
      // The old mark is cleared before the new one is set, so selecting the bitmap that is already
      // in this DC leaves it marked.
      if (st.bitmap && st.bitmap->selected_in == hdc) st.bitmap->selected_in = nullptr;
      st.hbitmap = obj;
      st.bitmap = bm;
      if (!bm->stock) bm->selected_in = hdc;
      dc->surface = bm->surf;
      dc_clip_changed(*dc);
      return prev;
    }
    default: return nullptr;  // palettes go through SelectPalette
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->st.hpen;
    case OBJ_BRUSH: return dc->st.hbrush;
    case OBJ_FONT: return dc->st.hfont;
    case OBJ_PAL: return dc->st.hpal;
    case OBJ_BITMAP: return dc->kind == DcKind::Memory ? dc->st.hbitmap : nullptr;
    default: return nullptr;
  }
}

int GetDeviceCaps(HDC hdc, int index) {
  // Printer DCs answer first. Otherwise the values describe the screen, for memory DCs too, and a
  // null DC is accepted as the screen.
  if (int value = 0; ovw::gdi::printer_caps(hdc, index, value)) return value;
  OV_GDI_LOCK;
  if (hdc && !get_dc(hdc)) return 0;
  const int bits = g_screenBits, w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const bool pal = bits == 8;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Size in millimetres at 96 dots an inch, rounded to nearest: 1920 pixels give 1920 * 25.4 /
    // 96 = 508.
    case HORZSIZE: return int(w * 25.4 / 96 + 0.5);
    case VERTSIZE: return int(h * 25.4 / 96 + 0.5);
    case HORZRES: case DESKTOPHORZRES: return w;
    case VERTRES: case DESKTOPVERTRES: return h;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return pal ? 20 : -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB | (pal ? RC_PALETTE : 0);
    case ASPECTX: case ASPECTY: return 36;
    // The diagonal of a 36 by 36 pixel, the square root of 2592, is about 50.9 and rounds to 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: return pal ? 256 : 0;
    case NUMRESERVED: return pal ? 20 : 0;
    case COLORRES: return pal ? 18 : 24;
    case VREFRESH: return 60;
    default: return 0;
  }
}

BOOL GdiFlush() { return TRUE; }  // drawing reaches the pixels at once

// Generates a setter and getter pair for a state field. The setter stores the value without a
// range check and returns the old one; an invalid DC gives the bad value from both.
#define OV_DC_FIELD(getter, setter, type, field, bad)  \
  type setter(HDC hdc, type v) {                       \
    OV_GDI_LOCK;                                       \
    auto dc = get_dc(hdc);                             \
    if (!dc) return bad;                               \
    type old = dc->st.field;                           \
    dc->st.field = v;                                  \
    return old;                                        \
  }                                                    \
  type getter(HDC hdc) {                               \
    OV_GDI_LOCK;                                       \
    auto dc = get_dc(hdc);                             \
    return dc ? dc->st.field : bad;                    \
  }
OV_DC_FIELD(GetBkColor, SetBkColor, COLORREF, bk, CLR_INVALID)
OV_DC_FIELD(GetTextColor, SetTextColor, COLORREF, text, CLR_INVALID)
OV_DC_FIELD(GetTextAlign, SetTextAlign, UINT, align, GDI_ERROR)
#undef OV_DC_FIELD

namespace {
// Stores v if it lies within lo to hi, both included, and returns the old value. Zero reports
// failure and leaves the field alone; it can't be mistaken for an old mode, since the ranges
// passed in start at 1.
template <class F>
int set_mode(HDC hdc, int v, int lo, int hi, F field) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || v < lo || v > hi) return 0;
  int& f = field(dc->st);
  int old = f;
  f = v;
  return old;
}
int get_mode(HDC hdc, int DcState::*field) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  return dc ? dc->st.*field : 0;
}
}  // namespace

int SetBkMode(HDC hdc, int mode) { return set_mode(hdc, mode, TRANSPARENT, OPAQUE, [](DcState& s) -> int& { return s.bkmode; }); }
int GetBkMode(HDC hdc) { return get_mode(hdc, &DcState::bkmode); }
int SetROP2(HDC hdc, int rop2) { return set_mode(hdc, rop2, R2_BLACK, R2_WHITE, [](DcState& s) -> int& { return s.rop2; }); }
int GetROP2(HDC hdc) { return get_mode(hdc, &DcState::rop2); }
int SetPolyFillMode(HDC hdc, int mode) {
  OV_GDI_LOCK;
  int prev = set_mode(hdc, mode, ALTERNATE, WINDING, [](DcState& s) -> int& { return s.fill; });
  // A nonzero prev shows that set_mode accepted the value, so rejected modes are not recorded. The
  // lock is taken here and again inside set_mode, so it has to be re-entrant.
  if (auto dc = get_dc(hdc); dc && prev) emf_note_value(*dc, EMR_SETPOLYFILLMODE, DWORD(mode));
  return prev;
}
int SetStretchBltMode(HDC hdc, int mode) { return set_mode(hdc, mode, BLACKONWHITE, HALFTONE, [](DcState& s) -> int& { return s.stretch; }); }
int GetStretchBltMode(HDC hdc) { return get_mode(hdc, &DcState::stretch); }

namespace {
// Serves the set, offset and get calls for both origins. The getters pass a relative move of
// (0,0), with prev receiving the current origin.
BOOL set_origin(HDC hdc, int x, int y, LPPOINT prev, bool viewport, bool relative) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  POINT& p = viewport ? dc->st.vp : dc->st.win;
  if (prev) *prev = p;
  if (relative) { p.x += x; p.y += y; } else { p.x = x; p.y = y; }
  // Skips the note for a relative move of nothing, so reading an origin records no mapping change.
  // Setting an absolute (0,0) is still noted.
  if (x || y || !relative) emf_note_mapping(*dc);
  return TRUE;
}
}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT prev) { return set_origin(hdc, x, y, prev, true, false); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT prev) { return set_origin(hdc, x, y, prev, false, false); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT prev) { return set_origin(hdc, dx, dy, prev, true, true); }
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT prev) { return set_origin(hdc, dx, dy, prev, false, true); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) { return out && set_origin(hdc, 0, 0, out, true, true); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out) { return out && set_origin(hdc, 0, 0, out, false, true); }

namespace {
// Isotropic mapping: the viewport extent of the axis whose units would be longer shrinks until a
// logical unit is as many pixels in x as in y; the signs (axis directions) stay. The screen's
// pixels are square, so no aspect correction enters.
void fix_isotropic(DcState& st) {
  if (st.mapmode != MM_ISOTROPIC) return;
  // Pixels per logical unit on each axis. With window extent 100x100 and viewport 300x200 the
  // scales are 3 and 2, so the viewport width becomes 300 * 2 / 3 = 200. The division relies on
  // set_extent refusing zero extents.
  const double xs = std::fabs(double(st.vext.cx) / st.wext.cx), ys = std::fabs(double(st.vext.cy) / st.wext.cy);
  if (xs > ys) {
    const double v = double(st.vext.cx) * ys / xs;
    st.vext.cx = LONG(std::llround(v));
    // Rounding may reach zero, which is not a valid extent; one pixel with the original direction
    // is kept instead, so -0.3 becomes -1.
    if (st.vext.cx == 0) st.vext.cx = v < 0 ? -1 : 1;
  } else if (ys > xs) {
    const double v = double(st.vext.cy) * xs / ys;
    st.vext.cy = LONG(std::llround(v));
    if (st.vext.cy == 0) st.vext.cy = v < 0 ? -1 : 1;
  }
}

// prev is filled in before the checks, so it holds the current extent even when nothing changes.
// In isotropic mode either call may shrink the viewport extent, so callers should set the window
// extent first and the viewport extent after it.
BOOL set_extent(HDC hdc, int x, int y, LPSIZE prev, bool viewport) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return FALSE;
  SIZE& e = viewport ? dc->st.vext : dc->st.wext;
  if (prev) *prev = e;
  if (dc->st.mapmode == MM_TEXT) return TRUE;  // fixed extents
  if (x == 0 || y == 0) return FALSE;
  e = SIZE{x, y};
  fix_isotropic(dc->st);
  emf_note_mapping(*dc);
  return TRUE;
}

BOOL get_extent(HDC hdc, LPSIZE out, bool viewport) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !out) return FALSE;
  *out = viewport ? dc->st.vext : dc->st.wext;
  return TRUE;
}

BOOL map_points(HDC hdc, LPPOINT pts, int count, bool toDevice) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  // A count of zero succeeds even with a null array.
  if (!dc || (count > 0 && !pts) || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    POINT& p = pts[i];
    // Device results are clamped, as a large scale can push a logical point beyond the coordinate
    // range.
    if (toDevice) p = POINT{clamp_coord(lp_to_dx(dc->st, p.x)), clamp_coord(lp_to_dy(dc->st, p.y))};
    else p = POINT{dp_to_lx(dc->st, p.x), dp_to_ly(dc->st, p.y)};
  }
  return TRUE;
}
}  // namespace

int SetMapMode(HDC hdc, int mode) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)) return 0;
  DcState& st = dc->st;
  const int old = st.mapmode;
  // Selecting the current mode again keeps the extents instead of resetting them.
  if (mode == old) return old;
  st.mapmode = mode;
  if (mode == MM_TEXT) {
    st.wext = st.vext = SIZE{1, 1};
  } else if (mode == MM_ISOTROPIC) {
    // Starts as tenths of a millimetre with y pointing up; anisotropic keeps the extents it finds.
    st.wext = SIZE{GetDeviceCaps(hdc, HORZSIZE) * 10, GetDeviceCaps(hdc, VERTSIZE) * 10};
    st.vext = SIZE{GetDeviceCaps(hdc, HORZRES), -GetDeviceCaps(hdc, VERTRES)};
    // A device that reports a zero size falls back to one unit a pixel, which keeps fix_isotropic
    // from dividing by zero.
    if (st.wext.cx == 0 || st.wext.cy == 0 || st.vext.cx == 0 || st.vext.cy == 0) st.wext = st.vext = SIZE{1, 1};
    // A 1920x1080 screen gives a window extent of 5080x2860 and a viewport of 1920x-1080. Rounding
    // to whole millimetres made the scales differ slightly, so the viewport width becomes 1918.
    fix_isotropic(st);
  }
  emf_note_mapping(*dc);
  return old;
}

int GetMapMode(HDC hdc) { return get_mode(hdc, &DcState::mapmode); }
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE prev) { return set_extent(hdc, x, y, prev, true); }
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE prev) { return set_extent(hdc, x, y, prev, false); }
BOOL GetViewportExtEx(HDC hdc, LPSIZE out) { return get_extent(hdc, out, true); }
BOOL GetWindowExtEx(HDC hdc, LPSIZE out) { return get_extent(hdc, out, false); }
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) { return map_points(hdc, pts, count, true); }
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) { return map_points(hdc, pts, count, false); }

// ---- Clipping -------------------------------------------------------------------------------------

int SelectClipRgn(HDC hdc, HRGN rgn) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return ERROR;
  // A null region removes the application's clip; the surface bounds and system clip still apply.
  if (!rgn) {
    dc->st.has_clip = false;
    dc->st.clip.clear();
  } else {
    auto r = get_obj<Region>(rgn, OBJ_REGION);
    if (!r) return ERROR;
    dc->st.has_clip = true;
    // The rectangles are copied, so later changes to the region, or its deletion, don't affect the
    // DC. They are taken as device coordinates, untouched by the mapping.
    dc->st.clip = r->rects;
  }
  dc_clip_changed(*dc);
  // Describes the effective clip after the surface and system limits, not the region passed in.
  return rgn_type(dc_clip(*dc));
}

namespace {
int clip_with_rect(HDC hdc, int l, int t, int r, int b, int mode) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return ERROR;
  DcState& st = dc->st;
  auto dx = [&](int v) { return clamp_coord(lp_to_dx(st, v)); };
  auto dy = [&](int v) { return clamp_coord(lp_to_dy(st, v)); };
  RECT dev{dx(l), dy(t), dx(r), dy(b)};
  // Without a clip there is nothing to subtract from, so the whole device area stands in. On a
  // 100x100 surface with no offset or scaling, excluding 0,0,10,100 leaves 10,0,100,100.
  Rects base = st.has_clip ? st.clip : rgn_rect(dc_device_bounds(*dc));
  st.clip = rgn_combine(base, rgn_rect(dev), mode);
  st.has_clip = true;
  dc_clip_changed(*dc);
  return rgn_type(dc_clip(*dc));
}
}  // namespace

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) { return clip_with_rect(hdc, l, t, r, b, RGN_AND); }
int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) { return clip_with_rect(hdc, l, t, r, b, RGN_DIFF); }

int GetClipBox(HDC hdc, LPRECT rc) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !rc) return ERROR;
  const Rects& c = dc_clip(*dc);
  RECT b = rgn_box(c);
  if (c.empty()) { *rc = RECT{0, 0, 0, 0}; return NULLREGION; }
  const DcState& st = dc->st;
  const int ox = dc->origin.x, oy = dc->origin.y;
  // dc_clip works in surface coordinates, so the origin is taken off to reach device coordinates
  // before mapping back to logical ones.
  RECT l{dp_to_lx(st, b.left - ox), dp_to_ly(st, b.top - oy), dp_to_lx(st, b.right - ox), dp_to_ly(st, b.bottom - oy)};
  // A flipped axis gives the box back in order.
  if (l.left > l.right) std::swap(l.left, l.right);
  if (l.top > l.bottom) std::swap(l.top, l.bottom);
  *rc = l;
  return rgn_type(c);
}

// ---- Pixels -------------------------------------------------------------------------------------

COLORREF GetPixel(HDC hdc, int x, int y) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return CLR_INVALID;
  int sx = to_sx(*dc, x), sy = to_sy(*dc, y);
  // Points outside the clip can't be read even when the surface has a pixel there.
  if (!in_clip(*dc, sx, sy)) return CLR_INVALID;
  return dc->surface->to_rgb(dc->surface->get(sx, sy));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return CLR_INVALID;
  int sx = to_sx(*dc, x), sy = to_sy(*dc, y);
  if (!in_clip(*dc, sx, sy)) return CLR_INVALID;
  uint32_t v = dc_native(*dc, color);
  dc->surface->put(sx, sy, v);
  // Returns the colour as stored, which can differ from the one asked for when the surface has
  // fewer colours.
  return dc->surface->to_rgb(v);
}

/*
 * Makes, finds and deletes the GDI objects that handles name, and works out the pixel values that
 * brushes and raster operations give. The create calls fill in an object and pass it to insert_obj
 * for a handle; later calls turn the handle back into a shared pointer, so an object someone still
 * holds can outlive its handle. Stock objects are built at the first request and kept in one
 * table. The public calls take the GDI lock first, since the tables behind them are shared by all
 * threads.
 */
#include "gdi/gdi_objects.h"

#include "win32/text.h"
#include "win32/user.h"

#include <cstring>

namespace ovw::gdi {

// Recursive, so a thread that already holds the lock can enter another GDI call without blocking
// itself.
std::recursive_mutex& gdi_mutex() {
  static auto* m = new std::recursive_mutex;  // never destroyed: objects may go from static destructors
  return *m;
}

// The counter is shared by all palettes, so no two calls give the same stamp, and a stamp that
// differs means the colours may have changed. It is a plain integer: callers must hold the GDI
// lock.
void Palette::touch() {
  static uint64_t next = 1;
  stamp = ++next;
}

HGDIOBJ insert_obj(std::shared_ptr<GdiObj> o) {
  return reinterpret_cast<HGDIOBJ>(handle_insert(std::move(o)));
}

// Finds an object whatever its type, so the caller has to look at o->type before casting. An
// unknown handle gives null.
std::shared_ptr<GdiObj> get_any_obj(const void* h) { return handle_get<GdiObj>(h, ObjKind::GdiObject); }

namespace {

// System colour indexes run from 0 (COLOR_SCROLLBAR) to 30 (COLOR_MENUBAR).
constexpr uintptr_t kSysColorCount = 31;

// Null until a source is set; sys_color then asks GetSysColor instead.
SysColorSource g_sysColorSource = nullptr;

// The twenty colours a palette device keeps for itself, ten at each end of the system palette.
constexpr PALETTEENTRY kStatic[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},   {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0},   {255, 255, 255, 0}};

struct Stock {
  std::shared_ptr<GdiObj> obj;
  HGDIOBJ handle = nullptr;
};

// Builds a new object at each call; stock_obj is what makes it a single one per index. Indexes
// with no stock object, such as 9, give null.
std::shared_ptr<GdiObj> make_stock(int index) {
  auto pen = [](int style, COLORREF c) { auto p = std::make_shared<Pen>(); p->style = style; p->color = c; return p; };
  auto brush = [](int style, COLORREF c) { auto b = std::make_shared<Brush>(); b->style = style; b->color = c; return b; };
  // A positive height is that of the character cell, a negative one that of the characters without
  // internal leading, so 16 and -11 are measured differently.
  auto font = [](LONG height, LONG weight, BYTE pitch, const char16_t* face) {
    auto f = std::make_shared<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfPitchAndFamily = pitch;
    u16cpy_s(f->lf.lfFaceName, LF_FACESIZE, face);
    return f;
  };
  switch (index) {
    case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(BS_NULL, 0);
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Courier");
    case ANSI_VAR_FONT: return font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif");
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System");
    case DEFAULT_GUI_FONT: return font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Shell Dlg");
    case DEFAULT_PALETTE: {
      auto p = std::make_shared<Palette>();
      p->entries.assign(std::begin(kStatic), std::end(kStatic));
      p->touch();
      return p;
    }
    default: return nullptr;
  }
}

}  // namespace

// The table keeps a reference for good, and the stock flag makes DeleteObject leave the object
// alone. For an index out of range or without an object the result is null and *handle is not
// written, so callers must set it beforehand. The table is filled on demand, which needs the GDI
// lock.
std::shared_ptr<GdiObj> stock_obj(int index, HGDIOBJ* handle) {
  static Stock table[DEFAULT_GUI_FONT + 1];
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  Stock& s = table[index];
  if (!s.obj) {
    s.obj = make_stock(index);
    if (!s.obj) return nullptr;
    s.obj->stock = true;
    s.handle = insert_obj(s.obj);
  }
  if (handle) *handle = s.handle;
  return s.obj;
}

// One shared object, changed in place: realize() compares a surface's palette pointer with it to
// recognise a palette device. Slots 0 to 9 and 246 to 255 hold the static colours, with white at
// 255; those between stay black until a palette is realised.
std::shared_ptr<Palette> system_palette() {
  static std::shared_ptr<Palette> sys = [] {
    auto p = std::make_shared<Palette>();
    p->entries.assign(256, PALETTEENTRY{0, 0, 0, 0});
    for (int i = 0; i < 10; ++i) {
      p->entries[i] = kStatic[i];
      p->entries[246 + i] = kStatic[10 + i];
    }
    p->touch();
    return p;
  }();
  return sys;
}

void set_sys_color_source(SysColorSource fn) {
  OV_GDI_LOCK;
  g_sysColorSource = fn;
}

COLORREF sys_color(int index) {
  if (g_sysColorSource) return g_sysColorSource(index);
  return GetSysColor(index);  // the window manager keeps the colour table
}

// Values 1 to 31 are not handles but a system colour index plus one: 6 means colour 5. Such a
// brush is made anew at each call, so it picks up the current colour, and it lives only as long as
// the returned pointer.
std::shared_ptr<Brush> brush_from_handle(HBRUSH h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  if (v >= 1 && v <= kSysColorCount) {  // (HBRUSH)(COLOR_x + 1)
    auto b = std::make_shared<Brush>();
    b->color = sys_color(int(v) - 1);
    return b;
  }
  return get_obj<Brush>(h, OBJ_BRUSH);
}

// The code less one is a truth table: bit i holds the result for pen bit i >> 1 and destination
// bit i & 1. R2_XORPEN is 7, so the table is 6 (binary 0110): bits 1 and 2 add ~p & d and p & ~d,
// which together are p ^ d. All 32 bits are worked out at once.
uint32_t rop2_apply(int rop2, uint32_t p, uint32_t d) {
  unsigned code = unsigned(rop2 - 1) & 15u;
  uint32_t r = 0;
  for (unsigned i = 0; i < 4; ++i)
    if (code >> i & 1u) r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
  return r;
}

// Bits 16 to 23 are the truth table, indexed by pattern (4), source (2) and destination (1).
// SRCINVERT has 0x66, bits 1, 2, 5 and 6: the rows where source and destination differ, whatever
// the pattern, so the result is s ^ d.
uint32_t rop3_apply(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
  unsigned code = (rop >> 16) & 0xFFu;
  switch (code) {  // the common ones directly
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    default: break;
  }
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i)
    if (code >> i & 1u) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// Gives the surface's own pixel value for the brush at one point. False means the pixel must be
// left as it is, and out is then not set. Hatches and patterns are laid out from the DC's origin,
// so they move with it.
bool brush_value(DC& dc, const Brush& b, int sx, int sy, uint32_t& out) {
  switch (b.style) {
    case BS_NULL: return false;
    case BS_HATCHED: {
      // The mask also wraps to the left of and above the origin: -1 & 7 is 7, so the 8 by 8 tile
      // goes on without a break.
      int x = (sx - dc.origin.x) & 7, y = (sy - dc.origin.y) & 7;
      bool on = false;
      switch (b.hatch) {
        case HS_HORIZONTAL: on = y == 0; break;
        case HS_VERTICAL: on = x == 0; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x == 7 - y; break;
        case HS_CROSS: on = x == 0 || y == 0; break;
        case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
      }
      if (on) { out = dc_native(dc, b.color); return true; }
      if (dc.st.bkmode == TRANSPARENT) return false;
      out = dc_native(dc, dc.st.bk);
      return true;
    }
    case BS_PATTERN: {
      if (!b.pattern) return false;
      const Surface& p = *b.pattern;
      // The remainder of a negative number is negative, so the width is added and the remainder
      // taken again: with width 5, -1 becomes 4.
      int x = ((sx - dc.origin.x) % p.width + p.width) % p.width;
      int y = ((sy - dc.origin.y) % p.height + p.height) % p.height;
      uint32_t v = p.get(x, y);
      // A monochrome pattern takes the DC's text colour for 0 bits and its background for 1 bits.
      if (p.bpp == 1) out = dc_native(dc, v ? dc.st.bk : dc.st.text);
      else out = dc.surface->from_rgb(p.to_rgb(v));
      return true;
    }
    default: out = dc_native(dc, b.color); return true;
  }
}

}  // namespace ovw::gdi

using namespace ovw::gdi;
using ovw::handle_remove;

HGDIOBJ GetStockObject(int index) {
  OV_GDI_LOCK;
  HGDIOBJ h = nullptr;
  stock_obj(index, &h);
  return h;
}

// A style out of range gives null. Widths below 1 are raised to 1, so 0 and -3 both make a
// one-pixel pen.
HPEN CreatePen(int style, int width, COLORREF color) {
  OV_GDI_LOCK;
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_shared<Pen>();
  p->style = style;
  p->width = width < 1 ? 1 : width;
  p->color = color;
  return static_cast<HPEN>(insert_obj(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  OV_GDI_LOCK;
  auto b = std::make_shared<Brush>();
  b->color = color;
  return static_cast<HBRUSH>(insert_obj(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  OV_GDI_LOCK;
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color;
  return static_cast<HBRUSH>(insert_obj(b));
}

HBRUSH CreatePatternBrush(HBITMAP bm) {
  OV_GDI_LOCK;
  auto src = get_obj<Bitmap>(bm, OBJ_BITMAP);
  if (!src || !src->surf) return nullptr;
  const Surface& s = *src->surf;
  // The brush keeps its own copy, so the bitmap may be deleted or drawn on afterwards.
  auto copy = Surface::make(s.width, s.height, s.bpp == 1 ? 1 : 32);
  if (!copy) return nullptr;
  // One-bit sources are copied as raw bits, because brush_value picks their two colours from the
  // DC at each draw. Other depths are converted through RGB to 32 bits.
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) copy->put(x, y, s.bpp == 1 ? s.get(x, y) : copy->from_rgb(s.to_rgb(s.get(x, y))));
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = copy;
  return static_cast<HBRUSH>(insert_obj(b));
}

// With no buffer the result is the size needed; a buffer that is too small gives 0 and is not
// written.
int GetObjectW(HGDIOBJ obj, int size, LPVOID out) {
  OV_GDI_LOCK;
  auto o = get_any_obj(obj);
  if (!o) return 0;
  auto give = [&](const void* data, int need) {
    if (!out) return need;
    if (size < need) return 0;
    std::memcpy(out, data, size_t(need));
    return need;
  };
  switch (o->type) {
    case OBJ_PEN: {
      auto& p = static_cast<Pen&>(*o);
      LOGPEN lp{UINT(p.style), POINT{p.width, 0}, p.color};
      return give(&lp, sizeof lp);
    }
    case OBJ_BRUSH: {
      auto& b = static_cast<Brush&>(*o);
      LOGBRUSH lb{UINT(b.style), b.color, ULONG_PTR(b.hatch)};
      return give(&lb, sizeof lb);
    }
    case OBJ_FONT: return give(&static_cast<Font&>(*o).lf, sizeof(LOGFONTW));
    case OBJ_PAL: {
      // A palette reports only its number of entries; GetPaletteEntries gives the colours.
      WORD n = WORD(static_cast<Palette&>(*o).entries.size());
      return give(&n, sizeof n);
    }
    case OBJ_BITMAP: {
      auto& b = static_cast<Bitmap&>(*o);
      const Surface& s = *b.surf;
      DIBSECTION ds{};
      ds.dsBm.bmWidth = s.width;
      ds.dsBm.bmHeight = s.height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(s.bpp);
      if (b.dib) {
        ds.dsBm.bmWidthBytes = s.stride;
        ds.dsBm.bmBits = s.bits;
        ds.dsBmih = b.dib_header;
        ds.dsBmih.biSizeImage = DWORD(s.stride) * DWORD(s.height);
        if (s.bpp == 16 || s.bpp == 32) std::memcpy(ds.dsBitfields, s.masks, sizeof ds.dsBitfields);
        // A buffer too short for a DIBSECTION falls through to the plain BITMAP below, so callers
        // may ask for either form.
        if (out && size >= int(sizeof(DIBSECTION))) return give(&ds, sizeof ds);
      } else {
        // Rounded up to 16 bits: 17 pixels at 1 bit need 2 words, so 4 bytes.
        ds.dsBm.bmWidthBytes = ((s.width * s.bpp + 15) / 16) * 2;  // device bitmaps count in words
      }
      if (!out) return b.dib ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
      return give(&ds.dsBm, sizeof(BITMAP));
    }
    case OBJ_REGION: return 0;
  }
  return 0;
}

// Deleting a stock object reports success but changes nothing. A bitmap is refused only while the
// DC it was selected into can still be found; once that DC is gone, the old selected_in value no
// longer holds it back.
BOOL DeleteObject(HGDIOBJ obj) {
  OV_GDI_LOCK;
  auto o = get_any_obj(obj);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->type == OBJ_BITMAP && static_cast<Bitmap&>(*o).selected_in && get_dc(static_cast<Bitmap&>(*o).selected_in))
    return FALSE;  // still selected: the DC draws into its pixels
  // Pens, brushes, fonts and palettes that a DC still holds live on in it until it lets them go.
  return handle_remove(reinterpret_cast<uintptr_t>(obj)) ? TRUE : FALSE;
}

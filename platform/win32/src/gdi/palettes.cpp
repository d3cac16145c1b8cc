/*
 * Keeps logical palettes and maps their entries to the 256 slots of the system palette.
 * SelectPalette puts a palette into a DC, and RealizePalette then fills its sysmap with one system
 * slot per entry, sharing equal colours and claiming free slots. AnimatePalette writes through
 * that sysmap, so it reaches the system palette only after a realise. The system palette and the
 * table of used slots are shared by all DCs and guarded by the GDI lock.
 */
#include "gdi/gdi_objects.h"

#include <atomic>
#include <climits>
#include <cstring>

namespace ovw::gdi {
namespace {

// Which system palette slots hold a colour: the twenty reserved ones always.
std::vector<bool>& used_slots() {
  // Kept from one realise to the next, so a background palette sees what others have claimed.
  // realize() clears and claims only slots 10 to 245, which keeps the reserved ones set.
  static std::vector<bool> used = [] {
    std::vector<bool> u(256, false);
    for (int i = 0; i < 10; ++i) u[size_t(i)] = u[size_t(246 + i)] = true;
    return u;
  }();
  return used;
}

// Squared distance, so 0 means the same colour. The largest value is 3 * 255 * 255 = 195075, well
// within a long.
long distance(const PALETTEENTRY& e, BYTE r, BYTE g, BYTE b) {
  long dr = long(e.peRed) - r, dg = long(e.peGreen) - g, db = long(e.peBlue) - b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace
}  // namespace ovw::gdi

using namespace ovw::gdi;

// The caller's array must really hold palNumEntries entries, as that count alone sets how much is
// read.
HPALETTE CreatePalette(const LOGPALETTE* lp) {
  OV_GDI_LOCK;
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) return nullptr;
  auto p = std::make_shared<Palette>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  p->touch();
  return static_cast<HPALETTE>(insert_obj(p));
}

// The DC stores the palette itself as well as its handle, so it can go on using it after the
// handle is deleted. No slots are assigned here; that waits for RealizePalette.
HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL forceBackground) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  auto p = get_obj<Palette>(hpal, OBJ_PAL);
  if (!dc || !p) return nullptr;
  HPALETTE prev = static_cast<HPALETTE>(dc->st.hpal);
  dc->st.hpal = hpal;
  dc->st.pal = p;
  dc->st.pal_background = forceBackground != FALSE;
  return prev;
}

namespace {
// Atomic because it is set and read without taking the GDI lock.
std::atomic<ovw::gdi::PaletteChangedSink> g_palette_sink{nullptr};
UINT realize(HDC hdc, bool& systemChanged);
}  // namespace

void ovw::gdi::set_palette_changed_sink(PaletteChangedSink fn) { g_palette_sink = fn; }

// The sink is called after realize() has returned and let go of its lock, so a sink that runs
// other code does not do so under it. A DC without a window notifies nobody.
UINT RealizePalette(HDC hdc) {
  bool changed = false;
  UINT r = realize(hdc, changed);
  if (changed)
    if (auto sink = g_palette_sink.load())
      if (HWND w = ovw::gdi::window_dc_window(hdc)) sink(w);
  return r;
}

namespace {
// Returns GDI_ERROR for an unknown DC, 0 if nothing is mapped, otherwise the number of entries.
// systemChanged is only ever set to true, so the caller must start it at false.
UINT realize(HDC hdc, bool& systemChanged) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return GDI_ERROR;
  auto sys = system_palette();
  Palette& pal = *dc->st.pal;
  // Only a palette device's own pixels index the system palette; elsewhere nothing is mapped.
  if (dc->surface->palette != sys || pal.stock) return 0;
  std::vector<bool>& used = used_slots();
  // Only the flags are cleared, not the colours. Realising the same foreground palette again
  // therefore claims the same slots in the same order and reports no change.
  if (!dc->st.pal_background)  // the foreground palette takes every slot that is not reserved
    for (int i = 10; i < 246; ++i) used[size_t(i)] = false;
  pal.sysmap.assign(pal.entries.size(), 0);
  for (size_t i = 0; i < pal.entries.size(); ++i) {
    const PALETTEENTRY& e = pal.entries[i];
    // An explicit entry gives a slot number in peRed rather than a colour, so it claims nothing.
    if (e.peFlags & PC_EXPLICIT) {
      pal.sysmap[i] = BYTE(e.peRed);
      continue;
    }
    int slot = -1;
    // Reserved entries skip the search for an equal colour because AnimatePalette rewrites their
    // slot, which would recolour whatever shared it.
    if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)))
      for (int s = 0; s < 256 && slot < 0; ++s)
        if (used[size_t(s)] && distance(sys->entries[size_t(s)], e.peRed, e.peGreen, e.peBlue) == 0) slot = s;
    for (int s = 10; s < 246 && slot < 0; ++s)
      if (!used[size_t(s)]) {
        slot = s;
        used[size_t(s)] = true;
        const PALETTEENTRY& was = sys->entries[size_t(s)];
        if (was.peRed != e.peRed || was.peGreen != e.peGreen || was.peBlue != e.peBlue) systemChanged = true;
        sys->entries[size_t(s)] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
      }
    if (slot < 0) {  // system palette full: the nearest colour it has
      // The reserved slots are always in use, so a slot is always found; on a tie the lowest wins.
      long best = LONG_MAX;
      for (int s = 0; s < 256; ++s) {
        long d = distance(sys->entries[size_t(s)], e.peRed, e.peGreen, e.peBlue);
        if (used[size_t(s)] && d < best) { best = d; slot = s; }
      }
    }
    pal.sysmap[i] = BYTE(slot);
  }
  sys->touch();
  return UINT(pal.entries.size());
}
}  // namespace

// With an empty sysmap, AnimatePalette changes only the logical palette until the next realise.
// The system slots stay claimed. For a brush there is nothing to reset.
BOOL UnrealizeObject(HGDIOBJ object) {
  OV_GDI_LOCK;
  if (auto p = get_obj<Palette>(object, OBJ_PAL)) {
    p->sysmap.clear();
    return TRUE;
  }
  return get_obj<GdiObj>(object, OBJ_BRUSH) ? TRUE : FALSE;
}

BOOL AnimatePalette(HPALETTE hpal, UINT start, UINT count, const PALETTEENTRY* entries) {
  OV_GDI_LOCK;
  auto p = get_obj<Palette>(hpal, OBJ_PAL);
  if (!p || !entries || start >= p->entries.size()) return FALSE;
  auto sys = system_palette();
  bool sysChanged = false;
  for (UINT i = 0; i < count && start + i < p->entries.size(); ++i) {
    PALETTEENTRY& e = p->entries[start + i];
    if (!(e.peFlags & PC_RESERVED)) continue;  // only entries reserved for animation change
    e.peRed = entries[i].peRed;
    e.peGreen = entries[i].peGreen;
    e.peBlue = entries[i].peBlue;
    // The sizes match only once the palette has been realised; before that there are no slots to
    // write to.
    if (p->sysmap.size() == p->entries.size()) {
      size_t slot = p->sysmap[start + i];
      // An entry may map to one of the static colours, which must not change.
      if (slot >= 10 && slot < 246) {
        sys->entries[slot] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
        sysChanged = true;
      }
    }
  }
  p->touch();
  if (sysChanged) sys->touch();
  return TRUE;
}

UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, LPPALETTEENTRY out) {
  OV_GDI_LOCK;
  auto p = get_obj<Palette>(hpal, OBJ_PAL);
  if (!p) return 0;
  if (!out) return UINT(p->entries.size());
  if (start >= p->entries.size()) return 0;
  // start is known to be below the size here, so the subtraction cannot wrap: 20 entries with
  // start 15 and count 10 give 5.
  UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
  std::memcpy(out, p->entries.data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

// Changes the logical palette only; the system palette follows at the next realise. Stock palettes
// are refused.
UINT SetPaletteEntries(HPALETTE hpal, UINT start, UINT count, const PALETTEENTRY* entries) {
  OV_GDI_LOCK;
  auto p = get_obj<Palette>(hpal, OBJ_PAL);
  if (!p || !entries || p->stock || start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
  std::memcpy(p->entries.data() + start, entries, n * sizeof(PALETTEENTRY));
  p->touch();
  return n;
}

// The first of several equally near entries wins, as only a smaller distance replaces the best.
UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF c) {
  OV_GDI_LOCK;
  auto p = get_obj<Palette>(hpal, OBJ_PAL);
  if (!p) return CLR_INVALID;
  UINT best = 0;
  long bestD = LONG_MAX;
  for (size_t i = 0; i < p->entries.size(); ++i) {
    long d = distance(p->entries[i], GetRValue(c), GetGValue(c), GetBValue(c));
    if (d < bestD) { bestD = d; best = UINT(i); }
  }
  return best;
}

// A null DC is accepted, but any other value must name a live one.
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY out) {
  OV_GDI_LOCK;
  if (hdc && !get_dc(hdc)) return 0;
  if (ovw::gdi_screen_bits() != 8) return 0;  // only a palette device has a system palette
  auto sys = system_palette();
  if (!out) return 256;
  if (start >= 256) return 0;
  UINT n = std::min<UINT>(count, 256 - start);
  std::memcpy(out, sys->entries.data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

/*
 * Checks palettes as plain tables of entries, as the colour source of an 8-bit DIB, and as colours
 * realised into the system palette of an 8-bit screen. The palette tests build theirs with one
 * helper, then compare pixel indices and colours before and after the palette changes. The screen
 * depth is state shared between the tests, so those that change it finish at 24 bits, which the
 * device caps test expects as the default. Where a window is drawn on, its surface is made before
 * its DC, and the DC is released before the surface is freed.
 */
#include "gdi_canvas.h"

#include "gdi/gdi_internal.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// LOGPALETTE ends in an array of a single entry, so the 15 entries behind it in memory give room
// for 16 in one block.
struct Pal {
  LOGPALETTE head;
  PALETTEENTRY more[15];
};

// The list may hold at most 16 entries, the room in Pal. The caller owns the returned handle and
// has to delete it.
HPALETTE make_palette(std::initializer_list<PALETTEENTRY> entries) {
  Pal p{};
  p.head.palVersion = 0x300;
  p.head.palNumEntries = WORD(entries.size());
  int i = 0;
  // The index runs on from the one declared entry into those behind it, so entry 1 lands in
  // more[0].
  for (const PALETTEENTRY& e : entries) (&p.head.palPalEntry[0])[i++] = e;
  return CreatePalette(&p.head);
}

TEST(GdiPalettes, EntriesNearestIndexAndErrors) {
  HPALETTE pal = make_palette({{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 250, 0}, {200, 200, 200, 0}});
  ASSERT_TRUE(pal);
  struct Case { COLORREF c; UINT want; };
  // Matching is by closeness, not equality: RGB(250, 10, 10) is 5, 10 and 10 away from the red
  // entry, and white is 55 per channel from the grey one.
  for (Case c : {Case{RGB(250, 10, 10), 1}, Case{RGB(0, 0, 255), 2}, Case{RGB(255, 255, 255), 3}, Case{RGB(20, 20, 20), 0}})
    EXPECT_EQ(GetNearestPaletteIndex(pal, c.c), c.want) << std::hex << c.c;
  PALETTEENTRY out[4]{};
  // With no buffer the call only reports how many entries the palette has.
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 4u);
  // Entries 2 and 3 are left from index 2 on, so a request for 10 is cut to 2 and out[0] holds
  // entry 2.
  EXPECT_EQ(GetPaletteEntries(pal, 2, 10, out), 2u) << "only what there is";
  EXPECT_EQ(out[0].peBlue, 250);
  const PALETTEENTRY green{0, 255, 0, 0};
  // Green replaces the grey entry, which the next lookup must already see.
  EXPECT_EQ(SetPaletteEntries(pal, 3, 1, &green), 1u);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 250, 0)), 3u);
  // Index 4 is one past the last entry: nothing is set and the palette does not grow.
  EXPECT_EQ(SetPaletteEntries(pal, 4, 1, &green), 0u);
  // The version has to be 0x300; any other value, here 0x200, gives no palette.
  LOGPALETTE bad{0x200, 1, {{0, 0, 0, 0}}};
  EXPECT_EQ(CreatePalette(&bad), nullptr);
  DeleteObject(pal);
  EXPECT_EQ(GetNearestPaletteIndex(pal, 0), CLR_INVALID);
}

// An 8-bit DIB whose colour table indexes a palette shows whatever the palette holds now.
TEST(GdiPalettes, AnimatingAPaletteChangesAnEightBitDibThatShowsThroughIt) {
  // Only entry 1 carries PC_RESERVED, so it is the only one AnimatePalette may change below.
  HPALETTE pal = make_palette({{0, 0, 0, 0}, {255, 0, 0, PC_RESERVED}, {0, 0, 255, 0}});
  HDC dc = CreateCompatibleDC(nullptr);
  SelectPalette(dc, pal, FALSE);
  struct {
    BITMAPINFOHEADER h;
    // With DIB_PAL_COLORS the colour table holds 16-bit indices into the DC's palette instead of
    // RGBQUADs. That is why the palette is selected before the section is created.
    WORD idx[3];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = 4;
  // A negative height makes the DIB top-down, so bits[0] to bits[3] are the top row. A width of 4
  // needs no padding bytes.
  bi.h.biHeight = -2;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 8;
  bi.h.biClrUsed = 3;
  bi.idx[0] = 0; bi.idx[1] = 1; bi.idx[2] = 2;
  void* raw = nullptr;
  HBITMAP bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_PAL_COLORS, &raw, nullptr, 0);
  ASSERT_TRUE(bm);
  auto* bits = static_cast<uint8_t*>(raw);
  bits[0] = 1;
  bits[1] = 2;
  SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  // Palette-relative colours find their entry's index.
  SetPixel(dc, 2, 0, PALETTEINDEX(2));
  EXPECT_EQ(bits[2], 2);
  // The nearest entry to (250, 5, 5) is the red one at index 1, and that index is what gets
  // stored.
  SetPixel(dc, 3, 0, PALETTERGB(250, 5, 5));
  EXPECT_EQ(bits[3], 1);

  // The two colours are meant for entries 1 and 2. Entry 2 is not reserved, so its yellow is
  // dropped and it stays blue.
  const PALETTEENTRY anim[2] = {{0, 255, 0, PC_RESERVED}, {255, 255, 0, 0}};
  ASSERT_TRUE(AnimatePalette(pal, 1, 2, anim));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0)) << "the reserved entry changed";
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255)) << "entries not reserved for animation stay";
  EXPECT_EQ(bits[0], 1) << "the pixels themselves are untouched";
  // The palette has entries 0 to 2, so a start at 3 has nothing to animate.
  EXPECT_FALSE(AnimatePalette(pal, 3, 1, anim));

  // The DC goes first, so that the bitmap and the palette are no longer selected when they are
  // deleted.
  DeleteDC(dc);
  DeleteObject(bm);
  DeleteObject(pal);
}

TEST(GdiDeviceCaps, FollowTheScreenDepth) {
  struct Case { int bits; int numColors; int sizePalette; bool palette; };
  // Only the 8-bit screen is a palette device, with 20 reserved colours in a palette of 256. Above
  // 8 bits NUMCOLORS is -1 and there is no palette to size.
  const Case cases[] = {{8, 20, 256, true}, {16, -1, 0, false}, {24, -1, 0, false}};
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 24) << "the default screen";
  for (const Case& c : cases) {
    ovw::gdi_set_screen_bits(c.bits);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.numColors) << c.bits;
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.sizePalette) << c.bits;
    EXPECT_EQ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0, c.palette) << c.bits;
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1280);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1024);
    // Bitmaps made for the screen take its depth; the screen keeps its colours at any depth.
    HDC screen = ovw::gdi::screen_dc_create();
    HBITMAP bm = CreateCompatibleBitmap(screen, 3, 3);
    BITMAP info{};
    GetObjectW(bm, sizeof info, &info);
    // A 24-bit screen gives bitmaps of 32 bits per pixel; the other depths are taken over as they
    // are.
    EXPECT_EQ(info.bmBitsPixel, c.bits == 24 ? 32 : c.bits) << c.bits;
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(SetPixel(dc, 1, 1, RGB(255, 0, 0)), RGB(255, 0, 0)) << c.bits;
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0)) << c.bits;
    // A bitmap cannot be deleted while it is selected into a DC, so the old one is put back first.
    SelectObject(dc, old);
    DeleteObject(bm);
    ovw::gdi::window_dc_release(screen);
    DeleteDC(dc);
  }
  ovw::user_set_screen_size(800, 600);  // the window manager's screen is the one GDI reports
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(nullptr, VERTRES), 600);
}

// On a palette device, the window's pixels are system palette slots: a realised palette puts its
// colours there, and animating it changes what the window shows without drawing again.
TEST(GdiPalettes, RealisedOnAPaletteScreenAndAnimated) {
  ovw::gdi_set_screen_bits(8);
  // The handle is a made-up number that serves to name the surface; no window is created for it
  // here.
  HWND wnd = reinterpret_cast<HWND>(uintptr_t(0x5000));
  ovw::gdi::window_surface_resize(wnd, 8, 4);
  HDC dc = ovw::gdi::window_dc_create(wnd, wnd, POINT{0, 0}, RECT{0, 0, 8, 4});
  ASSERT_TRUE(dc);
  // Plain colours reach only the reserved colours of a palette device.
  SetPixel(dc, 0, 0, RGB(250, 10, 10));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  SetPixel(dc, 1, 0, RGB(90, 40, 200));
  EXPECT_NE(GetPixel(dc, 1, 0), RGB(90, 40, 200));

  HPALETTE pal = make_palette({{90, 40, 200, PC_RESERVED}, {10, 20, 30, 0}});
  SelectPalette(dc, pal, FALSE);
  // The result is the number of entries mapped into the system palette, here both.
  EXPECT_EQ(RealizePalette(dc), 2u);
  HBRUSH b = CreateSolidBrush(PALETTEINDEX(0));
  // The fill leaves row 0 out, so the single pixels set there keep their own indices.
  RECT r{0, 1, 8, 4};
  FillRect(dc, &r, b);
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(90, 40, 200));
  SetPixel(dc, 1, 0, PALETTERGB(12, 20, 30));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
  PALETTEENTRY sys[256]{};
  ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 256u);
  EXPECT_EQ(sys[255].peRed, 255);
  int slot = -1;
  // The first and last ten slots hold the reserved colours, so a palette's own colours can only be
  // found in slots 10 to 245.
  for (int i = 10; i < 246; ++i)
    if (sys[i].peRed == 90 && sys[i].peGreen == 40 && sys[i].peBlue == 200) slot = i;
  EXPECT_GE(slot, 10) << "the colour has a slot of its own";

  // The pixel at (3, 2) keeps its slot number and only the slot's colour changes, so it reads as
  // orange without another fill.
  const PALETTEENTRY glow{255, 128, 0, PC_RESERVED};
  AnimatePalette(pal, 0, 1, &glow);
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(255, 128, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)) << "other pixels keep their looks";
  // One entry is read from the slot found above, and it arrives in sys[0].
  GetSystemPaletteEntries(dc, UINT(slot), 1, sys);
  EXPECT_EQ(sys[0].peGreen, 128);

  ovw::gdi::window_dc_release(dc);
  ovw::gdi::window_surface_free(wnd);
  DeleteObject(b);
  DeleteObject(pal);
  ovw::gdi_set_screen_bits(24);
  EXPECT_EQ(GetSystemPaletteEntries(nullptr, 0, 256, sys), 0u) << "no system palette on a true-colour screen";
}

// Unrealised, a palette's indices no longer reach the system slots it had taken; realised again it
// is mapped afresh. Objects other than palettes and brushes are refused.
TEST(GdiPalettes, AnUnrealisedPaletteIsMappedAfreshWhenRealisedAgain) {
  ovw::gdi_set_screen_bits(8);
  HWND wnd = reinterpret_cast<HWND>(uintptr_t(0x5001));
  ovw::gdi::window_surface_resize(wnd, 4, 1);
  HDC dc = ovw::gdi::window_dc_create(wnd, wnd, POINT{0, 0}, RECT{0, 0, 4, 1});
  ASSERT_TRUE(dc);
  HPALETTE pal = make_palette({{90, 40, 200, 0}});
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  SetPixel(dc, 0, 0, PALETTEINDEX(0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(90, 40, 200));
  EXPECT_TRUE(UnrealizeObject(pal));
  // The index is the same as before, but with the mapping gone it must not give the palette's
  // colour.
  SetPixel(dc, 1, 0, PALETTEINDEX(0));
  EXPECT_NE(GetPixel(dc, 1, 0), RGB(90, 40, 200));
  // The palette is still selected in the DC, so realising it is enough to map it again.
  RealizePalette(dc);
  SetPixel(dc, 2, 0, PALETTEINDEX(0));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(90, 40, 200));
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  EXPECT_TRUE(UnrealizeObject(brush));
  EXPECT_FALSE(UnrealizeObject(pen));
  EXPECT_FALSE(UnrealizeObject(nullptr));
  ovw::gdi::window_dc_release(dc);
  ovw::gdi::window_surface_free(wnd);
  DeleteObject(brush);
  DeleteObject(pen);
  DeleteObject(pal);
  ovw::gdi_set_screen_bits(24);
}

}  // namespace

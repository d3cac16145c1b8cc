// The window manager's palette messages on a palette screen.
#include "win32/gdi.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Checks who hears the palette messages on an 8-bit and on a 24-bit screen. The listener procedure
// logs them in g_heard; the test activates one of two windows, then realises a new palette through
// the other one's device context. The length of the log after the activation divides the messages
// of the first step from those of the second.
struct Heard {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
};
std::vector<Heard> g_heard;

LRESULT CALLBACK listener(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PALETTECHANGED || m == WM_QUERYNEWPALETTE) g_heard.push_back({h, m, wp});
  return DefWindowProcW(h, m, wp, lp);
}

// Lays out a LOGPALETTE with room for two entries, where the declared type has one; count must
// match the array. CreatePalette copies the entries, so the local may go.
HPALETTE palette_of(BYTE red) {
  struct {
    WORD version = 0x300, count = 2;
    PALETTEENTRY e[2];
  } lp;
  lp.e[0] = {red, 10, 20, 0};
  lp.e[1] = {red, 30, 40, 0};
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
}

TEST(UserPalette, RealisingANewPaletteOnAPaletteScreenTellsEveryTopLevelWindow) {
  WNDCLASSW c{};
  c.lpfnWndProc = listener;
  c.lpszClassName = u"PaletteListener";
  RegisterClassW(&c);
  struct Case {
    int bits;
    bool heard;
  } cases[] = {{8, true}, {24, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bits);
    ovw::gdi_set_screen_bits(k.bits);
    HWND a = CreateWindowExW(0, u"PaletteListener", u"a", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, u"PaletteListener", u"b", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    g_heard.clear();
    SetActiveWindow(b);
    const size_t activation = g_heard.size();
    EXPECT_EQ(k.heard ? 1u : 0u, activation);
    if (activation) EXPECT_EQ(UINT(WM_QUERYNEWPALETTE), g_heard[0].msg);

    // A different red for each depth, so the two cases do not use equal palettes.
    HPALETTE p = palette_of(BYTE(k.bits == 8 ? 201 : 202));
    HDC dc = GetDC(a);
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    std::vector<HWND> told;
    for (size_t i = activation; i < g_heard.size(); ++i) {
      EXPECT_EQ(UINT(WM_PALETTECHANGED), g_heard[i].msg);
      // WM_PALETTECHANGED carries the window that realised the palette, and that window is told as
      // well.
      EXPECT_EQ(reinterpret_cast<WPARAM>(a), g_heard[i].wp);
      told.push_back(g_heard[i].hwnd);
    }
    if (k.heard) {
      EXPECT_NE(told.end(), std::find(told.begin(), told.end(), a));
      EXPECT_NE(told.end(), std::find(told.begin(), told.end(), b));
    } else {
      EXPECT_TRUE(told.empty());
    }
    // Realising it again changes nothing, and nobody is told.
    g_heard.clear();
    RealizePalette(dc);
    EXPECT_TRUE(g_heard.empty());
    ReleaseDC(a, dc);
    DestroyWindow(a);
    DestroyWindow(b);
    DeleteObject(p);
  }
  // Leaves the screen at 24 bits whatever the order of the cases.
  ovw::gdi_set_screen_bits(24);
}

}  // namespace

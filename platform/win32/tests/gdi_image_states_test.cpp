// Icons and bitmaps of resource modules loaded at a size, icons taken apart and made again, and
// images drawn in their normal and disabled states.
#include "gdi_canvas.h"
#include "win32/errors.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBack = RGB(0, 128, 0);

HMODULE resources() { return LoadLibraryW(u"ovusertestres"); }

// The 3 x 2 icon 141: opaque red, half-covering blue, clear; opaque green, clear, opaque black.
HICON test_icon() {
  HMODULE m = resources();
  return m ? LoadIconW(m, MAKEINTRESOURCEW(141)) : nullptr;
}

// A picture's pixels drawn on white: what DrawIconEx shows.
std::string drawn(HICON icon, int w, int h) {
  Canvas c(w, h);
  DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  std::string s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s += std::to_string(c.at(x, y)) + " ";
  return s;
}

}  // namespace

// Disabled, an image is embossed where it is not white: its shape in the highlight one pixel down
// and right, then in the shadow in place; white pixels leave the background as it was.
TEST(GdiImageStates, DisabledIconsAndBitmapsAreEmbossed) {
  HICON icon = test_icon();
  ASSERT_NE(icon, nullptr);
  Canvas normal(6, 4, kBack), disabled(6, 4, kBack);
  ASSERT_TRUE(DrawStateW(normal.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 1, 1, 0, 0, DST_ICON));
  EXPECT_EQ(normal.at(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(normal.at(3, 1), kBack);  // clear
  ASSERT_TRUE(DrawStateW(disabled.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 1, 1, 0, 0, DST_ICON | DSS_DISABLED));
  EXPECT_EQ(disabled.map(GetSysColor(COLOR_BTNSHADOW)), "......\n.##...\n.#.#..\n......\n");
  EXPECT_EQ(disabled.map(GetSysColor(COLOR_BTNHIGHLIGHT)), "......\n......\n..#...\n..#.#.\n");

  // A bitmap of white and not: its white is the background.
  const std::vector<DWORD> pixels = {0x00FFFFFF, 0x00336699, 0x00FFFFFF, 0x00000000};
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, pixels.data());
  Canvas plain(4, 4, kBack), greyed(4, 4, kBack);
  ASSERT_TRUE(DrawStateW(plain.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 0, 0, 0, 0, DST_BITMAP));
  EXPECT_EQ(plain.at(1, 0), RGB(0x33, 0x66, 0x99));
  EXPECT_EQ(plain.at(0, 0), kWhite);
  ASSERT_TRUE(DrawStateW(greyed.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 0, 0, 0, 0, DST_BITMAP | DSS_DISABLED));
  EXPECT_EQ(greyed.map(GetSysColor(COLOR_BTNSHADOW)), ".#..\n.#..\n....\n....\n");
  EXPECT_EQ(greyed.map(GetSysColor(COLOR_BTNHIGHLIGHT)), "....\n..#.\n..#.\n....\n");
  EXPECT_EQ(greyed.at(0, 0), kBack);
  DeleteObject(bitmap);
  EXPECT_FALSE(DrawStateW(greyed.dc, nullptr, nullptr, 0, 0, 0, 0, 0, 0, DST_BITMAP | DSS_DISABLED));
}

// An icon taken apart gives its colours with their alpha, a mask of its clear pixels and its
// centre as hot spot; made again from them (or from colours without alpha and the mask) it draws
// as the original does, and it is the caller's to destroy.
TEST(GdiImageStates, IconsTakenApartAndMadeAgain) {
  HICON icon = test_icon();
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  EXPECT_EQ(info.yHotspot, 1u);
  Canvas colours(3, 2), mask(3, 2);
  HDC from = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(from, info.hbmColor);
  BitBlt(colours.dc, 0, 0, 3, 2, from, 0, 0, SRCCOPY);
  SelectObject(from, info.hbmMask);
  BitBlt(mask.dc, 0, 0, 3, 2, from, 0, 0, SRCCOPY);
  SelectObject(from, old);
  DeleteDC(from);
  EXPECT_EQ(colours.px[1] >> 24, 0x80u);  // the half-covering blue keeps its alpha
  EXPECT_EQ(mask.map(kWhite), "..#\n.#.\n");

  HICON again = CreateIconIndirect(&info);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(drawn(again, 3, 2), drawn(icon, 3, 2));
  EXPECT_TRUE(DestroyIcon(again));
  EXPECT_FALSE(DestroyIcon(again));  // gone

  // Colours without alpha: the mask says what is clear.
  const std::vector<DWORD> flat = {0x00FF0000, 0x000000FF, 0x00123456, 0x0000FF00, 0x00ABCDEF, 0x00000000};
  HBITMAP opaque = CreateBitmap(3, 2, 1, 32, flat.data());
  ICONINFO made{TRUE, 0, 0, info.hbmMask, opaque};
  HICON masked = CreateIconIndirect(&made);
  ASSERT_NE(masked, nullptr);
  Canvas shown(3, 2, kBack);
  DrawIconEx(shown.dc, 0, 0, masked, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(shown.map(kBack), "..#\n.#.\n");
  EXPECT_EQ(shown.at(1, 0), RGB(0, 0, 255));
  DestroyIcon(masked);
  ICONINFO none{TRUE, 0, 0, info.hbmMask, nullptr};
  EXPECT_EQ(CreateIconIndirect(&none), nullptr);
  DeleteObject(opaque);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(INT_PTR(0x4321)), &info));
}

// Images of a resource module at their own size or another one; a shared icon only on request.
TEST(GdiImageStates, ImagesLoadedAtASize) {
  HMODULE m = resources();
  ASSERT_NE(m, nullptr);
  auto bitmap = static_cast<HBITMAP>(LoadImageW(m, MAKEINTRESOURCEW(129), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(bitmap, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 2);
  auto stretched = static_cast<HBITMAP>(LoadImageW(m, MAKEINTRESOURCEW(129), IMAGE_BITMAP, 4, 2, LR_CREATEDIBSECTION));
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(stretched, sizeof ds, &ds), int(sizeof ds));  // a DIB section
  EXPECT_EQ(ds.dsBm.bmWidth, 4);
  const auto* row = static_cast<const DWORD*>(ds.dsBm.bmBits);
  EXPECT_EQ(row[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(row[1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(row[2] & 0xFFFFFF, 0x0000FFu);
  DeleteObject(bitmap);
  DeleteObject(stretched);

  auto own = static_cast<HICON>(LoadImageW(m, MAKEINTRESOURCEW(141), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, test_icon());
  EXPECT_EQ(drawn(own, 3, 2), drawn(test_icon(), 3, 2));
  EXPECT_EQ(LoadImageW(m, MAKEINTRESOURCEW(141), IMAGE_ICON, 0, 0, LR_SHARED), test_icon());
  auto doubled = static_cast<HICON>(LoadImageW(m, MAKEINTRESOURCEW(141), IMAGE_ICON, 6, 4, LR_DEFAULTCOLOR));
  Canvas big(6, 4);
  DrawIconEx(big.dc, 0, 0, doubled, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(big.map(RGB(255, 0, 0)), "##....\n##....\n......\n......\n");
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(doubled, &info));
  EXPECT_EQ(info.xHotspot, 3u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(own);
  DestroyIcon(doubled);
  auto cursor = static_cast<HCURSOR>(LoadImageW(m, MAKEINTRESOURCEW(109), IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(cursor, nullptr);
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyCursor(cursor);

  SetLastError(0);
  EXPECT_EQ(LoadImageW(m, MAKEINTRESOURCEW(999), IMAGE_ICON, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadImageW(m, MAKEINTRESOURCEW(141), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageW(m, MAKEINTRESOURCEW(129), 7, 0, 0, 0), nullptr);
}

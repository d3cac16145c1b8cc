/*
 * Saves DCs, bitmaps and composed windows as PNG files and reads them back to compare single
 * pixels with what was drawn. ImageMagick's identify gives a second opinion on size and format
 * that does not rest on the reader used for the pixels. The window test supplies its own small
 * tree of windows through an enumerator, which has to be set before the first save. Sample points
 * lie just inside and just outside the edges, so an error of one pixel shows.
 */
#include "gdi_canvas.h"
#include "png_picture.h"

#include "gdi/gdi_internal.h"
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs ImageMagick's identify on a file and returns what it prints.
std::string identify(const std::string& path) {
  int status = 0;
  const std::string out = ov_test_exec({"identify", "-format", "%w %h %m", path}, &status);
  // On failure the tool's output becomes part of the result, so the comparison in the test fails
  // and shows the reason.
  if (status != 0) return "identify failed: " + out;
  return out;
}

std::string sandbox(const char* name) { return std::string(ov_test_sandbox()) + "/" + name; }

TEST(GdiPng, ADcIsWrittenAsItShows) {
  Canvas c(37, 23);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // FillRect leaves out the right and bottom edges, so (9, 9) is the last red pixel and (10, 10)
  // is still white.
  RECT r{5, 5, 10, 10};
  FillRect(c.dc, &r, red);
  // The last pixel of a 37 by 23 canvas. Reading it back shows that neither the final row nor the
  // final column is lost.
  SetPixel(c.dc, 36, 22, RGB(0, 0, 255));
  const std::string path = sandbox("dc.png");
  ASSERT_TRUE(ovw::save_png(c.dc, path));
  EXPECT_EQ(identify(path), "37 23 PNG");
  Picture p = read_png(path);
  ASSERT_EQ(p.w, 37);
  ASSERT_EQ(p.h, 23);
  EXPECT_EQ(p.at(7, 7), RGB(255, 0, 0));
  EXPECT_EQ(p.at(10, 10), RGB(255, 255, 255));
  EXPECT_EQ(p.at(36, 22), RGB(0, 0, 255));
  EXPECT_EQ(p.at(0, 0), RGB(255, 255, 255));
  DeleteObject(red);
}

TEST(GdiPng, AnEightBitBottomUpBitmapShowsItsColoursTopRowFirst) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = 3;
  bi.h.biHeight = 2;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 8;
  bi.h.biClrUsed = 2;
  bi.colours[0] = RGBQUAD{0, 128, 0, 0};
  // RGBQUAD stores blue first, so this entry is RGB(50, 100, 200).
  bi.colours[1] = RGBQUAD{200, 100, 50, 0};
  void* raw = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &raw, nullptr, 0);
  ASSERT_TRUE(bm);
  // Three 8-bit pixels are padded to a row of 4 bytes, so 4 + 2 is column 2 of the second row. The
  // other pixels stay at index 0, the green entry.
  static_cast<uint8_t*>(raw)[4 + 2] = 1;  // memory row 1 is the top row of a bottom-up DIB
  const std::string path = sandbox("dib8.png");
  ASSERT_TRUE(ovw::save_png(bm, path));
  EXPECT_EQ(identify(path), "3 2 PNG");
  Picture p = read_png(path);
  ASSERT_EQ(p.w, 3);
  EXPECT_EQ(p.at(2, 0), RGB(50, 100, 200));
  EXPECT_EQ(p.at(2, 1), RGB(0, 128, 0));
  DeleteObject(bm);
}

HWND g_parent = reinterpret_cast<HWND>(uintptr_t(0x7000));
HWND g_child = reinterpret_cast<HWND>(uintptr_t(0x7004));
HWND g_grandchild = reinterpret_cast<HWND>(uintptr_t(0x7008));

// The rectangles are relative to the parent. The grandchild starts at (6, 4) in a child placed at
// (5, 6), so it starts at (11, 10) in the top window.
std::vector<ovw::gdi::WindowChild> children(HWND parent) {
  if (parent == g_parent) return {{g_child, RECT{5, 6, 15, 14}}};
  if (parent == g_child) return {{g_grandchild, RECT{6, 4, 16, 14}}};  // runs past its parent's edge
  return {};
}

// The rectangle of 100 by 100 is larger than the surfaces used here, so it covers them whole
// without asking for their size.
void fill_window(HWND w, COLORREF c) {
  HDC dc = ovw::gdi::window_dc_create(w, w, POINT{0, 0}, RECT{0, 0, 100, 100});
  HBRUSH b = CreateSolidBrush(c);
  RECT r{0, 0, 100, 100};
  FillRect(dc, &r, b);
  DeleteObject(b);
  ovw::gdi::window_dc_release(dc);
}

TEST(GdiPng, AWindowIsComposedWithItsChildren) {
  // Composing a window depends on this function to learn its children and where they lie.
  ovw::gdi::set_child_enumerator(children);
  ovw::gdi::window_surface_resize(g_parent, 40, 30);
  ovw::gdi::window_surface_resize(g_child, 10, 8);
  ovw::gdi::window_surface_resize(g_grandchild, 10, 10);
  fill_window(g_parent, RGB(255, 0, 0));
  fill_window(g_child, RGB(0, 0, 255));
  fill_window(g_grandchild, RGB(0, 255, 0));
  const std::string path = sandbox("window.png");
  ASSERT_TRUE(ovw::save_png(g_parent, path));
  EXPECT_EQ(identify(path), "40 30 PNG");
  Picture p = read_png(path);
  ASSERT_EQ(p.w, 40);
  EXPECT_EQ(p.at(4, 6), RGB(255, 0, 0));
  EXPECT_EQ(p.at(5, 6), RGB(0, 0, 255));
  EXPECT_EQ(p.at(11, 10), RGB(0, 255, 0));
  EXPECT_EQ(p.at(14, 13), RGB(0, 255, 0));
  // The grandchild's own rectangle would reach x = 21, but its parent ends at x = 15 and y = 14,
  // so this point and the next show the top window.
  EXPECT_EQ(p.at(16, 12), RGB(255, 0, 0)) << "a child is cut at its parent's edge";
  EXPECT_EQ(p.at(12, 14), RGB(255, 0, 0));

  // A child DC drawing into its parent's surface through an origin and a clip.
  HDC inner = ovw::gdi::window_dc_create(g_parent, g_child, POINT{20, 20}, RECT{20, 20, 25, 25});
  EXPECT_EQ(ovw::gdi::window_dc_window(inner), g_child);
  // The rectangle runs past the clip on all four sides, so the clip alone decides what turns
  // black: columns and rows 20 to 24 of the parent.
  RECT big{-10, -10, 50, 50};
  FillRect(inner, &big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(inner, 0, 0), RGB(0, 0, 0));
  RECT clip{};
  GetClipBox(inner, &clip);
  // The clip box is in the DC's own coordinates: 25 less the origin of 20 is 5.
  EXPECT_EQ(clip.right, 5);
  ovw::gdi::window_dc_release(inner);
  ovw::save_png(g_parent, path);
  p = read_png(path);
  EXPECT_EQ(p.at(20, 20), RGB(0, 0, 0));
  EXPECT_EQ(p.at(24, 24), RGB(0, 0, 0));
  EXPECT_EQ(p.at(25, 24), RGB(255, 0, 0));
  EXPECT_EQ(p.at(19, 20), RGB(255, 0, 0));

  // Resizing keeps what fits; an open DC goes on drawing on the resized window.
  HDC open = ovw::gdi::window_dc_create(g_parent, g_parent, POINT{0, 0}, RECT{0, 0, 1000, 1000});
  // The window grows from 40 to 60 columns and shrinks from 30 to 10 rows. Column 55 exists only
  // after this, and the DC opened before must reach it.
  ovw::gdi::window_surface_resize(g_parent, 60, 10);
  SetPixel(open, 55, 5, RGB(1, 2, 3));
  ovw::save_png(g_parent, path);
  EXPECT_EQ(identify(path), "60 10 PNG");
  p = read_png(path);
  EXPECT_EQ(p.at(55, 5), RGB(1, 2, 3));
  EXPECT_EQ(p.at(30, 0), RGB(255, 0, 0));
  EXPECT_EQ(p.at(45, 0), RGB(0, 0, 0)) << "new area starts black";
  ovw::gdi::window_dc_release(open);
  for (HWND w : {g_parent, g_child, g_grandchild}) ovw::gdi::window_surface_free(w);
}

// Goes through the ways a save can fail: a folder that does not exist, a deleted DC, and a window
// handle without a surface. Each has to return false.
TEST(GdiPng, FailuresAreReported) {
  Canvas c(4, 4);
  EXPECT_FALSE(ovw::save_png(c.dc, sandbox("missing-folder/x.png")));
  HDC gone = CreateCompatibleDC(nullptr);
  DeleteDC(gone);
  EXPECT_FALSE(ovw::save_png(gone, sandbox("gone.png")));
  EXPECT_FALSE(ovw::save_png(reinterpret_cast<HWND>(uintptr_t(0x9990)), sandbox("nowindow.png")));
  EXPECT_FALSE(ovw::gdi::window_dc_release(c.dc)) << "memory DCs are deleted, not released";
}

}  // namespace

// Layered windows found by name, window regions, what lies under the pointer, and the screen's
// picture with layered windows blended in.
#include <gtest/gtest.h>
#include <win32/layered.h>
#include <windows.h>

#include "ov_test_files.h"
#include "ov_test_window.h"
#include "png_picture.h"

namespace {

LRESULT CALLBACK fill_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND popup(DWORD exStyle, DWORD style, RECT r, COLORREF colour) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = fill_proc;
  wc.lpszClassName = u"LayeredTestFill";
  RegisterClassExW(&wc);
  HWND h = CreateWindowExW(exStyle, u"LayeredTestFill", u"", WS_POPUP | WS_VISIBLE | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(colour));
  InvalidateRect(h, nullptr, TRUE);
  return h;
}

class LayeredTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : windows_) DestroyWindow(h);
    ovw::set_layered_windows_available(true);
  }
  HWND Keep(HWND h) {
    windows_.push_back(h);
    return h;
  }
  std::vector<HWND> windows_;
};

}  // namespace

TEST_F(LayeredTest, FunctionsAreFoundByNameUnlessSwitchedOff) {
  HMODULE user32 = LoadLibraryW(u"USER32.DLL");
  ASSERT_TRUE(user32);
  auto ulw = reinterpret_cast<PFN_UpdateLayeredWindow>(GetProcAddress(user32, "UpdateLayeredWindow"));
  auto slwa = reinterpret_cast<PFN_SetLayeredWindowAttributes>(GetProcAddress(user32, "SetLayeredWindowAttributes"));
  ASSERT_TRUE(ulw);
  ASSERT_TRUE(slwa);
  HWND plain = Keep(popup(0, 0, {0, 0, 10, 10}, RGB(0, 0, 0)));
  EXPECT_FALSE(slwa(plain, 0, 160, LWA_ALPHA));  // only layered windows take an opacity
  EXPECT_EQ(ovw::layered_window_alpha(plain), -1);
  HWND layered = Keep(popup(WS_EX_LAYERED, 0, {0, 0, 10, 10}, RGB(0, 0, 0)));
  EXPECT_TRUE(slwa(layered, 0, 160, LWA_ALPHA));
  EXPECT_EQ(ovw::layered_window_alpha(layered), 160);

  ovw::set_layered_windows_available(false);
  EXPECT_EQ(LoadLibraryW(u"user32.dll"), nullptr);
}

// The picture handed over is the source bitmap's pixels from the source point, and the call moves
// and sizes the window.
TEST_F(LayeredTest, UpdateKeepsTheSourcePixels) {
  HWND layered = Keep(popup(WS_EX_LAYERED, 0, {0, 0, 10, 10}, RGB(0, 0, 0)));
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 64, 0, 0, 0, 0};  // bottom-up
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(dib);
  HGDIOBJ old = SelectObject(mem, dib);
  auto* px = static_cast<uint32_t*>(bits);
  for (int i = 0; i < 16; ++i) px[i] = 0x10000000u * uint32_t(i % 16) + uint32_t(i);
  POINT at{30, 40}, from{1, 0};
  SIZE size{3, 4};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(ovw::update_layered_window(layered, nullptr, &at, &size, mem, &from, 0, &blend, ULW_ALPHA));
  std::vector<uint32_t> got;
  int w = 0, h = 0;
  ASSERT_TRUE(ovw::layered_window_pixels(layered, got, w, h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 4);
  // Row 0 of the picture is the bitmap's top row, the last in memory for a bottom-up DIB.
  EXPECT_EQ(got[0], px[12 + 1]);
  EXPECT_EQ(got[2 * 3 + 2], px[4 + 3]);
  RECT r;
  GetWindowRect(layered, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 33);
  EXPECT_EQ(r.bottom, 44);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

// A region decides where a window is hit; disabled and pointer-transparent pop-ups are passed by.
TEST_F(LayeredTest, WindowFromPointPassesRegionsAndDisabledPopups) {
  HWND below = Keep(popup(0, 0, {100, 100, 300, 300}, RGB(255, 255, 255)));
  HWND arrow = Keep(popup(WS_EX_TOPMOST, 0, {150, 150, 230, 230}, RGB(0, 0, 255)));
  const POINT tri[] = {{0, 0}, {20, 10}, {0, 20}};
  ASSERT_TRUE(SetWindowRgn(arrow, CreatePolygonRgn(tri, 3, ALTERNATE), FALSE));
  EXPECT_EQ(WindowFromPoint({152, 160}), arrow);
  EXPECT_EQ(WindowFromPoint({168, 152}), below);  // inside the rectangle, outside the triangle
  EXPECT_EQ(WindowFromPoint({200, 200}), below);
  SetWindowRgn(arrow, nullptr, FALSE);
  EXPECT_EQ(WindowFromPoint({200, 200}), arrow);

  HWND disabled = Keep(popup(WS_EX_TOPMOST, WS_DISABLED, {250, 250, 290, 290}, RGB(0, 0, 0)));
  HWND see_through = Keep(popup(WS_EX_TOPMOST | WS_EX_TRANSPARENT, 0, {110, 110, 140, 140}, RGB(0, 0, 0)));
  EXPECT_EQ(WindowFromPoint({260, 260}), below);
  EXPECT_EQ(WindowFromPoint({120, 120}), below);
  EnableWindow(disabled, TRUE);
  EXPECT_EQ(WindowFromPoint({260, 260}), disabled);
  (void)see_through;
}

// Over a white window: a red window at opacity 160 inside its region, and a layered picture whose
// premultiplied pixels blend by their own alpha and the window's opacity.
TEST_F(LayeredTest, ScreenPictureBlendsLayeredWindows) {
  Keep(popup(0, 0, {0, 0, 100, 100}, RGB(255, 255, 255)));
  HWND red = Keep(popup(WS_EX_LAYERED | WS_EX_TOPMOST, 0, {10, 10, 30, 30}, RGB(255, 0, 0)));
  ASSERT_TRUE(ovw::set_layered_window_attributes(red, 0, 160, LWA_ALPHA));
  const POINT box[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  SetWindowRgn(red, CreatePolygonRgn(box, 4, ALTERNATE), FALSE);

  HWND pic = Keep(popup(WS_EX_LAYERED | WS_EX_TOPMOST, 0, {50, 50, 52, 51}, RGB(0, 0, 0)));
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 8, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  static_cast<uint32_t*>(bits)[0] = 0x80000080u;  // blue 128 at alpha 128, premultiplied
  static_cast<uint32_t*>(bits)[1] = 0;            // transparent
  SIZE size{2, 1};
  POINT from{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(ovw::update_layered_window(pic, nullptr, nullptr, &size, mem, &from, 0, &blend, ULW_ALPHA));

  const std::string png = ov_test::sandbox("screen.png");
  ASSERT_TRUE(ovw::save_screen_png({0, 0, 100, 100}, png));
  const Picture p = read_png(png);
  ASSERT_EQ(p.w, 100);
  const COLORREF blended = RGB(255, 255 * 95 / 255, 255 * 95 / 255);
  EXPECT_EQ(p.at(15, 15), blended);
  EXPECT_EQ(p.at(25, 25), RGB(255, 255, 255));  // outside the region
  EXPECT_EQ(p.at(50, 50), RGB(127, 127, 255));
  EXPECT_EQ(p.at(51, 50), RGB(255, 255, 255));
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

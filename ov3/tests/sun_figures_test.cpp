// The dials of the sun's direction: the arrow of each lies where its angle points, drawn black over
// the grey frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "dialog_test_support.h"
#include "ov3/sun_figures.h"
#include "dialogs/resource_ids.h"

namespace {

// A white 120 x 100 picture the figure is drawn into; the dial's radius is 37 round (60, 50).
struct Picture {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  RECT client{0, 0, 120, 100};
  Picture() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 120;
    info.bmiHeader.biHeight = -100;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Picture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  bool black(int x, int y) const { return GetPixel(dc, x, y) == RGB(0, 0, 0); }
};

}  // namespace

TEST(SunFigures, ArrowsPointWhereTheirAnglesSay) {
  use_core_resources();
  constexpr double kHalfPi = 1.5707963267948966;
  const struct {
    const char* name;
    std::function<void(HDC, const RECT*)> draw;
    int on_x, on_y;    // a point of the arrow's shaft
    int off_x, off_y;  // the same point turned a quarter away
  } cases[] = {
      // The azimuth's tail lies at the rim the sun stands at: east.
      {"compass east", [&](HDC dc, const RECT* r) { ov_draw_compass_figure(dc, r, kHalfPi); }, 60 + 26, 50, 60, 50 - 26},
      // North's tip at the top for 0.
      {"north up", [&](HDC dc, const RECT* r) { ov_draw_north_figure(dc, r, 0); }, 60, 50 - 20, 60 + 20, 50},
      // The altitude's tail to the right at the horizon, up at the zenith.
      {"altitude level", [&](HDC dc, const RECT* r) { ov_draw_altitude_figure(dc, r, 0); }, 60 + 26, 50, 60, 50 - 26},
      {"altitude up", [&](HDC dc, const RECT* r) { ov_draw_altitude_figure(dc, r, kHalfPi); }, 60, 50 - 26, 60 + 26,
       50},
  };
  for (const auto& c : cases) {
    Picture p;
    c.draw(p.dc, &p.client);
    EXPECT_TRUE(p.black(c.on_x, c.on_y)) << c.name;
    EXPECT_FALSE(p.black(c.off_x, c.off_y)) << c.name;
    EXPECT_EQ(RGB(124, 124, 124), GetPixel(p.dc, 60, 50 + 36)) << c.name << ": the frame's bottom";
  }
}

namespace {
INT_PTR CALLBACK bare_page(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
}  // namespace

// A dial's labels lie outside its circle: each page's figure leaves them room in the font its
// drawing item comes with, so that none is cut at the figure's edge.
TEST(SunFigures, EveryPagesDialsLeaveRoomForTheirLabels) {
  use_core_resources();
  const struct {
    int page, figure;
    bool compass;  // else the altitude dial, labelled "90", "0" and "-90"
  } dials[] = {{IDD_OV_SUNSKY_DATE, 1111, true},     {IDD_OV_SUNSKY_DATE, 1112, false},
               {IDD_OV_SUNSKY_SETTINGS, 1303, true}, {IDD_OV_LIGHT_DISTANT, 1111, true},
               {IDD_OV_LIGHT_DISTANT, 1112, false}};
  for (const auto& d : dials) {
    SCOPED_TRACE(testing::Message() << "page " << d.page << ", figure " << d.figure);
    HWND frame = CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP, 0, 0, 800, 700, nullptr, nullptr, nullptr, nullptr);
    HWND page = CreateDialogParamW(ov_resource_module, MAKEINTRESOURCEW(d.page), frame, bare_page, 0);
    ASSERT_NE(page, nullptr);
    HWND figure = GetDlgItem(page, d.figure);
    ASSERT_NE(figure, nullptr);
    RECT client;
    GetClientRect(figure, &client);
    const int w = client.right, h = client.bottom;
    const int r = int(std::min(0.75 * w, 0.75 * h) / 2.0);
    HDC dc = GetDC(figure);
    auto extent = [&](const WCHAR* text) {
      SIZE e{};
      GetTextExtentPoint32W(dc, text, lstrlenW(text), &e);
      return e;
    };
    const SIZE above = d.compass ? extent(ov_get_message(nullptr, 3967)) : extent(u"90");
    const SIZE below = d.compass ? extent(ov_get_message(nullptr, 3969)) : extent(u"-90");
    const SIZE right = d.compass ? extent(ov_get_message(nullptr, 3968)) : extent(u"0");
    EXPECT_GE(h / 2 - r - 1 - above.cy, 0) << "the label above";
    EXPECT_LE(h / 2 + r + 1 + below.cy, h) << "the label below";
    EXPECT_LE(w / 2 + r + 2 + right.cx, w) << "the label on the right";
    if (d.compass) EXPECT_GE(w / 2 - r - 2 - extent(ov_get_message(nullptr, 3970)).cx, 0) << "the label on the left";
    ReleaseDC(figure, dc);
    DestroyWindow(page);
    DestroyWindow(frame);
  }
}

// The luminance histogram: its counting in colour and photometric mode, what it paints, and the
// click that moves its marker and tells the parent; the colour button's swatch and the pick cursor.
#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/user.h>

#include "glare.h"
#include "ov_test_files.h"
#include "ov_test_window.h"
#include "png_picture.h"
#include "test_image.h"

namespace {

using test_pep::TestHost;
using test_pep::TestImage;

int g_clicks = 0;
LRESULT CALLBACK parent_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == OV4PEP_HISTOGRAM_CLICKED) {
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(l, 0);
    ++g_clicks;
    return 1;
  }
  return DefWindowProcW(h, m, w, l);
}

// A histogram whose client area is 200 x 100 pixels over an image bound to a glare.
struct Fixture {
  explicit Fixture(TestImage& image) {
    manager.Initialize(&image, &host);
    plugIn = GetCorePlugInsApp().PlugIns().back();
    parent = ov_test_owner_window(u"HistogramParent", parent_proc, WS_POPUP | WS_VISIBLE, 400, 300);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    EXPECT_TRUE(histogram.Create("Luminance", CRect(10, 10, 10 + 200 + 2 * edge, 10 + 100 + 2 * edge), CWnd::FromHandle(parent)));
    CRect client;
    histogram.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 200);
    EXPECT_EQ(client.Height(), 100);
  }
  ~Fixture() { DestroyWindow(parent); }
  // The client area's picture.
  Picture picture(const char* name) {
    const std::string path = ov_test::sandbox(name);
    EXPECT_TRUE(ovw::save_png(histogram.m_hWnd, path));
    Picture pic = read_png(path);
    EXPECT_EQ(pic.w, 200);
    EXPECT_EQ(pic.h, 100);
    return pic;
  }
  TestHost host;
  COV4PlugInManager manager;
  COV4PostEffectPlugIn* plugIn = nullptr;
  HWND parent = nullptr;
  COV4ViewHistogram histogram;
};

TEST(Histogram, CountsOneBinPerColumnAndPutsWhiteInTheLast) {
  TestImage image(4, 2);
  image.set(0, 0, 255, 255, 255);
  image.set(1, 0, 128, 128, 128);  // l = 0.50196: bin trunc(100.39) = 100
  Fixture f(image);
  f.histogram.Compute(f.plugIn);
  const auto& bins = f.histogram.Bins();
  ASSERT_EQ(bins.size(), 200u);
  EXPECT_EQ(bins[199], 1);
  EXPECT_EQ(bins[100], 1);
  EXPECT_EQ(bins[0], 6);
  // Photometric mode: the brightest light falls into the last bin; without a light every pixel is
  // in the first; a null plug-in changes nothing.
  image.photometric.assign(4 * 2 * 3, 1.0f);
  for (int k = 0; k < 3; ++k) image.photometric[size_t(5 * 3 + k)] = 40.0f;
  f.histogram.SetPhotometric(1);
  f.histogram.Compute(f.plugIn);
  EXPECT_EQ(f.histogram.Bins()[199], 1);
  EXPECT_EQ(f.histogram.Bins()[5], 7);  // 1 / 40 of the width
  std::fill(image.photometric.begin(), image.photometric.end(), 0.0f);
  f.histogram.Compute(f.plugIn);
  EXPECT_EQ(f.histogram.Bins()[0], 8);
  f.histogram.Compute(nullptr);
  EXPECT_EQ(f.histogram.Bins()[0], 8);
}

TEST(Histogram, AClickMovesTheMarkerAndTellsTheParent) {
  TestImage image(50, 4);
  for (int x = 0; x < 50; ++x) image.set(x, 0, BYTE(x * 5), BYTE(x * 5), BYTE(x * 5));
  Fixture f(image);
  f.histogram.Compute(f.plugIn);
  EXPECT_DOUBLE_EQ(f.histogram.GetMarker(), 0.9);
  g_clicks = 0;
  f.histogram.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
  EXPECT_DOUBLE_EQ(f.histogram.GetMarker(), 0.25);
  EXPECT_EQ(g_clicks, 1);
  const Picture pic = f.picture("histogram.png");
  for (int x = 0; x < 200; ++x) EXPECT_EQ(pic.at(x, 5) == RGB(255, 0, 0), x == 50) << x;
  // Colour mode: the bars stand on a baseline 10 pixels up, with the grey ramp below it.
  EXPECT_EQ(pic.at(0, 89), RGB(0, 0, 0));  // 150 dark pixels in bin 0: the tallest bar
  EXPECT_EQ(pic.at(150, 95), RGB(191, 191, 191));
  EXPECT_EQ(pic.at(150, 92), pic.at(150, 99));  // 8 rows above the bottom edge
  EXPECT_EQ(pic.at(150, 91), GetSysColor(COLOR_BTNFACE));
}

TEST(Histogram, PhotometricBarsStandOnTheBottomEdgeWithoutARamp) {
  TestImage image(10, 1);
  image.photometric.assign(10 * 3, 0.0f);
  for (int x = 0; x < 10; ++x)
    for (int k = 0; k < 3; ++k) image.photometric[size_t(x * 3 + k)] = float(x);
  Fixture f(image);
  f.histogram.SetPhotometric(1);
  f.histogram.Compute(f.plugIn);
  f.histogram.SetMarker(0.5);
  const Picture pic = f.picture("photometric.png");
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Ten bars of one pixel each, 100 pixels high (every bin holds the same count).
  for (int i = 0; i < 10; ++i) {
    const int x = i == 9 ? 199 : int(float(i) / 9.0f * 200.0f);
    EXPECT_EQ(pic.at(x, 99), RGB(0, 0, 0)) << x;
    EXPECT_EQ(pic.at(x, 0), RGB(0, 0, 0)) << x;
  }
  EXPECT_EQ(pic.at(150, 99), face);  // no ramp
  EXPECT_EQ(pic.at(100, 99), RGB(255, 0, 0));  // the marker reaches the bottom
}

TEST(ColorButton, DrawsItsSwatchInsideABlackFrame) {
  // The parent is a class-library window: it hands the owner draw back to the button.
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  COV4PepColorButton button;
  ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 40, 30), &parent, 100));
  button.SetColor(RGB(10, 200, 30));
  const std::string path = ov_test::sandbox("colour_button.png");
  ASSERT_TRUE(ovw::save_png(button.m_hWnd, path));
  const Picture pic = read_png(path);
  const int inset = GetSystemMetrics(SM_CXEDGE) + 3;
  EXPECT_EQ(pic.at(inset, inset), RGB(0, 0, 0));
  EXPECT_EQ(pic.at(inset + 1, inset + 1), RGB(10, 200, 30));
  EXPECT_EQ(pic.at(20, 15), RGB(10, 200, 30));
  EXPECT_EQ(pic.at(40 - inset - 1, 30 - inset - 1), RGB(0, 0, 0));
  EXPECT_EQ(pic.at(40 - inset, 30 - inset), GetSysColor(COLOR_BTNFACE));
  // Pushed: the swatch moves one pixel right and down inside a sunken edge.
  button.SendMessage(BM_SETSTATE, TRUE);
  button.RedrawWindow();
  ASSERT_TRUE(ovw::save_png(button.m_hWnd, path));
  const Picture pushed = read_png(path);
  EXPECT_EQ(pushed.at(inset, inset), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(pushed.at(inset + 1, inset + 1), RGB(0, 0, 0));
  EXPECT_EQ(pushed.at(inset + 2, inset + 2), RGB(10, 200, 30));
  parent.DestroyWindow();
}

TEST(PickCursor, IsTheCrossOrTheOneInForce) {
  EXPECT_EQ(ChoosePickCursor(1), LoadCursorW(nullptr, IDC_CROSS));
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(ChoosePickCursor(2), LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(ChoosePickCursor(-1), LoadCursorW(nullptr, IDC_WAIT));
}

}  // namespace

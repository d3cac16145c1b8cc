// The text progress bar: its own position and range, redrawing only when the bar's length in
// pixels changes, the percentage beyond the range, the window text in its place, the text cut to
// a short buffer, and the picture at half way with the text inverted across the boundary.
#include <browser2/MemDC.h>
#include <browser2/TextProgressCtrl.h>

#include "ov_test_files.h"
#include "png_picture.h"

#include <gtest/gtest.h>
#include <win32/gdi.h>

#include <string>

namespace {

// Counts its paints.
class CountedBar : public CTextProgressCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) ++paints;
    return CTextProgressCtrl::WindowProc(message, wParam, lParam);
  }
  int paints = 0;
};

class TextProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP | WS_VISIBLE, CRect(10, 10, 310, 110), nullptr, 0));
    ASSERT_TRUE(bar.Create(PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), &holder, 40));
    ::UpdateWindow(holder.m_hWnd);
    ::UpdateWindow(bar.m_hWnd);
  }
  void TearDown() override {
    bar.DestroyWindow();
    holder.DestroyWindow();
  }
  CWnd holder;
  CountedBar bar;
};

}  // namespace

// 50 pixels at range 0 to 100: 10 is 5 pixels, 11 still 5 (no paint), 12 is 6; after a resize
// the next position always repaints. The range answers 0; stepping passes the maximum.
TEST_F(TextProgress, RedrawsOnlyWhenTheBarsLengthChanges) {
  EXPECT_EQ(bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100)), 0);
  EXPECT_EQ(bar.SetPos(10), 0);
  const int afterTen = bar.paints;
  EXPECT_GT(afterTen, 0);
  EXPECT_EQ(bar.SetPos(11), 10);
  EXPECT_EQ(bar.paints, afterTen);
  bar.SetPos(12);
  EXPECT_EQ(bar.paints, afterTen + 1);
  bar.SetWindowPos(nullptr, 0, 0, 50, 24, SWP_NOMOVE | SWP_NOZORDER);  // as wide: the same length
  ::UpdateWindow(bar.m_hWnd);
  const int afterSize = bar.paints;
  bar.SetPos(12);
  EXPECT_GT(bar.paints, afterSize);
  bar.SetPos(100);
  EXPECT_EQ(bar.SendMessage(PBM_STEPIT), 100);
  EXPECT_EQ(bar.GetPos(), 101);
  PBRANGE range{};
  EXPECT_EQ(bar.SendMessage(PBM_GETRANGE, 1, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 100);
}

// The percentage is not held to the range; a window text replaces it until it is emptied; a
// short buffer gets the text cut and terminated.
TEST_F(TextProgress, TextsShown) {
  bar.SetRange(0, 100);
  bar.SetPos(150);
  EXPECT_EQ(bar.GetShownText().str(), u"150%");
  bar.SetPos(50);
  EXPECT_EQ(bar.GetShownText().str(), u"50%");
  bar.SetWindowText(u"Rendering");
  EXPECT_EQ(bar.GetShownText().str(), u"Rendering");
  WCHAR shortBuffer[5];
  for (WCHAR& c : shortBuffer) c = u'#';
  EXPECT_EQ(bar.SendMessage(WM_GETTEXT, 5, reinterpret_cast<LPARAM>(shortBuffer)), 4);
  EXPECT_EQ(std::u16string(shortBuffer), u"Rend");
  bar.SetWindowText(u"");
  EXPECT_EQ(bar.GetShownText().str(), u"50%");
}

// Half way with the default colours: the left half is the highlight colour with the text in the
// window colour, the right half the other way round.
TEST_F(TextProgress, HalfWayPicture) {
  bar.SetWindowPos(nullptr, 0, 0, 200, 24, SWP_NOMOVE | SWP_NOZORDER);
  bar.SetRange(0, 100);
  bar.SetWindowText(u"MMMMMMMMMMMM");  // wide enough to cross the middle
  bar.SetPos(50);
  ::UpdateWindow(bar.m_hWnd);
  const std::string path = ov_test::sandbox("progress.png");
  ASSERT_TRUE(ovw::save_png(bar.m_hWnd, path));
  const Picture pic = read_png(path);
  ASSERT_EQ(pic.w, 200);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(pic.at(2, 2), highlight);
  EXPECT_EQ(pic.at(197, 2), window);
  // The text's edges blend the two colours; its body is one of them on each side.
  int windowOnLeft = 0, highlightOnRight = 0;
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const COLORREF c = pic.at(x, y);
      if (x < 100 && c == window) ++windowOnLeft;
      if (x >= 100 && c == highlight) ++highlightOnRight;
    }
  EXPECT_GT(windowOnLeft, 10);
  EXPECT_GT(highlightOnRight, 10);
}

// On a printer the memory context draws straight into the printer's DC; on screen it copies its
// area when it goes.
TEST(MemDC, OffScreenCopiesOnAPrinterDrawsDirectly) {
  CDC screen;
  ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
  CBitmap target;
  ASSERT_TRUE(target.CreateBitmap(20, 10, 1, 32, nullptr));
  screen.SelectObject(&target);
  screen.FillSolidRect(0, 0, 20, 10, RGB(0, 0, 0));
  {
    CRect area(5, 2, 15, 8);
    CMemDC mem(&screen, &area);
    EXPECT_TRUE(mem.IsOffScreen());
    mem.FillSolidRect(5, 2, 10, 6, RGB(255, 0, 0));
    EXPECT_EQ(screen.GetPixel(6, 3), RGB(0, 0, 0));  // not yet
  }
  EXPECT_EQ(screen.GetPixel(6, 3), RGB(255, 0, 0));
  EXPECT_EQ(screen.GetPixel(1, 1), RGB(0, 0, 0));
  screen.m_bPrinting = TRUE;
  {
    CRect area(0, 0, 4, 4);
    CMemDC direct(&screen, &area);
    EXPECT_FALSE(direct.IsOffScreen());
    EXPECT_EQ(direct.m_hDC, screen.m_hDC);
    direct.FillSolidRect(0, 0, 2, 2, RGB(0, 0, 255));
    EXPECT_EQ(screen.GetPixel(1, 1), RGB(0, 0, 255));  // at once
  }
  screen.m_bPrinting = FALSE;
  EXPECT_NE(screen.m_hDC, nullptr);  // the shared handle was not released
}

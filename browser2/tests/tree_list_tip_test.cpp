// The tree list's tip: when it shows, where it lies, how it fades, and that it never takes the
// focus or the pointer.
#include "tree_list_fixture.h"
#include "tree_list_person.h"

#include <win32/clock.h>
#include <win32/layered.h>

class TreeListTipTest : public TreeListTest {
 protected:
  void SetUp() override {
    Make();
    tip_ = &tree_->m_wndTip;
    ASSERT_TRUE(tip_->m_bLayered);
  }
  void TearDown() override {
    ovw::clock_set_test_mode(false);
    TreeListTest::TearDown();
  }
  // The text's width in the tip's font.
  int Width(LPCWSTR text) {
    CClientDC dc(tip_);
    CFont* old = dc.SelectObject(tip_->GetFont());
    const int w = dc.GetTextExtent(text, lstrlenW(text)).cx;
    dc.SelectObject(old);
    return w;
  }
  CRect Screen(CRect r) {
    tree_->ClientToScreen(&r);
    return r;
  }
  CTreeListTipCtrl* tip_ = nullptr;
};

TEST_F(TreeListTipTest, ShowsOnlyATextThatDoesNotFitItsCell) {
  LPCWSTR text = u"Sunlight through the west window";
  const int w = Width(text);
  ASSERT_GT(w, 20);
  EXPECT_FALSE(tip_->Show(CRect(10, 20, 10 + w + 5, 36), text, DT_LEFT));  // 5 narrower: fits
  EXPECT_FALSE(tip_->IsWindowVisible());
  EXPECT_TRUE(tip_->Show(CRect(10, 20, 10 + w + 4, 36), text, DT_LEFT));  // 4 narrower: cut
  EXPECT_TRUE(tip_->IsWindowVisible());
  // Left-aligned: over the cell from one pixel up and left, as wide as the text and 5 more.
  const CRect cell = Screen(CRect(10, 20, 10 + w + 4, 36));
  EXPECT_EQ(Sides(tip_->m_rcTip), (std::vector<LONG>{cell.left - 1, cell.top - 1, cell.left - 1 + w + 5, cell.bottom}));
  CRect placed;
  tip_->GetWindowRect(&placed);
  EXPECT_EQ(Sides(placed), Sides(tip_->m_rcTip));
  // The same cell again changes nothing; an empty text fits any cell; an empty cell hides.
  const int alpha = tip_->m_nAlpha;
  EXPECT_TRUE(tip_->Show(CRect(10, 20, 10 + w + 4, 36), u"other", DT_RIGHT));
  EXPECT_EQ(std::u16string(tip_->m_strText), std::u16string(text));
  EXPECT_EQ(tip_->m_nAlpha, alpha);
  EXPECT_FALSE(tip_->Show(CRect(40, 20, 60, 36), u"", DT_LEFT));
  EXPECT_FALSE(tip_->Show(CRect(0, 0, 0, 0), text, DT_LEFT));
}

// Centred: half the overflow plus 3 to the left and 2 to the right; right-aligned: the right edge
// stays with the cell's.
TEST_F(TreeListTipTest, PlacesTheTipByTheColumnsAlignment) {
  LPCWSTR text = u"A centred name of some length";
  const int w = Width(text);
  const CRect cell(50, 30, 50 + w - 20, 46);
  ASSERT_TRUE(tip_->Show(cell, text, DT_CENTER));
  const CRect s = Screen(cell);
  const int h = (w - cell.Width()) / 2;
  EXPECT_EQ(Sides(tip_->m_rcTip), (std::vector<LONG>{s.left - 1 - h - 3, s.top - 1, s.right + h + 2, s.bottom}));
  const CRect right(50, 60, 50 + w - 20, 76);
  ASSERT_TRUE(tip_->Show(right, text, DT_RIGHT));
  const CRect r = Screen(right);
  EXPECT_EQ(Sides(tip_->m_rcTip), (std::vector<LONG>{r.right - w - 6, r.top - 1, r.right, r.bottom}));
}

// Timer 1 adds 10 each 20 ms up to 255 (26 ticks); timer 2 takes 10 a tick and hides the tip. Its
// 8 ms come to the window layer's shortest interval, 10 ms, as on the platform.
TEST_F(TreeListTipTest, FadesInAndOutOnItsTimers) {
  ovw::clock_set_test_mode(true);
  LPCWSTR text = u"A name that is cut";
  const int w = Width(text);
  ASSERT_TRUE(tip_->Show(CRect(10, 20, 10 + w, 36), text, DT_LEFT));
  EXPECT_EQ(ovw::layered_window_alpha(tip_->m_hWnd), 0);
  for (int tick = 1; tick <= 26; ++tick) {
    ovw::clock_advance(20);
    tree_list_pump();
    EXPECT_EQ(tip_->m_nAlpha, std::min(255, tick * 10)) << tick;
  }
  EXPECT_EQ(ovw::layered_window_alpha(tip_->m_hWnd), 255);
  tip_->Hide();
  EXPECT_TRUE(tip_->IsWindowVisible());  // fading out
  for (int tick = 1; tick <= 25; ++tick) {
    ovw::clock_advance(10);
    tree_list_pump();
  }
  EXPECT_EQ(tip_->m_nAlpha, 5);
  EXPECT_TRUE(tip_->IsWindowVisible());
  ovw::clock_advance(10);
  tree_list_pump();
  EXPECT_EQ(tip_->m_nAlpha, 0);
  EXPECT_FALSE(tip_->IsWindowVisible());
}

// The tip lets the pointer through to the control below and is never activated.
TEST_F(TreeListTipTest, NeverTakesThePointerOrTheFocus) {
  SetForegroundWindow(parent_);
  LPCWSTR text = u"A name that is cut";
  ASSERT_TRUE(tip_->Show(CRect(10, 20, 10 + Width(text), 36), text, DT_LEFT));
  CRect placed;
  tip_->GetWindowRect(&placed);
  EXPECT_EQ(WindowFromPoint(POINT{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2}), tree_->m_hWnd);
  EXPECT_EQ(tip_->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(parent_), 0), LRESULT(MA_NOACTIVATE));
  EXPECT_EQ(GetForegroundWindow(), parent_);
  EXPECT_NE(GetActiveWindow(), tip_->m_hWnd);
}

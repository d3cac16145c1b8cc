// The scroll bar class over the control: the limit the thumb can reach.
#include <afxwin.h>
#include <gtest/gtest.h>

namespace {

TEST(MfcScrollBar, ScrollLimitIsTheMaximumLessThePageBeyondItsFirstLine) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | SBS_VERT, CRect(0, 0, 16, 200), &parent, 7));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = 0;
  info.nMax = 306;
  info.nPage = 100;
  bar.SetScrollInfo(&info);
  EXPECT_EQ(bar.GetScrollLimit(), 207);
  bar.SetScrollPos(500);
  EXPECT_EQ(bar.GetScrollPos(), bar.GetScrollLimit());  // the control stops the thumb at the limit
  info.nPage = 0;
  bar.SetScrollInfo(&info);
  EXPECT_EQ(bar.GetScrollLimit(), 306);
  parent.DestroyWindow();
}

}  // namespace

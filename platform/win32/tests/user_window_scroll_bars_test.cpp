// The scroll bars of ordinary windows: their range, page and position, and the bar that shows while
// the range holds more than a page.
#include <windows.h>
#include <gtest/gtest.h>

#include "ov_test_window.h"

namespace {
int g_sizes = 0;
LRESULT CALLBACK counting_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SIZE) ++g_sizes;
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST(WindowScrollBars, ShowWhileTheRangeHoldsMoreThanAPage) {
  HWND w = ov_test_owner_window(u"ScrollBarsOwner", counting_proc, WS_POPUP | WS_VISIBLE, 200, 100);
  ASSERT_TRUE(w);
  // A window made without bars has empty ranges.
  int lo = 1, hi = 1;
  ASSERT_TRUE(GetScrollRange(w, SB_VERT, &lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200);

  g_sizes = 0;
  SCROLLINFO si{UINT(sizeof si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 299, 150, 400, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_HORZ, &si, TRUE), 150);  // the position stops a page before the end
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_HSCROLL);
  GetClientRect(w, &client);
  EXPECT_EQ(client.bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(g_sizes, 1);  // the window heard of its smaller client area

  SCROLLINFO back{UINT(sizeof back), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(w, SB_HORZ, &back));
  EXPECT_EQ(back.nMax, 299);
  EXPECT_EQ(back.nPage, 150u);

  // A page as large as the range: the bar goes, and the client area is whole again.
  si = SCROLLINFO{UINT(sizeof si), SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
  SetScrollInfo(w, SB_HORZ, &si, TRUE);
  EXPECT_FALSE(GetWindowLongPtrW(w, GWL_STYLE) & WS_HSCROLL);
  GetClientRect(w, &client);
  EXPECT_EQ(client.bottom, 100);
  // An empty range hides it too; asked to keep it, the bar stays as it is.
  si = SCROLLINFO{UINT(sizeof si), SIF_RANGE | SIF_PAGE, 0, 50, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_VSCROLL);
  si = SCROLLINFO{UINT(sizeof si), SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_VSCROLL);
  si.fMask = SIF_RANGE;
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongPtrW(w, GWL_STYLE) & WS_VSCROLL);
  DestroyWindow(w);
}

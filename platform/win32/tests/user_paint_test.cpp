// Painting that waits: redrawing switched off holds paints back, and scrolling a window moves its
// pixels and children and asks for the uncovered strip only.
#include "win32/gdi.h"
#include "win32/user.h"

#include <gtest/gtest.h>

namespace {

// Counts the paints a plain window gets and reads back its pixels, children and update area.
// Windows from make use paint_proc, which bumps g_paints, and pump drains the queue so that
// waiting paints arrive. Each test pumps after creating its windows, so that the first paint is
// out of the way before it measures.
int g_paints = 0;

LRESULT CALLBACK paint_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    ++g_paints;
    PAINTSTRUCT ps;
    // BeginPaint empties the update area. Without it WM_PAINT would keep coming and pump would not
    // end.
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

HWND make(DWORD style, HWND parent, int x, int y, int w, int h) {
  // The static makes the class register on the first call only; registering the same name again
  // would fail.
  static ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = paint_proc;
    wc.lpszClassName = u"OvPaintTestWindow";
    return RegisterClassExW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"OvPaintTestWindow", u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(UserPaint, RedrawSwitchedOffHoldsPaintsUntilItIsSwitchedOn) {
  HWND w = make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 100);
  pump();
  g_paints = 0;
  SendMessageW(w, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(w, nullptr, TRUE);
  pump();
  UpdateWindow(w);
  EXPECT_EQ(g_paints, 0);
  RECT pending;
  EXPECT_TRUE(GetUpdateRect(w, &pending, FALSE));  // the area is kept, not dropped
  SendMessageW(w, WM_SETREDRAW, TRUE, 0);
  pump();
  EXPECT_EQ(g_paints, 1);
  EXPECT_FALSE(GetUpdateRect(w, &pending, FALSE));
  DestroyWindow(w);
}

TEST(UserPaint, ScrollWindowMovesPixelsAndChildrenAndInvalidatesTheUncoveredStrip) {
  HWND w = make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, w, 5, 40, 30, 10);
  pump();
  HDC dc = GetDC(w);
  SetPixel(dc, 100, 60, RGB(255, 0, 0));
  ReleaseDC(w, dc);
  // Leaves no update area, so the one read below comes from the scroll alone.
  ValidateRect(w, nullptr);

  // Up by 20: the pixel goes from y = 60 to 40, the child from 40 to 20, and rows 80 to 100 are
  // uncovered.
  ASSERT_TRUE(ScrollWindow(w, 0, -20, nullptr, nullptr));
  dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 100, 40), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(dc, 100, 60), RGB(255, 0, 0));
  ReleaseDC(w, dc);
  RECT cr;
  GetWindowRect(child, &cr);
  POINT tl{cr.left, cr.top};
  ScreenToClient(w, &tl);
  EXPECT_EQ(tl.x, 5);
  EXPECT_EQ(tl.y, 20);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.top, 80);
  EXPECT_EQ(u.bottom, 100);
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.right, 200);

  // Within a rectangle the children stay and only that area moves.
  ValidateRect(w, nullptr);
  RECT band{0, 0, 150, 100};
  // Down by 10: the pixel goes from 40 to 50, and the uncovered strip is rows 0 to 10, as wide as
  // the band.
  ASSERT_TRUE(ScrollWindow(w, 0, 10, &band, nullptr));
  GetWindowRect(child, &cr);
  tl = {cr.left, cr.top};
  ScreenToClient(w, &tl);
  EXPECT_EQ(tl.y, 20);
  dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 100, 50), RGB(255, 0, 0));
  ReleaseDC(w, dc);
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.top, 0);
  EXPECT_EQ(u.bottom, 10);
  EXPECT_EQ(u.right, 150);
  EXPECT_FALSE(ScrollWindow(nullptr, 0, 1, nullptr, nullptr));
  DestroyWindow(w);
}

}  // namespace

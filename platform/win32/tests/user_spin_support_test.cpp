// What a spin field needs of the window layer: the classic scroll-arrow frame controls, an edit's
// character under a point and its paint into a given DC, the hover time a leave request keeps,
// and the cursor's show count as the program leaves it.
#include "gdi_canvas.h"
#include "ov_test_window.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

namespace {

LRESULT CALLBACK plain_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, msg, wp, lp); }

// Dark pixels (the arrow) in a rectangle of the canvas.
int dark_pixels(const Canvas& c, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const COLORREF p = c.at(x, y);
      n += GetRValue(p) < 100 && GetGValue(p) < 100 && GetBValue(p) < 100;
    }
  return n;
}

}  // namespace

// Up and down arrows on a raised face; pushed, the face is sunken and the arrow moves a pixel;
// inactive, the arrow is grey; other kinds draw nothing.
TEST(UserSpinSupport, ScrollArrowFrameControls) {
  Canvas c(60, 20);
  RECT up{0, 0, 15, 9}, down{20, 0, 35, 9}, pushed{40, 0, 55, 9}, inactive{0, 10, 15, 19};
  ASSERT_TRUE(DrawFrameControl(c.dc, &up, DFC_SCROLL, DFCS_SCROLLUP));
  ASSERT_TRUE(DrawFrameControl(c.dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN));
  ASSERT_TRUE(DrawFrameControl(c.dc, &pushed, DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED));
  ASSERT_TRUE(DrawFrameControl(c.dc, &inactive, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE));
  // The face inside the frames: 11 x 5, a triangle of 3 rows (1 + 3 + 5 pixels).
  EXPECT_EQ(dark_pixels(c, 2, 2, 13, 7), 9);
  EXPECT_EQ(c.at(7, 3), RGB(0, 0, 0));  // the tip points up
  EXPECT_EQ(c.at(7, 5) == RGB(0, 0, 0) && c.at(5, 5) == RGB(0, 0, 0), true);
  EXPECT_EQ(c.at(27, 5), RGB(0, 0, 0));  // and down
  EXPECT_NE(c.at(25, 5), RGB(0, 0, 0));
  EXPECT_EQ(c.at(25, 3), RGB(0, 0, 0));
  EXPECT_EQ(c.at(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));   // raised
  EXPECT_EQ(c.at(41, 1), GetSysColor(COLOR_3DDKSHADOW));    // sunken
  EXPECT_EQ(c.at(48, 4), RGB(0, 0, 0));                     // moved right and down
  EXPECT_EQ(dark_pixels(c, 2, 12, 13, 17), 0);              // grey when inactive
  EXPECT_EQ(c.at(7, 13), GetSysColor(COLOR_GRAYTEXT));
  RECT other{0, 0, 10, 10};
  EXPECT_FALSE(DrawFrameControl(c.dc, &other, 1, 0));
  EXPECT_FALSE(DrawFrameControl(c.dc, &other, DFC_SCROLL, 2));
}

// EM_CHARFROMPOS gives the character nearest the point (the text's length past its end); an edit
// paints into a DC given with WM_PAINT and leaves its own update region alone.
TEST(UserSpinSupport, EditCharacterFromPointAndPaintIntoADC) {
  HWND top = ov_test_owner_window(u"OvSpinEditTop", plain_proc, WS_POPUP | WS_VISIBLE, 200, 100);
  HWND edit = CreateWindowExW(0, u"Edit", u"WWWW", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 150, 20, top, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  HDC dc = GetDC(edit);
  SIZE one{}, two{};
  GetTextExtentPoint32W(dc, u"W", 1, &one);
  GetTextExtentPoint32W(dc, u"WW", 2, &two);
  ReleaseDC(edit, dc);
  ASSERT_GT(one.cx, 2);
  EXPECT_EQ(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(0, 5)), 0);
  EXPECT_EQ(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(one.cx - 1, 5)), 1);
  EXPECT_EQ(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(one.cx + 1, 5)), 1);
  EXPECT_EQ(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(two.cx + 1, 5)), 2);
  EXPECT_EQ(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(140, 5)), 4);

  Canvas c(150, 20, RGB(255, 0, 0));
  InvalidateRect(edit, nullptr, TRUE);
  SendMessageW(edit, WM_PAINT, reinterpret_cast<WPARAM>(c.dc), 0);
  EXPECT_EQ(c.at(140, 15), RGB(255, 255, 255));  // the edit's background
  EXPECT_GT(dark_pixels(c, 0, 0, two.cx, 20), 0);  // its text
  RECT pending{};
  EXPECT_TRUE(GetUpdateRect(edit, &pending, FALSE));  // still to be painted on screen
  DestroyWindow(top);
}

// A leave request keeps the hover time it named, for TME_QUERY; the program's ShowCursor calls
// leave a count the person's pointer shows or hides by.
TEST(UserSpinSupport, HoverTimeAndCursorShowCount) {
  HWND top = ov_test_owner_window(u"OvSpinHoverTop", plain_proc, WS_POPUP | WS_VISIBLE, 200, 100);
  POINT in{10, 10};
  ClientToScreen(top, &in);
  SetCursorPos(in.x, in.y);
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, top, 1};
  ASSERT_TRUE(TrackMouseEvent(&t));
  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, top, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.dwHoverTime, 1u);
  TRACKMOUSEEVENT cancel{sizeof cancel, TME_LEAVE | TME_CANCEL, top, 0};
  ASSERT_TRUE(TrackMouseEvent(&cancel));
  TRACKMOUSEEVENT again{sizeof again, TME_QUERY, top, 7};
  ASSERT_TRUE(TrackMouseEvent(&again));
  EXPECT_EQ(again.dwHoverTime, 0u);

  const int before = ovw::pointer_show_count();
  EXPECT_EQ(ShowCursor(FALSE), before - 1);
  EXPECT_EQ(ovw::pointer_show_count(), before - 1);
  EXPECT_EQ(ShowCursor(TRUE), before);
  EXPECT_EQ(ovw::pointer_show_count(), before);
  DestroyWindow(top);
}

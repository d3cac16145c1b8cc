// Hover helpers of the window layer: the pointer leaving a window that asked to hear of it, where
// pop-up menus open, and a tooltip's text changed and read back.
#include "ov_test_window.h"
#include "win32/commctrl.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

namespace {

LRESULT CALLBACK plain_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, msg, wp, lp); }

int leaves(HWND window) {
  int n = 0;
  MSG m;
  while (PeekMessageW(&m, window, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE)) ++n;
  return n;
}

// A top-level window at (0, 0) with a child at (20, 20) of 40 x 30 (screen coordinates of the
// child's client area are found through the window layer).
struct Hover {
  HWND top = ov_test_owner_window(u"OvHoverTop", plain_proc, WS_POPUP | WS_VISIBLE, 200, 150);
  HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 20, 20, 40, 30, top, nullptr,
                               nullptr, nullptr);
  POINT inside() const {
    POINT p{5, 5};
    ClientToScreen(child, &p);
    return p;
  }
  POINT outside() const {
    POINT p{150, 120};
    ClientToScreen(top, &p);
    return p;
  }
  ~Hover() { DestroyWindow(top); }
};

BOOL track(HWND window, DWORD flags) {
  TRACKMOUSEEVENT t{sizeof t, flags, window, 0};
  return TrackMouseEvent(&t);
}

}  // namespace

// One WM_MOUSELEAVE when the pointer moves off the window after the request; moves over it say
// nothing, and the request is used up by the message or taken back by TME_CANCEL.
TEST(UserMouseLeave, LeavingAfterTheRequestPostsOnce) {
  Hover w;
  const POINT in = w.inside(), out = w.outside();
  SetCursorPos(in.x, in.y);
  ASSERT_TRUE(track(w.child, TME_LEAVE));
  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, w.child, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.dwFlags, DWORD(TME_LEAVE));
  SetCursorPos(in.x + 3, in.y + 2);
  EXPECT_EQ(leaves(w.child), 0);
  SetCursorPos(out.x, out.y);
  SetCursorPos(in.x, in.y);
  SetCursorPos(out.x, out.y);
  EXPECT_EQ(leaves(w.child), 1);

  SetCursorPos(in.x, in.y);
  ASSERT_TRUE(track(w.child, TME_LEAVE));
  ASSERT_TRUE(track(w.child, TME_LEAVE | TME_CANCEL));
  SetCursorPos(out.x, out.y);
  EXPECT_EQ(leaves(w.child), 0);

  // Asked while the pointer is elsewhere: at once.
  ASSERT_TRUE(track(w.child, TME_LEAVE));
  EXPECT_EQ(leaves(w.child), 1);
  TRACKMOUSEEVENT bad{sizeof bad - 1, TME_LEAVE, w.child, 0};
  EXPECT_FALSE(TrackMouseEvent(&bad));
  EXPECT_FALSE(track(nullptr, TME_LEAVE));
}

// A pop-up menu records where it opened; with TPM_RETURNCMD the pick is the answer and nothing is
// posted. Without an owner no menu opens.
TEST(UserMouseLeave, PopupMenusRecordWhereTheyOpen) {
  HWND owner = ov_test_owner_window(u"OvPopupOwner", plain_proc, WS_POPUP, 100, 100);
  HMENU pop = CreatePopupMenu();
  AppendMenuW(pop, MF_STRING, 7, u"Seven");
  ovw::popup_menus_shown_clear();
  ovw::script_menu_pick(7);
  EXPECT_EQ(TrackPopupMenuEx(pop, TPM_RETURNCMD | TPM_NONOTIFY, 30, 45, owner, nullptr), 7);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_FALSE(TrackPopupMenuEx(pop, TPM_RETURNCMD, 1, 2, nullptr, nullptr));
  const std::vector<ovw::PopupMenuShown> shown = ovw::popup_menus_shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, pop);
  EXPECT_EQ(shown[0].at.x, 30);
  EXPECT_EQ(shown[0].at.y, 45);
  EXPECT_EQ(shown[0].flags, UINT(TPM_RETURNCMD | TPM_NONOTIFY));
  EXPECT_EQ(shown[0].owner, owner);
  DestroyMenu(pop);
  DestroyWindow(owner);
  ovw::script_clear();
}

// A tool's text changes with TTM_UPDATETIPTEXTW (the shown tip too) and reads back with
// TTM_GETTEXTW, cut to the buffer given.
TEST(UserMouseLeave, TooltipTextChangesAndReadsBack) {
  Hover w;
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, w.top, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  TOOLINFOW info{sizeof info, 0, w.child, 1, {0, 0, 40, 30}, nullptr, const_cast<LPWSTR>(u"First"), 0};
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
  MSG move{w.child, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {0, 0}};
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  info.lpszText = const_cast<LPWSTR>(u"Second text");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  WCHAR shown[40] = {};
  GetWindowTextW(tip, shown, 40);
  EXPECT_EQ(std::u16string(shown), u"Second text");
  WCHAR text[7] = {};
  info.lpszText = text;
  EXPECT_EQ(SendMessageW(tip, TTM_GETTEXTW, 7, reinterpret_cast<LPARAM>(&info)), 6);
  EXPECT_EQ(std::u16string(text), u"Second");
  info.uId = 2;  // no such tool
  EXPECT_EQ(SendMessageW(tip, TTM_GETTEXTW, 7, reinterpret_cast<LPARAM>(&info)), 0);
  DestroyWindow(tip);
}

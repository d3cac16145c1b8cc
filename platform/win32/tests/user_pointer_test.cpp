// The scriptable user's pointer: presses, moves and releases where the platform sends them, with
// the modifier keys, under capture, double clicks, the wheel and waits on the clock.
#include "win32/clock.h"
#include "win32/commctrl.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Plays scripted pointer actions against real windows and compares the messages that arrive. The
// script calls queue actions, run carries them out and dispatches what they post, and the recorder
// procedure logs each message of interest in g_seen with its keys. Nothing arrives before run, so
// a test queues first, runs, then looks at the log. The fixture builds fresh windows and clears
// the script and the log for each test.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  int x, y;
  bool shiftDown;
  bool controlDown;
};
std::vector<Seen> g_seen;
// When set, a left press makes recorder take the capture and start a 10 ms timer, as a control
// that repeats while held would.
bool g_captureOnPress = false;

// Keeps creation, painting and focus messages out of the log, because the tests compare whole
// lists and fixed indexes.
bool recorded(UINT m) {
  switch (m) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: case WM_MOUSEWHEEL: case WM_CAPTURECHANGED: case WM_TIMER: case WM_COMMAND: case WM_HSCROLL:
      return true;
  }
  return false;
}

// Logs before it acts, so a WM_CAPTURECHANGED caused by ReleaseCapture below comes after the
// release that led to it. The keys are read while the message is handled. x and y are signed
// halves of lp: client coordinates for presses and moves, screen coordinates for the wheel, and no
// point at all for WM_COMMAND or WM_TIMER.
LRESULT CALLBACK recorder(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (recorded(m))
    g_seen.push_back({h, m, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), (GetKeyState(VK_SHIFT) & 0x8000) != 0,
                      (GetKeyState(VK_CONTROL) & 0x8000) != 0});
  if (m == WM_LBUTTONDOWN && g_captureOnPress) {
    SetCapture(h);
    SetTimer(h, 7, 10, nullptr);
  }
  // Only a window that still holds the capture cleans up; a release after the capture was lost
  // skips this.
  if (m == WM_LBUTTONUP && GetCapture() == h) {
    KillTimer(h, 7);
    ReleaseCapture();
  }
  return DefWindowProcW(h, m, wp, lp);
}

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Timers run on the test clock: a timer a test sets is due only when the test waits for it.
    ovw::clock_set_test_mode(true);
    ovw::script_clear();
    g_seen.clear();
    g_captureOnPress = false;
    // The window classes outlive the windows of a single test, while SetUp runs for each one, so
    // they are registered once.
    static bool registered = false;
    if (!registered) {
      WNDCLASSW c{};
      c.lpfnWndProc = recorder;
      c.lpszClassName = u"PointerPlain";
      RegisterClassW(&c);
      // The second class differs from the first in this style alone, which lets its windows
      // receive double-click messages.
      c.style = CS_DBLCLKS;
      c.lpszClassName = u"PointerDouble";
      RegisterClassW(&c);
      registered = true;
    }
    // A borderless top-level window at (100, 100), 300 x 200 on the screen, with four children.
    top_ = CreateWindowExW(0, u"PointerPlain", u"top", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
    // The numbers 10 to 14 are the child ids that at_control looks for. The window has no border,
    // so a child's screen position is its offset plus (100, 100).
    plain_ = child(u"PointerPlain", 10, 0, 0, 100, 50);
    dbl_ = child(u"PointerDouble", 11, 100, 0, 100, 50);
    disabled_ = child(u"PointerPlain", 12, 0, 100, 50, 50);
    EnableWindow(disabled_, FALSE);
    label_ = CreateWindowExW(0, u"Static", u"label", WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, top_,
                             reinterpret_cast<HMENU>(13), nullptr, nullptr);
    notifying_ = CreateWindowExW(0, u"Static", u"picture", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 200, 100, 50, 50, top_,
                                 reinterpret_cast<HMENU>(14), nullptr, nullptr);
  }
  void TearDown() override {
    // Takes the children with it, so tests destroy the controls they add only if they want them
    // gone sooner.
    DestroyWindow(top_);
    ovw::script_clear();
    ovw::clock_set_test_mode(false);
  }
  // For a child window the menu argument carries the id; intptr_t widens it to pointer size before
  // the cast.
  HWND child(const char16_t* cls, int id, int x, int y, int w, int h) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, top_, reinterpret_cast<HMENU>(intptr_t(id)),
                           nullptr, nullptr);
  }
  // Takes the queued actions as an idle modal loop of the window would, with the messages they
  // leave in the queue.
  void run() {
    while (ovw::script_modal_idle(top_)) pump();
  }
  void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // In order of arrival, so comparing the result checks order and number as well as kind.
  std::vector<UINT> messages_of(HWND h) const {
    std::vector<UINT> out;
    for (auto& s : g_seen)
      if (s.hwnd == h) out.push_back(s.msg);
    return out;
  }

 public:
  // Public because the case table below forms &Pointer::plain_ and the like, and a derived test
  // class may not name a protected member through its base that way.
  HWND top_, plain_, dbl_, disabled_, label_, notifying_;
};

TEST_F(Pointer, PressesAndReleasesReachTheWindowUnderThePointerWithButtonsAndKeys) {
  struct Case {
    const char* name;
    ovw::PointerAt at;
    ovw::PointerButton button;
    unsigned keys;
    HWND Pointer::*target;
    int x, y;  // in the target's client area
    UINT down, up;
    WPARAM downFlags;
  };
  // The expected points follow from the layout. Screen (205, 130) is (105, 30) in the top window
  // and, less the 100 at which dbl_ starts, (5, 30) there. Point (5, 5) of the disabled child at
  // (0, 100) is (5, 105) in its parent.
  const Case cases[] = {
      {"left with Shift on a control", ovw::at_control(10, 10, 20), ovw::PointerButton::Left, ovw::PointerShift,
       &Pointer::plain_, 10, 20, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_SHIFT},
      {"right with Control on a screen point", ovw::at_screen(205, 130), ovw::PointerButton::Right,
       ovw::PointerControl, &Pointer::dbl_, 5, 30, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON | MK_CONTROL},
      {"both keys", ovw::at_control(11, 1, 1), ovw::PointerButton::Left, ovw::PointerShift | ovw::PointerControl,
       &Pointer::dbl_, 1, 1, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_SHIFT | MK_CONTROL},
      {"a disabled control passes to its parent", ovw::at_control(12, 5, 5), ovw::PointerButton::Left, 0,
       &Pointer::top_, 5, 105, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
      {"a plain static lets the pointer through", ovw::at_control(13, 5, 5), ovw::PointerButton::Left, 0,
       &Pointer::top_, 105, 105, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen.clear();
    ovw::script_pointer_click(c.at, c.button, c.keys);
    run();
    HWND target = this->*c.target;
    // An assertion that stops the test, since g_seen[0] and g_seen[1] are read below.
    ASSERT_EQ((std::vector<UINT>{c.down, c.up}), messages_of(target));
    const Seen& down = g_seen[0];
    EXPECT_EQ(c.downFlags, down.wp);
    EXPECT_EQ(c.x, down.x);
    EXPECT_EQ(c.y, down.y);
    EXPECT_EQ((c.keys & ovw::PointerShift) != 0, down.shiftDown);
    EXPECT_EQ((c.keys & ovw::PointerControl) != 0, down.controlDown);
    // The release no longer holds the button; the keys are let go after it.
    EXPECT_EQ(c.downFlags & ~WPARAM(MK_LBUTTON | MK_RBUTTON), g_seen[1].wp);
    EXPECT_EQ(0, GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_EQ(0, GetKeyState(VK_LBUTTON) & 0x8000);
    EXPECT_EQ(0, GetKeyState(VK_RBUTTON) & 0x8000);
  }
}

TEST_F(Pointer, NotifyingStaticTakesTheClickAndTellsItsParent) {
  ovw::script_pointer_click(ovw::at_control(14, 3, 3));
  run();
  // The static has its own window procedure, not recorder, so the log shows the parent's
  // WM_COMMAND and not the press itself.
  ASSERT_EQ((std::vector<UINT>{WM_COMMAND}), messages_of(top_));
  EXPECT_EQ(MAKEWPARAM(14, STN_CLICKED), g_seen[0].wp);
}

TEST_F(Pointer, CapturedWindowGetsMovesAndTheReleaseOutsideAndHearsOfItsLoss) {
  g_captureOnPress = true;
  ovw::script_pointer_press(ovw::at_control(10, 50, 25), ovw::PointerButton::Left, ovw::PointerShift);
  ovw::script_pointer_move(ovw::at_screen(250, 250), ovw::PointerShift);  // off the child and the window
  ovw::script_pointer_release(ovw::at_screen(250, 250));
  run();
  // No WM_TIMER appears although the press started a timer: no wait moves the test clock.
  ASSERT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED}), messages_of(plain_));
  // Screen 250 less the 100 where plain_ begins, which is beyond its 100 x 50 area and is reported
  // unclipped.
  EXPECT_EQ(150, g_seen[1].x);
  EXPECT_EQ(150, g_seen[1].y);
  EXPECT_EQ(WPARAM(MK_LBUTTON | MK_SHIFT), g_seen[1].wp);
  EXPECT_TRUE(g_seen[1].shiftDown);  // held with the button
  EXPECT_EQ(nullptr, GetCapture());

  // Another program taking the pointer mid-press: the window hears WM_CAPTURECHANGED.
  g_seen.clear();
  ovw::script_pointer_press(ovw::at_control(10, 5, 5));
  ovw::script_pointer_capture_lost();
  run();
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_CAPTURECHANGED}), messages_of(plain_));
  // Lets the button up again, so that the press does not stay held.
  ovw::script_pointer_release(ovw::at_control(10, 5, 5));
  run();
}

TEST_F(Pointer, MovesWithoutCaptureGoToTheWindowUnderThePointer) {
  ovw::script_pointer_move(ovw::at_control(11, 2, 3));
  ovw::script_pointer_move(ovw::at_screen(105, 105));
  ovw::script_pointer_move(ovw::at_screen(5, 5));  // outside every window: nobody hears it
  run();
  EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE}), messages_of(dbl_));
  EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE}), messages_of(plain_));
  // Two messages for three moves: the last one reached no window, yet the cursor did move there.
  EXPECT_EQ(2u, g_seen.size());
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(5, p.x);
}

TEST_F(Pointer, DoubleClicksFollowTheClassStyle) {
  ovw::script_pointer_double_click(ovw::at_control(11, 4, 4));
  ovw::script_pointer_double_click(ovw::at_control(10, 4, 4), ovw::PointerButton::Right);
  run();
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}), messages_of(dbl_));
  // Without CS_DBLCLKS the second press is an ordinary one.
  EXPECT_EQ((std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}), messages_of(plain_));
  for (const Seen& s : g_seen)
    if (s.msg == WM_LBUTTONDBLCLK) EXPECT_EQ(WPARAM(MK_LBUTTON), s.wp);
}

// A loop that looks at messages before dispatching them sees the pointer's too: it may change a
// message before it goes on, or keep it.
BOOL look_first(MSG* m) {
  // Changed in place, so the window is sent the altered message: dbl_ sees a second plain press
  // instead of a double click.
  if (m->message == WM_LBUTTONDBLCLK) m->message = WM_LBUTTONDOWN;
  // TRUE keeps the message from being dispatched, which is why plain_ hears the right release but
  // not the press.
  return m->message == WM_RBUTTONDOWN;
}

TEST_F(Pointer, TheLoopsOwnLookComesBeforeThePointersMessages) {
  ovw::set_loop_pretranslate(look_first);
  ovw::script_pointer_double_click(ovw::at_control(11, 4, 4));
  ovw::script_pointer_click(ovw::at_control(10, 4, 4), ovw::PointerButton::Right);
  run();
  // The look is not tied to a window, so it would go on changing messages in later tests if left
  // set.
  ovw::set_loop_pretranslate(nullptr);
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}), messages_of(dbl_));
  EXPECT_EQ((std::vector<UINT>{WM_RBUTTONUP}), messages_of(plain_));
}

TEST_F(Pointer, ADoubleClickOnAnOwnerDrawnButtonIsReportedAsOneAPushButtonTakesTwoClicks) {
  HWND drawn = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 150, 40, 40, top_,
                               reinterpret_cast<HMENU>(15), nullptr, nullptr);
  HWND push = CreateWindowExW(0, u"Button", u"push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 50, 150, 40, 40, top_,
                              reinterpret_cast<HMENU>(16), nullptr, nullptr);
  ovw::script_pointer_double_click(ovw::at_control(15, 5, 5));
  ovw::script_pointer_double_click(ovw::at_control(16, 5, 5));
  run();
  std::vector<WPARAM> commands;
  for (const Seen& s : g_seen)
    if (s.hwnd == top_ && s.msg == WM_COMMAND) commands.push_back(s.wp);
  // The owner-drawn button answers its second press with BN_DOUBLECLICKED; the push button turns
  // each press and release into a BN_CLICKED.
  EXPECT_EQ((std::vector<WPARAM>{MAKEWPARAM(15, BN_CLICKED), MAKEWPARAM(15, BN_DOUBLECLICKED), MAKEWPARAM(16, BN_CLICKED),
                                  MAKEWPARAM(16, BN_CLICKED)}),
            commands);
  DestroyWindow(drawn);
  DestroyWindow(push);
}

TEST_F(Pointer, WheelGoesToTheFocusAndUpToItsParent) {
  SetFocus(plain_);
  ovw::script_pointer_wheel(ovw::at_screen(120, 130), -WHEEL_DELTA, ovw::PointerControl);
  run();
  // DefWindowProcW hands an unanswered wheel message to the parent, so both windows log it. The
  // checks below read g_seen[1], the parent's copy, to show that delta, keys and point are passed
  // on unchanged.
  ASSERT_EQ((std::vector<UINT>{WM_MOUSEWHEEL}), messages_of(plain_));
  ASSERT_EQ((std::vector<UINT>{WM_MOUSEWHEEL}), messages_of(top_));
  EXPECT_EQ(-WHEEL_DELTA, GET_WHEEL_DELTA_WPARAM(g_seen[1].wp));
  EXPECT_EQ(MK_CONTROL, GET_KEYSTATE_WPARAM(g_seen[1].wp));
  EXPECT_EQ(120, g_seen[1].x);  // screen coordinates
  EXPECT_EQ(130, g_seen[1].y);
}

TEST_F(Pointer, HeldButtonSeesTheTimerOfEachWaitOnTheTestClock) {
  g_captureOnPress = true;
  ovw::script_pointer_press(ovw::at_control(10, 1, 1), ovw::PointerButton::Left, ovw::PointerControl);
  ovw::script_wait(10);
  ovw::script_wait(10);
  ovw::script_wait(5);  // not yet due
  ovw::script_pointer_release(ovw::at_control(10, 1, 1));
  run();
  // The waits add up to 25 ms. The 10 ms timer is due at 10 and 20; the next tick, at 30, is not
  // reached before the release stops it.
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_TIMER, WM_TIMER, WM_LBUTTONUP, WM_CAPTURECHANGED}),
            messages_of(plain_));
  EXPECT_TRUE(g_seen[1].controlDown);
}

}  // namespace

namespace {

TEST_F(Pointer, TrackbarThumbIsDraggedAndTheChannelPages) {
  HWND bar = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 150, 216, 30, top_,
                             reinterpret_cast<HMENU>(20), nullptr, nullptr);
  SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10000));
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 1000);
  ovw::script_pointer_press(ovw::at_control(20, 8, 10));   // on the thumb at 0
  ovw::script_pointer_move(ovw::at_control(20, 108, 10));  // half way along the channel
  ovw::script_pointer_release(ovw::at_control(20, 400, 10));  // let go beyond the end
  ovw::script_pointer_click(ovw::at_control(20, 50, 10));  // left of the thumb, now at the end
  run();
  std::vector<std::pair<int, int>> scrolls;
  for (const Seen& s : g_seen)
    if (s.msg == WM_HSCROLL) scrolls.push_back({LOWORD(s.wp), HIWORD(s.wp)});
  // From x = 8 to 108 is 100 pixels for 5000 steps, so 50 a pixel; x = 400 is held at the maximum
  // of 10000. Only the two thumb codes carry a position, the others have 0.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{TB_THUMBTRACK, 5000}, {TB_THUMBPOSITION, 10000}, {TB_ENDTRACK, 0},
                                               {TB_PAGEUP, 0}, {TB_ENDTRACK, 0}}),
            scrolls);
  // The click in the channel took one page of 1000 off the 10000 where the drag ended.
  EXPECT_EQ(9000, SendMessageW(bar, TBM_GETPOS, 0, 0));
}

TEST_F(Pointer, ScrollBarArrowsChannelAndThumb) {
  HWND bar = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 180, 200, 16, top_,
                             reinterpret_cast<HMENU>(21), nullptr, nullptr);
  SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
  SetScrollPos(bar, SB_CTL, 50, FALSE);  // the thumb covers 92..107
  struct Case {
    int x;
    int code;
  } cases[] = {{5, SB_LINEUP}, {195, SB_LINEDOWN}, {30, SB_PAGEUP}, {150, SB_PAGEDOWN}};
  // The points hit the left arrow, the right arrow and the channel on either side of the thumb.
  // Recorder does not answer WM_HSCROLL by setting a position, so the thumb stays put and each
  // case starts from the same layout.
  for (const Case& c : cases) {
    g_seen.clear();
    ovw::script_pointer_click(ovw::at_control(21, c.x, 8));
    run();
    ASSERT_EQ(2u, g_seen.size()) << c.x;
    EXPECT_EQ(c.code, LOWORD(g_seen[0].wp)) << c.x;
    EXPECT_EQ(SB_ENDSCROLL, LOWORD(g_seen[1].wp));
  }
  g_seen.clear();
  ovw::script_pointer_press(ovw::at_control(21, 95, 8));
  ovw::script_pointer_move(ovw::at_control(21, 300, 8));
  ovw::script_pointer_release(ovw::at_control(21, 300, 8));
  run();
  ASSERT_EQ(3u, g_seen.size());
  // The drag ends at x = 300, past the 200-pixel bar, so the position is held at the range's end,
  // 100. The third message is only counted.
  EXPECT_EQ(MAKEWPARAM(SB_THUMBTRACK, 100), g_seen[0].wp);
  EXPECT_EQ(MAKEWPARAM(SB_THUMBPOSITION, 100), g_seen[1].wp);
  EXPECT_EQ(50, GetScrollPos(bar, SB_CTL));  // the parent moves it, not the bar
}

}  // namespace

// Releasing the right button asks the window under the pointer for its context menu, with the
// screen point; a window that does not answer passes the request to its parent.
TEST_F(Pointer, RightReleaseAsksForTheContextMenu) {
  // Static, because a lambda that serves as a window procedure cannot capture locals. They keep
  // their contents between runs, hence the clear.
  static std::vector<std::pair<HWND, LPARAM>> asked;
  static HWND answered_by = nullptr;
  asked.clear();
  WNDCLASSW c{};
  c.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CONTEXTMENU) {
      asked.push_back({reinterpret_cast<HWND>(wp), lp});
      // Returning here ends the request; DefWindowProcW would pass it on to the next parent.
      if (h == answered_by) return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
  };
  c.lpszClassName = u"PointerMenu";
  RegisterClassW(&c);
  HWND parent = CreateWindowExW(0, u"PointerMenu", u"", WS_CHILD | WS_VISIBLE, 0, 150, 100, 50, top_, nullptr,
                                nullptr, nullptr);
  HWND inner = CreateWindowExW(0, u"PointerMenu", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, parent, nullptr,
                               nullptr, nullptr);
  answered_by = parent;
  // Less the top window's (100, 100) this is (25, 165), in the parent at (0, 150) it is (25, 15),
  // and in the inner window at (10, 10) it is (15, 5).
  ovw::script_pointer_click(ovw::at_screen(125, 265), ovw::PointerButton::Right);
  run();
  ASSERT_EQ(2u, asked.size());  // the inner window, then its parent on its behalf
  EXPECT_EQ(inner, asked[0].first);
  // wParam still names the window first asked, though it is the parent that receives this one.
  EXPECT_EQ(inner, asked[1].first);
  EXPECT_EQ(125, GET_X_LPARAM(asked[0].second));
  EXPECT_EQ(265, GET_Y_LPARAM(asked[0].second));
  DestroyWindow(parent);
}

namespace {

struct MouseHookLog {
  std::vector<UINT> messages;
  std::vector<HWND> windows;
  POINT lastPoint{};
  bool discardPresses = false;
  HHOOK hook = nullptr;
};
MouseHookLog g_mouse;

// A nonzero result discards the message before its window sees it; everything else goes to the
// next hook. The message is logged first, so discarded presses show up in the log too.
LRESULT CALLBACK mouse_hook(int code, WPARAM wp, LPARAM lp) {
  auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp);
  if (code == HC_ACTION && mh) {
    g_mouse.messages.push_back(UINT(wp));
    g_mouse.windows.push_back(mh->hwnd);
    g_mouse.lastPoint = mh->pt;
    if (g_mouse.discardPresses && wp == WM_LBUTTONDOWN) return 1;
  }
  return CallNextHookEx(g_mouse.hook, code, wp, lp);
}

TEST_F(Pointer, MouseHookSeesEachPointerMessageFirstAndCanDiscardIt) {
  g_mouse = MouseHookLog{};
  g_mouse.hook = SetWindowsHookExW(WH_MOUSE, mouse_hook, nullptr, 0);
  ASSERT_NE(nullptr, g_mouse.hook);

  ovw::script_pointer_press(ovw::at_control(10, 5, 6));
  ovw::script_pointer_release(ovw::at_control(10, 5, 6));
  SetFocus(plain_);
  ovw::script_pointer_wheel(ovw::at_screen(250, 120), WHEEL_DELTA);
  run();
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL}), g_mouse.messages);
  // The wheel turns over dbl_ but belongs to plain_, which has the focus. The copy that
  // DefWindowProcW gives to top_ does not come through the hook.
  EXPECT_EQ((std::vector<HWND>{plain_, plain_, plain_}), g_mouse.windows);
  EXPECT_EQ(250, g_mouse.lastPoint.x);  // the pointer's screen point
  EXPECT_EQ(120, g_mouse.lastPoint.y);
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL}), messages_of(plain_));

  g_seen.clear();
  g_mouse.discardPresses = true;
  ovw::script_pointer_press(ovw::at_control(10, 5, 6));
  ovw::script_pointer_release(ovw::at_control(10, 5, 6));
  run();
  // Only the press is refused, so the window gets a release without one.
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONUP}), messages_of(plain_));

  ASSERT_TRUE(UnhookWindowsHookEx(g_mouse.hook));
  g_mouse.messages.clear();
  ovw::script_pointer_press(ovw::at_control(10, 5, 6));
  ovw::script_pointer_release(ovw::at_control(10, 5, 6));
  run();
  EXPECT_TRUE(g_mouse.messages.empty());
}

}  // namespace

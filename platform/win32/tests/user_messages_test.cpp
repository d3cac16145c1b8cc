// Windows and message queues: cross-thread sends, posted order, timers on the test clock,
// subclassing, destruction, geometry.
#include "win32/clock.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/text.h"
#include "win32/type_ahead.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests drive real windows and queues, mostly on the test thread, with worker threads where a
// message has to cross from one thread to another. test_proc answers a few private messages and
// notes what it saw in g_log, and the tests compare those notes with return values. The log and
// the thread's queue outlive a single test, so a test clears or drains what it depends on before
// it measures. Sent messages run while the receiving thread waits for messages, whereas posted
// ones run only when a loop dispatches them.
struct Log {
  std::vector<UINT> msgs;
  std::vector<std::pair<UINT, WPARAM>> posted;
  DWORD handlerThread = 0;
};
Log g_log;

constexpr UINT kDouble = WM_USER + 1;
constexpr UINT kDone = WM_USER + 2;
constexpr UINT kItem = WM_USER + 3;
constexpr UINT kAskBack = WM_USER + 4;

// Each private message has a result that can be worked out by hand. kDouble also records the
// thread it ran on, and the two destruction messages are logged and then passed on for default
// handling.
LRESULT CALLBACK test_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case kDouble:
      g_log.handlerThread = GetCurrentThreadId();
      return LRESULT(wp * 2);
    case kAskBack:
      // This send happens while the sender of kAskBack is still blocked. With a window that
      // doubles its argument, the answer is 5 * 2 + 1 = 11.
      return SendMessageW(reinterpret_cast<HWND>(lp), kDouble, 5, 0) + 1;
    case kItem:
      g_log.posted.push_back({m, wp});
      return 0;
    case WM_DESTROY:
    case WM_NCDESTROY:
      g_log.msgs.push_back(m);
      break;
  }
  return DefWindowProcW(h, m, wp, lp);
}

// Makes a window at (10, 20) of 300 by 200, numbers the geometry test relies on. The id travels in
// the menu parameter, which means a control id only for a child window, so top-level windows leave
// it 0.
HWND make_window(DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, int id = 0) {
  // A class name can be registered only once, and worker threads call this function too.
  // Initialisation of a local static runs once even when threads arrive together.
  static ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = test_proc;
    wc.lpszClassName = u"OvTestWindow";
    return RegisterClassExW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"OvTestWindow", u"Test", style, 10, 20, 300, 200, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

TEST(UserMessages, SendFromWorkerRunsOnOwnerThreadAndReturnsResult) {
  HWND h = make_window();
  ASSERT_TRUE(h);
  LRESULT got = 0;
  std::thread worker([&] {
    // The worker blocks here until the main thread's GetMessageW runs the handler. Only then does
    // it post kDone, which ends the loop below.
    got = SendMessageW(h, kDouble, 21, 0);
    PostMessageW(h, kDone, 0, 0);
  });
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0 && m.message != kDone) DispatchMessageW(&m);
  // Joining before got is read ensures that the worker's write is finished and visible.
  worker.join();
  EXPECT_EQ(got, 42);
  EXPECT_EQ(g_log.handlerThread, GetCurrentThreadId());
}

TEST(UserMessages, TwoThreadsSendingToEachOtherDoNotLockUp) {
  HWND mainWnd = make_window();
  LRESULT fromWorker = 0;
  std::thread worker([&] {
    // A window belongs to the thread that creates it, so messages sent to this one must run on the
    // worker.
    HWND own = make_window();
    // The main thread sends back to this thread while this thread waits for its answer.
    fromWorker = SendMessageW(mainWnd, kAskBack, 0, reinterpret_cast<LPARAM>(own));
    DestroyWindow(own);
    // Posted last, so the main thread keeps serving messages until the exchange is over and the
    // worker's window is gone.
    PostMessageW(mainWnd, kDone, 0, 0);
  });
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0 && m.message != kDone) DispatchMessageW(&m);
  worker.join();
  EXPECT_EQ(fromWorker, 11);
}

TEST(UserMessages, PostedMessagesAreHandledOnceInOrder) {
  HWND h = make_window();
  for (WPARAM i = 1; i <= 5; ++i) ASSERT_TRUE(PostMessageW(h, kItem, i, 0));
  // The quit request is held back until the posted messages have been taken, so the five items
  // still come first.
  PostQuitMessage(3);
  MSG peek;
  ASSERT_TRUE(PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(peek.wParam, 1u);  // looking does not take
  MSG m;
  int rc;
  while ((rc = GetMessageW(&m, nullptr, 0, 0)) > 0) DispatchMessageW(&m);
  // The loop ends on 0 for WM_QUIT but also on -1 for an error. This check tells them apart, and
  // wParam then carries the exit code.
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(m.wParam, 3u);
  // The log is not cleared here, so the count holds only if no kItem was dispatched to test_proc
  // earlier in the same process.
  ASSERT_EQ(g_log.posted.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(g_log.posted[i].second, i + 1);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

// Keys typed ahead reach a thread when it finds its queue empty: the host's source is asked then
// (never while the queue still holds something, nor again from inside itself), and what it posts
// is taken at once, by a peek or a waiting get.
HWND g_typeAheadWindow = nullptr;
// The first counts the keys still to be delivered, the second how often the source was asked.
int g_typeAheadKeys = 0, g_typeAheadAsked = 0;
// Posts at most one key per call and returns true only if the post succeeded. The count is lowered
// before posting, so two keys take two separate calls.
bool post_typed_key() {
  ++g_typeAheadAsked;
  MSG inner;
  EXPECT_FALSE(PeekMessageW(&inner, nullptr, 0, 0, PM_NOREMOVE));  // not asked again from in here
  if (g_typeAheadKeys == 0) return false;
  --g_typeAheadKeys;
  return PostMessageW(g_typeAheadWindow, WM_KEYDOWN, VK_ESCAPE, 1) != FALSE;
}

TEST(UserMessages, KeysTypedAheadArriveWhenTheQueueIsEmpty) {
  g_typeAheadWindow = make_window();
  ovw::set_type_ahead_source(post_typed_key);
  g_typeAheadKeys = 2;
  PostMessageW(g_typeAheadWindow, kItem, 7, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(kItem));
  // The queue still held kItem, so the peek was satisfied without asking the source.
  EXPECT_EQ(g_typeAheadAsked, 0);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
  EXPECT_EQ(m.wParam, WPARAM(VK_ESCAPE));
  // The queue is empty at this point, so this get returns only because the source supplies the
  // second key.
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
  // The source is asked once more, has no keys left and returns false, so the peek reports an
  // empty queue.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(g_typeAheadKeys, 0);
  // The source is taken out again so that empty queues in later tests do not call it.
  ovw::set_type_ahead_source(nullptr);
  DestroyWindow(g_typeAheadWindow);
}

TEST(UserMessages, PeekFiltersByRangeAndWindow) {
  HWND a = make_window();
  HWND b = make_window();
  PostMessageW(a, WM_USER + 5, 1, 0);
  PostMessageW(b, WM_USER + 6, 2, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 7, 3, 0);
  MSG m;
  // The range passes over the message for window a, although it was posted first, and takes the
  // older of the two that match.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 6, WM_USER + 7, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 6));
  // A window handle of -1 asks only for messages posted to the thread itself, which belong to no
  // window.
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 7));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  // The message passed over by the earlier filters is still in the queue.
  ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
}

std::vector<std::pair<UINT_PTR, uint64_t>> g_procTicks;
// Runs when a WM_TIMER of the thread timer is dispatched, and stores the absolute clock time. The
// test subtracts its start time later.
void CALLBACK timer_proc(HWND, UINT, UINT_PTR id, DWORD) { g_procTicks.push_back({id, ovw::clock_now_ms()}); }

TEST(UserMessages, TimersFireOnTheTestClock) {
  // The test clock must be on before the start time is read and the timers are set, since the
  // checks below expect exact times.
  ovw::clock_set_test_mode(true);
  HWND h = make_window();
  uint64_t start = ovw::clock_now_ms();
  ASSERT_EQ(SetTimer(h, 7, 1000, nullptr), 7u);
  // Without a window the requested id is not used. The returned one is needed to recognise the
  // timer and to kill it.
  UINT_PTR thread = SetTimer(nullptr, 0, 250, timer_proc);
  ASSERT_NE(thread, 0u);
  std::vector<std::pair<UINT_PTR, uint64_t>> windowTicks;
  MSG m;
  while (windowTicks.size() < 2 && GetMessageW(&m, nullptr, 0, 0) > 0) {
    // The time is noted before dispatch, and ticks of the thread timer are left out because they
    // carry no window.
    if (m.message == WM_TIMER && m.hwnd == h) windowTicks.push_back({m.wParam, ovw::clock_now_ms() - start});
    DispatchMessageW(&m);
  }
  // The loop stops at the window's tick at 2000 ms. The thread timer's eighth tick falls due at
  // that same moment and may not have run yet, so only seven are required below.
  ASSERT_EQ(windowTicks.size(), 2u);
  EXPECT_EQ(windowTicks[0], (std::pair<UINT_PTR, uint64_t>{7, 1000}));
  EXPECT_EQ(windowTicks[1], (std::pair<UINT_PTR, uint64_t>{7, 2000}));
  // The thread timer ran its procedure every 250 ms meanwhile.
  ASSERT_GE(g_procTicks.size(), 7u);
  EXPECT_EQ(g_procTicks[0].second - start, 250u);
  EXPECT_EQ(g_procTicks[0].first, thread);
  EXPECT_TRUE(KillTimer(h, 7));
  EXPECT_TRUE(KillTimer(nullptr, thread));
  EXPECT_FALSE(KillTimer(h, 7));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

WNDPROC g_prev = nullptr;
// Works on a copy because the caller's text is constant. The copy stays alive until the previous
// procedure returns, and a null text is passed on unchanged.
LRESULT CALLBACK upper_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SETTEXT && lp) {
    std::u16string t(reinterpret_cast<LPCWSTR>(lp));
    CharUpperBuffW(t.data(), DWORD(t.size()));
    return CallWindowProcW(g_prev, h, m, wp, reinterpret_cast<LPARAM>(t.c_str()));
  }
  return CallWindowProcW(g_prev, h, m, wp, lp);
}

TEST(UserMessages, SubclassingChainsToThePreviousProcedure) {
  HWND h = make_window();
  // The previous procedure must be kept in g_prev before the next message arrives, because
  // upper_proc passes everything on to it.
  g_prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(upper_proc)));
  EXPECT_EQ(g_prev, test_proc);
  SetWindowTextW(h, u"render");
  WCHAR buf[32];
  EXPECT_EQ(GetWindowTextW(h, buf, 32), 6);
  EXPECT_EQ(std::u16string(buf), u"RENDER");
  EXPECT_EQ(GetWindowTextW(h, buf, 4), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(buf), u"REN");
  EXPECT_EQ(SendMessageW(h, kDouble, 5, 0), 10);  // other messages pass through
  // With the old procedure back in place, the next text must keep its lower case.
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prev));
  SetWindowTextW(h, u"plain");
  GetWindowTextW(h, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"plain");
}

TEST(UserMessages, DestroyTellsParentFirstAndFinishesChildrenFirst) {
  HWND parent = make_window();
  HWND child = make_window(WS_CHILD | WS_VISIBLE, parent, 5);
  ASSERT_TRUE(child);
  EXPECT_EQ(GetDlgCtrlID(child), 5);
  EXPECT_EQ(GetParent(child), parent);
  // The log still holds messages from windows destroyed by earlier tests.
  g_log.msgs.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // The log stores no handles, so this checks the kinds only: both windows get WM_DESTROY before
  // either gets WM_NCDESTROY.
  EXPECT_EQ(g_log.msgs, (std::vector<UINT>{WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  WCHAR buf[8] = u"x";
  EXPECT_EQ(GetWindowTextW(child, buf, 8), 0);
  EXPECT_FALSE(DestroyWindow(child));
  // A new window never takes over the handle of a destroyed one.
  HWND again = make_window();
  EXPECT_NE(again, parent);
  EXPECT_NE(again, child);
}

TEST(UserMessages, ClientAreaAndCoordinatesFollowTheFrame) {
  HWND top = make_window(WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME);
  RECT wr, cr;
  GetWindowRect(top, &wr);
  GetClientRect(top, &cr);
  EXPECT_EQ(wr.left, 10);
  EXPECT_EQ(wr.top, 20);
  int frame = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(cr.right, 300 - 2 * frame);
  EXPECT_EQ(cr.bottom, 200 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
  // The opposite direction: starting from the client size just measured, adding the frame and
  // caption must give back 300 by 200.
  RECT adj{0, 0, cr.right, cr.bottom};
  AdjustWindowRectEx(&adj, WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, FALSE, 0);
  EXPECT_EQ(adj.right - adj.left, 300);
  EXPECT_EQ(adj.bottom - adj.top, 200);

  HWND child = make_window(WS_CHILD | WS_VISIBLE, top, 1);
  MoveWindow(child, 5, 6, 50, 40, TRUE);
  POINT p{1, 2};
  ClientToScreen(child, &p);
  // The sum goes from the outside in: window position 10, its frame, the child's offset 5, then
  // the point's own 1.
  EXPECT_EQ(p.x, 10 + frame + 5 + 1);
  EXPECT_EQ(p.y, 20 + frame + GetSystemMetrics(SM_CYCAPTION) + 6 + 2);
  // The child's own origin, mapped into the parent's client area, gives the position set by
  // MoveWindow.
  POINT q{0, 0};
  MapWindowPoints(child, top, &q, 1);
  EXPECT_EQ(q.x, 5);
  EXPECT_EQ(q.y, 6);
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);

  // SWP_NOMOVE makes the call ignore 99, 99, so only the new size of 70 by 30 takes effect.
  SetWindowPos(child, nullptr, 99, 99, 70, 30, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(child, &wr);
  // A RECT is laid out as two POINTs, so a count of 2 maps both of its corners.
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&wr), 2);
  EXPECT_EQ(wr.left, 5);
  EXPECT_EQ(wr.right - wr.left, 70);
}

TEST(UserMessages, WindowTreeIsWalkedInOrder) {
  HWND top = make_window();
  SetWindowTextW(top, u"Tree top");
  HWND a = make_window(WS_CHILD, top, 1);
  // A grandchild made before b shows the order of the walk: going level by level would give a, b,
  // a1 instead.
  HWND a1 = make_window(WS_CHILD, a, 11);
  HWND b = make_window(WS_CHILD, top, 2);
  std::vector<HWND> seen;
  auto collect = [](HWND h, LPARAM lp) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
  };
  EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b}));  // depth first, in creation order
  seen.clear();
  // Returning FALSE stops the walk after the first window, and the enumeration then returns FALSE
  // as well.
  EXPECT_FALSE(EnumChildWindows(top, [](HWND h, LPARAM lp) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return FALSE;
  }, reinterpret_cast<LPARAM>(&seen)));
  EXPECT_EQ(seen.size(), 1u);
  seen.clear();
  EnumWindows(collect, reinterpret_cast<LPARAM>(&seen));
  // Windows left by other tests can be listed too, so the test looks for its own instead of
  // comparing the whole list.
  EXPECT_NE(std::find(seen.begin(), seen.end(), top), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), a), seen.end());  // top-level windows only
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  // The class was registered as OvTestWindow, so a match here shows that case is ignored in class
  // names.
  EXPECT_EQ(FindWindowW(u"ovtestwindow", u"Tree top"), top);
  EXPECT_EQ(FindWindowW(nullptr, u"No such title"), nullptr);
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(a, b));
  // The result is the former parent, not the new one.
  EXPECT_EQ(SetParent(b, a), top);
  EXPECT_EQ(GetParent(b), a);
}

TEST(UserMessages, RegisteredMessagesShareNumbersWithoutRegardToCase) {
  UINT a = RegisterWindowMessageW(u"OrvistaRefresh");
  UINT b = RegisterWindowMessageW(u"ORVISTAREFRESH");
  UINT c = RegisterWindowMessageW(u"OrvistaOther");
  // Registered messages are numbered from 0xC000 up, clear of the WM_USER numbers that window
  // classes use for themselves.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(UserMessages, FocusMovesWithKillAndSetFocus) {
  HWND top = make_window();
  HWND a = make_window(WS_CHILD | WS_VISIBLE, top, 1);
  HWND b = make_window(WS_CHILD | WS_VISIBLE, top, 2);
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  // Giving a child the focus makes its top-level window the active one.
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);  // a disabled window gives up the focus
  EXPECT_FALSE(IsWindowEnabled(b));
}

TEST(UserMessages, AnEndedThreadTakesItsWindowsAndPendingSendsWithIt) {
  // The event also orders the threads: h is written before it is set and read only after the wait.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND h = nullptr;
  DWORD waited = 0;
  std::thread worker([&] {
    h = make_window();
    SetEvent(ready);
    // Returns once the main thread's message is waiting; the thread then ends without taking it.
    waited = MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
  });
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  // Cleared so that a zero after the send proves the handler never ran.
  g_log.handlerThread = 0;
  // The send must come back although nobody handles it. A handled message would have returned 8.
  EXPECT_EQ(SendMessageW(h, kDouble, 4, 0), 0);
  worker.join();
  // With no handles to wait for, arriving input is reported as WAIT_OBJECT_0 + 0.
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(g_log.handlerThread, 0u);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(SendMessageW(h, kDouble, 4, 0), 0);
  CloseHandle(ready);
}

TEST(UserMessages, MsgWaitReportsObjectsInputAndTimeouts) {
  ovw::clock_set_test_mode(true);
  HWND h = make_window();
  // An auto-reset event: the first successful wait uses up the signal, so the next wait on it can
  // time out.
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Messages left over from creating the window would end a wait on QS_ALLINPUT early, so the
  // queue is emptied first.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  std::thread setter([&] { SetEvent(ev); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();
  uint64_t t0 = ovw::clock_now_ms();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 500, QS_ALLINPUT), WAIT_TIMEOUT);
  // The wait takes exactly 500 ms because it is measured on the test clock.
  EXPECT_EQ(ovw::clock_now_ms() - t0, 500u);
  PostMessageW(h, kItem, 9, 0);
  // Input is reported as the index just past the handles, so with one handle it is WAIT_OBJECT_0 +
  // 1.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  SetTimer(h, 1, 100, nullptr);
  t0 = ovw::clock_now_ms();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_TIMER), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(ovw::clock_now_ms() - t0, 100u);
  CloseHandle(ev);
}

// The creation parameter picks the stage that refuses: 1 at WM_NCCREATE, 2 at WM_CREATE. lp points
// to a CREATESTRUCTW only for those two messages, so the message must be tested before cs is read.
LRESULT CALLBACK refusing_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
  if (m == WM_NCCREATE && cs->lpCreateParams == reinterpret_cast<void*>(1)) return FALSE;
  if (m == WM_CREATE && cs->lpCreateParams == reinterpret_cast<void*>(2)) return -1;
  if (m == WM_DESTROY) g_log.msgs.push_back(m);
  return DefWindowProcW(h, m, wp, lp);
}

TEST(UserMessages, CreationRefusedByTheProcedureGivesNoWindow) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = refusing_proc;
  wc.lpszClassName = u"OvRefusing";
  ASSERT_TRUE(RegisterClassExW(&wc));
  EXPECT_FALSE(RegisterClassExW(&wc));  // once per class name
  WNDCLASSEXW info{};
  EXPECT_TRUE(GetClassInfoExW(nullptr, u"ovrefusing", &info));
  EXPECT_EQ(info.lpfnWndProc, refusing_proc);
  g_log.msgs.clear();
  for (intptr_t refuse : {1, 2}) {
    EXPECT_EQ(CreateWindowExW(0, u"OvRefusing", u"R", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              reinterpret_cast<void*>(refuse)),
              nullptr);
  }
  EXPECT_EQ(g_log.msgs, std::vector<UINT>{WM_DESTROY});  // only the window that got WM_CREATE
  // Neither refused window may remain to be found by its class.
  EXPECT_EQ(FindWindowW(u"OvRefusing", nullptr), nullptr);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

std::vector<RECT> g_paints;
// BeginPaint erases where asked and marks the area as painted; without it WM_PAINT would keep
// coming back. The red pixel is set afterwards, so the erasing cannot remove it.
LRESULT CALLBACK paint_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_paints.push_back(ps.rcPaint);
    SetPixel(dc, 1, 1, RGB(255, 0, 0));
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

TEST(UserMessages, PaintingWaitsForAnIdleQueueAndDrawsOnTheWindow) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = paint_proc;
  // A system colour can stand in for a brush as its index plus one, which keeps index 0 distinct
  // from no brush at all.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = u"OvPaint";
  RegisterClassExW(&wc);
  HWND h = CreateWindowExW(0, u"OvPaint", u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(g_paints.size(), 1u);
  // The first paint, caused by showing the window, is out of the way, so only the areas
  // invalidated below count.
  g_paints.clear();
  // The two areas do not touch. They are painted together in one rectangle around both, which is
  // why left is 0 and bottom is 30 below.
  RECT a{0, 0, 10, 10}, b{20, 20, 30, 30};
  InvalidateRect(h, &a, TRUE);
  InvalidateRect(h, &b, FALSE);
  // Posted after the invalidations, yet expected first: WM_PAINT is produced only when nothing
  // else is waiting.
  PostMessageW(h, kItem, 1, 0);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(kItem));  // posted messages go first
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_PAINT));
  DispatchMessageW(&m);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));  // validated: asked once
  ASSERT_EQ(g_paints.size(), 1u);
  EXPECT_EQ(g_paints[0].left, 0);
  EXPECT_EQ(g_paints[0].bottom, 30);
  HDC dc = GetDC(h);
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_WINDOW));  // erased with the class brush
  ReleaseDC(h, dc);
}

}  // namespace

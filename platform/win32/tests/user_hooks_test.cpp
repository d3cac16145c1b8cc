// Thread hooks: sent messages meet the call-window-procedure hooks on the receiving thread before
// the window procedure, posted ones never; the queue hands its messages to the get-message hooks,
// which may change them; each hook passes on to the older hook of its own kind only.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr UINT kPing = WM_USER + 40;

// Shared by the callbacks and the tests: the hooks and the window procedure append to it, and each
// hook reads its own handle from it to pass the call on. A test that installs hooks starts by
// resetting it.
struct Log {
  std::vector<std::string> order;  // who saw what, in order
  HHOOK older = nullptr, newer = nullptr, cbt = nullptr, get = nullptr;
  WPARAM lastFromThisThread = 99;
  DWORD hookThread = 0;
};
Log g_log;

// Builds the text the tests compare, with the message as an offset from WM_USER: kPing with wParam
// 1 seen by the window procedure gives "proc:40:1".
std::string tag(const char* who, UINT msg, WPARAM wp) { return std::string(who) + ":" + std::to_string(msg - WM_USER) + ":" + std::to_string(wp); }

LRESULT CALLBACK window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // System messages lie below WM_USER and stay out of the log, so creating or destroying the
  // window does not disturb the exact comparisons.
  if (m >= WM_USER) g_log.order.push_back(tag("proc", m, wp));
  return DefWindowProcW(h, m, wp, lp);
}

LRESULT CALLBACK older_hook(int code, WPARAM wp, LPARAM lp) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(lp);
  if (code == HC_ACTION && cwp->message >= WM_USER) g_log.order.push_back(tag("older", cwp->message, cwp->wParam));
  return CallNextHookEx(g_log.older, code, wp, lp);
}

LRESULT CALLBACK newer_hook(int code, WPARAM wp, LPARAM lp) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(lp);
  if (code == HC_ACTION && cwp->message >= WM_USER) {
    g_log.order.push_back(tag("newer", cwp->message, cwp->wParam));
    g_log.lastFromThisThread = wp;
    g_log.hookThread = GetCurrentThreadId();
  }
  return CallNextHookEx(g_log.newer, code, wp, lp);
}

LRESULT CALLBACK cbt_hook(int code, WPARAM wp, LPARAM lp) {
  // Logged whatever the code, so a call passed on to a hook of the wrong kind would appear as an
  // extra entry.
  g_log.order.push_back("cbt");
  return CallNextHookEx(g_log.cbt, code, wp, lp);
}

LRESULT CALLBACK get_hook(int code, WPARAM removal, LPARAM lp) {
  auto* msg = reinterpret_cast<MSG*>(lp);
  if (code == HC_ACTION && msg->message >= WM_USER) {
    g_log.order.push_back(tag(removal == PM_REMOVE ? "get-remove" : "get-peek", msg->message, msg->wParam));
    // The tag above is built before this change, so the log shows the old value: 5 is logged and
    // 105 is received. A peek leaves the message alone, otherwise the later removal would add to
    // it a second time.
    if (removal == PM_REMOVE) msg->wParam += 100;  // what the caller receives
  }
  return CallNextHookEx(g_log.get, code, removal, lp);
}

HWND make_window() {
  // Registered once per process, because registering the same class name again fails and more than
  // one test makes a window.
  static ATOM atom = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = window_proc;
    c.lpszClassName = u"OvHookedWindow";
    return RegisterClassW(&c);
  }();
  EXPECT_NE(0, atom);
  return CreateWindowExW(0, u"OvHookedWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(UserHooks, SentMessagesPassTheCallWindowProcedureHooksNewestFirstAndPostedOnesDoNot) {
  g_log = Log{};
  HWND window = make_window();
  g_log.older = SetWindowsHookExW(WH_CALLWNDPROC, older_hook, nullptr, GetCurrentThreadId());
  g_log.cbt = SetWindowsHookExW(WH_CBT, cbt_hook, nullptr, GetCurrentThreadId());  // another kind between them
  g_log.newer = SetWindowsHookExW(WH_CALLWNDPROC, newer_hook, nullptr, 0);
  ASSERT_TRUE(g_log.older && g_log.cbt && g_log.newer);

  SendMessageW(window, kPing, 1, 0);
  EXPECT_EQ((std::vector<std::string>{"newer:40:1", "older:40:1", "proc:40:1"}), g_log.order);
  EXPECT_NE(0u, g_log.lastFromThisThread);

  g_log.order.clear();
  PostMessageW(window, kPing, 2, 0);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ((std::vector<std::string>{"proc:40:2"}), g_log.order);

  // From another thread the hooks run on this one, the receiving thread, marked as not its own.
  g_log.order.clear();
  // The send blocks until this thread has handled the message, so the loop below must run before
  // the join or both threads would wait for each other.
  std::thread sender([&] { SendMessageW(window, kPing, 3, 0); });
  // Three entries are newer, older and the window procedure. All are written on this thread, so
  // the log needs no lock.
  while (g_log.order.size() < 3) {
    // Peeking also delivers messages sent from other threads, without returning them; the 50 ms
    // limit lets the size be checked again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  sender.join();
  EXPECT_EQ((std::vector<std::string>{"newer:40:3", "older:40:3", "proc:40:3"}), g_log.order);
  EXPECT_EQ(0u, g_log.lastFromThisThread);
  EXPECT_EQ(GetCurrentThreadId(), g_log.hookThread);

  for (HHOOK h : {g_log.older, g_log.cbt, g_log.newer}) EXPECT_TRUE(UnhookWindowsHookEx(h));
  // The handle was already removed in the loop above, so a second removal fails.
  EXPECT_FALSE(UnhookWindowsHookEx(g_log.newer));
  g_log.order.clear();
  SendMessageW(window, kPing, 4, 0);
  EXPECT_EQ((std::vector<std::string>{"proc:40:4"}), g_log.order);
  DestroyWindow(window);
}

TEST(UserHooks, GetMessageHooksSeePeeksAndRemovalsAndMayChangeTheMessage) {
  g_log = Log{};
  HWND window = make_window();
  g_log.get = SetWindowsHookExW(WH_GETMESSAGE, get_hook, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, g_log.get);
  PostMessageW(window, kPing, 5, 0);
  MSG m;
  // The message stays in the queue, so the GetMessageW below meets the hook with it again.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, kPing, kPing, PM_NOREMOVE));
  EXPECT_EQ(5u, m.wParam);
  ASSERT_GT(GetMessageW(&m, nullptr, kPing, kPing), 0);
  EXPECT_EQ(105u, m.wParam);
  DispatchMessageW(&m);
  EXPECT_EQ((std::vector<std::string>{"get-peek:40:5", "get-remove:40:5", "proc:40:105"}), g_log.order);
  EXPECT_TRUE(UnhookWindowsHookEx(g_log.get));
  DestroyWindow(window);
}

TEST(UserHooks, KindsNotKeptAreRefused) {
  // Cleared so that the error checked below comes from the refused call.
  SetLastError(0);
  EXPECT_EQ(nullptr, SetWindowsHookExW(2 /* keyboard */, cbt_hook, nullptr, 0));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(nullptr, SetWindowsHookExW(WH_MOUSE, nullptr, nullptr, 0));
}

}  // namespace

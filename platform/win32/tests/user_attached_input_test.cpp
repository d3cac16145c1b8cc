// Two threads whose input is attached: focus and activation are one set, a window of the other
// thread may take the focus, and detaching gives each thread its own again.
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/user.h"
#include "win32/user_threads.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr UINT kAskFocus = WM_USER + 1;
constexpr UINT kAskActive = WM_USER + 2;

// Answers, on the window's own thread, what that thread sees as focus and active window.
LRESULT CALLBACK answering_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kAskFocus) return reinterpret_cast<LRESULT>(GetFocus());
  if (msg == kAskActive) return reinterpret_cast<LRESULT>(GetActiveWindow());
  return DefWindowProcW(h, msg, wp, lp);
}

HWND make_window() {
  static ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = answering_proc;
    wc.lpszClassName = u"OvAttachedInputWindow";
    return RegisterClassExW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"OvAttachedInputWindow", u"Test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

// A thread with a focused window of its own, answering messages until it is told to quit.
class Worker {
 public:
  Worker() : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this] {
      window = make_window();
      SetFocus(window);
      tid = GetCurrentThreadId();
      SetEvent(ready_);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      DestroyWindow(window);
    });
    WaitForSingleObject(ready_, INFINITE);
  }
  ~Worker() {
    PostThreadMessageW(tid, WM_QUIT, 0, 0);
    thread_.join();
    CloseHandle(ready_);
  }
  HWND seen(UINT question) const { return reinterpret_cast<HWND>(SendMessageW(window, question, 0, 0)); }

  HWND window = nullptr;
  DWORD tid = 0;

 private:
  HANDLE ready_;
  std::thread thread_;
};

}  // namespace

TEST(UserAttachedInput, FocusAndActivationAreSharedUntilDetached) {
  HWND mine = make_window();
  SetFocus(mine);
  Worker worker;
  const DWORD me = GetCurrentThreadId();

  // Apart: each thread has its own focus, and the other thread's window is refused.
  EXPECT_EQ(GetFocus(), mine);
  EXPECT_EQ(worker.seen(kAskFocus), worker.window);
  SetLastError(0);
  EXPECT_EQ(SetFocus(worker.window), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetFocus(), mine);

  // Attached: this thread sees the other's focus and activation, and what it sets the other sees.
  ASSERT_TRUE(AttachThreadInput(me, worker.tid, TRUE));
  EXPECT_EQ(GetFocus(), worker.window);
  EXPECT_EQ(GetActiveWindow(), worker.window);
  SetFocus(mine);
  EXPECT_EQ(GetFocus(), mine);
  EXPECT_EQ(worker.seen(kAskFocus), mine);
  EXPECT_EQ(worker.seen(kAskActive), mine);
  EXPECT_NE(SetFocus(worker.window), nullptr);
  EXPECT_EQ(GetFocus(), worker.window);
  SetFocus(mine);
  EXPECT_FALSE(AttachThreadInput(me, worker.tid, TRUE));  // attached already

  // Detached: each thread keeps what belongs to its own windows.
  ASSERT_TRUE(AttachThreadInput(me, worker.tid, FALSE));
  EXPECT_EQ(GetFocus(), mine);
  EXPECT_EQ(GetActiveWindow(), mine);
  EXPECT_EQ(worker.seen(kAskFocus), nullptr);
  EXPECT_EQ(SetFocus(worker.window), nullptr);
  EXPECT_FALSE(AttachThreadInput(me, worker.tid, FALSE));  // not attached any more
  DestroyWindow(mine);
}

TEST(UserAttachedInput, UnknownOrSameThreadsAreRefused) {
  Worker worker;
  const DWORD me = GetCurrentThreadId();
  for (DWORD other : {me, DWORD(0x7ffffff0)}) {
    SetLastError(0);
    EXPECT_FALSE(AttachThreadInput(me, other, TRUE)) << other;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(AttachThreadInput(DWORD(0x7ffffff0), worker.tid, TRUE));
}

// Sends with a time limit: the window's own thread answers at once; a message another thread has
// not taken in time is withdrawn and never arrives; one it has taken is waited for to its answer.
#include <windows.h>

#include <gtest/gtest.h>
#include <win32/send_timeout.h>

#include <atomic>
#include <thread>

namespace {

constexpr UINT kDouble = WM_USER + 1;
constexpr UINT kSlow = WM_USER + 2;
std::atomic<int> g_handled{0};
HANDLE g_taken = nullptr;
HANDLE g_release = nullptr;

LRESULT CALLBACK double_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDouble) {
    ++g_handled;
    return LRESULT(wParam * 2);
  }
  if (message == kSlow) {
    SetEvent(g_taken);
    WaitForSingleObject(g_release, INFINITE);
    return 77;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND make_window() {
  static ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = double_proc;
    wc.lpszClassName = u"OvSendTimeoutWindow";
    return RegisterClassExW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"OvSendTimeoutWindow", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(UserSendTimeout, AnswersInTimeOrWithdrawsTheMessageTheOtherThreadHasNotTaken) {
  g_handled = 0;
  HWND mine = make_window();
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(mine, kDouble, 4, 0, SMTO_ABORTIFHUNG, 100, &answer));
  EXPECT_EQ(answer, 8u);

  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr), go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND other = nullptr;
  std::atomic<WPARAM> firstSeen{0};
  std::thread worker([&] {
    other = make_window();
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);  // takes no message meanwhile
    MSG message;
    while (g_handled < 2 && GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == kDouble && !firstSeen) firstSeen = message.wParam;
      DispatchMessageW(&message);
    }
  });
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  answer = 99;
  EXPECT_FALSE(SendMessageTimeoutW(other, kDouble, 21, 0, SMTO_ABORTIFHUNG, 100, &answer));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  EXPECT_EQ(answer, 0u);
  SetEvent(go);
  PostMessageW(other, kDouble, 1, 0);
  worker.join();
  EXPECT_EQ(g_handled, 2);      // one here and the post there: the timed-out send never came
  EXPECT_EQ(firstSeen, 1u);
  EXPECT_FALSE(SendMessageTimeoutW(other, kDouble, 1, 0, SMTO_ABORTIFHUNG, 100, &answer));  // gone with its thread
  CloseHandle(ready);
  CloseHandle(go);
}

TEST(UserSendTimeout, AMessageTakenInTimeIsWaitedForPastTheLimit) {
  g_taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND other = nullptr;
  std::thread worker([&] {
    other = make_window();
    SetEvent(ready);
    MSG message;
    // Sent messages are handled inside the wait; the post ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != WM_USER + 9) DispatchMessageW(&message);
  });
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  // The handler holds the message until well after the limit has run out.
  std::thread releaser([] {
    WaitForSingleObject(g_taken, INFINITE);
    Sleep(400);
    SetEvent(g_release);
  });
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(other, kSlow, 0, 0, SMTO_NORMAL, 200, &answer));
  EXPECT_EQ(answer, 77u);
  PostMessageW(other, WM_USER + 9, 0, 0);
  worker.join();
  releaser.join();
  for (HANDLE h : {g_taken, g_release, ready}) CloseHandle(h);
}

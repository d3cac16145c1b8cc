// Sends with a time limit: the window's own thread answers at once; another thread that does not
// take its messages in time leaves the sender with ERROR_TIMEOUT and still gets the message later.
#include <windows.h>

#include <gtest/gtest.h>
#include <win32/send_timeout.h>

#include <atomic>
#include <thread>

namespace {

constexpr UINT kDouble = WM_USER + 1;
std::atomic<int> g_handled{0};

LRESULT CALLBACK double_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDouble) {
    ++g_handled;
    return LRESULT(wParam * 2);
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

TEST(UserSendTimeout, AnswersInTimeOrTimesOutAndTheMessageStillArrives) {
  HWND mine = make_window();
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(mine, kDouble, 4, 0, SMTO_ABORTIFHUNG, 100, &answer));
  EXPECT_EQ(answer, 8u);

  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr), go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND other = nullptr;
  std::thread worker([&] {
    other = make_window();
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);  // takes no message meanwhile
    MSG message;
    while (g_handled < 3 && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  answer = 99;
  EXPECT_FALSE(SendMessageTimeoutW(other, kDouble, 21, 0, SMTO_ABORTIFHUNG, 100, &answer));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  EXPECT_EQ(answer, 0u);
  SetEvent(go);
  // The late message is taken before the worker's own post ends its loop.
  PostMessageW(other, kDouble, 1, 0);
  worker.join();
  EXPECT_EQ(g_handled, 3);  // one here, the timed-out send and the post there
  EXPECT_FALSE(SendMessageTimeoutW(other, kDouble, 1, 0, SMTO_ABORTIFHUNG, 100, &answer));  // gone with its thread
  CloseHandle(ready);
  CloseHandle(go);
}

// Multimedia timers: an event set every period until the timer is killed, a one-shot call, and the
// requests refused.
#include "win32/kernel.h"
#include "win32/mm_timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Written by the callback on another thread while the test waits, hence atomic.
std::atomic<int> g_calls{0};
std::atomic<UINT> g_id{0};
HANDLE g_called = nullptr;
// Adds the user value, so a total of 3 shows both that the value arrived and that there was one
// call. The event is set last, so a test woken by it finds the id and the total already stored.
void count_call(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  g_id = id;
  g_calls += int(user);
  SetEvent(g_called);
}
}  // namespace

TEST(MultimediaTimers, PeriodicEventsOneShotCallsAndKilling) {
  HANDLE tick = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // With the event flag the callback argument carries an event handle, hence the cast.
  const MMRESULT periodic = timeSetEvent(5, 5, reinterpret_cast<LPTIMECALLBACK>(tick), 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(periodic, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(tick, INFINITE), WAIT_OBJECT_0);  // again and again
  EXPECT_EQ(timeKillEvent(periodic), MMRESULT(TIMERR_NOERROR));
  EXPECT_EQ(timeKillEvent(periodic), MMRESULT(MMSYSERR_INVALPARAM));
  // A tick from before the kill may still be pending in the auto-reset event and would look like a
  // late one.
  ResetEvent(tick);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(WaitForSingleObject(tick, 0), DWORD(WAIT_TIMEOUT));  // nothing after the kill
  CloseHandle(tick);

  g_called = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const MMRESULT once = timeSetEvent(1, 0, count_call, 3, TIME_ONESHOT);
  ASSERT_NE(once, 0u);
  EXPECT_EQ(WaitForSingleObject(g_called, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(g_calls, 3);
  EXPECT_EQ(g_id, once);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(g_calls, 3);  // once only
  // A one-shot timer's id can still be killed after it has fired.
  EXPECT_EQ(timeKillEvent(once), MMRESULT(TIMERR_NOERROR));
  CloseHandle(g_called);

  // A delay of zero and a missing callback are both refused with id 0.
  EXPECT_EQ(timeSetEvent(0, 0, count_call, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(5, 0, nullptr, 0, TIME_PERIODIC), 0u);
}

/*
 * Drives the process's clock through test mode, a hold and manual advances, and checks that
 * sleeps, timed waits, tick counts and the performance counter all follow it. The mode is shared
 * state: the first test restores the real clock through a destructor, and the second asserts on
 * entry that it is running. Where a second thread blocks, the test first waits until it is blocked
 * and only then signals the event or moves the clock.
 */
#include "win32/clock_hold.h"
#include "win32/kernel.h"

#include "kernel_waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Clock, TestModeSleepAndTimedWaitsMoveTheClockInsteadOfWaiting) {
  ovw::clock_set_test_mode(true);
  struct RealClockAfter {
    ~RealClockAfter() { ovw::clock_set_test_mode(false); }
  } realClockAfter;
  ULONGLONG t0 = GetTickCount64();
  uint64_t c0 = ovw::clock_now_ms();
  LARGE_INTEGER q0, q1, f;
  QueryPerformanceCounter(&q0);
  QueryPerformanceFrequency(&f);

  Sleep(10000);
  EXPECT_EQ(ovw::clock_now_ms() - c0, 10000u);
  EXPECT_EQ(GetTickCount64() - t0, 10000u);
  // The 32-bit tick count wraps, so the difference is taken in DWORD arithmetic, which stays right
  // across a wrap.
  EXPECT_EQ(DWORD(GetTickCount() - DWORD(t0)), 10000u);

  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(ev, 60000), WAIT_TIMEOUT);
  // The event was never set, so the wait uses up its whole timeout: 10000 + 60000 = 70000.
  EXPECT_EQ(ovw::clock_now_ms() - c0, 70000u);
  SetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 60000), WAIT_OBJECT_0);  // signalled: no time passes
  EXPECT_EQ(ovw::clock_now_ms() - c0, 70000u);
  ovw::clock_advance(500);
  QueryPerformanceCounter(&q1);
  // Multiplying by 1000 before dividing keeps the part below a second: 70000 ms plus the 500 just
  // added.
  EXPECT_EQ((q1.QuadPart - q0.QuadPart) * 1000 / f.QuadPart, 70500);

  // An untimed wait still blocks for real and ends when the object is signalled.
  std::thread waiter([ev] { EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0); });
  // Without this the event could be set first, and the wait would return without having blocked.
  await_waiters(ev, 1);
  SetEvent(ev);
  waiter.join();
  EXPECT_EQ(ovw::clock_now_ms() - c0, 70500u);
  CloseHandle(ev);
}

TEST(Clock, AdvancingTheRealClockEndsTimedWaitsThatItPasses) {
  ASSERT_FALSE(ovw::clock_test_mode());
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::thread waiter([ev] { EXPECT_EQ(WaitForSingleObject(ev, 3600 * 1000), WAIT_TIMEOUT); });
  // A wait begun after the advance would count its hour from the new time and really last that
  // long.
  await_waiters(ev, 1);
  ovw::clock_advance(3600 * 1000);
  waiter.join();
  CloseHandle(ev);
}

TEST(Clock, NeverRunsBackwardsAcrossModeChanges) {
  uint64_t a = ovw::clock_now_ms();
  ovw::clock_set_test_mode(true);
  ovw::clock_advance(100000);
  uint64_t b = ovw::clock_now_ms();
  EXPECT_GE(b, a + 100000);
  ovw::clock_set_test_mode(false);
  EXPECT_GE(ovw::clock_now_ms(), b);
  ovw::clock_set_test_mode(true);
  EXPECT_GE(ovw::clock_now_ms(), b);
}

TEST(Clock, AHeldClockMovesOnlyWhenTheTestAdvancesIt) {
  ovw::clock_set_test_mode(true);
  ovw::clock_hold(true);
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> ended{0};
  std::thread sleeper([&] {
    Sleep(1000);
    ended = 1;
    EXPECT_EQ(WaitForSingleObject(ev, 250), WAIT_TIMEOUT);
    ended = 2;
  });
  // The sleeper may already be in its sleep here; the held clock stands still, so the start is the
  // same either way.
  const uint64_t start = ovw::clock_now_ms();
  EXPECT_EQ(ovw::clock_await_deadline(), start + 1000);
  ovw::clock_advance(999);
  EXPECT_EQ(ended, 0);  // short of its deadline the sleep goes on
  ovw::clock_advance(1);
  EXPECT_EQ(ovw::clock_await_deadline(), start + 1250);  // the timed wait that follows
  EXPECT_EQ(ended, 1);
  ovw::clock_advance(250);
  sleeper.join();
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(ovw::clock_now_ms(), start + 1250);
  ovw::clock_hold(false);
  CloseHandle(ev);
}

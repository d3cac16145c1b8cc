#pragma once
// The test clock held in place: tests of a thread that waits with a time-out see the wait short of
// its limit without a sleep or a race.
#include "win32/clock.h"

namespace ovw {
// Test mode, held: the clock moves only by clock_advance, and a timed wait waits for it to pass
// its deadline instead of moving it there, so a test sees another thread's wait short of its limit.
void clock_hold(bool on);
// Held clock: waits until the thread (any thread for 0) waits for a deadline still ahead of the
// clock; the nearest such deadline.
uint64_t clock_await_deadline(DWORD threadId = 0);
}  // namespace ovw

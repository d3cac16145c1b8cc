#pragma once
// The one clock behind Sleep, GetTickCount, timers, timed waits and retries. In test mode a wait
// that would block for a time advances the clock at once instead, so a one-second pause or a
// ten-second retry costs a test nothing; waits for objects still end when the object is signalled.
#include "types.h"

#include <cstdint>

namespace ovw {
uint64_t clock_now_ms();             // milliseconds since the process started (or as advanced)
void clock_set_test_mode(bool on);
bool clock_test_mode();
void clock_advance(uint64_t ms);     // test mode: moves the clock and wakes timed waiters
void clock_sleep(uint64_t ms);       // Sleep: real sleep, or an advance in test mode
}  // namespace ovw

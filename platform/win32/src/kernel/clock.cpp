// The one clock of the stand-in. On the real clock it is the monotonic time since the process
// started, moved on by clock_advance; in test mode it stands still until something moves it, and a
// timed wait that would block moves it to the wait's deadline instead.
#include "win32/clock.h"
#include "win32/clock_hold.h"

#include "kernel_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace ovw {
namespace {

using Steady = std::chrono::steady_clock;

struct ClockState {
  Steady::time_point start = Steady::now();
  std::atomic<bool> test{false};
  std::atomic<int64_t> offsetMs{0};     // real clock: added to the elapsed time
  std::atomic<uint64_t> virtualMs{0};   // test mode: the clock itself
  std::atomic<bool> held{false};
  std::vector<std::condition_variable*> sleepers;  // under kernel_lock()
  std::vector<std::pair<uint64_t, DWORD>> heldWaits;  // held timed waits: deadline, thread
  std::condition_variable heldWaitBegun;
};

ClockState& state() {
  static ClockState* s = new ClockState;  // never destroyed: threads may still wait at exit
  return *s;
}

// The process start is taken when the library loads, not at the first question.
[[maybe_unused]] const bool g_started = (state(), true);

int64_t real_elapsed_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - state().start).count();
}

void wake_sleepers() {
  for (auto* cv : state().sleepers) cv->notify_all();
}

// Under kernel_lock().
void advance_to_locked(uint64_t deadline) {
  ClockState& s = state();
  if (s.virtualMs.load() < deadline) {
    s.virtualMs.store(deadline);
    wake_sleepers();
  }
}

}  // namespace

std::mutex& kernel_lock() {
  static std::mutex* m = new std::mutex;  // never destroyed, as the clock
  return *m;
}

uint64_t clock_now_ms() {
  ClockState& s = state();
  if (s.test.load()) return s.virtualMs.load();
  return uint64_t(real_elapsed_us() / 1000 + s.offsetMs.load());
}

uint64_t clock_now_us() {
  ClockState& s = state();
  if (s.test.load()) return s.virtualMs.load() * 1000;
  return uint64_t(real_elapsed_us() + s.offsetMs.load() * 1000);
}

void clock_set_test_mode(bool on) {
  std::lock_guard<std::mutex> lk(kernel_lock());
  ClockState& s = state();
  if (on == s.test.load()) return;
  // The clock goes on from where it stands in either direction, so it never runs backwards.
  if (on) {
    s.virtualMs.store(clock_now_ms());
    s.test.store(true);
  } else {
    s.offsetMs.store(int64_t(s.virtualMs.load()) - real_elapsed_us() / 1000);
    s.test.store(false);
  }
  wake_sleepers();
}

bool clock_test_mode() { return state().test.load(); }

void clock_hold(bool on) {
  std::lock_guard<std::mutex> lk(kernel_lock());
  state().held.store(on);
  wake_sleepers();  // waits that began unheld or held go on under the new rule
}

uint64_t clock_await_deadline(DWORD threadId) {
  std::unique_lock<std::mutex> lk(kernel_lock());
  ClockState& s = state();
  for (;;) {
    uint64_t nearest = kNoDeadline;
    for (const auto& [deadline, tid] : s.heldWaits)
      if (deadline > s.virtualMs.load() && (threadId == 0 || tid == threadId)) nearest = std::min(nearest, deadline);
    if (nearest != kNoDeadline) return nearest;
    s.heldWaitBegun.wait(lk);
  }
}

void clock_advance(uint64_t ms) {
  std::lock_guard<std::mutex> lk(kernel_lock());
  ClockState& s = state();
  if (s.test.load())
    s.virtualMs.fetch_add(ms);
  else
    s.offsetMs.fetch_add(int64_t(ms));
  wake_sleepers();
}

bool clock_wait_step(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, uint64_t deadline) {
  ClockState& s = state();
  uint64_t now = clock_now_ms();
  if (deadline != kNoDeadline && now >= deadline) return true;
  const bool held = deadline != kNoDeadline && s.test.load() && s.held.load();
  if (deadline != kNoDeadline && s.test.load() && !held) {
    advance_to_locked(deadline);
    return true;
  }
  s.sleepers.push_back(&cv);
  const std::pair<uint64_t, DWORD> heldWait{deadline, held ? current_thread_id() : 0};
  if (held) {
    s.heldWaits.push_back(heldWait);
    s.heldWaitBegun.notify_all();
  }
  if (deadline == kNoDeadline)
    cv.wait(lk);
  else
    // In slices, so a far deadline never overflows the library's time arithmetic.
    cv.wait_for(lk, std::chrono::milliseconds(std::min<uint64_t>(deadline - now, 3600000)));
  auto it = std::find(s.sleepers.begin(), s.sleepers.end(), &cv);
  if (it != s.sleepers.end()) s.sleepers.erase(it);
  if (held) {
    auto w = std::find(s.heldWaits.begin(), s.heldWaits.end(), heldWait);
    if (w != s.heldWaits.end()) s.heldWaits.erase(w);
  }
  return deadline != kNoDeadline && clock_now_ms() >= deadline;
}

void clock_sleep(uint64_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::unique_lock<std::mutex> lk(kernel_lock());
  uint64_t now = clock_now_ms();
  uint64_t deadline = ms >= kNoDeadline - now ? kNoDeadline - 1 : now + ms;
  std::condition_variable cv;
  clock_wait(lk, cv, deadline, [] { return false; });
}

}  // namespace ovw

// Multimedia timers, each on a thread of its own that sleeps until the next due time.
#include "win32/kernel.h"
#include "win32/mm_timers.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Timer {
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

struct Timers {
  std::mutex lock;
  std::map<UINT, std::shared_ptr<Timer>> running;
  UINT next = 1;
};

// Kept for the whole process: timer threads may still run while statics go.
Timers& timers() {
  static Timers* all = new Timers;
  return *all;
}

void fire(UINT id, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (flags & TIME_CALLBACK_EVENT_SET) SetEvent(reinterpret_cast<HANDLE>(callback));
  else if (flags & TIME_CALLBACK_EVENT_PULSE) PulseEvent(reinterpret_cast<HANDLE>(callback));
  else callback(id, 0, user, 0, 0);
}

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (delay == 0 || !callback) return 0;
  auto timer = std::make_shared<Timer>();
  Timers& all = timers();
  std::lock_guard<std::mutex> hold(all.lock);
  const UINT id = all.next++;
  if (all.next == 0) all.next = 1;
  timer->thread = std::thread([timer, id, delay, callback, user, flags] {
    auto due = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> held(timer->lock);
    for (;;) {
      due += std::chrono::milliseconds(delay);
      if (timer->wake.wait_until(held, due, [&] { return timer->stop; })) return;
      fire(id, callback, user, flags);
      if (!(flags & TIME_PERIODIC)) return;
    }
  });
  all.running.emplace(id, timer);
  return id;
}

MMRESULT timeKillEvent(UINT id) {
  std::shared_ptr<Timer> timer;
  {
    Timers& all = timers();
    std::lock_guard<std::mutex> hold(all.lock);
    auto it = all.running.find(id);
    if (it == all.running.end()) return MMSYSERR_INVALPARAM;
    timer = it->second;
    all.running.erase(it);
  }
  if (timer->thread.get_id() == std::this_thread::get_id()) {
    // From the callback: the timer thread holds its lock around the call.
    timer->stop = true;
    timer->thread.detach();
    return TIMERR_NOERROR;
  }
  {
    // Taken while the thread is between calls, so no call is under way once this is set.
    std::lock_guard<std::mutex> hold(timer->lock);
    timer->stop = true;
  }
  timer->wake.notify_all();
  timer->thread.join();
  return TIMERR_NOERROR;
}

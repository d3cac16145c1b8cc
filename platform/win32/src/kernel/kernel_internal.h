#pragma once
// Machinery shared by the kernel objects, the clock and the later layers that wait on either (the
// window layer's message queues and timers). One lock guards every waitable object and the clock's
// list of sleepers, so a wait for several objects sees and takes them in one step.
#include "handles.h"
#include "win32/types.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ovw {

std::mutex& kernel_lock();

// ---- Clock ------------------------------------------------------------------------------------
constexpr uint64_t kNoDeadline = UINT64_MAX;

// Blocks on cv (with lk, which holds kernel_lock()) until done() is true or the clock reaches
// deadline (clock milliseconds; kNoDeadline waits only for done). Whoever makes done() true
// notifies cv under the lock. In test mode a deadline that done() does not beat is reached at once
// by moving the clock to it. Returns done().
template <class Done>
bool clock_wait(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, uint64_t deadline,
                Done done);
// Non-template core of clock_wait: registers cv to be woken when the clock is moved, waits once
// (until notified or the deadline on the real clock), and reports whether the deadline has passed.
bool clock_wait_step(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, uint64_t deadline);
uint64_t clock_now_us();

template <class Done>
bool clock_wait(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, uint64_t deadline,
                Done done) {
  while (!done()) {
    if (clock_wait_step(lk, cv, deadline)) return done();
  }
  return true;
}

// ---- Waitable objects -------------------------------------------------------------------------
struct WaitBlock;

struct Waitable : Object {
  using Object::Object;
  // Both run under kernel_lock(). ready: whether a wait by thread tid would be satisfied now.
  // take: the wait's side effect (an auto-reset event resets, a semaphore counts down, a mutex
  // becomes owned); returns true when it took an abandoned mutex.
  virtual bool ready(DWORD tid) const = 0;
  virtual bool take(DWORD tid) = 0;
  std::vector<WaitBlock*> waiters;  // in the order they began to wait
};

// Called under kernel_lock() after an object became signalled: satisfies the waiters it can, in
// the order they began to wait.
void kernel_signal(Waitable& obj);

// The calling thread's id (GetCurrentThreadId) without going through the public call.
DWORD current_thread_id();

// The calling thread's record when h is its pseudo handle (GetCurrentThread), else null.
std::shared_ptr<Waitable> thread_waitable(HANDLE h);

// A thread ends: the mutexes it still owns become abandoned (under kernel_lock()).
void abandon_mutexes_of(DWORD tid);

// ---- Closing ----------------------------------------------------------------------------------
// An area whose handles need more than forgetting the handle (flushing, reporting a close error)
// registers a hook for its kind; CloseHandle then calls it and returns its result. Kinds without a
// hook that CloseHandle accepts (events, mutexes, semaphores, threads, processes, files, file
// mappings) are closed by forgetting the handle; the object's destructor releases what it holds.
using CloseHook = BOOL (*)(HANDLE h);
void kernel_set_close_hook(ObjKind kind, CloseHook hook);

}  // namespace ovw

// Threads on POSIX threads. Every thread, also one the stand-in did not start, has a thread record
// (its id, priority and exit code); a thread started here is also a waitable object that becomes
// signalled when the thread ends, by returning or through ExitThread.
#include "win32/kernel.h"

#include "kernel_internal.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace ovw {
namespace {

// The platform's pseudo handle of the calling thread; never a value of the handle table.
HANDLE current_thread_pseudo() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

DWORD next_thread_id() {
  // Multiples of four, as the platform's, and never 0 (which callers use for "no thread").
  static std::atomic<DWORD> next{1};
  return next.fetch_add(1) * 4;
}

struct ThreadObj : Waitable {
  ThreadObj() : Waitable(ObjKind::Thread), id(next_thread_id()) {}
  bool ready(DWORD) const override { return ended; }
  bool take(DWORD) override { return false; }

  const DWORD id;
  // Under kernel_lock():
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
  DWORD suspendCount = 0;
  std::condition_variable resumed;

  // Set before the thread starts, read by the thread itself.
  void (*start)(void*) = nullptr;
  unsigned (*startEx)(void*) = nullptr;
  LPTHREAD_START_ROUTINE startWin = nullptr;
  void* arg = nullptr;
  uintptr_t selfHandle = 0;  // closed when the thread ends (threads of _beginthread)
  DWORD result = 0;          // what the thread returned or gave to ExitThread
};

void thread_end(ThreadObj& t) {
  uintptr_t autoClose = 0;
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    if (t.ended) return;
    t.ended = true;
    t.exitCode = t.result;
    abandon_mutexes_of(t.id);
    kernel_signal(t);
    autoClose = t.selfHandle;
  }
  if (autoClose) handle_remove(autoClose);
}

// The record of the process's first thread once its slot is gone: that thread's thread-local
// objects are destroyed as the process exits, before the static objects of the program and of its
// modules, whose destructors may still wait (a module stopping its worker) and so ask who calls.
std::shared_ptr<ThreadObj>* g_exitingRecord = nullptr;
thread_local bool t_slotGone = false;

// The calling thread's record; its destructor runs when the thread ends, however it ends.
struct ThreadSlot {
  std::shared_ptr<ThreadObj> self;
  ~ThreadSlot() {
    if (!self) return;
    thread_end(*self);
    t_slotGone = true;
    if (getpid() == gettid()) g_exitingRecord = new std::shared_ptr<ThreadObj>(std::move(self));
  }
};
thread_local ThreadSlot t_slot;

std::shared_ptr<ThreadObj>& current() {
  if (t_slotGone && g_exitingRecord && getpid() == gettid()) return *g_exitingRecord;
  if (!t_slot.self) t_slot.self = std::make_shared<ThreadObj>();
  return t_slot.self;
}

std::shared_ptr<ThreadObj> thread_of(HANDLE h) {
  if (h == current_thread_pseudo()) return current();
  auto t = handle_get<ThreadObj>(h, ObjKind::Thread);
  if (!t) SetLastError(ERROR_INVALID_HANDLE);
  return t;
}

void* thread_entry(void* p) {
  auto* holder = static_cast<std::shared_ptr<ThreadObj>*>(p);
  std::shared_ptr<ThreadObj> t = std::move(*holder);
  delete holder;
  t_slot.self = t;
  {
    std::unique_lock<std::mutex> lk(kernel_lock());
    t->resumed.wait(lk, [&] { return t->suspendCount == 0; });
  }
  if (t->start) {
    t->start(t->arg);
    t->result = 0;
  } else if (t->startEx) {
    t->result = t->startEx(t->arg);
  } else {
    t->result = t->startWin(t->arg);
  }
  return nullptr;  // the slot's destructor ends the record
}

size_t default_stack_size() {
  static const size_t size = [] {
    pthread_attr_t a;
    size_t s = 0;
    pthread_attr_init(&a);
    pthread_attr_getstacksize(&a, &s);
    pthread_attr_destroy(&a);
    return s;
  }();
  return size;
}

// Starts a thread; returns its handle value, or 0 with errno set.
uintptr_t start_thread(std::shared_ptr<ThreadObj> t, size_t stackSize, bool suspended, bool autoClose) {
  t->suspendCount = suspended ? 1 : 0;
  uintptr_t h = handle_insert(t);
  if (!h) {
    errno = EAGAIN;
    return 0;
  }
  if (autoClose) t->selfHandle = h;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // A smaller stack than the host's default is never taken: the platform's own minimum is larger
  // than what callers ask for, and the sanitizers need room.
  if (stackSize > default_stack_size()) pthread_attr_setstacksize(&attr, stackSize);
  pthread_t tid;
  auto* holder = new std::shared_ptr<ThreadObj>(t);
  int rc = pthread_create(&tid, &attr, thread_entry, holder);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete holder;
    handle_remove(h);
    errno = rc;
    return 0;
  }
  return h;
}

}  // namespace

DWORD current_thread_id() { return current()->id; }

std::shared_ptr<Waitable> thread_waitable(HANDLE h) {
  if (h == current_thread_pseudo()) return current();
  return nullptr;
}

}  // namespace ovw

using namespace ovw;

uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg) {
  if (!start) {
    errno = EINVAL;
    return uintptr_t(-1);
  }
  auto t = std::make_shared<ThreadObj>();
  t->start = start;
  t->arg = arg;
  uintptr_t h = start_thread(t, stackSize, false, true);
  return h ? h : uintptr_t(-1);
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* arg, unsigned initFlag,
                         unsigned* threadId) {
  if (!start) {
    errno = EINVAL;
    return 0;
  }
  auto t = std::make_shared<ThreadObj>();
  t->startEx = start;
  t->arg = arg;
  uintptr_t h = start_thread(t, stackSize, (initFlag & CREATE_SUSPENDED) != 0, false);
  if (h && threadId) *threadId = t->id;
  return h;
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID arg,
                    DWORD flags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto t = std::make_shared<ThreadObj>();
  t->startWin = start;
  t->arg = arg;
  uintptr_t h = start_thread(t, stackSize, (flags & CREATE_SUSPENDED) != 0, false);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = t->id;
  return handle_of<HANDLE>(h);
}

void ExitThread(DWORD exitCode) {
  current()->result = exitCode;
  // Unwinds the thread's stack (destructors run) and ends it; the slot's destructor then signals it.
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode) {
  auto t = thread_of(h);
  if (!t) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(kernel_lock());
  *exitCode = t->exitCode;
  return TRUE;
}

DWORD ResumeThread(HANDLE h) {
  auto t = thread_of(h);
  if (!t) return DWORD(-1);
  std::lock_guard<std::mutex> lk(kernel_lock());
  DWORD previous = t->suspendCount;
  if (t->suspendCount > 0 && --t->suspendCount == 0) t->resumed.notify_all();
  return previous;
}

BOOL SetThreadPriority(HANDLE h, int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  auto t = thread_of(h);
  if (!t) return FALSE;
  std::lock_guard<std::mutex> lk(kernel_lock());
  t->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE h) {
  auto t = thread_of(h);
  if (!t) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> lk(kernel_lock());
  return t->priority;
}

DWORD GetCurrentThreadId() { return current_thread_id(); }

HANDLE GetCurrentThread() { return current_thread_pseudo(); }

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

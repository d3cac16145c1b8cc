/*
 * Threads are tested from start to end here, with their exit codes, suspension, priority and
 * per-thread state, followed by critical sections and the Interlocked calls. A thread that must be
 * seen running is held at the go event of a ThreadRun until the test has looked at it. Results
 * that a thread leaves behind are read only after a wait on its handle or a join.
 */
#include "win32/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>
#include <set>
#include <thread>
#include <vector>

namespace {

// Shared by the test and its thread, so it must outlive the thread. The test sets code before the
// start and reads seenId after the end.
struct ThreadRun {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD seenId = 0;
  DWORD code = 0;
  ~ThreadRun() { CloseHandle(go); }
};

DWORD body(ThreadRun* r) {
  WaitForSingleObject(r->go, INFINITE);
  r->seenId = GetCurrentThreadId();
  return r->code;
}

// Its destructor sets the flag, so the flag shows whether the stack was unwound.
struct ExitFlag {
  bool* set;
  ~ExitFlag() { *set = true; }
};

bool g_unwound = false;
void deep_exit(DWORD code) {
  ExitFlag f{&g_unwound};
  // Nothing after this call runs; f is destroyed only because ExitThread unwinds the stack on its
  // way out.
  ExitThread(code);
}

}  // namespace

TEST(Threads, RunEndSignalAndReportTheirExitCode) {
  struct Start {
    const char* name;
    HANDLE (*start)(ThreadRun*, DWORD*);
  };
  // Both ways to start a thread are brought to one signature, so that the same checks run on each.
  const Start starts[] = {
      {"CreateThread",
       [](ThreadRun* r, DWORD* id) {
         return CreateThread(nullptr, 0, [](LPVOID p) { return body(static_cast<ThreadRun*>(p)); }, r, 0, id);
       }},
      {"_beginthreadex",
       [](ThreadRun* r, DWORD* id) {
         // _beginthreadex writes an unsigned, not a DWORD, so the id goes through a variable of
         // its own.
         unsigned uid = 0;
         auto h = _beginthreadex(nullptr, 0, [](void* p) -> unsigned { return body(static_cast<ThreadRun*>(p)); }, r, 0,
                                 &uid);
         *id = uid;
         return reinterpret_cast<HANDLE>(h);
       }},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.name);
    ThreadRun r;
    r.code = 1234;
    DWORD id = 0;
    HANDLE h = s.start(&r, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    // The thread is still held at go, so it has no exit code yet and its handle is not signalled.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    SetEvent(r.go);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 1234u);
    // The id given out at the start is the one the thread sees for itself.
    EXPECT_EQ(r.seenId, id);
    EXPECT_TRUE(CloseHandle(h));
  }
}

TEST(Threads, ExitThreadEndsTheThreadFromDeepInsideAndUnwinds) {
  HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
    deep_exit(77);
    // Never reached: the exit code below is 77, not 1.
    return 1;
  }, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(h, &code);
  EXPECT_EQ(code, 77u);
  EXPECT_TRUE(g_unwound);
  CloseHandle(h);

  h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, [](void*) -> unsigned { _endthreadex(5); }, nullptr, 0, nullptr));
  ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  GetExitCodeThread(h, &code);
  EXPECT_EQ(code, 5u);
  CloseHandle(h);
}

TEST(Threads, ASuspendedThreadStartsOnResume) {
  std::atomic<bool> ran{false};
  HANDLE h = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
    static_cast<std::atomic<bool>*>(p)->store(true);
    return 0;
  }, &ran, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(ran);
  // ResumeThread returns the suspend count from before the call: 1 here, 0 once the thread has
  // run, and -1 for a closed handle.
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ResumeThread(h), 0u);
  CloseHandle(h);
  EXPECT_EQ(ResumeThread(h), DWORD(-1));
}

TEST(Threads, BeginthreadHandleClosesItselfWhenTheThreadEnds) {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  uintptr_t h = _beginthread([](void* p) { SetEvent(static_cast<HANDLE>(p)); }, 0, done);
  ASSERT_NE(h, uintptr_t(-1));
  ASSERT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
  // The event is set while the thread is still running, so its handle can stay valid a little
  // longer. The loop asks until the handle is gone; the test never closes it.
  DWORD code;
  while (GetExitCodeThread(reinterpret_cast<HANDLE>(h), &code)) std::this_thread::yield();
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(done);
  // Without a function to run, the two calls fail with different values: -1 here, 0 from
  // _beginthreadex.
  EXPECT_EQ(_beginthread(nullptr, 0, nullptr), uintptr_t(-1));
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
}

TEST(Threads, PriorityIsRecordedPerThread) {
  HANDLE self = GetCurrentThread();
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
  for (int p : {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL}) {
    EXPECT_TRUE(SetThreadPriority(self, p));
    EXPECT_EQ(GetThreadPriority(self), p);
  }
  // 3 lies between the highest ordinary level and time critical, and is not a level of its own.
  EXPECT_FALSE(SetThreadPriority(self, 3));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A new thread starts at normal priority, although the thread that made it was last set to time
  // critical.
  std::thread([] { EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL); }).join();

  // Suspended, so that it cannot end before its priority has been set and read.
  HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
  EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(h);
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Threads, IdsAndLastErrorsArePerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::set<DWORD> ids{GetCurrentThreadId()};
  std::vector<std::thread> ts;
  // Sized in advance, so each thread writes its own element and the vector never moves.
  std::vector<DWORD> got(4);
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([i, &got] {
      // A new thread starts without an error; the ERROR_ACCESS_DENIED set above stays with the
      // first thread.
      EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
      SetLastError(DWORD(100 + i));
      got[i] = GetCurrentThreadId();
      EXPECT_EQ(GetCurrentThreadId(), got[i]);
      EXPECT_EQ(GetLastError(), DWORD(100 + i));
    });
  for (auto& t : ts) t.join();
  ids.insert(got.begin(), got.end());
  // The first thread's id and four others, all different.
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids.count(0), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
}

namespace {
CRITICAL_SECTION g_cs;  // a global record, as the system keeps them
long g_counted = 0;
}  // namespace

// A module's static object that stops its worker as the process exits: it runs after the first
// thread's own thread-local objects are gone, and still waits and knows which thread it is on.
TEST(Threads, StaticObjectsWaitOnTheFirstThreadAsTheProcessExits) {
  EXPECT_EXIT(
      {
        struct Stopper {
          HANDLE worker = nullptr;
          DWORD id = 0;
          ~Stopper() {
            // The limit of five seconds turns a wait that never ends into a failure instead of a
            // hang.
            const bool waited = WaitForSingleObject(worker, 5000) == WAIT_OBJECT_0;
            // _exit ends the process at once, so its 3 or 4 replaces the 0 given to std::exit.
            _exit(waited && GetCurrentThreadId() == id ? 3 : 4);
          }
        };
        static Stopper stopper;
        stopper.id = GetCurrentThreadId();
        stopper.worker = CreateThread(nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, nullptr);
        std::exit(0);
      },
      testing::ExitedWithCode(3), "");
}

TEST(CriticalSections, RecursiveForTheOwnerExclusiveForOthers) {
  InitializeCriticalSection(&g_cs);
  EnterCriticalSection(&g_cs);
  EXPECT_TRUE(TryEnterCriticalSection(&g_cs));
  // Tried from another thread, as the owner itself would get in again.
  std::thread([] { EXPECT_FALSE(TryEnterCriticalSection(&g_cs)); }).join();
  LeaveCriticalSection(&g_cs);
  std::thread([] { EXPECT_FALSE(TryEnterCriticalSection(&g_cs)); }).join();  // still held once
  LeaveCriticalSection(&g_cs);

  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([] {
      for (int n = 0; n < 10000; ++n) {
        EnterCriticalSection(&g_cs);
        // Reading and writing are separate steps, so counts would be lost if two threads were
        // inside together. Four threads of 10000 rounds must give exactly 40000.
        long v = g_counted;
        g_counted = v + 1;
        LeaveCriticalSection(&g_cs);
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(g_counted, 40000);
  DeleteCriticalSection(&g_cs);
}

TEST(Interlocked, ReturnValuesAndAtomicity) {
  volatile LONG v = 5;
  // Increment and decrement return the new value; the exchanges, the add and the compare return
  // the old one, so adding -4 to 9 returns 9 and leaves 5.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, -4), 9);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 7, 4), 5);  // no match: unchanged
  EXPECT_EQ(v, 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 7, 5), 5);
  EXPECT_EQ(v, 7);
  v = 0x7fffffff;
  EXPECT_EQ(InterlockedIncrement(&v), LONG(0x80000000u));  // 32-bit wrap, as LONG

  int a = 0, b = 0;
  PVOID volatile p = &a;
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  // p holds &b, not the expected &a, so nothing is stored and the current value comes back.
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
  EXPECT_EQ(p, &a);

  volatile LONG counter = 0;
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([&] {
      for (int n = 0; n < 10000; ++n) InterlockedIncrement(&counter);
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 40000);
}

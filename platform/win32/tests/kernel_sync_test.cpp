/*
 * Events, mutexes and semaphores are tested here through waits on one or several handles, through
 * names and through CloseHandle. Many checks poll with a timeout of 0, which reports the state at
 * once but also takes whatever a successful wait consumes, so the order of the polls matters.
 * Where a blocked thread is needed, waiters_on starts it and await_waiters comes before the
 * signal, so that the signal meets threads already waiting. Handles gathers the handles of a test
 * and closes them at its end.
 */
#include "win32/kernel.h"
#include "win32/heap.h"

#include "kernel_waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Closing in the destructor also covers a test that an ASSERT leaves early.
struct Handles {
  std::vector<HANDLE> v;
  // Hands h back so that a create call can be wrapped in place. A null handle is reported as a
  // failure, but the test goes on with it.
  HANDLE add(HANDLE h) {
    EXPECT_NE(h, nullptr);
    v.push_back(h);
    return h;
  }
  ~Handles() {
    for (HANDLE h : v) CloseHandle(h);
  }
};

HANDLE event(Handles& hs, bool manual, bool initial) { return hs.add(CreateEventW(nullptr, manual, initial, nullptr)); }

// Starts `count` threads that each wait for h and then count themselves in `woken`.
std::vector<std::thread> waiters_on(HANDLE h, int count, std::atomic<int>& woken) {
  std::vector<std::thread> ts;
  // Each thread has its own copy of h but shares woken, so the caller must join them all before
  // its counter goes out of scope.
  for (int i = 0; i < count; ++i)
    ts.emplace_back([h, &woken] {
      EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
      ++woken;
    });
  return ts;
}

}  // namespace

TEST(Events, AutoResetReleasesOneWaiterPerSignalManualResetStays) {
  Handles hs;
  HANDLE autoEv = event(hs, false, true);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);  // the wait reset it

  HANDLE manual = event(hs, true, false);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  std::atomic<int> woken{0};
  auto ts = waiters_on(autoEv, 2, woken);
  // Both threads must be blocked before the signals. An auto-reset event with no waiter holds one
  // signal at most, so a second SetEvent could be lost and a join would never return.
  await_waiters(autoEv, 2);
  SetEvent(autoEv);
  SetEvent(autoEv);  // one signal per waiter: both go, none is lost
  for (auto& t : ts) t.join();
  EXPECT_EQ(woken, 2);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
}

TEST(Events, PulseReleasesOnlyTheThreadsWaitingNow) {
  struct Case {
    bool manual;
    int released;
  };
  // A pulse frees all 3 waiters of a manual-reset event, but just 1 of an auto-reset one.
  for (Case c : {Case{true, 3}, Case{false, 1}}) {
    SCOPED_TRACE(c.manual ? "manual reset" : "auto reset");
    Handles hs;
    HANDLE ev = event(hs, c.manual, false);
    ASSERT_TRUE(PulseEvent(ev));  // nobody waits: nothing stays signalled
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);

    std::atomic<int> woken{0};
    auto ts = waiters_on(ev, 3, woken);
    await_waiters(ev, 3);
    ASSERT_TRUE(PulseEvent(ev));
    // The released threads are no longer among the waiters; the others still wait.
    {
      // The list of waiters is read under the kernel lock, and the inner block gives the lock up
      // before the test goes on to wait and signal.
      std::lock_guard<std::mutex> lk(ovw::kernel_lock());
      auto obj = std::dynamic_pointer_cast<ovw::Waitable>(ovw::handle_lookup(reinterpret_cast<uintptr_t>(ev)));
      // Manual reset leaves 3 - 3 = 0 waiters, auto reset 3 - 1 = 2.
      EXPECT_EQ(obj->waiters.size(), size_t(3 - c.released));
    }
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    SetEvent(ev);
    // Two threads are still blocked on the auto-reset event and each signal frees one, so the
    // joins below need this second call.
    if (!c.manual) SetEvent(ev);
    for (auto& t : ts) t.join();
    EXPECT_EQ(woken, 3);
  }
}

TEST(Mutexes, OwnershipIsRecursiveAndOnlyTheOwnerReleases) {
  Handles hs;
  // TRUE makes this thread the owner at once: held once here, twice after the next wait, so it
  // takes two releases before another thread can have it.
  HANDLE m = hs.add(CreateMutexW(nullptr, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner takes it again
  // Ownership belongs to a thread, so the refusal can only be seen from another one. Its last
  // error is its own too and must be read inside it.
  std::thread([m] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
  }).join();
  EXPECT_TRUE(ReleaseMutex(m));
  std::thread([m] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT); }).join();  // still held once
  EXPECT_TRUE(ReleaseMutex(m));
  // Two holds, two releases: a third finds no owner and fails as it would for a stranger.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
  std::thread([m] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  }).join();
}

TEST(Mutexes, AMutexItsOwnerLeftIsAbandonedToTheNextWaiter) {
  Handles hs;
  HANDLE m = hs.add(CreateMutexW(nullptr, FALSE, nullptr));
  HANDLE other = event(hs, true, false);
  // This thread takes the mutex and ends without releasing it, which is what abandons it.
  std::thread([m] { EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0); }).join();
  // Reported once, to the wait that takes it, which then owns it.
  HANDLE both[] = {other, m};
  // The mutex is at index 1 and the event at index 0 is not signalled, hence WAIT_ABANDONED_0 + 1.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_ABANDONED_0 + 1);
  // A repeated take by the new owner reports plain success. The mutex is now held twice, so two
  // releases follow.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));

  // A thread already waiting is handed the abandoned mutex when the owner ends.
  HANDLE taken = event(hs, true, false), finish = event(hs, true, false);
  std::thread owner([&] {
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    SetEvent(taken);
    WaitForSingleObject(finish, INFINITE);
  });
  // The waiter may start only once the owner has the mutex, or it could take it first and see no
  // abandonment.
  ASSERT_EQ(WaitForSingleObject(taken, INFINITE), WAIT_OBJECT_0);
  std::thread waiter([m] {
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(m));
  });
  // The waiter has to be blocked before finish lets the owner end, so that the hand-over goes to a
  // waiting thread.
  await_waiters(m, 1);
  SetEvent(finish);
  owner.join();
  waiter.join();
}

TEST(Semaphores, CountAndMaximum) {
  Handles hs;
  // Starts at 2 of at most 3, so two polls succeed and the third times out.
  HANDLE s = hs.add(CreateSemaphoreW(nullptr, 2, 3, nullptr));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // The count goes from 0 to 3, the maximum, and previous receives the 0 from before.
  EXPECT_TRUE(ReleaseSemaphore(s, 3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));  // beyond the maximum: nothing changes
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
  // Exactly three takes succeed, so the refused release added nothing.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  struct Bad {
    LONG initial, maximum;
  };
  // A negative start, a start above the maximum, and a maximum of 0.
  for (Bad b : {Bad{-1, 1}, Bad{2, 1}, Bad{0, 0}}) {
    EXPECT_EQ(CreateSemaphoreW(nullptr, b.initial, b.maximum, nullptr), nullptr) << b.initial << "/" << b.maximum;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }

  // Released counts go to waiting threads first.
  std::atomic<int> woken{0};
  auto ts = waiters_on(s, 2, woken);
  await_waiters(s, 2);
  EXPECT_TRUE(ReleaseSemaphore(s, 2, nullptr));
  for (auto& t : ts) t.join();
  EXPECT_EQ(woken, 2);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
}

TEST(Waits, WaitAnyGivesTheLowestSignalledIndexWaitAllTakesAllOrNothing) {
  Handles hs;
  // All three reset themselves when taken. With b and c signalled, the three polls below give
  // index 1, then index 2, then a timeout.
  HANDLE a = event(hs, false, false), b = event(hs, false, true), c = event(hs, false, true);
  HANDLE set[] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_TIMEOUT);

  SetEvent(b);
  SetEvent(c);
  // a is not signalled: the wait times out and must not have taken b or c.
  EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  // The poll just above took b, so it is signalled again; c still is, and only a is missing for
  // the wait on all.
  SetEvent(b);

  std::thread all([&] { EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, INFINITE), WAIT_OBJECT_0); });
  await_waiters(a, 1);
  SetEvent(a);
  all.join();
  for (HANDLE h : set) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);  // all three were taken
}

TEST(Waits, BadArgumentsFail) {
  Handles hs;
  // Signalled and manual reset, so a wait on it would succeed: the failures below come from the
  // arguments alone.
  HANDLE ev = event(hs, true, true);
  HANDLE heap = HeapCreate(0, 0, 0);
  HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  struct Case {
    std::vector<HANDLE> handles;
    BOOL all;
    DWORD error;
  };
  // The same handle twice is refused only when waiting for all; the wait for any of them, after
  // the loop, succeeds with index 0.
  const Case cases[] = {
      {{nullptr}, FALSE, ERROR_INVALID_HANDLE},
      {{INVALID_HANDLE_VALUE}, FALSE, ERROR_INVALID_HANDLE},
      {{closed}, FALSE, ERROR_INVALID_HANDLE},
      {{ev, heap}, FALSE, ERROR_INVALID_HANDLE},  // not a waitable object
      {{ev, ev}, TRUE, ERROR_INVALID_PARAMETER},
      {{}, FALSE, ERROR_INVALID_PARAMETER},
      {std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, ev), FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared so that a code left by the case before cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(DWORD(c.handles.size()), c.handles.data(), c.all, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error) << c.handles.size();
  }
  HANDLE twice[] = {ev, ev};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  HeapDestroy(heap);
}

TEST(Names, ANameSharesTheObjectWithinTheProcess) {
  Handles hs;
  HANDLE first = hs.add(CreateEventW(nullptr, TRUE, FALSE, u"Local\\ovtest"));
  // Success must set the last error too, since it is what tells a new object from one that already
  // had the name.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE second = hs.add(CreateEventW(nullptr, TRUE, TRUE, u"Local\\ovtest"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_NE(first, second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);  // the initial state of the second call is not applied
  SetEvent(second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  // The name belongs to an event, so a mutex cannot be made under it.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Local\\ovtest"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

namespace {
int g_hookCalls = 0;
// A close hook takes over the whole close, so it removes the handle from the table itself.
BOOL counting_close(HANDLE h) {
  ++g_hookCalls;
  return ovw::handle_remove(reinterpret_cast<uintptr_t>(h));
}
// FileLike and KeyLike carry nothing but their kind, which is what CloseHandle chooses by.
struct FileLike : ovw::Object {
  FileLike() : Object(ovw::ObjKind::File) {}
};
struct KeyLike : ovw::Object {
  KeyLike() : Object(ovw::ObjKind::RegKey) {}
};
}  // namespace

TEST(CloseHandle, ClosesKernelObjectsOnceAndDispatchesByKind) {
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(ev));
  EXPECT_FALSE(CloseHandle(ev));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(ev));
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));

  // Kinds with calls of their own are not closed here.
  HANDLE key = ovw::handle_of<HANDLE>(ovw::handle_insert(std::make_shared<KeyLike>()));
  EXPECT_FALSE(CloseHandle(key));
  EXPECT_TRUE(ovw::handle_lookup(reinterpret_cast<uintptr_t>(key)));

  HANDLE plain = ovw::handle_of<HANDLE>(ovw::handle_insert(std::make_shared<FileLike>()));
  // Without a hook for its kind, a File object is closed by the default path.
  EXPECT_TRUE(CloseHandle(plain));
  ovw::kernel_set_close_hook(ovw::ObjKind::File, counting_close);
  HANDLE hooked = ovw::handle_of<HANDLE>(ovw::handle_insert(std::make_shared<FileLike>()));
  EXPECT_TRUE(CloseHandle(hooked));
  // The handle is already gone, so the second close fails without reaching the hook and the count
  // stays at 1.
  EXPECT_FALSE(CloseHandle(hooked));
  EXPECT_EQ(g_hookCalls, 1);
  // The hook is registered for the kind, not for one handle, so it would also serve files closed
  // by later tests.
  ovw::kernel_set_close_hook(ovw::ObjKind::File, nullptr);
}

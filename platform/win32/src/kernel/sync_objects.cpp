// Events, mutexes, semaphores and the waits on them. A signal hands the object to the threads
// already waiting, in the order they began to wait, before anyone else can take it; that is what
// makes PulseEvent release exactly the threads waiting at that moment.
#include "win32/clock.h"
#include "win32/kernel.h"

#include "kernel_internal.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_map>

namespace ovw {

// Keeps waitable objects and the threads blocked on them under one kernel_lock(). A waiting thread
// describes its wait in a WaitBlock on its own stack, tries to satisfy it at once, and otherwise
// queues a pointer to it on each object. A call that changes an object's state then runs
// kernel_signal, which takes the objects on behalf of the queued thread, stores the result,
// unqueues the block and wakes it. The woken thread therefore has nothing left to claim. A block
// must be off the queues before its thread returns, as the pointers would dangle.
struct WaitBlock {
  std::vector<std::shared_ptr<Waitable>> objs;
  bool all = false;
  DWORD tid = 0;
  std::condition_variable cv;
  bool done = false;
  DWORD result = WAIT_FAILED;
};

namespace {

struct EventObj : Waitable {
  EventObj(bool manual, bool initial) : Waitable(ObjKind::Event), manual(manual), signalled(initial) {}
  bool ready(DWORD) const override { return signalled; }
  // An auto-reset event is cleared by the first wait that takes it, so later waiters in the same
  // kernel_signal pass find it not ready. A manual one stays set and lets them through.
  bool take(DWORD) override {
    if (!manual) signalled = false;
    return false;
  }
  const bool manual;
  bool signalled;
};

struct SemaphoreObj : Waitable {
  SemaphoreObj(LONG initial, LONG maximum) : Waitable(ObjKind::Semaphore), count(initial), maximum(maximum) {}
  bool ready(DWORD) const override { return count > 0; }
  bool take(DWORD) override {
    // Runs only after ready() has found the count above zero under the same lock, so it does not
    // go negative.
    --count;
    return false;
  }
  LONG count;
  const LONG maximum;
};

struct MutexObj;

// The mutexes each thread owns, so that they can be abandoned when it ends. Under kernel_lock().
std::unordered_map<DWORD, std::vector<std::weak_ptr<MutexObj>>>& owned_mutexes() {
  static auto* m = new std::unordered_map<DWORD, std::vector<std::weak_ptr<MutexObj>>>;
  return *m;
}

struct MutexObj : Waitable, std::enable_shared_from_this<MutexObj> {
  MutexObj() : Waitable(ObjKind::Mutex) {}
  bool ready(DWORD tid) const override { return owner == 0 || owner == tid; }
  // Returns true when the previous owner ended without releasing the mutex, which try_satisfy
  // turns into a WAIT_ABANDONED_0 result. The flag is cleared here, so one wait reports it. A
  // repeated take by the owner only raises count and adds no second entry to owned_mutexes().
  bool take(DWORD tid) override {
    if (owner == tid) {
      ++count;
      return false;
    }
    owner = tid;
    count = 1;
    owned_mutexes()[tid].push_back(weak_from_this());
    bool wasAbandoned = abandoned;
    abandoned = false;
    return wasAbandoned;
  }
  // Must run while owner still names the thread, since that is the key to its list. Entries of
  // mutexes that no longer exist are swept out on the way.
  void drop_owner() {
    auto it = owned_mutexes().find(owner);
    if (it != owned_mutexes().end()) {
      auto& v = it->second;
      v.erase(std::remove_if(v.begin(), v.end(),
                             [this](const std::weak_ptr<MutexObj>& w) {
                               auto p = w.lock();
                               return !p || p.get() == this;
                             }),
              v.end());
      if (v.empty()) owned_mutexes().erase(it);
    }
    owner = 0;
    count = 0;
  }
  DWORD owner = 0;
  unsigned count = 0;
  bool abandoned = false;
};

void unregister(WaitBlock& w) {
  for (auto& o : w.objs) {
    auto& v = o->waiters;
    // Removes one entry for each time the object is in the wait. An object named twice in a wait
    // for any was queued twice, so both go.
    auto it = std::find(v.begin(), v.end(), &w);
    if (it != v.end()) v.erase(it);
  }
}

// Under kernel_lock(): satisfies the wait if it can be now, taking what it waits for.
bool try_satisfy(WaitBlock& w) {
  if (w.all) {
    // Readiness is checked for the whole set before anything is taken, so a wait that cannot be
    // met yet leaves the objects untouched.
    for (auto& o : w.objs)
      if (!o->ready(w.tid)) return false;
    DWORD result = WAIT_OBJECT_0;
    // take() stands first in the condition so that it runs for each object. The result keeps the
    // first abandoned index: with abandoned mutexes at 1 and 2 it is WAIT_ABANDONED_0 + 1.
    for (size_t i = 0; i < w.objs.size(); ++i)
      if (w.objs[i]->take(w.tid) && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + DWORD(i);
    w.result = result;
  } else {
    // The lowest ready index wins, and only that object is taken.
    size_t i = 0;
    while (i < w.objs.size() && !w.objs[i]->ready(w.tid)) ++i;
    if (i == w.objs.size()) return false;
    w.result = (w.objs[i]->take(w.tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + DWORD(i);
  }
  w.done = true;
  return true;
}

// ---- Names --------------------------------------------------------------------------------------
std::mutex& names_lock() {
  static auto* m = new std::mutex;
  return *m;
}
// One table serves the different kinds, so an event and a mutex cannot share a name while the
// first is alive. The entries are weak and do not keep an object alive.
std::map<std::u16string, std::weak_ptr<Waitable>>& names() {
  static auto* m = new std::map<std::u16string, std::weak_ptr<Waitable>>;
  return *m;
}

// Creates the object through make() unless a live object has the name; returns its new handle.
template <class Make>
HANDLE create_named(LPCWSTR name, ObjKind kind, Make make) {
  std::shared_ptr<Waitable> obj;
  bool existed = false;
  // Locked only for a named object, then held from the lookup until after the insertion, so two
  // threads creating the same name end up with one object. make() may take kernel_lock() inside
  // it, so the order is names first, kernel second.
  std::unique_lock<std::mutex> lk(names_lock(), std::defer_lock);
  if (name && *name) {
    lk.lock();
    auto it = names().find(name);
    if (it != names().end()) obj = it->second.lock();
    if (obj) {
      if (obj->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      existed = true;
    }
  }
  if (!obj) {
    obj = make();
    // Also replaces an expired entry left by an earlier object of that name.
    if (lk.owns_lock()) names()[name] = obj;
  }
  uintptr_t h = handle_insert(obj);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Set on success too, because the last error is how a caller tells a new object from one that
  // was already there. In the latter case the initial state it asked for is ignored.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle_of<HANDLE>(h);
}

template <class T>
std::shared_ptr<T> get(HANDLE h, ObjKind kind) {
  auto p = handle_get<T>(h, kind);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

std::array<CloseHook, 256>& close_hooks() {
  static std::array<CloseHook, 256> hooks{};
  return hooks;
}

std::mutex& hooks_lock() {
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace

void kernel_signal(Waitable& obj) {
  // Call with kernel_lock() held. The loop works on a copy because unregister() edits obj.waiters.
  std::vector<WaitBlock*> snapshot = obj.waiters;
  for (WaitBlock* w : snapshot) {
    // A block queued twice on this object appears twice in the copy, and done skips it the second
    // time. Readiness is asked again for each waiter, since an earlier one may have used up the
    // signal.
    if (w->done || !obj.ready(w->tid)) continue;
    if (try_satisfy(*w)) {
      unregister(*w);
      w->cv.notify_all();
    }
  }
}

void abandon_mutexes_of(DWORD tid) {
  auto it = owned_mutexes().find(tid);
  if (it == owned_mutexes().end()) return;
  // Moved out of the table first, because kernel_signal can give a mutex to another thread, and
  // its take() adds to the same table.
  std::vector<std::weak_ptr<MutexObj>> list = std::move(it->second);
  owned_mutexes().erase(it);
  for (auto& w : list) {
    auto m = w.lock();
    if (!m || m->owner != tid) continue;
    m->owner = 0;
    m->count = 0;
    // Set before signalling, so that the next owner, possibly a thread already waiting, is told of
    // it.
    m->abandoned = true;
    kernel_signal(*m);
  }
}

void kernel_set_close_hook(ObjKind kind, CloseHook hook) {
  std::lock_guard<std::mutex> lk(hooks_lock());
  close_hooks()[size_t(kind)] = hook;
}

}  // namespace ovw

using namespace ovw;

// ---- Events -------------------------------------------------------------------------------------
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return create_named(name, ObjKind::Event,
                      [&] { return std::make_shared<EventObj>(manualReset != FALSE, initialState != FALSE); });
}

namespace {
template <class F>
BOOL with_event(HANDLE h, F f) {
  auto e = get<EventObj>(h, ObjKind::Event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lk(kernel_lock());
  f(*e);
  return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE h) {
  return with_event(h, [](EventObj& e) {
    e.signalled = true;
    kernel_signal(e);
  });
}

BOOL ResetEvent(HANDLE h) {
  return with_event(h, [](EventObj& e) { e.signalled = false; });
}

BOOL PulseEvent(HANDLE h) {
  return with_event(h, [](EventObj& e) {
    // Raised and cleared within one hold of the lock, so a thread that begins to wait afterwards
    // does not see the pulse, and with no waiter it is lost.
    e.signalled = true;
    kernel_signal(e);
    e.signalled = false;
  });
}

// ---- Mutexes ------------------------------------------------------------------------------------
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  DWORD tid = current_thread_id();
  return create_named(name, ObjKind::Mutex, [&] {
    auto m = std::make_shared<MutexObj>();
    if (initialOwner) {
      std::lock_guard<std::mutex> lk(kernel_lock());
      // The object must already belong to a shared_ptr here, as take() stores weak_from_this().
      // With an existing name this code does not run, and the caller does not become owner.
      m->take(tid);
    }
    return m;
  });
}

BOOL ReleaseMutex(HANDLE h) {
  auto m = get<MutexObj>(h, ObjKind::Mutex);
  if (!m) return FALSE;
  DWORD tid = current_thread_id();
  std::lock_guard<std::mutex> lk(kernel_lock());
  if (m->owner != tid) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  // Each successful wait by the owner needs its own release. After two waits the first call only
  // lowers count to 1, and the second frees the mutex and offers it to the waiters.
  if (--m->count == 0) {
    m->drop_owner();
    kernel_signal(*m);
  }
  return TRUE;
}

// ---- Semaphores ---------------------------------------------------------------------------------
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_named(name, ObjKind::Semaphore,
                      [&] { return std::make_shared<SemaphoreObj>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LPLONG previousCount) {
  auto s = get<SemaphoreObj>(h, ObjKind::Semaphore);
  if (!s) return FALSE;
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(kernel_lock());
  // Comparing with the room left avoids overflow in count plus releaseCount. With a maximum of 10
  // and a count of 8, releasing 3 exceeds 2 and fails without adding a part of it.
  if (releaseCount > s->maximum - s->count) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  if (previousCount) *previousCount = s->count;
  s->count += releaseCount;
  kernel_signal(*s);
  return TRUE;
}

// ---- Waits --------------------------------------------------------------------------------------
namespace {
// Null means that the handle cannot be waited on, either because it is unknown or because its kind
// is not listed below.
std::shared_ptr<Waitable> waitable(HANDLE h) {
  if (auto t = thread_waitable(h)) return t;
  auto o = handle_lookup(reinterpret_cast<uintptr_t>(h));
  if (!o) return nullptr;
  switch (o->kind) {
    case ObjKind::Event:
    case ObjKind::Mutex:
    case ObjKind::Semaphore:
    case ObjKind::Thread:
    case ObjKind::Process:
      return std::dynamic_pointer_cast<Waitable>(o);
    default:
      return nullptr;
  }
}

DWORD wait_for(WaitBlock& w, DWORD milliseconds) {
  std::unique_lock<std::mutex> lk(kernel_lock());
  if (try_satisfy(w)) return w.result;
  if (milliseconds == 0) return WAIT_TIMEOUT;
  // Queued in the same hold of the lock as the failed attempt above, so no signal can slip in
  // between and be missed.
  for (auto& o : w.objs) o->waiters.push_back(&w);
  // INFINITE has to be singled out, as its numeric value would otherwise be a timeout of about
  // 49.7 days.
  uint64_t deadline = milliseconds == INFINITE ? kNoDeadline : clock_now_ms() + milliseconds;
  clock_wait(lk, w.cv, deadline, [&] { return w.done; });
  // Decided by done, not by the clock: if a signal satisfied the wait just as time ran out, the
  // objects are already taken and the result must be reported.
  if (!w.done) {
    unregister(w);
    return WAIT_TIMEOUT;
  }
  return w.result;
}
}  // namespace

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &h, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  WaitBlock w;
  w.all = waitAll != FALSE;
  w.tid = current_thread_id();
  // The block holds shared references, so closing a handle during the wait does not destroy the
  // object. A bad handle fails the call before anything has been taken or queued.
  for (DWORD i = 0; i < count; ++i) {
    auto o = waitable(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Waiting for all of a set that names one object twice could never be satisfied as asked.
    if (w.all && std::find(w.objs.begin(), w.objs.end(), o) != w.objs.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    w.objs.push_back(std::move(o));
  }
  return wait_for(w, milliseconds);
}

// ---- Closing ------------------------------------------------------------------------------------
BOOL CloseHandle(HANDLE h) {
  if (h == GetCurrentThread()) return TRUE;  // a pseudo handle needs no closing
  auto o = handle_lookup(reinterpret_cast<uintptr_t>(h));
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ObjKind kind = o->kind;
  // Only the kind is needed from here on. Keeping this reference would let the object outlive the
  // removal of its last handle below.
  o.reset();
  CloseHook hook;
  {
    std::lock_guard<std::mutex> lk(hooks_lock());
    hook = close_hooks()[size_t(kind)];
  }
  // A hook takes over the closing of its kind completely, and it runs after hooks_lock() has been
  // released.
  if (hook) return hook(h);
  switch (kind) {
    case ObjKind::Event:
    case ObjKind::Mutex:
    case ObjKind::Semaphore:
    case ObjKind::Thread:
    case ObjKind::Process:
    case ObjKind::File:
    case ObjKind::FileMapping:
      if (handle_remove(reinterpret_cast<uintptr_t>(h))) return TRUE;
      break;
    default:
      break;  // modules, keys, heaps, windows ... have calls of their own
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

/*
 * Implements the heap calls and the global and local memory calls on top of the C allocator,
 * keeping the requested size of each block beside it. A heap is an object behind a handle, with a
 * mutex of its own that guards its block map and byte total; a call looks up the handle first and
 * then works under that mutex. Global and local memory share one implementation, where a fixed
 * block is its own address in a map and a moveable one is a handle to an object. Heap allocations
 * can also be made to fail on demand through a process-wide counter.
 */
#include "win32/heap.h"

#include "handles.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <unordered_map>

namespace {

using namespace ovw;

// How many of the coming heap allocations are still to fail. HeapAlloc and HeapReAlloc use it up;
// the global and local calls do not look at it.
std::atomic<int> g_failNext{0};
std::atomic<uint64_t> g_exceptionFailures{0};

struct HeapObj : Object {
  HeapObj(DWORD options, SIZE_T maximum) : Object(ObjKind::Heap), options(options), maximum(maximum) {}
  ~HeapObj() override { release_all(); }
  // Except from the destructor, the caller must hold mu, because the map and the total are changed
  // together.
  void release_all() {
    for (auto& b : blocks) std::free(b.first);
    blocks.clear();
    used = 0;
  }
  // Whether `more` bytes fit beside what the heap holds (maximum 0: no limit).
  bool fits(SIZE_T held, SIZE_T more) const {
    // Subtracting instead of adding keeps a huge request from wrapping round. With a maximum of
    // 100 and 60 held, 40 more fit and 41 do not.
    return maximum == 0 || (held <= maximum && more <= maximum - held);
  }
  const DWORD options;
  const SIZE_T maximum;
  std::mutex mu;
  std::unordered_map<void*, SIZE_T> blocks;
  // The sum of the sizes in blocks, as requested by callers, so allocator overhead and the 1 byte
  // behind an empty block are not counted.
  SIZE_T used = 0;
  // Set under mu by HeapDestroy. A thread that got the heap from its handle just before may still
  // be waiting for mu, and this stops it from adding blocks afterwards.
  bool destroyed = false;
  bool process = false;
};

std::shared_ptr<HeapObj> heap_of(HANDLE h) {
  auto p = handle_get<HeapObj>(h, ObjKind::Heap);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

bool consume_forced_failure() {
  int n = g_failNext.load();
  // A failed exchange reloads n, so the loop tries again with the current count or stops at 0. On
  // success n keeps the old value: a count of 2 gives true, true, then false.
  while (n > 0 && !g_failNext.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0;
}

LPVOID fail(const HeapObj& heap, DWORD flags) {
  // No exception is raised. The request for one, made on the call or when the heap was created, is
  // only counted, and the caller still gets null.
  if ((flags | heap.options) & HEAP_GENERATE_EXCEPTIONS) g_exceptionFailures.fetch_add(1);
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// ---- Global and local memory --------------------------------------------------------------------
struct MoveableBlock : Object {
  MoveableBlock(void* data, SIZE_T size) : Object(ObjKind::Other), data(data), size(size) {}
  ~MoveableBlock() override { std::free(data); }
  void* data;
  SIZE_T size;
  int locks = 0;  // under global_lock()
};

std::mutex& global_lock() {
  // Allocated once and never deleted, so it stays usable while static objects are being destroyed
  // at exit.
  static auto* m = new std::mutex;
  return *m;
}
// Fixed blocks by address, with their sizes. Under global_lock().
std::unordered_map<void*, SIZE_T>& fixed_blocks() {
  static auto* m = new std::unordered_map<void*, SIZE_T>;
  return *m;
}

std::shared_ptr<MoveableBlock> moveable_of(HGLOBAL h) {
  auto o = handle_get<Object>(h, ObjKind::Other);
  // The kind ObjKind::Other alone does not prove the type, so the cast decides and gives null for
  // an object of another class.
  return std::dynamic_pointer_cast<MoveableBlock>(o);
}

HGLOBAL global_alloc(UINT flags, SIZE_T bytes) {
  // At least 1 byte is requested, since malloc(0) may return null and that would look like a
  // failure.
  void* p = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_MOVEABLE) {
    uintptr_t h = handle_insert(std::make_shared<MoveableBlock>(p, bytes));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle_of<HGLOBAL>(h);
  }
  std::lock_guard<std::mutex> lk(global_lock());
  fixed_blocks()[p] = bytes;
  return p;
}

HGLOBAL global_free(HGLOBAL mem) {
  if (!mem) return nullptr;
  {
    std::lock_guard<std::mutex> lk(global_lock());
    auto it = fixed_blocks().find(mem);
    if (it != fixed_blocks().end()) {
      fixed_blocks().erase(it);
      std::free(mem);
      return nullptr;
    }
  }
  // Dropping the handle releases the table's hold on the object, whose destructor frees the data.
  // The lock count is not consulted.
  if (moveable_of(mem) && handle_remove(reinterpret_cast<uintptr_t>(mem))) return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return mem;
}

}  // namespace

void ovw::heap_fail_next(int n) { g_failNext.store(n > 0 ? n : 0); }
uint64_t ovw::heap_exception_failures() { return g_exceptionFailures.load(); }

HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize) {
  // The initial size is only checked against the maximum; nothing is reserved for it.
  if (maximumSize != 0 && initialSize > maximumSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uintptr_t h = handle_insert(std::make_shared<HeapObj>(options, maximumSize));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle_of<HANDLE>(h);
}

BOOL HeapDestroy(HANDLE h) {
  auto heap = heap_of(h);
  if (!heap) return FALSE;
  {
    std::lock_guard<std::mutex> lk(heap->mu);
    // The process heap is shared by all its users and cannot be destroyed.
    if (heap->process) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    heap->destroyed = true;
    heap->release_all();
  }
  handle_remove(reinterpret_cast<uintptr_t>(h));
  return TRUE;
}

LPVOID HeapAlloc(HANDLE h, DWORD flags, SIZE_T bytes) {
  auto heap = heap_of(h);
  if (!heap) return nullptr;
  // Taken after the handle check, so a call with a bad handle does not use up a forced failure.
  if (consume_forced_failure()) return fail(*heap, flags);
  std::lock_guard<std::mutex> lk(heap->mu);
  if (heap->destroyed || !heap->fits(heap->used, bytes)) return fail(*heap, flags);
  // A block of 0 bytes is still a distinct block.
  void* p = (flags & HEAP_ZERO_MEMORY) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!p) return fail(*heap, flags);
  heap->blocks[p] = bytes;
  heap->used += bytes;
  return p;
}

LPVOID HeapReAlloc(HANDLE h, DWORD flags, LPVOID block, SIZE_T bytes) {
  auto heap = heap_of(h);
  if (!heap) return nullptr;
  std::lock_guard<std::mutex> lk(heap->mu);
  auto it = heap->blocks.find(block);
  if (!block || it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (consume_forced_failure()) return fail(*heap, flags);
  SIZE_T old = it->second;
  // The old size is taken off first, as the new block replaces it. With a maximum of 100, 80 held
  // and a block of 30, up to 50 bytes are allowed.
  if (!heap->fits(heap->used - old, bytes)) return fail(*heap, flags);
  void* p;
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    // The allocator may have given more room than was asked for, and growth in place is possible
    // only within that room. Shrinking passes this test.
    if (bytes > malloc_usable_size(block)) return fail(*heap, flags);
    p = block;
  } else {
    p = std::realloc(block, bytes ? bytes : 1);
    // A failed realloc leaves the old block alive, and its entry is still unchanged here.
    if (!p) return fail(*heap, flags);
    if (p != block) {
      heap->blocks.erase(it);
      it = heap->blocks.emplace(p, old).first;
    }
  }
  // Only the added part is cleared: growing from 10 to 16 bytes zeroes bytes 10 to 15.
  if ((flags & HEAP_ZERO_MEMORY) && bytes > old) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
  it->second = bytes;
  heap->used = heap->used - old + bytes;
  return p;
}

BOOL HeapFree(HANDLE h, DWORD, LPVOID block) {
  auto heap = heap_of(h);
  if (!heap) return FALSE;
  if (!block) return TRUE;
  std::lock_guard<std::mutex> lk(heap->mu);
  auto it = heap->blocks.find(block);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  heap->used -= it->second;
  heap->blocks.erase(it);
  std::free(block);
  return TRUE;
}

SIZE_T HeapSize(HANDLE h, DWORD, LPCVOID block) {
  auto heap = heap_of(h);
  if (!heap) return SIZE_T(-1);
  std::lock_guard<std::mutex> lk(heap->mu);
  auto it = heap->blocks.find(const_cast<void*>(block));
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SIZE_T(-1);
  }
  return it->second;
}

HANDLE GetProcessHeap() {
  // The initializer of a local static runs once even when threads race, so callers share one
  // handle. Its maximum of 0 means no limit.
  static const uintptr_t h = [] {
    auto heap = std::make_shared<HeapObj>(0, 0);
    heap->process = true;
    return handle_insert(heap);
  }();
  return handle_of<HANDLE>(h);
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return global_alloc(flags, bytes); }
HGLOBAL GlobalFree(HGLOBAL mem) { return global_free(mem); }
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return global_alloc(flags, bytes); }
HLOCAL LocalFree(HLOCAL mem) { return global_free(mem); }

LPVOID GlobalLock(HGLOBAL mem) {
  {
    std::lock_guard<std::mutex> lk(global_lock());
    // A fixed block is its own address, so it is returned as it is and no lock is counted.
    if (mem && fixed_blocks().count(mem)) return mem;
  }
  auto m = moveable_of(mem);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lk(global_lock());
  ++m->locks;
  return m->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  {
    std::lock_guard<std::mutex> lk(global_lock());
    if (mem && fixed_blocks().count(mem)) {
      SetLastError(NO_ERROR);
      return FALSE;  // a fixed block is never locked
    }
  }
  auto m = moveable_of(mem);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(global_lock());
  if (m->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // TRUE means locks remain. After two locks, three unlocks give TRUE, then FALSE with NO_ERROR,
  // then FALSE with ERROR_NOT_LOCKED, so the caller must read the last error to tell the last two
  // apart.
  if (--m->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  {
    std::lock_guard<std::mutex> lk(global_lock());
    auto it = mem ? fixed_blocks().find(mem) : fixed_blocks().end();
    if (it != fixed_blocks().end()) return it->second;
  }
  auto m = moveable_of(mem);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The size as requested, so an empty block gives 0 just as a failure does, but without setting
  // an error.
  return m->size;
}

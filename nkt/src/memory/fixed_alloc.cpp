// The fixed-size allocator: 513 size classes, chunks that double their block count up to about
// 64 KiB of objects, and one critical section for all of it.
#include "nkt/fixed_alloc.h"

#include <afx.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

// Under AddressSanitizer a block's object bytes are poisoned while the block is free (its header,
// the free-list link, stays readable to the allocator), so that a use after free of a library
// object is reported as the sanitizer reports one of the C library's heap. What the allocator does
// is the same either way.
#if defined(__SANITIZE_ADDRESS__)
#define OV_FIXED_ALLOC_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OV_FIXED_ALLOC_POISONS 1
#endif
#endif
#ifdef OV_FIXED_ALLOC_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace {

void poison_object(void* object, size_t bytes) {
#ifdef OV_FIXED_ALLOC_POISONS
  ASAN_POISON_MEMORY_REGION(object, bytes);
#else
  (void)object, (void)bytes;
#endif
}

void unpoison_object(void* object, size_t bytes) {
#ifdef OV_FIXED_ALLOC_POISONS
  ASAN_UNPOISON_MEMORY_REGION(object, bytes);
#else
  (void)object, (void)bytes;
#endif
}

constexpr size_t kClasses = 513;
constexpr size_t kHeader = 8;

// A block's header: the next free block while free, the object size while in use.
union BlockHeader {
  BlockHeader* next;
  size_t size;
};
static_assert(sizeof(BlockHeader) == kHeader);

struct SizeClass {
  BlockHeader* freeList = nullptr;
  size_t nextCount = 32;
};

// Chunks are carved one after another from large regions; both live until the process ends, so a
// region needs no bookkeeping beyond the chain that frees it at exit. A large tree touches tens of
// megabytes of fresh memory at once: from the second region on the regions ask the system for huge
// pages, so building such a tree costs a few page faults instead of one every four kilobytes, while
// a process with a few small trees stays within the first region of ordinary pages.
constexpr size_t kRegionBytes = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

struct Region {
  Region* previous;
  size_t size;
  size_t used;  // bytes from the region's start, this header included
};

// Each chunk still starts with a link to the chunk allocated before it.
struct PlexChain {
  void* head = nullptr;
  Region* regions = nullptr;
  int regionCount = 0;
  bool freeOnExit = true;

  void* carve(size_t bytes) {
    bytes = (bytes + 15) & ~size_t(15);
    if (!regions || regions->size - regions->used < bytes) {
      const size_t size = std::max(kRegionBytes, (bytes + sizeof(Region) + kHugePage - 1) & ~(kHugePage - 1));
      void* memory = std::aligned_alloc(kHugePage, size);
      if (!memory) return nullptr;
      if (regionCount++ > 0) madvise(memory, size, MADV_HUGEPAGE);  // a hint; ordinary pages serve too
      auto* region = static_cast<Region*>(memory);
      region->previous = regions;
      region->size = size;
      region->used = (sizeof(Region) + 15) & ~size_t(15);
      regions = region;
    }
    void* chunk = reinterpret_cast<unsigned char*>(regions) + regions->used;
    regions->used += bytes;
    return chunk;
  }

  ~PlexChain() {
    if (freeOnExit) {
      OutputDebugStringW(u"************ NKTFixedAllocator: Destroying PlexChain\n");
      while (regions) {
        Region* previous = regions->previous;
        std::free(regions);
        regions = previous;
      }
      head = nullptr;
    } else {
      OutputDebugStringW(u"************ NKTFixedAllocator: NOT Destroying PlexChain - looks like a memory leak "
                         u"to the CRT, but it's not real\n");
    }
  }
};

struct AllocatorState {
  CRITICAL_SECTION lock;
  SizeClass classes[kClasses + 1];  // index = object size
  PlexChain chain;
  AllocatorState() { InitializeCriticalSection(&lock); }
};

AllocatorState& state() {
  static AllocatorState s;
  return s;
}

// Blocks lie at multiples of 8 bytes so that every object is aligned for the values it holds.
size_t stride(size_t size) { return kHeader + ((size + 7) & ~size_t(7)); }

struct Lock {
  explicit Lock(AllocatorState& s) : s(s) { EnterCriticalSection(&s.lock); }
  ~Lock() { LeaveCriticalSection(&s.lock); }
  AllocatorState& s;
};

}  // namespace

void* NKTFixedAlloc(size_t size) {
  if (size == 0) size = 1;
  if (size > kClasses) throw std::bad_alloc();  // no class of the library is larger
  AllocatorState& s = state();
  Lock lock(s);
  SizeClass& c = s.classes[size];
  if (!c.freeList) {
    const size_t count = c.nextCount;
    auto* chunk = static_cast<unsigned char*>(s.chain.carve(stride(size) * count + kHeader));
    if (!chunk) AfxThrowMemoryException();
    *reinterpret_cast<void**>(chunk) = s.chain.head;
    s.chain.head = chunk;
    // Thread the blocks onto the free list in address order.
    unsigned char* first = chunk + kHeader;
    for (size_t i = 0; i < count; ++i) {
      auto* b = reinterpret_cast<BlockHeader*>(first + i * stride(size));
      b->next = i + 1 < count ? reinterpret_cast<BlockHeader*>(first + (i + 1) * stride(size)) : nullptr;
      poison_object(reinterpret_cast<unsigned char*>(b) + kHeader, stride(size) - kHeader);
    }
    c.freeList = reinterpret_cast<BlockHeader*>(first);
    const size_t limit = 65536 / size;
    c.nextCount = count * 2 > limit ? limit : count * 2;
    if (c.nextCount < 1) c.nextCount = 1;
  }
  BlockHeader* b = c.freeList;
  c.freeList = b->next;
  b->size = size;
  unpoison_object(reinterpret_cast<unsigned char*>(b) + kHeader, stride(size) - kHeader);
  return reinterpret_cast<unsigned char*>(b) + kHeader;
}

void NKTFixedFree(void* p) {
  if (!p) return;
  AllocatorState& s = state();
  Lock lock(s);
  auto* b = reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(p) - kHeader);
  const size_t size = b->size;
  SizeClass& c = s.classes[size];
  poison_object(p, stride(size) - kHeader);
  b->next = c.freeList;
  c.freeList = b;
}

void NKTFixedAllocFreeOnExit(bool freeOnExit) {
  AllocatorState& s = state();
  Lock lock(s);
  s.chain.freeOnExit = freeOnExit;
}

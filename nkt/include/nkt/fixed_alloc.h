#pragma once
// The small-object allocator behind XML elements, properties and typed values: blocks of one size
// are carved from growing chunks and recycled through a free list per size. One process-wide lock
// guards it, so any thread may allocate and free. Chunks are kept until the process ends.
#include <cstddef>

void* NKTFixedAlloc(size_t size);  // 1..513 bytes
void NKTFixedFree(void* p);        // the size is read from the block's header
void NKTFixedAllocFreeOnExit(bool freeOnExit);

class CNKTFixAlloc {
 public:
  static void* operator new(size_t size) { return NKTFixedAlloc(size); }
  static void operator delete(void* p) { NKTFixedFree(p); }
};

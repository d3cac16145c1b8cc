#pragma once
// Private heaps and the global/local memory calls, on the C library's allocator. A heap knows its
// blocks, so freeing or sizing a block of another heap (or none) fails instead of corrupting memory,
// and destroying a heap frees every block still in it.
#include "types.h"
#include "errors.h"

#include <cstdint>

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GROWABLE 0x00000002u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u
#define HEAP_CREATE_ENABLE_EXECUTE 0x00040000u

// maximumSize 0 makes a heap that grows as needed; otherwise the heap refuses to hold more than
// that many bytes in all. HEAP_GENERATE_EXCEPTIONS never raises here: a failed call returns null as
// it would without the flag (see ovw::heap_exception_failures). HEAP_NO_SERIALIZE is accepted; the
// heap takes its lock all the same, which costs little and is never wrong.
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
BOOL HeapDestroy(HANDLE heap);  // the process heap cannot be destroyed
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// HEAP_ZERO_MEMORY zeroes the bytes a block grows by; HEAP_REALLOC_IN_PLACE_ONLY fails rather than
// move the block. On failure the old block stays as it was.
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);  // a null block is accepted
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);  // (SIZE_T)-1 on failure
HANDLE GetProcessHeap();

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// A fixed block's handle is its address; a moveable block is reached through GlobalLock. Local and
// global blocks are one kind here, as on the platform's 32-bit systems.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL mem);  // null on success, the handle on failure
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);   // nonzero while still locked; 0 with NO_ERROR once unlocked
SIZE_T GlobalSize(HGLOBAL mem);
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL mem);

namespace ovw {
// Test hook: the next n calls of HeapAlloc and HeapReAlloc fail as an exhausted heap would.
void heap_fail_next(int n);
// How many failed heap calls asked for HEAP_GENERATE_EXCEPTIONS (by flag or by the heap's
// options): each would have raised the platform's out-of-memory exception.
uint64_t heap_exception_failures();
}  // namespace ovw

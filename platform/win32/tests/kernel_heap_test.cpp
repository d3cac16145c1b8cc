/*
 * Exercises private heaps, the process heap and the global and local memory calls, mostly at their
 * limits. A block is tied to the heap that made it, so each call is given a heap and a block and
 * must refuse a pair that does not match. Failed calls must leave existing blocks as they were,
 * which the tests check by reading size or content again. Forced failures are set up just before
 * the calls meant to fail, because they are used up in order.
 */
#include "win32/heap.h"
#include "win32/kernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
bool all_zero(const void* p, size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}
}  // namespace

TEST(Heaps, BlocksBelongToTheirHeap) {
  HANDLE a = HeapCreate(0, 0, 0), b = HeapCreate(HEAP_NO_SERIALIZE, 4096, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  void* p = HeapAlloc(a, HEAP_ZERO_MEMORY, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(all_zero(p, 100));
  EXPECT_EQ(HeapSize(a, 0, p), 100u);
  void* z = HeapAlloc(a, 0, 0);
  EXPECT_NE(z, nullptr);  // a block of 0 bytes is a block
  EXPECT_NE(z, p);
  EXPECT_EQ(HeapSize(a, 0, z), 0u);

  int local = 0;
  // Two kinds of foreign pointer: a stack address offered to heap a, and a's own block p offered
  // to heap b.
  for (void* foreign : {static_cast<void*>(&local), p}) {
    HANDLE other = foreign == p ? b : a;
    EXPECT_FALSE(HeapFree(other, 0, foreign));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(HeapSize(other, 0, foreign), SIZE_T(-1));
  }
  EXPECT_TRUE(HeapFree(a, 0, nullptr));
  EXPECT_TRUE(HeapFree(a, 0, p));
  EXPECT_FALSE(HeapFree(a, 0, p));  // a second free is refused, not a corruption

  // Destroying a heap frees the blocks still in it (the leak checker would see them otherwise).
  for (int i = 0; i < 10; ++i) ASSERT_NE(HeapAlloc(b, 0, 1000), nullptr);
  EXPECT_TRUE(HeapDestroy(b));
  // The destroyed heap's handle no longer resolves, so allocating from it and destroying it again
  // both fail.
  EXPECT_EQ(HeapAlloc(b, 0, 10), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(HeapDestroy(b));
  EXPECT_FALSE(CloseHandle(a));  // heaps are destroyed, not closed
  EXPECT_TRUE(HeapDestroy(a));

  HANDLE process = GetProcessHeap();
  EXPECT_EQ(process, GetProcessHeap());
  // The process heap is shared by the whole process and cannot be destroyed; the allocation after
  // this shows it still works.
  EXPECT_FALSE(HeapDestroy(process));
  void* q = HeapAlloc(process, 0, 8);
  EXPECT_TRUE(HeapFree(process, 0, q));
}

TEST(Heaps, ReAllocKeepsContentZeroesGrowthAndFailsSafely) {
  HANDLE h = HeapCreate(0, 0, 0);
  auto* p = static_cast<char*>(HeapAlloc(h, 0, 16));
  std::memcpy(p, "0123456789abcdef", 16);
  p = static_cast<char*>(HeapReAlloc(h, HEAP_ZERO_MEMORY, p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);
  // The zero flag covers only the bytes added, from 16 up to 4096; the first 16 keep their
  // content.
  EXPECT_TRUE(all_zero(p + 16, 4096 - 16));
  EXPECT_EQ(HeapSize(h, 0, p), 4096u);

  // Growing from 4096 bytes to 16 MiB without moving is refused, while shrinking to 8 below keeps
  // the same address.
  EXPECT_EQ(HeapReAlloc(h, HEAP_REALLOC_IN_PLACE_ONLY, p, 1 << 24), nullptr);
  EXPECT_EQ(HeapSize(h, 0, p), 4096u);  // the old block is untouched
  EXPECT_EQ(HeapReAlloc(h, HEAP_REALLOC_IN_PLACE_ONLY, p, 8), p);
  EXPECT_EQ(HeapSize(h, 0, p), 8u);
  EXPECT_EQ(std::memcmp(p, "01234567", 8), 0);

  int local;
  EXPECT_EQ(HeapReAlloc(h, 0, &local, 8), nullptr);
  EXPECT_EQ(HeapReAlloc(h, 0, nullptr, 8), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  HeapDestroy(h);
}

TEST(Heaps, AHeapWithAMaximumRefusesBeyondIt) {
  HANDLE h = HeapCreate(0, 0, 1000);
  void* a = HeapAlloc(h, 0, 600);
  ASSERT_NE(a, nullptr);
  // The limit counts the bytes in use: 600 + 401 = 1001 is one too many, 600 + 400 = 1000 just
  // fits.
  EXPECT_EQ(HeapAlloc(h, 0, 401), nullptr);
  void* b = HeapAlloc(h, 0, 400);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(HeapReAlloc(h, 0, b, 401), nullptr);
  EXPECT_EQ(HeapSize(h, 0, b), 400u);
  EXPECT_TRUE(HeapFree(h, 0, a));
  // With a freed, b may take the whole 1000; its old 400 bytes do not count against its new size.
  EXPECT_NE(HeapReAlloc(h, 0, b, 1000), nullptr);
  // The largest size there is must be refused too, not wrap round to a small sum when added to the
  // bytes in use.
  EXPECT_EQ(HeapAlloc(h, 0, SIZE_T(-1)), nullptr);
  HeapDestroy(h);
  // An initial size above the maximum gives no heap at all.
  EXPECT_EQ(HeapCreate(0, 2000, 1000), nullptr);
}

TEST(Heaps, ForcedFailuresAndTheExceptionsFlag) {
  HANDLE h = HeapCreate(0, 0, 0);
  void* keep = HeapAlloc(h, 0, 32);
  // Two failures are ordered: the allocation and the reallocation take one each, and the
  // allocation after them succeeds.
  ovw::heap_fail_next(2);
  EXPECT_EQ(HeapAlloc(h, 0, 8), nullptr);
  EXPECT_EQ(HeapReAlloc(h, 0, keep, 64), nullptr);
  EXPECT_EQ(HeapSize(h, 0, keep), 32u);
  void* ok = HeapAlloc(h, 0, 8);
  EXPECT_NE(ok, nullptr);

  // Asking for exceptions changes nothing but the record: the call returns null.
  uint64_t before = ovw::heap_exception_failures();
  ovw::heap_fail_next(1);
  EXPECT_EQ(HeapAlloc(h, HEAP_GENERATE_EXCEPTIONS, 8), nullptr);
  // Here the flag belongs to the heap, so a plain allocation of 17 bytes against a maximum of 16
  // is recorded as well.
  HANDLE raising = HeapCreate(HEAP_GENERATE_EXCEPTIONS, 0, 16);
  EXPECT_EQ(HeapAlloc(raising, 0, 17), nullptr);
  ovw::heap_fail_next(1);
  EXPECT_EQ(HeapAlloc(h, 0, 8), nullptr);
  // One failure came with the flag on the call and one with the flag on the heap; the third had
  // neither and is not counted.
  EXPECT_EQ(ovw::heap_exception_failures(), before + 2);
  HeapDestroy(raising);
  HeapDestroy(h);
}

TEST(GlobalMemory, MoveableBlocksLockFixedBlocksAreTheirAddress) {
  HGLOBAL m = GlobalAlloc(GHND, 64);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GlobalSize(m), 64u);
  void* p = GlobalLock(m);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(all_zero(p, 64));
  EXPECT_EQ(GlobalLock(m), p);
  EXPECT_TRUE(GlobalUnlock(m));  // still locked once
  // The unlock that brings the count to zero also returns false; only the last error, NO_ERROR
  // here, tells it from unlocking a block that is not locked.
  EXPECT_FALSE(GlobalUnlock(m));
  EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(m));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(m), nullptr);
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(m), m);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalLock(m), nullptr);

  HGLOBAL f = GlobalAlloc(GPTR, 10);
  EXPECT_EQ(GlobalLock(f), f);
  EXPECT_TRUE(all_zero(f, 10));
  EXPECT_EQ(GlobalSize(f), 10u);
  EXPECT_EQ(GlobalFree(f), nullptr);

  // Local and global handles are interchangeable here: a block from LocalAlloc is locked through
  // GlobalLock.
  HLOCAL l = LocalAlloc(LHND, 5);
  auto* lp = static_cast<char*>(GlobalLock(l));
  ASSERT_NE(lp, nullptr);
  EXPECT_TRUE(all_zero(lp, 5));
  GlobalUnlock(l);
  EXPECT_EQ(LocalFree(l), nullptr);
  HLOCAL lf = LocalAlloc(LPTR, 3);
  EXPECT_EQ(LocalFree(lf), nullptr);
  int local;
  EXPECT_EQ(LocalFree(&local), &local);
}

#include "nkt/fixed_alloc.h"
#include "nkt/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

// Eight threads allocate and free a million blocks in all, of several sizes, each block stamped with
// its owner; a block handed to two owners at once, or a free list broken by a race, shows as a wrong
// stamp.
TEST(FixedAlloc, StaysConsistentUnderEightThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 1000000 / kThreads;
  const size_t sizes[] = {8, 24, 48, 200, 513};
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &sizes, &faults] {
      std::vector<std::pair<unsigned char*, size_t>> live;
      uint32_t seed = uint32_t(t) * 2654435761u + 1;
      for (int i = 0; i < kRounds; ++i) {
        seed = seed * 1664525u + 1013904223u;
        if (live.size() < 64 && (seed >> 16) % 3 != 0) {
          const size_t size = sizes[(seed >> 8) % 5];
          auto* p = static_cast<unsigned char*>(NKTFixedAlloc(size));
          if (reinterpret_cast<uintptr_t>(p) % 8 != 0) ++faults[size_t(t)];
          std::memset(p, t + 1, size);
          live.emplace_back(p, size);
        } else if (!live.empty()) {
          const size_t k = (seed >> 4) % live.size();
          auto [p, size] = live[k];
          if (std::count(p, p + size, static_cast<unsigned char>(t + 1)) != std::ptrdiff_t(size)) ++faults[size_t(t)];
          NKTFixedFree(p);
          live[k] = live.back();
          live.pop_back();
        }
      }
      for (auto [p, size] : live) NKTFixedFree(p);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;

  // Afterwards every block handed out is distinct.
  std::set<void*> seen;
  std::vector<void*> blocks;
  for (int i = 0; i < 2000; ++i) {
    void* p = NKTFixedAlloc(48);
    EXPECT_TRUE(seen.insert(p).second);
    blocks.push_back(p);
  }
  for (void* p : blocks) NKTFixedFree(p);
}

TEST(FixedAlloc, VariantsComeFromItOnAnyThread) {
  std::vector<CNKTVariant*> made;
  std::thread([&] {
    for (int i = 0; i < 100; ++i) made.push_back(new CNKTVariant(i));
  }).join();
  int sum = 0;
  std::thread([&] {
    for (CNKTVariant* v : made) {
      sum += v->AsInteger();
      delete v;
    }
  }).join();
  EXPECT_EQ(sum, 4950);
}

// Blocks of one chunk come out at consecutive addresses, so the runs show the chunk sizes: the count
// doubles from 32 and stops at 65536 / size. Size classes live as long as the process, so the class
// must be one nothing else in the program uses: an odd size, which no object of the library (all
// hold pointers) has, and which no other test asks for.
TEST(FixedAlloc, ChunksGrowUpToSixtyFourKilobytesOfObjects) {
  constexpr size_t kSize = 333;
  constexpr uintptr_t kStride = 8 + 336;  // objects take whole multiples of 8 bytes
  std::vector<void*> blocks;
  std::vector<int> runs;
  uintptr_t previous = 0;
  for (int i = 0; i < 32 + 64 + 128 + 196 + 196; ++i) {
    void* p = NKTFixedAlloc(kSize);
    const auto at = reinterpret_cast<uintptr_t>(p);
    if (!runs.empty() && at == previous + kStride) ++runs.back();
    else runs.push_back(1);
    previous = at;
    blocks.push_back(p);
  }
  EXPECT_EQ(runs, (std::vector<int>{32, 64, 128, 196, 196}));
  for (void* p : blocks) NKTFixedFree(p);
  EXPECT_EQ(NKTFixedAlloc(kSize), blocks.back());  // the last freed comes back first
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>

// Under AddressSanitizer a free block's object bytes are poisoned, a block in use is not, and the
// allocator's own behaviour (last freed comes back first) is unchanged.
TEST(FixedAlloc, FreeBlocksArePoisonedForTheSanitizer) {
  auto* p = static_cast<unsigned char*>(NKTFixedAlloc(40));
  EXPECT_EQ(__asan_region_is_poisoned(p, 40), nullptr);
  NKTFixedFree(p);
  EXPECT_TRUE(__asan_address_is_poisoned(p));
  EXPECT_TRUE(__asan_address_is_poisoned(p + 39));
  EXPECT_EQ(NKTFixedAlloc(40), p);
  EXPECT_EQ(__asan_region_is_poisoned(p, 40), nullptr);
  NKTFixedFree(p);
}
#endif

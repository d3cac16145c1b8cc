/*
 * Checks that the random numbers are fixed by the seed, that threads do not share the generator's
 * state, and that _countof gives array lengths. Drawing advances the state of the calling thread,
 * so the tests seed again before repeating a sequence.
 */
#include "win32/crt.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
std::vector<int> draw(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(crt_rand());
  return v;
}
}  // namespace

TEST(CrtRandom, ReproducesThePlatformSequence) {
  crt_srand(1);
  // Exact values, so another generator fails here even if it repeats itself faithfully.
  EXPECT_EQ(draw(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  crt_srand(600);
  const std::vector<int> first = draw(1000);
  for (int v : first) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, CRT_RAND_MAX);
  }
  crt_srand(600);
  EXPECT_EQ(draw(1000), first);
}

TEST(CrtRandom, EachThreadHasItsOwnStateStartingAsSeedOne) {
  crt_srand(101);
  const int mainFirst = crt_rand();
  std::vector<int> inThread;
  std::thread t([&] {
    // Although the main thread has seeded with 101, this thread starts with the numbers of seed 1.
    inThread = draw(2);  // never seeded here
    crt_srand(7);
    draw(10);
  });
  t.join();
  EXPECT_EQ(inThread, (std::vector<int>{41, 18467}));
  crt_srand(101);
  crt_rand();
  const int mainSecond = crt_rand();
  crt_srand(101);
  EXPECT_EQ(crt_rand(), mainFirst);
  EXPECT_EQ(crt_rand(), mainSecond);
}

TEST(CrtRandom, CountOfArrays) {
  int a[7];
  const char16_t s[] = u"abc";
  static_assert(_countof(a) == 7);
  // Three letters and the terminator.
  static_assert(_countof(s) == 4);
  (void)a;
}

/*
 * Checks how keyword text is cut into fields and matched to handlers, and that the spin lock
 * excludes other threads. The token test moves one cursor through a text, the dispatch test reads
 * the choice of handler from a shared log, and the lock test lets threads race on a plain counter.
 */
#include "ov3/keywords.h"
#include "ov3/spinlock.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(NextToken, SplitsAtSemicolonsAndEndsOnePastTheText) {
  struct Case { const char* text; std::vector<std::string> fields; };
  const Case cases[] = {
      {"rgb;0.5", {"rgb", "0.5"}},
      {";x", {"", "x"}},
      {"a;;b", {"a", "", "b"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    const char* cursor = c.text;
    for (const std::string& want : c.fields) {
      char field[16];
      EXPECT_EQ(ov_next_token(&cursor, field), static_cast<int>(want.size())) << c.text;
      EXPECT_EQ(field, want) << c.text;
    }
    // The last field moves the cursor past the terminating zero: "a;;b" ends at offset 5, so
    // nothing may be read there.
    EXPECT_EQ(cursor, c.text + std::string(c.text).size() + 1) << c.text;
  }
}

struct Calls {
  std::vector<std::string> log;
};
int on_f(void* first, void* second) {
  static_cast<Calls*>(first)->log.push_back("f:" + std::to_string(*static_cast<int*>(second)));
  return 0;
}
int on_f_again(void* first, void*) {
  static_cast<Calls*>(first)->log.push_back("f again");
  return 0;
}
int on_name(void* first, void*) {
  static_cast<Calls*>(first)->log.push_back("name");
  return 0;
}

TEST(DispatchKeyword, FirstExactMatchRunsWithBothArguments) {
  // "f" stands twice; a log of just "f:7" proves that the first row won and that the second
  // argument arrived.
  const _OV3_KEYWORD table[] = {{"f", on_f}, {"name", on_name}, {"f", on_f_again}};
  struct Case { const char* text; int result; std::vector<std::string> log; };
  const Case cases[] = {
      {"f", 1, {"f:7"}}, {"name", 1, {"name"}}, {"Name", 0, {}}, {"F", 0, {}}, {"nam", 0, {}}, {"names", 0, {}}, {"", 0, {}},
  };
  for (const Case& c : cases) {
    Calls calls;
    int seven = 7;
    EXPECT_EQ(ov_dispatch_keyword(table, 3, c.text, &calls, &seven), c.result) << c.text;
    EXPECT_EQ(calls.log, c.log) << c.text;
  }
}

TEST(SpinLock, KeepsIncrementsFromConcurrentThreadsWhole) {
  constexpr int kThreads = 4, kRounds = 20000;
  LONG lock = 0;
  long long counter = 0;  // deliberately not atomic: only the lock protects it
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Holds the threads until all four exist, so that they really contend.
      start.arrive_and_wait();
      for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(ov_spin_lock(&lock), 0);
        // Read and write are split to widen the gap in which an unlocked thread would lose an
        // increment.
        const long long seen = counter;
        counter = seen + 1;
        ov_spin_unlock(&lock);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, static_cast<long long>(kThreads) * kRounds);
  EXPECT_EQ(lock, 0);
}

}  // namespace

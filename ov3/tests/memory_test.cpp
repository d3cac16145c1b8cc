/*
 * Checks the block-based memory list and the heap calls beneath it, from plain allocation to the
 * low-memory talk with a host. The list tests share a fixture that makes one list per test, then
 * look at its totals, blocks and offsets directly. The heap tests set process-wide state, namely a
 * pretended free-memory share, a number of heap calls to fail and the threshold, so each has to
 * put back what it changed. The host tests start the core first and then run scripted steps,
 * comparing the allocation's outcome and the number of host calls with what the step expects.
 */
#include "core_end.h"
#include "host_module/test_host.h"
#include "ov3/core.h"
#include "ov3/memory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

struct ListFixture : ::testing::Test {
  _OV3_MEMORY_LIST* list = nullptr;
  void make(int block_size) {
    ov_init_memory_list(&list, block_size);
    ASSERT_NE(list, nullptr);
  }
  // ov_free_memory_list releases the blocks but keeps the list record, so the record needs its own
  // ov_free, and only after the blocks, which are reached through it.
  void TearDown() override {
    ov_free_memory_list(&list);
    ov_free(list);
  }
};

using MemoryList = ListFixture;

TEST_F(MemoryList, SizesRoundUpToEightBytes) {
  make(4096);
  struct Case { unsigned size; long step; };
  // The distance to a following 8-byte object shows the rounded size: 9 bytes take 16, 17 take 24.
  // One 4096-byte block holds all eight objects, so no distance spans two blocks.
  for (const Case c : {Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{17, 24}}) {
    char* a = static_cast<char*>(ov_new_object(list, c.size));
    char* b = static_cast<char*>(ov_new_object(list, 8));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b - a, c.step) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  }
  EXPECT_EQ(list->count, 8);
}

TEST_F(MemoryList, NinthEightByteObjectOpensASecondBlockAndOffsetsRoundTrip) {
  make(64);
  // The shift is the base-2 logarithm of the block size: 1 << 6 = 64.
  EXPECT_EQ(list->block_shift, 6);
  std::vector<void*> objects;
  for (int i = 0; i < 8; ++i) objects.push_back(ov_new_object(list, 8));
  EXPECT_EQ(ov_mem_get_alloc(list), 64);
  EXPECT_EQ(list->first, list->last);
  objects.push_back(ov_new_object(list, 8));
  EXPECT_EQ(ov_mem_get_alloc(list), 128);
  ASSERT_NE(list->first, list->last);
  // The new block goes to the end of the chain and its first object starts at its data.
  EXPECT_EQ(objects[8], list->last->data);
  EXPECT_EQ(list->last->prev, list->first);

  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(ov_memory_list_offset(list, objects[i]), 8 * i) << i;
    EXPECT_EQ(ov_memory_list_address(list, 8 * i), objects[i]) << i;
  }
  // Inside an object, not only at its start.
  EXPECT_EQ(ov_memory_list_offset(list, static_cast<char*>(objects[8]) + 5), 69);
  // Offset 69 is one whole block of 64 plus 5 bytes into the second one.
  EXPECT_EQ(ov_memory_list_address(list, 69), static_cast<char*>(objects[8]) + 5);
  int elsewhere = 0;
  // A pointer outside the list gives 0, which is also the offset of the first object, so 0 alone
  // does not prove membership.
  EXPECT_EQ(ov_memory_list_offset(list, &elsewhere), 0);
  EXPECT_EQ(ov_memory_list_address(list, 128), nullptr);  // past the last block
  EXPECT_EQ(ov_memory_list_address(list, -8), nullptr);
}

TEST_F(MemoryList, ObjectsLargerThanABlockAreRefused) {
  make(64);
  EXPECT_EQ(ov_new_object(list, 65), nullptr);
  // Rounding this size up to a multiple of 8 in 32 bits would wrap to 0; it must be refused, not
  // served as a tiny object.
  EXPECT_EQ(ov_new_object(list, UINT_MAX), nullptr);
  EXPECT_EQ(ov_new_initialized_object(list, UINT_MAX - 3), nullptr);
  // A refused request must not leave an empty block behind.
  EXPECT_EQ(ov_mem_get_alloc(list), 0);
  void* small = ov_new_object(list, 8);
  void* whole = ov_new_object(list, 64);  // does not fit behind `small`: a new block of its own
  ASSERT_NE(whole, nullptr);
  // Offsets count whole blocks, so the 56 unused bytes behind the first object are included: 64,
  // not 8.
  EXPECT_EQ(ov_memory_list_offset(list, whole), 64);
  EXPECT_EQ(ov_memory_list_offset(list, small), 0);
}

// A list past 2 GB of blocks (a plant grown without an allocation limit) keeps its totals at the
// largest int instead of wrapping to negative numbers.
TEST_F(MemoryList, TotalsStopAtTheLargestInt) {
  make(64);
  // Fills the first block completely, so that the next object has to add a block to the total.
  ASSERT_NE(ov_new_object(list, 64), nullptr);
  // Adding 64 to this total would pass INT_MAX by 54.
  list->alloc = INT_MAX - 10;
  list->count = INT_MAX;
  ASSERT_NE(ov_new_object(list, 8), nullptr);  // a second block
  EXPECT_EQ(ov_mem_get_alloc(list), INT_MAX);
  EXPECT_EQ(list->count, INT_MAX);
  ASSERT_NE(ov_new_object(list, 64), nullptr);
  EXPECT_EQ(ov_mem_get_alloc(list), INT_MAX);
}

TEST_F(MemoryList, InitializedObjectsAreZeroed) {
  make(256);
  for (unsigned size : {1u, 7u, 24u, 100u}) {
    auto* bytes = static_cast<unsigned char*>(ov_new_initialized_object(list, size));
    ASSERT_NE(bytes, nullptr);
    for (unsigned i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << size << " byte " << i;
    // Dirties the object after its check, so that a later one reusing these bytes uncleared would
    // be noticed.
    std::memset(bytes, 0xab, size);
  }
}

TEST_F(MemoryList, FreeEmptiesKeepsTheBlockSizeAndTheListIsReusable) {
  make(64);
  for (int i = 0; i < 20; ++i) ASSERT_NE(ov_new_object(list, 16), nullptr);
  // Four 16-byte objects fit a block, so 20 of them need 5 blocks of 64.
  EXPECT_EQ(ov_mem_get_alloc(list), 320);
  ov_free_memory_list(&list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(ov_mem_get_alloc(list), 0);
  EXPECT_EQ(list->first, nullptr);
  EXPECT_EQ(list->last, nullptr);
  EXPECT_EQ(list->next_free, nullptr);
  EXPECT_EQ(list->block_size, 64);
  EXPECT_EQ(list->block_shift, 6);
  ov_free_memory_list(&list);  // already empty: nothing changes
  EXPECT_EQ(ov_mem_get_alloc(list), 0);

  void* again = ov_new_object(list, 16);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ov_memory_list_offset(list, again), 0);
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(ov_mem_get_alloc(list), 64);

  _OV3_MEMORY_LIST* none = nullptr;
  ov_free_memory_list(&none);
  ov_free_memory_list(nullptr);
  EXPECT_EQ(ov_mem_get_alloc(nullptr), 0);
  EXPECT_EQ(ov_new_object(nullptr, 8), nullptr);
}

TEST(CoreHeap, AllocateZeroAndResize) {
  auto* zeroed = static_cast<unsigned char*>(ov_calloc(10, 7));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 70; ++i) ASSERT_EQ(zeroed[i], 0) << i;

  auto* grown = static_cast<char*>(ov_realloc(nullptr, 4));  // a null block makes it an allocation
  ASSERT_NE(grown, nullptr);
  std::memcpy(grown, "abc", 4);
  grown = static_cast<char*>(ov_realloc(grown, 1 << 16));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "abc");
  // Touches the last byte to show that the block really has its new size.
  grown[(1 << 16) - 1] = 'z';

  EXPECT_EQ(ov_malloc(-1), nullptr);
  EXPECT_EQ(ov_calloc(-2, 8), nullptr);
  EXPECT_EQ(ov_calloc(8, -2), nullptr);
  ov_free(grown);
  ov_free(zeroed);
  ov_free(nullptr);
}

TEST(CoreHeap, FailedAllocationWithoutAHostComesBackNull) {
  ovw::memory_set_test_free_share(0.01);  // short, but no host to ask
  // A destructor resets the share even when a failed ASSERT leaves the test early.
  struct Restore {
    ~Restore() { ovw::memory_set_test_free_share(-1); }  // the platform's own figure again
  } restore;
  ov_heap_generate_exceptions(1);         // must not turn a failure into the end of the process
  ovw::heap_fail_next(1);
  EXPECT_EQ(ov_malloc(32), nullptr);
  void* next = ov_malloc(32);
  ASSERT_NE(next, nullptr);
  ovw::heap_fail_next(1);
  EXPECT_EQ(ov_realloc(next, 64), nullptr);  // the old block stays valid
  // Byte 31 is the last of the original 32; the failed resize must leave it writable and still to
  // be freed by the caller.
  static_cast<char*>(next)[31] = 1;
  ov_free(next);
  EXPECT_EQ(ovw::heap_exception_failures(), 0u);
}

// The core started with the recording test host; host_low_memory answers as each step scripts it.
struct LowMemory : ::testing::Test {
  TestHost host;
  // Read when the fixture is constructed, before the test body can change it.
  const double threshold = ov_get_memory_threshold();  // put back for the tests after this one
  void start(int mode) {
    ov_hostfuncs_on = 0;  // as a process that has not started the core: only start-up decides
    const WCHAR* home = u"C:\\Orvista\\";
    ASSERT_EQ(ov_init_ex(home, home, nullptr, host.module, nullptr, nullptr, nullptr, mode), 1);
  }
  void TearDown() override {
    ovw::memory_set_test_free_share(-1);
    ov_set_memory_threshold(threshold);
    ov_test_end_core();
  }

  struct Step {
    const char* what;
    double free_share;
    int heap_failures;
    std::vector<int> answers;
    bool allocated;
    int host_calls;  // calls of host_low_memory during the step
    bool zeroed = false;  // ov_calloc instead of ov_malloc
  };
  void run(const Step& step) {
    ovw::memory_set_test_free_share(step.free_share);
    host.script("host_low_memory", step.answers.data(), static_cast<int>(step.answers.size()));
    // The host's call count runs on across steps, so only the difference belongs to this one.
    const int before = host.calls("host_low_memory");
    ovw::heap_fail_next(step.heap_failures);
    void* block = step.zeroed ? ov_calloc(4, 16) : ov_malloc(64);
    // Clears failures the step did not use up. With 3 set and answers 1, 0, the heap is tried
    // twice and one failure would otherwise hit a later allocation.
    ovw::heap_fail_next(0);
    EXPECT_EQ(block != nullptr, step.allocated) << step.what;
    EXPECT_EQ(host.calls("host_low_memory") - before, step.host_calls) << step.what;
    ov_free(block);
  }
};

TEST_F(LowMemory, ToolkitHostIsAskedBeforeAndAfterTheHeap) {
  start(OV3_INIT_TOOLKIT);
  ov_heap_generate_exceptions(1);
  // An answer of 2 depends on the moment: before the heap call it means being asked again, after a
  // failed call it ends the attempt. Only 1 brings a retry there.
  const Step steps[] = {
      {"plenty of memory", 0.5, 0, {}, true, 0},
      {"short: asked until it answers below 1", 0.01, 0, {1, 2, 0}, false, 3},
      {"short: a negative answer fails at once", 0.01, 0, {-1}, false, 1},
      {"failed heap call retried on 1", 0.5, 2, {1, 1}, true, 2},
      {"zeroed: failed heap call retried on 1", 0.5, 1, {1}, true, 1, true},
      {"failed heap call given up on 2", 0.5, 1, {2}, false, 1},
      {"failed heap call given up on 0", 0.5, 3, {1, 0}, false, 2},
  };
  for (const Step& step : steps) run(step);
  EXPECT_EQ(ovw::heap_exception_failures(), 0u);
}

TEST_F(LowMemory, ThresholdZeroAsksOnlyAfterAFailure) {
  start(OV3_INIT_TOOLKIT);
  ov_set_memory_threshold(0.0);
  // A share of 0.0 is not below a threshold of 0.0, so the scripted refusal is never fetched.
  run({"short share, threshold 0", 0.0, 0, {0}, true, 0});
  run({"failed heap call", 0.0, 1, {1}, true, 1});
  ov_set_memory_threshold(0.02);
  run({"below the new threshold", 0.01, 0, {0}, false, 1});
}

struct LowMemoryCadHost : LowMemory, ::testing::WithParamInterface<int> {};

TEST_P(LowMemoryCadHost, HostIsAskedOnlyOnceTheSwitchIsOn) {
  start(GetParam());
  run({"short, switch off", 0.01, 0, {0}, true, 0});
  // The answer 1 would have rescued this allocation; with the switch off it stays unread and the
  // failure goes straight to the caller.
  run({"heap fails, switch off", 0.5, 1, {1}, false, 0});
  ov_enable_hostfuncs(1);
  run({"short, switch on", 0.01, 0, {1, 0}, false, 2});
  run({"heap fails, switch on", 0.5, 1, {1}, true, 1});
}

INSTANTIATE_TEST_SUITE_P(Modes, LowMemoryCadHost, ::testing::Values(OV3_INIT_GL3, OV3_INIT_GL4));

TEST(CoreHeap, ThresholdStartsAtSevenPercent) {
  // Holds only if tests run earlier in the process restored the threshold, as LowMemory does in
  // TearDown.
  EXPECT_EQ(ov_get_memory_threshold(), 0.07);
  EXPECT_EQ(ov_set_memory_threshold(0.25), 1);
  EXPECT_EQ(ov_get_memory_threshold(), 0.25);
  ov_set_memory_threshold(0.07);  // every other test allocates under the process's own figure
}

}  // namespace

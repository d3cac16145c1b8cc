// The core heap and the low-memory protocol that every allocation goes through.
#include "ov3/memory.h"

#include "core/host_calls.h"

#include <windows.h>

#include <atomic>
#include <cstddef>

namespace {

// The switch is kept for hosts that set it, but the heap is always called without
// HEAP_GENERATE_EXCEPTIONS: an exception out of a rendering thread would end the process, and the
// low-memory protocol below could never run. A failed allocation therefore always comes back as null.
std::atomic<int> g_generate_exceptions{HEAP_GENERATE_EXCEPTIONS};  // starts on, as hosts expect
std::atomic<double> g_memory_threshold{0.07};

HANDLE core_heap() {
  // Made on the first allocation, never destroyed; the static's guard makes the first use from two
  // threads at once safe.
  static HANDLE heap = HeapCreate(0, 0, 0);
  return heap;
}

bool memory_is_short() {
  const double threshold = g_memory_threshold.load(std::memory_order_relaxed);
  if (threshold <= 0.0) return false;
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  if (status.dwTotalPageFile == 0) return false;
  return static_cast<double>(status.dwAvailPageFile) / static_cast<double>(status.dwTotalPageFile) < threshold;
}

// Runs one heap call under the host's low-memory protocol: while memory is short the host is asked
// first (below 1 gives up); after a failed call the host may ask for a retry by answering exactly 1.
template <typename HeapCall>
void* allocate_with_protocol(HeapCall heap_call) {
  if (core_heap() == nullptr) return nullptr;
  while (memory_is_short()) {
    int answer = 0;
    if (!ov_try_host_low_memory(&answer)) break;
    if (answer < 1) return nullptr;
  }
  for (;;) {
    if (void* block = heap_call(core_heap())) return block;
    int answer = 0;
    if (!ov_try_host_low_memory(&answer) || answer != 1) return nullptr;
  }
}

}  // namespace

OV3_API void* ov_malloc(int bytes) {
  if (bytes < 0) return nullptr;
  return allocate_with_protocol([bytes](HANDLE heap) { return HeapAlloc(heap, 0, static_cast<SIZE_T>(bytes)); });
}

OV3_API void* ov_calloc(int count, int size) {
  // Both factors are checked so that a negative one never turns into a huge or a wrapped request.
  if (count < 0 || size < 0) return nullptr;
  const SIZE_T bytes = static_cast<SIZE_T>(count) * static_cast<SIZE_T>(size);
  return allocate_with_protocol([bytes](HANDLE heap) { return HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes); });
}

OV3_API void* ov_realloc(void* block, int bytes) {
  if (block == nullptr) return ov_malloc(bytes);
  if (bytes < 0) return nullptr;
  return allocate_with_protocol(
      [block, bytes](HANDLE heap) { return HeapReAlloc(heap, 0, block, static_cast<SIZE_T>(bytes)); });
}

OV3_API void ov_free(void* block) {
  if (block == nullptr) return;
  HeapFree(core_heap(), 0, block);
}

OV3_API int ov_heap_generate_exceptions(int on) {
  g_generate_exceptions.store(on ? HEAP_GENERATE_EXCEPTIONS : 0, std::memory_order_relaxed);
  return 1;
}

OV3_API int ov_set_memory_threshold(double fraction) {
  g_memory_threshold.store(fraction, std::memory_order_relaxed);
  return 1;
}

OV3_API double ov_get_memory_threshold() { return g_memory_threshold.load(std::memory_order_relaxed); }

// The plant allocator: every primitive and attribute record of a plant is counted against a
// process-wide limit, so that one runaway definition cannot take the document's memory. A thread may
// bound its own plants lower (the previewer's thread does), without touching the other threads'.
#include <atomic>
#include <climits>

#include "ov3/memory.h"
#include "ov3/plant.h"

namespace {
std::atomic<int> g_limit{0};  // 0 or less: no limit
thread_local int t_limit = 0;

int limit() {
  const int process = g_limit.load(std::memory_order_relaxed);
  if (t_limit > 0 && (process <= 0 || t_limit < process)) return t_limit;
  return process;
}
}  // namespace

OV3_API void* ov_new_limited_object(_OV3_PLANT* plant, _OV3_MEMORY_LIST* memory, int size) {
  if (size <= 0 || !memory) return nullptr;
  const int bound = limit();
  if (plant && bound > 0 && static_cast<long long>(plant->counters[5]) + size > bound)
    return reinterpret_cast<void*>(-1);
  void* block = ov_new_initialized_object(memory, static_cast<unsigned>(size));
  if (!block) return nullptr;
  if (plant) plant->counters[5] = plant->counters[5] > INT_MAX - size ? INT_MAX : plant->counters[5] + size;
  return block;
}

OV3_API int ov_set_max_plant_allocation(int bytes) {
  g_limit.store(bytes, std::memory_order_relaxed);
  return 1;
}

OV3_API int ov_get_max_plant_allocation(void) { return g_limit.load(std::memory_order_relaxed); }

OV3_API int ov_set_thread_plant_allocation(int bytes) {
  t_limit = bytes;
  return 1;
}

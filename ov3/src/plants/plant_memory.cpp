// The plant allocator: every primitive and attribute record of a plant is counted against a
// process-wide limit, so that one runaway definition cannot take the document's memory.
#include <climits>

#include "ov3/memory.h"
#include "ov3/plant.h"

namespace {
int g_limit = 0;  // 0 or less: no limit
}

OV3_API void* ov_new_limited_object(_OV3_PLANT* plant, _OV3_MEMORY_LIST* memory, int size) {
  if (size <= 0 || !memory) return nullptr;
  if (plant && g_limit > 0 && static_cast<long long>(plant->counters[5]) + size > g_limit)
    return reinterpret_cast<void*>(-1);
  void* block = ov_new_initialized_object(memory, static_cast<unsigned>(size));
  if (!block) return nullptr;
  if (plant) plant->counters[5] = plant->counters[5] > INT_MAX - size ? INT_MAX : plant->counters[5] + size;
  return block;
}

OV3_API int ov_set_max_plant_allocation(int bytes) {
  g_limit = bytes;
  return 1;
}

OV3_API int ov_get_max_plant_allocation(void) { return g_limit; }

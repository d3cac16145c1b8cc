// The plant allocator: every primitive and attribute record of a plant is counted against a
// process-wide limit, so that one runaway definition cannot take the document's memory.
#include <climits>

#include "ov3/bitmap.h"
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

// Pictures are the textures' area; plants need only one sample of a cut-out, which this gives until that
// area supplies its own.
OV3_API __attribute__((weak)) int ov_sample_bitmap(const _OV3_BITMAP* bitmap, const double uv[2], double out[8]) {
  for (int i = 0; i < 8; ++i) out[i] = 0.0;
  if (!bitmap || !bitmap->pixels || bitmap->bytes_per_pixel < 1 || bitmap->width < 1 || bitmap->height < 1) return 0;
  const int channels = bitmap->bytes_per_pixel > 8 ? 8 : bitmap->bytes_per_pixel;
  auto cell = [](double f, int n) {
    const double v = f * n;
    int i = v > 0.0 ? (v < n ? static_cast<int>(v) : n - 1) : 0;
    return i;
  };
  const int x = cell(uv[0], bitmap->width), y = cell(uv[1], bitmap->height);
  const BYTE* p = bitmap->pixels + (static_cast<size_t>(y) * bitmap->width + x) * bitmap->bytes_per_pixel;
  for (int c = 0; c < channels; ++c) out[c] = p[c] / 255.0;
  return channels;
}

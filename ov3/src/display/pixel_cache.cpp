// The five-entry cache in front of pixel evaluation. Neighbouring pixels of a rendered image are
// often identical, so a run of equal pixels costs one key comparison from the last hit on.
#include <cstring>

#include "ov3/memory.h"
#include "ov3/pixel_cache.h"

OV3_API _OV3_PIXEL_CACHE* ov_init_pixel_cache(void) {
  auto* cache = static_cast<_OV3_PIXEL_CACHE*>(ov_calloc(1, sizeof(_OV3_PIXEL_CACHE)));
  if (!cache) return nullptr;
  cache->last_written = -1;
  cache->last_hit = -1;
  return cache;
}

OV3_API int ov_term_pixel_cache(_OV3_PIXEL_CACHE* cache) {
  if (!cache) return 0;
  ov_free(cache);
  return 1;
}

OV3_API int ov_pixel_cache_lookup(_OV3_PIXEL_CACHE* cache, const BYTE* pixel, float* rgb) {
  if (!cache || !pixel || cache->last_written < 0) return 0;
  int start = cache->last_hit < 0 ? 0 : cache->last_hit;
  for (int n = 0; n < OV3_PIXEL_CACHE_ENTRIES; ++n) {
    int i = (start + n) % OV3_PIXEL_CACHE_ENTRIES;
    if (!(cache->valid[i] & 1)) continue;
    if (std::memcmp(cache->entries[i].key, pixel, OV3_PIXEL_CACHE_KEY_BYTES) != 0) continue;
    std::memcpy(rgb, cache->entries[i].rgb, sizeof cache->entries[i].rgb);
    cache->last_hit = i;
    return 1;
  }
  return 0;
}

OV3_API int ov_pixel_cache_store(_OV3_PIXEL_CACHE* cache, const BYTE* pixel, const float* rgb) {
  if (!cache || !pixel) return 0;
  int i = (cache->last_written + 1) % OV3_PIXEL_CACHE_ENTRIES;
  std::memcpy(cache->entries[i].key, pixel, OV3_PIXEL_CACHE_KEY_BYTES);
  std::memcpy(cache->entries[i].rgb, rgb, sizeof cache->entries[i].rgb);
  cache->valid[i] |= 1;
  cache->last_written = i;
  cache->last_hit = i;
  return 1;
}

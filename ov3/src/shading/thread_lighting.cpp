// Each worker's lighting state: its light-sample records and its shadow caches, one slot per worker,
// rebuilt before every ray trace and every luminance pass so that a changed light list never meets
// records made for the old one.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/prim.h"
#include "shading/shading_internal.h"

#include <cstring>

namespace {

OvThreadLighting g_threads[OV3_SHADING_THREADS];
float g_simple_ambient[3];

bool in_daylight(const _OV3_DOCUMENT* document) { return (document->daylight & 0x5) != 0; }

}  // namespace

OvThreadLighting& ov_thread_lighting(int thread) {
  if (thread < 0 || thread >= OV3_SHADING_THREADS) thread = 0;
  return g_threads[thread];
}

OV3_API _OV3_SHADOW_CACHE* ov_new_light_cache_list(int count, _OV3_LIGHT* first) {
  _OV3_SHADOW_CACHE* list = nullptr;
  _OV3_LIGHT* light = first;
  for (int i = 0; i < count; ++i) {
    auto* record = static_cast<_OV3_SHADOW_CACHE*>(ov_calloc(1, sizeof(_OV3_SHADOW_CACHE)));
    // A missing record only means that this light's shadow rays go uncached.
    if (record) {
      record->light = light;
      record->next = list;
      list = record;
    }
    if (light) light = ov_next_light(light);
  }
  return list;
}

OV3_API _OV3_SHADOW_CACHE* ov_free_light_cache_list(_OV3_SHADOW_CACHE* list) {
  while (list) {
    _OV3_SHADOW_CACHE* next = list->next;
    ov_free(list);
    list = next;
  }
  return nullptr;
}

OV3_API int ov_prepare_thread_lighting(_OV3_DOCUMENT* document, int threads) {
  if (threads > OV3_SHADING_THREADS) threads = OV3_SHADING_THREADS;
  _OV3_LIGHT* first = ov_first_light(document->lights);
  int lights = 0;
  for (_OV3_LIGHT* l = first; l; l = ov_next_light(l)) ++lights;
  const bool daylight = in_daylight(document);
  for (int t = 0; t < threads; ++t) {
    OvThreadLighting& slot = g_threads[t];
    slot.total_potential = 0.0;
    slot.total_without_portals = 0.0;
    ov_free(slot.samples);
    slot.capacity = lights + (daylight ? 1 : 0);
    slot.samples = slot.capacity
                       ? static_cast<_OV3_LIGHT_SAMPLE*>(ov_calloc(slot.capacity, sizeof(_OV3_LIGHT_SAMPLE)))
                       : nullptr;
    if (!slot.samples) slot.capacity = 0;
    slot.lights = lights;
    slot.caches = ov_free_light_cache_list(slot.caches);
    slot.caches = ov_new_light_cache_list(lights, first);
    if (daylight) {
      auto* sun = static_cast<_OV3_SHADOW_CACHE*>(ov_calloc(1, sizeof(_OV3_SHADOW_CACHE)));
      if (sun) {
        sun->next = slot.caches;
        slot.caches = sun;
      }
    }
  }
  for (int c = 0; c < 3; ++c) g_simple_ambient[c] = document->simple_ambient * document->simple_ambient_color[c];
  return 1;
}

OV3_API int ov_free_thread_lighting(void) {
  for (OvThreadLighting& slot : g_threads) {
    ov_free(slot.samples);
    ov_free_light_cache_list(slot.caches);
    slot = OvThreadLighting{};
  }
  return 1;
}

OV3_API _OV3_SHADOW_CACHE* ov_find_light_cache(const _OV3_RAY* shadow) {
  if (shadow->thread < 0 || shadow->thread >= OV3_SHADING_THREADS) return nullptr;
  for (_OV3_SHADOW_CACHE* c = g_threads[shadow->thread].caches; c; c = c->next)
    if (c->light == shadow->light) return c;
  return nullptr;
}

OV3_API _OV3_LIGHT_SAMPLE* ov_thread_light_samples(int thread, int* count) {
  OvThreadLighting& slot = ov_thread_lighting(thread);
  if (count) *count = slot.capacity;
  return slot.samples;
}

OV3_API _OV3_SHADOW_CACHE* ov_thread_shadow_caches(int thread) { return ov_thread_lighting(thread).caches; }

OV3_API int ov_simple_ambient_color(float out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = g_simple_ambient[c];
  return 1;
}

_OV3_LIGHT* ov_prim_geometry_light(_OV3_PRIM* prim) {
  if (!prim || !prim->vft || !prim->vft->get_attr_list) return nullptr;
  for (_OV3_PRIM_ATTR* a = prim->vft->get_attr_list(prim); a; a = a->next)
    if (a->kind == 1) return reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(a)->light;
  return nullptr;
}

namespace {

// A ray-trace worker's own counts of the view's statistics, added to the view's counters when its
// band ends: the workers never share a cache line per sample and per light tested, and the totals
// come out the same. Threads that do not hold counts back add to the view's counters at once.
struct alignas(64) HeldStats {
  int* target;
  int counts[OV3_RAY_STAT_COUNTERS];
  bool holding;
};
thread_local HeldStats t_held;

}  // namespace

void ov_add_view_stat(int* stats, int counter, int n) {
  if (!stats || counter < 0 || counter >= OV3_RAY_STAT_COUNTERS) return;
  HeldStats& held = t_held;
  if (!held.holding) {
    __atomic_fetch_add(stats + counter, n, __ATOMIC_RELAXED);
    return;
  }
  if (held.target != stats) {
    ov_release_ray_stats();
    held.target = stats;
  }
  held.counts[counter] += n;
}

void ov_count_ray_stat(const _OV3_RAY* ray, int counter) { ov_add_view_stat(ray->stats, counter, 1); }

void ov_hold_ray_stats(bool hold) {
  ov_release_ray_stats();
  t_held.holding = hold;
}

void ov_release_ray_stats() {
  HeldStats& held = t_held;
  for (int i = 0; i < OV3_RAY_STAT_COUNTERS; ++i)
    if (held.counts[i]) {
      __atomic_fetch_add(held.target + i, held.counts[i], __ATOMIC_RELAXED);
      held.counts[i] = 0;
    }
}

void ov_prim_surface_at_hit(_OV3_PRIM* prim, _OV3_RAY* ray, _OV3_SURFACE* surface) {
  std::memset(surface, 0, sizeof(*surface));
  if (prim && prim->vft && prim->vft->get_surface) prim->vft->get_surface(prim, ray, surface);
}

double ov_prim_extent_sum(_OV3_PRIM* prim) {
  double box[6];
  if (!prim || !prim->vft || !prim->vft->get_bounds || !prim->vft->get_bounds(prim, box)) return 0.0;
  return (box[3] - box[0]) + (box[4] - box[1]) + (box[5] - box[2]);
}

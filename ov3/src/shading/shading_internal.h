#pragma once
// What the shading files share: the per-thread lighting slots and small vector helpers.
#include "ov3/prim.h"
#include "ov3/shading.h"

#include <cmath>

struct _OV3_PRIM_ATTR;

// One worker's lighting state. Only the worker whose index selects the slot touches it while a
// rendering shades; ov_prepare_thread_lighting replaces it while no worker runs. Each slot has cache
// lines of its own, so that workers never write the same line.
struct alignas(64) OvThreadLighting {
  double total_potential;
  double total_without_portals;
  _OV3_LIGHT_SAMPLE* samples;
  int capacity;                   // records in samples
  int lights;                     // lights of the render list when the slot was prepared
  _OV3_SHADOW_CACHE* caches;
};

OvThreadLighting& ov_thread_lighting(int thread);

inline double ov_dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double ov_luminance(const float c[3]) { return 0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]; }

// The hit's interpolated normal at unit length.
inline void ov_unit_shading_normal(const _OV3_RAY* ray, double n[3]) {
  const double l = std::sqrt(ov_dot3(ray->shading_normal, ray->shading_normal));
  for (int a = 0; a < 3; ++a) n[a] = l > 1e-10 ? ray->shading_normal[a] / l : ray->shading_normal[a];
}

inline int ov_prim_flags(_OV3_PRIM* prim) {
  return prim && prim->vft && prim->vft->get_flags ? prim->vft->get_flags(prim) : 0;
}

// The light whose geometry the primitive is (its light node), or null.
_OV3_LIGHT* ov_prim_geometry_light(_OV3_PRIM* prim);

// The counters of a view's ray statistics (_OV3_RENDER_VIEW::ray_stats).
constexpr int OV3_RAY_STAT_COUNTERS = 7;

// Counts one event in the ray's statistics.
void ov_count_ray_stat(const _OV3_RAY* ray, int counter);
// Adds n events to counter `counter` of a view's statistics (null: none).
void ov_add_view_stat(int* stats, int counter, int n);
// A ray-trace worker holds its counts back while it traces a band (true) and adds them to the views'
// counters with ov_release_ray_stats, before it reports the band done; false releases and stops
// holding.
void ov_hold_ray_stats(bool hold);
void ov_release_ray_stats();

// The surface of the primitive at the ray's hit; a primitive that cannot tell counts as opaque.
void ov_prim_surface_at_hit(_OV3_PRIM* prim, _OV3_RAY* ray, _OV3_SURFACE* surface);

// Sum of the primitive's bounding-box extents.
double ov_prim_extent_sum(_OV3_PRIM* prim);

// A copy of the hit ray aimed at a light sample: kind 99, transmission (1, 1, 1), the distance
// bounds of the sample and the cache record of the light.
void ov_make_shadow_ray(_OV3_DOCUMENT* document, const _OV3_RAY* ray, const _OV3_LIGHT_SAMPLE_RECORD* sample,
                        _OV3_LIGHT* light, int back, double offset_tolerance, double offset_factor,
                        _OV3_RAY* shadow);

// The deterministic sample jitter of a position, scaled by amount.
void ov_shading_jitter(double x, double y, double amount_x, double amount_y, double out[2]);

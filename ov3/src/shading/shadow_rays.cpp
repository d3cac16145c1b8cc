// Shadow rays: how much of a light reaches a point. Transparent occluders tint and weaken the ray and
// let it go on; an opaque one stops it. The last opaque occluder of each light and ray depth is
// tried before the grid walk, since neighbouring pixels mostly see the same one.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "engine/face_blocks.h"
#include "shading/shading_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// The primitive flags under which ov_skips_shadow_test may exempt a primitive.
constexpr int kShadowExemptions = OV3_PRIM_LIGHT_GEOMETRY | OV3_PRIM_NO_SHADOW | OV3_PRIM_NO_SHADOW_FRONT |
                                  OV3_PRIM_EXCLUDES_SHADOW | OV3_PRIM_PORTAL_CLEAR;

void darken_blocked(_OV3_RAY* shadow, const _OV3_LIGHT* light) {
  const float keep = light ? static_cast<float>(1.0 - light->ShadowDarkness) : 0.0f;
  for (int c = 0; c < 3; ++c) shadow->display_color[c] *= keep;
}

_OV3_PRIM** cache_slot(_OV3_RAY* shadow) {
  auto* cache = static_cast<_OV3_SHADOW_CACHE*>(shadow->shadow_cache);
  const int depth = shadow->reflection_depth + shadow->refraction_depth;
  if (!cache || depth < 0 || depth >= OV3_SHADOW_CACHE_SLOTS) return nullptr;
  return &cache->slots[depth];
}

}  // namespace

OV3_API double ov_occluder_transmission(const _OV3_RAY* shadow, const _OV3_SURFACE* surface, float color[3]) {
  const double t = surface->SpecularTransmission;
  if (t != 0.0 || (shadow->flags & 0x1))
    for (int c = 0; c < 3; ++c) color[c] = surface->SpecularTransmissionColor[c];
  return t;
}

OV3_API int ov_skips_shadow_test(const _OV3_RAY* shadow, _OV3_PRIM* prim) {
  const int flags = ov_prim_flags(prim);
  _OV3_LIGHT* light = shadow->light;
  if (light && (flags & OV3_PRIM_LIGHT_GEOMETRY) && ov_prim_geometry_light(prim) == light) return 1;
  if ((flags & OV3_PRIM_NO_SHADOW) && !(shadow->flags & 0x1)) return 1;
  if ((flags & OV3_PRIM_NO_SHADOW_FRONT) && (shadow->flags & 0x1)) return 1;
  if (light && (flags & OV3_PRIM_EXCLUDES_SHADOW) && ov_prim_excludes_light(prim, light)) return 1;
  if (light && (flags & OV3_PRIM_PORTAL_CLEAR) && light->Type == OV3_LIGHT_PORTAL) return 1;
  return 0;
}

OV3_API int ov_shadow_occluder(_OV3_DOCUMENT* document, _OV3_RAY* shadow) {
  _OV3_PRIM* prim = shadow->hit;
  for (int a = 0; a < 3; ++a) shadow->mapping_point[a] = shadow->hit_point[a];
  _OV3_SURFACE surface;
  ov_prim_surface_at_hit(prim, shadow, &surface);
  float color[3] = {0.0f, 0.0f, 0.0f};
  const double t = ov_occluder_transmission(shadow, &surface, color);
  _OV3_LIGHT* light = shadow->light;
  if (t == 0.0) {
    darken_blocked(shadow, light);
    return 1;
  }
  double n[3];
  ov_unit_shading_normal(shadow, n);
  const double f = std::fabs(ov_dot3(shadow->direction, n));
  double loss = 0.0;
  if (surface.IOR > 1.001 && !(surface.flags & OV3_SURFACE_NO_BEND))
    loss = std::pow(std::max(1.0 - f, 0.0), 3.0 / (surface.IOR - 1.0));
  const double g = std::max(t - loss, 0.0);
  double s[3];
  for (int c = 0; c < 3; ++c) s[c] = g * color[c];
  bool bent = false;
  for (int a = 0; a < 3; ++a)
    if (std::fabs(shadow->oriented_normal[a] - n[a]) > 1e-5) bent = true;
  if (!(document->raytrace_flags & OV3_RT_NO_GLASS_BRIGHTENING) && !(ov_prim_flags(prim) & OV3_PRIM_PLAIN_GLASS) &&
      !(surface.flags & OV3_SURFACE_NO_BEND) && bent) {
    const double boost = std::max(3.0 * f * f, 1.0);
    for (double& v : s) v *= boost;
  }
  // A solid crosses two of its surfaces on the way through; this one stands for both.
  if (!ov_is_thin_transmitter(shadow, &surface))
    for (double& v : s) v = std::sqrt(v);
  if (light)
    for (double& v : s) v += (1.0 - light->ShadowDarkness) * (1.0 - v);
  for (int c = 0; c < 3; ++c) shadow->display_color[c] = static_cast<float>(shadow->display_color[c] * s[c]);
  shadow->t = OV3_NO_HIT;
  return 0;
}

int ov_shadow_cell_blocks(_OV3_DOCUMENT* document, _OV3_VOXEL_CELL* cell, _OV3_RAY* shadow, double tmin, double tmax,
                          const OvFaceFilterRay& filter) {
  if (shadow->ground_hit) {
    if (ov_shadow_occluder(document, shadow)) return 1;
    shadow->ground_hit = 0;
  }
  // A transparent occluder hands the ray back with no nearest hit, so only the ray's and the cell's
  // ranges bound the faces that may block it.
  const double lo = std::max(tmin, shadow->tmin), hi = std::min(tmax, shadow->tmax);
  OvFaceCellPass sift;
  for (const OvFaceBlock* b = ov_cell_blocks(cell); b; b = b->next) {
    const uint32_t pass = ov_face_cell_pass(sift, b, filter, lo, hi);
    const int count = static_cast<int>(b->count);
    for (int k = 0; k < count; ++k) {
      _OV3_PRIM* prim = b->link[k].prim;
      if (!(b->others >> k & 1u)) {
        if (!(pass >> k & 1u)) continue;
        // A face without any of the flags that exempt a primitive from shadows needs no further look.
        const _OV3_YMESH_ATTR* attr = reinterpret_cast<const _OV3_YFACE*>(prim)->attr;
        if ((attr->flags & kShadowExemptions) && ov_skips_shadow_test(shadow, prim)) continue;
        if (ov_face_lane_intersect(shadow, b, k, tmin, tmax) && ov_shadow_occluder(document, shadow)) return 1;
        continue;
      }
      if (!prim->vft || !prim->vft->intersect || ov_skips_shadow_test(shadow, prim)) continue;
      if (prim->vft->intersect(shadow, prim, tmin, tmax) && ov_shadow_occluder(document, shadow)) return 1;
    }
  }
  return 0;
}

OV3_API int ov_shadow_cell_callback(_OV3_DOCUMENT* document, _OV3_VOXEL_CELL* cell, _OV3_RAY* shadow, double tmin,
                                    double tmax, OV3_MISS_FN) {
  if (shadow->ground_hit) {
    if (ov_shadow_occluder(document, shadow)) return 1;
    shadow->ground_hit = 0;
  }
  if (!cell) return 0;
  if (document->voxel_grid && document->voxel_grid->face_links)
    return ov_shadow_cell_blocks(document, cell, shadow, tmin, tmax, ov_face_filter_ray(shadow));
  for (auto* link = static_cast<_OV3_VOXEL_LINK*>(cell->head); link; link = link->next) {
    _OV3_PRIM* prim = link->prim;
    if (prim->vft == &ov_render_mesh_face_vft) {
      const _OV3_YMESH_ATTR* attr = reinterpret_cast<const _OV3_YFACE*>(prim)->attr;
      if ((attr->flags & kShadowExemptions) && ov_skips_shadow_test(shadow, prim)) continue;
      if (ov_face_intersect(shadow, prim, tmin, tmax) && ov_shadow_occluder(document, shadow)) return 1;
      continue;
    }
    if (!prim->vft || !prim->vft->intersect || ov_skips_shadow_test(shadow, prim)) continue;
    if (prim->vft->intersect(shadow, prim, tmin, tmax) && ov_shadow_occluder(document, shadow)) return 1;
  }
  return 0;
}

OV3_API int ov_trace_shadow_ray(_OV3_DOCUMENT* document, _OV3_LIGHT* light, _OV3_RAY* shadow) {
  if (light && light->ShadowDarkness == 0.0) return 0;
  shadow->light = light;
  _OV3_PRIM** slot = cache_slot(shadow);
  if (slot && *slot) {
    _OV3_PRIM* cached = *slot;
    if (cached->vft && cached->vft->intersect && cached->vft->intersect(shadow, cached, -1e15, 1e12)) {
      for (int a = 0; a < 3; ++a) shadow->mapping_point[a] = shadow->hit_point[a];
      _OV3_SURFACE surface;
      ov_prim_surface_at_hit(cached, shadow, &surface);
      if (surface.SpecularTransmission == 0.0f) {
        darken_blocked(shadow, light);
        return 1;
      }
    }
    *slot = nullptr;
    // The test may have shortened the ray; the walk must see all of it again.
    shadow->t = OV3_NO_HIT;
    shadow->hit = nullptr;
  }
  ov_count_ray_stat(shadow, OV3_STAT_SHADOW_WALKS);
  shadow->ground_hit = 0;
  shadow->parent = nullptr;
  if (!shadow->document) shadow->document = document;
  const int blocked = ov_voxel_grid_traverse(document, shadow, ov_shadow_cell_callback, nullptr);
  if (slot) *slot = blocked == 1 ? shadow->hit : nullptr;
  return blocked;
}

void ov_make_shadow_ray(_OV3_DOCUMENT* document, const _OV3_RAY* ray, const _OV3_LIGHT_SAMPLE_RECORD* sample,
                        _OV3_LIGHT* light, int back, double offset_tolerance, double offset_factor,
                        _OV3_RAY* shadow) {
  *shadow = *ray;
  shadow->kind = OV3_RAY_LIMITED;
  for (int c = 0; c < 3; ++c) shadow->display_color[c] = 1.0f;
  for (int a = 0; a < 3; ++a) {
    shadow->origin[a] = ray->hit_point[a];
    shadow->direction[a] = sample->direction[a];
    shadow->inverse[a] = ov_ray_inverse_component(sample->direction[a]);
  }
  double n[3];
  ov_unit_shading_normal(ray, n);
  if (std::fabs(ov_dot3(n, ray->oriented_normal) - 1.0) > offset_tolerance) {
    // Smoothed normals bend away from the true face; starting off the face keeps the ray from
    // hitting the neighbouring faces of its own object.
    const double d = offset_factor * ov_prim_extent_sum(ray->hit) * (back ? -1.0 : 1.0);
    for (int a = 0; a < 3; ++a) shadow->origin[a] += d * ray->oriented_normal[a];
  }
  shadow->t = OV3_NO_HIT;
  shadow->tmin = document->grid_epsilon;
  shadow->tmax = sample->distance - 10.0 * document->grid_epsilon;
  shadow->light = light;
  shadow->shadow_cache = nullptr;
  shadow->shadow_cache = ov_find_light_cache(shadow);
  shadow->hit = nullptr;
  shadow->ground_hit = 0;
}

// Shading one hit: direct light, emitted light, then the secondary rays, the travelled distance and
// haze. A ray inside a transparent object only loses light on its way and leaves again.
#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "shading/shading_internal.h"

#include <algorithm>
#include <cmath>

// A negative first component marks colour and background as not gathered yet, and
// ov_add_sample_lighting tests for it. The display and indirect colours are plain sums and start
// at zero.
OV3_API void ov_reset_sample_lighting(_OV3_RAY* ray) {
  for (int c = 0; c < 3; ++c) {
    ray->color[c] = -1.0;
    ray->background_color[c] = -1.0f;
    ray->display_color[c] = 0.0f;
    ray->indirect[c] = 0.0f;
  }
  ray->reset_one = 1.0f;
  ray->background_share = 0.0f;
}

OV3_API void ov_add_sample_lighting(const _OV3_RAY* from, _OV3_RAY* into) {
  if (from->color[0] >= 0.0) {
    // The first contribution must replace the -1 mark; adding 0.3 to it would leave -0.7.
    if (into->color[0] < 0.0)
      for (int c = 0; c < 3; ++c) into->color[c] = from->color[c];
    else
      for (int c = 0; c < 3; ++c) into->color[c] += from->color[c];
  }
  if (from->background_color[0] >= 0.0f) {
    if (into->background_color[0] < 0.0f)
      for (int c = 0; c < 3; ++c) into->background_color[c] = from->background_color[c];
    else
      for (int c = 0; c < 3; ++c) into->background_color[c] += from->background_color[c];
  }
  for (int c = 0; c < 3; ++c) {
    into->indirect[c] += from->indirect[c];
    into->display_color[c] += from->display_color[c];
  }
}

OV3_API int ov_is_thin_transmitter(const _OV3_RAY* ray, const _OV3_SURFACE* surface) {
  return (ov_prim_flags(ray->hit) & OV3_PRIM_THIN) || (surface->flags & OV3_SURFACE_THIN);
}

namespace {

// Emitted light times the weights, into the display colour in the simple method.
void add_emitted(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray) {
  float e[3] = {0.0f, 0.0f, 0.0f};
  ov_sum_emitter_colors(ray->hit, e, surface);
  const bool simple = document->render_method == 2;
  for (int c = 0; c < 3; ++c) {
    if (simple)
      ray->display_color[c] = static_cast<float>(ray->display_color[c] + e[c] * ray->weights[c]);
    else
      ray->color[c] += e[c] * ray->weights[c];
  }
}

}  // namespace

OV3_API int ov_shade_surface(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray, OV3_CELL_FN cell_fn,
                             OV3_MISS_FN miss) {
  // Zero instead of the -1 mark: the hit now counts as gathered, and light can be added directly.
  for (double& c : ray->color) c = 0.0;
  double n[3];
  ov_unit_shading_normal(ray, n);
  const double dn = ov_dot3(ray->direction, n);
  double mirror[3];
  // For a normal facing the ray this is the mirror direction: (0.6, -0.8, 0) on the normal (0, 1,
  // 0) becomes (0.6, 0.8, 0).
  for (int a = 0; a < 3; ++a) mirror[a] = ray->direction[a] + 2.0 * std::fabs(dn) * n[a];
  const int prim_flags = ov_prim_flags(ray->hit);

  if (ray->flags & OV3_RAY_INSIDE) {
    if (surface->Atten != 0.0f && surface->SpecularTransmission != 0.0f) {
      // Loss per unit of length: Atten 0.1 over a distance of 2 keeps 0.81. It changes the ray's
      // own weights, so it must come before the lighting and the child rays that use them.
      const double keep = std::pow(1.0 - surface->Atten, ray->t);
      for (double& w : ray->weights) w *= keep;
    }
    if (surface->DiffuseTransmission + surface->DiffuseReflectance > 0.2f || (prim_flags & OV3_PRIM_INTERNAL_MIRROR)) {
      // Besides the highlight, this switches off the reflectance reduction in ov_reflect_rays for
      // an internal mirror.
      surface->HighlightExponent = 0.0f;
      ov_light_surface(document, surface, ray, nullptr);
    }
    add_emitted(document, surface, ray);
    // A Fresnel share of 0 leaves only the surface's own reflectance.
    if (prim_flags & OV3_PRIM_INTERNAL_MIRROR)
      ov_reflect_rays(document, surface, ray, std::fabs(dn), 0.0, cell_fn, miss, mirror);
    ov_exit_refraction_ray(document, surface, ray, cell_fn, miss);
    return 1;
  }

  ov_light_surface(document, surface, ray, surface->HighlightExponent > 1.0f ? mirror : nullptr);
  add_emitted(document, surface, ray);
  ov_reflect_and_refract(document, surface, ray, cell_fn, miss, std::fabs(dn), mirror);
  // The children have already added their weighted distances; the haze follows once light and
  // distance are complete.
  ray->distance_sum += ray->t;
  ov_apply_fog(document, ray);
  if (document->render_method == 2) {
    // Display values are final here and must stay within 0..1. The colour is set to zero, not to
    // the unset mark, so a merge still counts it as gathered.
    for (float& c : ray->display_color) c = std::clamp(c, 0.0f, 1.0f);
    for (double& c : ray->color) c = 0.0;
  }
  return 1;
}

// The simple method: every light traced in a reduced model that writes display-range values
// straight into the ray's display colour.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "shading/shading_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

OV3_API int ov_setup_simple_shadow_ray(_OV3_DOCUMENT* document, _OV3_RAY* ray, _OV3_LIGHT* light,
                                       const _OV3_LIGHT_SAMPLE_RECORD* sample, int back, _OV3_RAY* shadow) {
  ov_make_shadow_ray(document, ray, sample, light, back, 0.0001, 0.015, shadow);
  // The flags copied from the hit ray are replaced, not extended. Light from behind has to cross
  // the object itself, so its shadow ray starts inside, unless the object is thin.
  shadow->flags = back && !(ov_prim_flags(ray->hit) & OV3_PRIM_THIN) ? OV3_RAY_INSIDE : 0;
  return 1;
}

// Adds one light to the display colour and returns 1, or returns 0 if it contributes nothing.
// Colour and angle come from one central sample; the shadow rays only determine how much of it
// arrives.
OV3_API int ov_simple_light_one(_OV3_DOCUMENT* document, _OV3_LIGHT* light, _OV3_SURFACE* surface, _OV3_RAY* ray,
                                const double* mirror) {
  _OV3_PRIM* prim = ray->hit;
  const int prim_flags = ov_prim_flags(prim);
  if ((prim_flags & OV3_PRIM_LIGHT_GEOMETRY) && ov_prim_geometry_light(prim) == light) return 0;
  if ((prim_flags & OV3_PRIM_EXCLUDES_LIGHT) && ov_prim_excludes_light(prim, light)) return 0;
  if (!light->Sample) return 0;
  _OV3_LIGHT_SAMPLE_RECORD sample;
  std::memset(&sample, 0, sizeof(sample));
  sample.r1 = sample.r2 = 0.5;
  light->Sample(light, ray->hit_point, &sample, 1);
  // A black sample ends the work before any shadow ray is spent on it.
  if (sample.color[0] == 0.0 && sample.color[1] == 0.0 && sample.color[2] == 0.0) return 0;

  double n[3];
  ov_unit_shading_normal(ray, n);
  const double t = ov_dot3(n, sample.direction);
  // A light exactly edge-on, t = 0, counts as neither front nor back.
  const bool front = t > 0.0 && (surface->DiffuseReflectance != 0.0f || surface->SpecularReflectance != 0.0f);
  const bool back = t < 0.0 && surface->DiffuseTransmission != 0.0f;
  if (!front && !back) return 0;

  const bool soft =
      (document->raytrace_flags & OV3_RT_SOFT_SHADOWS) && document->quality > 2 && light->ShadowSamples > 0;
  const int count = soft ? light->ShadowSamples : 1;
  // The sun's shadow rays carry no light: its shadows are always full.
  _OV3_LIGHT* shadow_light = light->Type == OV3_LIGHT_SUN ? nullptr : light;
  bool all_blocked = true;
  double sum[3] = {0.0, 0.0, 0.0};
  // Soft shadows overwrite this copy, so the central sample keeps its colour and direction for the
  // shading below.
  _OV3_LIGHT_SAMPLE_RECORD shadow_sample = sample;
  for (int i = 0; i < count; ++i) {
    ov_count_ray_stat(ray, OV3_STAT_SHADOW_RAYS);
    if (soft) {
      double j[2];
      ov_shading_jitter(i * ray->pixel[0] + 1, i * ray->pixel[1] + 1, light->ShadowJitter, light->ShadowJitter, j);
      // Maps the subpixel from -1..1 to 0..1 before jittering: subpixel 0 with a jitter of 0.1
      // samples the light at 0.6. The clamp keeps the sample on the light.
      shadow_sample.r1 = std::clamp((ray->subpixel[0] + 1.0) / 2.0 + j[0], 0.0, 1.0);
      shadow_sample.r2 = std::clamp((ray->subpixel[1] + 1.0) / 2.0 + j[1], 0.0, 1.0);
      light->Sample(light, ray->hit_point, &shadow_sample, 1);
    }
    _OV3_RAY shadow;
    ov_setup_simple_shadow_ray(document, ray, shadow_light, &shadow_sample, back, &shadow);
    if (!ov_trace_shadow_ray(document, shadow_light, &shadow)) all_blocked = false;
    for (int c = 0; c < 3; ++c) sum[c] += shadow.display_color[c];
  }
  double average[3];
  for (int c = 0; c < 3; ++c) average[c] = sum[c] / count;
  // Being blocked is not enough to drop the light: with a ShadowDarkness of 0.7 a blocked ray
  // still carries 0.3.
  if (all_blocked && average[0] == 0.0 && average[1] == 0.0 && average[2] == 0.0) return 0;

  // A light in front of a surface without diffuse reflection lights it only through its highlight;
  // its diffuse transmission belongs to light from behind.
  double l = 0.0;
  if (front && surface->DiffuseReflectance != 0.0f) l = surface->DiffuseReflectance * t;
  else if (back) l = -(surface->DiffuseTransmission * t);
  double color[3];
  for (int c = 0; c < 3; ++c) color[c] = l * sample.color[c] * surface->DiffuseReflectionColor[c];
  if (front && surface->Highlight != 0.0f && mirror && !(prim_flags & OV3_PRIM_NO_HIGHLIGHT) &&
      !(light->Flags & OV3_LIGHT_NO_HIGHLIGHT)) {
    const double h = ov_dot3(sample.direction, mirror);
    // Directions turned away from the mirror get no highlight, and a negative base with a
    // fractional exponent would give NaN.
    if (h > 0.0) {
      const double base = std::pow(h, 0.42333333 * surface->HighlightExponent) * surface->Highlight;
      for (int c = 0; c < 3; ++c) color[c] += base * light->SimpleColor[c] * surface->HighlightColor[c];
    }
  }
  for (int c = 0; c < 3; ++c)
    ray->display_color[c] = static_cast<float>(ray->display_color[c] + color[c] * average[c] * ray->weights[c]);
  return 1;
}

OV3_API int ov_simple_light_surface(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray,
                                    const double* mirror) {
  // Such primitives get no ambient light either.
  if (ov_prim_flags(ray->hit) & OV3_PRIM_NO_LIGHT) return 1;
  // The daylight sun is handled apart from the document's light list.
  if ((document->daylight & 0x5) && document->sunsky && document->sunsky->sun_light)
    ov_simple_light_one(document, document->sunsky->sun_light, surface, ray, mirror);
  for (_OV3_LIGHT* light = ov_first_light(document->lights); light; light = ov_next_light(light))
    ov_simple_light_one(document, light, surface, ray, mirror);
  float ambient[3];
  // The ambient colour was stored by ov_prepare_thread_lighting, so a change in the document shows
  // only after that has run again.
  ov_simple_ambient_color(ambient);
  for (int c = 0; c < 3; ++c) {
    // Ambient light has no direction and casts no shadow, so reflection and transmission both
    // receive it in full.
    const double a = ambient[c] * surface->DiffuseReflectance * surface->DiffuseReflectionColor[c] +
                     ambient[c] * surface->DiffuseTransmission * surface->DiffuseTransmissionColor[c];
    ray->display_color[c] = static_cast<float>(ray->display_color[c] + a * ray->weights[c]);
  }
  return 1;
}

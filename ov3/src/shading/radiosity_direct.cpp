// The lights the radiosity method still traces at every hit: the sun and the parallel lights, whose
// sharp shadows a radiosity mesh cannot hold.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "shading/shading_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Traces the sun and the parallel lights at a hit and adds their light to the caller's sum. Each
// entry function describes its light in a Traced, with a direction, strength and sample count, and
// passes it to trace_direct, which does the shading and shadow rays for both kinds. The results
// accumulate in out, which the caller must initialise, and still lack the diffuse colour and the
// factor 1/pi.
struct Traced {
  _OV3_LIGHT* light;          // whose Sample routine places the shadow samples
  _OV3_LIGHT* shadow_light;   // null for the sun
  double direction[3];        // toward the light
  double strength[3];
  // A value below 1 is treated as 1 when tracing.
  int samples;
  double jitter;
};

void trace_direct(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray, const double* mirror,
                  const Traced& t, float out[3]) {
  double n[3];
  ov_unit_shading_normal(ray, n);
  const double cosine = ov_dot3(n, t.direction);
  const bool back = cosine < 0.0;
  // An opaque surface lit from behind receives nothing, so no shadow ray is spent on it.
  if (back && surface->DiffuseTransmission == 0.0f) return;

  _OV3_LIGHT_SAMPLE_RECORD sample;
  std::memset(&sample, 0, sizeof(sample));
  for (int a = 0; a < 3; ++a) sample.direction[a] = t.direction[a];
  // These lights have no position, so the shadow ray must not end at a finite distance.
  sample.distance = OV3_NO_HIT;
  const int count = std::max(1, t.samples);
  bool all_blocked = true;
  double sum[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < count; ++i) {
    ov_count_ray_stat(ray, OV3_STAT_SHADOW_RAYS);
    // A single ray keeps the exact direction set above. With several, each one including the first
    // is placed by the light's Sample routine, while the cosine stays that of the main direction.
    if (count > 1 && t.light && t.light->Sample) {
      double j[2];
      ov_shading_jitter(i * ray->pixel[0] + 1, i * ray->pixel[1] + 1, t.jitter, t.jitter, j);
      sample.r1 = std::clamp(ray->subpixel[0] + 0.5 + j[0], 0.0, 1.0);
      sample.r2 = std::clamp(ray->subpixel[1] + 0.5 + j[1], 0.0, 1.0);
      t.light->Sample(t.light, ray->hit_point, &sample, 1);
    }
    _OV3_RAY shadow;
    ov_make_shadow_ray(document, ray, &sample, t.shadow_light, back, 0.0001, 0.003333, &shadow);
    if (back && !(ov_prim_flags(ray->hit) & OV3_PRIM_THIN)) shadow.flags |= OV3_RAY_INSIDE;
    // The colour is summed even for a blocked ray, so all_blocked alone does not mean that nothing
    // came through.
    if (!ov_trace_shadow_ray(document, t.shadow_light, &shadow)) all_blocked = false;
    for (int c = 0; c < 3; ++c) sum[c] += shadow.display_color[c];
  }
  // Blocked shadow rays still carry what the light's shadow darkness lets through: the light adds
  // its averaged transmission, as the simple method does, and only a shadow with none adds nothing.
  if (all_blocked && sum[0] == 0.0 && sum[1] == 0.0 && sum[2] == 0.0) return;
  double add[3];
  if (back) {
    // The cosine is negative on this side, so the minus makes the contribution positive.
    for (int c = 0; c < 3; ++c) add[c] = surface->DiffuseTransmission * -cosine * t.strength[c];
  } else {
    for (int c = 0; c < 3; ++c) add[c] = surface->DiffuseReflectance * cosine * t.strength[c];
    if (mirror) {
      const double h = ov_dot3(mirror, t.direction);
      if (h > 0.0) {
        const double e = surface->HighlightExponent;
        double p;
        if (e < 100.0) {
          // The same curve as sun_highlight_power in direct_light.cpp, so 50 gives 25 and 200
          // gives 301; a change to one should be matched in the other.
          p = 100.0 * (e / 100.0) * (e / 100.0);
        } else {
          const double x = (e - 100.0) / 100.0;
          p = 100.0 + 201.0 * x * x * x;
        }
        // Weak exponents are damped by the square: 30.1 gives k = 0.1, so the factor k * k * 10 is
        // 0.1, against 10 from 301 upward.
        const double k = std::clamp(e / 301.0, 0.0, 1.0);
        const double base = k * k * std::pow(h, p) * 10.0;
        for (int c = 0; c < 3; ++c) add[c] += base * surface->SpecularReflectionColor[c] * t.strength[c];
      }
    }
  }
  // Dividing the sum by the ray count gives the mean transmission: two clear rays out of four,
  // with the others fully dark, leave half the light.
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(out[c] + add[c] * sum[c] / count);
}

}  // namespace

OV3_API int ov_sun_direct_light(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray, const double* mirror,
                                float out[3]) {
  _OV3_SUNSKY* sunsky = document->sunsky;
  // Without a sunsky out stays as it was, and the result is still 1.
  if (!sunsky) return 1;
  Traced t{};
  t.light = sunsky->sun_light;
  t.shadow_light = nullptr;
  for (int a = 0; a < 3; ++a) t.direction[a] = -sunsky->sun_direction[a];
  for (int c = 0; c < 3; ++c) t.strength[c] = sunsky->sun_illuminance * sunsky->sun_color[c];
  // Several rays are worthwhile only while the sun is sampled as a disk; otherwise one ray gives
  // the sharp shadow.
  t.samples = ov_sun_disk_sampling_on(document, sunsky) ? sunsky->shadow_samples : 1;
  t.jitter = sunsky->shadow_jitter;
  trace_direct(document, surface, ray, mirror, t, out);
  return 1;
}

OV3_API int ov_parallel_light_direct(_OV3_DOCUMENT* document, _OV3_LIGHT* light, _OV3_SURFACE* surface,
                                     _OV3_RAY* ray, const double* mirror, float out[3]) {
  Traced t{};
  t.light = light;
  t.shadow_light = light;
  for (int a = 0; a < 3; ++a) t.direction[a] = -light->AxisZ[a];
  for (int c = 0; c < 3; ++c) t.strength[c] = light->ColorIlluminance[c];
  // All three conditions are needed for a soft shadow; if one fails, a single ray is traced along
  // the axis.
  const bool soft = light->ShadowSoftness != 0.0f && (document->raytrace_flags & OV3_RT_SOFT_SHADOWS) &&
                    document->quality > 2;
  t.samples = soft ? light->ShadowSamples : 1;
  t.jitter = light->ShadowJitter;
  trace_direct(document, surface, ray, mirror, t, out);
  return 1;
}

OV3_API int ov_parallel_lights_direct(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray,
                                      const double* mirror, float out[3]) {
  // Only parallel lights are traced here, each adding to the same out.
  for (_OV3_LIGHT* light = ov_first_light(document->lights); light; light = ov_next_light(light))
    if (light->Type == OV3_LIGHT_PARALLEL) ov_parallel_light_direct(document, light, surface, ray, mirror, out);
  return 1;
}

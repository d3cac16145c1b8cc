// Direct light at a hit for the full and the radiosity methods: one sample record per light (and one
// for the sun and sky), sorted by how much each could add, then shadow-tested from the strongest
// down until the untested rest no longer matters.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "ov3/raytrace.h"
#include "ov3/sampler.h"
#include "core/core_state.h"
#include "shading/shading_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Works out the light that a surface reflects at a ray's hit and adds it, scaled by the ray's
// weights, to the ray's colour. ov_light_surface picks the path by render method; where lights are
// traced one by one, it collects records into the thread's sample buffer, sorts and links them,
// then tests them for shadow. These steps must run in this order on one thread, because the test
// reads the totals that collecting left in the thread's slot and needs the descending order to
// stop early. The emitter sum stands apart and covers what the surface itself gives off.
constexpr double kInvPi = 0.31830988618379067;

// Either of the bits 0x1 and 0x4 is enough, but the sunsky pointer must exist too, since
// collect_daylight dereferences it unchecked.
bool in_daylight(const _OV3_DOCUMENT* document) { return (document->daylight & 0x5) != 0 && document->sunsky; }

bool soft_sampling(const _OV3_DOCUMENT* document) {
  return (document->raytrace_flags & OV3_RT_SOFT_SHADOWS) && document->quality > 2;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The power law of the sun's highlight: square below an exponent of 100, cube above.
double sun_highlight_power(double e) {
  // The two branches meet at 100: an exponent of 50 gives 25, 100 gives 100 from either side, and
  // 200 gives 301.
  if (e < 100.0) return 100.0 * (e / 100.0) * (e / 100.0);
  const double x = (e - 100.0) / 100.0;
  return 100.0 + 201.0 * x * x * x;
}

// Re-samples the light of the record at the i-th shadow sample's jittered position.
void resample(_OV3_LIGHT_SAMPLE* s, const _OV3_RAY* ray, int i, int start, double jitter) {
  _OV3_LIGHT* light = ov_light_sample_tail(s)->light;
  // Without a Sample routine the record keeps its first direction, so the remaining shadow rays
  // repeat the same aim.
  if (!light || !light->Sample) return;
  double j[2];
  // Scaling the pixel by i moves the jitter position for each sample, so that the samples of one
  // hit can get different offsets.
  ov_shading_jitter(i * ray->pixel[0] + start, i * ray->pixel[1] + start, jitter, jitter, j);
  s->record.r1 = clamp01(ray->subpixel[0] + 0.5 + j[0]);
  s->record.r2 = clamp01(ray->subpixel[1] + 0.5 + j[1]);
  light->Sample(light, ray->hit_point, &s->record, 1);
}

// The jitter amount of a record's later shadow samples. The sun's samples after the first spread by
// a fixed 0.25 around the disk.
double record_jitter(_OV3_LIGHT_SAMPLE* s) {
  if (ov_light_sample_flags(s) & OV3_SAMPLE_DAYLIGHT) return 0.25;
  _OV3_LIGHT* light = ov_light_sample_tail(s)->light;
  return light ? light->ShadowJitter : 0.0;
}

// Traces the record's shadow samples; the averaged transmission, and whether every ray was blocked.
bool test_shadows(_OV3_DOCUMENT* document, _OV3_LIGHT_SAMPLE* s, _OV3_RAY* ray, double average[3]) {
  // At least one ray is traced, which also keeps the division by n below valid.
  const int n = std::max(1, ov_light_sample_tail(s)->shadow_samples);
  const bool back = (ov_light_sample_flags(s) & OV3_SAMPLE_BACK) != 0;
  bool all_blocked = true;
  double sum[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    ov_count_ray_stat(ray, OV3_STAT_SHADOW_RAYS);
    // The first ray uses the record as it was collected. Later ones overwrite the record's sample
    // in place, which does not alter the direct light, as that was computed beforehand.
    if (i > 0) resample(s, ray, i, 2, record_jitter(s));
    _OV3_RAY shadow;
    ov_make_shadow_ray(document, ray, &s->record, s->shadow_light, back, 0.01, 0.003333, &shadow);
    // Light that arrives from behind a prim not marked thin has to cross its body, so the shadow
    // ray is marked as starting inside. The flag goes on after ov_make_shadow_ray has filled in
    // the ray.
    if (back && !(ov_prim_flags(ray->hit) & OV3_PRIM_THIN)) shadow.flags |= OV3_RAY_INSIDE;
    if (!ov_trace_shadow_ray(document, s->shadow_light, &shadow)) all_blocked = false;
    for (int c = 0; c < 3; ++c) sum[c] += shadow.display_color[c];
  }
  for (int c = 0; c < 3; ++c) average[c] = sum[c] / n;
  return all_blocked;
}

// The output stays unweighted because ov_light_surface applies the ray's weights to the whole sum
// later; ray->indirect is a running total that gets no such pass, so its share is weighted here.
void add_sky(const _OV3_LIGHT_SAMPLE* s, _OV3_RAY* ray, float out[3]) {
  for (int c = 0; c < 3; ++c) {
    out[c] += s->sky[c];
    ray->indirect[c] = static_cast<float>(ray->indirect[c] + s->sky[c] * ray->weights[c]);
  }
}

// Sky light counts toward the order as well, so a record with a weak sun but a bright sky still
// comes early.
int by_descending_potential(const void* a, const void* b) {
  const auto* x = static_cast<const _OV3_LIGHT_SAMPLE*>(a);
  const auto* y = static_cast<const _OV3_LIGHT_SAMPLE*>(b);
  const float px = x->potential + x->sky_potential;
  const float py = y->potential + y->sky_potential;
  return px > py ? -1 : (px < py ? 1 : 0);
}

// The daylight record: sun, sky and the sun's ambient share.
void collect_daylight(_OV3_DOCUMENT* document, _OV3_RAY* ray, _OV3_SURFACE* surface, const double* mirror,
                      const double n[3], int prim_flags, _OV3_LIGHT_SAMPLE* s) {
  // Every skipped branch below relies on this: a term that is not computed stays zero and adds
  // nothing.
  std::memset(s, 0, sizeof(*s));
  ov_light_sample_flags(s) = OV3_SAMPLE_DAYLIGHT;
  _OV3_SUNSKY* sunsky = document->sunsky;
  _OV3_LIGHT* sun = sunsky->sun_light;
  _OV3_LIGHT_SAMPLE_TAIL* tail = ov_light_sample_tail(s);
  tail->light = sun;
  tail->shadow_samples = 1;
  const double illuminance = sunsky->sun_illuminance;
  const double* S = sunsky->sun_direction;
  const float* diffuse_color = surface->DiffuseReflectionColor;
  // Aimed at the sun even while the sun gives no light, so that the record's shadow ray is a proper
  // one.
  if (illuminance != 0.0 && sun && sun->Sample && ov_sun_disk_sampling_on(document, sunsky)) {
    double j[2];
    ov_shading_jitter(ray->pixel[0], ray->pixel[1], sunsky->shadow_jitter, sunsky->shadow_jitter, j);
    s->record.r1 = clamp01((ray->subpixel[0] + 1.0) / 2.0 + j[0]);
    s->record.r2 = clamp01((ray->subpixel[1] + 1.0) / 2.0 + j[1]);
    sun->Sample(sun, ray->hit_point, &s->record, 1);
    tail->shadow_samples = std::max(1, sunsky->shadow_samples);
  } else {
    // sun_direction runs from the sun to the scene, hence the sign change to get a direction
    // toward the sun.
    for (int a = 0; a < 3; ++a) s->record.direction[a] = -S[a];
  }
  // Set after sampling so that it replaces whatever distance the Sample routine stored; nothing in
  // the scene lies beyond the sun.
  s->record.distance = OV3_NO_HIT;
  if (illuminance != 0.0) {
    // With S pointing away from the sun, a negative j means that the surface faces it: n = (0,0,1)
    // and S = (0,0,-1) give j = -1, the full amount. The centre direction S is used even when the
    // disk is sampled, so jitter changes the shadow but not the strength.
    const double j = ov_dot3(n, S);
    if (j <= 0.0) {
      for (int c = 0; c < 3; ++c)
        s->direct[c] = static_cast<float>(surface->DiffuseReflectance * illuminance * -j * kInvPi *
                                          sunsky->sun_color[c] * diffuse_color[c]);
    } else if (surface->DiffuseTransmission != 0.0f) {
      // Tells test_shadows to send the shadow rays off the far side of the surface.
      ov_light_sample_flags(s) |= OV3_SAMPLE_BACK;
      for (int c = 0; c < 3; ++c)
        s->direct[c] = static_cast<float>(surface->DiffuseTransmission * illuminance * j * kInvPi *
                                          sunsky->sun_color[c] * diffuse_color[c]);
    }
  }
  const int daylight = document->daylight;
  // The sky share is computed when bit 0x8 is set or bit 0x2 is clear.
  if ((daylight & 0x8) || !(daylight & 0x2)) {
    const double rd = surface->DiffuseReflectance;
    const double td = surface->DiffuseTransmission;
    double term;
    double weight = 0.0;
    if (ov_get_sky_ground_intensity(n, sunsky, &weight)) {
      term = weight * rd;
      if (td != 0.0) {
        // A translucent surface also passes on the sky seen by its other face, so the lookup is
        // repeated with the normal reversed.
        const double back[3] = {-n[0], -n[1], -n[2]};
        ov_get_sky_ground_intensity(back, sunsky, &weight);
        term += weight * td;
      }
      term *= sunsky->computed_sky_intensity;
      // Keeps a minimum of sky light: with rd = 0.5 and td = 0.1 the term never falls below 0.06
      // at this point.
      term = std::max(term, 0.1 * (rd + td));
    } else {
      term = 0.1 * (rd + td);
    }
    if (daylight & 0x8) {
      term *= 0.01;
    } else {
      // The sun's ambient share depends on how the surface stands. A wall facing a level sun gets
      // a + 0.5a = 1.5a, while a floor under an overhead sun gets 0 + 0.5a.
      const double a = illuminance * 0.0159154943092 * rd;
      term += a * (1.0 - std::fabs(n[2])) + a * std::fabs(ov_dot3(S, n)) * 0.5;
    }
    for (int c = 0; c < 3; ++c)
      s->sky[c] = static_cast<float>(term * document->raytrace_ambient * sunsky->sky_color[c] * diffuse_color[c]);
    s->sky_potential = static_cast<float>(ov_luminance(s->sky));

    const double e = surface->HighlightExponent;
    // The highlight needs a mirror direction that points above the horizon, and h below is the
    // cosine between that direction and the sun.
    if (e > 1.0 && mirror && mirror[2] > 0.0 && illuminance != 0.0 && !(prim_flags & OV3_PRIM_NO_HIGHLIGHT)) {
      const double h = -ov_dot3(mirror, S);
      if (h > 0.0) {
        // Low exponents are faded strongly: 150.5 gives k = 0.5 and a factor k * k of 0.25, and
        // from 301 on the factor is 1.
        const double k = clamp01(e / 301.0);
        const double base = k * k * std::pow(h, sun_highlight_power(e)) * illuminance * 10.0 * surface->Highlight;
        for (int c = 0; c < 3; ++c)
          s->direct[c] = static_cast<float>(s->direct[c] + base * surface->HighlightColor[c] * sunsky->sun_color[c]);
      }
    }
  }
  // Taken after the highlight has been added, so a strong highlight raises the record in the
  // order. The sky is kept apart in sky_potential because it is never shadowed.
  s->potential = static_cast<float>(ov_luminance(s->direct));
  s->shadow_light = nullptr;
}

// One light's record; false when it cannot add enough to matter.
bool collect_light(_OV3_DOCUMENT* document, _OV3_RAY* ray, _OV3_SURFACE* surface, const double* mirror,
                   const double n[3], int prim_flags, _OV3_LIGHT* light, _OV3_LIGHT_SAMPLE* s) {
  std::memset(s, 0, sizeof(*s));
  _OV3_LIGHT_SAMPLE_TAIL* tail = ov_light_sample_tail(s);
  tail->light = light;
  tail->shadow_samples = 1;
  s->shadow_light = light;
  if (!light->Sample) return false;
  const bool soft = soft_sampling(document);
  // Without soft sampling the light is sampled at its middle, 0.5 in both coordinates, and a
  // single shadow ray is used.
  s->record.r1 = soft ? ray->subpixel[0] + 0.5 : 0.5;
  s->record.r2 = soft ? ray->subpixel[1] + 0.5 : 0.5;
  light->Sample(light, ray->hit_point, &s->record, 1);
  if (soft) tail->shadow_samples = std::max(1, static_cast<int>(light->ShadowSamples));

  const double f = light->FalloffExponent;
  double attenuation = 1.0;
  double toward[3];
  if (f != 0.0) {
    const double d = s->record.distance;
    const double w = f == 2.0 ? d * d : std::pow(d, f);
    // The lower bound of 1/pi caps the attenuation at pi, so a hit very near the light does not
    // blow up. With f = 2, a distance of 2 gives 0.25, while 0.1 gives w = 0.01 and is held at pi.
    attenuation = 1.0 / std::max(w, kInvPi);
    for (int a = 0; a < 3; ++a) toward[a] = s->record.direction[a];
  } else {
    // A light without falloff shines along its axis, so the direction is the same at every hit.
    for (int a = 0; a < 3; ++a) toward[a] = -light->AxisZ[a];
  }
  const double c = ov_dot3(n, toward);
  double factor, sign;
  if (c > 0.0) {
    factor = surface->DiffuseReflectance;
    sign = 1.0;
  } else if (surface->DiffuseTransmission != 0.0f) {
    ov_light_sample_flags(s) |= OV3_SAMPLE_BACK;
    factor = surface->DiffuseTransmission;
    sign = -1.0;
  } else {
    return false;
  }
  // The sign turns the negative cosine of a light behind the surface positive: c = -0.5 counts as
  // 0.5.
  const double scale = c * factor * attenuation * sign * kInvPi;
  for (int k = 0; k < 3; ++k)
    s->direct[k] = static_cast<float>(scale * s->record.color[k] * surface->DiffuseReflectionColor[k]);
  const double e = surface->HighlightExponent;
  const bool lit = s->direct[0] != 0.0f || s->direct[1] != 0.0f || s->direct[2] != 0.0f;
  if (c > 0.0 && e > 1.0 && lit && mirror && !(prim_flags & OV3_PRIM_NO_HIGHLIGHT) &&
      !(light->Flags & OV3_LIGHT_NO_HIGHLIGHT) && attenuation > 1e-10) {
    double h = ov_dot3(mirror, s->record.direction);
    if (h > 0.0) {
      // Rounding can push the cosine slightly above 1, which a large exponent would magnify.
      h = std::min(h, 1.0);
      const double base = std::pow(h, e) * surface->Highlight * attenuation;
      for (int k = 0; k < 3; ++k)
        s->direct[k] = static_cast<float>(s->direct[k] + base * s->record.color[k] * surface->HighlightColor[k]);
    }
  }
  s->potential = static_cast<float>(ov_luminance(s->direct));
  // A record at or below this luminance is dropped, and the caller gives its place to the next
  // light.
  return s->potential > 0.03f;
}

}  // namespace

void ov_shading_jitter(double x, double y, double amount_x, double amount_y, double out[2]) {
  const double position[2] = {x, y};
  const double amount[2] = {amount_x, amount_y};
  ov_jitter_offset(position, amount, out);
}

// Fills the calling thread's buffer and returns the number of records used. The totals are reset
// before the early return, so a surface that takes no light leaves zeros and not the sums of an
// earlier hit.
OV3_API int ov_collect_light_samples(_OV3_DOCUMENT* document, _OV3_RAY* ray, _OV3_SURFACE* surface,
                                     const double* mirror) {
  OvThreadLighting& slot = ov_thread_lighting(ray->thread);
  slot.total_potential = 0.0;
  slot.total_without_portals = 0.0;
  _OV3_PRIM* prim = ray->hit;
  const int prim_flags = ov_prim_flags(prim);
  if (prim_flags & OV3_PRIM_NO_LIGHT) return 0;
  // Geometry that stands for a light must not be lit by that same light.
  _OV3_LIGHT* own = (prim_flags & OV3_PRIM_LIGHT_GEOMETRY) ? ov_prim_geometry_light(prim) : nullptr;
  double n[3];
  ov_unit_shading_normal(ray, n);
  int count = 0;
  // The daylight record is kept however weak it is, and its potential enters total_potential but
  // not total_without_portals.
  if (in_daylight(document) && count < slot.capacity) {
    _OV3_LIGHT_SAMPLE* s = &slot.samples[count++];
    collect_daylight(document, ray, surface, mirror, n, prim_flags, s);
    slot.total_potential += s->potential;
  }
  for (_OV3_LIGHT* light = ov_first_light(document->lights); light && count < slot.capacity;
       light = ov_next_light(light)) {
    if (light == own) continue;
    if ((prim_flags & OV3_PRIM_EXCLUDES_LIGHT) && ov_prim_excludes_light(prim, light)) continue;
    _OV3_LIGHT_SAMPLE* s = &slot.samples[count];
    // count advances only for an accepted light, so a rejected record is overwritten by the next
    // one. Once the buffer is full the remaining lights are left out.
    if (!collect_light(document, ray, surface, mirror, n, prim_flags, light, s)) continue;
    ++count;
    slot.total_potential += s->potential;
    if (light->Type != OV3_LIGHT_PORTAL) slot.total_without_portals += s->potential;
  }
  return count;
}

OV3_API _OV3_LIGHT_SAMPLE* ov_sort_light_samples(_OV3_DOCUMENT*, _OV3_LIGHT_SAMPLE* records, int count) {
  if (count < 1) return nullptr;
  std::qsort(records, count, sizeof(_OV3_LIGHT_SAMPLE), by_descending_potential);
  // The links are made after qsort because sorting moves whole records, which would leave earlier
  // pointers aimed at the wrong ones.
  for (int i = 0; i < count; ++i) records[i].next = i + 1 < count ? &records[i + 1] : nullptr;
  return records;
}

OV3_API int ov_adaptive_shadow_test(_OV3_DOCUMENT* document, _OV3_LIGHT_SAMPLE* list, _OV3_RAY* ray,
                                    double stop_ratio, float out[3]) {
  OvThreadLighting& slot = ov_thread_lighting(ray->thread);
  double remaining = slot.total_potential;
  // With no potential from lights other than portals, for example under daylight alone, the huge
  // factor keeps practically every record from counting as faint.
  const double inverse = slot.total_without_portals == 0.0 ? 1e12 : 1.0 / slot.total_without_portals;
  double found = 0.0;
  // The state only moves away from kTesting and never back, so the first untested record decides
  // how all later ones are treated.
  enum { kTesting, kFaint, kUntested } state = kTesting;
  const int considered = slot.lights + (in_daylight(document) ? 1 : 0);
  ov_add_view_stat(ray->stats, OV3_STAT_LIGHTS, considered);

  for (_OV3_LIGHT_SAMPLE* s = list; s; s = s->next) {
    if (s->potential == 0.0f && s->sky_potential == 0.0f) continue;
    if (state == kTesting) {
      // Take potentials 9.4, 0.5 and 0.1 without sky or portals and a stop ratio of 0.07. The
      // first is tested and found unshadowed, leaving 0.6 / 9.4 = 0.064. The second is not faint
      // (0.05 of the total) but falls under the ratio, so it and the third are added in full
      // without a ray.
      if ((s->potential + s->sky_potential) * inverse < 0.015) state = kFaint;
      else if (found != 0.0 && remaining / found < stop_ratio) state = kUntested;
    }
    if (state == kTesting) {
      remaining -= s->potential;
      double average[3];
      const bool blocked = test_shadows(document, s, ray, average);
      add_sky(s, ray, out);
      // Blocked shadow rays still carry what the light's shadow darkness lets through (1 - darkness):
      // the light adds its averaged transmission in the umbra as well, as the simple method does.
      float lit[3];
      for (int c = 0; c < 3; ++c) lit[c] = static_cast<float>(average[c] * s->direct[c]);
      for (int c = 0; c < 3; ++c) out[c] += lit[c];
      // A fully blocked light counts only its sky share as found. If that is zero, found does not
      // grow, and the test goes on to the next lights instead of stopping on light that never
      // arrived.
      found += blocked ? ov_luminance(s->sky) : ov_luminance(lit);
    } else {
      // Lights too faint to be worth a shadow ray, and the rest once the tested ones dominate, are
      // taken as unshadowed; the faint ones at a tenth.
      const float share = state == kFaint ? 0.1f : 1.0f;
      for (int c = 0; c < 3; ++c) out[c] += share * s->direct[c];
      add_sky(s, ray, out);
    }
  }
  return 1;
}

OV3_API int ov_ambient_light(_OV3_DOCUMENT* document, _OV3_RAY* ray, float out[3], _OV3_SURFACE* surface) {
  float ambient[3];
  ov_get_raytrace_ambient(ambient);
  double n[3];
  ov_unit_shading_normal(ray, n);
  const int daylight = document->daylight;
  // In this case the daylight record brings its own sky light, so the general ambient is cut to a
  // hundredth.
  const double scale = ((daylight & 0x5) && !(daylight & 0x2)) ? 0.01 : 1.0;
  for (int c = 0; c < 3; ++c) {
    // Level surfaces get the full ambient and upright ones 0.7 of it.
    const double a = ambient[c] * (0.7 + 0.3 * std::fabs(n[2])) * surface->DiffuseReflectance * kInvPi *
                     surface->DiffuseReflectionColor[c] * scale;
    out[c] = static_cast<float>(out[c] + a);
    ray->indirect[c] = static_cast<float>(ray->indirect[c] + a * ray->weights[c]);
  }
  return 1;
}

// Adds to out without clearing it, so the caller must set the starting value.
OV3_API int ov_sum_emitter_colors(_OV3_PRIM* prim, float out[3], _OV3_SURFACE* surface) {
  const bool simple = ov_simple_mode != 0;
  if (prim && prim->vft && prim->vft->get_attr_list) {
    for (_OV3_PRIM_ATTR* a = prim->vft->get_attr_list(prim); a; a = a->next) {
      // The kind decides which layout the node has, so it must be checked before the cast.
      if (a->kind == 1 || a->kind == 7 || a->kind == 8) {
        const auto* node = reinterpret_cast<const _OV3_PRIM_ATTR_LIGHT*>(a);
        for (int c = 0; c < 3; ++c) out[c] += node->initial_luminance[c];
      } else if (a->kind == 2) {
        const auto* node = reinterpret_cast<const _OV3_PRIM_ATTR_GLOW*>(a);
        for (int c = 0; c < 3; ++c) out[c] += simple ? node->daylight_color[c] : node->color[c];
      }
    }
  }
  if (surface && surface->SelfLuminance != 0.0f) {
    // The simple mode compresses luminance by a fourth root: 20000 gives 1 and 1250 gives 0.5.
    const double l = simple ? std::pow(surface->SelfLuminance * 0.00005, 0.25) : surface->SelfLuminance;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(out[c] + l * surface->DiffuseReflectionColor[c]);
  }
  return 1;
}

OV3_API int ov_light_surface(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray, const double* mirror) {
  if (document->render_method == 2) return ov_simple_light_surface(document, surface, ray, mirror);
  float total[3] = {0.0f, 0.0f, 0.0f};
  const int prim_flags = ov_prim_flags(ray->hit);
  if (document->render_method == 1) {
    if (prim_flags & OV3_PRIM_NO_RADIOSITY_LIGHT) return 1;
    if (document->raytrace_flags & OV3_RT_TRACE_ALL_LIGHTS) {
      const int count = ov_collect_light_samples(document, ray, surface, mirror);
      _OV3_LIGHT_SAMPLE* list = ov_sort_light_samples(document, ov_thread_lighting(ray->thread).samples, count);
      ov_adaptive_shadow_test(document, list, ray, 1.0 - 0.93, total);
      float solution[3] = {0.0f, 0.0f, 0.0f};
      // Parts 6 asks for the stored indirect light and the ambient only, since the direct light
      // was just traced and would count twice. The separate array is needed because
      // ov_radiosity_at_hit clears its output first.
      ov_radiosity_at_hit(document, surface, ray, solution, 6, nullptr, mirror);
      for (int c = 0; c < 3; ++c) total[c] += solution[c];
    } else {
      // Parts 15 takes the whole solution less the direct colour kept separately at the vertices.
      // This call must come before anything is added to total, which it overwrites.
      ov_radiosity_at_hit(document, surface, ray, total, 15, nullptr, mirror);
      float traced[3] = {0.0f, 0.0f, 0.0f};
      if (in_daylight(document)) ov_sun_direct_light(document, surface, ray, mirror, traced);
      ov_parallel_lights_direct(document, surface, ray, mirror, traced);
      // The traced sums arrive without the diffuse colour and 1/pi, so both are applied here.
      for (int c = 0; c < 3; ++c)
        total[c] = static_cast<float>(total[c] + traced[c] * kInvPi * surface->DiffuseReflectionColor[c]);
    }
  } else if (!(ray->flags & OV3_RAY_NO_DIRECT)) {
    const int count = ov_collect_light_samples(document, ray, surface, mirror);
    _OV3_LIGHT_SAMPLE* list = ov_sort_light_samples(document, ov_thread_lighting(ray->thread).samples, count);
    ov_adaptive_shadow_test(document, list, ray, 1.0 - 0.93, total);
    ov_ambient_light(document, ray, total, surface);
  }
  for (int c = 0; c < 3; ++c) ray->color[c] += total[c] * ray->weights[c];
  return 1;
}

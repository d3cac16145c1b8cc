// The set-up and the sampling routines of the light kinds that stand in the scene: spherical, area,
// cylindrical, disk and parallel lights and the radiosity solver's emitting triangles.
#include "lights/lights_internal.h"
#include "ov3/geometry_utils.h"

#include <algorithm>

using namespace ov_lights;

namespace {

constexpr double kLift = 0.001;  // samples on a flat emitter sit this far off it, toward its light

void set_color(_OV3_LIGHT_SAMPLE_RECORD* s, double factor, const float* color) {
  for (int i = 0; i < 3; ++i) s->color[i] = factor * color[i];
}

// Spot cut-off and falloff: cos^Exponent of the angle between the axis and the ray leaving the light.
double spot_falloff(const _OV3_LIGHT* light, const double d[3]) {
  // d runs from the shaded point to the light and AxisZ along the beam, hence the minus sign.
  const double c = -dot(d, light->AxisZ);
  // Points behind the light or outside the cone get nothing, which also keeps the base of the
  // power positive. With CosField 0.8 and Exponent 2, a cosine of 0.9 gives 0.81 and one of 0.7
  // gives 0.
  if (c < 1e-10 || c < light->CosField) return 0.0;
  return std::pow(c, static_cast<double>(light->Exponent));
}

// Routines, brightness by distribution and colour of the point-like kinds (spherical, cylindrical,
// disk); an area light differs only in its default being diffuse.
void set_up(_OV3_LIGHT* light, OV3_LIGHT_SAMPLE_COUNT_FN sample_count, OV3_LIGHT_SAMPLE_FN sampler, bool area) {
  light->SampleCount = sample_count;
  light->Sample = sampler;
  switch (light->Distribution) {
    case OV3_DISTRIBUTION_SPOT:
      spot_brightness(light);
      break;
    case OV3_DISTRIBUTION_GONIOMETRIC:
      goniometric_brightness(light);
      break;
    case OV3_DISTRIBUTION_DIFFUSE:
      diffuse_brightness(light);
      break;
    case OV3_DISTRIBUTION_DEFAULT:
      if (area) diffuse_brightness(light);
      else isotropic_brightness(light);
      break;
    default:
      isotropic_brightness(light);
      break;
  }
  // Colour comes after the brightness rule, which completes Flux and Intensity; lt_parallel_create
  // keeps the same order.
  color_intensity(light);
}

// ---- spherical ----
int spherical_sample_count(_OV3_LIGHT* light, const double* point) {
  if (light->Radius == 0.0) return 1;
  // The squared distance is compared with 100 times the radius. A radius of 0.25 gives the limit
  // 25, so points nearer than 5 units get 17 samples and the others 5.
  return 100.0 * light->Radius > squared_distance(light->Location, point) ? 17 : 5;
}

int spherical_sample(_OV3_LIGHT* light, const double* point, void* samples, int count) {
  // The square of samples faces the point; its frame is worked out once for all samples.
  double w[3] = {point[0] - light->Location[0], point[1] - light->Location[1], point[2] - light->Location[2]};
  const double length = normalize(w);
  double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  // A light without a radius needs no frame, since its samples all sit on Location.
  if (light->Radius != 0.0) ov_make_axes(w, u, v, 1e-5);
  const float* color = emitter_color(light);
  for (int k = 0; k < count; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    // A centre sample has no offset, so it reuses the direction and length already worked out. w
    // points from the light to the point and is negated.
    if (light->Radius == 0.0 || is_centre(s)) {
      for (int i = 0; i < 3; ++i) {
        s->position[i] = light->Location[i];
        s->direction[i] = -w[i];
      }
      s->distance = length;
    } else {
      // r1 and r2 from 0 to 1 become offsets from -Radius to +Radius; with Radius 2, r1 = 0.75
      // gives 1.
      const double a = (s->r1 - 0.5) * 2.0 * light->Radius;
      const double b = (s->r2 - 0.5) * 2.0 * light->Radius;
      for (int i = 0; i < 3; ++i) s->position[i] = light->Location[i] + a * u[i] + b * v[i];
      aim_at_position(s, point);
    }
    set_color(s, distribution_factor(light, s->direction), color);
  }
  return 1;
}

// ---- area (a parallelogram V0, V1, V2) ----
int area_sample_count(_OV3_LIGHT* light, const double* point) {
  return 25.0 * light->Length > squared_distance(light->Location, point) ? 17 : 5;
}

int area_sample(_OV3_LIGHT* light, const double* point, void* samples, int count) {
  const float* color = emitter_color(light);
  for (int k = 0; k < count; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    // V0, V1 and V2 are successive corners, so r1 runs along the first edge and r2 along the
    // second. Both at 0.5 give the middle of the parallelogram, both at 1 give V2.
    for (int i = 0; i < 3; ++i)
      s->position[i] = light->V0[i] + s->r1 * (light->V1[i] - light->V0[i]) + s->r2 * (light->V2[i] - light->V1[i]) +
                       kLift * light->AxisZ[i];
    aim_at_position(s, point);
    double factor;
    if (light->Distribution == OV3_DISTRIBUTION_SPOT) {
      factor = spot_falloff(light, s->direction);
    } else if (light->Distribution == OV3_DISTRIBUTION_GONIOMETRIC && light->Goniometry) {
      factor = ov_goniometric_factor(light, s->direction);
    } else if (light->Distribution == OV3_DISTRIBUTION_ISOTROPIC) {
      // The emitter colour already carries the intensity; it counts once, as for every other kind.
      factor = 1.0;
    } else {
      // Diffuse and default lights end here, and so does a goniometric one without a table. The
      // cosine is cut at 0, so nothing is sent behind the surface.
      factor = std::max(0.0, -dot(s->direction, light->AxisZ));
    }
    set_color(s, factor, color);
  }
  return 1;
}

// ---- cylindrical (a line along AxisX, centred on Location) ----
int cylindrical_sample_count(_OV3_LIGHT* light, const double* point) {
  if (light->Radius == 0.0) return 1;
  return 100.0 * light->Radius > squared_distance(light->Location, point) ? 17 : 5;
}

// t is a fraction of the length measured from the middle, so -0.5 and 0.5 are the two ends.
void point_on_line(const _OV3_LIGHT* light, double t, double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = light->Location[i] + t * light->Length * light->AxisX[i];
}

// An unjittered sample (r1 + r2 = 1) goes to the fixed point of the line nearest the shaded point.
void nearest_pattern_pair(const _OV3_LIGHT* light, const double* point, _OV3_LIGHT_SAMPLE_RECORD* s) {
  double best = 0.5, best_d2 = 0.0;
  for (int k = 0; k < 16; ++k) {
    // The middle is tried first, as k = 0, so k = 8 would only repeat it. The strict comparison
    // below lets the middle win a tie.
    if (k == 8) continue;
    const double r = k == 0 ? 0.5 : k / 16.0;
    double p[3];
    point_on_line(light, r - 0.5, p);
    const double d2 = squared_distance(p, point);
    if (k == 0 || d2 < best_d2) best = r, best_d2 = d2;
  }
  // Both values are set to the chosen fraction, so the caller's formula gives best - 0.5. The
  // change stays in the caller's sample record.
  s->r1 = best;
  s->r2 = best;
}

int cylindrical_sample(_OV3_LIGHT* light, const double* point, void* samples, int count) {
  const float* color = emitter_color(light);
  for (int k = 0; k < count; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    if (light->Length == 0.0) {
      for (int i = 0; i < 3; ++i) s->position[i] = light->Location[i];
    } else {
      // The two random values are averaged into one position on the line: r1 = 1 and r2 = 0.5 give
      // t = 0.25, halfway from the middle to one end.
      double t = ((s->r1 - 0.5) + (s->r2 - 0.5)) / 2.0;
      if (t == 0.0) {
        nearest_pattern_pair(light, point, s);
        t = ((s->r1 - 0.5) + (s->r2 - 0.5)) / 2.0;
      }
      point_on_line(light, t, s->position);
    }
    aim_at_position(s, point);
    set_color(s, distribution_factor(light, s->direction), color);
  }
  return 1;
}

// ---- disk (and so spot lights) ----
int disk_sample_count(_OV3_LIGHT* light, const double* point) {
  if (light->Radius == 0.0) return 1;
  const double d2 = squared_distance(light->Location, point);
  // The limits apply to the squared distance. A radius of 0.25 gives 6.25 and 100: 17 samples
  // nearer than 2.5 units, 5 nearer than 10 and a single one beyond.
  if (d2 < 25.0 * light->Radius) return 17;
  if (d2 < 400.0 * light->Radius) return 5;
  return 1;
}

int disk_sample(_OV3_LIGHT* light, const double* point, void* samples, int count) {
  const float* color = emitter_color(light);
  for (int k = 0; k < count; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    // The offsets run from -Radius to +Radius along the light's own axes, so unlike a spherical
    // light's samples they do not turn toward the shaded point.
    const double a = (s->r1 - 0.5) * 2.0 * light->Radius;
    const double b = (s->r2 - 0.5) * 2.0 * light->Radius;
    for (int i = 0; i < 3; ++i)
      s->position[i] = light->Location[i] + a * light->AxisX[i] + b * light->AxisY[i] + kLift * light->AxisZ[i];
    aim_at_position(s, point);
    set_color(s, distribution_factor(light, s->direction), color);
  }
  return 1;
}

// ---- radiosity emitters: a triangle V0, V1, V2 ----
constexpr double kEmitterPoints[4][3] = {
    {1.0 / 3, 1.0 / 3, 1.0 / 3}, {2.0 / 3, 1.0 / 6, 1.0 / 6}, {1.0 / 6, 2.0 / 3, 1.0 / 6}, {1.0 / 6, 1.0 / 6, 2.0 / 3}};

}  // namespace

namespace ov_lights {

double distribution_factor(const _OV3_LIGHT* light, const double d[3]) {
  if (light->Distribution == OV3_DISTRIBUTION_SPOT) return spot_falloff(light, d);
  // A goniometric light without a table falls through to 1 and shines evenly instead of going
  // dark.
  if (light->Distribution == OV3_DISTRIBUTION_GONIOMETRIC && light->Goniometry) return ov_goniometric_factor(light, d);
  return 1.0;
}

int parallel_sample_count(_OV3_LIGHT*, const double*) { return 1; }

int parallel_sample(_OV3_LIGHT* light, const double*, void* samples, int count) {
  const float* color = parallel_color(light);
  const double softness = light->ShadowSoftness;
  // AxisZ is the way the light travels, so the direction toward it is the reverse, the same for
  // every shaded point.
  const double toward[3] = {-light->AxisZ[0], -light->AxisZ[1], -light->AxisZ[2]};
  double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  // The frame is needed only to spread soft-shadow samples; with no softness u and v stay zero and
  // unused.
  if (softness != 0.0) ov_make_axes(toward, u, v, 1e-6);
  for (int k = 0; k < count; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    const bool centre = is_centre(s);
    if (softness == 0.0 || centre) {
      for (int i = 0; i < 3; ++i) s->direction[i] = toward[i];
      if (centre && softness != 0.0)
        for (double& p : s->position) p = 0.0;
    } else {
      // A square of half-side `softness` seen at distance 5.
      const double a = (s->r1 - 0.5) * 2.0 * softness;
      const double b = (s->r2 - 0.5) * 2.0 * softness;
      for (int i = 0; i < 3; ++i) s->direction[i] = 5.0 * toward[i] + a * u[i] + b * v[i];
      normalize(s->direction);
    }
    // The light has no place in the scene, so each sample gets the same very large distance.
    s->distance = kInfinitelyFar;
    set_color(s, 1.0, color);
  }
  return 1;
}

}  // namespace ov_lights

OV3_API void lt_spherical_create(_OV3_LIGHT* light) { set_up(light, spherical_sample_count, spherical_sample, false); }

OV3_API void lt_area_create(_OV3_LIGHT* light) { set_up(light, area_sample_count, area_sample, true); }

OV3_API void lt_cylindrical_create(_OV3_LIGHT* light) {
  set_up(light, cylindrical_sample_count, cylindrical_sample, false);
}

OV3_API void lt_disk_create(_OV3_LIGHT* light) { set_up(light, disk_sample_count, disk_sample, false); }

OV3_API void lt_parallel_create(_OV3_LIGHT* light) {
  light->SampleCount = parallel_sample_count;
  light->Sample = parallel_sample;
  // The axis comes first, because both the other two axes and the box area seen along it are
  // derived from it.
  ov_sun_angles_to_vector(light->Azimuth, light->Altitude, 0.0, light->AxisZ);
  ov_make_axes(light->AxisZ, light->AxisX, light->AxisY, 0.0001);
  const double p = std::pow(static_cast<double>(light->Rheostat), 4.0) * 100000.0;
  // This Flux holds for the SceneBox copied from the description; ov_insert_light_source works it
  // out again when the light joins a list.
  light->Flux = static_cast<float>(p * scene_box_area_seen(light->SceneBox, light->AxisZ));
  light->Intensity = 1.0f;
  color_intensity(light);
  light->FalloffExponent = 0.0;
  // Without the folders' tint: joining a render list works it out again with it.
  float lamp[3];
  CT_to_RGB(light->LampColor, lamp);
  for (int i = 0; i < 3; ++i) light->ColorIlluminance[i] = static_cast<float>(lamp[i] * light->Color[i] * p);
}

// The count matches the rows of kEmitterPoints, which lt_emitter_sample indexes directly, so the
// two must change together.
OV3_API int lt_emitter_sample_count(_OV3_LIGHT*, const double*) { return 4; }

OV3_API int lt_emitter_color(_OV3_LIGHT* light, const double* direction, float color[3]) {
  // The factor is the cosine between the ray leaving the triangle and its axis, cut at 0 so that
  // the back sends nothing.
  const double c = std::max(0.0, -dot(direction, light->AxisZ));
  for (int i = 0; i < 3; ++i) color[i] = static_cast<float>(c * light->ColorIntensity[i]);
  return 1;
}

OV3_API int lt_emitter_sample(_OV3_LIGHT* light, const double* point, void* samples, int count) {
  // The table has four points, so records past the fourth are left untouched.
  const int n = std::min(count, 4);
  for (int k = 0; k < n; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    const double* w = kEmitterPoints[k];
    // The weights in each row add up to 1, which keeps the point on the triangle. The first row is
    // the centroid; the second, 2/3, 1/6, 1/6, lies nearer V0. The samples' own r1 and r2 are not
    // used.
    for (int i = 0; i < 3; ++i) s->position[i] = w[0] * light->V0[i] + w[1] * light->V1[i] + w[2] * light->V2[i];
    aim_at_position(s, point);
    float color[3];
    lt_emitter_color(light, s->direction, color);
    for (int i = 0; i < 3; ++i) s->color[i] = color[i];
  }
  return 1;
}

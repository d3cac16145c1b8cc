// The lights that bring daylight in: the document's sun, daylight portals (windows that let the sky
// and the sun into a room) and the patches of the sky dome.
#include "core/core_state.h"
#include "lights/lights_internal.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/matrix.h"
#include "ov3/memory.h"

#include <algorithm>

using namespace ov_lights;

extern "C" {
__attribute__((visibility("default"))) _OV3_SUNSKY* ov_current_sunsky = nullptr;
}

namespace {

constexpr double kDegree = kPi / 180;

// ---- the sun ----
int sun_sample(_OV3_LIGHT* light, const double*, void* samples, int count) {
  _OV3_SUNSKY* sunsky = light->SunSky;
  const bool disk = ov_sun_disk_sampling_on(light->Document, sunsky) != 0;
  const double toward[3] = {-sunsky->sun_direction[0], -sunsky->sun_direction[1], -sunsky->sun_direction[2]};
  double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  if (disk) ov_make_axes(toward, u, v, 1e-6);
  for (int k = 0; k < count; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    // Illumination works out the sun's colour itself.
    for (double& c : s->color) c = 0.0;
    if (!disk || is_centre(s)) {
      for (int i = 0; i < 3; ++i) s->direction[i] = toward[i];
      s->distance = kInfinitelyFar;
    } else {
      const double a = (s->r1 - 0.5) * 2.0 * sunsky->soft_shadow;
      const double b = (s->r2 - 0.5) * 2.0 * sunsky->soft_shadow;
      for (int i = 0; i < 3; ++i) s->direction[i] = 5.0 * toward[i] + a * u[i] + b * v[i];
      normalize(s->direction);
    }
  }
  return 1;
}

// ---- daylight portals ----
double sky_weight(const double direction[3], _OV3_SUNSKY* sunsky) {
  double weight = 0.0;
  ov_get_sky_ground_intensity(direction, sunsky, &weight);
  return weight;
}

double sky_weight_at_angles(void* user, double u, double v) {
  double d[3];
  ov_sun_angles_to_vector(u, v, 0.0, d);
  return sky_weight(d, static_cast<_OV3_SUNSKY*>(user));
}

// The record's ten vertex fields by number (separate arrays: indexing past V0 would leave it).
const double* portal_vertex(const _OV3_LIGHT* portal, int i) {
  const double* const vertices[10] = {portal->V0, portal->V1, portal->V2, portal->V3, portal->V4,
                                      portal->V5, portal->V6, portal->V7, portal->V8, portal->V9};
  return vertices[std::clamp(i, 0, 9)];
}

// A host's count beyond the record's ten vertices reads no further than them.
int portal_sides(const _OV3_LIGHT* portal) { return std::clamp(portal->NumSides, 0, 10); }

int portal_sample_count(_OV3_LIGHT* portal, const double* point) {
  return 16.0 * portal->Area > squared_distance(portal->Location, point) ? 17 : 5;
}

int portal_sample(_OV3_LIGHT* portal, const double* point, void* samples, int count) {
  const float* color = emitter_color(portal);
  for (int k = 0; k < count; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    // The central three quarters of the window.
    for (int i = 0; i < 3; ++i)
      s->position[i] = portal->Location[i] + (s->r1 - 0.5) * 0.75 * (portal->V1[i] - portal->V0[i]) +
                       (s->r2 - 0.5) * 0.75 * (portal->V2[i] - portal->V1[i]);
    aim_at_position(s, point);
    double factor = 0.0;
    // Sky enters against the portal's axis only.
    if (dot(s->direction, portal->AxisZ) <= 0.0) factor = sky_weight(s->direction, ov_current_sunsky);
    factor *= 1.0 - portal->Obstructed;
    for (int i = 0; i < 3; ++i) s->color[i] = factor * color[i];
  }
  return 1;
}

// ---- sky patches ----
constexpr double kPatchScale = 1.0 / 144;

int sky_patch_sample_count(_OV3_LIGHT*, const double*) { return 5; }

int sky_patch_sample(_OV3_LIGHT* patch, const double*, void* samples, int count) {
  // One sample for each of the patch's five directions.
  const int n = std::min(count, 5);
  for (int k = 0; k < n; ++k) {
    _OV3_LIGHT_SAMPLE_RECORD* s = sample_at(samples, k);
    for (int i = 0; i < 3; ++i) {
      s->position[i] = 0.0;
      s->direction[i] = patch->SkyDirections[k][i];
    }
    s->distance = kInfinitelyFar;
    // A unit direction's z is the sine of its elevation.
    const double z = s->direction[2];
    const double w = z <= 0.0 ? 0.3333333 : (1.0 + 2.0 * z) / 3.0;
    for (double& c : s->color) c = w * patch->Flux * kPatchScale;
  }
  return 1;
}

// The zenith turned about y by the tilt and then about z by the azimuth.
void sky_direction(double tilt, double azimuth, double out[3]) {
  static constexpr double kY[3] = {0, 1, 0};
  static constexpr double kZ[3] = {0, 0, 1};
  double about_y[16], about_z[16];
  fill_rotation_matrix(kY, tilt, about_y);
  fill_rotation_matrix(kZ, azimuth, about_z);
  const double tilted[3] = {about_y[2], about_y[6], about_y[10]};  // about_y x (0, 0, 1)
  for (int r = 0; r < 3; ++r)
    out[r] = about_z[4 * r] * tilted[0] + about_z[4 * r + 1] * tilted[1] + about_z[4 * r + 2] * tilted[2];
}

_OV3_LIGHT* make_sky_patch(double tilt, double azimuth, const _OV3_SUNSKY* sunsky) {
  auto* patch = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
  if (!patch) return nullptr;
  patch->Type = OV3_LIGHT_SKY_PATCH;
  patch->Flux = static_cast<float>(sunsky->computed_sky_intensity);
  for (float& c : patch->ColorFlux) c = patch->Flux;
  const double half = 5 * kDegree;
  const double corners[5][2] = {{0, 0}, {-half, -half}, {half, -half}, {-half, half}, {half, half}};
  for (int i = 0; i < 5; ++i) sky_direction(tilt + corners[i][0], azimuth + corners[i][1], patch->SkyDirections[i]);
  patch->SampleCount = sky_patch_sample_count;
  patch->Sample = sky_patch_sample;
  return patch;
}

}  // namespace

OV3_API int ov_sun_angles_to_vector(double azimuth, double altitude, double north, double out[3]) {
  const double c = std::cos(altitude);
  out[0] = -c * std::sin(azimuth + north);
  out[1] = -c * std::cos(azimuth + north);
  out[2] = -std::sin(altitude);
  return 1;
}

OV3_API int ov_get_sky_ground_intensity(const double direction[3], _OV3_SUNSKY* sunsky, double* weight) {
  // No settings computed yet is a sky without intensity.
  if (ov_simple_mode || !sunsky || sunsky->computed_sky_intensity == 0.0) {
    *weight = 0.0;
    return 0;
  }
  const double c = dot(direction, sunsky->sky_mean_direction);
  if (c > 0.0) {
    *weight = (2.0 * c + 1.0) / 3.0;
    return 1;
  }
  // Below the mean direction the sky fades toward the ground's share, more so while the sun is low.
  double g = 0.2 - sunsky->sun_direction[2];
  if (g > 1.0) {
    *weight = 0.333333;
    return 1;
  }
  g = std::max(g, 0.0);
  *weight = ((c + 1.0) * 0.333333 - 0.1 * c) * (1.0 - g) + 0.333333 * g;
  return 1;
}

OV3_API int ov_create_sun_light(_OV3_SUNSKY* sunsky, _OV3_DOCUMENT* document) {
  auto* sun = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
  if (!sun) return 0;
  sun->Type = OV3_LIGHT_SUN;
  sun->Sample = sun_sample;
  sun->SunSky = sunsky;
  sun->Document = document;
  sunsky->sun_light = sun;
  sunsky->shadow_samples = 1;
  sunsky->shadow_jitter = 0.05f;
  return 1;
}

OV3_API int ov_sun_disk_sampling_on(_OV3_DOCUMENT* document, _OV3_SUNSKY* sunsky) {
  return (document->raytrace_flags & 0x10) && document->quality > 2 && sunsky->soft_shadow != 0.0 ? 1 : 0;
}

OV3_API int ov_lt_daylight_update(_OV3_LIGHT* portal, _OV3_SUNSKY* sunsky) {
  const double sky = sunsky->computed_sky_intensity;
  portal->Intensity = static_cast<float>(portal->Area * sky);
  const double f = get_distribution_factor(256, sky_weight_at_angles, sunsky);
  portal->Flux = static_cast<float>(f * f * sky * 0.1591549430919 * portal->Area * (1.0 - portal->Obstructed));
  for (int i = 0; i < 3; ++i) {
    portal->ColorIntensity[i] = sunsky->sky_color[i] * portal->Intensity;
    portal->ColorFlux[i] = sunsky->sky_color[i] * portal->Flux;
  }
  const double* sun = sunsky->sun_direction;
  if (dot(sun, portal->AxisZ) <= 1e-10) {
    for (float& p : portal->SunPower) p = 0.0f;
    return 1;
  }
  portal->Flags |= OV3_LIGHT_SUN_THROUGH;
  // The shaft of sunlight through the window is bounded by the planes through its edges.
  const int n = portal_sides(portal);
  for (int i = 0; i < n; ++i) {
    const double* a = portal_vertex(portal, i);
    const double* b = portal_vertex(portal, (i + 1) % n);
    const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    cross(sun, e, portal->EdgeNormals[i]);
    normalize(portal->EdgeNormals[i]);
    portal->EdgeOffsets[i] = dot(portal->EdgeNormals[i], a);
  }
  // The window's area as the sun sees it.
  double u[3], v[3];
  ov_make_axes(sun, u, v, 1e-5);
  double twice_area = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* a = portal_vertex(portal, i);
    const double* b = portal_vertex(portal, (i + 1) % n);
    twice_area += dot(a, u) * dot(b, v) - dot(a, v) * dot(b, u);
  }
  const double area = 0.5 * twice_area;
  for (int i = 0; i < 3; ++i) portal->SunPower[i] = static_cast<float>(sunsky->sun_color[i] * area * sunsky->sun_illuminance);
  return 1;
}

OV3_API void lt_daylight_create(_OV3_LIGHT* portal, _OV3_SUNSKY* sunsky) {
  portal->SampleCount = portal_sample_count;
  portal->Sample = portal_sample;
  color_intensity(portal);
  // The portal's brightness and colour are the sky's, not a lamp's.
  ov_lt_daylight_update(portal, sunsky);
}

OV3_API int lt_sky_create(_OV3_LIGHT** head, _OV3_SUNSKY* sunsky) {
  int made = 0;
  for (int band = 1; band <= 6; ++band) {
    for (int step = 0; step < 24; ++step) {
      _OV3_LIGHT* patch = make_sky_patch(band * 15 * kDegree, step * 15 * kDegree, sunsky);
      if (!patch) continue;
      patch->Next = *head;
      *head = patch;
      ++made;
    }
  }
  return made;
}

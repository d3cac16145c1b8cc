#pragma once
// What the light code shares between its files: the brightness rules, the colour of a light and the
// small vector arithmetic of the samplers.
#include "ov3/light.h"
#include "ov3/light_sample.h"

#include <cmath>

namespace ov_lights {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInfinitelyFar = 1e12;

inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void cross(const double a[3], const double b[3], double out[3]) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// Returns the length; a zero vector stays as it is.
inline double normalize(double v[3]) {
  const double length = std::sqrt(dot(v, v));
  if (length != 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
  return length;
}

inline double squared_distance(const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return dot(d, d);
}

inline float luminance(const float c[3]) { return 0.3f * c[0] + 0.6f * c[1] + 0.1f * c[2]; }

// Sample i of a Sample call.
inline _OV3_LIGHT_SAMPLE_RECORD* sample_at(void* samples, int i) {
  return reinterpret_cast<_OV3_LIGHT_SAMPLE_RECORD*>(static_cast<BYTE*>(samples) +
                                                     static_cast<ptrdiff_t>(i) * OV3_LIGHT_SAMPLE_STRIDE);
}

inline bool is_centre(const _OV3_LIGHT_SAMPLE_RECORD* s) { return s->r1 == 0.5 && s->r2 == 0.5; }

// Direction (unit unless the sample sits on the point) and distance from the point to the sample's
// position.
inline void aim_at_position(_OV3_LIGHT_SAMPLE_RECORD* s, const double point[3]) {
  for (int i = 0; i < 3; ++i) s->direction[i] = s->position[i] - point[i];
  s->distance = normalize(s->direction);
}

// The colour every kind sends: the simple colour while the simple method renders.
const float* emitter_color(const _OV3_LIGHT* light);
// A parallel light sends its illuminance instead.
const float* parallel_color(const _OV3_LIGHT* light);

// The brightness rules: complete Flux and Intensity from BrightnessType.
void isotropic_brightness(_OV3_LIGHT* light);
void diffuse_brightness(_OV3_LIGHT* light);
void spot_brightness(_OV3_LIGHT* light);
void goniometric_brightness(_OV3_LIGHT* light);

// TintedColor, SimpleColor, ColorFlux and ColorIntensity from the lamp colour, the filter and the
// folders above the light.
void color_intensity(_OV3_LIGHT* light);

// Area of the scene box seen along a unit direction.
double scene_box_area_seen(const double box[6], const double direction[3]);

// The distribution factor of the point-like kinds toward the shaded point (d: from it to the light).
double distribution_factor(const _OV3_LIGHT* light, const double d[3]);

// The parallel light's sampling routines (also those of the simple method's sun and of sky arrays).
int parallel_sample_count(_OV3_LIGHT* light, const double* point);
int parallel_sample(_OV3_LIGHT* light, const double* point, void* samples, int count);

}  // namespace ov_lights

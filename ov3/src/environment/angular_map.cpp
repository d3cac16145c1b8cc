// Angular maps (light probes): a disc whose centre looks along -y and whose rim is +y, the angle
// from -y growing linearly with the distance from the centre.
#include <cmath>

#include "ov3/environment.h"

OV3_API int ov_hdri_vector_to_pixels(const double direction[3], float width, float height, float* x, float* y) {
  const double dx = direction[0], dy = direction[1], dz = direction[2];
  const double e = dx * dx + dz * dz;
  if (e >= 1e-10) {
    const double k = std::acos(std::fmax(-1.0, std::fmin(1.0, -dy))) * 0.318309886184 / std::sqrt(e);
    *x = static_cast<float>((dx * k + 1.0) * 0.5 * width);
    *y = static_cast<float>((dz * k + 1.0) * 0.5 * height);
  } else if (dy < 0.0) {
    // Straight along -y is the middle of the probe, the limit of the formula above.
    *x = static_cast<float>(0.5 * width);
    *y = static_cast<float>(0.5 * height);
  } else {
    *x = 0.0f;
    *y = 0.0f;
  }
  return 1;
}

OV3_API int ov_hdri_pixels_to_vector(float x, float width, float y, float height, double direction[3],
                                     float* azimuth, float* altitude) {
  const double u = x / (width - 1.0) * 2.0 - 1.0;
  const double v = y / (height - 1.0) * 2.0 - 1.0;
  const double e = u * u + v * v;
  if (e > 1.001) return 0;
  // The direction that ov_hdri_vector_to_pixels puts on this pixel: the distance from the centre is
  // the angle from -y over pi, the position around the centre the bearing in the x-z plane.
  const double r = std::sqrt(e);
  const double angle = r * 3.1415926535;
  const double s = std::sin(angle);
  const double bearing = std::atan2(v, u);
  direction[0] = s * std::cos(bearing);
  direction[1] = -std::cos(angle);
  direction[2] = s * std::sin(bearing);
  if (altitude) *altitude = static_cast<float>(std::asin(std::fmax(-1.0, std::fmin(1.0, direction[2]))));
  if (azimuth) {
    double a = std::atan2(direction[1], direction[0]) + 1.57079632675;
    if (a > 3.1415926535) a -= 6.283185307;
    *azimuth = static_cast<float>(a);
  }
  return 1;
}

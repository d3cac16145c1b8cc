// The two conversions of angular-map images. Both describe one picture: the pixel a direction lands
// on, and the direction that lands on a pixel. (The angular-map camera looks the other way: it
// flips the direction of each of its pixels, see the camera.)
#include <cmath>

#include "ov3/background.h"

namespace {

constexpr double kPi = 3.1415926535;
constexpr double kInversePi = 0.318309886184;

}  // namespace

OV3_API int ov_hdri_vector_to_pixels(const double direction[3], float width, float height, float* x, float* y) {
  const double dx = direction[0], dy = direction[1], dz = direction[2];
  const double e = dx * dx + dz * dz;
  if (e >= 1e-10) {
    const double k = std::acos(dy < -1.0 ? 1.0 : dy > 1.0 ? -1.0 : -dy) * kInversePi / std::sqrt(e);
    *x = static_cast<float>((dx * k + 1.0) * 0.5 * width);
    *y = static_cast<float>((dz * k + 1.0) * 0.5 * height);
  } else {
    // Straight along the axis: -y is the centre (where nearby directions land), +y the rim, which
    // has no one pixel: (0, 0).
    const bool ahead = dy < 0.0;
    *x = ahead ? 0.5f * width : 0.0f;
    *y = ahead ? 0.5f * height : 0.0f;
  }
  return 1;
}

OV3_API int ov_hdri_pixels_to_vector(float x, float width, float y, float height, double direction[3], float* azimuth,
                                     float* altitude) {
  const double u = double(x) / (double(width) - 1.0) * 2.0 - 1.0;
  const double v = double(y) / (double(height) - 1.0) * 2.0 - 1.0;
  const double e = u * u + v * v;
  if (!(e <= 1.001)) return 0;
  // The angle from -y grows with the distance from the centre, pi at the rim; around the centre the
  // direction turns with the pixel's own angle. The inverse of ov_hdri_vector_to_pixels.
  const double r = std::sqrt(e), angle = r * kPi;
  const double across = std::sin(angle);
  direction[0] = r > 1e-12 ? across * u / r : 0.0;
  direction[1] = -std::cos(angle);
  direction[2] = r > 1e-12 ? across * v / r : 0.0;
  if (altitude) *altitude = static_cast<float>(std::asin(direction[2] < -1.0 ? -1.0 : direction[2] > 1.0 ? 1.0 : direction[2]));
  if (azimuth) {
    double a = std::atan2(direction[1], direction[0]) + 1.57079632675;
    if (a > kPi) a -= 6.283185307;
    *azimuth = static_cast<float>(a);
  }
  return 1;
}

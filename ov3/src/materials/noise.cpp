// Lattice value noise, turbulence and the gain curve. Pure reads of the random-vector table.
#include "ov3/noise.h"

#include "materials/random_vectors.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLatticeWrap = 4294967296.0;  // the cell hash runs on 32-bit integers

// Cell number and fraction of one coordinate. Far from the origin the cell number wraps around as
// 32-bit integer arithmetic would, rather than leaving the range of an int.
void lattice_cell(double c, unsigned* cell, double* fraction) {
  const double f = std::floor(c);
  if (!std::isfinite(f)) {
    *cell = 0;
    *fraction = 0.0;
    return;
  }
  *fraction = c - f;
  if (std::fabs(f) < 2147483648.0)
    *cell = static_cast<unsigned>(static_cast<int>(f));
  else
    *cell = static_cast<unsigned>(static_cast<long long>(std::fmod(f, kLatticeWrap)));
}

// Eases the weights into and out of each lattice point so that the noise has no creases there.
double smooth(double t) { return t <= 0.5 ? 2.0 * t * t : 1.0 - 2.0 * (1.0 - t) * (1.0 - t); }

}  // namespace

OV3_API int ov_noise(const double point[3], double* out, int n) {
  unsigned cell[3];
  double fraction[3];
  for (int a = 0; a < 3; ++a) lattice_cell(point[a], &cell[a], &fraction[a]);
  const double sx = smooth(fraction[0]), sy = smooth(fraction[1]), sz = smooth(fraction[2]);
  const double wx[2] = {1.0 - sx, sx}, wy[2] = {1.0 - sy, sy}, wz[2] = {1.0 - sz, sz};

  const int components = std::min(n, 3);
  double sum[3] = {0.0, 0.0, 0.0};
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned b = 0; b < 2; ++b)
      for (unsigned a = 0; a < 2; ++a) {
        const float* corner = ov_lattice_vector(cell[0] + a, cell[1] + b, cell[2] + c);
        const double weight = wx[a] * wy[b] * wz[c];
        for (int k = 0; k < components; ++k) sum[k] += weight * corner[k];
      }
  for (int k = 0; k < components; ++k) out[k] = sum[k];
  return 1;
}

namespace {

// Octave i samples the noise at 2^i times the point (only x and y when `keep_z`) with weight 1 / 2^i.
void turbulence(const double point[3], double* out, int components, int octaves, bool keep_z) {
  for (int k = 0; k < components; ++k) out[k] = 0.0;
  double p[3] = {point[0], point[1], point[2]};
  double weight = 1.0;
  for (int i = 0; i < octaves; ++i) {
    double value[3];
    ov_noise(p, value, components);
    for (int k = 0; k < components; ++k) out[k] += value[k] * weight;
    weight *= 0.5;
    p[0] *= 2.0;
    p[1] *= 2.0;
    if (!keep_z) p[2] *= 2.0;
  }
}

}  // namespace

OV3_API int turb1(const double point[3], double* out, int octaves) {
  turbulence(point, out, 1, octaves, false);
  return 1;
}

OV3_API int turb2(const double point[3], double out[3], int octaves) {
  turbulence(point, out, 2, octaves, true);
  out[2] = 0.0;
  return 1;
}

OV3_API int turb3(const double point[3], double out[3], int octaves) {
  turbulence(point, out, 3, octaves, false);
  return 1;
}

OV3_API double ov_gain(double x, double g) {
  const double d = (1.0 - 2.0 * x) * (1.0 / g - 2.0);
  return x >= 0.5 ? (d - x) / (d - 1.0) : x / (d + 1.0);
}

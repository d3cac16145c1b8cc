// Packed unit vectors, the uniform random number, 2D normalisation and the signed polygon area.
#include "ov3/matrix.h"

#include <algorithm>
#include <cmath>

#include <win32/crt.h>

namespace {

// Stores a unit vector in one DWORD as three 10-bit sign-and-magnitude fields, and offers a random
// number, a 2D normalisation and a polygon area. Packing and unpacking share these constants, so a
// change to one of them alters how stored values read back.
constexpr DWORD kSignBit = 0x200;
constexpr DWORD kMagnitudeMask = 0x1ff;
constexpr double kMagnitudeScale = 511.0;

// For -0.5 the magnitude 255.5 truncates to 255, and the sign bit makes the field 767; it unpacks
// to -255/511, about -0.499.
DWORD pack_component(double c) {
  // Truncated toward zero; a component a rounding error beyond 1 must not spill into the sign bit.
  const double magnitude = std::min(std::fabs(c) * kMagnitudeScale, kMagnitudeScale);
  DWORD field = magnitude >= 0.0 ? static_cast<DWORD>(magnitude) : 0;  // NaN packs as 0
  if (c < 0.0) field |= kSignBit;
  return field;
}

double unpack_component(DWORD field) {
  // The mask drops the bits of neighbouring fields, which is why ov_unpack_unit_vector can shift
  // without masking.
  const double magnitude = static_cast<double>(field & kMagnitudeMask) * (1.0 / kMagnitudeScale);
  return (field & kSignBit) ? -magnitude : magnitude;
}

void set_vector(double out[3], double x, double y, double z) { out[0] = x, out[1] = y, out[2] = z; }

void add_vector(double sum[3], const double v[3]) {
  for (int i = 0; i < 3; ++i) sum[i] += v[i];
}

double dot_with_float(const double v[3], const float f[3]) { return v[0] * f[0] + v[1] * f[1] + v[2] * f[2]; }

// (a - o) x (b - c), the product of two diagonals of the decomposition.
void diagonal_product(const float a[3], const float o[3], const float b[3], const float c[3], double out[3]) {
  const double u[3] = {double(a[0]) - o[0], double(a[1]) - o[1], double(a[2]) - o[2]};
  const double w[3] = {double(b[0]) - c[0], double(b[1]) - c[1], double(b[2]) - c[2]};
  set_vector(out, u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]);
}

}  // namespace

OV3_API void ov_pack_unit_vector(const double v[3], DWORD* packed) {
  *packed = (pack_component(v[0]) << 20) + (pack_component(v[1]) << 10) + pack_component(v[2]);
}

OV3_API void ov_unpack_unit_vector(DWORD packed, double v[3]) {
  v[0] = unpack_component(packed >> 20);
  v[1] = unpack_component(packed >> 10);
  v[2] = unpack_component(packed);
}

// A draw of 32767 gives exactly 1.0, so code scaling this to an index must allow for the upper
// end.
OV3_API double ov_rand_unit() { return static_cast<double>(crt_rand()) / 32767.0; }

// Dividing by the larger component first keeps the squares from overflowing: (3e200, 4e200)
// becomes (0.75, 1), then (0.6, 0.8). A zero vector is left unchanged.
OV3_API int ov_normalize_vector2(double v[2]) {
  const double larger = std::max(std::fabs(v[0]), std::fabs(v[1]));
  if (larger == 0.0) return 1;
  v[0] /= larger;
  v[1] /= larger;
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  v[0] /= length;
  v[1] /= length;
  return 1;
}

// Sums cross products of diagonals, (n - 1) / 2 of them, instead of one per edge. The normal must
// have unit length; the area is positive when the points run counterclockwise around it.
OV3_API double signed_polygon_area(const float points[][3], int n, const float normal[3]) {
  if (n < 3) return 0.0;
  const int m = (n - 1) / 2;
  double sum[3], term[3];
  set_vector(sum, 0.0, 0.0, 0.0);
  for (int i = 1; i < m; ++i) {
    diagonal_product(points[2 * i], points[0], points[2 * i + 1], points[2 * i - 1], term);
    add_vector(sum, term);
  }
  // An odd polygon ends in a triangle, closed by point 0. A unit square skips the loop, and its
  // two diagonals give 2, halved to an area of 1.
  const float* closing = (n % 2 == 1) ? points[0] : points[n - 1];
  diagonal_product(points[2 * m], points[0], closing, points[2 * m - 1], term);
  add_vector(sum, term);
  return dot_with_float(sum, normal) / 2.0;
}

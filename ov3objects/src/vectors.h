#pragma once
// Three-component vector helpers the toolkit's classes share.
#include <cmath>
#include <cstring>

inline double ov3_dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void ov3_cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
// The unit vector of v into out (which may be v); a zero vector is copied as it is.
inline void ov3_store_unit(const double v[3], double out[3]) {
  const double len = std::sqrt(ov3_dot(v, v));
  for (int a = 0; a < 3; ++a) out[a] = len > 0.0 ? v[a] / len : v[a];
}
inline void ov3_copy3(double out[3], const double v[3]) { std::memcpy(out, v, 3 * sizeof(double)); }

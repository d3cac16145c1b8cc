// Measured light distributions: the table record and the candela in a direction, with the table's
// symmetry folded in and the values interpolated between the measured angles.
#include "lights/lights_internal.h"
#include "ov3/memory.h"

#include <algorithm>

using namespace ov_lights;

namespace {

constexpr double kHalfPi = 1.570796326795;

double fold_horizontal(int symmetry, double h, double first) {
  switch (symmetry) {
    case 1:
      return 0.0;
    case 2:
      h = std::fabs(h);
      return h > kHalfPi ? kPi - h : h;
    case 3:
      return std::fabs(h);
    case 4:
      if (h < 0.0) h += 6.283185307;
      if (h < kHalfPi) return kPi - h;
      if (h > 4.71238898025) return 3 * kPi - h;
      return h;
    default:
      // Angles come in (-pi, pi]; a table that starts at 0 (0 to 360 degrees) holds the negative
      // ones a turn later.
      return h < first ? h + 6.283185307179586 : h;
  }
}

double row_value(const float* row, int i, double s) {
  return s == 0.0 ? row[i] : row[i] * (1.0 - s) + s * row[i + 1];
}

}  // namespace

OV3_API _OV3_GONIOMETRY* ov_new_goniometry(void) {
  return static_cast<_OV3_GONIOMETRY*>(ov_calloc(1, sizeof(_OV3_GONIOMETRY)));
}

OV3_API void ov_free_goniometry(_OV3_GONIOMETRY* g) {
  if (!g) return;
  ov_free(g->vertical_angles);
  ov_free(g->horizontal_angles);
  if (g->rows)
    for (int j = 0; j < g->horizontal_count; ++j) ov_free(g->rows[j]);
  ov_free(g->rows);
  ov_free(g);
}

OV3_API double ov_goniometry_candela(const _OV3_GONIOMETRY* g, double horizontal, double vertical) {
  // A table without measurements (as a new record is) sends nothing.
  if (!g->vertical_angles || !g->horizontal_angles || !g->rows || g->vertical_count < 1 || g->horizontal_count < 1)
    return 0.0;
  const double h = fold_horizontal(g->symmetry, horizontal, g->horizontal_angles[0]);
  const double a = std::fabs(vertical);
  const float* va = g->vertical_angles;
  const int nv = g->vertical_count;
  // Only directions outside the measured range send nothing: the end angles themselves are
  // measurements (0 degrees is straight down from a downlight), read from the end rows.
  if (!(a >= va[0]) || !(a <= va[nv - 1])) return 0.0;
  int i = 0;
  double s = 0.0;
  if (nv > 1) {
    while (i + 1 < nv - 1 && !(va[i] <= a && a <= va[i + 1])) ++i;
    // A table that repeats its first angle (0, 0, 5 ...) leaves an empty first interval.
    const double span = va[i + 1] - va[i];
    s = span > 0.0 ? (a - va[i]) / span : 0.0;
  }

  const float* ha = g->horizontal_angles;
  const int nh = g->horizontal_count;
  int j = 0;
  double t = 0.0;
  if (h <= ha[0]) {
    j = 0;
  } else if (h >= ha[nh - 1]) {
    j = nh - 1;
  } else {
    while (j + 1 < nh - 1 && !(ha[j] <= h && h <= ha[j + 1])) ++j;
    t = (h - ha[j]) / (ha[j + 1] - ha[j]);
  }
  const double here = row_value(g->rows[j], i, s);
  return t != 0.0 ? (1.0 - t) * here + t * row_value(g->rows[j + 1], i, s) : here;
}

OV3_API double ov_goniometric_factor(const _OV3_LIGHT* light, const double d[3]) {
  const double along = -dot(d, light->AxisZ);
  const double vertical = std::acos(std::clamp(along, -1.0, 1.0));
  const double horizontal = std::atan2(-dot(d, light->AxisY), -dot(d, light->AxisX));
  return ov_goniometry_candela(light->Goniometry, horizontal, vertical);
}

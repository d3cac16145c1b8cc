// Local frames and the analysis of 4 x 4 transformations.
#include "ov3/geometry_utils.h"

#include <cmath>

namespace {

// Derives perpendicular axes from a direction and reads scale and handedness out of 4 x 4
// matrices. Points are transformed as columns, with the translation in entries 3, 7 and 11,
// whereas ov_transform_vector3 multiplies a row vector by its 3 x 3 rows.
void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void transform_point(const double m[16], double x, double y, double z, double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
}

}  // namespace

// a is horizontal unless the direction is nearly vertical, when it is taken in the xz plane
// instead. Direction (0, 0, 1) gives a = (1, 0, 0) and b = (0, 1, 0). b has unit length just when
// direction has.
OV3_API void ov_make_axes(const double direction[3], double a[3], double b[3], double tolerance) {
  const double x = direction[0], y = direction[1], z = direction[2];
  if (std::fabs(x) >= tolerance || std::fabs(y) >= tolerance) {
    a[0] = -y, a[1] = x, a[2] = 0.0;
  } else {
    a[0] = z, a[1] = 0.0, a[2] = -x;
  }
  const double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  if (length != 0.0) {
    for (int i = 0; i < 3; ++i) a[i] /= length;
  }
  cross(direction, a, b);
}

OV3_API void ov_transform_vector3(const double v[3], const double rows[3][3], double out[3]) {
  double result[3];  // out may be v itself
  for (int i = 0; i < 3; ++i) result[i] = v[0] * rows[0][i] + v[1] * rows[1][i] + v[2] * rows[2][i];
  for (int i = 0; i < 3; ++i) out[i] = result[i];
}

// Compares the normal of the transformed xy plane with the transformed z axis. Mirroring x turns
// the normal to (0, 0, -1) while z stays (0, 0, 1), so the result is 1. A flattening matrix gives
// 0.
OV3_API int ov_transform_reverses_normals(const double m[16]) {
  double origin[3], px[3], py[3];
  transform_point(m, 0, 0, 0, origin);
  transform_point(m, 1, 0, 0, px);
  transform_point(m, 0, 1, 0, py);
  double ex[3], ey[3], normal[3];
  for (int i = 0; i < 3; ++i) ex[i] = px[i] - origin[i], ey[i] = py[i] - origin[i];
  cross(ex, ey, normal);
  const double z_image[3] = {m[2], m[6], m[10]};
  const double along = normal[0] * z_image[0] + normal[1] * z_image[1] + normal[2] * z_image[2];
  return along < 0.0 ? 1 : 0;
}

// Measures the columns, the images of the unit axes: a column of length 4 gives 0.25, and a zero
// column gives 0 instead of dividing by zero.
OV3_API void ov_transform_get_inverse_scale(const double m[16], double out[3]) {
  for (int axis = 0; axis < 3; ++axis) {
    const double length = std::sqrt(m[axis] * m[axis] + m[4 + axis] * m[4 + axis] + m[8 + axis] * m[8 + axis]);
    out[axis] = length != 0.0 ? 1.0 / length : 0.0;
  }
}

OV3_API int ov_transform_make_r_and_t(const double m[16], double first[16], double second[16], double factor) {
  double scale[3];
  ov_transform_get_inverse_scale(m, scale);
  double fourth[4] = {m[12], m[13], m[14], m[15]};  // kept aside: an output may be the input
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      const double value = m[4 * r + c];
      first[4 * r + c] = value * scale[r];
      second[4 * r + c] = value * scale[r] * factor;
    }
  }
  for (int c = 0; c < 4; ++c) first[12 + c] = second[12 + c] = fourth[c];
  return 1;
}

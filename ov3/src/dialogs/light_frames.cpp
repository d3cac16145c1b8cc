// A light's axes as a reference frame and one rotation angle, and back.
#include "ov3/light_sheets.h"

#include "ov3/geometry_utils.h"
#include "ov3/light.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kAxisSign = 0x80;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double a[3], const double b[3], double out[3]) {
  // The product is built in a local first, so out may be the same array as a or b.
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::memcpy(out, c, sizeof c);
}

// v turned about the unit axis by angle (Rodrigues' form of the axis-angle matrix).
void rotate(const double axis[3], double angle, const double v[3], double out[3]) {
  const double c = std::cos(angle), s = std::sin(angle), along = dot(axis, v) * (1.0 - c);
  double across[3];
  cross(axis, v, across);
  for (int i = 0; i < 3; ++i) out[i] = v[i] * c + across[i] * s + axis[i] * along;
}

}  // namespace

OV3_API int ov_decompose_light_matrix(const _OV3_LIGHT* light, double frame[3][3], double* angle) {
  // With the bit clear the reference axes are built on the reversed z. The angle measured there is
  // negated, since a turn by a about -z is a turn by -a about z.
  const bool sign = (light->Flags & kAxisSign) != 0;
  double z[3];
  for (int i = 0; i < 3; ++i) z[i] = sign ? light->AxisZ[i] : -light->AxisZ[i];
  double x0[3], y0[3];
  ov_make_axes(z, x0, y0, 0.01);
  const double a = std::atan2(dot(light->AxisX, y0), dot(light->AxisX, x0));
  *angle = sign ? a : -a;
  std::memcpy(z, light->AxisZ, sizeof z);
  std::memcpy(frame[0], x0, sizeof x0);
  // This y comes from the light's own z, not the reversed one, so it fits the rotation that
  // composing does.
  cross(z, x0, frame[1]);
  std::memcpy(frame[2], z, sizeof z);
  return 1;
}

OV3_API int ov_compose_light_matrix(_OV3_LIGHT* light, double frame[3][3], double angle) {
  // The turned axes also replace the frame's, so a second call with the same frame turns the light
  // again. With z (0,0,1), x (1,0,0) and a quarter turn, x becomes (0,1,0).
  double x[3], y[3];
  rotate(light->AxisZ, angle, frame[0], x);
  rotate(light->AxisZ, angle, frame[1], y);
  std::memcpy(light->AxisX, x, sizeof x);
  std::memcpy(light->AxisY, y, sizeof y);
  std::memcpy(frame[0], x, sizeof x);
  std::memcpy(frame[1], y, sizeof y);
  return 1;
}

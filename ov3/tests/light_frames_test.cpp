// A light's axes taken apart into a reference frame and a rotation angle, and put back.
#include "ov3/geometry_utils.h"
#include "ov3/light.h"
#include "ov3/light_sheets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void normalise(double v[3]) {
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) v[i] /= n;
}

// An orthonormal light frame with y = z x x: z along `dir`, x turned from a helper axis.
_OV3_LIGHT light_with(const double dir[3], double turn, int flags) {
  _OV3_LIGHT l;
  std::memset(&l, 0, sizeof l);
  l.Flags = flags;
  std::memcpy(l.AxisZ, dir, sizeof l.AxisZ);
  normalise(l.AxisZ);
  const double helper[3] = {std::fabs(l.AxisZ[2]) < 0.9 ? 0.0 : 1.0, 0.0, std::fabs(l.AxisZ[2]) < 0.9 ? 1.0 : 0.0};
  double a[3], b[3];
  cross(helper, l.AxisZ, a);
  normalise(a);
  cross(l.AxisZ, a, b);
  for (int i = 0; i < 3; ++i) l.AxisX[i] = std::cos(turn) * a[i] + std::sin(turn) * b[i];
  cross(l.AxisZ, l.AxisX, l.AxisY);
  return l;
}

TEST(LightFrames, DecomposeThenComposeKeepsEveryFrame) {
  const double dirs[][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0.3, -0.4, 0.866}, {-2, 1, -0.5},
                            {0.001, 0.002, 1}, {0.005, 0, -1}};
  for (const auto& dir : dirs)
    for (double turn : {0.0, 0.7, -2.9, 3.14159})
      for (int flags : {0x10, 0x10 | 0x80}) {
        SCOPED_TRACE(testing::Message() << dir[0] << "," << dir[1] << "," << dir[2] << " turn " << turn << " flags "
                                        << flags);
        _OV3_LIGHT l = light_with(dir, turn, flags);
        const _OV3_LIGHT before = l;
        double frame[3][3], angle = 99;
        ASSERT_EQ(ov_decompose_light_matrix(&l, frame, &angle), 1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(frame[2][i], l.AxisZ[i]) << "the frame's z is the light's";
        // The reference x axis comes from the axis the light shines along.
        double along[3], x0[3], y0[3];
        for (int i = 0; i < 3; ++i) along[i] = (flags & 0x80) ? l.AxisZ[i] : -l.AxisZ[i];
        ov_make_axes(along, x0, y0, 0.01);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(frame[0][i], x0[i]) << i;
        ASSERT_EQ(ov_compose_light_matrix(&l, frame, angle), 1);
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(l.AxisX[i], before.AxisX[i], 1e-12) << i;
          EXPECT_NEAR(l.AxisY[i], before.AxisY[i], 1e-12) << i;
          EXPECT_EQ(l.AxisZ[i], before.AxisZ[i]) << i;
          EXPECT_EQ(frame[0][i], l.AxisX[i]) << "the frame follows the light";
          EXPECT_EQ(frame[1][i], l.AxisY[i]);
        }
      }
}

// The angle is the right-handed turn about the light's z axis whichever way the light shines along
// it (flag 0x80): the reference x axis differs, the sense of the angle does not.
TEST(LightFrames, AngleIsTheTurnAboutTheShiningAxis) {
  const double up[3] = {0, 0, 1};
  double frame[3][3], base = 0, turned = 0;
  for (int flags : {0x80, 0}) {
    SCOPED_TRACE(flags);
    _OV3_LIGHT a = light_with(up, 0.0, flags), b = light_with(up, 0.5, flags);
    ov_decompose_light_matrix(&a, frame, &base);
    ov_decompose_light_matrix(&b, frame, &turned);
    EXPECT_NEAR(turned - base, 0.5, 1e-12);
    // Composing a new angle turns the axes about z by the change, right-handed.
    ov_compose_light_matrix(&b, frame, turned + 0.25);
    const _OV3_LIGHT c = light_with(up, 0.75, flags);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b.AxisX[i], c.AxisX[i], 1e-12) << i;
  }
}

}  // namespace

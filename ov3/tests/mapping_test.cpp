// Texture mapping of hit points and the frame builders of placed patterns.
#include "ov3/mapping.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using V3 = std::array<double, 3>;

// The pi of the stored texture layouts, against which the library's atan2 and acos are offset.
constexpr double kPi = 3.1415926535;

_OV3_MAPPING identity_mapping(int type) {
  _OV3_MAPPING m{};
  m.Type = type;
  m.Matrix[0] = m.Matrix[5] = m.Matrix[10] = m.Matrix[15] = 1.0;
  m.InverseScale[0] = m.InverseScale[1] = m.InverseScale[2] = 1.0;
  return m;
}

struct Mapped {
  int result;
  V3 point, uvw, normal;
};

Mapped apply(const _OV3_MAPPING& mapping, V3 point, V3 normal, std::array<double, 2> frequency = {0, 0}) {
  Mapped out{};
  _OV3_MAPPING_REQUEST request{};
  request.point = point.data();
  request.mapped_point = out.point.data();
  request.uvw = out.uvw.data();
  request.normal = normal.data();
  request.mapped_normal = out.normal.data();
  request.mapping = mapping;
  request.frequency[0] = frequency[0];
  request.frequency[1] = frequency[1];
  out.result = ov_apply_mapping(&request);
  return out;
}

void expect_near3(const V3& expected, const V3& actual, double tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " component " << i;
}

TEST(TextureMapping, EachTypeProjectsAndScalesTheFramePoint) {
  const V3 p = {0.5, 0.25, 1.0};
  struct Case {
    const char* name;
    int type;
    V3 normal;
    V3 uvw;             // before the scales (2, 3, 4)
    bool keeps_point;   // the mapped point stays the frame point instead of becoming the uvw
  };
  const double radius = std::hypot(0.5, 0.25), length = std::sqrt(0.25 + 0.0625 + 1.0);
  const double around = std::atan2(0.25, 0.5) + kPi;
  const Case cases[] = {
      {"planar", OV3_MAPPING_PLANAR, {0, 0, 1}, {0.5, 0.25, 1.0}, false},
      {"box, ties go to x", OV3_MAPPING_BOX, {1, 1, 0}, {0.25, 1.0, 0.5}, true},
      {"box, ties go to y before z", OV3_MAPPING_BOX, {0, 1, 1}, {0.5, 1.0, 0.25}, true},
      {"box, z face", OV3_MAPPING_BOX, {0, 0.2, -1}, {0.5, 0.25, 1.0}, true},
      {"unknown types map as a box", 9, {-1, 0, 0}, {0.25, 1.0, 0.5}, true},
      {"cylindrical", OV3_MAPPING_CYLINDRICAL, {0, 0, 1}, {radius * around, 1.0, 0.0}, false},
      {"spherical", OV3_MAPPING_SPHERICAL, {0, 0, 1}, {length * around, kPi - std::acos(1.0 / length), 0.0}, false},
  };
  for (const Case& c : cases) {
    _OV3_MAPPING mapping = identity_mapping(c.type);
    mapping.InverseScale[0] = 2, mapping.InverseScale[1] = 3, mapping.InverseScale[2] = 4;
    const Mapped m = apply(mapping, p, c.normal);
    EXPECT_EQ(1, m.result) << c.name;
    const V3 scaled = {c.uvw[0] * 2, c.uvw[1] * 3, c.uvw[2] * 4};
    expect_near3(scaled, m.uvw, 1e-12, c.name);
    expect_near3(c.keeps_point ? p : scaled, m.point, 1e-12, c.name);
    expect_near3(c.normal, m.normal, 0, c.name);
  }
}

TEST(TextureMapping, NoMappingPassesThePointUntransformedAndUnscaled) {
  _OV3_MAPPING mapping = identity_mapping(OV3_MAPPING_NONE);
  mapping.Matrix[3] = 10.0;   // a translation and scales that must not apply
  mapping.InverseScale[0] = mapping.InverseScale[1] = mapping.InverseScale[2] = 5.0;
  const Mapped m = apply(mapping, {1, 2, 3}, {0, 0.1, 1});
  EXPECT_EQ(0, m.result);
  expect_near3({1, 2, 3}, m.point, 0, "point");
  expect_near3({1, 2, 3}, m.uvw, 0, "box projection of a z face");
  expect_near3({0, 0.1, 1}, m.normal, 0, "normal");
}

TEST(TextureMapping, FrameMovesThePointAndTurnsTheNormal) {
  // Pattern about z through (1, 2, 3), turned a quarter turn.
  _OV3_MAPPING mapping = identity_mapping(OV3_MAPPING_BOX);
  const double axis[3] = {0, 0, 1}, origin[3] = {1, 2, 3};
  ov_build_matrix(axis, origin, -kPi / 2, mapping.Matrix);
  const Mapped m = apply(mapping, {2, 2, 4}, {1, 0, 0});
  expect_near3({0, -1, 1}, m.point, 1e-9, "point");
  expect_near3({0, -1, 0}, m.normal, 1e-9, "normal");
  expect_near3({0, 1, -1}, m.uvw, 1e-9, "y face of the frame");
}

TEST(TextureMapping, CylinderSeamLiesOnTheNegativeXAxis) {
  // u runs from 0 just below the negative x axis through pi r on the positive one to 2 pi r above.
  const double r = 2.0;
  struct Case {
    V3 point;
    double u;
  } cases[] = {
      {{-r, -1e-12, 7}, 0.0},
      {{-r, -0.0, 7}, 0.0},
      {{0, -r, 7}, r * kPi / 2},
      {{r, 0, 7}, r * kPi},
      {{0, r, 7}, r * 3 * kPi / 2},
      {{-r, 1e-12, 7}, r * 2 * kPi},
      {{-r, 0.0, 7}, r * 2 * kPi},
  };
  for (const Case& c : cases) {
    double out[3] = {9, 9, 9};
    const double normal[3] = {1, 0, 0};
    EXPECT_EQ(1, ov_cylinder_map(c.point.data(), normal, out));
    EXPECT_NEAR(c.u, out[0], 1e-9) << c.point[0] << ", " << c.point[1];
    EXPECT_EQ(7.0, out[1]);
    EXPECT_EQ(0.0, out[2]);
  }
}

TEST(TextureMapping, SpherePolesSeamAndRoundedUnitPoints) {
  const double above_one = std::nextafter(1.0, 2.0), below_minus_one = std::nextafter(-1.0, -2.0);
  struct Case {
    const char* name;
    V3 point;
    double u, v;
  } cases[] = {
      {"top pole", {0, 0, 1}, kPi, kPi},
      {"bottom pole", {0, 0, -1}, kPi, 0.0},
      {"top pole a rounding step beyond 1", {0, 0, above_one}, above_one * kPi, kPi},
      {"bottom pole a rounding step beyond -1", {0, 0, below_minus_one}, above_one * kPi, 0.0},
      {"equator on +x", {1, 0, 0}, kPi, kPi / 2},
      {"seam from below", {-1, -0.0, 0}, 0.0, kPi / 2},
      {"seam from above", {-1, 0.0, 0}, 2 * kPi, kPi / 2},
      // On a sphere of radius 5 the polar angle is the direction's: 45 degrees above the equator
      // is 3/4 pi from the bottom pole, and the top pole is pi, not an arc cosine clamped at 1.
      {"radius 5, 45 degrees up", {3.5355339059327378, 0, 3.5355339059327378}, 5 * kPi, 3 * kPi / 4},
      {"radius 5, top pole", {0, 0, 5}, 5 * kPi, kPi},
      {"radius 5, below the equator", {0, 4, -3}, 5 * (kPi / 2 + kPi), kPi - std::acos(-0.6)},
      {"the origin", {0, 0, 0}, 0.0, kPi / 2},
  };
  for (const Case& c : cases) {
    double out[3];
    const double normal[3] = {0, 0, 1};
    EXPECT_EQ(1, ov_sphere_map(c.point.data(), normal, out));
    EXPECT_NEAR(c.u, out[0], 1e-9) << c.name;
    EXPECT_NEAR(c.v, out[1], 1e-9) << c.name;
    EXPECT_EQ(0.0, out[2]) << c.name;
  }
}

TEST(TextureMapping, AngularMappingsTileByAngleAndDivideOutTheFrequency) {
  const double normal[3] = {0, 0, 1};
  // Angular cylindrical, tile factor 2 and height factor 0.5, at a quarter turn past +x.
  const double point[3] = {0, 3, 4};
  const double cylinder_u = (kPi / 2 + kPi) * 2;
  struct CylinderCase {
    double f1, f2, u, v;
  } cylinder_cases[] = {
      {0, 0, cylinder_u, 2},          // a material without textures leaves both undivided
      {4, 2, cylinder_u / 4, 1},
      {1e-11, -2, cylinder_u, -1},    // too small a frequency is no frequency for u; any non-zero one divides v
  };
  for (const CylinderCase& c : cylinder_cases) {
    const double frequency[2] = {c.f1, c.f2};
    double out[3];
    EXPECT_EQ(1, ov_angular_cylinder_map(point, normal, 2.0, 0.5, frequency, out));
    EXPECT_NEAR(c.u, out[0], 1e-9) << c.f1;
    EXPECT_NEAR(c.v, out[1], 1e-12) << c.f2;
    EXPECT_EQ(0.0, out[2]);
  }

  // Angular spherical works on the direction only; the origin itself counts as its own direction.
  struct SphereCase {
    V3 point;
    double f1, f2, u, v;
  } sphere_cases[] = {
      {{0, 3, 0}, 0, 0, (kPi / 2 + kPi) * 2, 0.5 * (kPi - kPi / 2)},
      {{0, 3, 0}, 2, 0.25, (kPi / 2 + kPi), 2 * (kPi - kPi / 2)},
      {{0, 0, 5}, 0, 0, kPi * 2, 0.5 * kPi},
      {{0, 0, 0}, 0, 0, kPi * 2, 0.5 * (kPi - kPi / 2)},
  };
  for (const SphereCase& c : sphere_cases) {
    const double tile[2] = {2.0, 0.5}, frequency[2] = {c.f1, c.f2};
    double out[3];
    EXPECT_EQ(1, ov_angular_sphere_map(c.point.data(), normal, tile, frequency, out));
    EXPECT_NEAR(c.u, out[0], 1e-9) << c.point[0] << c.point[1] << c.point[2];
    EXPECT_NEAR(c.v, out[1], 1e-9) << c.point[0] << c.point[1] << c.point[2];
  }

  // Through the mapping record: the tiling reciprocals and the request's frequencies reach the
  // projections, and the scales apply afterwards.
  _OV3_MAPPING mapping = identity_mapping(OV3_MAPPING_ANGULAR_CYLINDRICAL);
  mapping.InverseAngularTileX = 2.0;
  mapping.InverseHeight = 0.5;
  mapping.InverseScale[1] = 3.0;
  Mapped m = apply(mapping, {0, 3, 4}, {0, 0, 1}, {4, 2});
  expect_near3({cylinder_u / 4, 3, 0}, m.uvw, 1e-9, "angular cylindrical");
  expect_near3(m.uvw, m.point, 0, "angular cylindrical point");

  mapping.Type = OV3_MAPPING_ANGULAR_SPHERICAL;
  mapping.InverseAngularTileY = 0.5;
  m = apply(mapping, {0, 3, 0}, {0, 0, 1}, {2, 0.25});
  expect_near3({kPi / 2 + kPi, 3 * 2 * (kPi - kPi / 2), 0}, m.uvw, 1e-9, "angular spherical");
}

TEST(TextureMapping, FrameBuildersTurnTheAxesAndMoveTheOrigin) {
  using M = std::array<double, 16>;
  const double q = kPi / 2;
  struct Case {
    const char* name;
    int builder;  // 0 ov_build_matrix, 1 ov_build_rt_matrix, 2 ov_build_matrix_ex
    V3 axis, x_axis, origin;
    double angle;
    M expected;
  } cases[] = {
      // Minus a quarter turn of the frame about z turns the pattern a quarter turn forward.
      {"about z", 0, {0, 0, 1}, {}, {1, 2, 3}, -q, {0, 1, 0, -2, -1, 0, 0, 1, 0, 0, 1, -3, 0, 0, 0, 1}},
      {"rotation only", 1, {0, 0, 1}, {}, {1, 2, 3}, -q, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      // The frame's x axis follows ov_make_axes: perpendicular in the x-y plane.
      {"about x", 0, {1, 0, 0}, {}, {0, 0, 0}, 0, {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"given axes", 2, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, q, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      // Axes are taken as they come, unnormalised.
      {"given long axes", 2, {0, 0, 2}, {1, 0, 0}, {1, 1, 1}, 0, {1, 0, 0, -1, 0, 2, 0, -2, 0, 0, 2, -2, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    M out;
    out.fill(99);
    int result = 0;
    if (c.builder == 0) result = ov_build_matrix(c.axis.data(), c.origin.data(), c.angle, out.data());
    if (c.builder == 1) result = ov_build_rt_matrix(c.axis.data(), c.angle, out.data());
    if (c.builder == 2) result = ov_build_matrix_ex(c.axis.data(), c.x_axis.data(), c.origin.data(), c.angle, out.data());
    EXPECT_EQ(1, result) << c.name;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(c.expected[i], out[i], 1e-9) << c.name << " element " << i;
  }
}

}  // namespace

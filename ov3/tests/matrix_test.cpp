/*
 * Checks the matrix and vector helpers against values worked out by hand and against round trips.
 * Matrices are sixteen doubles with element (r, c) at 4 * r + c, and a local product checks a
 * general inverse from both sides. Results that come out exactly in binary are compared exactly,
 * while the others get a tolerance suited to the rounding. The tests share no data, but the random
 * numbers come from the run-time generator, whose seed is global, so that test sets it itself.
 */
#include "ov3/matrix.h"

#include <gtest/gtest.h>

#include <win32/crt.h>

#include <array>
#include <cmath>

namespace {

using M4 = std::array<double, 16>;

M4 multiply(const M4& a, const M4& b) {
  // Must start at zero, because the innermost loop adds to it.
  M4 out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) out[4 * r + c] += a[4 * r + k] * b[4 * k + c];
  return out;
}

TEST(InvertMatrix, InvertsExactlyAndReportsDeterminantAndSmallestPivot) {
  // The determinant is expected as its reciprocal. For the scaled exchange it is -(4 * 2 * 0.5) =
  // -4, so -0.25 is returned, and the smallest pivot of 4, 2, 0.5 and 1 is 0.5.
  struct Case { const char* name; M4 m; M4 inverse; double reciprocal_determinant; double smallest_pivot; };
  const Case cases[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1.0, 1.0},
      // One exchange of x and y: both a row and a column swap are needed, the determinant is -1.
      {"exchange", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
       {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -1.0, 1.0},
      // A cycle of three axes: even, determinant +1; the inverse is the transpose.
      {"cycle", {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1},
       {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 1.0, 1.0},
      {"scaled exchange", {0, 4, 0, 0, 2, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1},
       {0, 0.5, 0, 0, 0.25, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, -0.25, 0.5},
  };
  for (const Case& c : cases) {
    M4 inverse;
    // Values that no case expects, so an output left unwritten is noticed.
    double rd = 99, sp = 99;
    EXPECT_EQ(InvertMatrix(c.m.data(), inverse.data(), &rd, &sp), 4) << c.name;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inverse[i], c.inverse[i]) << c.name << " element " << i;
    EXPECT_EQ(rd, c.reciprocal_determinant) << c.name;
    EXPECT_EQ(sp, c.smallest_pivot) << c.name;
  }
}

TEST(InvertMatrix, GeneralTransformTimesItsInverseIsTheIdentity) {
  // A rotation with a translation column and a bottom row other than 0, 0, 0, 1. A shortcut that
  // holds only for rigid or affine transforms would fail here.
  const M4 m = {0.36, 0.48, -0.8, 3, -0.8, 0.6, 0, -2, 0.48, 0.64, 0.6, 5, 0.1, -0.2, 0.3, 1.5};
  M4 inverse;
  double rd, sp;
  ASSERT_EQ(InvertMatrix(m.data(), inverse.data(), &rd, &sp), 4);
  const M4 product = multiply(m, inverse);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12) << i;
  const M4 back = multiply(inverse, m);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12) << i;
  EXPECT_GT(sp, 0.0);
  EXPECT_LE(sp, 1.5);
}

TEST(InvertMatrix, SingularMatrixStopsEarlyAndLeavesTheDeterminantAtZero) {
  const M4 zero_row = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 1};
  // The second row is twice the first. Small whole numbers keep the elimination exact, so the
  // pivot becomes exactly zero and not merely tiny.
  const M4 dependent_rows = {1, 2, 4, 0, 2, 4, 8, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (const M4& m : {zero_row, dependent_rows}) {
    M4 inverse;
    double rd = 99, sp = 99;
    EXPECT_LT(InvertMatrix(m.data(), inverse.data(), &rd, &sp), 4);
    // A singular matrix has no reciprocal determinant, and zero is the value that reports it.
    EXPECT_EQ(rd, 0.0);
    EXPECT_EQ(sp, 0.0);
  }
}

TEST(RotationMatrix, TurnsAboutTheAxisAndLeavesTheRestOfTheLayout) {
  M4 m;
  // Fills the matrix with a marker, so the last row and column can be seen to be untouched: only
  // the 3 x 3 part may be written.
  m.fill(7.0);
  const double z[3] = {0, 0, 1};
  fill_rotation_matrix(z, M_PI / 2, m.data());
  // Column vectors: the image of x is column 0.
  EXPECT_NEAR(m[0], 0, 1e-15);
  EXPECT_NEAR(m[4], 1, 1e-15);
  EXPECT_NEAR(m[8], 0, 1e-15);
  for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(m[i], 7.0) << i;

  const double s = 1 / std::sqrt(3.0);
  const double axis[3] = {s, s, s};
  fill_rotation_matrix(axis, 2 * M_PI / 3, m.data());  // a third of a turn cycles x -> y -> z
  const double want[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[4 * r + c], want[3 * r + c], 1e-14) << r << "," << c;
}

TEST(UnitVectorPacking, FieldsSignsAndRoundTrip) {
  // Each component takes ten bits: nine for the size on a scale of 511 and one, worth 512, for the
  // sign, with x highest and z lowest. Fractions are cut: 0.6 * 511 = 306.6 becomes 306.
  struct Case { double v[3]; DWORD packed; };
  const Case cases[] = {
      {{1, 0, 0}, 511u << 20},
      {{0, 0, -1}, 511u + 512u},
      {{0, -0.5, 0}, (255u + 512u) << 10},
      {{1 + 1e-12, 0, 0}, 511u << 20},  // rounding noise above 1 stays out of the sign bit
      {{-0.6, 0.8, 0}, ((306u + 512u) << 20) + (408u << 10)},
  };
  for (const Case& c : cases) {
    DWORD packed = 0;
    ov_pack_unit_vector(c.v, &packed);
    EXPECT_EQ(packed, c.packed) << c.v[0] << "," << c.v[1] << "," << c.v[2];
    double back[3];
    ov_unpack_unit_vector(packed, back);
    // Cutting loses less than one step, so 1 / 511 bounds the error.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c.v[i], 1.0 / 511) << i;
  }
}

TEST(Normalize2, ScalesWithoutOverflowAndLeavesZero) {
  struct Case { double in[2]; double out[2]; };
  const double h = std::sqrt(0.5);
  // Squaring 1e300 overflows and squaring 1e-320 gives zero, so the vector has to be scaled before
  // its length is taken. The zero vector stays as it is and still returns 1.
  const Case cases[] = {{{0, 0}, {0, 0}}, {{3, 4}, {0.6, 0.8}}, {{-5, 0}, {-1, 0}}, {{1e300, -1e300}, {h, -h}},
                        {{1e-320, 1e-320}, {h, h}}};
  for (const Case& c : cases) {
    double v[2] = {c.in[0], c.in[1]};
    EXPECT_EQ(ov_normalize_vector2(v), 1);
    EXPECT_NEAR(v[0], c.out[0], 1e-15) << c.in[0];
    EXPECT_NEAR(v[1], c.out[1], 1e-15) << c.in[1];
  }
}

TEST(SignedPolygonArea, SignFollowsTheNormalForOddAndEvenCounts) {
  const float square[][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const float triangle[][3] = {{0, 0, 5}, {4, 0, 5}, {0, 3, 5}};
  // A 2 x 2 square with a roof of area 1, so 5 in all. The next shape is concave, with area 2 + 1
  // = 3.
  const float house[][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 3, 0}, {0, 2, 0}};
  const float ell[][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  struct Case { const float (*points)[3]; int n; double area; };
  const Case cases[] = {{square, 4, 1.0}, {triangle, 3, 6.0}, {house, 5, 5.0}, {ell, 6, 3.0}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(signed_polygon_area(c.points, c.n, up), c.area) << c.n;
    EXPECT_DOUBLE_EQ(signed_polygon_area(c.points, c.n, down), -c.area) << c.n;
  }
}

TEST(RandUnit, FollowsTheRunTimeGeneratorAndItsSeed) {
  crt_srand(600);
  const int first = crt_rand(), second = crt_rand();
  // Seeding again replays the sequence, which shows that each call uses up one number. Dividing by
  // 32767, the generator's largest value, means that 1.0 itself can occur.
  crt_srand(600);
  EXPECT_EQ(ov_rand_unit(), first / 32767.0);
  EXPECT_EQ(ov_rand_unit(), second / 32767.0);
}

}  // namespace

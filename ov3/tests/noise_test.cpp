// Lattice noise, turbulence, the gain curve, bump procedures and image relief.
#include "ov3/noise.h"

#include "ov3/bitmap.h"
#include "ov3/material.h"
#include "ov3/prim.h"

#include "materials/random_vectors.h"

#include <gtest/gtest.h>

#include <win32/crt.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

// Builds the noise table before each test and frees it afterwards. Tests declared with plain TEST
// below run without the table.
class Noise : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, ov_init_noise_table()); }
  void TearDown() override { ov_free_noise_table(); }
};

// Reads the vector at one lattice point directly, so that expected blends can be worked out
// independently of ov_noise.
V3 lattice(int i, int j, int k) {
  V3 v;
  ov_integer_noise(i, j, k, v.data());
  return v;
}

V3 noise3(const V3& p) {
  V3 out;
  ov_noise(p.data(), out.data(), 3);
  return out;
}

// The argument must not be the zero vector, whose length would be divided by.
V3 normalized(V3 v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (double& c : v) c /= length;
  return v;
}

// A tolerance of 0 demands exact equality.
void expect_near3(const V3& expected, const V3& actual, double tolerance, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " component " << i;
}

// Each expected value is the weighted sum of the lattice vectors at the cell's corners. A corner's
// weight is the product of its eased weights along the three axes, and corners of weight zero are
// left out of the table. At the cell centre each of the eight gets 0.5 x 0.5 x 0.5 = 0.125.
TEST_F(Noise, BlendsTheLatticeVectorsWithEasedWeights) {
  struct Corner {
    int i, j, k;
    double weight;
  };
  struct Case {
    const char* name;
    V3 point;
    std::vector<Corner> corners;
  };
  // A double holds 2^32 + 5.5 exactly, so the fraction is still one half after the cell number
  // wraps to 5.
  const double two_to_32 = 4294967296.0;
  const Case cases[] = {
      {"on a lattice point", {3, -2, 5}, {{3, -2, 5, 1.0}}},
      {"half way eases to half", {0.5, 0, 0}, {{0, 0, 0, 0.5}, {1, 0, 0, 0.5}}},
      // s(0.25) = 2 x 0.25^2; the cell of a negative coordinate lies below it.
      {"a quarter into a negative cell", {-0.75, 0, 0}, {{-1, 0, 0, 0.875}, {0, 0, 0, 0.125}}},
      // s(0.8) = 1 - 2 x 0.2^2
      {"past half way", {0, 0.8, 0}, {{0, 0, 0, 0.08}, {0, 1, 0, 0.92}}},
      {"cell centre",
       {0.5, 0.5, 0.5},
       {{0, 0, 0, 0.125}, {1, 0, 0, 0.125}, {0, 1, 0, 0.125}, {1, 1, 0, 0.125},
        {0, 0, 1, 0.125}, {1, 0, 1, 0.125}, {0, 1, 1, 0.125}, {1, 1, 1, 0.125}}},
      // The lattice wraps as 32-bit integers do, far beyond the range of an int.
      {"wrapped far out", {two_to_32 + 5.5, 0, 2 - two_to_32 * 3}, {{5, 0, 2, 0.5}, {6, 0, 2, 0.5}}},
  };
  for (const Case& c : cases) {
    V3 expected = {0, 0, 0};
    for (const Corner& corner : c.corners) {
      const V3 v = lattice(corner.i, corner.j, corner.k);
      for (int a = 0; a < 3; ++a) expected[a] += corner.weight * v[a];
    }
    expect_near3(expected, noise3(c.point), 1e-12, c.name);
  }
}

// The 7s lie outside the noise's range of half a unit either way, so an untouched component can't
// be mistaken for a written one. The comparison is exact: asking for fewer components must not
// change the value of those that are written.
TEST_F(Noise, WritesOnlyTheComponentsAskedFor) {
  const V3 p = {0.3, 1.7, -2.2};
  const V3 all = noise3(p);
  for (int n = 1; n <= 3; ++n) {
    double out[3] = {7, 7, 7};
    EXPECT_EQ(1, ov_noise(p.data(), out, n));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(c < n ? all[c] : 7.0, out[c]) << "n " << n << " component " << c;
  }
}

// The table must come out the same each time it is built, whatever state the C random generator is
// in. Patterns made from the noise would otherwise differ between runs.
TEST_F(Noise, RepeatsAfterARestartWhateverTheGeneratorDidMeanwhile) {
  const V3 points[] = {{0.1, 0.2, 0.3}, {-15.5, 7.25, 101.125}, {1e6 + 0.4, -3e5, 2.5}};
  std::vector<V3> first;
  for (const V3& p : points) first.push_back(noise3(p));
  // The old table is freed and the generator is reseeded and advanced before the rebuild, so
  // matching values can't come from a leftover table or an unchanged seed.
  ov_free_noise_table();
  crt_srand(7);
  for (int i = 0; i < 100; ++i) crt_rand();
  ASSERT_EQ(1, ov_init_noise_table());
  for (size_t i = 0; i < first.size(); ++i) expect_near3(first[i], noise3(points[i]), 0, "point " + std::to_string(i));
}

// The walk covers 15 units in x, from -7.3 to 7.7, and every coordinate changes sign on the way.
// That takes it through the cells around zero, where rounding toward zero instead of down would
// show up as a jump.
TEST_F(Noise, IsContinuousAndStaysWithinHalfAUnit) {
  // A walk crossing many cells in every axis: the smoothed weights have slope at most 2 and lattice
  // components differ by at most 1, so no step may jump by more than 2 x the step's 1-norm.
  const V3 start = {-7.3, -3.1, 2.9}, direction = {1.0, 0.7, -0.3};
  const double step = 1e-3, bound = 2.0 * step * (1.0 + 0.7 + 0.3) + 1e-12;
  V3 previous = noise3(start);
  for (int i = 1; i <= 15000; ++i) {
    // Computed from the start at every step rather than by adding to the last point, so rounding
    // errors don't build up over 15000 steps.
    const V3 p = {start[0] + i * step * direction[0], start[1] + i * step * direction[1],
                  start[2] + i * step * direction[2]};
    const V3 value = noise3(p);
    for (int c = 0; c < 3; ++c) {
      // The asserts end the test at the first bad step instead of reporting thousands.
      ASSERT_GE(value[c], -0.5) << "step " << i;
      ASSERT_LE(value[c], 0.5) << "step " << i;
      ASSERT_LE(std::fabs(value[c] - previous[c]), bound) << "step " << i << " component " << c;
    }
    previous = value;
  }
  // Right across a lattice plane the value barely moves.
  expect_near3(noise3({1.0 - 1e-9, 0.4, 0.6}), noise3({1.0 + 1e-9, 0.4, 0.6}), 1e-8, "across x = 1");
}

// Octave i samples the noise at 2^i times the point and adds it with weight 1 / 2^i, so three
// octaves weigh 1, 1/2 and 1/4.
TEST_F(Noise, TurbulenceSumsOctavesOfHalvingWeight) {
  const V3 p = {0.37, -1.21, 2.83};
  const V3 n0 = noise3(p), n1 = noise3({2 * p[0], 2 * p[1], 2 * p[2]}), n2 = noise3({4 * p[0], 4 * p[1], 4 * p[2]});
  // Only x and y double for the two-component turbulence.
  const V3 f1 = noise3({2 * p[0], 2 * p[1], p[2]}), f2 = noise3({4 * p[0], 4 * p[1], p[2]});

  V3 out;
  // Filled with 5 to show that zero octaves write zeros rather than leave the output alone.
  out.fill(5);
  EXPECT_EQ(1, turb3(p.data(), out.data(), 0));
  expect_near3({0, 0, 0}, out, 0, "no octaves");

  EXPECT_EQ(1, turb3(p.data(), out.data(), 3));
  V3 expected;
  for (int c = 0; c < 3; ++c) expected[c] = n0[c] + n1[c] / 2 + n2[c] / 4;
  expect_near3(expected, out, 1e-15, "turb3");

  out.fill(5);
  EXPECT_EQ(1, turb2(p.data(), out.data(), 3));
  // The two-component form also sets the third component to 0.
  expect_near3({n0[0] + f1[0] / 2 + f2[0] / 4, n0[1] + f1[1] / 2 + f2[1] / 4, 0}, out, 1e-15, "turb2");

  double one = 5;
  EXPECT_EQ(1, turb1(p.data(), &one, 3));
  // The one-component form equals the x component of turb3, with all three coordinates doubling.
  EXPECT_NEAR(expected[0], one, 1e-15);
}

// With g below 0.5, values are pushed away from the middle, equally on both sides: for g = 0.25,
// 0.25 falls to 0.125 and 0.75 rises to 0.875. The ends 0 and 1 stay put.
TEST(NoiseGain, BendsAboutTheMiddle) {
  struct Case {
    double x, g, expected;
  } cases[] = {
      {0.5, 0.2, 0.5}, {0.5, 0.9, 0.5},   // the middle stays for every g
      {0.3, 0.5, 0.3}, {0.8, 0.5, 0.8},   // g = 0.5 changes nothing
      {0.0, 0.25, 0.0}, {1.0, 0.25, 1.0},
      {0.25, 0.25, 0.125}, {0.75, 0.25, 0.875},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.expected, ov_gain(c.x, c.g), 1e-12) << c.x << " " << c.g;
}

// The pulled direction is the normal plus the noise, scaled to unit length. The result blends the
// old normal with it by amplitude and is scaled again, so 0 keeps the normal and 1 gives the
// pulled direction outright. Rubble pulls by plain noise, sandpaper by four octaves of turbulence
// times 0.75.
TEST_F(Noise, RubbleAndSandpaperLeanTheNormalTowardTheNoise) {
  const V3 p = {0.37, -1.21, 2.83};
  const V3 rubble = noise3(p);
  V3 grain;
  turb3(p.data(), grain.data(), 4);
  for (double& c : grain) c *= 0.75;
  const V3 n = normalized({0.2, -0.1, 1.0});

  struct Case {
    const char* name;
    OV3_BUMP_PROC procedure;
    const V3& pull;
    double amplitude;
  } cases[] = {
      {"rubble", ov_bump_rubble, rubble, 0.0},
      {"rubble", ov_bump_rubble, rubble, 0.3},
      {"rubble", ov_bump_rubble, rubble, 1.0},
      {"sandpaper", ov_bump_sandpaper, grain, 0.0},
      {"sandpaper", ov_bump_sandpaper, grain, 0.6},
  };
  for (const Case& c : cases) {
    const V3 d = normalized({n[0] + c.pull[0], n[1] + c.pull[1], n[2] + c.pull[2]});
    V3 expected;
    for (int i = 0; i < 3; ++i) expected[i] = (1 - c.amplitude) * n[i] + c.amplitude * d[i];
    expected = normalized(expected);
    // The procedure changes the normal in place, so each case works on its own copy.
    V3 normal = n;
    EXPECT_EQ(1, c.procedure(p.data(), normal.data(), c.amplitude));
    expect_near3(expected, normal, 1e-12, std::string(c.name) + " " + std::to_string(c.amplitude));
  }
}

// The diagonals of each unit cell in x and y cut it into four quarters, and the fractional parts
// of the point pick one. At (0.9, 0.2) x is the larger and the sum exceeds 1, which is the right
// quarter. The point (-2.1, -0.8) has the same fractions, measured up from the cell's lower
// corner, and so gives the same result.
TEST(BumpPyramid, EachQuarterOfACellLeansTowardItsEdge) {
  const double s = std::sqrt(0.5);
  struct Case {
    const char* name;
    // Expected values are the normal plus 0.5 times the lean, before scaling to unit length.
    V3 normal, point, expected;  // amplitude 0.5
  } cases[] = {
      // Faces along +z lean along T = (s, 0, -s) and B = (0, s, 0).
      {"right quarter", {0, 0, 1}, {0.9, 0.2, 0}, {0.5 * s, 0, 1 - 0.5 * s}},
      {"bottom quarter", {0, 0, 1}, {0.3, 0.1, 0}, {0, -0.5 * s, 1}},
      {"left quarter", {0, 0, 1}, {0.1, 0.3, 0}, {-0.5 * s, 0, 1 + 0.5 * s}},
      {"top quarter", {0, 0, 1}, {0.8, 0.9, 0}, {0, 0.5 * s, 1}},
      {"cells below the origin", {0, 0, 1}, {-2.1, -0.8, 5}, {0.5 * s, 0, 1 - 0.5 * s}},
      // Faces along -z carry the mirrored pattern rather than none.
      {"facing down", {0, 0, -1}, {0.9, 0.2, 0}, {-0.5 * s, 0, -1 + 0.5 * s}},
      {"facing down, top quarter", {0, 0, -1}, {0.8, 0.9, 0}, {0, 0.5 * s, -1}},
      // Other faces lean about the axis' perpendicular in the x-y plane and z.
      {"facing x", {1, 0, 0}, {0.3, 0.1, 0}, {1, 0, -0.5}},
      {"facing -y", {0, -1, 0}, {0.9, 0.2, 0}, {0.5, -1, 0}},
  };
  for (const Case& c : cases) {
    V3 normal = c.normal;
    EXPECT_EQ(1, ov_bump_pyramid(c.point.data(), normal.data(), 0.5));
    expect_near3(normalized(c.expected), normal, 1e-12, c.name);
  }
}

// A primitive that answers with a given material.
struct FakePrim {
  // Must stay the first member: fake_material casts a pointer to the head back to the whole
  // FakePrim.
  _OV3_PRIM head;
  _OV3_MATERIAL* material;
};

_OV3_MATERIAL* fake_material(_OV3_PRIM* prim) { return reinterpret_cast<FakePrim*>(prim)->material; }

// The answer is 1 if rubble or sandpaper appears anywhere in the bump list, but any image map or
// the blended flag turns it into 0. A primitive kind may leave its get_material slot null, or the
// slot may return null; both give 0.
TEST(NoiseBumpTest, FindsRubbleOrSandpaperOnSimpleMaterialsWithoutImages) {
  _OV3_PRIM_VFT with_material{};
  with_material.get_material = fake_material;
  const _OV3_PRIM_VFT without_material{};

  _OV3_BUMP pyramid{}, sandpaper{}, rubble{};
  pyramid.procedure = ov_bump_pyramid;
  sandpaper.procedure = ov_bump_sandpaper;
  rubble.procedure = ov_bump_rubble;
  // Puts the noise bump second in the list, so looking at the first entry alone would miss it.
  pyramid.next = &sandpaper;

  _OV3_BUMP lone_pyramid{};
  lone_pyramid.procedure = ov_bump_pyramid;
  int image_placeholder = 0;
  // Points at a plain int, so the function under test may compare this pointer with null but must
  // not read through it.
  _OV3_MAT_IMAGE* an_image = reinterpret_cast<_OV3_MAT_IMAGE*>(&image_placeholder);

  struct Case {
    const char* name;
    const _OV3_PRIM_VFT* vft;
    bool has_material;
    DWORD flags;
    _OV3_BUMP* bumps;
    _OV3_MAT_IMAGE* images;
    int expected;
  } cases[] = {
      {"sandpaper behind pyramid", &with_material, true, 0, &pyramid, nullptr, 1},
      {"rubble", &with_material, true, 0, &rubble, nullptr, 1},
      {"pyramid alone", &with_material, true, 0, &lone_pyramid, nullptr, 0},
      {"no bumps", &with_material, true, 0, nullptr, nullptr, 0},
      {"with an image map", &with_material, true, 0, &rubble, an_image, 0},
      {"blended", &with_material, true, OV3_MATERIAL_BLENDED, &rubble, nullptr, 0},
      {"no material", &with_material, false, 0, nullptr, nullptr, 0},
      {"a kind without materials", &without_material, true, 0, &rubble, nullptr, 0},
  };
  for (const Case& c : cases) {
    _OV3_MATERIAL material{};
    material.Flags = c.flags;
    material.BumpList = c.bumps;
    material.ImageList = c.images;
    FakePrim prim{{nullptr, c.vft}, c.has_material ? &material : nullptr};
    EXPECT_EQ(c.expected, ov_material_has_noise_bump(&prim.head)) << c.name;
  }
  // The marker stands in for a primitive and counts as having a noise bump; a null primitive does
  // not.
  EXPECT_EQ(1, ov_material_has_noise_bump(OV3_NOISE_BUMP_MARKER));
  EXPECT_EQ(0, ov_material_has_noise_bump(nullptr));
}

// A 4 x 3 picture whose height is 40 per column plus 10 per row, as grey or hidden among colour bytes.
struct ReliefPicture {
  std::vector<BYTE> bytes;
  _OV3_BITMAP bitmap{};

  // Every supported channel count gives rows of 4, 12 or 16 bytes, so none needs padding.
  explicit ReliefPicture(int channels) {
    bitmap.width = 4, bitmap.height = 3, bitmap.bytes_per_pixel = channels;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column) {
        // The greatest height is 40 x 3 + 10 x 2 = 140, which fits in a byte.
        const BYTE height = static_cast<BYTE>(40 * column + 10 * row);
        for (int c = 0; c < channels; ++c)
          // In colour the height sits in a different channel from pixel to pixel, the others darker.
          bytes.push_back(channels == 1 || c == (column + row) % 3 ? height : static_cast<BYTE>(height / 2));
      }
    // Set only after the last push_back, since growing the vector can move its bytes. A copied
    // ReliefPicture would still point into the original's bytes.
    bitmap.pixels = bytes.data();
  }
};

// Gradients are summed over the 3 x 3 block around the pixel. At (1, 1) the right column is 80
// higher than the left in each of three rows, giving 240, and the upper row is 20 higher than the
// lower in each of three columns, giving 60. Colour pictures must give the same sums, so
// brightness is the largest channel and not the average.
TEST(ImageRelief, TiltsTheNormalByTheBrightnessGradient) {
  // Sums of the right minus the left column and of the upper minus the lower row, in height steps.
  constexpr double kScale = 6.0 * 255.0;
  struct Case {
    const char* name;
    int channels, x, y, mode;
    std::array<int, 2> flipped;
    double amount, du, dv;  // du, dv in summed height steps
  } cases[] = {
      {"inside", 1, 1, 1, OV3_TILE_REPEAT, {0, 0}, 1.0, 240, 60},
      {"inside, colour", 3, 1, 1, OV3_TILE_REPEAT, {0, 0}, 1.0, 240, 60},
      {"inside, colour with alpha", 4, 2, 1, OV3_TILE_REPEAT, {0, 0}, 1.0, 240, 60},
      {"flipped in u", 1, 1, 1, OV3_TILE_REPEAT, {1, 0}, 1.0, -240, 60},
      {"flipped in v", 1, 1, 1, OV3_TILE_REPEAT, {0, 1}, 1.0, 240, -60},
      {"negative amount", 1, 1, 1, OV3_TILE_CLAMP, {0, 0}, -0.5, 240, 60},
      // Left of the picture: repeat wraps to columns 1 2 3, mirror reflects to 2 1 0, clamp holds 0.
      {"repeat beyond the left edge", 1, -2, 1, OV3_TILE_REPEAT, {0, 0}, 1.0, 240, 60},
      {"mirror beyond the left edge", 1, -2, 1, OV3_TILE_MIRROR, {0, 0}, 1.0, -240, 60},
      {"clamp beyond the left edge", 1, -2, 1, OV3_TILE_CLAMP, {0, 0}, 1.0, 0, 60},
      // At the top row: repeat wraps to row 0, mirror and clamp repeat the edge row.
      {"repeat over the top", 1, 1, 2, OV3_TILE_REPEAT, {0, 0}, 1.0, 240, -30},
      {"mirror over the top", 1, 1, 2, OV3_TILE_MIRROR, {0, 0}, 1.0, 240, 30},
      {"clamp over the top", 1, 1, 2, OV3_TILE_CLAMP, {0, 0}, 1.0, 240, 30},
  };
  // With the normal along x and the u and v directions along y and z, the two tilts land in
  // separate components of the result.
  const V3 u = {0, 1, 0}, v = {0, 0, 1}, n = {1, 0, 0};
  for (const Case& c : cases) {
    ReliefPicture picture(c.channels);
    V3 out;
    EXPECT_EQ(1, ov_image_relief(&picture.bitmap, c.x, c.y, c.mode, c.flipped.data(), c.amount, u.data(), v.data(),
                                 n.data(), out.data()));
    // For du = 240 and amount 1 the u tilt is 8 x 240 / 1530, about 1.25. A negative amount
    // reverses both tilts.
    const double k = 8.0 * c.amount;
    const V3 expected = normalized({1, k * c.du / kScale, k * c.dv / kScale});
    expect_near3(expected, out, 1e-12, c.name);
  }

  ReliefPicture picture(1);
  // The size stays valid, so the null pixel pointer alone causes the failure. The call then
  // returns 0 but still writes the untilted normal over the 9s.
  picture.bitmap.pixels = nullptr;
  const int flat[2] = {0, 0};
  V3 out = {9, 9, 9};
  EXPECT_EQ(0, ov_image_relief(&picture.bitmap, 1, 1, OV3_TILE_REPEAT, flat, 1.0, u.data(), v.data(), n.data(), out.data()));
  expect_near3(n, out, 0, "no pixels");
}

}  // namespace

// Reflection and refraction rays: the reflection share of glass, refracted directions and total
// internal reflection, the weights a child ray carries, and when a reflection goes blurry.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "shading_scene.h"

using namespace shading_scene;

namespace {

struct FresnelCase {
  double transmission, ior, c, share;
};
void PrintTo(const FresnelCase& c, std::ostream* os) {
  *os << "t " << c.transmission << " n " << c.ior << " c " << c.c;
}

class Fresnel : public ::testing::TestWithParam<FresnelCase> {};

TEST_P(Fresnel, IsTheReflectionShareOfTransparentSurfaces) {
  const FresnelCase& c = GetParam();
  EXPECT_NEAR(c.share, ov_fresnel_share(c.transmission, c.ior, c.c), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fresnel,
                         ::testing::Values(FresnelCase{0.9, 1.5, 0.5, 0.015625}, FresnelCase{0.9, 1.5, 1.0, 0.0},
                                           FresnelCase{0.9, 1.5, 0.0, 1.0}, FresnelCase{0.9, 1.0, 0.5, 0.0},
                                           FresnelCase{0.9, 1.001, 0.1, 0.0}, FresnelCase{0.0, 1.5, 0.5, 0.0}));

TEST(RefractDirection, BendsBySnellsLawAndReflectsBeyondTheCriticalAngle) {
  const double n[3] = {0, 0, 1};
  const double p[3] = {0, 0, 0};
  const double s45 = std::sqrt(0.5);
  const double in[3] = {s45, 0, -s45};
  double out[3];
  ASSERT_EQ(1, ov_refract_direction(in, p, n, 1.5, s45, 0, out));
  EXPECT_NEAR(s45 / 1.5, out[0] / std::sqrt(dot(out, out)), 1e-12);  // sin t = sin i / n
  EXPECT_LT(out[2], 0.0);

  // Inside glass at c = 0.5 (60 degrees): beyond the critical angle of about 41.8 degrees.
  const double inside[3] = {std::sqrt(0.75), 0, -0.5};
  const double up[3] = {0, 0, 1};
  EXPECT_EQ(0, ov_refract_direction(inside, p, up, 1.5, 0.5, 1, out));
  EXPECT_NEAR(std::sqrt(0.75), out[0], 1e-12);
  EXPECT_NEAR(0.5, out[2], 1e-12);
}

// Records every child ray that reaches the miss callback and lights it with white.
std::vector<_OV3_RAY> g_children;

void white_sky(_OV3_DOCUMENT*, _OV3_RAY* ray) {
  g_children.push_back(*ray);
  for (int k = 0; k < 3; ++k) ray->color[k] = ray->weights[k];
}

// A hit at the origin on a surface facing +z, seen along `dir`.
_OV3_RAY hit_at_origin(Scene& s, const double dir[3]) {
  const double from[3] = {-dir[0], -dir[1], -dir[2]};
  _OV3_RAY r = s.ray(from, dir);
  r.t = 1.0;
  for (int a = 0; a < 3; ++a) r.hit_point[a] = 0.0, r.oriented_normal[a] = r.shading_normal[a] = a == 2 ? 1.0 : 0.0;
  for (double& c : r.color) c = 0.0;
  r.sample_index = 12;
  return r;
}

struct MirrorCase {
  float exponent;
  double weight;
};
void PrintTo(const MirrorCase& c, std::ostream* os) { *os << "exponent " << c.exponent; }

class MirrorReflection : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorReflection, CarriesTheBaseReflectance) {
  Scene s;
  _OV3_SURFACE mirror = matte(0.0f);
  mirror.SpecularReflectance = 0.5f;
  mirror.HighlightExponent = GetParam().exponent;
  const double down[3] = {0, 0, -1};
  _OV3_RAY r = hit_at_origin(s, down);
  g_children.clear();
  EXPECT_EQ(1, ov_reflect_rays(s.doc, &mirror, &r, 1.0, 0.0, ov_voxel_cell_intersect, white_sky, nullptr));
  ASSERT_EQ(1u, g_children.size());
  const _OV3_RAY& child = g_children[0];
  EXPECT_EQ(OV3_RAY_REFLECTION, child.kind);
  EXPECT_EQ(1, child.reflection_depth);
  EXPECT_NEAR(1.0, child.direction[2], 1e-12);
  // The tint is the mean of the white reflection colour and the white transmission colour.
  EXPECT_NEAR(GetParam().weight, child.weights[0], 1e-4);
  EXPECT_NEAR(GetParam().weight, r.color[0], 1e-4);
  EXPECT_EQ(1, s.stats[OV3_STAT_REFLECTION_RAYS]);
}

INSTANTIATE_TEST_SUITE_P(Cases, MirrorReflection,
                         ::testing::Values(MirrorCase{0.0f, 0.5}, MirrorCase{50.0f, 0.4737}));

TEST(MirrorReflection, StopsAtTheDepthBound) {
  Scene s;
  _OV3_SURFACE mirror = matte(0.0f);
  mirror.SpecularReflectance = 0.5f;
  const double down[3] = {0, 0, -1};
  _OV3_RAY r = hit_at_origin(s, down);
  r.reflection_depth = r.reflection_limit;
  EXPECT_EQ(0, ov_reflect_rays(s.doc, &mirror, &r, 1.0, 0.0, ov_voxel_cell_intersect, white_sky, nullptr));
  EXPECT_EQ(0, s.stats[OV3_STAT_REFLECTION_RAYS]);
}

struct PaneCase {
  int prim_flags;
  double weight;           // of the green channel, whose transmission colour is 1
  double red_colour;       // factor of the red channel, whose transmission colour is 0.64
  int inside;
};
void PrintTo(const PaneCase& c, std::ostream* os) { *os << (c.inside ? "solid" : "thin pane"); }

class Refraction : public ::testing::TestWithParam<PaneCase> {};

TEST_P(Refraction, ThinPanesPassTheirColourAndSolidsItsRoot) {
  const PaneCase& c = GetParam();
  Scene s;
  Quad* pane = s.floor(0, 0, 0, 4, glass(0.81f, 1.5f), c.prim_flags);
  pane->surface.SpecularTransmissionColor[0] = 0.64f;
  const double down[3] = {0, 0, -1};
  _OV3_RAY r = hit_at_origin(s, down);
  r.hit = &pane->head;
  g_children.clear();
  EXPECT_EQ(1, ov_refract_rays(s.doc, &pane->surface, &r, 1.0, 0.0, ov_voxel_cell_intersect, white_sky));
  ASSERT_EQ(1u, g_children.size());
  const _OV3_RAY& child = g_children[0];
  EXPECT_NEAR(c.weight, child.weights[1], 1e-6);
  EXPECT_NEAR(c.weight * c.red_colour, child.weights[0], 1e-6);
  EXPECT_EQ(c.inside, (child.flags & OV3_RAY_INSIDE) != 0);
  EXPECT_EQ(OV3_RAY_REFRACTION, child.kind);
  EXPECT_EQ(1, child.refraction_depth);
  EXPECT_EQ(&r, child.parent);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refraction,
                         ::testing::Values(PaneCase{OV3_PRIM_THIN, 0.9, 0.64, 0}, PaneCase{0, 0.81, 0.8, 1}));

TEST(ExitRefraction, BeyondTheCriticalAngleTheRayStaysInside) {
  // Glass of n = 1.5 left at c = 0.5 (60 degrees, beyond about 41.8) and at normal incidence.
  struct {
    double dir[3];
    bool inside;
    int depth;
    double z;
  } cases[] = {{{std::sqrt(0.75), 0, -0.5}, true, 1, 0.5}, {{0, 0, -1}, false, 0, -1.0}};
  for (const auto& c : cases) {
    Scene s;
    _OV3_SURFACE g = glass(0.81f, 1.5f);
    _OV3_RAY r = hit_at_origin(s, c.dir);
    r.flags |= OV3_RAY_INSIDE;
    r.refraction_depth = 1;
    g_children.clear();
    EXPECT_EQ(1, ov_exit_refraction_ray(s.doc, &g, &r, ov_voxel_cell_intersect, white_sky));
    ASSERT_EQ(1u, g_children.size());
    const _OV3_RAY& child = g_children[0];
    EXPECT_EQ(c.inside, (child.flags & OV3_RAY_INSIDE) != 0) << c.z;
    EXPECT_EQ(c.depth, child.refraction_depth) << c.z;
    EXPECT_NEAR(c.z, child.direction[2], 1e-12);
    EXPECT_NEAR(0.9, child.weights[0], 1e-6);  // sqrt(t) x sqrt(white)
  }
}

TEST(BlurryReflection, TracesTheDocumentsSamplesExceptAtThePixelCentre) {
  for (int index : {0, 12}) {
    Scene s;
    s.doc->reflection_samples = 4;
    _OV3_SURFACE gloss = matte(0.5f);
    gloss.SpecularReflectance = 0.5f;
    const double down[3] = {0, 0, -1};
    _OV3_RAY r = hit_at_origin(s, down);
    r.sample_index = index;
    r.pixel[0] = 7, r.pixel[1] = 3;
    g_children.clear();
    ov_reflect_rays(s.doc, &gloss, &r, 1.0, 0.0, ov_voxel_cell_intersect, white_sky, nullptr);
    const int expected = index == 12 ? 1 : 4;
    EXPECT_EQ(expected, s.stats[OV3_STAT_REFLECTION_RAYS]) << index;
    ASSERT_EQ(static_cast<size_t>(expected), g_children.size());
    // Each sample carries its share, so the merged light is that of one ray.
    EXPECT_NEAR(0.5, r.color[1], 1e-9) << index;
  }
}

}  // namespace

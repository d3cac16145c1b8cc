// Direct illumination of a hit: the cosine law of a point light, shadows, the thresholds under which
// lights go untested, the sky under daylight, the simple method's display range and the merging of
// sample lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>

#include "ov3/background.h"
#include "core/core_state.h"
#include "ov3/material_library.h"
#include "ov3/search_paths.h"
#include "ov_test_env.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/raytrace.h"
#include "ov3/strings.h"
#include "shading_scene.h"

using namespace shading_scene;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Shades the point (x, y, 0) of the scene by a ray that arrives low from the side, so that it passes
// under anything hanging over the point.
_OV3_RAY shade_floor_point(Scene& s, double x, double y) {
  const double from[3] = {x + 2.0, y, 0.5}, dir[3] = {-2.0, 0.0, -0.5};
  _OV3_RAY r = s.ray(from, dir);
  EXPECT_EQ(1, s.trace(&r));
  return r;
}

struct CosineCase {
  const char* name;
  double light[3];
  double point[2];
};
void PrintTo(const CosineCase& c, std::ostream* os) { *os << c.name; }

class PointLightOverWhitePlane : public ::testing::TestWithParam<CosineCase> {};

TEST_P(PointLightOverWhitePlane, GivesTheCosineLawOverTheSquaredDistance) {
  const CosineCase& c = GetParam();
  Scene s;
  const float reflectance = 0.8f, intensity = 200.0f;
  s.floor(0, 0, 0, 20, matte(reflectance));
  s.point_light(c.light[0], c.light[1], c.light[2], intensity);
  s.ready();
  _OV3_RAY r = shade_floor_point(s, c.point[0], c.point[1]);
  const double d[3] = {c.light[0] - c.point[0], c.light[1] - c.point[1], c.light[2]};
  const double r2 = dot(d, d);
  const double cosine = std::fmax(d[2] / std::sqrt(r2), 0.0);
  const double expected = cosine / kPi * intensity / r2 * reflectance;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(expected, r.color[k], 0.01 * expected + 1e-12) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PointLightOverWhitePlane,
                         ::testing::Values(CosineCase{"below", {0, 0, 3}, {0, 0}},
                                           CosineCase{"aside", {0, 0, 2}, {1.5, 0}},
                                           CosineCase{"far", {1, -1, 6}, {-2, 3}},
                                           CosineCase{"behind the plane", {0, 0, -3}, {0, 0}}));

// The same law with the core's own pieces: a render mesh with a matte material, lit by a spherical
// light made from a host's description.
TEST(DirectLight, ACoreLightOverACoreMeshFollowsTheCosineLaw) {
  Scene s;
  float grey[3] = {0.6f, 0.6f, 0.6f};
  _OV3_MATERIAL* material = ov_build_matte_material(grey);
  ASSERT_NE(nullptr, material);
  _OV3_MATERIAL_REF entry{};
  entry.material = material;

  s.square_mesh(-10, 10, &entry);

  _OV3_LIGHT d{};
  d.Type = OV3_LIGHT_SPHERICAL;
  d.Distribution = OV3_DISTRIBUTION_ISOTROPIC;
  d.BrightnessType = 3;
  d.Intensity = 100.0f;
  d.LampColor = 5000.0f;
  d.Color[0] = d.Color[1] = d.Color[2] = 1.0f;
  d.FalloffExponent = 2.0;
  d.ShadowDarkness = 1.0;
  d.Location[2] = 3.0;
  _OV3_LIGHT* light = ov_create_light(&d, nullptr);
  ASSERT_NE(nullptr, light);
  s.doc->lights = light;
  s.ready();

  _OV3_SURFACE average{};
  ov_resolve_surface(material, nullptr, &average);
  for (const double x : {0.0, 2.0}) {
    _OV3_RAY r = shade_floor_point(s, x, 0.0);
    const double r2 = 9.0 + x * x;
    const double cosine = 3.0 / std::sqrt(r2);
    for (int k = 0; k < 3; ++k) {
      const double expected = cosine / kPi * light->ColorIntensity[k] / r2 * average.DiffuseReflectance *
                              average.DiffuseReflectionColor[k];
      EXPECT_GT(expected, 0.0);
      EXPECT_NEAR(expected, r.color[k], 0.01 * expected) << x;
    }
  }
  s.doc->lights = nullptr;
  ov_light_free(light);
  free_material(material);
}

// The radiosity solution at a hit comes from the finest element under it: with light stored as a
// linear function of x at every vertex, the interpolation gives that function back.
TEST(RadiosityAtHit, InterpolatesTheFinestElementsStoredLight) {
  Scene s;
  s.doc->render_method = 1;
  s.doc->mesh_params[2] = 0.5;  // element area: subdivides the two triangles
  s.doc->radiosity_ambient = 0.25;
  s.square_mesh(0, 4, nullptr);
  ASSERT_NE(nullptr, s.doc->group_a.rmeshes);
  int count = 0;
  for (_OV3_RMESH_VERTEX* v = s.doc->group_a.rmeshes->vertices; v; v = v->next, ++count) {
    // Red marks the vertices that subdivision made: only the finest elements see it everywhere.
    const bool original = (v->position[0] == 0.0f || v->position[0] == 4.0f) &&
                          (v->position[1] == 0.0f || v->position[1] == 4.0f);
    const float direct[3] = {original ? 0.0f : 1.0f, 1.0f + v->position[0], 1.0f + v->position[1]};
    const float indirect[3] = {0.5f, 0.5f, 0.5f};
    ov_pack_color(direct, v->sides[0].direct);
    ov_pack_color(indirect, v->sides[0].indirect);
  }
  ASSERT_GT(count, 4);  // the elements were split

  _OV3_SURFACE surface = matte(1.0f);
  for (const double p : {1.3, 1.7, 2.45, 2.9}) {
    const double from[3] = {p, 4.0 - p * 0.9, 1.0}, down[3] = {0, 0, -1};
    _OV3_RAY r = s.ray(from, down);
    for (_OV3_PRIM* prim = s.doc->group_a.prims; prim; prim = prim->next)
      prim->vft->intersect(&r, prim, 0.0, 1e12);
    ASSERT_NE(nullptr, r.hit) << p;
    float out[3];
    // The light reaching the point, reflected by the white surface: times 1/pi.
    constexpr double k = 0.318309886184;
    ov_radiosity_at_hit(s.doc, &surface, &r, out, 1, nullptr, nullptr);
    // Packed colours share one exponent: up to 5, a step of the mantissa is 1/32.
    EXPECT_NEAR(1.0 * k, out[0], k / 32) << p;
    EXPECT_NEAR((1.0 + from[0]) * k, out[1], k / 32) << p;
    EXPECT_NEAR((1.0 + from[1]) * k, out[2], k / 32) << p;
    ov_radiosity_at_hit(s.doc, &surface, &r, out, 2 | 4, nullptr, nullptr);
    EXPECT_NEAR((0.5 + 0.25) * k, out[0], 0.01 * k) << p;
  }
}

// Under daylight without sun the sky gives 0.1 x reflectance x the ray-trace ambient x the sky colour.
void sky_without_sun(Scene& s, _OV3_SUNSKY& sky) {
  std::memset(&sky, 0, sizeof sky);
  for (float& c : sky.sky_color) c = 1.0f;
  sky.sun_direction[2] = -1.0;
  s.doc->sunsky = &sky;
  s.doc->daylight = 1;
  s.doc->raytrace_ambient = 0.8;
}

// Under a roof a light whose shadow darkness is 0.4 still gives 60% of its light; the sky term is
// there whatever the shadow; a light of full darkness gives nothing in the umbra.
TEST(DirectLight, ABlockedPointKeepsWhatTheShadowDarknessLetsThrough) {
  Scene s;
  _OV3_SUNSKY sky;
  sky_without_sun(s, sky);
  s.floor(0, 0, 0, 20, matte(0.5f));
  s.floor(0, 0, 1, 1, matte(0.5f));  // a roof over the origin
  _OV3_LIGHT* light = s.point_light(0, 0, 3, 100.0f, 0.4);
  s.ready();
  const double sky_term = 0.1 * 0.5 * 0.8;
  const double r2 = 0.04 + 0.04 + 9.0;
  const double light_under = 0.5 * 100.0 / r2 * (3.0 / std::sqrt(r2)) / kPi;
  _OV3_RAY under = shade_floor_point(s, 0.2, 0.2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(sky_term + 0.6 * light_under, under.color[k], 1e-3 * light_under);
    EXPECT_NEAR(sky_term, under.indirect[k], 1e-6);  // the light is direct, the sky indirect
  }
  light->ShadowDarkness = 1.0;
  under = shade_floor_point(s, 0.2, 0.2);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sky_term, under.color[k], 1e-6);
  // Soft shadows: four shadow samples, every one blocked, average the same transmission.
  light->ShadowDarkness = 0.25;
  light->ShadowSamples = 4;
  s.doc->raytrace_flags |= OV3_RT_SOFT_SHADOWS;
  const int rays_before = s.stats[OV3_STAT_SHADOW_RAYS];
  under = shade_floor_point(s, 0.2, 0.2);
  EXPECT_EQ(4 + 1, s.stats[OV3_STAT_SHADOW_RAYS] - rays_before);  // and the daylight record's one
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sky_term + 0.75 * light_under, under.color[k], 1e-3 * light_under);
  _OV3_RAY open = shade_floor_point(s, 5, 0);
  const double light_open = 0.5 * 100.0 / 34.0 * (3.0 / std::sqrt(34.0)) / kPi;
  EXPECT_NEAR(sky_term + light_open, open.color[0], 0.01 * light_open);
}

// The radiosity method traces parallel lights at every hit: in the umbra of a roof they give what
// their shadow darkness leaves, one shadow sample or several.
TEST(DirectLight, ARadiosityParallelLightKeepsWhatTheShadowDarknessLetsThrough) {
  struct Case {
    double darkness;
    int samples;
    double under;  // share of the open illumination under the roof
  } cases[] = {{0.4, 1, 0.6}, {1.0, 1, 0.0}, {0.0, 1, 1.0}, {0.25, 4, 0.75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "darkness " << c.darkness << ", " << c.samples << " samples");
    Scene s;
    s.doc->render_method = 1;
    s.doc->raytrace_flags |= OV3_RT_SOFT_SHADOWS;
    s.floor(0, 0, 0, 20, matte(0.5f));
    s.floor(0, 0, 1, 1, matte(0.5f));  // a roof over the origin, wide enough for every jittered ray
    _OV3_LIGHT* light = s.point_light(0, 0, 3, 0.0f, c.darkness);
    light->Type = OV3_LIGHT_PARALLEL;
    light->AxisZ[2] = -1.0;
    for (float& v : light->ColorIlluminance) v = 10.0f;
    light->ShadowSamples = c.samples;
    light->ShadowSoftness = c.samples > 1 ? 1.0f : 0.0f;
    light->ShadowJitter = 0.0;
    s.ready();
    const _OV3_SURFACE surface = matte(0.5f);
    for (const double x : {0.0, 5.0}) {
      _OV3_RAY r = shade_floor_point(s, x, 0.0);
      float out[3] = {0, 0, 0};
      ov_parallel_lights_direct(s.doc, const_cast<_OV3_SURFACE*>(&surface), &r, nullptr, out);
      const double open = 0.5 * 10.0;  // reflectance x cosine 1 x illuminance
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(x == 0.0 ? c.under * open : open, out[k], 1e-5) << x;
    }
  }
}

// Two lights: a strong one in the open and a weaker one behind a wall. Below 1.5% of the total the
// weak light adds a tenth of itself untested; once the tested light dominates (the rest below 7% of
// what was found) it adds all of itself untested; otherwise its shadow is traced and it adds nothing.
struct ShareCase {
  double weak_share;
  double added;          // share of the weak light's unshadowed direct colour that arrives
  int shadow_rays;
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << "share " << c.weak_share; }

class LightShares : public ::testing::TestWithParam<ShareCase> {};

TEST_P(LightShares, DecideWhetherALightIsShadowTested) {
  const ShareCase& c = GetParam();
  Scene s;
  s.floor(0, 0, 0, 20, matte(1.0f));
  const double wall_c[3] = {-1, -2, 0.5}, wall_u[3] = {0, 4, 0}, wall_v[3] = {0, 0, 4};
  s.add(wall_c, wall_u, wall_v, matte(1.0f));
  // Both lights straight above and beside the point at the same distance give equal geometry.
  // The strong light right above the point; the weak one beyond the wall, at distance^2 6 and
  // cosine 1/sqrt(3), made as bright as its share asks.
  const float strong = 100.0f;
  const double strong_direct = strong / 4.0 / kPi;
  const double weak_direct = strong_direct * c.weak_share / (1.0 - c.weak_share);
  const double weak = weak_direct * kPi * 6.0 * std::sqrt(3.0);
  s.point_light(0, 0, 2, strong);
  s.point_light(-2, 0, std::sqrt(2.0), static_cast<float>(weak));
  s.ready();
  _OV3_RAY r = shade_floor_point(s, 0, 0);
  EXPECT_NEAR(strong_direct + c.added * weak_direct, r.color[1], 1e-4 * strong_direct);
  EXPECT_EQ(c.shadow_rays, s.stats[OV3_STAT_SHADOW_RAYS]);
}

INSTANTIATE_TEST_SUITE_P(Cases, LightShares,
                         ::testing::Values(ShareCase{0.01, 0.1, 1}, ShareCase{0.05, 1.0, 1},
                                           ShareCase{0.2, 0.0, 2}));

TEST(DirectLight, AnExcludedOrOwnLightAddsNothing) {
  Scene s;
  Quad* floor = s.floor(0, 0, 0, 20, matte(1.0f));
  _OV3_LIGHT* light = s.point_light(0, 0, 2, 100.0f);
  s.ready();
  _OV3_PRIM_ATTR_LIGHT node{};
  node.head.kind = 1;
  node.light = light;
  floor->attrs = &node.head;
  floor->flags = OV3_PRIM_LIGHT_GEOMETRY;
  EXPECT_EQ(0.0, shade_floor_point(s, 0, 0).color[0]);
  floor->flags = OV3_PRIM_NO_LIGHT;
  EXPECT_EQ(0.0, shade_floor_point(s, 0, 0).color[0]);
  floor->flags = 0;
  EXPECT_GT(shade_floor_point(s, 0, 0).color[0], 0.0);
}

TEST(DirectLight, EmittersAndSelfLuminanceAddToTheColour) {
  Scene s;
  _OV3_SURFACE surface = matte(0.5f);
  surface.SelfLuminance = 2.0f;
  surface.DiffuseReflectionColor[1] = 0.5f;
  Quad* floor = s.floor(0, 0, 0, 20, surface);
  _OV3_PRIM_ATTR_GLOW glow{};
  glow.head.kind = 2;
  glow.color[0] = 3.0f;
  glow.daylight_color[0] = 0.25f;
  floor->attrs = &glow.head;
  s.ready();
  _OV3_RAY r = shade_floor_point(s, 0, 0);
  EXPECT_NEAR(3.0 + 2.0, r.color[0], 1e-6);
  EXPECT_NEAR(1.0, r.color[1], 1e-6);
}

TEST(DirectLight, TheSimpleMethodKeepsEveryDisplayChannelInRange) {
  Scene s;
  s.doc->render_method = 2;
  s.doc->simple_ambient = 0.5f;
  for (float& c : s.doc->simple_ambient_color) c = 0.2f;
  s.floor(0, 0, 0, 20, matte(0.9f));
  s.floor(0, 0, 1, 1, matte(0.9f));  // a roof over the origin
  s.point_light(0, 0, 3, 50.0f);
  s.ready();
  _OV3_RAY lit = shade_floor_point(s, 5, 0);
  _OV3_RAY shaded = shade_floor_point(s, 0.2, 0.2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(1.0f, lit.display_color[k]);
    EXPECT_EQ(0.0, lit.color[k]);
    EXPECT_NEAR(0.5 * 0.2 * 0.9, shaded.display_color[k], 1e-6);  // the simple ambient alone
  }
}

TEST(SampleLighting, MergingAddsOnlyWhatWasShaded) {
  _OV3_RAY into, from;
  ov_reset_sample_lighting(&into);
  ov_reset_sample_lighting(&from);
  EXPECT_EQ(-1.0, into.color[0]);
  EXPECT_EQ(1.0f, into.reset_one);
  ov_add_sample_lighting(&from, &into);  // unshaded source: colours stay unset
  EXPECT_EQ(-1.0, into.color[0]);
  EXPECT_EQ(-1.0f, into.background_color[0]);
  from.color[0] = from.color[1] = from.color[2] = 0.25;
  from.indirect[0] = 0.5f;
  ov_add_sample_lighting(&from, &into);  // copied over the unset target
  ov_add_sample_lighting(&from, &into);  // then added
  EXPECT_EQ(0.5, into.color[0]);
  EXPECT_EQ(-1.0f, into.background_color[0]);
  EXPECT_EQ(1.0f, into.indirect[0]);
}

// A ray of the given kind leaving the scene with direction elevation `z` (sine of the elevation).
_OV3_RAY leaving(const Scene& s, int kind, double z) {
  const double from[3] = {0, 0, 0}, dir[3] = {std::sqrt(1.0 - z * z), 0, z};
  _OV3_RAY r = s.ray(from, dir);
  r.kind = kind;
  return r;
}

TEST(Background, TwoColourGradientRunsThroughTheMeanColour) {
  Scene s;
  _OV3_ENVIRONMENT& e = s.doc->environment;
  e.color_mode = 2;
  e.brightness = 1.0f;
  e.color[0] = 1.0f;        // top red
  e.lower_color[2] = 1.0f;  // bottom blue
  e.gradient_angles[0] = 30 * kPi / 180, e.gradient_angles[1] = 15 * kPi / 180, e.gradient_angles[2] = 0.0;
  ASSERT_EQ(1, ov_prepare_environment(s.doc, &e, nullptr));
  const double s15 = std::sin(15 * kPi / 180), mid = std::sin(22.5 * kPi / 180);
  const double w = (mid - s15) / (0.5 - s15);
  struct {
    double z;
    float red, blue;
  } cases[] = {{0.5, 1.0f, 0.0f}, {0.9, 1.0f, 0.0f}, {s15, 0.5f, 0.5f},
               {mid, static_cast<float>(w + (1 - w) * 0.5), static_cast<float>((1 - w) * 0.5)},
               {-0.2, 0.0f, 1.0f}};
  for (const auto& c : cases) {
    _OV3_RAY r = leaving(s, OV3_RAY_PRIMARY, c.z);
    ov_shade_background(s.doc, &r);
    EXPECT_NEAR(c.red, r.background_color[0], 1e-5) << c.z;
    EXPECT_NEAR(c.blue, r.background_color[2], 1e-5) << c.z;
    EXPECT_EQ(-1.0, r.color[0]) << c.z;  // no surface was seen
    EXPECT_EQ(1.0f, r.background_share) << c.z;
  }
}

TEST(Background, AReflectionRayWithoutBackgroundReflectionIsLeftAlone) {
  Scene s;
  s.doc->environment.color_mode = 1;
  s.doc->environment.brightness = 1.0f;
  s.doc->environment.color[1] = 0.5f;
  s.doc->env_flags = OV3_ENV_NO_BACKGROUND_REFLECTION | OV3_ENV_HAZE;
  s.doc->fog_strength = 1.0f;
  s.doc->fog_distance = 1.0;
  s.doc->scale = 1.0;
  _OV3_RAY reflected = leaving(s, OV3_RAY_REFLECTION, 0.3);
  ov_shade_background(s.doc, &reflected);
  EXPECT_EQ(-1.0f, reflected.background_color[1]);
  EXPECT_EQ(0.0f, reflected.background_share);
  s.doc->env_flags = 0;
  _OV3_RAY seen = leaving(s, OV3_RAY_REFLECTION, 0.3);
  seen.weights[1] = 0.5;
  ov_shade_background(s.doc, &seen);
  EXPECT_FLOAT_EQ(0.25f, seen.background_color[1]);
  EXPECT_EQ(0.0f, seen.background_share);  // only camera rays mark the background share
}

struct FogCase {
  int type;
  float grey;
};
void PrintTo(const FogCase& c, std::ostream* os) { *os << "fog type " << c.type; }

class Haze : public ::testing::TestWithParam<FogCase> {};

TEST_P(Haze, BeyondItsDistanceBlendsByItsStrength) {
  Scene s;
  s.doc->env_flags = OV3_ENV_HAZE;
  s.doc->fog_type = GetParam().type;
  s.doc->fog_color[0] = s.doc->fog_color[1] = s.doc->fog_color[2] = 0.4f;
  s.doc->fog_distance = 10.0;
  s.doc->scale = 2.0;
  s.doc->fog_strength = 0.5f;
  _OV3_RAY r = leaving(s, OV3_RAY_PRIMARY, 0.0);
  r.t = 25.0;  // beyond 10 x 2
  for (double& c : r.color) c = 0.8;
  ov_apply_fog(s.doc, &r);
  EXPECT_NEAR(0.4, r.color[0], 1e-9);
  EXPECT_NEAR(0.5 * GetParam().grey, r.background_color[0], 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, Haze,
                         ::testing::Values(FogCase{0, 0.7f}, FogCase{1, 0.2f}, FogCase{2, 0.4f}, FogCase{3, 0.7f}));

TEST(GroundPlane, IsHitFromAboveOnlyWhenOnAndNotIgnored) {
  Scene s;
  s.doc->scale = 1.0;
  s.doc->origin[2] = 1.0;
  s.doc->ground_height = -2.0;  // core height -3
  EXPECT_EQ(0, ov_setup_groundplane(s.doc));
  const double from[3] = {0, 0, 0}, down[3] = {0, 1, -1}, flat[3] = {1, 0, 0};
  _OV3_RAY r = s.ray(from, down);
  r.ground_hit = 1;
  EXPECT_EQ(0, ov_groundplane_hit(s.doc, &r));
  EXPECT_EQ(0, r.ground_hit);

  s.doc->env_flags = OV3_ENV_GROUND;
  ASSERT_EQ(1, ov_setup_groundplane(s.doc));
  EXPECT_EQ(1, ov_groundplane_hit(s.doc, &r));
  EXPECT_EQ(1, r.ground_hit);
  EXPECT_NEAR(3.0 * std::sqrt(2.0), r.t, 1e-9);
  EXPECT_NEAR(-3.0, r.hit_point[2], 1e-9);
  ASSERT_NE(nullptr, r.hit);
  EXPECT_EQ(200, r.hit->vft->type);
  EXPECT_EQ(0x204, r.hit->vft->get_flags(r.hit));

  _OV3_RAY parallel = s.ray(from, flat);
  EXPECT_EQ(0, ov_groundplane_hit(s.doc, &parallel));
  _OV3_RAY ignoring = s.ray(from, down);
  ignoring.flags = OV3_RAY_NO_GROUND;
  EXPECT_EQ(0, ov_groundplane_hit(s.doc, &ignoring));
  _OV3_RAY shortened = s.ray(from, down);
  shortened.t = 2.0;  // something nearer was hit already
  EXPECT_EQ(0, ov_groundplane_hit(s.doc, &shortened));
}

// The material the ground plane shows straight below (0, 0, 1) when it is to be "Lawn" of the
// library; null when the plane could not be set up or was not hit.
_OV3_MATERIAL* lawn_ground_below(Scene& s, const WCHAR* library) {
  s.doc->scale = 1.0;
  s.doc->env_flags = OV3_ENV_GROUND;
  s.doc->ground_material = ov_dupestring(u"Lawn");
  s.doc->ground_library = ov_dupestring(library);
  if (ov_setup_groundplane(s.doc) != 1) return nullptr;
  const double from[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  _OV3_RAY r = s.ray(from, down);
  if (ov_groundplane_hit(s.doc, &r) != 1) return nullptr;
  return r.hit->vft->get_material(r.hit);
}

TEST(GroundPlane, ANamedMaterialThatCannotBeLoadedIsTheGreyOne) {
  Scene s;
  _OV3_MATERIAL* ground = lawn_ground_below(s, u"C:\\nowhere\\outdoor.mlib");
  ASSERT_NE(nullptr, ground);
  _OV3_MATERIAL* grey = ov_build_fake_material();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(grey->Color[c], ground->Color[c]);
  free_material(grey);
}

TEST(GroundPlane, TakesItsMaterialFromTheNamedLibrary) {
  Scene s;
  // A library found by name along the library search of the support folder.
  u16cpy(ov_support_dir, u"C:\\Support\\");
  std::filesystem::create_directories(std::string(ov_test_sandbox()) + "/drives/C/Support");
  ov_init_search_paths(ov_support_dir, 0);
  HANDLE file = ov_matfile_open(u"C:\\Support\\Outdoor.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  _OV3_MATERIAL* lawn = new_simple_material();
  lawn->Color[0] = 0.1f, lawn->Color[1] = 0.6f, lawn->Color[2] = 0.2f;
  ASSERT_NE(0u, ov_matfile_add_record(file, u"Lawn", lawn));
  free_material(lawn);
  CloseHandle(file);

  _OV3_MATERIAL* ground = lawn_ground_below(s, u"Outdoor");
  ASSERT_NE(nullptr, ground);
  EXPECT_FLOAT_EQ(0.1f, ground->Color[0]);
  EXPECT_FLOAT_EQ(0.6f, ground->Color[1]);
  EXPECT_FLOAT_EQ(0.2f, ground->Color[2]);
  ov_term_search_paths();
}

}  // namespace

// Hand-worked values of the direct and ambient terms at one floor point (0, 0, 0), reflectance 0.5,
// seen from (2, 0, 0.5): falloff other than 2, a light without falloff (its axis gives the cosine),
// light through the back of a transmitting floor, a highlight seen along the mirror direction, the
// sun, the ambient, and several shadow samples of an area light in the open.
TEST(DirectLight, HandWorkedTermsTable) {
  const double mirror_len = std::sqrt(17.0);  // the mirror direction of the view ray is (-4, 0, 1) / sqrt(17)
  struct Case {
    const char* name;
    void (*setup)(Scene& s, _OV3_SURFACE& floor, _OV3_SUNSKY& sky);
    double expected;
  } cases[] = {
      {"falloff 1: 1 / d",
       [](Scene& s, _OV3_SURFACE&, _OV3_SUNSKY&) { s.point_light(0, 0, 3, 200.0f)->FalloffExponent = 1.0; },
       0.5 * 200.0 / 3.0 / kPi},
      {"falloff 1 near the light: 1 / max(d, 1/pi)",
       [](Scene& s, _OV3_SURFACE&, _OV3_SUNSKY&) { s.point_light(0, 0, 0.2, 2.0f)->FalloffExponent = 1.0; },
       0.5 * 2.0},
      {"falloff 0: no attenuation, the cosine from the light's axis",
       [](Scene& s, _OV3_SURFACE&, _OV3_SUNSKY&) {
         _OV3_LIGHT* l = s.point_light(1.5, 0, 3, 20.0f);
         l->FalloffExponent = 0.0;
         l->AxisZ[2] = -1.0;  // pointing down: the reversed axis is the floor's normal
       },
       0.5 * 20.0 / kPi},
      {"back light through a transmitting floor",
       [](Scene& s, _OV3_SURFACE& floor, _OV3_SUNSKY&) {
         floor.DiffuseTransmission = 0.4f;
         s.point_light(0, 0, -3, 180.0f);
       },
       0.4 * 180.0 / 9.0 / kPi},
      {"highlight along the mirror direction",
       [](Scene& s, _OV3_SURFACE& floor, _OV3_SUNSKY&) {
         floor.Highlight = 0.3f;
         floor.HighlightExponent = 20.0f;
         s.point_light(-4, 0, 1, 170.0f);
       },
       0.5 * (1.0 / mirror_len) * 170.0 / 17.0 / kPi + 0.3 * 170.0 / 17.0},
      {"the sun from straight above, with its sky",
       [](Scene& s, _OV3_SURFACE&, _OV3_SUNSKY& sky) {
         sky_without_sun(s, sky);
         sky.sun_illuminance = 10.0;
         for (float& c : sky.sun_color) c = 1.0f;
       },
       // the sun's direct term; the sky's floor of a tenth; the sun's ambient share, E / 20pi x rd x
       // half the cosine to the sun, both times the document's ambient 0.8
       0.5 * 10.0 / kPi + 0.1 * 0.5 * 0.8 + 10.0 / (20 * kPi) * 0.5 * 0.5 * 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    _OV3_SUNSKY sky;
    _OV3_SURFACE floor = matte(0.5f);
    c.setup(s, floor, sky);
    s.floor(0, 0, 0, 20, floor);
    s.ready();
    _OV3_RAY r = shade_floor_point(s, 0, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.expected, r.color[k], 1e-3 * c.expected);
  }
}

// The ambient term: the document's ambient colour x (0.7 + 0.3 |N_z|) x reflectance / pi, on a floor
// and on a wall; a hundredth of it under the sun, and it counts as indirect light.
TEST(DirectLight, AmbientTermFollowsTheNormal) {
  Scene s;
  s.doc->total_area = 100.0;
  s.doc->raytrace_ambient = 0.5;
  _OV3_LIGHT* light = s.point_light(0, 0, 3, 2.0f);
  light->Flux = 1000.0f;
  float ambient[3];
  ASSERT_EQ(1, ov_compute_raytrace_ambient(s.doc, ambient));
  // The ambient is the process's until the next ray trace works it out: a scene without light
  // gives it back as none for the tests after this one.
  struct NoAmbient {
    Scene& s;
    _OV3_LIGHT* light;
    ~NoAmbient() {
      light->Flux = 0.0f;
      ov_compute_raytrace_ambient(s.doc, nullptr);
    }
  } no_ambient{s, light};
  ASSERT_NEAR(2.5, ambient[0], 1e-5);  // 1000 / 100 x 0.5^2
  _OV3_SURFACE surface = matte(0.5f);
  struct Case {
    double normal[3];
    int daylight;
    double expected;
  } cases[] = {{{0, 0, 1}, 0, 2.5 * 0.5 / kPi},
               {{1, 0, 0}, 0, 2.5 * 0.7 * 0.5 / kPi},
               {{0, 0.6, 0.8}, 0, 2.5 * (0.7 + 0.3 * 0.8) * 0.5 / kPi},
               {{0, 0, 1}, 1, 0.01 * 2.5 * 0.5 / kPi},
               {{0, 0, 1}, 3, 2.5 * 0.5 / kPi}};
  for (const Case& c : cases) {
    s.doc->daylight = c.daylight;
    const double from[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    _OV3_RAY r = s.ray(from, down);
    for (int a = 0; a < 3; ++a) r.shading_normal[a] = r.normal[a] = c.normal[a];
    float out[3] = {0, 0, 0};
    ov_ambient_light(s.doc, &r, out, &surface);
    EXPECT_NEAR(c.expected, out[0], 1e-5) << c.normal[0] << c.normal[1] << " " << c.daylight;
    EXPECT_NEAR(c.expected, r.indirect[0], 1e-5);
  }
}

// A ray inside a transparent object loses (1 - absorption) per unit of the way it travelled: what
// the far surface emits arrives at (1 - 0.5)^2 after 2 units; without specular transmission, or
// without absorption, it arrives whole.
TEST(DirectLight, AbsorptionInsideATransparentObject) {
  struct Case {
    float absorption, transmission;
    double arrives;
  } cases[] = {{0.5f, 0.9f, 0.25}, {0.5f, 0.0f, 1.0}, {0.0f, 0.9f, 1.0}, {0.2f, 0.9f, 0.64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.absorption << " " << c.transmission);
    Scene s;
    _OV3_SURFACE surface = glass(c.transmission, 1.0f);
    surface.Atten = c.absorption;
    surface.SelfLuminance = 2.0f;
    s.floor(0, 0, 0, 20, surface);
    s.ready();
    const double from[3] = {0, 0, 2}, down[3] = {0, 0, -1};
    _OV3_RAY r = s.ray(from, down);
    r.kind = OV3_RAY_REFRACTION;
    r.flags |= OV3_RAY_INSIDE;
    ASSERT_EQ(1, s.trace(&r));
    EXPECT_NEAR(c.arrives, r.weights[0], 1e-6);  // absorption is a float
    EXPECT_NEAR(2.0 * c.arrives, r.color[0], 1e-6);
  }
}

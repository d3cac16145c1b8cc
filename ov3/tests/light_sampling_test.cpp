// What each light kind's sampling routines put into the samples of a shaded point.
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/light_sample.h"
#include "ov3/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// A description with the brightness, lamp and colour fields filled and the geometry left at zero:
// the light sits at the origin with no size until a test sets more. The three colour channels
// differ, so a mixed-up channel shows.
_OV3_LIGHT description(int type, int distribution) {
  _OV3_LIGHT d{};
  d.Type = type;
  d.Distribution = distribution;
  d.LampColor = 5000.0f;
  d.Color[0] = 1.0f, d.Color[1] = 0.5f, d.Color[2] = 0.25f;
  d.BrightnessType = 3;
  d.Intensity = 100.0f;
  d.SimpleIntensity = 0.5f;
  return d;
}

// Samples in a caller's buffer, each asked for at (r1, r2).
std::vector<_OV3_LIGHT_SAMPLE_RECORD> sample(_OV3_LIGHT* light, const double point[3],
                                             std::vector<std::pair<double, double>> at) {
  std::vector<_OV3_LIGHT_SAMPLE_RECORD> s(at.size());
  // The sample positions are inputs and must be set before the call. Some lights also write them
  // back, as the line light does when it moves a sample.
  for (size_t i = 0; i < at.size(); ++i) s[i].r1 = at[i].first, s[i].r2 = at[i].second;
  EXPECT_EQ(light->Sample(light, point, s.data(), static_cast<int>(s.size())), 1);
  return s;
}

// One sample at (0.5, 0.5), the middle of the emitter, where the expected values can be worked out
// by hand.
_OV3_LIGHT_SAMPLE_RECORD centre(_OV3_LIGHT* light, const double point[3]) { return sample(light, point, {{0.5, 0.5}})[0]; }

// A tolerance of 0 asks for exact equality. The index is advanced inside the check, so the message
// names i - 1, the component just compared.
void expect_vec(const double* got, std::initializer_list<double> want, double tolerance, const char* what) {
  int i = 0;
  for (double w : want) EXPECT_NEAR(got[i++], w, tolerance) << what << " component " << i - 1;
}

// The allowed error grows with the channel's size, so the same check serves colours of about 1 and
// illuminances of tens of thousands. A factor of 0 asks for darkness.
void expect_color(const _OV3_LIGHT_SAMPLE_RECORD& s, double factor, const float* color) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.color[i], factor * color[i], 1e-4 * (1 + color[i])) << "channel " << i;
}

// A square of side 2 around (x, y, 0), emitting downward (AxisZ (0, 0, -1)).
void square_downward(_OV3_LIGHT* d, double x, double y) {
  // The corners run around the square from (x - 1, y - 1), so V0 to V1 goes along x and V1 to V2
  // along y. The corner checks of the area light rely on this order.
  const double v[4][3] = {{x - 1, y - 1, 0}, {x + 1, y - 1, 0}, {x + 1, y + 1, 0}, {x - 1, y + 1, 0}};
  for (int i = 0; i < 3; ++i) {
    d->V0[i] = v[0][i], d->V1[i] = v[1][i], d->V2[i] = v[2][i], d->V3[i] = v[3][i];
  }
  d->NumSides = 4;
  d->Location[0] = x, d->Location[1] = y, d->Location[2] = 0;
  // AxisY is -y so that AxisX cross AxisY gives (0, 0, -1), a right-handed frame whose z points
  // down.
  d->AxisX[0] = 1, d->AxisY[1] = -1, d->AxisZ[2] = -1;
  d->Length = 2, d->Width = 2, d->Area = 4;
}

// Owns the created light and frees it at the end of the scope, also when an assertion leaves the
// test early. It must not be copied, because each copy would free the same light.
struct LightPtr {
  _OV3_LIGHT* p;
  explicit LightPtr(const _OV3_LIGHT& d, _OV3_SUNSKY* sunsky = nullptr) : p(ov_create_light(&d, sunsky)) {}
  ~LightPtr() { ov_light_free(p); }
  _OV3_LIGHT* operator->() const { return p; }
};

}  // namespace

// The middle sample of a sphere goes to its centre, so a radius of 0.5 gives the same result as a
// point light. The direction runs from the shaded point to the light: from z = -1 up to z = 3 is
// (0, 0, 1) over a distance of 4.
TEST(LightSampling, SphericalLightCentre) {
  for (double radius : {0.0, 0.5}) {
    SCOPED_TRACE(radius);
    _OV3_LIGHT d = description(1, 5);
    d.Radius = radius;
    d.Location[0] = 1, d.Location[1] = 2, d.Location[2] = 3;
    LightPtr light(d);
    const double point[3] = {1, 2, -1};
    const auto s = centre(light.p, point);
    expect_vec(s.position, {1, 2, 3}, 0, "position");
    expect_vec(s.direction, {0, 0, 1}, 1e-12, "direction");
    EXPECT_DOUBLE_EQ(s.distance, 4.0);
    expect_color(s, 1.0, light->ColorIntensity);
  }
}

// With a radius of 0 there is nothing to spread over. The point (3, 4, 0) forms a 3-4-5 triangle
// with the light at the origin, so the direction is (-3/5, -4/5, 0) whatever r1 and r2 are.
TEST(LightSampling, PointLightIgnoresTheSampleParameters) {
  _OV3_LIGHT d = description(1, 5);
  LightPtr light(d);
  const double point[3] = {3, 4, 0};
  const auto s = sample(light.p, point, {{0.1, 0.9}, {0.0, 0.0}, {1.0, 0.3}});
  for (const auto& one : s) {
    expect_vec(one.position, {0, 0, 0}, 0, "position");
    expect_vec(one.direction, {-0.6, -0.8, 0}, 1e-12, "direction");
    EXPECT_DOUBLE_EQ(one.distance, 5.0);
  }
}

TEST(LightSampling, SphereSamplesSpanASquareFacingThePoint) {
  _OV3_LIGHT d = description(1, 5);
  d.Radius = 0.5;
  LightPtr light(d);
  const double point[3] = {0, 0, -10};
  const auto s = sample(light.p, point, {{1.0, 0.5}, {0.5, 0.0}});
  for (const auto& one : s) {
    EXPECT_NEAR(one.position[2], 0.0, 1e-12);
    EXPECT_NEAR(std::hypot(one.position[0], one.position[1]), 0.5, 1e-12);
    EXPECT_NEAR(one.distance, std::sqrt(100.25), 1e-12);
  }
}

// Beam and Field are angles from the axis, not full cone angles. Inside the field the strength is
// cos(angle) to the power Exponent, which is one half at the beam angle; outside the field it
// drops to 0.
TEST(LightSampling, SpotFallsOffBetweenBeamAndField) {
  _OV3_LIGHT d = description(6, 2);
  d.Beam = static_cast<float>(30 * kDeg);
  d.Field = static_cast<float>(45 * kDeg);
  d.AxisX[0] = 1, d.AxisY[1] = 1, d.AxisZ[2] = -1;  // shining down from the origin
  LightPtr light(d);
  const struct {
    double angle;
    // Half strength at 30 degrees needs an exponent of about 4.82, which leaves about 0.20 at 44
    // degrees. At 46 degrees the field of 45 has been left, and 120 degrees is behind the light.
    double factor;
  } cases[] = {{0, 1.0}, {30, 0.5}, {44, std::pow(std::cos(44 * kDeg), light->Exponent)}, {46, 0.0}, {120, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    // Samples start 0.001 along the axis from the light's location, so the point is measured from
    // there; otherwise neither the angle nor the distance of 10 would be exact.
    const double point[3] = {10 * std::sin(c.angle * kDeg), 0, -0.001 - 10 * std::cos(c.angle * kDeg)};
    const auto s = centre(light.p, point);
    expect_vec(s.position, {0, 0, -0.001}, 1e-15, "position");
    EXPECT_NEAR(s.distance, 10.0, 1e-9);
    expect_color(s, c.factor, light->ColorIntensity);
  }
}

// The strength follows the cosine between the light's axis and the direction to the point: 1
// straight below, 0.5 at 60 degrees, 0 in the light's own plane and 0 behind it. As with the spot,
// the samples lie 0.001 in front of the surface.
TEST(LightSampling, AreaLightSendsByTheCosine) {
  _OV3_LIGHT d = description(2, 6);
  square_downward(&d, 5, 5);
  LightPtr light(d);
  const struct {
    const char* what;
    double point[3];
    double factor;
  } cases[] = {
      {"below", {5, 5, -2.001}, 1.0},
      {"60 degrees off", {5 + 4 * std::sin(60 * kDeg), 5, -0.001 - 4 * std::cos(60 * kDeg)}, 0.5},
      {"behind", {5, 5, 3}, 0.0},
      {"edge-on", {9, 5, -0.001}, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = centre(light.p, c.point);
    expect_vec(s.position, {5, 5, -0.001}, 1e-12, "position");
    expect_color(s, c.factor, light->ColorIntensity);
  }
  const double below[3] = {5, 5, -2.001};
  EXPECT_NEAR(centre(light.p, below).distance, 2.0, 1e-12);
  // Corners: r1 runs along V0 -> V1, r2 along V1 -> V2.
  const auto corner = sample(light.p, below, {{0, 0}, {1, 1}});
  expect_vec(corner[0].position, {4, 4, -0.001}, 1e-12, "first corner");
  expect_vec(corner[1].position, {6, 6, -0.001}, 1e-12, "far corner");
}

// The emitter colour already holds the intensity, so an isotropic area light sends it unscaled.
TEST(LightSampling, IsotropicAreaLightCountsItsIntensityOnce) {
  _OV3_LIGHT d = description(2, 5);
  square_downward(&d, 0, 0);
  LightPtr light(d);
  // The point is 3 across and 1 down from the sample, about 72 degrees off the axis. A cosine
  // falloff would leave about a third of the colour, so a factor of 1 shows that none is applied.
  const double oblique[3] = {3, 0, -0.001 - 1};
  const auto s = centre(light.p, oblique);
  // If the intensity were 1 or less, multiplying by it twice could go unnoticed.
  ASSERT_GT(light->Intensity, 1.0f);
  expect_color(s, 1.0, light->ColorIntensity);
}

// A sample whose two parameters average 0.5 counts as the centre and is moved to the fixed point
// nearest the shaded point, and the record's r1 and r2 are overwritten to match: 0.75 for k = 12.
// Other samples keep their values; (0.2, 0.4) averages 0.3 and lands at 4 (0.3 - 0.5) = -0.8.
TEST(LightSampling, LineLightCentreMovesToTheNearestFixedPoint) {
  _OV3_LIGHT d = description(3, 5);
  d.Length = 4;
  d.AxisX[0] = 1;
  LightPtr light(d);
  const double point[3] = {1.1, 0, -3};
  const auto s = sample(light.p, point, {{0.5, 0.5}, {0.25, 0.75}, {0.2, 0.4}});
  // The fixed points lie at 4 (k/16 - 0.5); k = 12 gives x = 1, nearest to 1.1.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s[i].r1, 0.75);
    EXPECT_EQ(s[i].r2, 0.75);
    expect_vec(s[i].position, {1, 0, 0}, 1e-12, "moved");
  }
  expect_vec(s[2].position, {-0.8, 0, 0}, 1e-12, "jittered");
  EXPECT_EQ(s[2].r1, 0.2);
  // The moved sample at x = 1 is 0.1 beside the point and 3 above it.
  EXPECT_NEAR(s[0].distance, std::sqrt(0.01 + 9), 1e-12);
  expect_color(s[0], 1.0, light->ColorIntensity);
}

// The light has no place, only a direction, so the point (7, 8, 9) has no effect and the distance
// is the fixed 1e12. Azimuth 0 is +y, and the altitude lifts the direction towards +z.
TEST(LightSampling, ParallelLightComesFromItsDirection) {
  _OV3_LIGHT d = description(4, 1);
  d.Azimuth = 0;  // from the north, 30 degrees up
  d.Altitude = 30 * kDeg;
  d.Rheostat = 1;
  LightPtr light(d);
  const double toward[3] = {0, std::cos(30 * kDeg), std::sin(30 * kDeg)};
  const double point[3] = {7, 8, 9};
  for (const auto& s : sample(light.p, point, {{0.5, 0.5}, {0.0, 1.0}})) {
    expect_vec(s.direction, {toward[0], toward[1], toward[2]}, 1e-12, "hard");
    EXPECT_EQ(s.distance, 1e12);
    expect_color(s, 1.0, light->ColorIlluminance);
  }
  // Green is 0.5 and full output is 100000, hence 50000.
  EXPECT_NEAR(light->ColorIlluminance[1], 50000.0, 1e-2);

  // Softness is set on the light already created, so the next call must read it at sampling time.
  light->ShadowSoftness = 1;
  const auto soft = sample(light.p, point, {{0.5, 0.5}, {1.0, 0.5}});
  expect_vec(soft[0].position, {0, 0, 0}, 0, "centre");
  expect_vec(soft[0].direction, {toward[0], toward[1], toward[2]}, 1e-12, "centre");
  const double cos_off = soft[1].direction[0] * toward[0] + soft[1].direction[1] * toward[1] +
                         soft[1].direction[2] * toward[2];
  // A sample at the rim is shifted 1 sideways for 5 along, about 11.3 degrees, and the cosine of
  // that is 5 / sqrt(26).
  EXPECT_NEAR(cos_off, 5 / std::sqrt(26.0), 1e-12);
}

TEST(LightSampling, SimpleMethodUsesTheSimpleColour) {
  // The method is the process's: the next test samples with the normal one again.
  struct Simple {
    Simple() { ov_simple_mode = 1; }
    ~Simple() { ov_simple_mode = 0; }
  } simple;
  // The mode is switched on before the lights exist and, because locals are destroyed in reverse
  // order, switched off only after they are freed.
  _OV3_LIGHT d = description(1, 5);
  LightPtr point_light(d);
  _OV3_LIGHT p = description(4, 1);
  p.Rheostat = 1;
  LightPtr parallel(p);
  const double at[3] = {0, 0, -1};
  expect_color(centre(point_light.p, at), 1.0, point_light->SimpleColor);
  expect_color(centre(parallel.p, at), 1.0, parallel->SimpleColor);
  // Green 0.5 times the simple intensity 0.5; the Intensity of 100 has no part in it.
  EXPECT_NEAR(point_light->SimpleColor[1], 0.25, 1e-6);
}

// The table holds vertical angles of 0, 90 and 180 degrees from the light's axis and rows at 0 and
// 90 degrees around it. Values between entries are interpolated in both directions, and directions
// outside the first quadrant are folded back into it.
TEST(LightSampling, GoniometricLightFollowsItsTable) {
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  g->lumens_per_max_cd = 6;
  g->vertical_count = 3;
  g->horizontal_count = 2;
  // ov_malloc leaves the memory unset, so the loops and assignments below must fill every entry.
  g->vertical_angles = static_cast<float*>(ov_malloc(3 * sizeof(float)));
  const float vertical[3] = {0, static_cast<float>(kPi / 2), static_cast<float>(kPi)};
  for (int i = 0; i < 3; ++i) g->vertical_angles[i] = vertical[i];
  g->horizontal_angles = static_cast<float*>(ov_malloc(2 * sizeof(float)));
  g->horizontal_angles[0] = 0, g->horizontal_angles[1] = static_cast<float>(kPi / 2);
  g->symmetry = 2;  // a quadrant
  g->rows = static_cast<float**>(ov_malloc(2 * sizeof(float*)));
  const float rows[2][3] = {{1, 0.5f, 0}, {1, 0.25f, 0}};
  for (int j = 0; j < 2; ++j) {
    g->rows[j] = static_cast<float*>(ov_malloc(3 * sizeof(float)));
    for (int i = 0; i < 3; ++i) g->rows[j][i] = rows[j][i];
  }
  _OV3_LIGHT d = description(1, 4);
  d.Goniometry = g;
  d.AxisX[0] = 1, d.AxisY[1] = 1, d.AxisZ[2] = -1;
  LightPtr light(d);
  // The light must hold its own copy of the table by now, because the checks below sample it after
  // this one is freed.
  ov_free_goniometry(g);
  const struct {
    const char* what;
    double point[3];
    double factor;
  } cases[] = {
      {"on the axis: the table's first angle", {0, 0, -2}, 1.0},
      {"45 degrees down along x", {1, 0, -1}, 0.75},
      {"45 degrees down along y", {0, 1, -1}, 0.625},
      {"along -x folds onto x", {-1, 0, -1}, 0.75},
      {"horizontal, 45 degrees between the rows", {1, 1, 0}, 0.375},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_color(centre(light.p, c.point), c.factor, light->ColorIntensity);
  }
}

// A nearby light gets 17 samples, a farther one 5, and the disk falls to 1 when farther still.
// Lights with no extent, and the parallel light, get 1 at the distances tried. They all sit at the
// origin, so the point's z is the distance.
TEST(LightSampling, SampleCounts) {
  auto make = [](int type, double radius, double length, double area) {
    _OV3_LIGHT d = description(type, 1);
    d.Radius = radius, d.Length = length, d.Area = area;
    return ov_create_light(&d, nullptr);
  };
  _OV3_LIGHT* disk = make(6, 0.1, 0, 0);
  _OV3_LIGHT* sphere = make(1, 0.1, 0, 0);
  _OV3_LIGHT* point = make(1, 0, 0, 0);
  _OV3_LIGHT* line = make(3, 0.1, 4, 0);
  _OV3_LIGHT* thin_line = make(3, 0, 4, 0);
  _OV3_LIGHT* area = make(2, 0, 0.4, 0);
  _OV3_LIGHT* parallel = make(4, 0, 0, 0);
  const struct {
    const char* what;
    _OV3_LIGHT* light;
    double distance;
    int count;
  } cases[] = {
      {"disk near", disk, 1.5, 17},   {"disk mid", disk, 3, 5},     {"disk far", disk, 7, 1},
      {"sphere near", sphere, 3, 17}, {"sphere far", sphere, 4, 5}, {"point", point, 0.01, 1},
      {"line near", line, 3, 17},     {"line far", line, 4, 5},     {"thin line", thin_line, 0.01, 1},
      {"area near", area, 3, 17},     {"area far", area, 3.2, 5},   {"parallel", parallel, 1, 1},
  };
  for (const auto& c : cases) {
    const double p[3] = {0, 0, c.distance};
    EXPECT_EQ(c.light->SampleCount(c.light, p), c.count) << c.what;
  }
  for (_OV3_LIGHT* l : {disk, sphere, point, line, thin_line, area, parallel}) ov_light_free(l);
}

// The emitter is filled in by hand instead of by ov_create_light, so its function pointers are
// null and the emitter routines are called directly. It comes from ov_calloc because ov_light_free
// releases it at the end.
TEST(LightSampling, RadiosityEmitterSamplesFixedPointsOfItsTriangle) {
  _OV3_LIGHT* e = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
  e->Type = OV3_LIGHT_EMITTER;
  // V0 stays at the origin, giving a right triangle with legs of 6.
  e->V1[0] = 6, e->V2[1] = 6;
  e->AxisZ[2] = 1;
  e->ColorIntensity[0] = 2, e->ColorIntensity[1] = 4, e->ColorIntensity[2] = 8;
  EXPECT_EQ(lt_emitter_sample_count(e, e->V0), 4);
  const double point[3] = {2, 2, 5};
  std::vector<_OV3_LIGHT_SAMPLE_RECORD> s(4);
  lt_emitter_sample(e, point, s.data(), 4);
  // The first sample is the mean of the corners. The other three weigh one corner by 4/6 and the
  // remaining two by 1/6, so the one near V1 is at x = 6 * 4/6 = 4, y = 6 * 1/6 = 1.
  expect_vec(s[0].position, {2, 2, 0}, 1e-12, "centroid");
  expect_vec(s[1].position, {1, 1, 0}, 1e-12, "near V0");
  expect_vec(s[2].position, {4, 1, 0}, 1e-12, "near V1");
  expect_vec(s[3].position, {1, 4, 0}, 1e-12, "near V2");
  EXPECT_DOUBLE_EQ(s[0].distance, 5.0);
  expect_color(s[0], 1.0, e->ColorIntensity);
  // The triangle sends nothing behind it.
  const double below[3] = {2, 2, -5};
  // Only one sample is asked for, so only s[0] is rewritten and only it is checked.
  lt_emitter_sample(e, below, s.data(), 1);
  expect_color(s[0], 0.0, e->ColorIntensity);
  ov_light_free(e);
}

namespace {

// A clear noon sky: the skylight comes from straight above, the sun travels straight down.
_OV3_SUNSKY noon_sky() {
  // The two directions have opposite senses: the sky's points up to where its light comes from,
  // the sun's points down the way its light travels.
  _OV3_SUNSKY sky{};
  sky.computed_sky_intensity = 1000;
  sky.sky_color[0] = 0.5f, sky.sky_color[1] = 0.75f, sky.sky_color[2] = 1.0f;
  sky.sky_mean_direction[2] = 1;
  sky.sun_direction[2] = -1;
  sky.sun_color[0] = sky.sun_color[1] = sky.sun_color[2] = 1.0f;
  sky.sun_illuminance = 100000;
  return sky;
}

}  // namespace

// A portal turns the sky behind an opening into an area light. Its intensity is the sky's 1000
// times the area of 4, and red is half of that, 2000. The obstructed quarter is taken off when
// sampling, not when creating.
TEST(DaylightSampling, PortalLetsTheSkyIn) {
  _OV3_SUNSKY sky = noon_sky();
  ov_current_sunsky = &sky;
  _OV3_LIGHT d = description(5, 1);
  square_downward(&d, 0, 0);
  d.Obstructed = 0.25f;
  LightPtr portal(d, &sky);
  EXPECT_FLOAT_EQ(portal->Intensity, 4000.0f);
  EXPECT_FLOAT_EQ(portal->ColorIntensity[0], 2000.0f);
  EXPECT_NE(portal->Flags & OV3_LIGHT_SUN_THROUGH, 0);
  // Area 4 times illuminance 100000; only the size is checked, not the sign.
  EXPECT_NEAR(std::fabs(portal->SunPower[0]), 4 * 100000.0, 1);

  const double below[3] = {0, 0, -3};
  const auto s = centre(portal.p, below);
  expect_vec(s.position, {0, 0, 0}, 1e-12, "centre");
  EXPECT_DOUBLE_EQ(s.distance, 3.0);
  expect_color(s, 0.75, portal->ColorIntensity);  // weight 1 straight up, a quarter obstructed
  const auto corner = sample(portal.p, below, {{1, 1}});
  // Samples reach only three quarters of the way from the middle to the edge, so (1, 1) gives 0.75
  // and not the corner at 1.
  expect_vec(corner[0].position, {0.75, 0.75, 0}, 1e-12, "three quarters");
  const double above[3] = {0, 0, 3};
  expect_color(centre(portal.p, above), 0.0, portal->ColorIntensity);
  EXPECT_EQ(portal->SampleCount(portal.p, below), 17);
  const double far[3] = {0, 0, -9};
  EXPECT_EQ(portal->SampleCount(portal.p, far), 5);
}

TEST(DaylightSampling, PortalFacingAwayFromTheSunGetsNoSun) {
  _OV3_SUNSKY sky = noon_sky();
  _OV3_LIGHT d = description(5, 1);
  square_downward(&d, 0, 0);
  // The opening now faces up while the sun travels down, so no sun passes through and its power
  // must be exactly zero.
  d.AxisZ[2] = 1;
  LightPtr portal(d, &sky);
  EXPECT_EQ(portal->Flags & OV3_LIGHT_SUN_THROUGH, 0);
  for (float p : portal->SunPower) EXPECT_EQ(p, 0.0f);
}

// The dome is split into 144 patches linked through Next, with new ones put at the head. Each
// patch carries one 144th of the sky's intensity, weighted by (1 + 2 sin altitude) / 3, which
// stays at 1/3 below the horizon.
TEST(DaylightSampling, SkyPatchesCoverTheDome) {
  _OV3_SUNSKY sky = noon_sky();
  _OV3_LIGHT* head = nullptr;
  EXPECT_EQ(lt_sky_create(&head, &sky), 144);
  int n = 0;
  for (_OV3_LIGHT* p = head; p; p = p->Next) ++n;
  EXPECT_EQ(n, 144);
  // Made last: the band on the horizon at 345 degrees.
  expect_vec(head->SkyDirections[0], {std::cos(345 * kDeg), std::sin(345 * kDeg), 0}, 1e-12, "centre");
  EXPECT_EQ(head->SampleCount(head, head->Location), 5);
  const double point[3] = {1, 2, 3};
  // All five samples ask for the middle, yet each gets a different direction: sample i uses
  // SkyDirections[i] and ignores r1 and r2.
  const auto s = sample(head, point, {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}});
  for (int i = 0; i < 5; ++i) {
    expect_vec(s[i].direction, {head->SkyDirections[i][0], head->SkyDirections[i][1], head->SkyDirections[i][2]}, 0,
               "direction");
    EXPECT_EQ(s[i].distance, 1e12);
  }
  EXPECT_NEAR(s[2].color[0], 0.3333333 * 1000 / 144, 1e-9);  // 5 degrees below the horizon
  EXPECT_NEAR(s[3].color[0], (1 + 2 * std::sin(5 * kDeg)) / 3 * 1000 / 144, 1e-9);  // 5 degrees up
  ov_lights_free_ex(head, 0);
}

// The created light is reached through sky.sun_light, and its samples point against sun_direction.
// Soft shadow in the sky settings is not enough to spread them; the document must ask for it too.
TEST(DaylightSampling, SunSamplesTheDiskOnlyWhenAsked) {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_SUNSKY sky = noon_sky();
  sky.sun_direction[0] = 0, sky.sun_direction[1] = -0.6, sky.sun_direction[2] = -0.8;
  sky.soft_shadow = 1;
  ASSERT_EQ(ov_create_sun_light(&sky, doc), 1);
  _OV3_LIGHT* sun = sky.sun_light;
  EXPECT_EQ(sun->Type, OV3_LIGHT_SUN);
  EXPECT_EQ(sky.shadow_samples, 1);
  const double point[3] = {0, 0, 0};

  // r1 = 1 would be at the disk's rim, but the flag in the document is not yet set, so the
  // direction stays exact.
  const auto hard = sample(sun, point, {{1.0, 0.5}});
  expect_vec(hard[0].direction, {0, 0.6, 0.8}, 1e-12, "hard");
  EXPECT_EQ(hard[0].distance, 1e12);
  expect_vec(hard[0].color, {0, 0, 0}, 0, "colour");

  // Changed after the light was created, so these settings must be read when sampling. The rim
  // sample then tilts by 1 in 5, as for the soft parallel light.
  doc->raytrace_flags = 0x10;
  doc->quality = 3;
  const auto soft = sample(sun, point, {{0.5, 0.5}, {1.0, 0.5}});
  expect_vec(soft[0].direction, {0, 0.6, 0.8}, 1e-12, "centre");
  const double along = soft[1].direction[1] * 0.6 + soft[1].direction[2] * 0.8;
  EXPECT_NEAR(along, 5 / std::sqrt(26.0), 1e-12);
  ov_light_free(sun);
  ov_close_document(doc);
}

// The sun's place in the sky from place and time, the strengths and colours of sun and sky, and the
// daylight that portals and sky arrays bring in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/shading.h"
#include "shading_scene.h"

namespace {

using shading_scene::Scene;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// The solar position equations that the national oceanic agency publishes for its solar
// calculator (fractional-year series), without the refraction correction. Day 0 is 1 January of a
// 365-day year; the clock is the zone's standard time. Azimuth from north, clockwise (east positive).
void reference_sun(int date, double clock_minutes, double zone, double lat_deg, double lon_deg, double* azimuth_deg,
                   double* altitude_deg) {
  const double g = 2.0 * kPi / 365.0 * (date + (clock_minutes / 60.0 - 12.0) / 24.0);
  const double eqtime = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                  0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));
  const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
                      0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
  const double tst = clock_minutes + eqtime + 4.0 * lon_deg - 60.0 * zone;
  const double ha = (tst / 4.0 - 180.0) * kDeg;
  const double lat = lat_deg * kDeg;
  const double cos_zenith = std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(ha);
  *altitude_deg = 90.0 - std::acos(std::clamp(cos_zenith, -1.0, 1.0)) / kDeg;
  const double az = std::atan2(std::sin(ha), std::cos(ha) * std::sin(lat) - std::tan(decl) * std::cos(lat)) / kDeg + 180.0;
  *azimuth_deg = std::fmod(az + 360.0, 360.0);
}

struct Place {
  const char* name;
  double lat, lon, zone;
  int date;
  double standard_clock;  // minutes
};

double wrap_degrees(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

void direction_of(double azimuth, double altitude, double out[3]) { ov_sun_angles_to_vector(azimuth, altitude, 0.0, out); }

TEST(SolarAngles, AgreeWithThePublishedSolarPositionEquations) {
  const Place places[] = {{"Seattle", 47.6, -122.3, -8, 180, 13 * 60},  // 14:00 daylight time
                          {"Sydney", -33.87, 151.21, 10, 139, 10 * 60},
                          {"Singapore", 1.35, 103.82, 8, 30, 16 * 60}};
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    double az, alt, solar, ref_az, ref_alt;
    ASSERT_EQ(1, ov_solar_angles(p.standard_clock, p.date, p.zone, p.lat * kDeg, p.lon * kDeg, &az, &alt, &solar));
    reference_sun(p.date, p.standard_clock, p.zone, p.lat, p.lon, &ref_az, &ref_alt);
    EXPECT_NEAR(ref_alt, alt / kDeg, 0.5);
    EXPECT_NEAR(0.0, wrap_degrees(ref_az - az / kDeg), 0.5);

    // Every hour of every day while the sun is up, the two directions stay within 2 degrees.
    double worst = 0.0;
    for (int date = 0; date < 365; ++date) {
      for (int hour = 0; hour < 24; ++hour) {
        ov_solar_angles(hour * 60.0, date, p.zone, p.lat * kDeg, p.lon * kDeg, &az, &alt, &solar);
        reference_sun(date, hour * 60.0, p.zone, p.lat, p.lon, &ref_az, &ref_alt);
        if (ref_alt <= 0.0) continue;
        double a[3], b[3];
        direction_of(az, alt, a);
        direction_of(ref_az * kDeg, ref_alt * kDeg, b);
        const double c = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0, 1.0);
        worst = std::max(worst, std::acos(c) / kDeg);
      }
    }
    EXPECT_LT(worst, 2.0);
  }
}

TEST(SolarAngles, FollowTheTablesAndTheHourAngle) {
  double az, alt, solar;
  // Day 79 (table day 80): no declination, and the equation of time between days 59 and 90.
  const double eot = -13.5 + 21.0 / 31.0 * 7.5;
  ov_solar_angles(600.0, 79, 0.0, 40 * kDeg, 0.0, &az, &alt, &solar);
  EXPECT_NEAR(600.0 + eot, solar, 1e-9);
  EXPECT_NEAR(-8.42, eot, 0.005);
  ov_solar_angles(720.0 - eot, 79, 0.0, 40 * kDeg, 0.0, &az, &alt, &solar);
  EXPECT_NEAR(50.0, alt / kDeg, 1e-6);  // at solar noon 90 - latitude + declination
  // Mornings are east (positive), afternoons west (negative).
  ov_solar_angles(9 * 60.0, 79, 0.0, 40 * kDeg, 0.0, &az, &alt, &solar);
  EXPECT_GT(az, 0.0);
  ov_solar_angles(15 * 60.0, 79, 0.0, 40 * kDeg, 0.0, &az, &alt, &solar);
  EXPECT_LT(az, 0.0);
}

TEST(SolarAngles, DatesBeyondTheTablesReadTheirEnds) {
  double az0, alt0, s0, az, alt, s;
  ov_solar_angles(600.0, 364, -5.0, 0.7, -1.3, &az0, &alt0, &s0);
  for (int date : {365, 366, 100000, 2147483647}) {
    ov_solar_angles(600.0, date, -5.0, 0.7, -1.3, &az, &alt, &s);
    EXPECT_DOUBLE_EQ(alt0, alt) << date;
    EXPECT_DOUBLE_EQ(s0, s) << date;
  }
  ov_solar_angles(600.0, 0, -5.0, 0.7, -1.3, &az0, &alt0, &s0);
  ov_solar_angles(600.0, -40, -5.0, 0.7, -1.3, &az, &alt, &s);
  EXPECT_DOUBLE_EQ(alt0, alt);
}

// Clear-sky settings at Seattle on the summer day, noon daylight time.
void seattle_summer(_OV3_SUNSKY* sky) {
  sky->sun_intensity = 1.0f;
  sky->sky_intensity = 1.0f;
  sky->latitude = 47.6;
  sky->longitude = -122.3;
  sky->time_zone = -8;
  sky->date = 180;
  sky->time = 12 * 60;
  sky->daylight_time = 1;
}

struct Daylight : ::testing::Test {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_SUNSKY* sky = doc->sunsky;
  void SetUp() override {
    seattle_summer(sky);
    sky->sun_color_temp[0] = 5500, sky->sun_color_temp[1] = 2500;
    sky->sky_color_temp[0] = 9000, sky->sky_color_temp[1] = 4000;
    sky->cloudy_color_temp = 6500;
  }
  void TearDown() override {
    ov_current_sunsky = nullptr;
    ov_close_document(doc);
  }
  void given_altitude(double degrees) {
    sky->flags = 0x1;
    sky->azimuth = 0.3f;
    sky->altitude = static_cast<float>(degrees * kDeg);
  }
};

TEST_F(Daylight, GivenAnglesOverridePlaceAndTime) {
  given_altitude(30);
  sky->north = 0.2;
  ASSERT_EQ(1, ov_set_sun_and_sky(doc));
  EXPECT_EQ(sky, ov_current_sunsky);
  EXPECT_DOUBLE_EQ(sky->azimuth, sky->computed_azimuth);
  EXPECT_DOUBLE_EQ(sky->altitude, sky->computed_altitude);
  double d[3];
  ov_sun_angles_to_vector(sky->azimuth, sky->altitude, 0.2, d);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(d[i], sky->sun_direction[i]);
  // Clear sky, sun above ten degrees: full daylight.
  EXPECT_DOUBLE_EQ(1.0, ov_daylight_factor);
  EXPECT_FLOAT_EQ(0.95f, doc->daylight_tone[0]);
  EXPECT_FLOAT_EQ(1.1f, doc->daylight_tone[1]);
  EXPECT_NEAR(128000.0 * std::exp(-0.21 / std::sin(sky->altitude)), sky->sun_illuminance, 0.01);
  // The simple method's sun is a parallel light along the sun's direction.
  EXPECT_EQ(OV3_LIGHT_PARALLEL, ov_simple_sun_light.Type);
  EXPECT_DOUBLE_EQ(sky->sun_direction[2], ov_simple_sun_light.AxisZ[2]);
  EXPECT_NE(nullptr, ov_simple_sun_light.Sample);
}

TEST_F(Daylight, ALowSunBlendsTowardTheSunriseColour) {
  given_altitude(5);
  ov_set_sun_and_sky(doc);
  const double b = 1.0 - (0.17364 - std::sin(5 * kDeg)) * 5.7590416954618755;
  EXPECT_NEAR(b * b, ov_sun_color_blend, 1e-7);
  EXPECT_NEAR(0.2519, ov_sun_color_blend, 5e-5);
  float expected[3];
  CT_to_RGB(ov_sun_color_blend * 5500 + (1 - ov_sun_color_blend) * 2500, expected);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(expected[c], sky->sun_color[c]);
  const double d = 1.0 - (0.17364 - std::sin(5 * kDeg)) * 3.005349522149;
  EXPECT_NEAR(d * d * d * d, ov_daylight_factor, 1e-7);
}

TEST_F(Daylight, HeavyCloudsHideTheSun) {
  given_altitude(60);
  sky->cloudiness = 0.96;
  ov_set_sun_and_sky(doc);
  EXPECT_EQ(0.0, sky->sun_illuminance);
  EXPECT_GT(sky->computed_sky_intensity, 0.0);
  // The overcast sky takes the cloudy colour temperature.
  float overcast[3];
  CT_to_RGB(6500 * 0.96 + 0.04 * 9000, overcast);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(overcast[c], sky->sky_color[c]);
}

TEST_F(Daylight, TwelveDegreesBelowTheHorizonIsNight) {
  given_altitude(-12);
  ov_set_sun_and_sky(doc);
  EXPECT_EQ(0.0, ov_sky_luminance_factor(-12 * kDeg, 0.0));
  EXPECT_EQ(0.0, sky->computed_sky_intensity);
  EXPECT_EQ(0.0, sky->sun_illuminance);
  EXPECT_EQ(0.0, ov_sun_color_blend);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(1.0f, sky->sky_color[c]);
  EXPECT_FLOAT_EQ(1.1f, doc->daylight_tone[0]);
}

TEST_F(Daylight, SkyLuminanceFollowsTheZenithTable) {
  EXPECT_NEAR(1.034, ov_sky_luminance_factor(kPi / 2, 0.0), 1e-12);
  EXPECT_NEAR(0.409, ov_sky_luminance_factor(kPi / 2, 1.0), 1e-12);
  EXPECT_NEAR(0.5 * 0.825 + 0.5 * 0.567, ov_sky_luminance_factor(85 * kDeg, 0.25), 1e-9);
  // Halfway between the 30 and 35 degree rows of zenith angle.
  EXPECT_NEAR(0.5 * 0.314 + 0.5 * 0.269, ov_sky_luminance_factor((90 - 32.5) * kDeg, 0.0), 1e-9);
  // Given altitudes past the zenith, or not numbers, stay inside the table.
  EXPECT_NEAR(1.034, ov_sky_luminance_factor(3.0, 0.0), 1e-12);
  EXPECT_EQ(0.0, ov_sky_luminance_factor(std::nan(""), 0.0));
  // The computed sky: (base + amplitude sin^p) x factor x user scale.
  given_altitude(90);
  sky->sky_intensity = 2.0f;
  ov_set_sun_and_sky(doc);
  EXPECT_NEAR(2.0 * 1.034 * (300.5 + 15500.0), sky->computed_sky_intensity, 1e-6);
  // Straight overhead the mean sky direction is the zenith.
  EXPECT_NEAR(1.0, sky->sky_mean_direction[2], 1e-12);
}

TEST_F(Daylight, SkyColourSeenInADirection) {
  given_altitude(40);
  ov_set_sun_and_sky(doc);
  float up[3];
  const double zenith[3] = {0, 0, 1};
  ov_get_sky_ground_color(sky, zenith, up);
  double w = 0;
  ov_get_sky_ground_intensity(zenith, sky, &w);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(static_cast<float>(w * sky->computed_sky_intensity * sky->sky_color[c]), up[c]);
  EXPECT_GT(up[0], 0.0f);
  lt_daylight_test();
}

TEST_F(Daylight, SkyArrayPrependsAGridOfParallelLights) {
  for (int a = 0; a < 3; ++a) doc->box[a] = 0, doc->box[a + 3] = 10;
  EXPECT_EQ(0, ov_set_sky_array(doc, 0, 3));
  EXPECT_EQ(0, ov_set_sky_array(doc, 4, -1));
  EXPECT_EQ(nullptr, doc->lights);
  given_altitude(45);
  ASSERT_EQ(1, ov_set_sky_array(doc, 4, 2));
  int n = 0;
  double total = 0.0;
  for (_OV3_LIGHT* l = doc->lights; l; l = l->Next, ++n) {
    EXPECT_EQ(OV3_LIGHT_PARALLEL, l->Type);
    EXPECT_LT(l->AxisZ[2], 0.0);  // every one shines down from the sky
    total += l->ColorIlluminance[0];
  }
  EXPECT_EQ(8, n);
  // The last made (azimuth 7/8 of a turn, upper row) is first.
  double d[3];
  ov_sun_angles_to_vector(3.5 * kPi / 2, 0.75 * kPi / 2, 0.0, d);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], doc->lights->AxisZ[i], 1e-12);
  EXPECT_GT(total, 0.0);
  EXPECT_LT(total, sky->computed_sky_intensity);
  EXPECT_EQ(0, doc->light_count);
}

// A post on a floor at Seattle on the summer day: the sun's shadow on the rendered floor.
struct PostShadow : ::testing::Test {
  Scene s;
  void SetUp() override {
    _OV3_SUNSKY* sky = s.doc->sunsky;
    seattle_summer(sky);
    for (float* t : {sky->sun_color_temp, sky->sky_color_temp}) t[0] = t[1] = 5000;
    sky->cloudy_color_temp = 5000;
    s.floor(0, 0, 0, 20, shading_scene::matte(0.5f));
    // A square post 0.4 wide and 3 high at the origin.
    const double h = 0.2;
    const double up[3] = {0, 0, 3};
    const double corners[4][3] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    for (int i = 0; i < 4; ++i) {
      const double* a = corners[i];
      const double* b = corners[(i + 1) % 4];
      const double along[3] = {b[0] - a[0], b[1] - a[1], 0};
      s.add(a, along, up, shading_scene::matte(0.5f));
    }
  }
  ~PostShadow() override { ov_current_sunsky = nullptr; }

  // The mean position of the floor points the sun does not reach.
  void shadow_centre(int clock, double* x, double* y) {
    s.doc->sunsky->time = clock;
    ASSERT_EQ(1, ov_set_sun_and_sky(s.doc));
    ASSERT_GT(s.doc->sunsky->sun_illuminance, 0.0);
    s.ready();
    double sx = 0, sy = 0;
    int n = 0, lit = 0;
    for (int i = -40; i <= 40; ++i) {
      for (int j = -40; j <= 40; ++j) {
        const double px = i * 0.1, py = j * 0.1;
        if (std::fabs(px) <= 0.25 && std::fabs(py) <= 0.25) continue;
        const double from[3] = {px, py, 5}, down[3] = {0, 0, -1};
        _OV3_RAY r = s.ray(from, down);
        ASSERT_EQ(1, s.trace(&r));
        if (r.hit_point[2] > 1e-6) continue;  // the post's top
        float light[3] = {0, 0, 0};
        _OV3_SURFACE surface = shading_scene::matte(0.5f);
        ov_sun_direct_light(s.doc, &surface, &r, nullptr, light);
        if (light[0] == 0.0f) {
          sx += px, sy += py, ++n;
        } else {
          ++lit;
        }
      }
    }
    ASSERT_GT(n, 10);
    ASSERT_GT(lit, 1000);
    *x = sx / n;
    *y = sy / n;
  }
};

TEST_F(PostShadow, FallsWestInTheMorningAndEastInTheAfternoon) {
  double x, y;
  shadow_centre(9 * 60, &x, &y);
  EXPECT_LT(x, -0.5);
  shadow_centre(15 * 60, &x, &y);
  EXPECT_GT(x, 0.5);
  EXPECT_GT(y, 0.0);  // the afternoon sun stands in the south-west
}

TEST(DaylightPortal, SunAtAPointInsideTheShaftUnlessShadowed) {
  Scene s;
  _OV3_SUNSKY* sky = s.doc->sunsky;
  sky->flags = 0x3;
  sky->azimuth = 0.0f;           // sun in the north...
  sky->altitude = static_cast<float>(60 * kDeg);
  sky->sun_intensity = 1.0f;
  sky->sky_intensity = 1.0f;
  for (float& c : sky->sun_rgb) c = 1.0f;
  for (float& c : sky->sky_rgb) c = 1.0f;
  ASSERT_EQ(1, ov_set_sun_and_sky(s.doc));
  // ...shining through a skylight of 2 x 2 at height 4, its axis pointing into the room (down).
  _OV3_LIGHT portal;
  std::memset(&portal, 0, sizeof portal);
  portal.Type = OV3_LIGHT_PORTAL;
  portal.NumSides = 4;
  // Counter-clockwise about the axis, as portals are wound.
  const double v[4][3] = {{-1, -1, 4}, {-1, 1, 4}, {1, 1, 4}, {1, -1, 4}};
  std::memcpy(portal.V0, v, sizeof v);
  portal.AxisZ[2] = -1;
  portal.Area = 4;
  ov_lt_daylight_update(&portal, sky);
  ASSERT_TRUE(portal.Flags & OV3_LIGHT_SUN_THROUGH);

  s.floor(0, 0, 0, 20, shading_scene::matte(0.5f));
  s.ready();
  const double n[3] = {0, 0, 1}, toward[3] = {0, 0, 1};
  // The shaft from the skylight lands 4 / tan 60 south of it.
  const double shift = 4.0 / std::tan(60 * kDeg);
  const double inside[3] = {0, -shift, 0};
  double out[3] = {0, 0, 0};
  EXPECT_EQ(1, ov_daylight_sun_at_point(s.doc, &portal, inside, n, toward, out, 0));
  EXPECT_NEAR(std::sin(60 * kDeg) * sky->sun_illuminance, out[0], 1e-6 * sky->sun_illuminance);
  const double outside[3] = {0, 0.5, 0};
  double none[3] = {-1, -1, -1};
  EXPECT_EQ(0, ov_daylight_sun_at_point(s.doc, &portal, outside, n, toward, none, 0));
  EXPECT_EQ(-1.0, none[0]);
  // Under a roof inside the shaft: reached geometrically, but the shadow ray is blocked.
  s.floor(0, -shift + 2.0 / std::tan(60 * kDeg), 2, 0.5, shading_scene::matte(0.5f));
  s.ready();
  double blocked[3] = {-1, -1, -1};
  EXPECT_EQ(1, ov_daylight_sun_at_point(s.doc, &portal, inside, n, toward, blocked, 0));
  EXPECT_EQ(-1.0, blocked[0]);
  ov_current_sunsky = nullptr;
}

}  // namespace

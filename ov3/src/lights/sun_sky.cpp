// The sun and the sky from a place and a time: where the sun stands, how strong and what colour sun
// and sky are for its height and the clouds, and the daylight that reaches the radiosity solver
// through portals and sky arrays.
#include "core/core_state.h"
#include "lights/lights_internal.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/memory.h"
#include "ov3/ray.h"
#include "ov3/shading.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace ov_lights;

extern "C" {
// Weight of the high-sun colour temperature against the low-sun one, written by
// ov_set_sun_and_sky: 1 from ten degrees of altitude up, falling to 0 at the horizon.
__attribute__((visibility("default"))) double ov_sun_color_blend = 1.0;
// Fades the sky through twilight. It is 1 from ten degrees up, about 0.05 with the sun on the
// horizon and 0 once the sun is more than nine degrees below it.
__attribute__((visibility("default"))) double ov_daylight_factor = 1.0;
// The sun as one parallel light, rebuilt at the end of each successful ov_set_sun_and_sky, so it
// describes the document set last.
__attribute__((visibility("default"))) _OV3_LIGHT ov_simple_sun_light;
}

namespace {

constexpr double kDegreeToRadian = 0.017453292519444445;
constexpr double kTenDegreesSine = 0.17364;

// One knot of a piecewise linear table. Days must rise strictly from entry to entry, because
// table_value divides by the gap between neighbours.
struct DayValue {
  int day;
  double value;
};

// Minutes the sun runs ahead of the clock's mean sun.
constexpr DayValue kEquationOfTime[] = {{1, -2},    {31, -13.5}, {46, -14.8}, {59, -13.5}, {90, -6},   {104, 0},
                                        {121, 2.3}, {140, 3.5},  {151, 3},    {181, -3.5}, {207, -6.2}, {222, -5.8},
                                        {235, -5},  {242, -1},   {272, 9},    {302, 15.5}, {333, 12.2}, {365, -2}};

// Degrees.
constexpr DayValue kDeclination[] = {
    {1, -22.98},      {3, -22.8333},   {10, -22},       {17, -20.8333},  {24, -19.3333},  {31, -17.5},
    {38, -15.5},      {45, -13.25},    {52, -10.8333},  {59, -8.25},     {66, -5.58333},  {73, -2.83333},
    {80, 0},          {87, 2.83333},   {95, 5.91666},   {102, 9.5},      {109, 11},       {116, 13.3333},
    {124, 15.75},     {131, 17.6667},  {138, 19.4167},  {145, 20.8333},  {152, 21.9167},  {159, 22.75},
    {166, 23.25},     {173, 23.5},     {180, 23.25},    {187, 22.75},    {194, 21.9167},  {201, 20.8333},
    {208, 19.4167},   {215, 17.6667},  {222, 15.75},    {230, 13.3333},  {237, 11},       {244, 9.5},
    {251, 5.91666},   {259, 2.83333},  {266, 0},        {274, -2.83333}, {281, -5.58333}, {288, -8.25},
    {295, -10.8333},  {302, -13.25},   {309, -15.5},    {316, -17.5},    {323, -19.3333}, {330, -20.8333},
    {337, -22},       {344, -22.8333}, {351, -23.3333}, {356, -23.5},    {361, -23.3333}, {365, -23.1}};

// Both tables run from table day 1 to 365; a date beyond them (a leap year's last day, a stored
// date from a file) is looked up at the nearest end.
template <size_t N>
double table_value(const DayValue (&table)[N], int date) {
  // Dates count from 0 and table days from 1, hence the added day, in 64 bits so that the largest
  // int cannot overflow. The clamp also guarantees that the search below never needs an entry
  // before the first.
  const int key = static_cast<int>(std::clamp<long long>(static_cast<long long>(date) + 1, table[0].day, table[N - 1].day));
  for (size_t i = 0; i < N; ++i) {
    if (table[i].day == key) return table[i].value;
    if (table[i].day > key) {
      const DayValue& a = table[i - 1];
      const DayValue& b = table[i];
      // Date 109 becomes day 110, between 104 (0) and 121 (2.3) in the equation of time: 2.3 * 6 /
      // 17, about 0.81 minutes. The double factor comes first, so the division is not an integer
      // one.
      return a.value + (b.value - a.value) * (key - a.day) / (b.day - a.day);
    }
  }
  return table[N - 1].value;
}

// Rows of 5 degrees of the sun's zenith angle; columns clear, intermediate, overcast.
constexpr double kSkyLuminance[22][3] = {
    {1.034, 0.637, 0.409}, {0.825, 0.567, 0.409}, {0.664, 0.501, 0.409}, {0.541, 0.457, 0.409},
    {0.445, 0.413, 0.409}, {0.371, 0.375, 0.409}, {0.314, 0.343, 0.409}, {0.269, 0.315, 0.409},
    {0.234, 0.292, 0.409}, {0.206, 0.272, 0.409}, {0.185, 0.255, 0.409}, {0.169, 0.241, 0.409},
    {0.156, 0.23, 0.409},  {0.148, 0.221, 0.409}, {0.142, 0.214, 0.409}, {0.139, 0.209, 0.409},
    {0.139, 0.205, 0.409}, {0.14, 0.202, 0.409},  {0.144, 0.201, 0.409}, {0.1, 0.1, 0.1},
    {0, 0, 0},             {0, 0, 0}};

// Blends the columns by cloudiness: 0 is clear, 0.5 intermediate, 1 overcast. Row 0 at 0.75 gives
// half of 0.637 plus half of 0.409, which is 0.523. The row is clamped because the caller also
// asks for the one after its own.
double sky_row(int r, double k) {
  const double* row = kSkyLuminance[std::clamp(r, 0, 21)];
  if (k >= 0.5) {
    const double w = 2.0 * (k - 0.5);
    return (1.0 - w) * row[1] + w * row[2];
  }
  const double w = 2.0 * k;
  return (1.0 - w) * row[0] + w * row[1];
}

// Adapts the sky's weight to the callback form of get_distribution_factor; the user pointer
// carries the sunsky, and u and v are azimuth and altitude in radians.
double sky_weight_at(void* user, double u, double v) {
  double d[3], w = 0.0;
  ov_sun_angles_to_vector(u, v, 0.0, d);
  ov_get_sky_ground_intensity(d, static_cast<_OV3_SUNSKY*>(user), &w);
  return w;
}

double sine_of_altitude(void*, double, double v) { return v > 0.0 ? std::sin(v) : 0.0; }
double one(void*, double, double) { return 1.0; }

// Copies the direction and colour that ov_set_sun_and_sky has just worked out, so it must run
// after both are final. Fields not set here are zero.
void set_simple_sun_light(const _OV3_SUNSKY* sunsky) {
  _OV3_LIGHT& l = ov_simple_sun_light;
  std::memset(&l, 0, sizeof l);
  l.Type = OV3_LIGHT_PARALLEL;
  l.Distribution = OV3_DISTRIBUTION_DEFAULT;
  for (int i = 0; i < 3; ++i) {
    l.AxisZ[i] = sunsky->sun_direction[i];
    l.TintedColor[i] = sunsky->sun_color[i];
    // SimpleColor already contains the intensity, while TintedColor is the bare colour.
    l.SimpleColor[i] = sunsky->sun_intensity * sunsky->sun_color[i];
  }
  l.SimpleIntensity = sunsky->sun_intensity;
  l.ShadowDarkness = 1.0;
  l.ShadowSamples = sunsky->shadow_samples;
  l.ShadowSoftness = static_cast<float>(sunsky->soft_shadow * 5.0);
  l.ShadowJitter = sunsky->shadow_jitter;
  l.SampleCount = parallel_sample_count;
  l.Sample = parallel_sample;
}

}  // namespace

// Latitude and longitude are in radians, the clock in minutes of standard time, and date 0 is the
// first of January. Both resulting angles are radians; azimuth is 0 at north, positive toward east
// and negative toward west. Zone 1 at 10 degrees east lies 5 degrees short of its meridian, so
// solar time loses 20 minutes.
OV3_API int ov_solar_angles(double clock_minutes, int date, double time_zone, double latitude, double longitude,
                            double* azimuth, double* altitude, double* solar_minutes) {
  // Four minutes of solar time for each degree east of the zone's meridian.
  const double solar = clock_minutes + table_value(kEquationOfTime, date) +
                       (longitude - time_zone * 15.0 * kDegreeToRadian) * 229.1831180523;
  const double delta = table_value(kDeclination, date) * kDegreeToRadian;
  double h = (solar - 720.0) * kPi / 720.0;
  // The hour angle is 0 at solar noon, so morning wraps into the upper half turn: 540 minutes
  // gives -pi/4, then 7pi/4. Solar times slightly past either midnight also land on the correct
  // side.
  if (h < 0.0) h += 2.0 * kPi;
  const double a = std::asin(std::clamp(
      std::sin(delta) * std::sin(latitude) + std::cos(latitude) * std::cos(delta) * std::cos(h), -1.0, 1.0));
  // This is the cosine of the azimuth. With the sun near the zenith cos(a) is almost zero and the
  // quotient can leave -1 .. 1, where acos would give NaN.
  const double x = std::clamp(
      (std::sin(delta) * std::cos(latitude) - std::sin(latitude) * std::cos(delta) * std::cos(h)) / std::cos(a), -1.0,
      1.0);
  // acos cannot tell east from west, so the hour angle does: the first half turn after noon takes
  // the negative side.
  double az = std::acos(x);
  if (az != 0.0 && h <= kPi) az = -az;
  *azimuth = az;
  *altitude = a;
  *solar_minutes = solar;
  return 1;
}

// Interpolates between the two table rows around the sun's zenith angle, each already blended for
// cloudiness. An altitude of 32.5 degrees under a clear sky falls at row 11.5, giving the mean of
// 0.169 and 0.156, which is 0.1625.
OV3_API double ov_sky_luminance_factor(double altitude, double cloudiness) {
  // Also refuses a given altitude that is not a number.
  if (!(altitude >= -0.1963)) return 0.0;
  // A given altitude above the zenith reads the zenith's row.
  const double z = std::max(0.0, (kPi / 2 - altitude) * 11.45915590294399);
  const int r = static_cast<int>(std::min(z, 21.0));
  const double f = z - r;
  return (1.0 - f) * sky_row(r, cloudiness) + f * sky_row(r + 1, cloudiness);
}

// Works in a fixed order: sun position, twilight factors, sun illuminance, sky intensity, colours,
// then the simple light, each step using earlier results. Without a sunsky it returns 0 and
// changes nothing.
OV3_API int ov_set_sun_and_sky(_OV3_DOCUMENT* document) {
  _OV3_SUNSKY* sunsky = document->sunsky;
  if (!sunsky) return 0;
  ov_current_sunsky = sunsky;

  // Bit 0 takes the angles as given, in radians; otherwise they follow from place, date and time.
  if (sunsky->flags & 0x1) {
    sunsky->computed_azimuth = sunsky->azimuth;
    sunsky->computed_altitude = sunsky->altitude;
  } else {
    double solar = 0.0;
    // ov_solar_angles expects standard time, so daylight time loses its hour: 13:00, or 780
    // minutes, becomes 720.
    const double clock = sunsky->time - (sunsky->daylight_time ? 60.0 : 0.0);
    ov_solar_angles(clock, sunsky->date, sunsky->time_zone, sunsky->latitude * kDegreeToRadian,
                    sunsky->longitude * kDegreeToRadian, &sunsky->computed_azimuth, &sunsky->computed_altitude, &solar);
  }
  const double altitude = sunsky->computed_altitude;
  ov_sun_angles_to_vector(sunsky->computed_azimuth, altitude, sunsky->north, sunsky->sun_direction);

  // sun_direction runs from the sun down into the scene, so its negated z is the sine of the sun's
  // altitude.
  const double s = -sunsky->sun_direction[2];
  if (s >= kTenDegreesSine) {
    ov_sun_color_blend = 1.0;
    ov_daylight_factor = 1.0;
  } else {
    const double b = 1.0 - (kTenDegreesSine - s) * 5.7590416954618755;
    // Halfway, at s = 0.0868, b is 0.5 and the blend 0.25. Below the horizon b is negative and its
    // square would grow again, hence the test.
    ov_sun_color_blend = s >= 0.0 ? b * b : 0.0;
    const double d = 1.0 - (kTenDegreesSine - s) * 3.005349522149;
    // The fourth power would likewise rise again soon after its zero near s = -0.159, so it is cut
    // off at nine degrees below the horizon.
    ov_daylight_factor = s >= -0.156434 ? d * d * d * d : 0.0;
  }
  const double blend = ov_sun_color_blend;
  const double daylight = ov_daylight_factor;
  document->daylight_tone[0] = static_cast<float>(0.95 * daylight + 1.1 * (1.0 - daylight));
  document->daylight_tone[1] = 1.1f;

  const double k = sunsky->cloudiness;
  double illuminance = 0.0;
  // These limits keep the sine and (1 - k) away from zero in the divisor below; outside them the
  // sun gives no direct light.
  if (altitude >= 0.01 && k <= 0.95) {
    // Extinction along the path through air and cloud. A clear sky with the sun at 30 degrees
    // gives m = 0.42 and about 84,100; cloudiness 0.5 makes m four times larger and leaves about
    // 23,900.
    const double m = 0.21 / ((1.0 - k) * (1.0 - k) * std::sin(altitude));
    if (m <= 100.0) illuminance = 128000.0 * std::exp(-m);
  }
  sunsky->sun_illuminance = illuminance * sunsky->sun_intensity;

  // The two cloudiness ranges meet at 0.5 with base 300, amplitude 45000 and exponent 1, so the
  // sky does not jump there. Change one side only together with the other.
  double base = k <= 0.5 ? 300.5 - k : 300.0;
  const double amplitude = k <= 0.5 ? 15500.0 + 59000.0 * k : 69000.0 - 48000.0 * k;
  const double p = k <= 0.5 ? k + 0.5 : 1.0;
  // Skipped below the horizon, where a negative sine with a fractional exponent would give NaN.
  if (altitude >= 0.0) base += amplitude * std::pow(std::sin(altitude), p);
  double l = ov_sky_luminance_factor(altitude, k) * base;
  const bool night = l < 0.3;
  // The floor comes before the daylight factor, so deep night still ends at zero intensity. The
  // flag also selects the white sky colour below.
  if (night) l = 0.3;
  sunsky->computed_sky_intensity = sunsky->sky_intensity * l * daylight;

  // Halfway between the zenith and the sun, more vertical as clouds grow.
  const double* d = sunsky->sun_direction;
  sunsky->sky_mean_direction[0] = -0.5 * d[0];
  sunsky->sky_mean_direction[1] = -0.5 * d[1];
  sunsky->sky_mean_direction[2] = 0.5 + 0.25 * k - 0.5 * d[2];
  normalize(sunsky->sky_mean_direction);

  if (sunsky->flags & 0x2) {
    std::copy(std::begin(sunsky->sun_rgb), std::end(sunsky->sun_rgb), sunsky->sun_color);
    std::copy(std::begin(sunsky->sky_rgb), std::end(sunsky->sky_rgb), sunsky->sky_color);
  } else {
    CT_to_RGB(sunsky->sun_color_temp[0] * blend + (1.0 - blend) * sunsky->sun_color_temp[1], sunsky->sun_color);
    if (night) {
      for (float& c : sunsky->sky_color) c = 1.0f;
    } else {
      // Sun height mixes the two clear-sky temperatures first; cloudiness then moves the result
      // toward the cloudy one.
      const double clear = sunsky->sky_color_temp[0] * blend + (1.0 - blend) * sunsky->sky_color_temp[1];
      CT_to_RGB(sunsky->cloudy_color_temp * k + (1.0 - k) * clear, sunsky->sky_color);
    }
  }
  set_simple_sun_light(sunsky);
  return 1;
}

// Needs ov_set_sun_and_sky to have run, since that fills in the sky intensity and colour used
// here.
OV3_API void ov_get_sky_ground_color(_OV3_SUNSKY* sunsky, const double direction[3], float color[3]) {
  double w = 0.0;
  ov_get_sky_ground_intensity(direction, sunsky, &w);
  for (int c = 0; c < 3; ++c) color[c] = static_cast<float>(w * sunsky->computed_sky_intensity * sunsky->sky_color[c]);
}

// Returns 0 when this portal cannot bring sun to the point. A return of 1 does not mean out was
// written: a blocked shadow ray leaves it untouched, so the caller must initialise it.
OV3_API int ov_daylight_sun_at_point(_OV3_DOCUMENT* document, _OV3_LIGHT* portal, const double point[3],
                                     const double normal[3], const double toward_portal[3], double out[3], int ray_flags) {
  if (portal->SunPower[0] == 0.0f && portal->SunPower[1] == 0.0f && portal->SunPower[2] == 0.0f) return 0;
  // Refuses points behind the portal, where its axis and the direction toward it agree.
  if (dot(portal->AxisZ, toward_portal) > 1e-10) return 0;
  _OV3_SUNSKY* sunsky = document->sunsky;
  // Only inside the shaft of sunlight that the window's edges bound.
  const int sides = std::clamp(portal->NumSides, 0, 10);
  for (int i = 0; i < sides; ++i)
    if (!(portal->EdgeOffsets[i] < dot(portal->EdgeNormals[i], point))) return 0;
  const double s[3] = {-sunsky->sun_direction[0], -sunsky->sun_direction[1], -sunsky->sun_direction[2]};
  const double cosine = dot(s, normal);
  if (cosine < 1e-10) return 0;

  _OV3_RAY shadow;
  std::memset(&shadow, 0, sizeof shadow);
  shadow.kind = OV3_RAY_LIMITED;
  shadow.flags = ray_flags;
  shadow.document = document;
  for (int a = 0; a < 3; ++a) {
    shadow.origin[a] = point[a];
    shadow.direction[a] = s[a];
    shadow.inverse[a] = ov_ray_inverse_component(s[a]);
  }
  // The result is multiplied by this colour after tracing, so it must start at white; the zero
  // left by memset would turn all sunlight black.
  for (float& c : shadow.display_color) c = 1.0f;
  shadow.t = OV3_NO_HIT;
  shadow.tmin = document->grid_epsilon;
  shadow.tmax = kInfinitelyFar;
  if (ov_trace_shadow_ray(document, nullptr, &shadow)) return 1;
  for (int c = 0; c < 3; ++c)
    out[c] = shadow.display_color[c] * cosine * sunsky->sun_illuminance * sunsky->sun_color[c];
  return 1;
}

// Stands in for the sky with one parallel light per cell of an azimuth and altitude grid, added at
// the front of the document's list.
OV3_API int ov_set_sky_array(_OV3_DOCUMENT* document, int azimuths, int altitudes) {
  if (azimuths < 1 || altitudes < 1) return 0;
  if (!ov_set_sun_and_sky(document)) return 0;
  _OV3_SUNSKY* sunsky = document->sunsky;
  // Multiplied as doubles, so large counts cannot overflow an int.
  const double cells = static_cast<double>(azimuths) * altitudes;
  for (int i = 0; i < azimuths; ++i) {
    for (int j = 0; j < altitudes; ++j) {
      auto* light = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
      // Lights linked before a failed allocation stay in the document.
      if (!light) return 0;
      light->Type = OV3_LIGHT_PARALLEL;
      light->Distribution = OV3_DISTRIBUTION_DEFAULT;
      light->SampleCount = parallel_sample_count;
      light->Sample = parallel_sample;
      light->ShadowSoftness = 1.0f;
      // Cell centres: eight azimuths start at 22.5 degrees, and two altitudes lie at 22.5 and
      // 67.5, so no light sits exactly on the horizon or zenith.
      light->Azimuth = (i + 0.5) * 2.0 * kPi / azimuths;
      light->Altitude = (j + 0.5) * (kPi / 2) / altitudes;
      ov_sun_angles_to_vector(light->Azimuth, light->Altitude, 0.0, light->AxisZ);
      ov_make_axes(light->AxisZ, light->AxisX, light->AxisY, 0.0001);
      const double from[3] = {-light->AxisZ[0], -light->AxisZ[1], -light->AxisZ[2]};
      double w = 0.0;
      ov_get_sky_ground_intensity(from, sunsky, &w);
      // Each cell takes an equal share, so a finer grid does not brighten the sky.
      const double value = w * sunsky->computed_sky_intensity / cells;
      for (float& c : light->ColorIlluminance) c = static_cast<float>(value);
      std::copy(document->box, document->box + 6, light->SceneBox);
      // Illuminance times the area the scene box shows along the light's axis.
      light->Flux = static_cast<float>(value * scene_box_area_seen(document->box, light->AxisZ));
      light->Next = document->lights;
      document->lights = light;
    }
  }
  return 1;
}

OV3_API void lt_daylight_test(void) {
  // The three integrals are worked out and dropped: a check that the sphere sums run, kept for the
  // hosts that call it.
  volatile double sink = get_distribution_factor(256, sky_weight_at, ov_current_sunsky);
  sink = get_distribution_factor(256, sine_of_altitude, nullptr);
  sink = get_distribution_factor(256, one, nullptr);
  (void)sink;
}

// The sun and sky exchange record to and from a document's settings, the settings blocks of the
// hosts' files, and the day of the year as month and day.
#include <cstring>

#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/sunsky_data.h"

#include <win32/text.h>

namespace {

// Copies sun and sky settings field by field between a document and the exchange record, changing
// units on the way: the record holds latitude and longitude in radians and the time zone in
// minutes, the document degrees and hours. Saving and reading a settings block both go through one
// shared working copy, which is filled from the document before the block functions run. The
// calendar helpers stand apart from this and know no leap day.
constexpr double kRadiansPerDegree = 0.017453292519444445;
constexpr double kDegreesPerRadian = 57.29577951471995;

// Days of each month and the day count at its end, in a year of 365 days.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kMonthEnds[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

}  // namespace

OV3_API int ov_DayOfYearToMonthDay(int day_of_year, int* month, int* day) {
  // A day outside 1 to 365 leaves month and day untouched and still returns 1, so a caller has to
  // preset them to notice it.
  if (day_of_year < 1 || day_of_year > 365) return 1;
  int m = 0;
  while (day_of_year > kMonthEnds[m]) ++m;
  if (month) *month = m + 1;
  // Day 60 stops at index 2, as 59 < 60 <= 90, and gives month 3 and day 60 - (90 - 31) = 1.
  if (day) *day = day_of_year - (kMonthEnds[m] - kMonthDays[m]);
  return 1;
}

OV3_API int ov_MonthDayToDayOfYear(int month, int day, int* day_of_year) {
  if (!day_of_year) return 1;
  // The result counts from 0, though the function above takes days from 1: March 1 gives 59 + 1 -
  // 1 = 59. January, or a month out of range, adds no days before it.
  const int before = month >= 2 && month <= 12 ? kMonthEnds[month - 2] : 0;
  *day_of_year = before + day - 1;
  return 1;
}

OV3_API int ov_get_sunsky_data(_OV3_SUNSKY_DATA* d, _OV3_SUNSKY* s, _OV3_DOCUMENT* document) {
  // Fields that the settings do not supply, such as sky_type, come out as zero.
  std::memset(d, 0, sizeof *d);
  d->sun_flags = document->daylight;
  d->FLAGS = s->flags;
  d->NORTH = s->north;
  d->CLOUDINESS = s->cloudiness;
  d->soft_shadows = static_cast<float>(s->soft_shadow);
  d->shadow_samples = s->shadow_samples;
  d->shadow_jitter = s->shadow_jitter;
  lstrcpynW(d->PLACE, s->city, OV3_SUNSKY_PLACE_CHARS);
  d->DST = s->daylight_time;
  d->DATE = s->date;
  d->TIME = s->time;
  d->SUN_CT0 = s->sun_color_temp[0];
  d->SUN_CT1 = s->sun_color_temp[1];
  d->SKY_CT0 = s->sky_color_temp[0];
  d->SKY_CT1 = s->sky_color_temp[1];
  d->CLOUDY_CT = s->cloudy_color_temp;
  std::memcpy(d->SUN_RGB, s->sun_rgb, sizeof d->SUN_RGB);
  std::memcpy(d->SKY_RGB, s->sky_rgb, sizeof d->SKY_RGB);
  d->SUN_INTENSITY = s->sun_intensity;
  d->SKY_INTENSITY = s->sky_intensity;
  d->LATITUDE = s->latitude * kRadiansPerDegree;
  d->LONGITUDE = s->longitude * kRadiansPerDegree;
  // Hours become whole minutes, so -5.5 is held as -330; a fraction of a minute is cut off.
  d->TIME_ZONE = static_cast<int32_t>(s->time_zone * 60.0);
  d->AZIMUTH = s->azimuth;
  d->ALTITUDE = s->altitude;
  return 1;
}

OV3_API int ov_store_sunsky_data(_OV3_SUNSKY_DATA* d, _OV3_SUNSKY* s, _OV3_DOCUMENT* document) {
  document->daylight = d->sun_flags;
  s->flags = d->FLAGS;
  // The direction follows the record's angles in either mode, unlike the stored angles below.
  ov_sun_angles_to_vector(d->AZIMUTH, d->ALTITUDE, d->NORTH, s->sun_direction);
  s->cloudiness = d->CLOUDINESS;
  s->soft_shadow = d->soft_shadows;
  s->shadow_samples = d->shadow_samples;
  s->shadow_jitter = d->shadow_jitter;
  s->north = d->NORTH;
  s->daylight_time = d->DST;
  s->date = d->DATE;
  s->time = d->TIME;
  s->sun_color_temp[0] = d->SUN_CT0;
  s->sun_color_temp[1] = d->SUN_CT1;
  s->sky_color_temp[0] = d->SKY_CT0;
  s->sky_color_temp[1] = d->SKY_CT1;
  s->cloudy_color_temp = d->CLOUDY_CT;
  std::memcpy(s->sun_rgb, d->SUN_RGB, sizeof s->sun_rgb);
  std::memcpy(s->sky_rgb, d->SKY_RGB, sizeof s->sky_rgb);
  s->latitude = d->LATITUDE * kDegreesPerRadian;
  s->longitude = d->LONGITUDE * kDegreesPerRadian;
  s->time_zone = d->TIME_ZONE / 60.0;
  // The given angles count only while the position is set by hand.
  if (s->flags & 1) {
    s->azimuth = static_cast<float>(d->AZIMUTH);
    s->altitude = static_cast<float>(d->ALTITUDE);
  }
  s->sun_intensity = d->SUN_INTENSITY;
  s->sky_intensity = d->SKY_INTENSITY;
  lstrcpynW(s->city, d->PLACE, 256);
  return 1;
}

OV3_API void save_sunsky_config_info(FILE* stream, _OV3_DOCUMENT* document) {
  if (!document->sunsky) return;
  ov_get_sunsky_data(ov_sunsky_working_copy(), document->sunsky, document);
  ov_write_sunsky_block(stream);
}

OV3_API int read_sunsky_config_info(FILE* stream, _OV3_DOCUMENT* document) {
  if (!document->sunsky) return 0;
  _OV3_SUNSKY_DATA* working = ov_sunsky_working_copy();
  ov_get_sunsky_data(working, document->sunsky, document);
  const int read = ov_parse_sunsky_block(stream);
  // A failed parse leaves the document as it was, although the working copy has already been
  // overwritten.
  if (read) ov_store_sunsky_data(working, document->sunsky, document);
  return read;
}

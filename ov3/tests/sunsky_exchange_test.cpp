// The sun and sky exchange record to and from a document, the settings blocks of hosts' files and
// the day of the year as month and day.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/sunsky_data.h"

namespace {

// Opens a document for the length of a test and closes it at the end of the scope. The member
// order matters, since s is bound through doc. The reference keeps naming the same settings even
// while a test sets doc->sunsky to null.
struct Doc {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_SUNSKY& s = *doc->sunsky;
  ~Doc() { ov_close_document(doc); }
};

// Widens ASCII to the two-byte units of the settings text, low byte first, so a line of 12
// characters takes 24 bytes.
std::string block_text(const std::string& text) {
  std::string units;
  for (char c : text) units += c, units += '\0';
  return units;
}

}  // namespace

// The two directions count differently: day 60 gives March 1, but March 1 gives back 59. February
// has 28 days throughout, with no leap day.
TEST(DayOfYear, MonthAndDayBothWays) {
  struct Case {
    int day_of_year, month, day;
  } cases[] = {{1, 1, 1}, {31, 1, 31}, {32, 2, 1}, {59, 2, 28}, {60, 3, 1}, {172, 6, 21}, {365, 12, 31}};
  for (const Case& c : cases) {
    int m = -1, d = -1, back = -1;
    EXPECT_EQ(1, ov_DayOfYearToMonthDay(c.day_of_year, &m, &d));
    EXPECT_EQ(c.month, m) << c.day_of_year;
    EXPECT_EQ(c.day, d) << c.day_of_year;
    EXPECT_EQ(1, ov_MonthDayToDayOfYear(m, d, &back));
    EXPECT_EQ(c.day_of_year - 1, back);  // counted from 0
  }
  // Days outside 1 to 365 still return 1, so a caller can tell them only by outputs that keep
  // their earlier values.
  for (int outside : {0, 366, -5}) {
    int m = 77, d = 77;
    EXPECT_EQ(1, ov_DayOfYearToMonthDay(outside, &m, &d));
    EXPECT_EQ(77, m);
    EXPECT_EQ(77, d);
  }
  // Either output may be null. January to March take 90 days, so day 100 falls in April.
  int m = 0;
  EXPECT_EQ(1, ov_DayOfYearToMonthDay(100, &m, nullptr));
  EXPECT_EQ(4, m);
  EXPECT_EQ(1, ov_MonthDayToDayOfYear(3, 3, nullptr));
}

// Fills one document, reads it into a record and stores that in a second document. Units change on
// the way: degrees become radians and hours become minutes, then back.
TEST(SunskyExchange, GetThenStoreKeepsTheSettings) {
  Doc a;
  a.doc->daylight = 0x5;
  a.s.flags = 4;
  a.s.latitude = 40.4422;
  a.s.longitude = -3.691;
  a.s.time_zone = -3.51;
  a.s.north = 0.25;
  a.s.date = 171;
  a.s.time = 779;
  a.s.daylight_time = 1;
  a.s.cloudiness = 0.3;
  a.s.soft_shadow = 0.75;
  a.s.shadow_samples = 9;
  a.s.shadow_jitter = 0.5f;
  a.s.sun_color_temp[0] = 5100, a.s.sun_color_temp[1] = 2100;
  a.s.sky_color_temp[0] = 9000, a.s.sky_color_temp[1] = 4100, a.s.cloudy_color_temp = 6100;
  a.s.sun_rgb[1] = 0.5f, a.s.sky_rgb[2] = 0.25f;
  a.s.sun_intensity = 1.5f, a.s.sky_intensity = 120;
  a.s.azimuth = 0.5f, a.s.altitude = 0.25f;
  std::memcpy(a.s.city, u"Madrid, España", sizeof(u"Madrid, España"));
  _OV3_SUNSKY_DATA d;
  // The filler makes a field that the call leaves unwritten visible, so the zero and null checks
  // below prove that those fields are set.
  std::memset(&d, 0xAB, sizeof d);
  ASSERT_EQ(1, ov_get_sunsky_data(&d, &a.s, a.doc));
  EXPECT_EQ(5, d.sun_flags);
  EXPECT_DOUBLE_EQ(40.4422 * 0.017453292519444445, d.LATITUDE);
  // -3.51 hours are -210.6 minutes, cut to -210. The store therefore gives -3.5 hours back, not
  // -3.51.
  EXPECT_EQ(-210, d.TIME_ZONE);  // -3.51 hours, truncated to minutes
  EXPECT_EQ(0, d.remember_place);
  EXPECT_EQ(0, d.sky_type);
  EXPECT_EQ(nullptr, d.place_routines[0]);
  EXPECT_EQ(u"Madrid, España", std::u16string(d.PLACE));

  // These differ from the angles in the first document, so the checks show which source was used.
  d.AZIMUTH = 1.0, d.ALTITUDE = 0.5;
  Doc b;
  ASSERT_EQ(1, ov_store_sunsky_data(&d, &b.s, b.doc));
  EXPECT_EQ(5, b.doc->daylight);
  EXPECT_NEAR(40.4422, b.s.latitude, 1e-12);
  EXPECT_NEAR(-3.691, b.s.longitude, 1e-12);
  EXPECT_DOUBLE_EQ(-3.5, b.s.time_zone);
  EXPECT_EQ(171, b.s.date);
  EXPECT_EQ(779, b.s.time);
  EXPECT_EQ(1, b.s.daylight_time);
  EXPECT_DOUBLE_EQ(0.75, b.s.soft_shadow);
  EXPECT_FLOAT_EQ(6100, b.s.cloudy_color_temp);
  EXPECT_FLOAT_EQ(0.25f, b.s.sky_rgb[2]);
  EXPECT_EQ(u"Madrid, España", std::u16string(b.s.city));
  // Computed position: the given angles are not kept, but the direction follows them.
  EXPECT_FLOAT_EQ(0.0f, b.s.azimuth);
  // The third argument repeats the north value set in the first document, on which the direction
  // also depends.
  double direction[3];
  ov_sun_angles_to_vector(1.0, 0.5, 0.25, direction);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(direction[k], b.s.sun_direction[k]);
  // With the lowest bit of FLAGS set, the given angles are stored; while it was clear, azimuth
  // came out as 0.
  d.FLAGS |= 1;
  ov_store_sunsky_data(&d, &b.s, b.doc);
  EXPECT_FLOAT_EQ(1.0f, b.s.azimuth);
  EXPECT_FLOAT_EQ(0.5f, b.s.altitude);
}

TEST(SunskyExchange, SettingsFileBlocks) {
  Doc a;
  a.s.date = 200;
  a.s.latitude = 10;
  FILE* f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  save_sunsky_config_info(f, a.doc);
  std::rewind(f);
  // The reader takes the lines after the header, as a host's settings reader hands them over.
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  std::fclose(f);
  // The header line is 12 characters, so 24 bytes are checked and then cut off, because the reader
  // expects to start after it.
  ASSERT_EQ(block_text("#OV3 SUNSKY\n"), text.substr(0, 24));
  std::string body = text.substr(24);
  Doc b;
  // The stream reads straight from the string's buffer, so body has to outlive it.
  FILE* in = fmemopen(body.data(), body.size(), "rb");
  EXPECT_EQ(1, read_sunsky_config_info(in, b.doc));
  std::fclose(in);
  EXPECT_EQ(200, b.s.date);
  // With radians at six decimals, as in the ".su" text, 10 degrees become 0.174533 and return as
  // about 10.000004.
  EXPECT_NEAR(10.0, b.s.latitude, 1e-5);

  // Without settings nothing is written or read.
  _OV3_SUNSKY* kept = b.doc->sunsky;
  // The pointer is put back at the end so that closing the document finds its settings again.
  b.doc->sunsky = nullptr;
  FILE* none = std::tmpfile();
  save_sunsky_config_info(none, b.doc);
  EXPECT_EQ(0L, std::ftell(none));
  std::string again = block_text("DATE=5\n#END");
  FILE* in2 = fmemopen(again.data(), again.size(), "rb");
  EXPECT_EQ(0, read_sunsky_config_info(in2, b.doc));
  std::fclose(in2);
  std::fclose(none);
  b.doc->sunsky = kept;
  EXPECT_EQ(200, b.s.date);
}

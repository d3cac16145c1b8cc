// The "#OV3 SUNSKY" block and ".su" files: exact bytes, a round trip through a file, and the
// parser's handling of partial, reordered and foreign lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <win32/files.h>
#include <win32/user_script.h>

#include "ov3/sunsky_data.h"

namespace {

// The save, load and parse calls take no record, so the tests set up and inspect this shared one
// through the reference. Its contents carry over from one test to the next, which is why each test
// begins with fill().
_OV3_SUNSKY_DATA& working() { return *ov_sunsky_working_copy(); }

// Clearing the record first gives the fields not set below a known zero. The numbers have at most
// six decimals, so the saved text can hold them without visible loss.
void fill(_OV3_SUNSKY_DATA& d) {
  std::memset(&d, 0, sizeof d);
  d.FLAGS = 6;
  d.NORTH = 0.123456;
  d.CLOUDINESS = 0.25;
  d.LATITUDE = 0.830777;
  d.LONGITUDE = -2.134464;
  d.TIME_ZONE = -480;
  std::u16string place = u"Seattle, USA";
  // The size counts the terminator as well: 12 characters plus 1, at 2 bytes each, make 26 bytes.
  std::memcpy(d.PLACE, place.c_str(), (place.size() + 1) * 2);
  d.DST = 1;
  d.DATE = 180;
  d.TIME = 870;
  d.SUN_RGB[0] = 1.0f, d.SUN_RGB[1] = 0.9f, d.SUN_RGB[2] = 0.8f;
  d.SKY_RGB[0] = 0.5f, d.SKY_RGB[1] = 0.6f, d.SKY_RGB[2] = 0.7f;
  d.SUN_CT0 = 5500.5f, d.SUN_CT1 = 2500;
  d.SKY_CT0 = 9000, d.SKY_CT1 = 4000;
  d.CLOUDY_CT = 6500;
  d.AZIMUTH = -1.5;
  d.ALTITUDE = 0.75;
  d.SUN_INTENSITY = 1.25f;
  d.SKY_INTENSITY = 120.5f;
}

// A file that cannot be opened gives an empty vector, so a missing file shows up in the caller as
// a mismatch with the expected bytes.
std::vector<unsigned char> file_bytes(const char16_t* path) {
  std::vector<unsigned char> bytes;
  FILE* f = _wfopen(path, u"rb");
  if (!f) return bytes;
  // An int keeps the byte 0xFF apart from EOF; a char could end the loop early.
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  fclose(f);
  return bytes;
}

// Binary mode keeps each line feed as written, and no byte-order mark is put in front. The ASSERT
// leaves only this helper, not the calling test, and compiles only because the function returns
// void.
void write_utf16(const char16_t* path, const std::u16string& text) {
  FILE* f = _wfopen(path, u"wb");
  ASSERT_NE(nullptr, f);
  for (char16_t c : text) u16fputc(c, f);
  fclose(f);
}

// Held as plain characters for legibility and widened by the test. Reals have six decimals,
// integers none, and the three colour channels are separated by tabs.
const char kExpected[] =
    "#OV3 SUNSKY\nFLAGS=6\nNORTH=0.123456\nCLOUDINESS=0.250000\nLATITUDE=0.830777\nLONGITUDE=-2.134464\n"
    "TIME ZONE=-480\nPLACE=Seattle, USA\nDST=1\nDATE=180\nTIME=870\nSUN RGB=1.000000\t0.900000\t0.800000\n"
    "SKY RGB=0.500000\t0.600000\t0.700000\nSUN CT0=5500.500000\nSUN CT1=2500.000000\nSKY CT0=9000.000000\n"
    "SKY CT1=4000.000000\nCLOUDY CT=6500.000000\nAZIMUTH=-1.500000\nALTITUDE=0.750000\nSUN INTENSITY=1.250000\n"
    "SKY INTENSITY=120.500000\n#END";

// Saves a known record, compares the file byte for byte, wipes the record, loads the file and
// compares field by field. The byte check pins the format itself, which a round trip alone would
// not.
TEST(SunSkyFile, SavesTheBlockAsLittleEndianUnitsAndLoadsItBack) {
  fill(working());
  // The name's extension gives way to ".su".
  ovw::script_file_answer(u"C:\\daylight.txt");
  ASSERT_EQ(1, ov_save_sunsky_file(nullptr));
  const std::vector<unsigned char> bytes = file_bytes(u"C:\\daylight.su");
  std::vector<unsigned char> expected;
  // Each ASCII character becomes its code followed by a zero byte, so '#' is 0x23 0x00. The loop
  // stops at the terminator, which therefore is not expected in the file.
  for (const char* p = kExpected; *p; ++p) expected.push_back(static_cast<unsigned char>(*p)), expected.push_back(0);
  EXPECT_EQ(expected, bytes);  // no byte-order mark, a line feed before each line, nothing after "#END"

  // Without the wipe, a load that skipped a field would still pass on the value left from fill().
  std::memset(&working(), 0, sizeof(_OV3_SUNSKY_DATA));
  ovw::script_file_answer(u"C:\\daylight.su");
  ASSERT_EQ(1, ov_load_sunsky_file(nullptr));
  _OV3_SUNSKY_DATA want;
  fill(want);
  const _OV3_SUNSKY_DATA& got = working();
  EXPECT_EQ(want.FLAGS, got.FLAGS);
  EXPECT_EQ(want.TIME_ZONE, got.TIME_ZONE);
  EXPECT_EQ(want.DST, got.DST);
  EXPECT_EQ(want.DATE, got.DATE);
  EXPECT_EQ(want.TIME, got.TIME);
  EXPECT_EQ(std::u16string(want.PLACE), std::u16string(got.PLACE));
  const double pairs[][2] = {{want.NORTH, got.NORTH},          {want.CLOUDINESS, got.CLOUDINESS},
                             {want.LATITUDE, got.LATITUDE},    {want.LONGITUDE, got.LONGITUDE},
                             {want.AZIMUTH, got.AZIMUTH},      {want.ALTITUDE, got.ALTITUDE},
                             {want.SUN_CT0, got.SUN_CT0},      {want.SUN_CT1, got.SUN_CT1},
                             {want.SKY_CT0, got.SKY_CT0},      {want.SKY_CT1, got.SKY_CT1},
                             {want.CLOUDY_CT, got.CLOUDY_CT},  {want.SUN_INTENSITY, got.SUN_INTENSITY},
                             {want.SKY_INTENSITY, got.SKY_INTENSITY}};
  // Rounding to six decimals moves a value by at most half of the last place, 0.0000005, which is
  // the tolerance here.
  for (const auto& p : pairs) EXPECT_NEAR(p[0], p[1], 5e-7);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(want.SUN_RGB[c], got.SUN_RGB[c], 5e-7);
    EXPECT_NEAR(want.SKY_RGB[c], got.SKY_RGB[c], 5e-7);
  }
}

// A return of 0 covers a wrong header, a cancelled dialog and a file that cannot be opened alike.
// The record is checked as well, since a refused load must not change it.
TEST(SunSkyFile, RefusesAFileWithoutTheHeaderAndCancelledDialogs) {
  fill(working());
  write_utf16(u"C:\\other.su", u"#OV3 ENVIRONMENT\nFLAGS=1\n#END");
  ovw::script_file_answer(u"C:\\other.su");
  EXPECT_EQ(0, ov_load_sunsky_file(nullptr));
  // The refused file says FLAGS=1, so the 6 from fill() proves that none of its lines were
  // applied.
  EXPECT_EQ(6, working().FLAGS);
  // The header followed by more text on its line is still the header.
  write_utf16(u"C:\\more.su", u"#OV3 SUNSKY version 3\nFLAGS=1\n#END");
  ovw::script_file_answer(u"C:\\more.su");
  EXPECT_EQ(1, ov_load_sunsky_file(nullptr));
  // The value changes from 6 to 1, so the lines after the longer header were really read.
  EXPECT_EQ(1, working().FLAGS);

  ovw::script_file_cancel();
  EXPECT_EQ(0, ov_load_sunsky_file(nullptr));
  ovw::script_file_cancel();
  EXPECT_EQ(0, ov_save_sunsky_file(nullptr));
  // A file that cannot be created reports failure.
  ovw::script_file_answer(u"C:\\no such folder\\sun.su");
  EXPECT_EQ(0, ov_save_sunsky_file(nullptr));
}

// The parser works on top of the current record: a line replaces its own field, and what is
// missing, empty or unknown leaves the earlier value. The text has no header because the parser
// starts with the lines after it.
TEST(SunSkyBlock, ParsesPartialReorderedAndForeignLines) {
  fill(working());
  write_utf16(u"C:\\block.txt",
              u"DATE=100.9\n"
              u"SUN RGB=0.5\t0.6\n"
              u"TIME ZONE=-300\n"
              u"UNKNOWN=7\n"
              u"PLACE=\n"
              u"FLAGS\n"
              u"#end\n"
              u"CLOUDINESS=0.75\n"
              u"DATE=1e300\n"
              u"#ENDING here\n"
              u"TIME=5\n");
  FILE* f = _wfopen(u"C:\\block.txt", u"rb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, ov_parse_sunsky_block(f));
  fclose(f);
  // A reference, not a copy, so the checks after the later parses below see their results too.
  const _OV3_SUNSKY_DATA& d = working();
  // DATE occurs twice and the later line wins; 1e300 does not fit an int and becomes the largest
  // one.
  EXPECT_EQ(2147483647, d.DATE);  // kept inside the field
  EXPECT_FLOAT_EQ(0.5f, d.SUN_RGB[0]);
  EXPECT_FLOAT_EQ(0.6f, d.SUN_RGB[1]);
  EXPECT_FLOAT_EQ(0.8f, d.SUN_RGB[2]);  // blue kept
  EXPECT_EQ(-300, d.TIME_ZONE);
  EXPECT_EQ(std::u16string(u"Seattle, USA"), std::u16string(d.PLACE));  // empty value: kept
  EXPECT_EQ(6, d.FLAGS);                                                  // no value: kept
  EXPECT_DOUBLE_EQ(0.75, d.CLOUDINESS);                                   // "#end" is not the end
  EXPECT_EQ(870, d.TIME);                                                 // after "#ENDING": not read

  // This text has no end line, so parsing stops at the end of the file. 100.9 gives 100, not 101,
  // as the fraction is dropped, and a tab ends the place name.
  write_utf16(u"C:\\date.txt", u"DATE=100.9\nPLACE=A very long place\tignored\n");
  f = _wfopen(u"C:\\date.txt", u"rb");
  ov_parse_sunsky_block(f);
  fclose(f);
  EXPECT_EQ(100, d.DATE);
  EXPECT_EQ(std::u16string(u"A very long place"), std::u16string(d.PLACE));

  // A place longer than the field is cut to 129 characters.
  write_utf16(u"C:\\long.txt", u"PLACE=" + std::u16string(200, u'x') + u"\n");
  f = _wfopen(u"C:\\long.txt", u"rb");
  ov_parse_sunsky_block(f);
  fclose(f);
  // Building the string from the field reads up to the terminator, so this also checks that the
  // cut name is still terminated.
  EXPECT_EQ(std::u16string(129, u'x'), std::u16string(d.PLACE));
}

}  // namespace

// The worker plug-in's AutoLISP texts and its cropping of the saved render buffer to a slice.
#include "ov4nr_slice.h"

#include "numbered_rows.h"
#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <nkt/bitmap.h>
#include <nkt/image_io.h>
#include <win32/gdi.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Checks the texts sent to the AutoLISP side and the cropping of a saved render buffer, both
// without a running host program. The literal and command tests compare exact strings, and show
// that a refused path leaves the caller's output untouched. The crop tests write a small bitmap
// whose rows are numbered in red, crop the file in place and read chosen rows back, so each red
// value tells which saved row landed there.
TEST(WorkerLisp, PathsAreStringLiteralsAndQuotesAreRefused) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    const char* literal;
  } const cases[] = {
      {"folder with spaces", "C:\\Render Jobs\\slice 1.bmp", true, "\"C:\\\\Render Jobs\\\\slice 1.bmp\""},
      {"line end, tab, return and escape", "a\nb\tc\rd\x1b", true, "\"a\\nb\\tc\\rd\\e\""},
      {"closing quote and parenthesis", "x\") (command \"_.quit", false, ""},
      {"a lone quote", "\"", false, ""},
      {"empty", "", true, "\"\""},
  };
  for (const Case& c : cases) {
    std::string literal = "unchanged";
    EXPECT_EQ(OV4NRLispString(c.text, literal), c.ok) << c.what;
    EXPECT_EQ(literal, c.ok ? std::string(c.literal) : std::string("unchanged")) << c.what;
  }
}

TEST(WorkerLisp, Commands) {
  EXPECT_EQ(OV4NRRenderSliceCommand(100, 199), "(internal_ov4_renderslice 100 199) ");
  std::string command;
  ASSERT_TRUE(OV4NRSaveImageCommand("C:\\Temp Dir\\ov4nr_temp.bmp", command));
  EXPECT_EQ(command, "(c:ov4_save_rt \"C:\\\\Temp Dir\\\\ov4nr_temp.bmp\") ");
  ASSERT_TRUE(OV4NRLoadRadiosityCommand("C:\\T\\OV4_NR\\J\\a b.rad", command));
  EXPECT_EQ(command, "(internal_ov4_loadradiosity \"C:\\\\T\\\\OV4_NR\\\\J\\\\a b.rad\") ");
  // A quote in the path would end the literal and let the rest run as another expression, so both
  // builders must refuse it and leave this value alone.
  command = "kept";
  EXPECT_FALSE(OV4NRLoadRadiosityCommand("C:\\T\\x\") (princ \"y.rad", command));
  EXPECT_FALSE(OV4NRSaveImageCommand("C:\\\"", command));
  EXPECT_EQ(command, "kept");
}

TEST(WorkerCrop, TakesTheSliceFromTheSixteenRowBand) {
  struct Case {
    int first, last, whole;
    int offset;
    const char* seen;  // width, height, red of the slice's first, second and last row
  } const cases[] = {
      {100, 199, 600, 0, "5 100 16 17 115"},  // 400 mod 16: rows 16 to 115 of 116
      {100, 194, 600, 5, "5 95 16 17 110"},   // 405 mod 16: the last 5 rows are left out
      {0, 115, 116, 0, "5 116 0 1 115"},      // the whole image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
    // The offset is the count of image rows below the slice, modulo 16: 600 - 1 - 194 is 405,
    // which leaves 5.
    EXPECT_EQ(OV4NRCropOffset(c.whole, c.last), c.offset);
    const std::string file = std::string(ov_test_sandbox()) + "/saved buffer.bmp";
    write_numbered_rows(file, 5, 116);
    ASSERT_TRUE(OV4NRCropImage(utf16_to_ansi(ovw_windows_path(file)).c_str(), c.first, c.last, c.whole));
    // Rows are counted within the cropped slice: for 100 to 194 the last is row 94, saved row 16 +
    // 94 = 110.
    EXPECT_EQ(identify(file, {0, 1, c.last - c.first}), c.seen);
  }
}

TEST(WorkerCrop, RowsThePictureDoesNotHaveAreWhiteAndAMissingFileFails) {
  const std::string file = std::string(ov_test_sandbox()) + "/short.bmp";
  write_numbered_rows(file, 3, 10);
  // 20 rows wanted from 10: the 10 saved rows fill the bottom of the slice, white above them.
  ASSERT_TRUE(OV4NRCropImage(utf16_to_ansi(ovw_windows_path(file)).c_str(), 0, 19, 20 + 16));
  // Slice rows 0 to 9 have no saved row and read 255; row 10 is saved row 0 and row 19 is saved
  // row 9.
  EXPECT_EQ(identify(file, {0, 9, 10, 19}), "3 20 255 255 0 9");
  EXPECT_FALSE(OV4NRCropImage(utf16_to_ansi(ovw_windows_path(file + ".none")).c_str(), 0, 9, 10));
}

}  // namespace

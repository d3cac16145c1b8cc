// Photometric data files: the three editions read to one table, symmetry folds, totals, and the
// damaged files the reader refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "ov3/light.h"
#include "ov_test_files.h"

namespace {

using ov_test::sandbox;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Widens one char to one UTF-16 unit without decoding, so it gives the right path only while
// sandbox paths stay ASCII.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The temporary stream closes at the end of the statement, so the file is complete before the
// reader opens it. Binary mode keeps the \r\n of the 1995 sample as written.
void write_file(const std::string& name, const std::string& text) {
  std::ofstream(sandbox(name), std::ios::binary) << text;
}

// Owns one table and frees it at scope end, so pass it by reference: a copy would free the same g
// twice. read() may be called repeatedly on one object, which the damaged-file test uses to see
// what a refused read leaves behind.
struct Distribution {
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  ~Distribution() { ov_free_goniometry(g); }
  int read(const std::string& name) { return ov_read_ies_file(wide(sandbox(name)).c_str(), g); }
};

// One luminaire: 3 vertical angles, 2 horizontal (0 and 90: quadrant symmetry).
const char kBody[] =
    "1 1000 1.0 3 2 1 1 0.5 0.5 0.1\n"
    "1.0 1.0 100\n"
    "0 45 90\n"
    "0 90\n"
    "200 150 20\n"
    "100 80 10\n";

// The numbers of kBody with commas as separators and the line breaks moved: the 3 vertical angles
// end one line and the 2 horizontal angles begin the next. The reader must therefore count values,
// not lines.
const char kSplitBody[] =
    "1,1000,1.0,3,\n"
    "  2 1 1 0.5 0.5 0.1\n"
    "1.0 1.0 100\n"
    "0, 45\n"
    "90\n"
    "0 90\n"
    "200\n"
    "150 20\n"
    "100,80,10\n";

// After the first 1 comes the number of pairs, 3, then three angles and three factors. The reader
// has to consume exactly these to find the start of the body that follows.
const char kTilt[] = "TILT=INCLUDE\n1\n3\n0 45 90\n1.0 0.9 0.8\n";

// The counts are asserted first because the loops index both tables by the counts of a. A failed
// ASSERT returns from this helper only; the calling test carries on. Rows are indexed horizontal
// angle first, then vertical.
void expect_same(const _OV3_GONIOMETRY* a, const _OV3_GONIOMETRY* b) {
  ASSERT_EQ(a->vertical_count, b->vertical_count);
  ASSERT_EQ(a->horizontal_count, b->horizontal_count);
  EXPECT_EQ(a->symmetry, b->symmetry);
  EXPECT_FLOAT_EQ(a->max_candela, b->max_candela);
  EXPECT_FLOAT_EQ(a->lumens, b->lumens);
  for (int i = 0; i < a->vertical_count; ++i) EXPECT_FLOAT_EQ(a->vertical_angles[i], b->vertical_angles[i]);
  for (int j = 0; j < a->horizontal_count; ++j) {
    EXPECT_FLOAT_EQ(a->horizontal_angles[j], b->horizontal_angles[j]);
    for (int i = 0; i < a->vertical_count; ++i) EXPECT_FLOAT_EQ(a->rows[j][i], b->rows[j][i]);
  }
}

TEST(IesFile, TheThreeEditionsReadToEqualTables) {
  write_file("1986.ies", std::string("a label line\nTILT=NONE\n") + kBody);
  write_file("1991.ies", std::string("IESNA91\n[TEST] one\n[MANUFAC] two\n") + kTilt + kSplitBody);
  write_file("1995.ies", std::string("IESNA:LM-63-1995\r\n[TEST] one\r\nTILT=NONE\r\n") + kBody);
  write_file("bare.ies", std::string("TILT=NONE\n") + kSplitBody);
  Distribution d1986, d1991, d1995, bare;
  ASSERT_EQ(1, d1986.read("1986.ies"));
  ASSERT_EQ(1, d1991.read("1991.ies"));
  ASSERT_EQ(1, d1995.read("1995.ies"));
  ASSERT_EQ(1, bare.read("bare.ies"));
  expect_same(d1986.g, d1991.g);
  expect_same(d1986.g, d1995.g);
  expect_same(d1986.g, bare.g);

  const _OV3_GONIOMETRY* g = d1986.g;
  EXPECT_EQ(2, g->symmetry);  // horizontal 0 to 90
  EXPECT_FLOAT_EQ(200.0f, g->max_candela);
  // Rows hold fractions of the maximum: 100 / 200 = 0.5. Angles are converted to radians, as the
  // next check shows.
  EXPECT_FLOAT_EQ(0.5f, g->rows[1][0]);
  EXPECT_FLOAT_EQ(static_cast<float>(90 * kDeg), g->vertical_angles[2]);
  // The first and last tabulated vertical angles read their own values; beyond them nothing.
  EXPECT_FLOAT_EQ(1.0f, static_cast<float>(ov_goniometry_candela(g, 0.0, 0.0)));
  EXPECT_FLOAT_EQ(0.1f, static_cast<float>(ov_goniometry_candela(g, 0.0, g->vertical_angles[2])));
  // One float step past 90 degrees already reads 0, so the cut-off is exact, with no tolerance
  // around the last angle.
  EXPECT_EQ(0.0, ov_goniometry_candela(g, 0.0, std::nextafter(g->vertical_angles[2], 4.0f)));
  // Quadrant folding: -60, 120 and -120 degrees read as 60.
  const double at60 = ov_goniometry_candela(g, 60 * kDeg, 30 * kDeg);
  // Without this a lookup that returned 0 everywhere would pass the comparisons below.
  EXPECT_GT(at60, 0.0);
  for (double h : {-60.0, 120.0, -120.0}) EXPECT_NEAR(at60, ov_goniometry_candela(g, h * kDeg, 30 * kDeg), 1e-6) << h;
}

// A table of n horizontal angles from `first` by `step` degrees; each row's values grow with its
// angle so that rows can be told apart.
std::string table(int n, double first, double step, double vertical_last = 180) {
  // With the default vertical_last the vertical angles are 0, 90 and 180.
  std::string s = "TILT=NONE\n1 1000 1.0 3 " + std::to_string(n) + " 1 1 0 0 0\n1.0 1.0 100\n0 " +
                  std::to_string(vertical_last / 2) + " " + std::to_string(vertical_last) + "\n";
  for (int j = 0; j < n; ++j) s += std::to_string(first + j * step) + " ";
  s += "\n";
  // Row j repeats 10 + j at its three vertical angles, so a lookup depends on the horizontal angle
  // alone. table(3, 0, 45) has rows 10, 11 and 12 at 0, 45 and 90 degrees.
  for (int j = 0; j < n; ++j) s += std::to_string(10 + j) + " " + std::to_string(10 + j) + " " + std::to_string(10 + j) + "\n";
  return s;
}

// Each case asks outside the tabulated range, or on the mirrored side, and expects the value of
// the angle it folds to. In the 90-270 table 300 mirrors to 540 - 300 = 240 and 30 to 180 - 30 =
// 150; in the full circle -170 becomes 190, between the rows at 180 and 225.
TEST(IesFile, HorizontalAnglesFoldIntoTheTable) {
  struct Case {
    const char* name;
    int n;
    double first, step;
    int symmetry;
    double asked, same_as;
  } cases[] = {
      {"90-270", 5, 90, 45, 4, 300, 240},
      {"90-270 front", 5, 90, 45, 4, 30, 150},
      {"0-360", 9, 0, 45, 0, -90, 270},
      {"0-360 between", 9, 0, 45, 0, -170, 190},
      {"0-180", 5, 0, 45, 3, -135, 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("fold.ies", table(c.n, c.first, c.step));
    Distribution d;
    ASSERT_EQ(1, d.read("fold.ies"));
    EXPECT_EQ(c.symmetry, d.g->symmetry);
    const double want = ov_goniometry_candela(d.g, c.same_as * kDeg, 60 * kDeg);
    EXPECT_GT(want, 0.0);
    EXPECT_NEAR(want, ov_goniometry_candela(d.g, c.asked * kDeg, 60 * kDeg), 1e-6);
  }
}

// The stored maximum is 50 x 2 x 1 = 100 candela, the 1.5 counting as 1. A uniform source gives 4
// pi lumens per candela, so the total is about 1257. With one horizontal angle, two unrelated
// azimuths must read alike.
TEST(IesFile, AUniformSphereGivesFourPiLumensPerCandela) {
  write_file("uniform.ies", "TILT=NONE\n1 1000 2.0 3 1 1 1 0 0 0\n1.5 1.0 100\n0 90 180\n0\n50 50 50\n");
  Distribution d;
  ASSERT_EQ(1, d.read("uniform.ies"));
  EXPECT_EQ(1, d.g->symmetry);
  // Multiplier 2, ballast capped at 1.
  EXPECT_FLOAT_EQ(100.0f, d.g->max_candela);
  EXPECT_NEAR(4 * kPi, d.g->lumens_per_max_cd, 0.01);
  EXPECT_NEAR(4 * kPi * 100.0, d.g->lumens, 1.0);
  EXPECT_NEAR(ov_goniometry_candela(d.g, 0.3, 1.0), ov_goniometry_candela(d.g, -2.5, 1.0), 1e-9);
}

TEST(IesFile, DamagedFilesLeaveTheDistributionUnchanged) {
  write_file("good.ies", table(3, 0, 45));
  // Ends just before the vertical and horizontal counts, so each case below starts with those two
  // numbers.
  const std::string head = "TILT=NONE\n1 1000 1.0 ";
  const struct {
    const char* name;
    std::string text;
  } bad[] = {
      {"no tilt line", "label\nlabel\n"},
      {"ends early", head + "3 2 1 1 0 0 0\n1 1 100\n0 45 90\n0 90\n1 2 3\n"},
      {"huge counts", head + "100000000 100000000 1 1 0 0 0\n1 1 100\n0 1\n"},
      {"more values than the file holds", head + "3000 3000 1 1 0 0 0\n1 1 100\n0 1\n"},
      {"zero counts", head + "0 1 1 1 0 0 0\n1 1 100\n\n0\n"},
      {"falling angles", head + "3 1 1 1 0 0 0\n1 1 100\n0 90 45\n0\n1 2 3\n"},
      {"repeated angle", head + "3 1 1 1 0 0 0\n1 1 100\n0 45 45\n0\n1 2 3\n"},
      {"no light", head + "3 1 1 1 0 0 0\n1 1 100\n0 45 90\n0\n0 0 0\n"},
      {"not a number", head + "3 1 1 1 0 0 0\n1 1 100\n0 abc 90\n0\n1 2 3\n"},
      {"empty line", head + "3 1 1 1 0 0 0\n\n0 45 90\n0\n1 2 3\n"},
      {"tilt pairs beyond the file", "TILT=INCLUDE\n1\n2000000000\n0 1\n"},
      {"tilt file elsewhere", "TILT=../good.ies\n" + table(3, 0, 45).substr(10)},
      {"tilt file missing", "TILT=nothing.tlt\n" + table(3, 0, 45).substr(10)},
  };
  Distribution d;
  // A good table must be in place first, since the loop checks that each refusal leaves it there.
  ASSERT_EQ(1, d.read("good.ies"));
  const float* angles = d.g->vertical_angles;
  const float lumens = d.g->lumens;
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    write_file("bad.ies", b.text);
    EXPECT_EQ(0, d.read("bad.ies"));
    // Comparing the pointer, not the angles, also catches a reader that replaced the block with an
    // equal one.
    EXPECT_EQ(angles, d.g->vertical_angles);
    EXPECT_EQ(lumens, d.g->lumens);
    EXPECT_EQ(3, d.g->horizontal_count);
  }
  EXPECT_EQ(0, d.read("missing.ies"));
}

// The tilt file holds the same data as kTilt without its first line, and is named relative to the
// data file.
TEST(IesFile, ATiltFileIsReadBesideTheDataFile) {
  write_file("lamp.tlt", "1\n3\n0 45 90\n1.0 0.9 0.8\n");
  // substr(10) drops the ten characters of "TILT=NONE\n", so the new tilt line takes their place.
  write_file("tilted.ies", "TILT=lamp.tlt\n" + table(3, 0, 45).substr(10));
  write_file("plain.ies", table(3, 0, 45));
  Distribution tilted, plain;
  ASSERT_EQ(1, tilted.read("tilted.ies"));
  ASSERT_EQ(1, plain.read("plain.ies"));
  // The tilt data are read, not applied.
  expect_same(plain.g, tilted.g);
}

}  // namespace

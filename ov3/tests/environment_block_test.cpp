// The "#OV3 ENVIRONMENT" block and ".en" files: the exact text as an outside converter reads it, a
// round trip, the reader's handling of short, odd and foreign lines, and failed writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <win32/files.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov_test_env.h"
#include "outside_tools.h"

namespace {

// Tests the text form of the environment settings by writing, reading and comparing one pair of
// global records. Every Records object points at that same pair and clears it when made and when
// destroyed, so a test starts from zeros and leaves nothing behind, but two of them in one test
// share their contents. The usual path is to fill the records, save them, clear them, load the
// file and compare. Other tests feed hand-written blocks to the reader, or pass the values on to a
// document.
struct Records {
  // Must stay declared before settings: members are initialised in order, and the call that sets
  // settings also fills in image, which a later initialiser would set back to null.
  _OV3_ENV_IMAGE* image = nullptr;
  _OV3_ENV_SETTINGS* settings = get_global_env_ptrs(&image);
  Records() { clear(); }
  ~Records() { clear(); }
  void clear() {
    // The owned strings are freed before the memset, which would otherwise wipe out the only
    // pointers to them.
    ov_free_environment_settings();
    std::memset(settings, 0, sizeof *settings);
    std::memset(image, 0, sizeof *image);
  }
  // Gives the fields mostly non-zero, differing values, so that a dropped or swapped key shows.
  // Call it on cleared records: the two names are assigned without freeing what was there before.
  void fill() {
    _OV3_ENV_SETTINGS& s = *settings;
    _OV3_ENV_IMAGE& m = *image;
    // Hexadecimal here, but the file holds decimal: 0x80F is written as FLAGS=2063.
    s.FLAGS = 0x80F;
    s.MODE = 3;
    const float c0[3] = {0.1f, 0.2f, 0.3f}, c1[3] = {0.4f, 0.5f, 0.6f}, c2[3] = {0.7f, 0.8f, 0.9f};
    std::memcpy(s.COLOR0, c0, sizeof c0);
    std::memcpy(s.COLOR1, c1, sizeof c1);
    std::memcpy(s.COLOR2, c2, sizeof c2);
    s.ANGLE0 = 0.523599, s.ANGLE1 = 0.261799, s.ANGLE2 = -0.1;
    s.FOG_TYPE = 2;
    s.FOG_COLOR[0] = 0.25f, s.FOG_COLOR[1] = 0.5f, s.FOG_COLOR[2] = 0.75f;
    s.FOG_DISTANCE = 1200.5;
    s.FOG_STRENGTH = 0.8f;
    s.GP_HEIGHT = -2.5;
    s.GP_MATERIAL = ov_dupestring(u"Grass Green");
    s.GP_LIBRARY = ov_dupestring(u"C:\\libs\\outdoor.mlib");
    s.CLOUD_FLAGS = 7;
    s.CU_COLOR[0] = s.CU_COLOR[1] = s.CU_COLOR[2] = 1.0f;
    s.CI_COLOR[0] = 0.9f, s.CI_COLOR[1] = 0.95f, s.CI_COLOR[2] = 1.0f;
    s.CI_DENSITY = 0.4f, s.CI_TRANSPARENCY = 0.1f, s.CI_HORIZON = 0.3f;
    s.CU_NUMBER = 120;
    s.CU_SCALE[0] = 1.5, s.CU_SCALE[1] = 1.25, s.CU_SCALE[2] = 0.75;
    s.CI_SCALE[0] = 2, s.CI_SCALE[1] = 3, s.CI_SCALE[2] = 4;
    s.CU_SCALE_V = 0.35f;
    s.CLOUD_ROTATION = 1.5f;
    s.CLOUD_SEED = 4711;
    s.CLOUD_OFFSET[0] = 0.125f, s.CLOUD_OFFSET[1] = -0.25f, s.CLOUD_OFFSET[2] = 0.0f;
    m.IMAGE_PROJECTION = 1;
    m.IMAGE_TILE_MODE = 2;
    m.IMAGE_FIT_VP = 1;
    m.IMAGE_OPACITY = 0.9f;
    std::u16string file = u"C:\\pictures\\sky dome.jpg";
    // Counts bytes: two for each UTF-16 unit, with one unit more for the terminator.
    std::memcpy(m.IMAGE_FILENAME, file.c_str(), (file.size() + 1) * 2);
    m.IMAGE_PLANAR_SCALE[0] = 1.0f, m.IMAGE_PLANAR_SCALE[1] = 0.5f;
    m.IMAGE_PLANAR_OFFSET[0] = 0.25f, m.IMAGE_PLANAR_OFFSET[1] = 0.125f;
    const double sph[4] = {1.570796, -0.2, 3.141593, 6.283185}, cyl[4] = {0.5, -0.5, 0.25, 1.5};
    std::memcpy(m.IMAGE_SPHERICAL_ANGLES, sph, sizeof sph);
    std::memcpy(m.IMAGE_CYLINDRICAL_ANGLES, cyl, sizeof cyl);
    m.MASK_TYPE = 1;
    m.MASK_FLAGS = 2;
    m.MASK_COLOR[0] = 0.0f, m.MASK_COLOR[1] = 1.0f, m.MASK_COLOR[2] = 0.0f;
    m.MASK_RANGE = 0.2f;
    m.MASK_BLUR = 0.05f;
  }
};

// The exact text that fill() must lead to. Key order, six decimals, tabs between components and
// the lack of a newline after "#END" all count. Keys are spelled with spaces, except CLOUD_OFFSET,
// which has an underscore.
const char kExpected[] =
    "#OV3 ENVIRONMENT\nFLAGS=2063\nMODE=3\nCOLOR0=0.100000\t0.200000\t0.300000\nCOLOR1=0.400000\t0.500000\t0.600000\n"
    "COLOR2=0.700000\t0.800000\t0.900000\nANGLE0=0.523599\nANGLE1=0.261799\nANGLE2=-0.100000\nFOG TYPE=2\n"
    "FOG COLOR=0.250000\t0.500000\t0.750000\nFOG DISTANCE=1200.500000\nFOG STRENGTH=0.800000\nGP HEIGHT=-2.500000\n"
    "GP MATERIAL=Grass Green\nGP LIBRARY=C:\\libs\\outdoor.mlib\nCLOUD FLAGS=7\nCU COLOR=1.000000\t1.000000\t1.000000\n"
    "CI COLOR=0.900000\t0.950000\t1.000000\nCI DENSITY=0.400000\nCI TRANSPARENCY=0.100000\nCI HORIZON=0.300000\n"
    "CU NUMBER=120\nCU SCALE=1.500000\t1.250000\t0.750000\nCI SCALE=2.000000\t3.000000\t4.000000\nCU SCALE V=0.350000\n"
    "CLOUD ROTATION=1.500000\nCLOUD SEED=4711\nCLOUD_OFFSET=0.125000\t-0.250000\t0.000000\nIMAGE PROJECTION=1\n"
    "IMAGE TILE MODE=2\nIMAGE FIT VP=1\nIMAGE OPACITY=0.900000\nIMAGE FILENAME=C:\\pictures\\sky dome.jpg\n"
    "IMAGE PLANAR SCALE=1.000000\t0.500000\nIMAGE PLANAR OFFSET=0.250000\t0.125000\n"
    "IMAGE SPHERICAL ANGLES=1.570796\t-0.200000\t3.141593\t6.283185\n"
    "IMAGE CYLINDRICAL ANGLES=0.500000\t-0.500000\t0.250000\t1.500000\nMASK TYPE=1\nMASK FLAGS=2\n"
    "MASK COLOR=0.000000\t1.000000\t0.000000\nMASK RANGE=0.200000\nMASK BLUR=0.050000\n#END";

// A file of UTF-16 units in the sandbox; its Windows name.
std::u16string write_units(const std::string& name, const std::string& text) {
  const std::string path = std::string(ov_test_sandbox()) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(nullptr, f);
  // Each character becomes its own byte and then a zero byte, which is little-endian UTF-16 for
  // ASCII text only. No byte order mark is written.
  for (char c : text) std::fputc(c, f), std::fputc(0, f);
  std::fclose(f);
  return ovw_windows_path(path);
}

// Reads the lines of a block given as UTF-8 text (ASCII here) through a stream of UTF-16 units.
void read_block(const std::string& text) {
  // The stream reads straight from this buffer, so the string has to outlive it.
  std::string units;
  for (char c : text) units += c, units += '\0';
  FILE* f = fmemopen(units.data(), units.size(), "rb");
  ASSERT_NE(nullptr, f);
  // The reader must report success for every block given here, malformed lines included.
  EXPECT_EQ(1, ov_read_environment_block(f, 0));
  std::fclose(f);
}

}  // namespace

TEST(EnvironmentFile, SavedTextIsExactAndReadsBackToSixDecimals) {
  Records r;
  r.fill();
  ovw::script_file_answer(u"C:\\outdoor.txt");  // the extension gives way to ".en"
  ASSERT_EQ(1, ov_save_environment_file(nullptr));
  const std::string host = ovw_host_path(u"C:\\outdoor.en");
  int status = -1;
  // An outside decoder reads the file, so an error shared by the writer and the reader cannot
  // hide. Told the byte order, iconv would pass a byte order mark through as a character, so the
  // comparison also shows that there is none.
  const std::string text = ov_test_run("iconv -f UTF-16LE -t UTF-8 '" + host + "'", &status);
  ASSERT_EQ(0, status) << text;
  EXPECT_EQ(std::string(kExpected), text);
  int keys = 0;
  // The header and the 42 keys end in a newline and "#END" does not: 43 newlines, less the
  // header's, leave 42.
  for (char c : text) keys += c == '\n';
  EXPECT_EQ(42, keys - 1);  // lines between the header and "#END"

  // This is the same global pair as r, so making it clears the values just saved and fill() sets
  // them anew.
  Records want;
  want.fill();
  _OV3_ENV_SETTINGS s_want = *want.settings;
  _OV3_ENV_IMAGE m_want = *want.image;
  // The copied structures share their name pointers with the records, and the clear below frees
  // those strings. The copies drop the pointers and the text is kept in strings of its own.
  s_want.GP_MATERIAL = s_want.GP_LIBRARY = nullptr;
  std::u16string material = want.settings->GP_MATERIAL, library = want.settings->GP_LIBRARY;
  // Loading has to start from zeros, or a key that the reader skipped would still hold the right
  // value.
  want.clear();
  ovw::script_file_answer(u"C:\\outdoor.en");
  ASSERT_EQ(1, ov_load_environment_file(nullptr));
  const _OV3_ENV_SETTINGS& s = *r.settings;
  const _OV3_ENV_IMAGE& m = *r.image;
  EXPECT_EQ(material, s.GP_MATERIAL);
  EXPECT_EQ(library, s.GP_LIBRARY);
  EXPECT_EQ(s_want.FLAGS, s.FLAGS);
  EXPECT_EQ(s_want.MODE, s.MODE);
  EXPECT_EQ(s_want.CLOUD_SEED, s.CLOUD_SEED);
  EXPECT_EQ(s_want.CU_NUMBER, s.CU_NUMBER);
  EXPECT_EQ(s_want.FOG_TYPE, s.FOG_TYPE);
  EXPECT_EQ(s_want.CLOUD_FLAGS, s.CLOUD_FLAGS);
  // Six decimals can shift a value by up to 0.0000005, so the comparisons allow 0.000001, which
  // leaves room for float rounding too.
  for (int k = 0; k < 3; ++k) {
    // The first pair fixes the element type for the whole list, which is why float and double
    // fields are compared in separate loops.
    for (auto [a, b] : {std::pair{s_want.COLOR0[k], s.COLOR0[k]}, {s_want.COLOR1[k], s.COLOR1[k]},
                        {s_want.COLOR2[k], s.COLOR2[k]}, {s_want.FOG_COLOR[k], s.FOG_COLOR[k]},
                        {s_want.CU_COLOR[k], s.CU_COLOR[k]}, {s_want.CI_COLOR[k], s.CI_COLOR[k]},
                        {s_want.CLOUD_OFFSET[k], s.CLOUD_OFFSET[k]}, {m_want.MASK_COLOR[k], m.MASK_COLOR[k]}})
      EXPECT_NEAR(a, b, 1e-6) << k;
    EXPECT_NEAR(s_want.CU_SCALE[k], s.CU_SCALE[k], 1e-6);
    EXPECT_NEAR(s_want.CI_SCALE[k], s.CI_SCALE[k], 1e-6);
  }
  for (auto [a, b] : {std::pair{s_want.ANGLE0, s.ANGLE0}, {s_want.ANGLE1, s.ANGLE1}, {s_want.ANGLE2, s.ANGLE2},
                      {s_want.FOG_DISTANCE, s.FOG_DISTANCE}, {s_want.GP_HEIGHT, s.GP_HEIGHT}})
    EXPECT_NEAR(a, b, 1e-6);
  for (auto [a, b] : {std::pair{s_want.FOG_STRENGTH, s.FOG_STRENGTH}, {s_want.CI_DENSITY, s.CI_DENSITY},
                      {s_want.CI_TRANSPARENCY, s.CI_TRANSPARENCY}, {s_want.CI_HORIZON, s.CI_HORIZON},
                      {s_want.CU_SCALE_V, s.CU_SCALE_V}, {s_want.CLOUD_ROTATION, s.CLOUD_ROTATION},
                      {m_want.IMAGE_OPACITY, m.IMAGE_OPACITY}, {m_want.MASK_RANGE, m.MASK_RANGE},
                      {m_want.MASK_BLUR, m.MASK_BLUR}})
    EXPECT_NEAR(a, b, 1e-6);
  EXPECT_EQ(m_want.IMAGE_PROJECTION, m.IMAGE_PROJECTION);
  EXPECT_EQ(m_want.IMAGE_TILE_MODE, m.IMAGE_TILE_MODE);
  EXPECT_EQ(m_want.IMAGE_FIT_VP, m.IMAGE_FIT_VP);
  EXPECT_EQ(m_want.MASK_TYPE, m.MASK_TYPE);
  EXPECT_EQ(m_want.MASK_FLAGS, m.MASK_FLAGS);
  EXPECT_EQ(std::u16string(m_want.IMAGE_FILENAME), std::u16string(m.IMAGE_FILENAME));
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(m_want.IMAGE_PLANAR_SCALE[k], m.IMAGE_PLANAR_SCALE[k], 1e-6);
    EXPECT_NEAR(m_want.IMAGE_PLANAR_OFFSET[k], m.IMAGE_PLANAR_OFFSET[k], 1e-6);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(m_want.IMAGE_SPHERICAL_ANGLES[k], m.IMAGE_SPHERICAL_ANGLES[k], 1e-6);
    EXPECT_NEAR(m_want.IMAGE_CYLINDRICAL_ANGLES[k], m.IMAGE_CYLINDRICAL_ANGLES[k], 1e-6);
  }
}

// Only "#OV3 ENVIRO" is compared. "#OV3 ENVIRXNMENT" fails on the eleventh character itself, while
// any text may follow those eleven.
TEST(EnvironmentFile, TheFirstElevenCharactersDecide) {
  Records r;
  struct Case {
    const char* first;
    int want;
  } cases[] = {
      {"#OV3 ENVIRONMENT", 1},
      {"#OV3 ENVIRONMENT and more", 1},
      {"#OV3 ENVIROXYZ", 1},  // differs only after the eleventh character
      {"#OV3 ENVIRXNMENT", 0},
      {"#OV3 SUNSKY", 0},
  };
  for (const Case& c : cases) {
    r.clear();
    // 9 is neither the file's 2 nor the cleared 0, so finding it afterwards proves that a refused
    // file changed nothing.
    r.settings->MODE = 9;
    const std::u16string name = write_units("probe.en", std::string(c.first) + "\nMODE=2\n#END");
    ovw::script_file_answer(name);
    EXPECT_EQ(c.want, ov_load_environment_file(nullptr)) << c.first;
    EXPECT_EQ(c.want ? 2 : 9, r.settings->MODE) << c.first;
  }
  // A cancelled file dialog and a file that cannot be created both come back as 0.
  ovw::script_file_cancel();
  EXPECT_EQ(0, ov_load_environment_file(nullptr));
  ovw::script_file_answer(u"C:\\no such folder\\x.en");
  EXPECT_EQ(0, ov_save_environment_file(nullptr));
  ovw::script_clear();
}

TEST(EnvironmentBlock, ShortOddAndForeignLines) {
  Records r;
  // Set beforehand to show what a short or unknown line leaves alone: COLOR1=0.5 replaces the
  // first component and keeps 0.7 and 0.8.
  r.settings->COLOR1[1] = 0.7f;
  r.settings->COLOR1[2] = 0.8f;
  r.settings->CU_SCALE[0] = 5.0;
  r.settings->MODE = 2;
  read_block(
      "#OV3 ENVIRONMENT\nCOLOR1=0.5\nFLAGS=2049.9\nCU NUMBER=-7.8\nIMAGE FILENAME=C:\\a=b.jpg\nCU SCALE V=0.25\n"
      "mode=3\nNONSENSE=1\n\n=\nGP HEIGHT=abc\nMODE\nCLOUD SEED=1e12\n");  // no "#END": read to the end
  EXPECT_EQ(0.5f, r.settings->COLOR1[0]);
  EXPECT_EQ(0.7f, r.settings->COLOR1[1]);
  EXPECT_EQ(0.8f, r.settings->COLOR1[2]);
  // Whole-number fields accept a fraction and cut it off: 2049.9 becomes 2049.
  EXPECT_EQ(2049, r.settings->FLAGS);
  EXPECT_EQ(0, r.settings->CU_NUMBER);  // held to the dialog's 0..10000
  // The value ends at a second equals sign, so C:\a=b.jpg is read as C:\a.
  EXPECT_EQ(std::u16string(u"C:\\a"), std::u16string(r.image->IMAGE_FILENAME));
  EXPECT_EQ(0.25f, r.settings->CU_SCALE_V);
  // "CU SCALE V" begins with "CU SCALE", so keys must be matched whole: a match on the beginning
  // would have put 0.25 here.
  EXPECT_EQ(5.0, r.settings->CU_SCALE[0]);
  EXPECT_EQ(2, r.settings->MODE);  // keys are case-sensitive; no value keeps the field
  EXPECT_EQ(0.0, r.settings->GP_HEIGHT);
  // 1e12 does not fit an int and is held to the largest one. Converting it directly would be
  // undefined in C++.
  EXPECT_EQ(2147483647, r.settings->CLOUD_SEED);
  read_block("CU NUMBER=2000000000\n");  // a cloud each would exhaust the memory
  EXPECT_EQ(10000, r.settings->CU_NUMBER);
  // Lines after "#END" are the host's.
  read_block("MODE=1\n#END\nMODE=3\n");
  EXPECT_EQ(1, r.settings->MODE);
  // A file name longer than the field is cut to it.
  read_block("IMAGE FILENAME=" + std::string(400, 'x') + "\n");
  // The cut text is still terminated, since its length is found by searching for the zero: 261 of
  // the 400 characters remain.
  EXPECT_EQ(261u, std::u16string(r.image->IMAGE_FILENAME).size());
}

TEST(EnvironmentBlock, ReadingTwiceAndStoringKeepsEachOwnersStrings) {
  Records r;
  _OV3_DOCUMENT* doc = ov_open_document();
  read_block("GP MATERIAL=Gravel\nGP LIBRARY=one.mlib\n");
  // The second block replaces names that the first one allocated, so the reader has to deal with
  // strings already in the record.
  read_block("GP MATERIAL=Sand\nGP LIBRARY=two.mlib\n");
  ASSERT_EQ(1, store_environment_info(doc));
  // Replaces the record's material after the document has taken its values. The document must hold
  // a copy of its own, or "Sand" would have changed or gone with the record's string.
  read_block("GP MATERIAL=Clay\n");
  EXPECT_EQ(std::u16string(u"Sand"), doc->ground_material);
  EXPECT_EQ(std::u16string(u"Clay"), r.settings->GP_MATERIAL);
  // This block had no GP LIBRARY line, and storing did not take the string away from the record,
  // so the earlier name is still there.
  EXPECT_EQ(std::u16string(u"two.mlib"), r.settings->GP_LIBRARY);
  // The writer leaves out a missing name and the reader then keeps what the record had.
  ov_free(r.settings->GP_LIBRARY);
  // Nulled after the free, so that the writer sees a missing name and not a dangling pointer.
  r.settings->GP_LIBRARY = nullptr;
  FILE* f = std::tmpfile();
  ASSERT_EQ(1, ov_write_environment_block(f));
  std::rewind(f);
  // Set only after the block was written, so this name cannot have come from the file.
  r.settings->GP_LIBRARY = ov_dupestring(u"kept.mlib");
  ov_read_environment_block(f, 0);
  std::fclose(f);
  EXPECT_EQ(std::u16string(u"kept.mlib"), r.settings->GP_LIBRARY);
  ov_close_document(doc);
}

TEST(EnvironmentBlock, AFailedWriteIsReported) {
  Records r;
  const std::string path = std::string(ov_test_sandbox()) + "/readonly.en";
  // Creates an empty file first, because opening for reading fails if there is none.
  std::fclose(std::fopen(path.c_str(), "wb"));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  // A stream opened for reading refuses every write, which stands for any failing output, and the
  // writer must return 0 for it.
  EXPECT_EQ(0, ov_write_environment_block(f));
  std::fclose(f);
  // The host's own settings file: the block follows what the host wrote, and a document's values go in.
  _OV3_DOCUMENT* doc = ov_open_document();
  doc->environment.color_mode = 2;
  doc->env_flags = 0x8;
  FILE* out = std::tmpfile();
  ASSERT_EQ(1, save_environment_config_info(out, doc));
  // Besides going back to the start, this is the repositioning that C requires between writing to
  // a stream and reading from it.
  std::rewind(out);
  // A fresh document starts with color_mode 0, so the 2 found below must have travelled from the
  // first document through the file.
  _OV3_DOCUMENT* other = ov_open_document();
  ASSERT_EQ(1, ov_read_environment_config_info(out, other));
  std::fclose(out);
  EXPECT_EQ(2, other->environment.color_mode);
  EXPECT_EQ(0x8, other->env_flags);
  ov_close_document(doc);
  ov_close_document(other);
}

// The module as the UI plug-in loads it in a host process, with a scripted palette: the drawing's
// rows, a resolution of 40000 typed and read back, the refresh the plug-in asks for through the
// AutoLISP function, and none for an id no row has.
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "OpmTable.h"
#include "ov_test_programs.h"

#include <browser2/OV4.h>
#include <nkt/registry.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace acadtest;

TEST(PaletteInCadHost, TheUiPlugInsModuleShowsWritesAndRefreshesRows) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk", 1);
  std::vector<std::string> args{CADHOST, "--test-clock", "--open", OV_EMPTY_DRAWING};
  for (const char* module : {"/libov4_r18.so", "/libov4_UI18.so"})
    args.insert(args.end(), {"--load", std::string(OV3_INSTALL_TREE_DIR) + module});
  args.insert(args.end(), {"--load", PALETTE_PROBE});
  // Row 15 of the drawing is the resolution width.
  for (const char* e : {"(opmprobe_show)", "(opmprobe_set 15 40000)", "(opmprobe_changed)", "(c:ov4_opm_refresh 1301)",
                        "(opmprobe_changed)", "(c:ov4_opm_refresh 1299)", "(opmprobe_changed)", "(opmprobe_show)"})
    args.insert(args.end(), {"--eval", e});
  args.emplace_back("--exit");
  int status = -1;
  const std::string out = ov_test_exec(args, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("Couldn't load ov4_opm18.arx"), std::string::npos) << out;
  EXPECT_NE(out.find("row 26: "), std::string::npos) << out;  // 27 drawing rows
  EXPECT_EQ(out.find("row 27: "), std::string::npos) << out;
  EXPECT_NE(out.find("probe: set 00000000\n"), std::string::npos) << out;
  const size_t refresh = out.find("(c:ov4_opm_refresh 1301)");
  ASSERT_NE(refresh, std::string::npos) << out;
  EXPECT_NE(out.find("probe: 1 changed\n"), std::string::npos) << out;  // the set, then the refresh
  EXPECT_NE(out.find("probe: 1 changed\n", refresh), std::string::npos) << out;
  EXPECT_NE(out.find("probe: 0 changed\n", refresh), std::string::npos) << out;
  const size_t row15 = out.find("row 15: ", refresh);
  ASSERT_NE(row15, std::string::npos) << out;
  const std::string line = out.substr(row15, out.find('\n', row15) - row15);
  EXPECT_EQ(line.substr(line.find('|')), "|1|0|40000") << line;  // enabled, writable, whole
}

// The sample drawing's point light in the host, through the palette: the light's own rows and every
// entity's in the module's order, its radius enabled, its length and width not, and of the three
// output rows only the one of its brightness type.
TEST(PaletteInCadHost, APointLightShowsItsRowsInTheTablesOrder) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk", 1);
  std::vector<std::string> args{CADHOST, "--test-clock", "--open", std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf"};
  for (const char* module : {"/libov4_r18.so", "/libov4_UI18.so"})
    args.insert(args.end(), {"--load", std::string(OV3_INSTALL_TREE_DIR) + module});
  args.insert(args.end(), {"--load", PALETTE_PROBE, "--eval", "(setq lights (ssget \"X\" '((0 . \"INSERT\") (2 . \"OV3_LT_POINT\"))))",
                           "--eval", "(opmprobe_show (ssname lights 0))", "--exit"});
  int status = -1;
  const std::string out = ov_test_exec(args, &status);
  ASSERT_EQ(status, 0) << out;
  // The rows the module adds for a block reference and for every entity, in its start order.
  std::vector<int> names;
  for (const char* cls : {"AcDbBlockReference", "AcDbEntity"})
    for (size_t i = 0; i < kOpmStartCount; ++i) {
      const OpmPropertyDef* d = OpmFindProperty(kOpmStartOrder[i].id);
      if (utf16_to_utf8(kOpmCategories[OpmCategoryOfText(d->categoryText)].className) == cls) names.push_back(d->nameId);
    }
  // Each shown row: enabled and read-only, by its place.
  std::vector<std::string> shown;
  for (size_t at = out.find("row "); at != std::string::npos; at = out.find("row ", at + 1)) {
    const std::string line = out.substr(at, out.find('\n', at) - at);
    const size_t bar = line.find('|');
    if (bar != std::string::npos) shown.push_back(line.substr(bar + 1, 3));
  }
  ASSERT_EQ(shown.size(), names.size()) << out;
  auto enabled = [&](int nameId, int nth = 0) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == nameId && nth-- == 0) return shown[i][0] == '1';
    ADD_FAILURE() << "no row " << nameId;
    return false;
  };
  EXPECT_TRUE(enabled(1114));   // radius
  EXPECT_FALSE(enabled(1116));  // length
  EXPECT_FALSE(enabled(1115));  // width
  EXPECT_FALSE(enabled(1123));  // the spot angles
  int outputs = 0;
  for (int nth = 0; nth < 3; ++nth) outputs += enabled(1118, nth);
  EXPECT_EQ(outputs, 1) << out;
}

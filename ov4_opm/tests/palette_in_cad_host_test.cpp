// The module as the UI plug-in loads it in a host process, with a scripted palette: the drawing's
// rows, a resolution of 40000 typed and read back, the refresh the plug-in asks for through the
// AutoLISP function, and none for an id no row has.
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"

#include <browser2/OV4.h>
#include <nkt/registry.h>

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

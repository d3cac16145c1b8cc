// The product's options page in a host process: the render host and the plug-in loaded into the
// headless host over an empty drawing, the person's answers from a file. The registry is the
// test's, shared with the host, and read back after the host ended.
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"

#include <nkt/registry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace acadtest;

namespace {

const WCHAR* const kSettings = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
const WCHAR* const kCameras = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\Cameras";
const WCHAR* const kLibraryPaths = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";
const WCHAR* const kLibrarySettings = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings";

std::string run_host(const std::string& script, const std::string& answers) {
  write_file(temp_path("options_script.scr"), script);
  write_file(temp_path("options_answers.txt"), answers);
  std::vector<std::string> args{CADHOST, "--test-clock", "--open", OV_EMPTY_DRAWING};
  for (const char* module : {"/libov4_r18.so", "/libov4_UI18.so"})
    args.insert(args.end(), {"--load", std::string(OV3_INSTALL_TREE_DIR) + module});
  args.insert(args.end(), {"--answers", temp_path("options_answers.txt"), "--script", temp_path("options_script.scr"),
                           "--exit"});
  int status = -1;
  const std::string out = ov_test_exec(args, &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

void install() {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
  reg.WriteDWORD(HKEY_CURRENT_USER, kSettings, u"ScaleDontAsk", 1);
  reg.WriteDWORD(HKEY_CURRENT_USER, kSettings, u"DefaultUnitsType", 0);
}

DWORD dword(const WCHAR* key, const WCHAR* name, bool* present = nullptr) {
  DWORD v = 0xDEADBEEF;
  const bool there = CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, key, name, v);
  if (present) *present = there;
  return v;
}

std::u16string text(const WCHAR* key, const WCHAR* name) {
  CNKTString v(u"<absent>");
  CNKTRegistry().ReadString(HKEY_CURRENT_USER, key, name, v);
  return std::u16string(v.Wide());
}

}  // namespace

// OPTIONS with the product's tab chosen and Cancel pressed: the page's values exist with its
// defaults, and the path list written when the person switched lists is put back.
TEST(OptionsInCadHost, CancelLeavesTheDefaultsAndPutsThePathsBack) {
  install();
  CNKTRegistry reg;
  for (const WCHAR* name : {u"PaperUnits", u"UseRenderFinishedSound", u"ViewModeOthers", u"SaveContentWithDwg"})
    reg.DeleteValue(HKEY_CURRENT_USER, kSettings, name);
  reg.DeleteValue(HKEY_CURRENT_USER, kLibrarySettings, u"PlantPreviewBackground");
  reg.WriteString(HKEY_CURRENT_USER, kLibraryPaths, u"LIBRARY", u"C:\\Lib");
  reg.DeleteValue(HKEY_CURRENT_USER, kLibraryPaths, u"SEARCH");
  const std::string out = run_host("OPTIONS\n", "choose 12320 Orvista\nchoose 8103 Search paths\nclick 2\n");
  EXPECT_EQ(dword(kSettings, u"PaperUnits"), 0u) << out;
  EXPECT_EQ(dword(kSettings, u"UseRenderFinishedSound"), 0u);
  EXPECT_EQ(dword(kSettings, u"ViewModeOthers"), 5u);
  EXPECT_EQ(dword(kSettings, u"SaveContentWithDwg"), 1u);
  EXPECT_EQ(dword(kLibrarySettings, u"PlantPreviewBackground"), 0x00FFFFE0u);
  EXPECT_EQ(text(kLibraryPaths, u"LIBRARY"), u"C:\\Lib");
  EXPECT_EQ(text(kLibraryPaths, u"SEARCH"), u"");
}

// The product's options command brings its tab to the front once the host's tabs are there: a
// click at a place of the page reaches its check box only when the page shows.
TEST(OptionsInCadHost, TheOptionsCommandBringsTheProductsTabForward) {
  install();
  CNKTRegistry reg;
  reg.WriteDWORD(HKEY_CURRENT_USER, kCameras, u"AlwaysExpandCameras", 0);
  std::string out = run_host("ov4_options\n", "wait 100\npointer-click 8301 4,4\nclick 1\n");
  EXPECT_EQ(dword(kCameras, u"AlwaysExpandCameras"), 1u) << out;
  // Without the product's command the host shows its first tab: the click reaches no box.
  reg.WriteDWORD(HKEY_CURRENT_USER, kCameras, u"AlwaysExpandCameras", 0);
  out = run_host("OPTIONS\n", "wait 100\npointer-click 8301 4,4\nclick 1\n");
  EXPECT_EQ(dword(kCameras, u"AlwaysExpandCameras"), 0u) << out;
}

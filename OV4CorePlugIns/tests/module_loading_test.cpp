// The core effects module as a host meets it: found by the framework's folder walk in the staged
// installation (or a copy of it), its glare listed and run, its texts from the language files
// beside it, and its warnings when those are missing.
#include <gtest/gtest.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/user.h>

#include "ov_test_files.h"
#include "ov_test_window.h"
#include "test_image.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_pep::TestHost;
using test_pep::TestImage;

const GUID kGlare = {0xABA92E95, 0xA35B, 0x4ADA, {0xBB, 0x39, 0xFF, 0x5B, 0x37, 0x33, 0xE9, 0x14}};

std::string win_ansi(const std::string& host) {
  std::string out;
  for (char16_t c : ovw_windows_path(host)) out.push_back(char(c));
  return out;
}

// The first effect the manager lists, with its name.
std::u16string first_effect(const COV4PlugInManager& manager, GUID& id) {
  WCHAR name[64] = {};
  manager.ResetPlugInCounter();
  if (!manager.GetNextPlugIn(id, name, 63)) return u"<none>";
  return name;
}

TEST(CoreModule, TheStagedModuleListsGlareInTheHostsLanguageOrEnglish) {
  ovw::msgbox_clear();
  ASSERT_TRUE(COV4PlugInManager::LoadPlugInDLLs(win_ansi(OV4PEP_INSTALL_ROOT).c_str()));
  TestImage image(64, 64);
  for (int y = 31; y <= 33; ++y)
    for (int x = 31; x <= 33; ++x) image.set(x, y, 255, 255, 255);
  TestHost host;
  host.locale = 1031;  // German: only the English files are there
  COV4PlugInManager manager;
  ASSERT_TRUE(manager.Initialize(&image, &host));
  GUID id{};
  EXPECT_EQ(first_effect(manager, id), u"Glare");
  EXPECT_TRUE(test_pep::same_guid(id, kGlare));
  WCHAR next[64];
  EXPECT_FALSE(manager.GetNextPlugIn(id, next, 63));  // the module holds no other effect yet
  EXPECT_TRUE(ovw::msgbox_log().empty());

  const std::vector<unsigned char> before = image.bits;
  ASSERT_TRUE(manager.EnablePlugIn(kGlare, true));
  EXPECT_TRUE(manager.ProcessImage());
  EXPECT_NE(image.bits, before);
  char state[200] = {};
  ULONG length = sizeof state;
  ASSERT_TRUE(manager.WriteState(kGlare, state, length));
  EXPECT_EQ(length, 133u);
}

TEST(CoreModule, WithoutLanguageFilesTextsAreUnknownAndEveryResourceLookupWarns) {
  ovw::msgbox_clear();
  const std::string folder = ov_test::host("effects");
  fs::create_directories(folder + "/Languages");
  fs::copy_file(std::string(OV4PEP_INSTALL_ROOT) + "/OV4CorePlugIns.pep", folder + "/OV4CorePlugIns.pep");
  ASSERT_TRUE(COV4PlugInManager::LoadPlugInDLLs("C:\\effects"));
  TestImage image(8, 8);
  TestHost host;
  COV4PlugInManager manager;
  ASSERT_TRUE(manager.Initialize(&image, &host));
  GUID id{};
  EXPECT_EQ(first_effect(manager, id), u"???");
  EXPECT_TRUE(ovw::msgbox_log().empty());  // a missing table is no message

  // The table arrives: the next lookup finds it.
  fs::copy_file(std::string(OV4PEP_INSTALL_ROOT) + "/Languages/OV4PEP_1033.xml", folder + "/Languages/OV4PEP_1033.xml");
  EXPECT_EQ(first_effect(manager, id), u"Glare");

  // No resource module: each attempt to show the dialog warns once and gives up.
  HWND owner = ov_test_owner_window(u"CoreModuleOwner", DefWindowProcW, WS_OVERLAPPEDWINDOW, 300, 200);
  EXPECT_FALSE(manager.DisplayOptions(kGlare, owner));
  EXPECT_FALSE(manager.DisplayOptions(kGlare, owner));
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, u"The language resources of the post effects could not be loaded.");
    EXPECT_EQ(box.caption, u"Post Effects");
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_EQ(box.owner, nullptr);
  }
  EXPECT_FALSE(manager.DisplayOptions(kGlare, nullptr));
  DestroyWindow(owner);
}

}  // namespace

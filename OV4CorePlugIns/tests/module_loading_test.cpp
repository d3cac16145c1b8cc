// The core effects module as a host meets it: found by the framework's folder walk in the staged
// installation (or a copy of it), its four effects listed in order and its glare run, its texts from
// the language files beside it, and its warnings when those are missing.
#include <gtest/gtest.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/gdi.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include "ov_test_files.h"
#include "ov_test_window.h"
#include "png_picture.h"
#include "test_image.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_pep::TestHost;
using test_pep::TestImage;

const GUID kGlare = {0xABA92E95, 0xA35B, 0x4ADA, {0xBB, 0x39, 0xFF, 0x5B, 0x37, 0x33, 0xE9, 0x14}};
const GUID kGlow = {0xABA92E95, 0xA35B, 0x4ADA, {0xBB, 0x39, 0xFF, 0x5B, 0x37, 0x33, 0xE9, 0x15}};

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
  // Then the chain's other effects, in the module's order; fog and depth of field are offered only
  // for an image with a distance channel.
  const GUID kFog = {0x9E6336E4, 0xD961, 0x48BE, {0x93, 0x35, 0x24, 0xFC, 0x1D, 0x6C, 0xB3, 0xDE}};
  const GUID kDepthOfField = {0x5F824142, 0x021A, 0x452D, {0xBE, 0x37, 0x87, 0x4F, 0x80, 0x7E, 0x9D, 0x01}};
  const GUID chain[3] = {kGlow, kFog, kDepthOfField};
  const std::u16string names[3] = {u"Glow", u"Fog", u"Depth of Field"};
  for (int i = 0; i < 3; ++i) {
    WCHAR next[64] = {};
    ASSERT_TRUE(manager.GetNextPlugIn(id, next, 63));
    EXPECT_EQ(std::u16string(next), names[i]);
    EXPECT_TRUE(test_pep::same_guid(id, chain[i])) << i;
  }
  WCHAR next[64];
  EXPECT_FALSE(manager.GetNextPlugIn(id, next, 63));
  EXPECT_TRUE(manager.PlugInEnabledForCurrentImage(kGlow));
  EXPECT_FALSE(manager.PlugInEnabledForCurrentImage(kFog));
  EXPECT_FALSE(manager.PlugInEnabledForCurrentImage(kDepthOfField));
  image.distance.assign(64 * 64, 5.0f);
  EXPECT_TRUE(manager.PlugInEnabledForCurrentImage(kFog));
  EXPECT_TRUE(manager.PlugInEnabledForCurrentImage(kDepthOfField));
  image.distance.clear();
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

namespace {

// The staged module over a 64 x 64 image with a grey ramp, and a window to own the dialog.
struct GlareDialog : testing::Test {
  void SetUp() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    ASSERT_TRUE(COV4PlugInManager::LoadPlugInDLLs(win_ansi(OV4PEP_INSTALL_ROOT).c_str()));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) image.set(x, y, BYTE(x * 4), BYTE(x * 4), BYTE(x * 4));
    ASSERT_TRUE(manager.Initialize(&image, &host));
    owner = ov_test_owner_window(u"GlareDialogOwner", DefWindowProcW, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400);
  }
  void TearDown() override { DestroyWindow(owner); }
  std::string state() {
    char text[200] = {};
    ULONG length = sizeof text;
    EXPECT_TRUE(manager.WriteState(kGlare, text, length));
    return text;
  }
  std::string white_point() {
    const std::string s = state();
    const size_t at = s.find("<white_point_bound = ");
    return at == std::string::npos ? "" : s.substr(at + 21, s.find('>', at) - at - 21);
  }
  // The column of the histogram's red marker, or -1.
  static int marker_column(HWND dialog, const std::string& path) {
    HWND histogram = GetDlgItem(dialog, 65519);
    if (!histogram || !ovw::save_png(histogram, path)) return -1;
    const Picture pic = read_png(path);
    for (int x = 0; x < pic.w; ++x)
      if (pic.at(x, 1) == RGB(255, 0, 0)) return x;
    return -1;
  }
  TestImage image{64, 64};
  TestHost host;
  COV4PlugInManager manager;
  HWND owner = nullptr;
};

TEST_F(GlareDialog, ATypedWhitePointMovesTheMarkerPreviewsOnceAndIsKeptOnOK) {
  std::vector<std::string> previewed;
  image.onUpdate = [&] {
    previewed.push_back(white_point());
    return true;
  };
  int before = -1, after = -1, width = 0;
  ovw::script_look([&](HWND dialog) {
    before = marker_column(dialog, ov_test::sandbox("before.png"));
    RECT client;
    GetClientRect(GetDlgItem(dialog, 65519), &client);
    width = client.right;
  });
  ovw::script_click(7002);  // preview on: nothing has changed yet
  ovw::script_type(7000, u"0.5");
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND dialog) {
    after = marker_column(dialog, ov_test::sandbox("after.png"));
    EXPECT_EQ(white_point(), "0.990000");  // a preview leaves the settings as they were
  });
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kGlare, owner));
  EXPECT_EQ(previewed, std::vector<std::string>{"0.500000"});
  ASSERT_GT(width, 0);
  EXPECT_EQ(before, int(width * 0.99));
  EXPECT_EQ(after, int(width * 0.5));
  EXPECT_EQ(white_point(), "0.500000");
  EXPECT_TRUE(ovw::msgbox_log().empty());
}

TEST_F(GlareDialog, CancelKeepsTheSettingsAndTheEditKeepsItsBounds) {
  ovw::script_type(7000, u"0.5");
  ovw::script_key(VK_TAB);
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(manager.DisplayOptions(kGlare, owner));
  EXPECT_EQ(white_point(), "0.990000");
  EXPECT_EQ(image.updates, 0);  // no preview without the box checked

  ovw::script_type(7000, u"2");
  ovw::script_key(VK_TAB);
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kGlare, owner));
  EXPECT_EQ(white_point(), "1.000000");
  EXPECT_FALSE(manager.DisplayOptions(kGlare, nullptr));
}

TEST_F(GlareDialog, AClickOnTheHistogramPicksTheWhitePoint) {
  int width = 0;
  ovw::script_look([&](HWND dialog) {
    RECT client;
    GetClientRect(GetDlgItem(dialog, 65519), &client);
    width = client.right;
  });
  ovw::script_click(7002);
  ovw::script_pointer_click(ovw::at_control(65519, 40, 10));
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kGlare, owner));
  ASSERT_GT(width, 0);
  EXPECT_EQ(image.updates, 1);
  // The marker's place: the click's column over the histogram's width.
  EXPECT_NEAR(std::stod(white_point()), 40.0 / width, 0.005);
}

TEST_F(GlareDialog, ItsPictureShowsTheHistogramInsideTheFrame) {
  ovw::script_look([&](HWND dialog) {
    RECT frame, histogram;
    GetWindowRect(GetDlgItem(dialog, 7004), &frame);
    GetWindowRect(GetDlgItem(dialog, 65519), &histogram);
    EXPECT_EQ(histogram.left, frame.left);
    EXPECT_EQ(histogram.top, frame.top);
    EXPECT_EQ(histogram.right, frame.right);
    EXPECT_EQ(histogram.bottom, frame.bottom);
    const std::string path = ov_test::sandbox("glare_dialog.png");
    ASSERT_TRUE(ovw::save_png(dialog, path));
    const Picture pic = read_png(path);
    POINT inside{(histogram.left + histogram.right) / 2, histogram.bottom - 5};
    ScreenToClient(dialog, &inside);
    // Every column of the ramp image holds one bar: the bars are black above the ramp.
    int black = 0, red = 0;
    for (int x = 0; x < pic.w; ++x) {
      black += pic.at(x, int(inside.y) - 10) == RGB(0, 0, 0);
      red += pic.at(x, int(inside.y) - 20) == RGB(255, 0, 0);
    }
    EXPECT_GT(black, 20);
    EXPECT_EQ(red, 1);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(manager.DisplayOptions(kGlare, owner));
}

}  // namespace

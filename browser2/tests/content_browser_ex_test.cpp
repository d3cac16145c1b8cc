// The content-browser panel's browser: the folder it opens in from the remembered list (none, a
// stored length at and past the limit, a damaged list), the view modes made on first read, and
// the current drawing's content folder never remembered.
#include <browser2/OV4ContentBrowserEx.h>
#include <browser2/Utility.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "shell_namespace.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/paths.h>
#include <win32/shell.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

bool same_list(const ITEMIDLIST* a, const ITEMIDLIST* b) {
  return a && b && ILGetSize(a) == ILGetSize(b) && std::memcmp(a, b, ILGetSize(a)) == 0;
}

std::vector<BYTE> bytes_of(const ITEMIDLIST* list) {
  const auto* p = reinterpret_cast<const BYTE*>(list);
  return std::vector<BYTE>(p, p + ILGetSize(list));
}

class ContentBrowserEx : public ::testing::Test {
 protected:
  void SetUp() override {
    ss_test::stage_namespace();
    ss_test::stage_libraries();
    std::filesystem::create_directories(ovw_host_path(u"C:\\Pictures"));
    parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    pictures = COV4ShellUtilities::GetPidlFromPath(u"C:\\Pictures");
    ASSERT_NE(pictures, nullptr);
    root = COV4ShellUtilities::GetPidlFromPath(u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}");
    ASSERT_NE(root, nullptr);
    registry.DeleteKey(HKEY_CURRENT_USER, OV4_SETTINGS_KEY);
  }
  void TearDown() override {
    browser.reset();
    DestroyWindow(parent);
    ILFree(pictures);
    ILFree(root);
    registry.DeleteKey(HKEY_CURRENT_USER, OV4_SETTINGS_KEY);
  }
  void create() {
    browser = std::make_unique<COV4ContentBrowserEx>();
    ASSERT_TRUE(browser->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent,
                                 reinterpret_cast<HMENU>(UINT_PTR(77))));
  }
  // The remembered list: the bytes, padded with zeros to size, and the stored length.
  void remember(std::vector<BYTE> bytes, DWORD length) {
    if (bytes.size() < length) bytes.resize(length, 0);
    registry.WriteBinary(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidl", bytes.data(), DWORD(bytes.size()));
    registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidlLength", length);
  }
  std::vector<BYTE> remembered() {
    BYTE* stored = nullptr;
    DWORD count = 0;
    if (!registry.ReadBinary(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidl", stored, count)) return {};
    std::vector<BYTE> out(stored, stored + count);
    std::free(stored);
    return out;
  }
  CNKTRegistry registry;
  HWND parent = nullptr;
  LPITEMIDLIST pictures = nullptr, root = nullptr;
  std::unique_ptr<COV4ContentBrowserEx> browser;
};

}  // namespace

// Nothing remembered: the content root, which is then remembered; the three view modes are made
// with 3, 5 and 1 when first asked for.
TEST_F(ContentBrowserEx, FirstStartShowsTheContentRootAndMakesTheViewModes) {
  create();
  EXPECT_TRUE(same_list(browser->GetCurrentFolder(), root));
  EXPECT_EQ(remembered(), bytes_of(root));
  DWORD kinds[3] = {};
  const UINT defaults[3] = {3, 5, 1};
  for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(browser->GetViewMode(kind), defaults[kind]);
  registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ViewModeLibraries", kinds[0]);
  registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ViewModeFolders", kinds[1]);
  registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ViewModeOthers", kinds[2]);
  EXPECT_EQ(std::vector<DWORD>(kinds, kinds + 3), (std::vector<DWORD>{3, 5, 1}));
  registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ViewModeFolders", 4);
  EXPECT_EQ(browser->GetViewMode(1), 4u);
  EXPECT_EQ(browser->GetViewMode(7), 3u);  // the key's default value
}

// A stored length of 2000 navigates to the list; 2001 navigates nowhere; a list whose item sizes
// run past the stored length opens the content root.
TEST_F(ContentBrowserEx, TheRememberedFolderWithinTheLimit) {
  struct Case {
    const char* name;
    DWORD length;
    bool damaged;
    int expect;  // 0 pictures, 1 the root, 2 nothing shown
  };
  for (const Case& c : {Case{"at the limit", 2000, false, 0}, Case{"past the limit", 2001, false, 2},
                        Case{"damaged", 2000, true, 1}}) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = bytes_of(pictures);
    if (c.damaged) {
      // The first item claims more bytes than were stored: no terminator inside them.
      bytes[0] = 0xFF;
      bytes[1] = 0x7F;
    }
    remember(bytes, c.length);
    create();
    if (c.expect == 0) {
      EXPECT_TRUE(same_list(browser->GetCurrentFolder(), pictures));
    } else if (c.expect == 1) {
      EXPECT_TRUE(same_list(browser->GetCurrentFolder(), root));
    } else {
      EXPECT_EQ(browser->GetCurrentFolder(), nullptr);
    }
    browser.reset();
  }
}

// Going into the current drawing's content folder leaves the remembered folder as it was; any
// other folder is remembered with its length.
TEST_F(ContentBrowserEx, TheCurrentDrawingsFolderIsNotRemembered) {
  WCHAR common[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common), S_OK);
  const std::u16string drawingFolder = std::u16string(common) + u"\\Orvista\\Current DWG Content";
  std::filesystem::create_directories(ovw_host_path(drawingFolder));
  LPITEMIDLIST current = COV4ShellUtilities::GetPidlFromPath(drawingFolder.c_str());
  ASSERT_NE(current, nullptr);
  ASSERT_TRUE(IsCurrentDwgContentFolder(current));
  create();
  browser->NavigateToPidl(pictures);
  ASSERT_TRUE(same_list(browser->GetCurrentFolder(), pictures));
  browser->NavigateToPidl(current);
  ASSERT_TRUE(same_list(browser->GetCurrentFolder(), current));
  EXPECT_EQ(remembered(), bytes_of(pictures));
  DWORD length = 0;
  registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidlLength", length);
  EXPECT_EQ(length, ILGetSize(pictures));
  ILFree(current);
}

TEST(RememberedFolderList, WellFormedOnlyWhenTheSizesReachTheTerminator) {
  const BYTE good[] = {4, 0, 'a', 'b', 3, 0, 'c', 0, 0};
  EXPECT_TRUE(OV4IsWellFormedPidl(good, sizeof good));
  EXPECT_FALSE(OV4IsWellFormedPidl(good, sizeof good - 1));  // the terminator cut off
  const BYTE loop[] = {1, 0, 0, 0};                          // an item shorter than its size field
  EXPECT_FALSE(OV4IsWellFormedPidl(loop, sizeof loop));
  EXPECT_FALSE(OV4IsWellFormedPidl(good, 1));
  const BYTE empty[] = {0, 0};
  EXPECT_TRUE(OV4IsWellFormedPidl(empty, 2));
}

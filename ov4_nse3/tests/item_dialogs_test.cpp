// The namespace's questions as a person answers them (the kind of a new plant, whether an entry
// replaces another, with both entries' dates) and the info tips Explorer shows for its items.
#include "ItemDialogs.h"
#include "LibraryControl.h"
#include "MyOv3Toolkit.h"
#include "Settings.h"
#include "ShellFolder.h"
#include "nse_libraries.h"

#include <ov3/library_file.h>
#include <ov3objects/toolkit.h>

#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {


std::u16string item_text(HWND dialog, int id) {
  WCHAR text[512] = {};
  GetDlgItemTextW(dialog, id, text, 512);
  return text;
}

FILETIME file_time(WORD year, WORD month, WORD day) {
  SYSTEMTIME st{};
  st.wYear = year, st.wMonth = month, st.wDay = day, st.wHour = 12;
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

// The libraries of the namespace's fixture and the empty plant library Trees.plib; the dialogs
// read from the built module, the toolkit's core started.
class ItemDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Trees.plib", {});
    nse_test::write_strings(1033, {{0, u"Materials"}, {1, u"Plants"}, {11, u"New Plant"}, {60, u"Material"},
                                   {1015, u"Replace %s?"}, {54000, u"Modified"}, {55000, u"Plant Kind"},
                                   {55002, u"Tree"}, {55003, u"Groundcover"}, {55004, u"Creeper"}, {70000, u"Orvista"}});
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    resources = nse_test::start_with_module_resources();
    ASSERT_NE(resources, nullptr);
    // The entries' icons come out of the installation's resource file (kept: it stays loaded).
    std::filesystem::copy_file(std::string(OV4NSE_INSTALL_ROOT) + "/OV4Resources.dll", ov_test::host("Orvista/OV4Resources.dll"),
                               std::filesystem::copy_options::skip_existing);
    junction = nse_test::junction_folder();
    ovw::script_clear();
    ovw::msgbox_clear();
  }
  void TearDown() override {
    if (junction) junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
    theApp.m_hInstance = nullptr;
    if (resources) FreeLibrary(resources);
  }
  LPITEMIDLIST list(const std::u16string& path) {
    std::u16string text = path;
    LPITEMIDLIST relative = nullptr;
    EXPECT_EQ(junction->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &relative, nullptr), S_OK);
    LPITEMIDLIST absolute = ILCombine(junction->GetPidl(), relative);
    ILFree(relative);
    return absolute;
  }
  // An entry item of a material folder as the namespace makes it.
  LPITEMIDLIST entry(const std::u16string& folder, const WCHAR* name) {
    LPITEMIDLIST parent = list(folder);
    WIN32_FIND_DATAW find{};
    CPidlMgr pidls;
    LPITEMIDLIST item = pidls.createItem(parent, name, PT_FILE, find, LT_MATERIALS, OT_LEAF);
    LPITEMIDLIST joined = ILCombine(parent, item);
    ILFree(item);
    ILFree(parent);
    return joined;
  }
  HMODULE resources = nullptr;
  CMyShellFolder* junction = nullptr;
};

TEST_F(ItemDialogs, ThePlantKindFollowsTheButtonAndCancelMakesNoPlant) {
  struct Case {
    int button;  // 0: none clicked
    int kind;
  } cases[] = {{0, 0}, {229, 2}, {230, 1}, {228, 0}};
  for (const Case& c : cases) {
    if (c.button) ovw::script_click(c.button);
    ovw::script_look([](HWND dialog) { EXPECT_EQ(item_text(dialog, 229), u"Groundcover"); });
    ovw::script_click(IDOK);
    EXPECT_EQ(NseAskPlantType(nullptr), c.kind) << c.button;
  }
  // Asked by the library control: Cancel leaves the plant library as it was.
  CLibraryControl control(junction);
  LPITEMIDLIST trees = list(u"Plants\\Trees");
  ovw::script_click(230);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(control.CreateItem(trees, 4), E_FAIL);
  IShellFolder* folder = nse_test::bind_path(junction, u"Plants\\Trees");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(nse_test::children(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS).empty());
  folder->Release();
  ILFree(trees);
  EXPECT_EQ(ovw::script_pending(), 0u);
}

TEST_F(ItemDialogs, TheReplaceQuestionShowsTheExistingAndTheNewEntrysDates) {
  // The same entry saved in two libraries at different times.
  for (auto [library, stamp] : {std::pair{u"C:\\Listed\\Old.mlib", file_time(2009, 3, 14)},
                                std::pair{u"C:\\Listed\\New.mlib", file_time(2011, 8, 2)}}) {
    ov_file_set_filetime(&stamp);
    nse_test::write_library(library, {u"Grey"});
  }
  ov_file_set_filetime(nullptr);
  LPITEMIDLIST existing = list(u"Materials\\Old\\Grey");
  LPITEMIDLIST incoming = list(u"Materials\\New\\Grey");
  CPidlMgr pidls;
  WCHAR oldDate[MAX_PATH] = {}, newDate[MAX_PATH] = {};
  ASSERT_TRUE(pidls.GetDateModified(pidls.GetLastItem(existing), oldDate, MAX_PATH));
  ASSERT_TRUE(pidls.GetDateModified(pidls.GetLastItem(incoming), newDate, MAX_PATH));
  ASSERT_NE(std::u16string(oldDate), std::u16string(newDate));
  for (int answer : {IDOK, IDCANCEL}) {
    ovw::script_look([&](HWND dialog) {
      EXPECT_EQ(item_text(dialog, 223), u"Replace Grey?");
      EXPECT_EQ(item_text(dialog, 219), u"Grey\nModified: " + std::u16string(oldDate));
      EXPECT_EQ(item_text(dialog, 220), u"Grey\nModified: " + std::u16string(newDate));
      EXPECT_NE(SendDlgItemMessageW(dialog, 225, STM_GETICON, 0, 0), 0);  // the entries' icons
      EXPECT_NE(SendDlgItemMessageW(dialog, 226, STM_GETICON, 0, 0), 0);
    });
    ovw::script_click(answer);
    EXPECT_EQ(NseAskReplace(nullptr, incoming, existing), answer == IDOK);
  }
  EXPECT_EQ(ovw::script_pending(), 0u);
  ILFree(existing);
  ILFree(incoming);
}

// The tip is the item's name and its Type column text, "Unknown" for what cannot be had; a tip
// that grows past 1023 characters stops before the first piece that does not fit.
TEST_F(ItemDialogs, InfoTipsNameTheItemAndItsTypeAndStopBeforeTheLimit) {
  auto tip_of = [](COV4QueryInfo* info) {
    LPWSTR text = nullptr;
    EXPECT_EQ(info->GetInfoTip(0, &text), S_OK);
    std::u16string tip = text ? text : u"";
    CoTaskMemFree(text);
    return tip;
  };
  // Asked of the folder, as Explorer asks.
  IShellFolder* folder = nse_test::bind_path(junction, u"Materials\\Stone\\Granite");
  ASSERT_NE(folder, nullptr);
  LPITEMIDLIST greyList = list(u"Materials\\Stone\\Granite\\Grey");
  LPCITEMIDLIST grey = ILFindLastID(greyList);
  IQueryInfo* asked = nullptr;
  ASSERT_EQ(folder->GetUIObjectOf(nullptr, 1, &grey, IID_IQueryInfo, nullptr, reinterpret_cast<void**>(&asked)), S_OK);
  LPWSTR text = nullptr;
  ASSERT_EQ(asked->GetInfoTip(0, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Grey\nMaterial");
  DWORD flags = 0;
  EXPECT_EQ(asked->GetInfoFlags(&flags), E_NOTIMPL);
  CoTaskMemFree(text);
  asked->Release();
  folder->Release();
  ILFree(greyList);

  auto* unknown = new COV4QueryInfo();
  unknown->Init(nullptr);
  EXPECT_EQ(tip_of(unknown), u"Unknown\nUnknown");
  unknown->Release();

  // A name of 250 characters: three whole tips fit (777 characters); the fourth name would pass
  // 1023 and ends the tip, its line break and type with it.
  const std::u16string name(250, u'\u00e9');
  LPITEMIDLIST longOne = entry(u"Materials\\Stone\\Granite", name.c_str());
  auto* info = new COV4QueryInfo();
  for (int i = 0; i < 5; ++i) info->Init(ILFindLastID(longOne));
  const std::u16string one = name + u"\nMaterial";
  EXPECT_EQ(tip_of(info), one + one + one);
  info->Release();
  ILFree(longOne);
}

}  // namespace

// The content browser over the web browser control: its notifications and their order, back and
// up, the view mode chosen by the kind of folder shown (with and without the view's IFolderView),
// and Escape inside a dialog that holds it.
#include <shellsupport/OV4ContentBrowser.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "library_files.h"
#include "shell_namespace.h"

#include <ov3objects/material.h>

#include <gtest/gtest.h>
#include <win32/id_list_array.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/resources.h>
#include <win32/shell.h>
#include <win32/system_version.h>
#include <win32/user_script.h>

#include <afxdlgs.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr UINT kHostDialog = 3100, kBrowserPlace = 3101;

ovw::res::Module test_resources() {
  ovw::res::Module m;
  m.dialogs.push_back({.id = kHostDialog, .caption = u"Content", .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                       .font = u"MS Sans Serif", .pointSize = 8, .cx = 300, .cy = 200,
                       .controls = {ovw::res::Control{kBrowserPlace, u"Static", u"", WS_VISIBLE, 0, 5, 5, 290, 170},
                                    ovw::res::Control{IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 245, 180, 50, 14}}});
  return m;
}

std::vector<UINT> g_codes;
HWND g_from = nullptr;

LRESULT CALLBACK parent_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    g_codes.push_back(header->code);
    g_from = header->hwndFrom;
    EXPECT_EQ(header->idFrom, wParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool same_list(const ITEMIDLIST* a, const ITEMIDLIST* b) {
  return a && b && ILGetSize(a) == ILGetSize(b) && std::memcmp(a, b, ILGetSize(a)) == 0;
}

bool shows(const ITEMIDLIST* folder, const std::u16string& parseName) {
  LPITEMIDLIST list = COV4ShellUtilities::GetPidlFromPath(parseName.c_str());
  const bool same = same_list(folder, list);
  ILFree(list);
  return same;
}

std::u16string parse_name(const ITEMIDLIST* list) {
  WCHAR name[MAX_PATH] = {};
  if (!list || !COV4ShellUtilities::GetStringFromPidl(list, SHGDN_FORPARSING, name)) return {};
  return name;
}

// The browser with its hooks counted and its view read.
class Browser : public COV4ContentBrowser {
 public:
  UINT mode() {
    IShellBrowser* browser = GetBrowserInterface();
    IShellView* view = nullptr;
    if (!browser || FAILED(browser->QueryActiveShellView(&view))) return 0;
    const UINT m = ovw::shell_view_mode(view);
    view->Release();
    return m;
  }
  ITEMIDLIST* folder_of(IDataObject* data) { return GetSelectionPidl(data); }
  std::vector<std::string> hooks;
  bool upState = false;

 protected:
  void OnBackButtonStateChanged(BOOL enabled) override { hooks.push_back(enabled ? "back on" : "back off"); }
  void OnUpButtonStateChanged(BOOL enabled) override {
    hooks.push_back(enabled ? "up on" : "up off");
    upState = IsUpEnabled();  // already stored when the hook runs
  }
  void OnFolderChanged(const ITEMIDLIST* folder) override {
    hooks.push_back("folder");
    EXPECT_EQ(folder, GetCurrentFolder());
  }
};

class ContentBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(ovw_windows_path(OV4SS_MODULE).c_str());
    ASSERT_NE(module, nullptr);
    ss_test::stage_namespace();
    ss_test::stage_libraries();
    std::filesystem::create_directories(ovw_host_path(u"C:\\Pictures"));
    std::filesystem::create_directories(ovw_host_path(ss_test::common_data_folder() + u"\\Image Cache"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = parent_procedure;
    wc.lpszClassName = u"BrowserParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, u"BrowserParent", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    g_codes.clear();
  }
  void TearDown() override {
    ovw::set_windows_version(5, 1, VER_PLATFORM_WIN32_NT);
    browser.DestroyWindow();
    DestroyWindow(parent);
    ovw::script_clear();
    FreeLibrary(module);
  }
  void create() {
    ASSERT_TRUE(browser.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent,
                                 reinterpret_cast<HMENU>(UINT_PTR(77))));
  }
  HMODULE module = nullptr;
  HWND parent = nullptr;
  Browser browser;
};

}  // namespace

OVW_RESOURCE_MODULE(test_resources)

// Made by CreateEx: the control appears (Up and Back told, both off), the namespace's root is
// shown (Up turns on, then the folder), each notification a plain NMHDR from the browser.
TEST_F(ContentBrowser, CreatingShowsTheNamespacesRootAndTellsTheParentInOrder) {
  create();
  EXPECT_EQ((std::vector<UINT>{102, 101, 102, 100}), g_codes);
  EXPECT_EQ(g_from, browser.m_hWnd);
  EXPECT_EQ((std::vector<std::string>{"back off", "up off", "up on", "folder"}), browser.hooks);
  EXPECT_TRUE(browser.upState);
  EXPECT_TRUE(shows(browser.GetCurrentFolder(), u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}"));
  EXPECT_FALSE(browser.IsBackEnabled());
  CWnd* control = browser.GetDlgItem(255);
  ASSERT_NE(control, nullptr);
  CString name;
  control->GetWindowText(name);
  EXPECT_EQ(name, CString(u"OV4ContentBrowser"));
  EXPECT_EQ(control->GetStyle() & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE));
}

// Back while disabled does nothing; the desktop disables Up (102 before 100); up from a one-item
// folder reaches the desktop; a null list shows the desktop; Back returns along the list.
TEST_F(ContentBrowser, BackAndUp) {
  create();
  LPITEMIDLIST root = ILClone(browser.GetCurrentFolder());
  g_codes.clear();
  browser.NavigateBack();
  EXPECT_TRUE(g_codes.empty());
  EXPECT_TRUE(same_list(browser.GetCurrentFolder(), root));

  browser.NavigateToDesktop();
  EXPECT_EQ((std::vector<UINT>{101, 102, 100}), g_codes);  // Back came on as the desktop was left for
  EXPECT_FALSE(browser.IsUpEnabled());
  EXPECT_TRUE(browser.IsBackEnabled());
  EXPECT_EQ(ILGetSize(browser.GetCurrentFolder()), 2u);

  LPITEMIDLIST computer = COV4ShellUtilities::GetPidlFromPath(u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
  ASSERT_NE(computer, nullptr);
  g_codes.clear();
  browser.NavigateToPidl(computer);
  EXPECT_EQ((std::vector<UINT>{102, 100}), g_codes);
  EXPECT_TRUE(browser.IsUpEnabled());
  g_codes.clear();
  browser.NavigateUp();
  EXPECT_EQ((std::vector<UINT>{102, 100}), g_codes);
  EXPECT_FALSE(browser.IsUpEnabled());
  EXPECT_EQ(ILGetSize(browser.GetCurrentFolder()), 2u);
  ILFree(computer);

  LPITEMIDLIST materials = COV4ShellUtilities::GetRootPidl(0);
  browser.NavigateToPidl(materials);
  ILFree(materials);
  g_codes.clear();
  browser.NavigateToPidl(nullptr);
  EXPECT_EQ(ILGetSize(browser.GetCurrentFolder()), 2u);
  EXPECT_FALSE(browser.IsUpEnabled());

  // Back along the list: the materials root, then the desktop, My Computer ... to the root.
  browser.NavigateBack();
  EXPECT_TRUE(shows(browser.GetCurrentFolder(), std::u16string(COV4ShellUtilities::GetRootPath(0))));
  for (int i = 0; i < 10 && browser.IsBackEnabled(); ++i) browser.NavigateBack();
  EXPECT_FALSE(browser.IsBackEnabled());
  EXPECT_TRUE(same_list(browser.GetCurrentFolder(), root));
  ILFree(root);
}

// The mode by the folder's kind: a content type's root lists, a library and a folder directly in
// the installation's shared data folder show thumbnails, anything else large icons; the same
// through the view's commands when the view offers no IFolderView (the folder is then found from
// its items, so each folder holds one).
TEST_F(ContentBrowser, TheViewModeFollowsTheKindOfFolder) {
  ASSERT_EQ(std::u16string(COV4ShellUtilities::GetNSE_WString(0)), u"Materials");
  nse_test::write_library(u"C:\\User Libraries\\Rock.mlib", {});
  COv3Material material;
  ASSERT_GT(material.Save(u"Granite\\Grey", u"Rock", nullptr), 0);
  ss_test::touch("Pictures/plain.txt");
  std::ofstream(ovw_host_path(ss_test::common_data_folder() + u"\\Image Cache\\one.tga")) << "x";
  create();
  const std::u16string materials = std::u16string(COV4ShellUtilities::GetRootPath(0));
  struct Case {
    std::u16string where;
    UINT mode;
  } cases[] = {{materials, FVM_LIST},
               {materials + u"\\Rock", FVM_THUMBNAIL},
               {materials + u"\\Rock\\Granite", FVM_THUMBNAIL},
               {ss_test::common_data_folder() + u"\\Image Cache", FVM_THUMBNAIL},
               {ss_test::common_data_folder(), FVM_ICON},
               {u"C:\\Pictures", FVM_ICON},
               {std::u16string(COV4ShellUtilities::GetRootPath(5)), FVM_LIST}};
  for (DWORD minor : {1u, 0u}) {
    ovw::set_windows_version(5, minor, VER_PLATFORM_WIN32_NT);
    for (const Case& c : cases) {
      LPITEMIDLIST list = COV4ShellUtilities::GetPidlFromPath(c.where.c_str());
      ASSERT_NE(list, nullptr) << utf16_to_utf8(c.where);
      browser.NavigateToDesktop();  // the view made anew starts in large icons
      browser.NavigateToPidl(list);
      EXPECT_EQ(browser.mode(), c.mode) << utf16_to_utf8(c.where) << " on 5." << minor;
      ILFree(list);
    }
  }
}

// Held by a dialog (the browser subclasses the dialog's control): the folder is shown at once, and
// Escape pressed in the control leaves the dialog open.
TEST_F(ContentBrowser, EscapeDoesNotCloseTheDialogAroundIt) {
  class Host : public CDialog {
   public:
    Host() : CDialog(kHostDialog) {}
    Browser inside;
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      inside.SubclassDlgItem(kBrowserPlace, this);
      return TRUE;
    }
  } host;
  bool looked = false;
  ovw::script_look([&](HWND) {
    ASSERT_NE(host.inside.GetCurrentFolder(), nullptr);
    EXPECT_TRUE(host.inside.IsUpEnabled());
    // The key as the keyboard queues it for the control that has the focus.
    HWND control = host.inside.GetDlgItem(255)->m_hWnd;
    ::SetFocus(control);
    ::PostMessageW(control, WM_KEYDOWN, VK_ESCAPE, 1);
    ::PostMessageW(control, WM_KEYUP, VK_ESCAPE, LPARAM(0xC0000001u));
  });
  ovw::script_look([&](HWND dialog) {
    looked = true;
    EXPECT_TRUE(::IsWindow(dialog));
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(host.DoModal(), IDOK);
  EXPECT_TRUE(looked);
}

// The folder of a view's items is the block's first list, read only from inside the block.
TEST_F(ContentBrowser, TheItemsFolderIsReadOnlyFromInsideItsBlock) {
  LPITEMIDLIST folder = COV4ShellUtilities::GetPidlFromPath(u"C:\\Pictures");
  ASSERT_NE(folder, nullptr);
  const BYTE item[] = {6, 0, 'a', 0, 0, 0, 0, 0};
  const std::vector<BYTE> good = ovw::id_list_array_block(folder, {reinterpret_cast<const ITEMIDLIST*>(item)});
  auto read = [&](std::vector<BYTE> block) {
    IDataObject* data = ovw::id_list_array_data(std::move(block));
    ITEMIDLIST* list = browser.folder_of(data);
    data->Release();
    return list;
  };
  ITEMIDLIST* list = read(good);
  EXPECT_TRUE(same_list(list, folder));
  ILFree(list);
  struct Case {
    const char* what;
    size_t cut;  // bytes cut from the end
    UINT offset;  // a new first offset, 0 to keep it
  } cases[] = {{"the folder's offset past the end", 0, UINT(good.size())},
               {"the folder's list without its end", good.size() - 12 - 2, 0},
               {"the count alone", good.size() - 4, 0}};
  for (const Case& c : cases) {
    std::vector<BYTE> block = good;
    block.resize(block.size() - c.cut);
    if (c.offset) std::memcpy(block.data() + 4, &c.offset, 4);
    EXPECT_EQ(read(block), nullptr) << c.what;
  }
  EXPECT_EQ(browser.folder_of(nullptr), nullptr);
  ILFree(folder);
}

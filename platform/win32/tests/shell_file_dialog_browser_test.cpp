// The explorer-style file dialog with a program's hook: its notifications, its shell browser and the
// view that hands out the selection or all items as a "Shell IDList Array", and a hook that keeps
// the dialog open.
#include "win32/clipboard.h"
#include "win32/commdlg.h"
#include "win32/files.h"
#include "win32/heap.h"
#include "win32/id_list_array.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/shlobj.h"
#include "win32/shobjidl.h"
#include "win32/text.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "win32/paths.h"

namespace {

struct Heard {
  std::vector<UINT> codes;
  LPOPENFILENAMEW init = nullptr;
  std::vector<std::u16string> selections;  // the first selected item's path at each CDN_SELCHANGE
  int refuse = 0;                          // CDN_FILEOK answers to refuse
} g_heard;

// A list's path, or its parse name when it lies outside the file system.
std::u16string path_of(LPCITEMIDLIST list) {
  WCHAR path[MAX_PATH] = {};
  if (!list) return {};
  if (SHGetPathFromIDListW(list, path)) return path;
  IShellFolder* desktop = nullptr;
  STRRET name{};
  if (FAILED(SHGetDesktopFolder(&desktop))) return {};
  const HRESULT hr = desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, &name);
  desktop->Release();
  if (FAILED(hr) || FAILED(StrRetToBufW(&name, list, path, MAX_PATH))) return {};
  return path;
}

// The view's items of the kind (SVGIO_SELECTION, SVGIO_ALLVIEW) as paths, read from its block.
std::vector<std::u16string> items_of(HWND child, UINT what) {
  auto* browser = reinterpret_cast<IShellBrowser*>(SendMessageW(GetParent(child), WM_GETISHELLBROWSER, 0, 0));
  if (!browser) return {u"no browser"};
  IShellView* view = nullptr;
  if (FAILED(browser->QueryActiveShellView(&view))) return {u"no view"};
  IDataObject* data = nullptr;
  const HRESULT hr = view->GetItemObject(what, IID_IDataObject, reinterpret_cast<void**>(&data));
  view->Release();
  if (FAILED(hr)) return {};
  FORMATETC format{CLIPFORMAT(RegisterClipboardFormatW(CFSTR_SHELLIDLIST)), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  std::vector<std::u16string> paths;
  if (SUCCEEDED(data->GetData(&format, &medium))) {
    const auto* block = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
    const SIZE_T size = GlobalSize(medium.hGlobal);
    for (UINT i = 0; i < ovw::id_list_array_count(block, size); ++i) {
      LPITEMIDLIST list = ovw::id_list_array_item(block, size, i);
      paths.push_back(path_of(list));
      ILFree(list);
    }
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
  }
  data->Release();
  return paths;
}

UINT_PTR hook(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    g_heard.init = reinterpret_cast<LPOPENFILENAMEW>(lParam);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  const auto* notice = reinterpret_cast<const OFNOTIFYW*>(lParam);
  EXPECT_EQ(notice->hdr.hwndFrom, GetParent(child));
  g_heard.codes.push_back(notice->hdr.code);
  if (notice->hdr.code == CDN_SELCHANGE) {
    const auto selected = items_of(child, SVGIO_SELECTION);
    g_heard.selections.push_back(selected.empty() ? u"" : selected.front());
  }
  if (notice->hdr.code == CDN_FILEOK && g_heard.refuse > 0) {
    --g_heard.refuse;
    SetWindowLongPtrW(child, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  return FALSE;
}

OPENFILENAMEW dialog_record(WCHAR* file, DWORD flags) {
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = u"C:\\Plans";
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | flags;
  ofn.lpfnHook = hook;
  return ofn;
}

class HookedFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard = Heard{};
    CreateDirectoryW(u"C:\\Plans", nullptr);
    CreateDirectoryW(u"C:\\Plans\\Old", nullptr);
    std::ofstream(ovw_host_path(u"C:\\Plans\\ground.txt")) << "g";
    std::ofstream(ovw_host_path(u"C:\\Plans\\Old\\attic.txt")) << "a";
  }
  void TearDown() override { ovw::script_clear(); }
};

}  // namespace

// The hook hears the record, the start, each folder shown and each selection; the frame's browser
// hands out the selection and all items; OK takes the name the click on a file put in the field.
TEST_F(HookedFileDialog, TheHookHearsTheDialogAndTheBrowserHandsOutItsItems) {
  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn = dialog_record(file, OFN_FILEMUSTEXIST);
  std::vector<std::u16string> all;
  ovw::script_look([&](HWND frame) {
    all = items_of(GetDlgItem(frame, edt1), SVGIO_ALLVIEW);
    EXPECT_TRUE(items_of(GetDlgItem(frame, edt1), SVGIO_SELECTION).empty());
    // The view's other face lists the same items by index.
    auto* browser = reinterpret_cast<IShellBrowser*>(SendMessageW(frame, WM_GETISHELLBROWSER, 0, 0));
    IShellView* view = nullptr;
    ASSERT_EQ(browser->QueryActiveShellView(&view), S_OK);
    IFolderView* folderView = nullptr;
    ASSERT_EQ(view->QueryInterface(IID_IFolderView, reinterpret_cast<void**>(&folderView)), S_OK);
    int count = 0, focused = 0;
    EXPECT_EQ(folderView->ItemCount(SVGIO_ALLVIEW, &count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(folderView->GetFocusedItem(&focused), S_FALSE);
    folderView->Release();
    view->Release();
  });
  ovw::script_file_select(u"GROUND.TXT");
  ovw::script_file_open_folder(u"Old");
  ovw::script_file_select(u"attic.txt");
  ovw::script_file_select(u"");
  ovw::script_file_select(u"attic.txt");
  ovw::script_click(IDOK);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\Plans\\Old\\attic.txt");
  EXPECT_EQ(g_heard.init, &ofn);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::u16string>{u"C:\\Plans\\Old", u"C:\\Plans\\ground.txt"}));
  EXPECT_EQ(g_heard.codes, (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_SELCHANGE, CDN_FOLDERCHANGE, CDN_SELCHANGE,
                                              CDN_SELCHANGE, CDN_SELCHANGE, CDN_FILEOK}));
  EXPECT_EQ(g_heard.selections, (std::vector<std::u16string>{u"C:\\Plans\\ground.txt", u"C:\\Plans\\Old\\attic.txt", u"",
                                                             u"C:\\Plans\\Old\\attic.txt"}));
}

// A hook that refuses the file keeps the dialog open for the next answer; the sizing frame's child
// follows its size; without any answer the dialog is cancelled.
TEST_F(HookedFileDialog, TheHookMayKeepTheDialogOpenAndTheChildFollowsTheFrame) {
  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn = dialog_record(file, OFN_ENABLESIZING);
  g_heard.refuse = 1;
  SIZE before{}, after{};
  HWND child = nullptr;
  ovw::script_look([&](HWND frame) {
    EXPECT_TRUE(GetWindowLongPtrW(frame, GWL_STYLE) & WS_THICKFRAME);
    // The program's child dialog: the one window of the frame without a control id.
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgCtrlID(c) == 0) child = c;
    RECT r;
    GetClientRect(child, &r);
    before = SIZE{r.right, r.bottom};
  });
  ovw::script_drag_frame(nullptr, WMSZ_BOTTOMRIGHT, 30, 20);
  ovw::script_look([&](HWND frame) {
    RECT r, f;
    GetClientRect(child, &r);
    GetClientRect(frame, &f);
    after = SIZE{r.right, r.bottom};
    EXPECT_EQ(after.cx, f.right);
    EXPECT_EQ(after.cy, f.bottom);
  });
  ovw::script_file_answer(u"C:\\Plans\\first.txt");
  ovw::script_file_answer(u"C:\\Plans\\second.txt");
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\Plans\\second.txt");
  EXPECT_EQ(after.cx, before.cx + 30);
  EXPECT_EQ(after.cy, before.cy + 20);
  EXPECT_EQ(std::count(g_heard.codes.begin(), g_heard.codes.end(), CDN_FILEOK), 2);

  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// An answer naming an item outside the file system by its parse name is browsed to, selected and
// OK'd as a person does: the hook hears the folder shown and the item selected, and the name is the
// item's parse name. A file-system path, and a parse name the name space does not know, are taken as
// typed, with no folder shown and nothing selected.
TEST_F(HookedFileDialog, AnAnswerNamingANamespaceItemIsBrowsedToAndPicked) {
  const std::u16string junction = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{6A0C3E52-7D41-4F1B-9B2E-5C8D0A1F3E74}";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{6A0C3E52-7D41-4F1B-9B2E-5C8D0A1F3E74}\\InprocServer32", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string module = ovw_windows_path(SHELF_NAMESPACE_MODULE);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()), DWORD((module.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  const std::u16string red = junction + u"\\Shelf\\Red";
  struct Case {
    std::u16string answer;
    std::vector<std::u16string> selections;
    long folderChanges;
  } cases[] = {{red, {red}, 2}, {u"C:\\Plans\\ground.txt", {}, 1}, {junction + u"\\Shelf\\Green", {}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer.begin(), c.answer.end()));
    g_heard = Heard{};
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW ofn = dialog_record(file, 0);
    ovw::script_file_answer(c.answer);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file), c.answer);
    EXPECT_EQ(g_heard.selections, c.selections);
    EXPECT_EQ(std::count(g_heard.codes.begin(), g_heard.codes.end(), CDN_FOLDERCHANGE), c.folderChanges);
    ASSERT_FALSE(g_heard.codes.empty());
    EXPECT_EQ(g_heard.codes.back(), UINT(CDN_FILEOK));
  }
}

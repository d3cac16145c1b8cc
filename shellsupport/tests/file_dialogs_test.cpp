// The file dialogs inside the running common dialog, driven by the scriptable user: the preview
// dialog's template beside the dialog's own controls, its shell objects, the preview that follows
// the selection and its check box, a library entry's picture rendered by the namespace, and the
// selection's list read from another program's block.
#include <shellsupport/OV4PreviewFileDialog.h>
#include <shellsupport/OV4SSPidlMgr.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "library_files.h"
#include "shell_namespace.h"

#include <nkt/bitmap.h>
#include <nkt/bitmap_preview.h>

#include <ov3objects/material.h>

#include <gtest/gtest.h>
#include <win32/heap.h>
#include <win32/id_list_array.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/shell.h>
#include <win32/system_version.h>
#include <win32/user_script.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

HMODULE load() { return LoadLibraryW(ovw_windows_path(OV4SS_MODULE).c_str()); }

std::u16string path_of(LPCITEMIDLIST list) {
  WCHAR path[MAX_PATH] = {};
  if (!list || !SHGetPathFromIDListW(list, path)) return {};
  return path;
}

// The picture a preview window shows.
struct Shown : CNKTBitmapPreview {
  static HBITMAP of(CNKTBitmapPreview& preview) { return preview.*(&Shown::m_bitmap); }
};

// A bitmap's size and its pixels as 32-bit rows.
struct Pixels {
  int width = 0, height = 0;
  std::vector<BYTE> bytes;
  explicit Pixels(HBITMAP bitmap) {
    CNKTBitmap picture;
    picture.Attach(bitmap);
    width = picture.GetWidth();
    height = picture.GetHeight();
    void* bits = nullptr;
    HBITMAP copy = picture.CreateDIBCopy32(&bits);
    if (bits) bytes.assign(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + 4 * width * height);
    DeleteObject(copy);
    picture.Detach();
  }
  int not_white() const {
    int n = 0;
    for (size_t i = 0; i + 2 < bytes.size(); i += 4) n += !(bytes[i] == 255 && bytes[i + 1] == 255 && bytes[i + 2] == 255);
    return n;
  }
};

// The dialog's members as the tests look at them.
class PreviewProbe : public CPreviewFileDialog {
 public:
  explicit PreviewProbe(const WCHAR* folder = u"C:\\Pictures")
      : CPreviewFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"All Files (*.*)|*.*||") {
    m_ofn.lpstrInitialDir = folder;
  }
  int progress() { return m_progress.GetPos(); }
  bool previewing() { return m_pPreview->HasBitmap(); }
  HBITMAP picture() { return Shown::of(*m_pPreview); }
  CRect previewClient() {
    CRect client;
    m_pPreview->GetClientRect(&client);
    return client;
  }
  CButton& check() { return m_checkPreview; }
  CProgressCtrl& bar() { return m_progress; }
  int changes = 0;

 protected:
  void OnFileNameChange() override {
    ++changes;
    CPreviewFileDialog::OnFileNameChange();
  }
};

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    module = load();
    ASSERT_NE(module, nullptr);
    // The cases of the suite share the drives: a case before may have made the folders.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Pictures", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Pictures\\Sub", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::ofstream(ovw_host_path(u"C:\\Pictures\\plain.txt")) << "text";
  }
  void TearDown() override {
    ovw::script_clear();
    FreeLibrary(module);
  }
  HMODULE module = nullptr;
};

}  // namespace

// The dialog is the child of the common dialog's frame, made from the library's template while
// the program's resources stay its own; through the frame it reaches the browser, the view's items
// and its selection.
TEST_F(FileDialogs, ThePreviewDialogSitsInTheCommonDialogAndReachesItsShellObjects) {
  const HINSTANCE program = AfxGetResourceHandle();
  PreviewProbe dialog;
  EXPECT_EQ(AfxGetResourceHandle(), program);
  EXPECT_EQ(dialog.m_ofn.hInstance, module);
  EXPECT_EQ(dialog.m_ofn.Flags & (OFN_ENABLESIZING | OFN_ENABLETEMPLATE | OFN_EXPLORER | OFN_ENABLEHOOK),
            DWORD(OFN_ENABLESIZING | OFN_ENABLETEMPLATE | OFN_EXPLORER | OFN_ENABLEHOOK));
  EXPECT_EQ(dialog.GetBrowserInterface(), nullptr);  // no window yet

  bool looked = false;
  ovw::script_look([&](HWND frame) {
    looked = true;
    ASSERT_NE(dialog.m_hWnd, nullptr);
    EXPECT_EQ(::GetParent(dialog.m_hWnd), frame);
    CString text;
    dialog.GetDlgItem(2004)->GetWindowText(text);
    EXPECT_EQ(text, CString(u"Preview"));
    EXPECT_EQ(dialog.check().GetCheck(), BST_CHECKED);
    EXPECT_EQ(dialog.bar().SendMessage(PBM_GETRANGE, FALSE), 100);
    // The dialog's own controls lie where the template's mark is, left of the preview.
    RECT edit, preview;
    ::GetWindowRect(::GetDlgItem(frame, edt1), &edit);
    dialog.GetDlgItem(2002)->GetWindowRect(&preview);
    EXPECT_LT(edit.right, preview.left);

    ASSERT_NE(dialog.GetBrowserInterface(), nullptr);
    IFolderView* view = nullptr;
    ASSERT_EQ(dialog.GetFolderViewObject(&view), S_OK);
    int count = 0;
    EXPECT_EQ(view->ItemCount(SVGIO_ALLVIEW, &count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(view->ItemCount(SVGIO_SELECTION, &count), S_OK);
    EXPECT_EQ(count, 0);
    view->Release();

    IDataObject* data = reinterpret_cast<IDataObject*>(1);
    EXPECT_EQ(dialog.GetSelectionObject(&data, TRUE), E_FAIL);  // nothing selected
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(dialog.GetSelectionObject(&data, FALSE), S_OK);
    ITEMIDLIST* first = dialog.GetSelectionPidl(data);
    data->Release();
    const std::u16string firstPath = path_of(first);
    EXPECT_TRUE(firstPath == u"C:\\Pictures\\Sub" || firstPath == u"C:\\Pictures\\plain.txt") << utf16_to_utf8(firstPath);
    COV4SSPidlMgr::Delete(first);
  });
  ovw::script_file_select(u"plain.txt");
  ovw::script_look([&](HWND) {
    IDataObject* data = nullptr;
    ASSERT_EQ(dialog.GetSelectionObject(&data, TRUE), S_OK);
    ITEMIDLIST* chosen = dialog.GetSelectionPidl(data);
    data->Release();
    EXPECT_EQ(path_of(chosen), u"C:\\Pictures\\plain.txt");
    COV4SSPidlMgr::Delete(chosen);
  });
  ovw::script_click(IDOK);  // the name the click put in the field
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(looked);
  EXPECT_EQ(dialog.GetPathName(), CString(u"C:\\Pictures\\plain.txt"));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.GetBrowserInterface(), nullptr);
}

// A file without a thumbnail handler and a folder leave the preview empty at 0; with the check box
// cleared the selection is not previewed; the folder shown changing asks again. Resizing the
// dialog puts the check box 20 pixels below the progress bar's top at its left edge.
TEST_F(FileDialogs, SelectionsWithoutAThumbnailAndTheCheckBoxLeaveThePreviewEmpty) {
  PreviewProbe dialog;
  auto expect_empty = [&](const char* when) {
    ovw::script_look([&dialog, when](HWND) {
      SCOPED_TRACE(when);
      EXPECT_EQ(dialog.progress(), 0);
      EXPECT_FALSE(dialog.previewing());
    });
  };
  ovw::script_file_select(u"plain.txt");
  expect_empty("a text file");
  ovw::script_file_select(u"Sub");
  expect_empty("a folder");
  ovw::script_click(2004);
  ovw::script_look([&](HWND) { EXPECT_EQ(dialog.check().GetCheck(), BST_UNCHECKED); });
  ovw::script_file_select(u"plain.txt");
  expect_empty("preview off");
  int before = 0;
  ovw::script_look([&](HWND) { before = dialog.changes; });
  ovw::script_file_open_folder(u"Sub");
  ovw::script_look([&](HWND) { EXPECT_EQ(dialog.changes, before + 1); });

  ovw::script_look([&](HWND) { dialog.check().SetWindowPos(nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
  ovw::script_drag_frame(nullptr, WMSZ_BOTTOMRIGHT, 40, 30);
  ovw::script_look([&](HWND) {
    CRect bar, box;
    dialog.bar().GetWindowRect(&bar);
    dialog.check().GetWindowRect(&box);
    EXPECT_EQ(box.left, bar.left);
    EXPECT_EQ(box.top, bar.top + 20);
    CRect client, frameClient;
    dialog.GetClientRect(&client);
    dialog.GetParent()->GetClientRect(&frameClient);
    EXPECT_EQ(client.Width(), frameClient.Width());  // the child follows the frame
    EXPECT_EQ(client.Height(), frameClient.Height());
  });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_GE(dialog.changes, 4);
}

// Browsing the namespace's materials: the entry selected shows the picture the namespace's
// thumbnail machine rendered into its cache, at the preview's size, with the bar full; clearing
// the check box empties it and checking it again shows the entry at once.
TEST_F(FileDialogs, ALibraryEntryShowsThePictureTheNamespaceRendered) {
  ss_test::stage_namespace();
  ss_test::stage_libraries();
  // The shell loads the namespace, which starts its toolkit; the material is saved through it.
  ASSERT_EQ(std::u16string(COV4ShellUtilities::GetNSE_WString(0)), u"Materials");
  nse_test::write_library(u"C:\\User Libraries\\Rock.mlib", {});
  COv3Material material;
  ASSERT_GT(material.Save(u"Granite\\Grey", u"Rock", nullptr), 0);
  const std::string cache = ovw_host_path(ss_test::common_data_folder() + u"\\Image Cache");
  auto rendered = [&] {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cache, error)) files.push_back(entry.path());
    return files;
  };

  const std::u16string granite = static_cast<const WCHAR*>(COV4ShellUtilities::GetRootPath(0) + u"\\Rock\\Granite");
  PreviewProbe dialog(granite.c_str());
  auto expect_picture = [&](const char* when) {
    ovw::script_look([&dialog, &rendered, when](HWND) {
      SCOPED_TRACE(when);
      EXPECT_EQ(dialog.progress(), 100);
      ASSERT_TRUE(dialog.previewing());
      const auto files = rendered();
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(files[0].extension(), ".tga");
      CNKTBitmap machines;
      ASSERT_TRUE(machines.ReadFromFile(CNKTString(files[0].c_str()), FALSE));
      const Pixels shown(dialog.picture()), made(HBITMAP(machines.m_hObject));
      const CRect client = dialog.previewClient();
      EXPECT_EQ(shown.width, std::min(client.Width(), client.Height()));
      EXPECT_EQ(shown.width, made.width);
      EXPECT_EQ(shown.height, made.height);
      EXPECT_TRUE(shown.bytes == made.bytes);
      EXPECT_GT(shown.not_white(), shown.width * shown.height / 4);  // the sphere on its background
    });
  };
  ovw::script_file_select(u"Grey");
  expect_picture("selected");
  ovw::script_click(2004);
  ovw::script_look([&](HWND) {
    EXPECT_EQ(dialog.progress(), 0);
    EXPECT_FALSE(dialog.previewing());
  });
  ovw::script_click(2004);
  expect_picture("checked again");
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// The first item of a "Shell IDList Array" joined to its parent; a block without items, or one
// whose offsets or lists reach past its end, gives nothing and reads nothing outside it.
TEST_F(FileDialogs, TheSelectionsListIsReadOnlyFromInsideItsBlock) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  WCHAR pictures[] = u"C:\\Pictures", file[] = u"C:\\Pictures\\plain.txt";
  LPITEMIDLIST parent = nullptr, item = nullptr;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, pictures, nullptr, &parent, nullptr), S_OK);
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, file, nullptr, &item, nullptr), S_OK);
  desktop->Release();
  const std::vector<BYTE> good = ovw::id_list_array_block(parent, {ILFindLastID(item)});
  COV4SSBaseFileDialog dialog(TRUE);

  auto read = [&](std::vector<BYTE> block) {
    IDataObject* data = ovw::id_list_array_data(std::move(block));
    ITEMIDLIST* list = dialog.GetSelectionPidl(data);
    data->Release();
    return list;
  };
  ITEMIDLIST* list = read(good);
  EXPECT_EQ(path_of(list), u"C:\\Pictures\\plain.txt");
  COV4SSPidlMgr::Delete(list);

  const UINT itemOffset = 12 + ILGetSize(parent);
  struct Case {
    const char* what;
    size_t at;  // where the changed word goes (0 with cut: the block is cut short)
    UINT value;
    size_t cut;
  } cases[] = {{"no items", 0, 0, 0},
               {"parent offset past the end", 4, UINT(good.size()), 0},
               {"item offset past the end", 8, 0xFFFFFFF0u, 0},
               {"item's size past the end", itemOffset, 0xFFFF, 0},
               {"a count whose offsets the block cannot hold", 0, 0x40000000u, 0},
               {"no terminator", 0, 0, 2},
               {"the count alone", 0, 0, good.size() - 4}};
  for (const Case& c : cases) {
    std::vector<BYTE> block = good;
    if (c.cut) block.resize(block.size() - c.cut);
    else if (c.at == itemOffset) std::memcpy(block.data() + c.at, &c.value, 2);
    else std::memcpy(block.data() + c.at, &c.value, 4);
    EXPECT_EQ(read(block), nullptr) << c.what;
  }
  EXPECT_EQ(dialog.GetSelectionPidl(nullptr), nullptr);
  ILFree(parent);
  ILFree(item);
}

TEST(FileDialogVersions, TheVersionCodes) {
  struct Case {
    DWORD major, minor, platform;
    int code;
  } cases[] = {{4, 0, VER_PLATFORM_WIN32_WINDOWS, 0}, {4, 10, VER_PLATFORM_WIN32_WINDOWS, 2},
               {4, 90, VER_PLATFORM_WIN32_WINDOWS, 4}, {4, 0, VER_PLATFORM_WIN32_NT, 1},
               {5, 0, VER_PLATFORM_WIN32_NT, 3},      {5, 1, VER_PLATFORM_WIN32_NT, 5},
               {5, 2, VER_PLATFORM_WIN32_NT, 6},      {6, 1, VER_PLATFORM_WIN32_NT, 6}};
  for (const Case& c : cases) {
    ovw::set_windows_version(c.major, c.minor, c.platform);
    EXPECT_EQ(COV4SSBaseFileDialog::GetOSVer(), c.code) << c.major << "." << c.minor << " on " << c.platform;
  }
  ovw::set_windows_version(5, 1, VER_PLATFORM_WIN32_NT);
}

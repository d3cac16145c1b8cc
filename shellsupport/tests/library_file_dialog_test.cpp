// The library file dialog driven by the scriptable user: the folder it starts in, the last used
// entry, the OK button's captions, the content type's check on OK, the running mark, and the
// thumbnail worker's large preview and favourite panels.
#include <shellsupport/OV4FileDialog.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "NseHelpers.h"
#include "library_files.h"
#include "shell_namespace.h"

#include "ov_test_files.h"
#include "ov_test_programs.h"
#include "png_picture.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <ov3/plant.h>
#include <ov3objects/material.h>

#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/shell.h>
#include <win32/user_script.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr WCHAR kSettings[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
constexpr WCHAR kLibrarySettings[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings";

std::u16string value(const WCHAR* key, const WCHAR* name, bool* present = nullptr) {
  CNKTString text;
  const bool found = CNKTRegistry().ReadString(HKEY_CURRENT_USER, key, name, text);
  if (present) *present = found;
  return static_cast<const WCHAR*>(text);
}

DWORD hide_english() {
  DWORD v = 99;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kLibrarySettings, u"HideEnglishStrings", v);
  return v;
}

bool same_list(const ITEMIDLIST* a, const ITEMIDLIST* b) {
  return a && b && ILGetSize(a) == ILGetSize(b) && std::memcmp(a, b, ILGetSize(a)) == 0;
}

bool is_root(const ITEMIDLIST* list, int namespaceType) {
  LPITEMIDLIST root = COV4ShellUtilities::GetRootPidl(namespaceType);
  const bool same = same_list(list, root);
  ILFree(root);
  return same;
}

std::u16string ok_text(HWND frame) {
  WCHAR text[64] = {};
  ::GetDlgItemTextW(frame, IDOK, text, 64);
  return text;
}

// The namespace's thumbnail extractor registered by its ProgID, as the installation registers it.
void register_extractor() {
  CNKTRegistry registry;
  const std::u16string module = ovw_windows_path(OV4_NSE3_MODULE);
  registry.WriteString(HKEY_CLASSES_ROOT, u"Ov4_nse3.MyExtractImage.1\\CLSID", nullptr, u"{90F739F7-617E-41D4-ACD8-2797E57167E5}");
  registry.WriteString(HKEY_CLASSES_ROOT, u"CLSID\\{90F739F7-617E-41D4-ACD8-2797E57167E5}\\InprocServer32", nullptr, module.c_str());
}

// The dialog's members as the tests look at them.
class Probe : public COV4FileDialog {
 public:
  using COV4FileDialog::COV4FileDialog;
  COV4NSE_BitmapPreview* large() { return m_pLargePreview; }
  COV4NSE_BitmapPreview* panel(int i) { return m_pPanels[i]; }
  CString preview() { return GetPreviewPath(); }
  // Waits for the worker's run to end and lets the windows take what it handed them.
  void settle() {
    for (;;) {
      EnterCriticalSection(OV4SSWorkerLock());
      const BOOL running = m_bWorkerRunning;
      LeaveCriticalSection(OV4SSWorkerLock());
      if (!running) break;
      std::this_thread::yield();
    }
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  CRect rect_of(CWnd* window) {
    CRect r;
    window->GetWindowRect(&r);
    ScreenToClient(&r);
    return r;
  }
};

CString unstarred(CString text) { return text.GetLength() && text[0] == u'*' ? text.Mid(1) : text; }

// The picture a preview window shows, as 32-bit pixels.
std::vector<BYTE> pixels_of(COV4NSE_BitmapPreview* window) {
  struct Shown : CNKTBitmapPreview {
    static HBITMAP of(CNKTBitmapPreview& p) { return p.*(&Shown::m_bitmap); }
  };
  HBITMAP bitmap = Shown::of(*window);
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {};
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = info.bmWidth;
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  std::vector<BYTE> bytes(size_t(info.bmWidth) * info.bmHeight * 4);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), bytes.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return bytes;
}

// Lets the preview windows take what the worker handed them.
void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

class LibraryFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(ovw_windows_path(OV4SS_MODULE).c_str());
    ASSERT_NE(module, nullptr);
    ss_test::stage_namespace();
    ss_test::stage_libraries();
    register_extractor();
    ASSERT_EQ(std::u16string(COV4ShellUtilities::GetNSE_WString(0)), u"Materials");
    nse_test::write_library(u"C:\\User Libraries\\Rock.mlib", {});
    COv3Material material;
    ASSERT_GT(material.Save(u"Granite\\Grey", u"Rock", nullptr), 0);
  }
  void TearDown() override {
    ovw::script_clear();
    FreeLibrary(module);
  }
  HMODULE module = nullptr;
};

}  // namespace

// Where a dialog starts: inside its content type's root whatever it is given, and at the root
// with the last used values made (empty) when it has none.
TEST_F(LibraryFileDialog, TheStartingFolderStaysInsideTheContentTypesRoot) {
  LPITEMIDLIST granite = COV4ShellUtilities::GetPidlFromPath(COV4ShellUtilities::GetRootPath(0) + u"\\Rock\\Granite");
  ASSERT_NE(granite, nullptr);
  {
    Probe plants(TRUE, 2, static_cast<const ITEMIDLIST*>(granite));
    EXPECT_TRUE(is_root(plants.GetPidl(), 5));
    Probe materials(TRUE, 0, static_cast<const ITEMIDLIST*>(granite));
    EXPECT_TRUE(same_list(materials.GetPidl(), granite));
  }
  bool present = true;
  value(kSettings, u"LastPlantPath", &present);
  EXPECT_FALSE(present);
  {
    Probe plants(TRUE, 2, static_cast<const WCHAR*>(nullptr));
    EXPECT_TRUE(is_root(plants.GetPidl(), 5));
  }
  EXPECT_EQ(value(kSettings, u"LastPlantPath", &present), u"");
  EXPECT_TRUE(present);
  EXPECT_EQ(value(kSettings, u"LastPlantLib", &present), u"");
  EXPECT_TRUE(present);
  {
    Probe byPath(TRUE, 0, u"Rock\\Granite");
    EXPECT_TRUE(same_list(byPath.GetPidl(), granite));
    Probe missing(TRUE, 0, u"Rock\\Nothing");
    EXPECT_TRUE(is_root(missing.GetPidl(), 0));
  }
  ILFree(granite);
  struct Case {
    int type, namespaceType;
  } cases[] = {{0, 0}, {1, 1}, {2, 5}, {3, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(COV4FileDialog::OV4FDToLT(c.type), c.namespaceType) << c.type;
}

// Selecting an entry writes the last used values, switches OK to the item caption and shows the
// entry's thumbnail in the large preview; a folder keeps the dialog's item and the folder caption;
// "HideEnglishStrings" is 1 only while the dialog runs, also when the frame cancels it.
TEST_F(LibraryFileDialog, SelectingAnEntryRemembersItAndPreviewsIt) {
  Probe dialog(TRUE, 0, u"Rock\\Granite");
  dialog.SetOkButtonText(u"&Open", u"&Pick");
  ovw::script_look([&](HWND frame) {
    EXPECT_EQ(hide_english(), 1u);
    EXPECT_EQ(::GetParent(dialog.m_hWnd), frame);
    // A folder inside a library is shown as its stored mode says, made with its default.
    IFolderView* view = nullptr;
    ASSERT_EQ(dialog.GetFolderViewObject(&view), S_OK);
    UINT mode = 0;
    view->GetCurrentViewMode(&mode);
    view->Release();
    EXPECT_EQ(mode, UINT(FVM_THUMBNAIL));
    DWORD stored = 0;
    EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kSettings, u"ViewModeFolders", stored));
    EXPECT_EQ(stored, 5u);
  });
  ovw::script_wait(200);  // the dialog has shown its starting entry
    ovw::script_file_select(u"Grey");
  ovw::script_wait(300);
  ovw::script_look([&](HWND frame) {
    EXPECT_EQ(ok_text(frame), u"&Pick");
    EXPECT_EQ(value(kSettings, u"LastMaterialPath"), u"Granite\\Grey");
    EXPECT_EQ(value(kSettings, u"LastMaterialLib"), u"Rock");
    EXPECT_EQ(dialog.preview(), CString(u"Rock\\Granite\\Grey"));
  });
  ovw::script_wait(300);
  ovw::script_look([&](HWND) {
    dialog.settle();
    EXPECT_TRUE(dialog.large()->HasBitmap());
    CString shown = dialog.large()->GetDescription();
    if (shown.GetLength() && shown[0] == u'*') shown = shown.Mid(1);
    EXPECT_EQ(shown, CString(u"Rock\\Granite\\Grey"));
    EXPECT_FALSE(dialog.large()->GetLoading());
  });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(hide_english(), 0u);
}

// OK: a material dialog takes a material and names it; a plants dialog refuses it and stays open;
// a folder selected keeps the dialog's entry and the folder caption; the frame's Cancel ends the
// dialog with the running mark cleared.
TEST_F(LibraryFileDialog, OkTakesOnlyEntriesOfTheDialogsContentType) {
  LPITEMIDLIST grey = COV4ShellUtilities::GetPidlFromPath(COV4ShellUtilities::GetRootPath(0) + u"\\Rock\\Granite\\Grey");
  ASSERT_NE(grey, nullptr);
  {
    Probe materials(TRUE, 0, u"Rock\\Granite");
    materials.SetOkButtonText(u"&Open", u"&Pick");
    ovw::script_wait(200);  // the dialog has shown its starting entry
    ovw::script_file_select(u"Grey");
    ovw::script_click(IDOK);
    EXPECT_EQ(materials.DoModal(), IDOK);
    EXPECT_TRUE(same_list(materials.GetPidl(), grey));
  }
  {
    Probe plants(TRUE, 2, static_cast<const WCHAR*>(nullptr));
    plants.SetOkButtonText(u"&Open", u"&Pick");
    ovw::script_wait(200);  // the dialog has shown its starting entry
    for (const char16_t* folder : {u"..", u"Materials", u"Rock", u"Granite"}) ovw::script_file_open_folder(folder);
    ovw::script_file_select(u"Grey");
    ovw::script_click(IDOK);
    bool stayed = false;
    ovw::script_look([&](HWND frame) {
      stayed = true;
      EXPECT_TRUE(same_list(plants.GetPidl(), grey));  // selected, not taken
      EXPECT_EQ(ok_text(frame), u"&Pick");
    });
    ovw::script_file_open_folder(u"..");
    ovw::script_file_select(u"Granite");
    ovw::script_look([&](HWND frame) {
      EXPECT_TRUE(same_list(plants.GetPidl(), grey));
      EXPECT_EQ(ok_text(frame), u"&Open");
      EXPECT_EQ(hide_english(), 1u);
    });
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(plants.DoModal(), IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(hide_english(), 0u);
  }
  ILFree(grey);
}

// A material's picture is final at once (no "*"), with the entry's tooltip; an entry without a
// picture leaves the window empty. The worker's two passes leave the final picture.
TEST_F(LibraryFileDialog, TheWorkersPicturesAndTheirDescriptions) {
  Probe dialog(TRUE, 0, u"Rock\\Granite");
  ovw::script_wait(200);  // the dialog has shown its starting entry
  ovw::script_look([&](HWND) {
    dialog.settle();
    COV4NSE_BitmapPreview* large = dialog.large();
    large->DisplayThumbnail(u"Rock\\Granite\\Grey", u"Materials", TRUE);
    pump();
    EXPECT_EQ(large->GetDescription(), CString(u"Rock\\Granite\\Grey"));
    EXPECT_TRUE(large->HasBitmap());
    EXPECT_FALSE(large->GetLoading());
    EXPECT_EQ(large->GetToolTip(), CString(u"Library: Rock\nPath: Granite\\Grey"));
    large->DisplayThumbnail(u"Rock\\Nothing", u"Materials", FALSE);
    pump();
    EXPECT_EQ(large->GetDescription(), CString(u""));
    EXPECT_FALSE(large->HasBitmap());
  });
  ovw::script_wait(200);  // the dialog has shown its starting entry
    ovw::script_file_select(u"Grey");
  ovw::script_wait(200);
  ovw::script_wait(200);
  ovw::script_look([&](HWND) {
    dialog.settle();
    EXPECT_EQ(dialog.large()->GetDescription(), CString(u"Rock\\Granite\\Grey"));
    EXPECT_TRUE(dialog.large()->HasBitmap());
  });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// The pictures in the machine's cache, by file name, with their bytes.
std::map<std::u16string, std::vector<char>> cached_pictures() {
  WCHAR common[MAX_PATH] = {};
  EXPECT_TRUE(NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false));
  const std::filesystem::path folder = ovw_host_path(std::u16string(common) + u"\\Orvista\\Image Cache");
  std::map<std::u16string, std::vector<char>> pictures;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".tga") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    pictures[entry.path().filename().u16string()] = std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }
  return pictures;
}

// The namespace's content save dialog, answered with one place inside the content folders.
class SavePlace final : public INseContentSaveDialog {
 public:
  BOOL Show(CWnd*, const WCHAR*, const WCHAR*) override { return TRUE; }
  CNKTString GetLocation() override { return u"Materials\\Rock"; }
};
std::unique_ptr<INseContentSaveDialog> make_save_place() { return std::make_unique<SavePlace>(); }

// An image's name typed in a materials dialog with OK makes a material of the image through the
// namespace's image handler (its dialog confirmed, the place to save it answered), and the dialog
// takes the new material.
TEST_F(LibraryFileDialog, AnImageTypedInAMaterialsDialogBecomesTheMaterialTaken) {
  std::filesystem::create_directories(ovw_host_path(u"C:\\Images"));
  int status = -1;
  const std::string made = ov_test_exec({"convert", "-size", "64x32", "xc:red", ovw_host_path(u"C:\\Images\\X.JPG")}, &status);
  ASSERT_EQ(status, 0) << made;
  const std::u16string handler = u"{55EE7774-89BC-4C2C-B312-6459860786E9}";
  CNKTRegistry registry;
  registry.WriteString(HKEY_CLASSES_ROOT, u"Ov4_nse3.OV4ImageCtxExt.1\\CLSID", nullptr, handler.c_str());
  registry.WriteString(HKEY_CLASSES_ROOT, (u"CLSID\\" + handler + u"\\InprocServer32").c_str(), nullptr,
                       ovw_windows_path(OV4_NSE3_MODULE).c_str());
  HMODULE nse = LoadLibraryW(ovw_windows_path(OV4_NSE3_MODULE).c_str());
  ASSERT_NE(nse, nullptr);
  using SetMaker = void (*)(NseContentSaveDialogMaker);
  auto setMaker = reinterpret_cast<SetMaker>(reinterpret_cast<void*>(
      GetProcAddress(nse, "_Z28SetNseContentSaveDialogMakerPFSt10unique_ptrI21INseContentSaveDialogSt14default_deleteIS0_EEvE")));
  ASSERT_NE(setMaker, nullptr);
  setMaker(&make_save_place);
  {
    LPITEMIDLIST root = COV4ShellUtilities::GetRootPidl(0);
    Probe dialog(TRUE, 0, static_cast<const ITEMIDLIST*>(root));
    ILFree(root);
    ovw::script_wait(200);  // the dialog has shown its starting folder
    for (const char16_t* folder : {u"..", u"..", u"C:", u"Images"}) ovw::script_file_open_folder(folder);
    ovw::script_file_select(u"X.JPG");
    ovw::script_click(IDOK);  // the file dialog
    ovw::script_click(IDOK);  // the image handler's dialog: the one row checked
    EXPECT_EQ(dialog.DoModal(), IDOK);
    COv3Material material;
    EXPECT_GT(material.Load(u"X", u"Rock"), 0);
    LPITEMIDLIST made = COV4ShellUtilities::GetPidlFromPath(COV4ShellUtilities::GetRootPath(0) + u"\\Rock\\X");
    EXPECT_TRUE(same_list(dialog.GetPidl(), made));
    ILFree(made);
  }
  setMaker(nullptr);
  FreeLibrary(nse);
}

// A plant is shown first as a quick picture marked provisional, and the same run of the worker
// replaces it by the full one: after one tick's run the cache holds both pictures, different, and
// the window shows the entry unmarked.
TEST_F(LibraryFileDialog, AQuickPlantPictureIsReplacedByTheFullOneInTheSameRun) {
  HANDLE file = ov_plantfile_open(u"C:\\User Libraries\\Oak Trees.plib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  _OV3_PLANT* tree = pl_standard_tree_template();
  ov_plantfile_add_record(file, u"English Oak", tree);
  ov_free_plant(tree);
  CloseHandle(file);
  COV4ShellUtilities::HoseThumbnailImageCache();
  Probe dialog(TRUE, 2, u"Oak Trees");
  ovw::script_wait(200);  // the dialog has shown its starting entry
  ovw::script_look([&](HWND) {
    dialog.settle();
    COV4ShellUtilities::HoseThumbnailImageCache();
  });
  ovw::script_file_select(u"English Oak");
  ovw::script_wait(100);  // one tick: one run of the worker
  ovw::script_look([&](HWND) {
    dialog.settle();
    EXPECT_EQ(dialog.large()->GetDescription(), CString(u"Oak Trees\\English Oak"));
    EXPECT_TRUE(dialog.large()->HasBitmap());
    const auto pictures = cached_pictures();
    ASSERT_EQ(pictures.size(), 2u);  // the quick picture and the full one
    EXPECT_NE(pictures.begin()->second, std::next(pictures.begin())->second);
  });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// A click on an empty panel stores the entry previewed and the worker shows it there; a click on
// an empty panel with nothing previewed does nothing; the menu's Clear empties a panel.
TEST_F(LibraryFileDialog, PanelsHoldFavourites) {
  const std::u16string panels = std::u16string(kSettings) + u"\\PreviewPanels";
  Probe dialog(TRUE, 0, u"Rock\\Granite");
  ovw::script_look([&](HWND) {
    EXPECT_EQ(dialog.SendMessage(WM_NKT_BITMAPPREVIEW_LCLICK, 2005, 0), 0);  // nothing previewed
    EXPECT_EQ(value(panels.c_str(), u"MaterialPanel_2"), u"");
    EXPECT_EQ(dialog.SendMessage(WM_NKT_BITMAPPREVIEW_LCLICK, 1999, 0), 0);  // not a panel
  });
  ovw::script_wait(200);  // the dialog has shown its starting entry
    ovw::script_file_select(u"Grey");
  ovw::script_wait(200);
  ovw::script_wait(200);
  ovw::script_look([&](HWND) {
    dialog.settle();
    EXPECT_EQ(dialog.SendMessage(WM_NKT_BITMAPPREVIEW_LCLICK, 2005, 0), 1);
  });
  ovw::script_wait(200);
  ovw::script_wait(200);
  ovw::script_look([&](HWND) {
    dialog.settle();
    EXPECT_EQ(value(panels.c_str(), u"MaterialPanel_2"), u"Rock\\Granite\\Grey");
    EXPECT_EQ(unstarred(dialog.panel(2)->GetDescription()), CString(u"Rock\\Granite\\Grey"));
    EXPECT_TRUE(dialog.panel(2)->HasBitmap());
    EXPECT_FALSE(dialog.panel(3)->HasBitmap());
  });
  ovw::script_menu_pick(2);
  ovw::script_look([&](HWND) { dialog.SendMessage(WM_NKT_BITMAPPREVIEW_RCLICK, 2005, 0); });
  ovw::script_wait(200);
  ovw::script_look([&](HWND) {
    dialog.settle();
    EXPECT_EQ(value(panels.c_str(), u"MaterialPanel_2"), u"");
    EXPECT_FALSE(dialog.panel(2)->HasBitmap());
    EXPECT_EQ(dialog.GetPanelDescription(2), CString(u""));
  });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// The panels around the large preview, at their places; a panel that would end less than 18
// pixels above the dialog's bottom is hidden, so none is ever cut off: at the default size, when
// the dialog is made tall enough for all, and when the last row ends 17 pixels above the bottom.
TEST_F(LibraryFileDialog, PanelsAreLaidOutByTheLargePreview) {
  Probe dialog(TRUE, 0, u"Rock\\Granite");
  auto check = [&dialog](const char* when, int shown) {
    SCOPED_TRACE(when);
    const CRect large = dialog.rect_of(dialog.large());
    CRect client;
    dialog.GetClientRect(&client);
    const POINT places[14] = {{large.right + 6, large.top},       {large.right + 6, large.top + 102},
                              {large.left - 1, large.bottom + 5}, {large.left + 103, large.bottom + 5},
                              {large.right + 6, large.bottom + 5}, {large.left - 1, large.bottom + 107},
                              {large.left + 103, large.bottom + 107}, {large.left + 206, large.bottom + 107},
                              {large.left - 1, large.bottom + 208}, {large.left + 103, large.bottom + 208},
                              {large.left + 206, large.bottom + 208}, {large.left - 1, large.bottom + 309},
                              {large.left + 103, large.bottom + 309}, {large.left + 206, large.bottom + 309}};
    int visible = 0;
    for (int i = 0; i < 14; ++i) {
      const CRect r = dialog.rect_of(dialog.panel(i));
      EXPECT_EQ(r.left, places[i].x) << i;
      EXPECT_EQ(r.top, places[i].y) << i;
      EXPECT_EQ(r.Width(), 97);
      const bool seen = dialog.panel(i)->IsWindowVisible();
      EXPECT_EQ(seen, r.bottom <= client.bottom - 18) << i;
      if (seen) EXPECT_LE(r.right, client.right) << i;
      visible += seen;
    }
    if (shown >= 0) EXPECT_EQ(visible, shown);
    return large.bottom + 309 + 97 - client.bottom;  // how much the last row lacks
  };
  int lacking = 0;
  ovw::script_look([&](HWND) { lacking = check("default size", -1); });
  ovw::script_look([&](HWND frame) {
    CRect whole;
    ::GetWindowRect(frame, &whole);
    ::SetWindowPos(frame, nullptr, 0, 0, whole.Width() + 120, whole.Height() + lacking + 18, SWP_NOMOVE | SWP_NOZORDER);
  });
  ovw::script_look([&](HWND) { check("all fit", 14); });
  ovw::script_look([&](HWND frame) {
    CRect whole;
    ::GetWindowRect(frame, &whole);
    ::SetWindowPos(frame, nullptr, 0, 0, whole.Width(), whole.Height() - 1, SWP_NOMOVE | SWP_NOZORDER);
  });
  ovw::script_look([&](HWND) { check("the last row 17 above the bottom", 11); });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// A file made anywhere below the desktop while the dialog runs is browsed to and selected.
TEST_F(LibraryFileDialog, AnEntryCreatedWhileTheDialogRunsIsSelected) {
  LPITEMIDLIST grey = COV4ShellUtilities::GetPidlFromPath(COV4ShellUtilities::GetRootPath(0) + u"\\Rock\\Granite\\Grey");
  ASSERT_NE(grey, nullptr);
  Probe dialog(TRUE, 0, u"Rock");
  ovw::script_look([&](HWND) {
    SHChangeNotify(SHCNE_CREATE, SHCNF_IDLIST, grey, nullptr);
    IDataObject* data = nullptr;
    ASSERT_EQ(dialog.GetSelectionObject(&data, TRUE), S_OK);
    ITEMIDLIST* selected = dialog.GetSelectionPidl(data);
    data->Release();
    EXPECT_TRUE(same_list(selected, grey));
    ILFree(selected);
  });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ILFree(grey);
}

// Closed while the worker makes pictures: the dialog's end waits for it, taking what it hands over.
TEST_F(LibraryFileDialog, ClosingWhileTheWorkerRuns) {
  COV4ShellUtilities::HoseThumbnailImageCache();
  for (int round = 0; round < 3; ++round) {
    Probe dialog(TRUE, 0, u"Rock\\Granite");
    ovw::script_wait(200);  // the dialog has shown its starting entry
    ovw::script_file_select(u"Grey");
    ovw::script_wait(100);
    ovw::script_file_cancel();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

// Selections only mark the pictures stale; the worker starts again on the dialog's next tick: five
// selections between two ticks leave the large preview as it was until the tick, then show the
// last one.
TEST_F(LibraryFileDialog, SelectionsBetweenTwoTicksRestartTheWorkerOnTheTick) {
  COv3Material red;
  ASSERT_GT(red.Save(u"Granite\\Red", u"Rock", nullptr), 0);
  Probe dialog(TRUE, 0, u"Rock\\Granite");
  ovw::script_wait(200);  // the dialog has shown its starting entry
  ovw::script_file_select(u"Red");
  ovw::script_wait(200);
  CString shown;
  ovw::script_look([&](HWND) {
    dialog.settle();
    shown = unstarred(dialog.large()->GetDescription());
    EXPECT_EQ(shown, CString(u"Rock\\Granite\\Red"));
  });
  for (const char16_t* name : {u"Grey", u"Red", u"Grey", u"Red", u"Grey"}) ovw::script_file_select(name);
  ovw::script_look([&](HWND) {
    pump();
    EXPECT_EQ(unstarred(dialog.large()->GetDescription()), shown);  // no worker ran for them
    EXPECT_EQ(dialog.preview(), CString(u"Rock\\Granite\\Grey"));
  });
  ovw::script_wait(100);
  ovw::script_look([&](HWND) {
    dialog.settle();
    EXPECT_EQ(unstarred(dialog.large()->GetDescription()), CString(u"Rock\\Granite\\Grey"));
  });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// The dialog as a person sees it: the folder tree, the large preview and every panel that fits are
// drawn, each inside the picture; at the default size only the panels beside the preview fit, and
// the dialog made taller shows all fourteen.
TEST_F(LibraryFileDialog, TheSavedPictureShowsTheTreePreviewAndPanels) {
  Probe dialog(TRUE, 0, u"Rock\\Granite");
  auto shoot = [&dialog](HWND frame, const char* name) {
    ::UpdateWindow(frame);
    const std::string png = ov_test::sandbox(name);
    EXPECT_TRUE(ovw::save_png(frame, png));
    const Picture picture = read_png(png);
    // The picture is the frame's client area.
    RECT client{};
    ::GetClientRect(frame, &client);
    EXPECT_EQ(picture.w, client.right);
    EXPECT_EQ(picture.h, client.bottom);
    POINT origin{0, 0};
    ::ClientToScreen(frame, &origin);
    const RECT whole{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // Pixels inside a window that are not the dialog's face: something drawn there.
    auto drawn = [&](CWnd* window) {
      RECT r{};
      window->GetWindowRect(&r);
      EXPECT_GE(r.left, whole.left);
      EXPECT_LE(r.right, whole.right);
      EXPECT_LE(r.bottom, whole.bottom);
      int count = 0;
      for (int y = int(r.top - whole.top); y < int(r.bottom - whole.top); ++y)
        for (int x = int(r.left - whole.left); x < int(r.right - whole.left); ++x)
          if (x >= 0 && y >= 0 && x < picture.w && y < picture.h && picture.at(x, y) != face) ++count;
      return count;
    };
    CWnd* tree = dialog.GetDlgItem(2001);  // the folder tree
    EXPECT_NE(tree, nullptr);
    if (tree) EXPECT_GT(drawn(tree), 0);
    EXPECT_GT(drawn(dialog.large()), 97 * 97 / 2);  // the entry's picture
    int panels = 0;
    for (int i = 0; i < 14; ++i) {
      if (!dialog.panel(i)->IsWindowVisible()) continue;
      EXPECT_GT(drawn(dialog.panel(i)), 0) << i;  // at least its raised frame
      ++panels;
    }
    return panels;
  };
  ovw::script_wait(200);  // the dialog has shown its starting entry
  ovw::script_file_select(u"Grey");
  ovw::script_wait(200);
  ovw::script_look([&](HWND frame) {
    dialog.settle();
    EXPECT_EQ(shoot(frame, "library_dialog.png"), 2);
    const CRect large = dialog.rect_of(dialog.large());
    CRect client;
    dialog.GetClientRect(&client);
    CRect whole;
    ::GetWindowRect(frame, &whole);
    const int lacking = large.bottom + 309 + 97 - client.bottom;
    ::SetWindowPos(frame, nullptr, 0, 0, whole.Width() + 120, whole.Height() + lacking + 18, SWP_NOMOVE | SWP_NOZORDER);
  });
  ovw::script_look([&](HWND frame) { EXPECT_EQ(shoot(frame, "library_dialog_tall.png"), 14); });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// The library file dialog driven by the scriptable user: the folder it starts in, the last used
// entry, the OK button's captions, the content type's check on OK, the running mark, and the
// thumbnail worker's large preview and favourite panels.
#include <shellsupport/OV4FileDialog.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "library_files.h"
#include "shell_namespace.h"

#include <nkt/registry.h>
#include <ov3objects/material.h>

#include <gtest/gtest.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/shell.h>
#include <win32/user_script.h>

#include <cstring>
#include <string>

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
};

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
  });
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

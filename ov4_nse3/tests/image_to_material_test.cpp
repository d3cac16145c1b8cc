// Image files made into materials: the context-menu command offered only for images, the dialog as
// a person uses it (rows, tile sizes in units, check boxes), saving the checked rows into a library
// with the answer for the shell support library, and what it does about existing entries and
// places it cannot save to.
#include "ImageToMaterial.h"
#include "MyOv3Toolkit.h"
#include "NseHelpers.h"
#include "PidlMgr.h"
#include "Registration.h"
#include "Settings.h"
#include "file_drop.h"
#include "nse_libraries.h"

#include "ov_test_programs.h"

#include <ov3objects/image_map.h>
#include <ov3objects/material.h>

#include <win32/gdi.h>
#include <win32/menu_bitmaps.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {


std::u16string item_text(HWND dialog, int id) {
  WCHAR text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

// The dialog's own list.
CListCtrl& list_of(HWND dialog) { return *static_cast<CListCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, 202))); }

// The places the content save dialog is answered with, in order.
std::vector<std::u16string> g_places;
class PlaceDialog final : public INseContentSaveDialog {
 public:
  BOOL Show(CWnd*, const WCHAR*, const WCHAR*) override { return !g_places.empty(); }
  CNKTString GetLocation() override {
    CNKTString place = g_places.front().c_str();
    g_places.erase(g_places.begin());
    return place;
  }
};
std::unique_ptr<INseContentSaveDialog> make_place_dialog() { return std::make_unique<PlaceDialog>(); }

// Wide.bmp (200 x 100) and Photo.JPG (64 x 64) beside a text file; the empty Copies.mlib.
class ImageToMaterial : public ::testing::Test {
 protected:
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Copies.mlib", {});
    nse_test::write_strings(
        1033, {{0, u"Materials"}, {21, u"Make Materials..."}, {22, u"Makes materials of the images"}, {60, u"Material"},
               {100, u"Material"}, {101, u"Width"}, {102, u"Height"}, {103, u"Millimetres"}, {104, u"Centimetres"},
               {105, u"Metres"}, {106, u"Inches"}, {107, u"Feet"}, {120, u"Save Location"}, {121, u"Not a library"},
               {122, u"Read-only"}, {123, u"A content folder"}, {54100, u"Choose a folder"}, {54101, u"Materials of the images:"}, {54102, u"Tile Size"},
               {54103, u"Width:"}, {54104, u"Height:"}, {54105, u"Units:"}, {54106, u"Keep proportions"},
               {54107, u"OK"}, {54108, u"Edit..."}, {54109, u"Cancel"},
               {54110, u"Images to Materials"}, {54111, u"Replace %s?"}, {54112, u"Not saved"}, {70000, u"Orvista"}});
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    resources = nse_test::start_with_module_resources();
    ASSERT_NE(resources, nullptr);
    SetUserDWORDValue(u"Units", 2);
    std::filesystem::create_directories(ovw_host_path(u"C:\\Images"));
    for (auto [size, name] : {std::pair{"200x100", u"C:\\Images\\Wide.bmp"}, {"64x64", u"C:\\Images\\Photo.JPG"}}) {
      int status = -1;
      const std::string out = ov_test_exec({"convert", "-size", size, "xc:red", ovw_host_path(name)}, &status);
      ASSERT_EQ(status, 0) << out;
    }
    ov_test::save(ovw_host_path(u"C:\\Images\\notes.txt"), {'h', 'i'});
    ASSERT_TRUE(nse_test::register_test_namespace());
    SetNseContentSaveDialogMaker(&make_place_dialog);
    ovw::script_clear();
    ovw::msgbox_clear();
    g_places.clear();
  }
  void TearDown() override {
    SetNseContentSaveDialogMaker(nullptr);
    ovw::msgbox_clear();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
    theApp.m_hInstance = nullptr;
    if (resources) FreeLibrary(resources);
  }
  HMODULE resources = nullptr;
  COV4ImageCtxExt* handler(std::initializer_list<const char*> files) {
    auto* h = new COV4ImageCtxExt;
    FileDrop drop(files);
    EXPECT_EQ(h->Initialize(nullptr, &drop, nullptr), S_OK);
    return h;
  }
  // Runs the command as the shell support library does, with a parameter buffer.
  HRESULT invoke(COV4ImageCtxExt* h, WCHAR* buffer) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpParameters = reinterpret_cast<LPCSTR>(buffer);
    return h->InvokeCommand(&info);
  }
};

TEST_F(ImageToMaterial, TheCommandIsOfferedForImagesOnly) {
  // The class map hands out the handler with the shell's two interfaces.
  const CLSID handlerClass = {0x55EE7774, 0x89BC, 0x4C2C, {0xB3, 0x12, 0x64, 0x59, 0x86, 0x07, 0x86, 0xE9}};
  const _ATL_OBJMAP_ENTRY* entry = NseObjectMap();
  while (entry->pclsid && *entry->pclsid != handlerClass) ++entry;
  ASSERT_NE(entry->pfnCreateInstance, nullptr);
  IShellExtInit* init = nullptr;
  ASSERT_EQ(entry->pfnCreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
  IContextMenu* menuHandler = nullptr;
  EXPECT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menuHandler)), S_OK);
  if (menuHandler) menuHandler->Release();
  init->Release();

  struct Case {
    std::initializer_list<const char*> files;
    HRESULT answer;
    size_t kept;
  };
  const Case cases[] = {{{"C:\\Images\\Photo.JPG", "C:\\Images\\notes.txt"}, S_OK, 1},
                        {{"C:\\Images\\notes.txt"}, E_INVALIDARG, 0},
                        {{"C:\\a.jpeg", "C:\\b.tif", "C:\\c.TIFF", "C:\\d.tga", "C:\\e.bmp", "C:\\f.png", "C:\\g"}, S_OK, 5}};
  for (const Case& c : cases) {
    auto* h = new COV4ImageCtxExt;
    FileDrop drop(c.files);
    EXPECT_EQ(h->Initialize(nullptr, &drop, nullptr), c.answer);
    EXPECT_EQ(h->GetImageFiles().size(), c.kept);
    h->Release();
  }
  auto* h = handler({"C:\\Images\\Wide.bmp"});
  EXPECT_EQ(h->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
  ASSERT_NE(h->GetMenuBitmap(), nullptr);
  HMENU menu = CreatePopupMenu();
  EXPECT_EQ(h->QueryContextMenu(menu, 0, 40, 50, CMF_DEFAULTONLY), S_OK);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  EXPECT_EQ(h->QueryContextMenu(menu, 0, 40, 50, CMF_NORMAL), HRESULT(1));
  WCHAR text[64] = {};
  GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"Make Materials...");
  EXPECT_EQ(GetMenuItemID(menu, 0), 40u);
  HBITMAP unchecked = nullptr, checked = nullptr;
  ASSERT_TRUE(ovw::menu_item_bitmaps(menu, 0, MF_BYPOSITION, &unchecked, &checked));
  EXPECT_EQ(unchecked, h->GetMenuBitmap());
  EXPECT_EQ(checked, nullptr);
  DestroyMenu(menu);

  char ansi[10] = {};
  EXPECT_EQ(h->GetCommandString(0, GCS_HELPTEXTA, nullptr, ansi, 10), S_OK);
  EXPECT_STREQ(ansi, "Makes mat");  // cut to the buffer
  WCHAR wide[64] = {};
  EXPECT_EQ(h->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<LPSTR>(wide), 64), S_OK);
  EXPECT_EQ(std::u16string(wide), u"Makes materials of the images");
  EXPECT_EQ(h->GetCommandString(0, GCS_VERBA, nullptr, ansi, 10), E_NOTIMPL);
  EXPECT_EQ(h->GetCommandString(1, GCS_HELPTEXTA, nullptr, ansi, 10), E_INVALIDARG);
  CMINVOKECOMMANDINFO info{};
  info.lpVerb = "open";
  EXPECT_EQ(h->InvokeCommand(&info), E_INVALIDARG);
  info.lpVerb = reinterpret_cast<LPCSTR>(uintptr_t(1));
  EXPECT_EQ(h->InvokeCommand(&info), E_INVALIDARG);
  h->Release();
}

TEST_F(ImageToMaterial, TileSizesFollowTheImageAndTheChosenUnitAndCancelLeavesTheBuffer) {
  // A picture that cannot be read still gets its row, without a material.
  ov_test::save(ovw_host_path(u"C:\\Images\\Broken.bmp"), {'B', 'M', 1, 2});
  COV4ImageCtxExt* h = handler({"C:\\Images\\Wide.bmp", "C:\\Images\\Photo.JPG", "C:\\Images\\notes.txt", "C:\\Images\\Broken.bmp"});
  ovw::script_look([](HWND dialog) {
    CListCtrl& list = list_of(dialog);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(std::u16string(list.GetItemText(0, 0).GetString()), u"Broken");  // rows sorted by text
    EXPECT_EQ(std::u16string(list.GetItemText(1, 0).GetString()), u"Photo");
    EXPECT_EQ(std::u16string(list.GetItemText(2, 0).GetString()), u"Wide");
    EXPECT_EQ(list.GetItemData(0), 0u);
    EXPECT_TRUE(CImageToMaterialDlg::IsRowChecked(list, 0));
    EXPECT_EQ(std::u16string(list.GetItemText(0, 1).GetString()), u"");
    EXPECT_EQ(std::u16string(list.GetItemText(2, 1).GetString()), u"1 m");
    EXPECT_EQ(std::u16string(list.GetItemText(2, 2).GetString()), u"0.5 m");
    EXPECT_TRUE(CImageToMaterialDlg::IsRowChecked(list, 1) && CImageToMaterialDlg::IsRowChecked(list, 2));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 205)));  // nothing selected yet
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(item_text(dialog, 205), u"1");
    EXPECT_EQ(item_text(dialog, 208), u"0.5");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 205)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 212)));
  });
  // Edit opens the toolkit's material editor on the selected row's material.
  ovw::script_click(212);
  ovw::script_look([](HWND editor) { EXPECT_EQ(GetDlgItem(editor, 202), nullptr) << "the editor, not the dialog"; });
  ovw::script_click(IDOK);
  ovw::script_choose(217, u"Centimetres");
  ovw::script_look([](HWND dialog) {
    EXPECT_EQ(item_text(dialog, 205), u"100");
    EXPECT_EQ(item_text(dialog, 208), u"50");
    CListCtrl& list = list_of(dialog);
    EXPECT_EQ(std::u16string(list.GetItemText(2, 1).GetString()), u"100 cm");
    EXPECT_EQ(std::u16string(list.GetItemText(2, 2).GetString()), u"50 cm");
  });
  ovw::script_click(IDCANCEL);
  WCHAR buffer[MAX_PATH] = u"untouched";
  EXPECT_EQ(invoke(h, buffer), S_FALSE);
  EXPECT_EQ(std::u16string(buffer), u"untouched");
  EXPECT_EQ(ovw::script_pending(), 0u);
  h->Release();
}

// Typed sizes apply to the selected rows when the focus leaves the box: proportions kept for one
// row, a size the rows differ in shown as 0 and never applied.
TEST_F(ImageToMaterial, TypedTileSizesChangeTheSelectedRows) {
  COV4ImageCtxExt* h = handler({"C:\\Images\\Wide.bmp", "C:\\Images\\Photo.JPG"});
  auto sizes = [](HWND dialog, int row) {
    CListCtrl& list = list_of(dialog);
    return std::u16string(list.GetItemText(row, 1).GetString()) + u" x " + list.GetItemText(row, 2).GetString();
  };
  ovw::script_look([](HWND dialog) { list_of(dialog).SetItemState(1, LVIS_SELECTED, LVIS_SELECTED); });  // Wide
  ovw::script_type(205, u"2");
  ovw::script_look([&](HWND dialog) {
    SetFocus(GetDlgItem(dialog, 202));
    EXPECT_EQ(item_text(dialog, 208), u"1");  // 0.5 kept in proportion
    EXPECT_EQ(sizes(dialog, 1), u"2 m x 1 m");
    EXPECT_EQ(sizes(dialog, 0), u"1 m x 1 m");
    list_of(dialog).SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // both rows
    EXPECT_EQ(item_text(dialog, 205), u"0");  // 1 m and 2 m
    EXPECT_EQ(item_text(dialog, 208), u"1");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 212)));  // Edit takes one row
  });
  ovw::script_type(208, u"0.25");
  ovw::script_look([&](HWND dialog) {
    SetFocus(GetDlgItem(dialog, 202));
    EXPECT_EQ(sizes(dialog, 0), u"1 m x 0.25 m");
    EXPECT_EQ(sizes(dialog, 1), u"2 m x 0.25 m");
  });
  ovw::script_type(208, u"0");
  ovw::script_look([&](HWND dialog) {
    SetFocus(GetDlgItem(dialog, 202));
    EXPECT_EQ(sizes(dialog, 0), u"1 m x 0.25 m");
    EXPECT_EQ(sizes(dialog, 1), u"2 m x 0.25 m");
    EXPECT_TRUE(ovw::save_png(dialog, std::string(ov_test_sandbox()) + "/image_to_material.png"));
  });
  ovw::script_click(IDCANCEL);
  WCHAR buffer[MAX_PATH] = {};
  EXPECT_EQ(invoke(h, buffer), S_FALSE);
  EXPECT_EQ(ovw::script_pending(), 0u);
  h->Release();
}

TEST_F(ImageToMaterial, OkSavesTheCheckedRowsAndAnswersWhereAndAsksBeforeReplacing) {
  COV4ImageCtxExt* h = handler({"C:\\Images\\Wide.bmp", "C:\\Images\\Photo.JPG"});
  auto uncheck_photo = [](HWND dialog) {
    CListCtrl& list = list_of(dialog);
    CImageToMaterialDlg::SetRowChecked(list, 0, FALSE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    CImageToMaterialDlg::SetRowChecked(list, 1, FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));  // nothing checked
    CImageToMaterialDlg::SetRowChecked(list, 1, TRUE);
  };
  ovw::script_look(uncheck_photo);
  ovw::script_click(IDOK);
  g_places = {u"Materials\\Copies"};
  WCHAR buffer[MAX_PATH] = {};
  ASSERT_EQ(invoke(h, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"Copies\\Wide");
  {
    COv3Material saved;
    ASSERT_GT(saved.Load(u"Wide", u"Copies"), 0);
    COv3MatImageMap* map = saved.ImageMapList();
    ASSERT_NE(map, nullptr);
    double w = 0, hgt = 0;
    map->TileSize(w, hgt);
    EXPECT_DOUBLE_EQ(w, 1.0);
    EXPECT_DOUBLE_EQ(hgt, 0.5);
    COv3Material photo;
    EXPECT_EQ(photo.Load(u"Photo", u"Copies"), 0);  // unchecked: not saved
  }

  // The entry exists now: No keeps it and skips the row, Yes replaces it.
  for (int answer : {IDNO, IDYES}) {
    {
      COv3Material marker;
      marker.SetName(u"Wide");
      ASSERT_GT(marker.Save(u"Wide", u"Copies", nullptr), 0);  // a material without an image map
    }
    ovw::msgbox_clear();
    ovw::msgbox_push_answer(answer);
    ovw::script_look(uncheck_photo);
    ovw::script_click(IDOK);
    g_places = {u"Materials\\Copies"};
    ASSERT_EQ(invoke(h, buffer), S_OK);
    ASSERT_EQ(ovw::msgbox_log().size(), 1u);
    EXPECT_EQ(ovw::msgbox_log()[0].text, u"Replace Wide?");
    COv3Material kept;
    ASSERT_GT(kept.Load(u"Wide", u"Copies"), 0);
    EXPECT_EQ(kept.ImageMapList() != nullptr, answer == IDYES) << answer;
  }
  h->Release();
}

// One row is saved through the extension's own save dialog: the library opened in it and the name
// typed there decide where the material goes.
TEST_F(ImageToMaterial, OneRowIsSavedWhereTheSaveDialogChooses) {
  OV_TEST_IN_FRESH_PROCESS();  // the extension stays loaded for the junction
  SetNseContentSaveDialogMaker(nullptr);
  // The extension itself answers the shell for the junction, as in Explorer.
  ov_test::save(ov_test::host("Orvista/OV4Resources.dll"), {0});
  ov_test::save(ov_test::host("Orvista/nse_iei.ov4"), {'i'});
  // A copy of its own: the built module is open here already for its resources only.
  std::filesystem::copy_file(OV4_NSE3_MODULE, ov_test::host("Orvista/libov4_nse3.so"),
                             std::filesystem::copy_options::overwrite_existing);
  CNKTRegistry().WriteString(HKEY_CLASSES_ROOT, u"CLSID\\{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\InprocServer32", nullptr,
                             u"C:\\Orvista\\ov4_nse3.dll");
  CPidlMgr pidls;
  pidls.Delete(pidls.GetPidlFromPath(kJunctionPath, FALSE));  // the shell has loaded it before
  SetUserDWORDValue(u"IEISupport", 1);
  COV4ImageCtxExt* h = handler({"C:\\Images\\Wide.bmp", "C:\\Images\\Photo.JPG"});
  ovw::script_look([](HWND dialog) { CImageToMaterialDlg::SetRowChecked(list_of(dialog), 1, FALSE); });
  ovw::script_click(IDOK);                    // the image dialog: Wide alone
  ovw::script_file_open_folder(u"Copies");    // the save dialog starts in the materials
  ovw::script_type(edt1, u"Broad Red.mat");
  ovw::script_click(IDOK);
  WCHAR buffer[MAX_PATH] = {};
  ASSERT_EQ(invoke(h, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"Copies\\Broad Red");
  COv3Material saved;
  EXPECT_GT(saved.Load(u"Broad Red", u"Copies"), 0);
  EXPECT_NE(saved.ImageMapList(), nullptr);
  EXPECT_EQ(ovw::script_pending(), 0u);
  h->Release();
}

// Several rows go into a folder of a library chosen in the folder browser, each under its own
// name; the materials root itself is refused.
TEST_F(ImageToMaterial, SeveralRowsGoIntoTheFolderChosenInTheBrowser) {
  COV4ImageCtxExt* h = handler({"C:\\Images\\Wide.bmp", "C:\\Images\\Photo.JPG"});
  ovw::script_click(IDOK);
  ovw::script_file_answer(std::u16string(kJunctionPath) + u"\\Materials");
  ovw::script_click(IDOK);
  ovw::script_file_answer(std::u16string(kJunctionPath) + u"\\Materials\\Copies");
  WCHAR buffer[MAX_PATH] = {};
  ASSERT_EQ(invoke(h, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"Copies\\");
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"A content folder");
  for (const WCHAR* name : {u"Photo", u"Wide"}) {
    COv3Material saved;
    EXPECT_GT(saved.Load(name, u"Copies"), 0) << utf16_to_utf8(name);
  }
  h->Release();
}

TEST_F(ImageToMaterial, PlacesItCannotSaveToKeepTheDialogOpenWithEveryMaterial) {
  {
    COv3Material marker;
    ASSERT_GT(marker.Save(u"Wide", u"Copies", nullptr), 0);
  }
  COV4ImageCtxExt* h = handler({"C:\\Images\\Wide.bmp", "C:\\Images\\Photo.JPG"});
  // Two rows go to a folder chosen in the folder browser: a file-system folder is refused.
  ovw::script_click(IDOK);
  ovw::script_file_answer(u"C:\\Images");
  // One row onto the existing entry; the library goes away before the save, which fails.
  ovw::script_look([](HWND dialog) { CImageToMaterialDlg::SetRowChecked(list_of(dialog), 0, FALSE); });
  ovw::script_click(IDOK);
  ovw::script_look([](HWND dialog) {
    CListCtrl& list = list_of(dialog);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_NE(list.GetItemData(0), 0u);
    EXPECT_NE(list.GetItemData(1), 0u);
  });
  ovw::script_click(IDCANCEL);
  g_places = {u"Materials\\Copies"};
  const std::string library = ovw_host_path(u"C:\\Listed\\Copies.mlib");
  ovw::msgbox_set_responder([&](const ovw::MsgBoxRecord& box) {
    if (box.text == u"Replace Wide?") {
      std::filesystem::remove(library);
      std::filesystem::create_directory(library);
      return IDYES;
    }
    return 0;
  });
  WCHAR buffer[MAX_PATH] = u"untouched";
  EXPECT_EQ(invoke(h, buffer), S_FALSE);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, u"Not a library");
  EXPECT_EQ(boxes[1].text, u"Replace Wide?");
  EXPECT_EQ(boxes[2].text, u"Not saved");
  EXPECT_EQ(std::u16string(buffer), u"untouched");
  EXPECT_EQ(ovw::script_pending(), 0u);
  h->Release();
}

}  // namespace

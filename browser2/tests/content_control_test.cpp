// The content a drawing carries against this machine's libraries, over drawings open in the CAD
// stand-in with the plug-in started: each stored item's issue and default action, the action
// buttons over a selection, the in-place action list, Cancel's question, writing into libraries
// (a new library named by the user, or one beside the drawing without a user interface) with the
// drawing's references moved, and stored names that must never become paths.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV3API.h>
#include <browser2/OV4API.h>
#include <browser2/OV4ContentControlDlg.h>
#include <browser2/OV4ContentNames.h>
#include <browser2/OV4ContentStorage.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4SaveDrawingLibAsDlg.h>

#include "dialog_test_support.h"
#include "ov3/material_library.h"
#include "ov4acad/commands.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <nkt/registry.h>
#include <ov3objects/library.h>
#include <ov3objects/material.h>
#include <win32/messagebox.h>
#include <win32/shlobj.h>
#include <win32/user_script.h>

#include <filesystem>
#include <string>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},          {333, u"New object"},          {345, u"Main zone"},       {700, u"Name"},
    {701, u"Issue"},           {702, u"Action"},              {703, u"Library"},         {704, u"Folder"},
    {705, u"Type"},            {730, u"Library older"},       {731, u"Library newer"},   {732, u"Item missing"},
    {733, u"Library missing"}, {750, u"Update library"},      {751, u"Keep library"},    {752, u"Copy to new library"},
    {753, u"Add to library"},  {754, u"Do nothing"},          {755, u"Writing content"}, {756, u"Moving references"},
    {757, u"Done"},            {780, u"Write nothing?"},      {781, u"Drawing content"}, {784, u"Enter a name"},
    {788, u"Bad name"},        {910, u"Material"},            {912, u"Plant"},           {951, u"Scanning content"}};

constexpr FILETIME kStored{0x20000000u, 0x01d00000u};

class ContentControl : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    COV4ContentStorage::rxInit();
    acrxBuildClassHierarchy();
    app_ = std::make_unique<ov4test::AppObject>(kStrings, true);
    g_pOV4->SetLoadWithoutUI(FALSE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    for (const WCHAR* app : {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT"}) acdbRegApp(app);
    ovw::script_clear();
    ovw::msgbox_clear();
    WCHAR common[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common), S_OK);
    userLibraries = std::u16string(common) + u"\\Orvista\\User Libraries";
    std::filesystem::remove_all(ov4test::host(userLibraries));
    // The user's libraries and the libraries written from drawings are both searched.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      CNKTRegistry().WriteString(root, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"UserLibraries",
                                 (u"C:\\libs\\user;" + userLibraries).c_str());
    std::filesystem::remove_all(ov4test::host(u"C:\\libs\\user"));
    std::filesystem::create_directories(ov4test::host(u"C:\\libs\\user"));
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_SETTINGS_KEY, u"FactoryLibs", u"Stone.mlib");
    host->HoseCache();
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    app_.reset();
    SceneObjects::TearDown();
  }
  static AcDbObjectId insert() {
    const double at[3] = {0, 0, 0};
    return block_insert(u"PLAIN", at);
  }
  void save_material(const WCHAR* library, const WCHAR* path, const FILETIME& time) {
    const std::u16string file = std::u16string(u"C:\\libs\\user\\") + library + u".mlib";
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
      HANDLE h = ov_matfile_open(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
      host->HoseCache();
    }
    COv3Material material;
    ASSERT_GT(material.Save(path, library, &time), 0);
  }
  // The item stored in the drawing as a save stores it (the library's copy taken now).
  static AcDbObjectId store(int type, const WCHAR* library, const WCHAR* path) {
    AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4CONTENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
    EXPECT_NE(dict, nullptr);
    if (!dict) return AcDbObjectId();
    auto* stored = new COV4ContentStorage(type, library, path);
    AcDbObjectId id;
    EXPECT_EQ(dict->setAt(u"*", stored, id), Acad::eOk);
    stored->close();
    dict->close();
    return id;
  }
  static FILETIME later(const FILETIME& t, int by) {
    FILETIME out = t;
    out.dwLowDateTime += DWORD(by);
    return out;
  }
  // The library's entry: its type and time.
  static int entry(const std::u16string& file, const WCHAR* key, FILETIME* time = nullptr) {
    COv3MaterialLibrary library;
    library.SetName(file.c_str());
    if (library.PointerSeek(key) <= 0) return -1;
    if (time) library.PointerLastModified(time);
    return library.PointerEntryType();
  }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;
  std::u16string userLibraries;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

}  // namespace

// Library copies older, newer, missing item, missing library and a stored name that is no plain
// name give issues 1, 2, 4, 8 and 8 with default actions 1, 2, 8, 8, 8; a matching item is not
// listed. Selecting the older and the newer row disables update and checks no button; the picture
// shows the list with its titles whole. Cancel asks, and only Yes closes.
TEST_F(ContentControl, IssuesDefaultsAndTheActionButtons) {
  save_material(u"Interior", u"Wood\\Oak", kStored);
  save_material(u"Interior", u"Wood\\Ash", kStored);
  save_material(u"Interior", u"Wood\\Elm", kStored);
  save_material(u"Interior", u"Wood\\Fir", kStored);
  save_material(u"Gone", u"Brick", kStored);
  store(LT_MATERIALS, u"Interior", u"Wood\\Oak");
  store(LT_MATERIALS, u"Interior", u"Wood\\Ash");
  store(LT_MATERIALS, u"Interior", u"Wood\\Elm");
  store(LT_MATERIALS, u"Interior", u"Wood\\Fir");
  store(LT_MATERIALS, u"Gone", u"Brick");
  store(LT_MATERIALS, u"..\\evil", u"Wood\\Oak");
  std::filesystem::remove(ov4test::host(u"C:\\libs\\user\\Gone.mlib"));
  // The library written again: Oak older, Ash newer, Fir the same, Elm gone.
  {
    const std::u16string file = u"C:\\libs\\user\\Interior.mlib";
    std::filesystem::remove(ov4test::host(file));
    HANDLE h = ov_matfile_open(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    CloseHandle(h);
    host->HoseCache();
    const FILETIME older = later(kStored, -100), newer = later(kStored, 100);
    COv3Material m;
    ASSERT_GT(m.Save(u"Wood\\Oak", u"Interior", &older), 0);
    ASSERT_GT(m.Save(u"Wood\\Ash", u"Interior", &newer), 0);
    ASSERT_GT(m.Save(u"Wood\\Fir", u"Interior", &kStored), 0);
  }

  COV4ContentControlDlg dialog(curDoc());
  EXPECT_TRUE(dialog.AreIssuesWithDWGContent());
  std::vector<std::pair<int, int>> rows;
  bool updateEnabled = true, anyChecked = true, createEnabled = false, framesOffAtStart = false;
  std::u16string clippedTitle;
  const std::string png = std::string(ov_test_sandbox()) + "/content_control.png";
  ovw::script_look([&](HWND d) {
    framesOffAtStart = !IsWindowEnabled(GetDlgItem(d, COV4ContentControlDlg::kUpdate)) &&
                       !IsWindowEnabled(GetDlgItem(d, COV4ContentControlDlg::kFrame));
    for (int i = 0; i < dialog.RowCount(); ++i) rows.emplace_back(dialog.Row(i)->m_iIssue, dialog.Row(i)->m_iAction);
    CListCtrl& list = dialog.List();
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    updateEnabled = IsWindowEnabled(GetDlgItem(d, COV4ContentControlDlg::kUpdate));
    createEnabled = IsWindowEnabled(GetDlgItem(d, COV4ContentControlDlg::kCreate));
    anyChecked = false;
    for (int id : {int(COV4ContentControlDlg::kUpdate), int(COV4ContentControlDlg::kDoNothing),
                   int(COV4ContentControlDlg::kCreate)})
      anyChecked = anyChecked || IsDlgButtonChecked(d, id) == BST_CHECKED;
    // Each column is wide enough for its title.
    HDC dc = GetDC(list.m_hWnd);
    for (int c = 0; c < 6; ++c) {
      LVCOLUMNW info{};
      WCHAR title[64] = {};
      info.mask = LVCF_TEXT | LVCF_WIDTH;
      info.pszText = title;
      info.cchTextMax = 64;
      list.GetColumn(c, &info);
      SIZE extent{};
      GetTextExtentPoint32W(dc, title, lstrlenW(title), &extent);
      if (extent.cx + 4 > info.cx) clippedTitle = title;
    }
    ReleaseDC(list.m_hWnd, dc);
    EXPECT_GE(check_dialog_look(d, png), 3);
  });
  // A click on the action cell of the focused row opens its list of actions; closing it commits
  // the pick (action, text and image); Escape leaves the row as it was.
  int listed = 0, current = -1, picked = 0, pickedImage = -1, afterEscape = 0;
  std::u16string pickedText, textAfterEscape;
  bool closed = false, reopened = false;
  HWND combo = nullptr;
  auto click_action_cell = [&](CComboListCtrl& list) {
    CRect cell;
    list.GetSubItemRect(0, CComboListCtrl::kColumn, LVIR_BOUNDS, cell);
    const LPARAM at = MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list.SendMessage(WM_LBUTTONUP, 0, at);
  };
  ovw::script_look([&](HWND) {
    CComboListCtrl& list = dialog.List();
    list.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    click_action_cell(list);
    combo = list.InPlaceList();
    if (!combo) return;
    listed = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    current = int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    list.SetFocus();  // the drop-down loses the focus: the pick is committed
    picked = dialog.Row(0)->m_iAction;
    pickedText = LPCWSTR(list.GetItemText(0, CComboListCtrl::kColumn));
    LVITEMW cell{};
    cell.mask = LVIF_IMAGE;
    cell.iItem = 0;
    cell.iSubItem = CComboListCtrl::kColumn;
    SendMessageW(list.m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&cell));
    pickedImage = cell.iImage;
  });
  ovw::script_look([&](HWND) {
    CComboListCtrl& list = dialog.List();
    closed = list.InPlaceList() == nullptr && !IsWindow(combo);
    click_action_cell(list);
    if (HWND again = list.InPlaceList()) {
      reopened = ::GetFocus() == again;
      SendMessageW(again, CB_SETCURSEL, 0, 0);
    }
  });
  ovw::script_key(VK_ESCAPE);  // in the drop-down, which has the focus
  ovw::script_look([&](HWND) {
    afterEscape = dialog.Row(0)->m_iAction;
    textAfterEscape = LPCWSTR(dialog.List().GetItemText(0, CComboListCtrl::kColumn));
  });
  ovw::script_click(IDCANCEL);
  ovw::script_message_box(IDNO);
  ovw::script_click(IDCANCEL);
  ovw::script_message_box(IDYES);
  {
    COV4ResourceOverride resources(true);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {4, 8}, {8, 8}, {8, 8}}));
  EXPECT_TRUE(framesOffAtStart);
  EXPECT_FALSE(updateEnabled);
  EXPECT_TRUE(createEnabled);
  EXPECT_FALSE(anyChecked);
  EXPECT_EQ(clippedTitle, u"");
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(picked, 4);
  EXPECT_EQ(pickedText, u"Copy to new library");
  EXPECT_EQ(pickedImage, 6);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(reopened);
  EXPECT_EQ(afterEscape, 4);
  EXPECT_EQ(textAfterEscape, u"Copy to new library");
  EXPECT_TRUE(std::filesystem::exists(png));
  int status = -1;
  const std::string said = acadtest::run("identify '" + png + "'", &status);
  EXPECT_EQ(status, 0) << said;
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Write nothing?");
  EXPECT_EQ(boxes[0].caption, u"Drawing content");
  EXPECT_EQ(boxes[0].type & (MB_YESNO | MB_ICONWARNING), UINT(MB_YESNO | MB_ICONWARNING));
}

// The action list of a row: the three actions its issue allows, the current one chosen; a pick
// changes the row's action and its text. Defaults, strings and the buttons act as their tables say.
TEST(ContentListItem, ActionsTextsAndImages) {
  const struct {
    int issue, action, image, issueImage;
  } rows[] = {{1, 1, 5, 7}, {2, 2, 4, 8}, {4, 8, 5, 9}, {8, 8, 5, 10}, {16, 16, 4, 0}, {3, 16, 4, 0}};
  for (const auto& r : rows) {
    CContentListItem item(r.issue, CContentListItem::kAskDefault, AcDbObjectId());
    EXPECT_EQ(item.m_iAction, r.action) << r.issue;
    EXPECT_EQ(item.GetActionImageIndex(), r.image) << r.issue;
    EXPECT_EQ(item.GetIssueImageIndex(), r.issueImage) << r.issue;
  }
  std::vector<CString> texts;
  CContentListItem odd(3, 4, AcDbObjectId());
  EXPECT_EQ(odd.GetActionStringList(&texts), 0);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(std::u16string(LPCWSTR(texts[0])), u"GetActionStringList problem");
  EXPECT_EQ(CContentListItem(1, 99, AcDbObjectId()).GetActionImageIndex(), 0);
}

// Stored names are plain names; item paths are plain names joined by backslashes.
TEST(ContentListItem, PlainNames) {
  for (const char16_t* good : {u"Interior", u"My library", u"a.b"}) EXPECT_TRUE(OV4IsPlainLibraryName(good));
  for (const char16_t* bad : {u"", u"..", u".", u"..\\evil", u"a/b", u"C:x", u"a|b", u"x\\y"})
    EXPECT_FALSE(OV4IsPlainLibraryName(bad)) << std::string(CNKTString(bad).Ansi());
  for (const char16_t* good : {u"Oak", u"Wood\\Oak", u"Interior\\Wood\\Oak"}) EXPECT_TRUE(OV4IsPlainItemPath(good));
  for (const char16_t* bad : {u"", u"\\Oak", u"Wood\\", u"Wood\\..\\Oak", u"C:\\Oak", u"Wood/Oak", u"Wood\\\\Oak"})
    EXPECT_FALSE(OV4IsPlainItemPath(bad)) << std::string(CNKTString(bad).Ansi());
}

// Copy to a new library named House: House.mlib in the user libraries holds Interior\Wood\Oak with
// the stored time, and the layer, colour and object references to that item move to it while a
// reference to another item stays. A cancelled name keeps the dialog open and writes nothing; a
// stored name that is no plain name is never written.
TEST_F(ContentControl, CopyToANewLibraryMovesOnlyItsReferences) {
  save_material(u"Interior", u"Wood\\Oak", kStored);
  save_material(u"Masonry", u"Brick", kStored);
  store(LT_MATERIALS, u"Interior", u"Wood\\Oak");
  store(LT_MATERIALS, u"Masonry", u"Brick");
  store(LT_MATERIALS, u"..\\evil", u"Wood\\Oak");
  ac_register_ads_functions();
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Interior", u"Wood\\Oak"));
  COV3API aci(curDoc());
  ASSERT_EQ(aci.SetACIMaterialAssignment(3, u"Interior", u"Wood\\Oak"), 1);
  ASSERT_EQ(aci.SetACIMaterialAssignment(4, u"Masonry", u"Brick"), 1);
  COV4API api;
  const AcDbObjectId oakObject = insert(), brickObject = insert();
  ASSERT_TRUE(api.SetByObjectMaterialAssignment(curDoc(), oakObject, u"Interior", u"Wood\\Oak"));
  ASSERT_TRUE(api.SetByObjectMaterialAssignment(curDoc(), brickObject, u"Masonry", u"Brick"));
  // This machine lacks both libraries.
  std::filesystem::remove(ov4test::host(u"C:\\libs\\user\\Interior.mlib"));
  std::filesystem::remove(ov4test::host(u"C:\\libs\\user\\Masonry.mlib"));
  host->HoseCache();

  COV4ContentControlDlg dialog(curDoc());
  auto choose = [&](int row, int button) {
    ovw::script_look([&, row](HWND) {
      CListCtrl& list = dialog.List();
      list.SetItemState(-1, 0, LVIS_SELECTED);
      list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    });
    ovw::script_click(button);
  };
  choose(0, COV4ContentControlDlg::kCreate);
  choose(1, COV4ContentControlDlg::kDoNothing);
  choose(2, COV4ContentControlDlg::kCreate);
  int rowsBefore = 0;
  // The name dialog cancelled: nothing written, the dialog stays.
  ovw::script_click(IDOK);
  ovw::script_click(IDCANCEL);
  ovw::script_look([&](HWND) { rowsBefore = dialog.RowCount(); });
  ovw::script_click(IDOK);
  ovw::script_type(COV4SaveDrawingLibAsDlg::kName, u"House");
  ovw::script_click(IDOK);
  {
    COV4ResourceOverride resources(true);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  EXPECT_EQ(rowsBefore, 3);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_TRUE(dialog.IsRemapped());
  const std::u16string house = userLibraries + u"\\House.mlib";
  FILETIME time{};
  EXPECT_EQ(entry(house, u"Interior\\Wood\\Oak", &time), OV3_LIBENTRY_RECORD);
  EXPECT_EQ(time.dwLowDateTime, kStored.dwLowDateTime);
  EXPECT_EQ(time.dwHighDateTime, kStored.dwHighDateTime);
  EXPECT_EQ(entry(house, u"Masonry\\Brick"), -1);
  // Nothing was written under the stored name that is no plain name.
  EXPECT_EQ(entry(house, u"..\\evil\\Wood\\Oak"), -1);
  EXPECT_FALSE(std::filesystem::exists(ov4test::host(userLibraries + u"\\..\\evil.mlib")));
  EXPECT_FALSE(std::filesystem::exists(ov4test::host(u"C:\\libs\\user\\Masonry.mlib")));

  CNKTString library, material;
  ASSERT_TRUE(doc->GetLayerMaterialAssignment(u"0", library, material));
  EXPECT_EQ(std::u16string(library.Wide()) + u"|" + material.Wide(), u"House|Interior\\Wood\\Oak");
  ASSERT_TRUE(aci.GetACIMaterialAssignment(3, library, material));
  EXPECT_EQ(std::u16string(library.Wide()) + u"|" + material.Wide(), u"House|Interior\\Wood\\Oak");
  ASSERT_TRUE(aci.GetACIMaterialAssignment(4, library, material));
  EXPECT_EQ(std::u16string(library.Wide()) + u"|" + material.Wide(), u"Masonry|Brick");
  WCHAR lib[OV4API_PAIR_CHARS], item[OV4API_PAIR_CHARS];
  ASSERT_TRUE(api.GetByObjectMaterialAssignment(curDoc(), oakObject, lib, item));
  EXPECT_EQ(std::u16string(lib) + u"|" + item, u"House|Interior\\Wood\\Oak");
  ASSERT_TRUE(api.GetByObjectMaterialAssignment(curDoc(), brickObject, lib, item));
  EXPECT_EQ(std::u16string(lib) + u"|" + item, u"Masonry|Brick");
}

// Opening a drawing whose stored content matches the libraries shows nothing; without a user
// interface every stored item goes into a library named after the drawing in its folder, and the
// references follow, whatever the libraries hold.
TEST_F(ContentControl, OpeningChecksTheStoredContent) {
  save_material(u"Interior", u"Wood\\Oak", kStored);
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Interior", u"Wood\\Oak"));
  COV4ContentUsage* usage = g_pOV4->GetContentUsageList()->GetUsageRecordForDocument(curDoc());
  EXPECT_TRUE(usage->OnDocumentLoad());  // no storage: nothing to check
  CreateDirectoryW(u"C:\\dwg", nullptr);
  ASSERT_EQ(ovacad_save_document(curDoc(), u"C:\\dwg\\Site.dwg"), Acad::eOk);

  // The drawing opened again, as on another machine with the same libraries: nothing is asked.
  open(ov4test::host(u"C:\\dwg\\Site.dwg"));
  COV4Doc* site = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
  ASSERT_NE(site, nullptr);
  usage = g_pOV4->GetContentUsageList()->GetUsageRecordForDocument(curDoc());
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4CONTENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->numEntries(), 1u);
  dict->close();
  ovw::script_click(IDCANCEL);  // would answer a dialog if one were shown
  EXPECT_TRUE(usage->OnDocumentLoad());
  EXPECT_EQ(ovw::script_pending(), 1u);
  ovw::script_clear();

  g_pOV4->SetLoadWithoutUI(TRUE);
  EXPECT_TRUE(usage->OnDocumentLoad());
  FILETIME time{};
  EXPECT_EQ(entry(u"C:\\dwg\\Site.mlib", u"Interior\\Wood\\Oak", &time), OV3_LIBENTRY_RECORD);
  EXPECT_EQ(time.dwLowDateTime, kStored.dwLowDateTime);
  CNKTString library, material;
  ASSERT_TRUE(site->GetLayerMaterialAssignment(u"0", library, material));
  EXPECT_EQ(std::u16string(library.Wide()) + u"|" + material.Wide(), u"Site|Interior\\Wood\\Oak");
}

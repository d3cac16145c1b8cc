// A drawing's library content kept inside it and what it lacks on this machine, over drawings open
// in the CAD stand-in with the render host's documents and the plug-in started: the content storage
// filled and emptied by saves, the camera entities that belong to model space, the missing-content
// report with its list and printing, the name dialog of a library made from a drawing, and the
// objects whose own material does not load.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4API.h>
#include <browser2/OV4ContentStorage.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4MissingContentDlg.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/OV4SaveDrawingLibAsDlg.h>
#include <browser2/Utility.h>

#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/plant.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <nkt/registry.h>
#include <ov3objects/image_map.h>
#include <ov3objects/material.h>
#include <ov3objects/library.h>
#include <ov4_OvCamera.h>
#include <win32/gdi.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},         {333, u"New object"},   {345, u"Main zone"},     {700, u"Name"},
    {703, u"Library"},        {704, u"Folder"},       {705, u"Type"},          {758, u"Storing content"},
    {784, u"Enter a name"},   {788, u"Bad name"},     {902, u"Missing"},       {903, u"Collecting images"},
    {910, u"Material"},       {911, u"Lighting"},     {912, u"Plant"},         {913, u"Decal"},
    {914, u"Environment"},    {915, u"Content object"}, {916, u"Unknown"},     {951, u"Scanning content"}};

class ContentStorage : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    COV4ContentStorage::rxInit();
    ov4_OvCamera::rxInit(nullptr);
    acrxBuildClassHierarchy();
    app_ = std::make_unique<ov4test::AppObject>(kStrings, true);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    for (const WCHAR* app : {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT", u"OV3_VIEW_DEPENDENT_PLANE"}) acdbRegApp(app);
    ovw::script_clear();
    ovw::msgbox_clear();
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths",
                               u"UserLibraries", u"C:\\libs\\user");
    CreateDirectoryW(u"C:\\libs", nullptr);
    CreateDirectoryW(u"C:\\libs\\user", nullptr);
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_SETTINGS_KEY, u"FactoryLibs", u"Stone.mlib");
    CNKTRegistry().DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"SaveContentWithDwg");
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
  // A material of the library (made when missing), with image maps of the files.
  static void save_material(const WCHAR* library, const WCHAR* path, std::initializer_list<const WCHAR*> maps = {}) {
    const std::u16string file = std::u16string(u"C:\\libs\\user\\") + library + u".mlib";
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
      HANDLE h = ov_matfile_open(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
    COv3Material material;
    for (const WCHAR* name : maps) {
      auto* map = new COv3MatImageMap;
      map->SetFileName(name);
      material.AddImageMap(map);
    }
    ASSERT_GT(material.Save(path, library, nullptr), 0);
  }
  static void save_plant(const WCHAR* library, const WCHAR* name) {
    const std::u16string file = std::u16string(u"C:\\libs\\user\\") + library + u".plib";
    HANDLE h = ov_plantfile_open(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    _OV3_PLANT* tree = pl_standard_tree_template();
    ov_plantfile_add_record(h, name, tree);
    ov_free_plant(tree);
    CloseHandle(h);
  }
  static COV4ContentUsage* record(AcApDocument* drawing) {
    return g_pOV4->GetContentUsageList()->GetUsageRecordForDocument(drawing);
  }
  // The stored items in dictionary order: type, library, item path.
  struct Stored {
    int type;
    std::u16string library, path;
    bool operator==(const Stored&) const = default;
  };
  static std::vector<Stored> stored(AcApDocument* drawing, std::vector<AcDbObjectId>* ids = nullptr) {
    std::vector<Stored> out;
    AcDbDictionary* dict = CAcadDictionaryMgr(drawing, u"OV4CONTENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
    if (!dict) return out;
    for (const auto& [key, id] : dict->entries()) {
      COV4ContentStorage* s = nullptr;
      if (acdbOpenObject(s, id, AcDb::kForRead) != Acad::eOk) continue;
      out.push_back({s->GetLibraryType(), s->GetLibraryName(), s->GetLibraryPath()});
      if (ids) ids->push_back(id);
      s->close();
    }
    dict->close();
    return out;
  }
  static bool gone(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead) != Acad::eOk) return true;
    o->close();
    return false;
  }
  static std::u16string saved_as(const std::u16string& name) {
    CreateDirectoryW(u"C:\\out", nullptr);
    const std::u16string path = u"C:\\out\\" + name;
    EXPECT_EQ(ovacad_save_document(curDoc(), path), Acad::eOk);
    return path;
  }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

}  // namespace

// A save stores the drawing's user-library materials, then its plants (the factory library left
// out), and DXF carries one object per stored item; an automatic save and the setting 0 leave the
// storage empty and erase the stored objects; a first save writes the setting as 1.
TEST_F(ContentStorage, SavesFillAndEmptyTheStorage) {
  save_material(u"Masonry", u"Brick\\Red");
  save_material(u"Stone", u"Granite");
  save_plant(u"Grow", u"Oak");
  host->HoseCache();
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  COV4API api;
  ASSERT_TRUE(api.SetByObjectMaterialAssignment(curDoc(), insert(), u"Stone", u"Granite"));
  const AcDbObjectId oak = insert();
  COV4PlantInstance(doc).Tag(const_cast<AcDbObjectId*>(&oak), 0);
  ASSERT_TRUE(api.SetPlantData(curDoc(), oak, u"Grow", u"Oak"));

  saved_as(u"x.dwg");
  DWORD setting = 7;
  EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"SaveContentWithDwg", setting));
  EXPECT_EQ(setting, 1u);
  const std::vector<Stored> want{{LT_MATERIALS, u"Masonry", u"Brick\\Red"}, {LT_PLANTS, u"Grow", u"Oak"}};
  std::vector<AcDbObjectId> first;
  EXPECT_EQ(stored(curDoc(), &first), want);
  EXPECT_NE(curDoc()->transcript().find(u"Storing content"), std::u16string::npos);

  // Saved again: the storage is rebuilt, not added to, and the former objects are gone.
  const std::u16string dxf = saved_as(u"x.dxf");
  EXPECT_EQ(stored(curDoc()), want);
  for (AcDbObjectId id : first) EXPECT_TRUE(gone(id));
  std::ifstream in(ov4test::host(dxf));
  std::string line, previous;
  int objects = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "OV4CONTENTSTORE" && previous.find_first_not_of(' ') != std::string::npos &&
        previous.substr(previous.find_first_not_of(' ')) == "0")
      ++objects;
    previous = line;
  }
  EXPECT_EQ(objects, 2);

  // With the factory libraries kept too, the factory material joins the materials.
  g_pOV4->SetFactoryLibsStoredWithDWG(TRUE);
  saved_as(u"x.dwg");
  g_pOV4->SetFactoryLibsStoredWithDWG(FALSE);
  EXPECT_EQ(stored(curDoc()).size(), 3u);

  for (const char16_t* name : {u"x.sv$", u"y.SV$"}) {
    saved_as(u"x.dwg");
    std::vector<AcDbObjectId> ids;
    ASSERT_EQ(stored(curDoc(), &ids).size(), 2u);
    saved_as(name);
    EXPECT_TRUE(stored(curDoc()).empty()) << std::string(CNKTString(name).Ansi());
    for (AcDbObjectId id : ids) EXPECT_TRUE(gone(id));
  }
  saved_as(u"x.dwg");
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"SaveContentWithDwg", 0);
  saved_as(u"x.dwg");
  EXPECT_TRUE(stored(curDoc()).empty());
}

// Without a storage dictionary emptying succeeds and makes none; a refused lock stores and empties
// nothing; a drawing that is not current gets its own content stored.
TEST_F(ContentStorage, StoringWithoutDictionaryRefusedLockAndOtherDrawing) {
  save_material(u"Masonry", u"Brick\\Red");
  host->HoseCache();
  AcApDocument* first = curDoc();
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  COV4ContentUsage* usage = record(first);
  EXPECT_TRUE(usage->RemoveAllContentStorageFromDWG());
  EXPECT_EQ(CAcadDictionaryMgr(first, u"OV4CONTENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false), nullptr);

  open();
  host->CurrentAcadDoc(nullptr);
  ASSERT_NE(curDoc(), first);
  ASSERT_TRUE(usage->UpdateDWGStorageFromDocument());
  EXPECT_EQ(stored(first), (std::vector<Stored>{{LT_MATERIALS, u"Masonry", u"Brick\\Red"}}));
  EXPECT_TRUE(stored(curDoc()).empty());

  ovacad_refuse_document_locks(true);
  EXPECT_FALSE(usage->RemoveAllContentStorageFromDWG());
  EXPECT_FALSE(usage->UpdateDWGStorageFromDocument());
  ovacad_refuse_document_locks(false);
  EXPECT_EQ(stored(first).size(), 1u);
}

// A camera entity appended to paper space or to a block definition is erased; one in model space
// stays.
TEST_F(ContentStorage, CamerasBelongToModelSpace) {
  auto append_camera = [](const WCHAR* blockName) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(curDoc()->database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* record = nullptr;
    AcDbObjectId id;
    if (table->getAt(blockName, record, AcDb::kForWrite) == Acad::eOk) {
      auto* block = AcDbBlockTableRecord::cast(record);
      auto* camera = new ov4_OvCamera;
      EXPECT_EQ(block->appendAcDbEntity(id, camera), Acad::eOk);
      camera->close();
      block->close();
    }
    table->close();
    return id;
  };
  insert();  // the block PLAIN is made
  // The plug-in follows the database of the drawing that became current since it started.
  open();
  host->CurrentAcadDoc(nullptr);
  insert();
  const AcDbObjectId model = append_camera(AcDbBlockTableRecord::kModelSpace);
  const AcDbObjectId paper = append_camera(AcDbBlockTableRecord::kPaperSpace);
  const AcDbObjectId inBlock = append_camera(u"PLAIN");
  ASSERT_FALSE(model.isNull());
  ASSERT_FALSE(paper.isNull());
  ASSERT_FALSE(inBlock.isNull());
  EXPECT_FALSE(gone(model));
  EXPECT_TRUE(gone(paper));
  EXPECT_TRUE(gone(inBlock));
}

// The list's kind texts, empty library cells, duplicates kept, and the records cleared.
TEST_F(ContentStorage, MissingContentListRows) {
  g_pOV4->SetLoadWithoutUI(FALSE);
  COV4MissingContentDlg dialog;
  EXPECT_TRUE(dialog.IsEmpty());
  const struct {
    int kind;
    const char16_t* text;
  } kinds[] = {{0, u"Material"}, {1, u"Lighting"}, {2, u"Unknown"}, {4, u"Content object"},
               {5, u"Plant"},    {16, u"Decal"},   {17, u"Environment"}, {99, u"Unknown"}};
  for (const auto& k : kinds) dialog.AddRecord(u"a.bmp", u"", u"Brick\\Red", tagMYLIBRARYTYPE(k.kind));
  dialog.AddRecord(u"a.bmp", u"", u"Brick\\Red", LT_MATERIALS);
  EXPECT_FALSE(dialog.IsEmpty());
  std::vector<std::vector<std::u16string>> rows;
  ovw::script_look([&](HWND window) {
    CListCtrl* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(window, COV4MissingContentDlg::kList)));
    for (int r = 0; r < list->GetItemCount(); ++r) {
      std::vector<std::u16string> cells;
      for (int c = 0; c < 4; ++c) cells.emplace_back(LPCWSTR(list->GetItemText(r, c)));
      rows.push_back(cells);
    }
  });
  ovw::script_click(IDOK);
  {
    COV4ResourceOverride resources(true);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  ASSERT_EQ(rows.size(), std::size(kinds) + 1);
  for (size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(rows[i][1], kinds[i].text) << kinds[i].kind;
    EXPECT_EQ(rows[i][0], u"a.bmp");
    EXPECT_EQ(rows[i][2], u"");
    EXPECT_EQ(rows[i][3], u"Brick\\Red");
  }
  EXPECT_EQ(rows.back(), rows.front());
  dialog.ClearAllRecords();
  EXPECT_TRUE(dialog.IsEmpty());
  EXPECT_TRUE(dialog.Records().empty());
}

// Before a load: an image missing where the material says but found along the search paths is not
// listed, one found nowhere is, by its file name; a content object whose file is gone is listed as
// kind 4 with no library. Cancel stops the load; OK lets it go on; the switch and the lack of a user
// interface let it go on unasked.
TEST_F(ContentStorage, MissingFilesAreReportedBeforeALoad) {
  ov4test::write_text(u"C:\\tex\\here.bmp", "BM here");
  ov4test::write_text(u"C:\\search\\deep\\moved.bmp", "BM moved");
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"SEARCH",
                             u"C:\\search");
  save_material(u"Masonry", u"Brick\\Red", {u"C:\\tex\\here.bmp", u"C:\\old\\moved.bmp", u"C:\\old\\lost.bmp"});
  host->HoseCache();
  host->HoseFilesCache();
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  const AcDbObjectId person = insert();
  {
    COV4RPCInstance rpc(doc);
    rpc.SetFileName(u"C:\\people\\gone.rpc");
    ASSERT_GE(rpc.Store(const_cast<AcDbObjectId*>(&person)), 1);
  }
  // The content object as the drawing's manager lists it (the records are up to date, so the
  // report does not scan again).
  COV4ContentUsage* usage = record(curDoc());
  usage->UpdateFromDocument();
  COV4LibraryObjectManager* rpcs = OV4ObjectManagerFor(OV4ManagerKind::RPC, curDoc());
  ASSERT_NE(rpcs, nullptr);
  rpcs->AddObjectRecord(person);

  EXPECT_TRUE(usage->ReportMissingBitmaps());  // without a user interface: nothing asked
  EXPECT_EQ(usage->GetMissingContentDlg(), nullptr);

  g_pOV4->SetLoadWithoutUI(FALSE);
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(usage->ReportMissingBitmaps());
  COV4MissingContentDlg* dialog = usage->GetMissingContentDlg();
  ASSERT_NE(dialog, nullptr);
  std::vector<std::tuple<std::u16string, std::u16string, std::u16string, int>> listed;
  for (const auto& r : dialog->Records())
    listed.emplace_back(LPCWSTR(r.m_strFileName), LPCWSTR(r.m_strLibrary), LPCWSTR(r.m_strItem), int(r.m_kind));
  using Row = std::tuple<std::u16string, std::u16string, std::u16string, int>;
  EXPECT_EQ(listed, (std::vector<Row>{Row{u"lost.bmp", u"Masonry", u"Brick\\Red", 0},
                                      Row{u"gone.rpc", u"", u"C:\\people\\gone.rpc", 4}}));

  ovw::script_click(IDOK);
  EXPECT_TRUE(usage->ReportMissingBitmaps());
  EXPECT_EQ(dialog->Records().size(), 2u);  // cleared before collecting again

  // The load itself stops at Cancel.
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(doc->SafeLoadModel(nullptr, curDoc(), 1), 0);

  g_pOV4->EnableMissingContentDlg(false);
  EXPECT_TRUE(usage->ReportMissingBitmaps());
  g_pOV4->EnableMissingContentDlg(true);
  rpcs->ClearObjectStorage();
}

// Nothing missing: no dialog, TRUE.
TEST_F(ContentStorage, NothingMissingAsksNothing) {
  g_pOV4->SetLoadWithoutUI(FALSE);
  COV4ContentUsage* usage = record(curDoc());
  ovw::script_click(IDCANCEL);  // would cancel a dialog if one were shown
  EXPECT_TRUE(usage->ReportMissingBitmaps());
  ASSERT_NE(usage->GetMissingContentDlg(), nullptr);
  EXPECT_TRUE(usage->GetMissingContentDlg()->IsEmpty());
}

// The list printed: PNG pages that ImageMagick reads.
TEST_F(ContentStorage, MissingContentListPrints) {
  g_pOV4->SetLoadWithoutUI(FALSE);
  const std::u16string folder = u"C:\\Spool\\missing";
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, u"OutputFolder", folder.c_str());
  const std::string out = ov4test::host(folder);
  std::filesystem::remove_all(out);
  COV4MissingContentDlg dialog;
  for (int i = 0; i < 120; ++i)
    dialog.AddRecord((u"image" + std::u16string(1, char16_t(u'a' + i % 26)) + u".bmp").c_str(), u"Masonry", u"Brick\\Red",
                     LT_MATERIALS);
  ovw::script_print_answer({});
  ovw::script_click(COV4MissingContentDlg::kPrint);
  ovw::script_click(IDOK);
  {
    COV4ResourceOverride resources(true);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  std::vector<std::string> pages;
  if (std::filesystem::exists(out))
    for (const auto& e : std::filesystem::recursive_directory_iterator(out))
      if (e.path().extension() == ".png") pages.push_back(e.path().string());
  ASSERT_GE(pages.size(), 2u);  // 120 rows do not fit one page
  for (const std::string& page : pages) {
    int status = -1;
    const std::string said = acadtest::run("identify '" + page + "'", &status);
    EXPECT_EQ(status, 0) << said;
  }
}

// The name dialog: an empty name and one with a character no file name holds are refused with their
// texts and keep the dialog open; blanks and a dot are accepted; Cancel changes nothing; a hidden
// option keeps the state set before.
TEST_F(ContentStorage, LibraryNameDialog) {
  g_pOV4->SetLoadWithoutUI(FALSE);
  COV4ResourceOverride resources(true);
  {
    COV4SaveDrawingLibAsDlg dialog;
    dialog.SetName(u"Drawing");
    // Emptied as a person does: the text typed over, then rubbed out.
    ovw::script_type(COV4SaveDrawingLibAsDlg::kName, u"x");
    ovw::script_key(VK_BACK);
    ovw::script_click(IDOK);
    for (const char16_t* typed : {u"a|b", u"a/b"}) {
      ovw::script_type(COV4SaveDrawingLibAsDlg::kName, typed);
      ovw::script_click(IDOK);
    }
    ovw::script_type(COV4SaveDrawingLibAsDlg::kName, u"House.v2");
    ovw::script_click(COV4SaveDrawingLibAsDlg::kOption);
    ovw::script_click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::u16string(LPCWSTR(dialog.GetName())), u"House.v2");
    EXPECT_EQ(dialog.GetOption(), BST_CHECKED);
    const auto boxes = ovw::msgbox_log();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, u"Enter a name");
    EXPECT_EQ(boxes[1].text, u"Bad name");
    EXPECT_EQ(boxes[2].text, u"Bad name");
    EXPECT_EQ(boxes[0].caption, u"Orvista");
    EXPECT_EQ(boxes[0].type & MB_ICONINFORMATION, UINT(MB_ICONINFORMATION));
  }
  {
    COV4SaveDrawingLibAsDlg dialog;
    dialog.SetName(u"Drawing");
    dialog.SetOption(BST_CHECKED);
    dialog.HideOption();
    bool hidden = false;
    ovw::script_look([&](HWND window) {
      hidden = !::IsWindowVisible(::GetDlgItem(window, COV4SaveDrawingLibAsDlg::kOption)) &&
               !::IsWindowVisible(::GetDlgItem(window, COV4SaveDrawingLibAsDlg::kOptionLabel));
    });
    ovw::script_type(COV4SaveDrawingLibAsDlg::kName, u"   ");
    ovw::script_click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(std::u16string(LPCWSTR(dialog.GetName())), u"   ");
    EXPECT_EQ(dialog.GetOption(), BST_CHECKED);
  }
  {
    COV4SaveDrawingLibAsDlg dialog;
    dialog.SetName(u"Drawing");
    ovw::script_type(COV4SaveDrawingLibAsDlg::kName, u"Other");
    ovw::script_click(COV4SaveDrawingLibAsDlg::kOption);
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(std::u16string(LPCWSTR(dialog.GetName())), u"Drawing");
    EXPECT_EQ(dialog.GetOption(), BST_UNCHECKED);
  }
}

// Objects whose own material does not load are counted and, when asked, selected; a material that
// loads, one on a layer and an object without one are not counted.
TEST_F(ContentStorage, ObjectsWhoseMaterialDoesNotLoad) {
  save_material(u"Masonry", u"Brick\\Red");
  host->HoseCache();
  COV4API api;
  const AcDbObjectId good = insert(), lost = insert(), noLibrary = insert(), plain = insert();
  ASSERT_TRUE(api.SetByObjectMaterialAssignment(curDoc(), good, u"Masonry", u"Brick\\Red"));
  ASSERT_TRUE(api.SetByObjectMaterialAssignment(curDoc(), lost, u"Masonry", u"Brick\\Gone"));
  ASSERT_TRUE(api.SetByObjectMaterialAssignment(curDoc(), noLibrary, u"Nowhere", u"Brick\\Red"));
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Gone"));
  (void)plain;
  COV4ContentUsage usage(curDoc());
  EXPECT_EQ(usage.GetMissingObjectMaterialCount(false), 2);
  COV4ObjectCollection picked;
  EXPECT_FALSE(picked.FromPickfirst(FALSE) && picked.Count() > 0);
  EXPECT_EQ(usage.GetMissingObjectMaterialCount(true), 2);
  COV4ObjectCollection selected;
  selected.FromPickfirst(FALSE);
  EXPECT_EQ(selected.Count(), 2);
  EXPECT_TRUE(selected.Contains(lost));
  EXPECT_TRUE(selected.Contains(noLibrary));
}

// The lighting and planting managers over a drawing open in the CAD stand-in with the render
// host's documents and the plug-in started: zone records read, listed, renamed with their
// members, switched and made once per name; the light columns; lights switched and edited from
// the panel; plants hidden by their ground cover; the season list.
#include <browser2/OV4CommandHelpers.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4CameraManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OvCamera.h>
#include <browser2/OV4ClippingPlane.h>
#include <browser2/OV4ClippingPlaneManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4View.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4LightingManager.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZoneEditDlg.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4PlantingManager.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/OV4RPCManager.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/OV4ZoneHelper.h>
#include <browser2/Utility.h>
#include <ov4acad/clip_planes.h>
#include <ov4_OvCamera.h>

#include "ov4_fixture.h"
#include "core/core_state.h"
#include "png_picture.h"
#include "rpc_content_file.h"
#include "scene_fixture.h"
#include "tree_list_person.h"

#include <nkt/registry.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"}, {25, u"On"}, {26, u"Off"}, {345, u"Main zone"}, {1, u"OK"}, {2, u"Cancel"},
    {16, u"Do not ask again"}, {495, u"The season changed. Reload the model?"},
    {1510, u"Point"}, {1511, u"Spot"}, {1512, u"Area"}, {1513, u"Linear"}, {1514, u"Parallel"},
    {1515, u"Goniometric"}, {1516, u"Daylight"}, {1518, u"Dome"}, {1519, u"Luminaire"},
    {1547, u"Spring"}, {1548, u"Early summer"}, {1549, u"Summer"}, {1550, u"Late summer"}, {1551, u"Autumn"},
    {1552, u"Winter"}, {1553, u"Bare"}, {1605, u"Low"}, {1606, u"Medium"}, {1607, u"High"},
    {90081, u"ov4_multiplelightedit"}, {90082, u"ov4_multipleplantedit"}, {90080, u"ov4_editclippingplane"},
    {350, u"Lights"}, {370, u"Name"}, {371, u"Dimmer"}, {372, u"On"}, {373, u"Output"}, {374, u"Type"},
    {450, u"Plants"}, {470, u"Name"}, {472, u"On"}, {473, u"Plant"}, {474, u"Detail"}, {346, u"Unknown"}, {10484, u"Content object not loaded.\n"}, {10485, u"Content object"}, {29, u"n/a"}};

std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Counts what the managers broadcast and what the model loads.
struct Sink : IOV4EventSink {
  int settings = 0, loaded = 0;
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++settings; }
  void OnModelLoaded(AcApDocument*) override { ++loaded; }
};

class ZoneManagers : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    app_ = std::make_unique<ov4test::AppObject>(kStrings, true);
    static HMODULE pictures = LoadLibraryW(ovw_windows_path(PLUGIN_RESOURCES).c_str());
    ASSERT_NE(pictures, nullptr);
    OV4SetModuleHandle(pictures);
    const fs::path lights = ov4test::host(ov4test::root_path(u"Libraries\\Lights"));
    fs::create_directories(lights);
    for (const char* name : {"lt_point", "lt_spot", "lt_day"})
      fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Libraries/Lights/" + name + ".dwg",
                    lights / (std::string(name) + ".dwg"), fs::copy_options::overwrite_existing);
    const std::string icons = ov4test::host(ov4test::root_path(u"support\\libov4resources.so"));
    fs::create_directories(fs::path(icons).parent_path());
    // Put in place as a new file: a loaded library is never written over.
    fs::copy_file(OV4_ICON_LIBRARY, icons + ".new", fs::copy_options::overwrite_existing);
    fs::rename(icons + ".new", icons);
    CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage", 0);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    OV4RegisterZoneStorageClasses();
    acrxBuildClassHierarchy();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    doc->SetScaleType(1);  // millimetres
    doc->SetScaleMultiplier(1);
    lighting = OV4LightingManagerFor(curDoc());
    ASSERT_NE(lighting, nullptr);
  }
  void TearDown() override {
    ovacad_refuse_document_locks(false);
    ovw::script_clear();
    ovw::msgbox_clear();
    acedSSSetFirst(nullptr, nullptr);
    app_.reset();
    if (parent.m_hWnd) parent.DestroyWindow();
    OV4FreeButtonLibraries();  // the next test copies the icon library again
    SceneObjects::TearDown();
  }

  // The view-dependent plane's own mark on a content object's entity, as the insertion leaves it.
  static void mark_content_object(AcDbObjectId id) {
    acdbRegApp(u"OV3_VIEW_DEPENDENT_PLANE");
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite), Acad::eOk);
    resbuf* mark = acutBuildList(1001, u"OV3_VIEW_DEPENDENT_PLANE", 1070, 1, 0);
    o->setXData(mark);
    acutRelRb(mark);
    o->close();
  }

  // A zone record of the kind in the drawing's dictionary.
  static AcDbObjectId zone(OV4ZoneKind kind, const WCHAR* name, double dimmer = 1.0, BOOL on = TRUE) {
    AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, OV4ZoneDictionary(kind)).GetDictionary();
    EXPECT_NE(dict, nullptr);
    AcDbObject* record = nullptr;
    if (kind == OV4ZoneKind::Lighting) {
      auto* z = new COV4LightingZoneStorage(name);
      z->SetValue(dimmer);
      z->SetOn(on);
      record = z;
    } else {
      auto* z = new COV4PlantZoneStorage(name);
      z->SetValue(dimmer);
      z->SetOn(on);
      record = z;
    }
    AcDbObjectId id;
    EXPECT_EQ(dict->setAt(u"*", record, id), Acad::eOk);
    record->close();
    dict->close();
    return id;
  }
  static AcDbObjectId foreign(OV4ZoneKind kind) {
    AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, OV4ZoneDictionary(kind)).GetDictionary();
    auto* x = new AcDbXrecord;
    AcDbObjectId id;
    EXPECT_EQ(dict->setAt(u"*", x, id), Acad::eOk);
    x->close();
    dict->close();
    return id;
  }
  struct Record {
    std::u16string name;
    double dimmer = 0;
    BOOL on = FALSE;
  };
  static Record lighting_record(AcDbObjectId id) {
    COV4LightingZoneStorage* z = nullptr;
    Record r;
    if (acdbOpenObject(z, id, AcDb::kForRead) != Acad::eOk) return {u"<none>"};
    r = {z->GetName(), z->GetValue(), z->IsOn()};
    z->close();
    return r;
  }
  static std::vector<std::u16string> zone_names(OV4ZoneKind kind) { return OV4ZoneNames(curDoc(), kind); }

  // A light of the kind made of a new block reference, in the zone when one is given.
  AcDbObjectId light(int type, const WCHAR* zoneName = nullptr, int brightness = 0, int on = 1) {
    const double at[3] = {next_x_++, 0, 0};
    AcDbObjectId id = block_insert(u"PLAIN", at);
    COV4Light l(doc);
    EXPECT_EQ(l.SetType(type), 1) << type;
    if (brightness) l.SetBrightnessType(brightness);
    l.SetName((u"Light " + std::u16string(1, char16_t(u'A' + int(next_x_)))).c_str());
    l.SetOn(on);
    EXPECT_GE(l.Tag(&id, 1), 1) << type;
    if (zoneName) EXPECT_TRUE(COV4LightingZones().SetZone(id, zoneName));
    return id;
  }
  static AcDbObjectId tree_at(double x) {
    const double at[3] = {x, 5, 0};
    return block_insert(u"TREE", at);
  }
  static std::u16string light_zone(AcDbObjectId id) {
    WCHAR out[OV4_ZONE_NAME_CHARS] = {};
    COV4LightingZones().GetZone(id, out);
    return out;
  }
  bool light_on(AcDbObjectId id) {
    COV4Light l(doc);
    return l.Load(&id) >= 1 && l.On();
  }

  // The manager's panel in a window of the test, at the size.
  void show(COV4ZoneRecordManager* m, int width = 300, int height = 400) {
    if (!parent.m_hWnd)
      ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 500), nullptr, 0));
    COV4ResourceOverride localized(true);
    ASSERT_TRUE(m->Create(IDD_OV4_OBJECT_MANAGER, &parent));
    m->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
    m->OnLazyTimer();  // the zones made for the listed objects are shown from the next rebuild
  }
  static CTreeListItem* item_of(COV4ZoneRecordManager* m, AcDbObjectId id) {
    CObjectTreeList& tree = m->Tree();
    for (int row = 0; row < tree.GetItemCount(); ++row) {
      CTreeListItem* item = tree.GetTreeListItem(row);
      if (COV4ObjectTreeData* data = m->ItemData(item); data && data->m_id == id) return item;
    }
    return nullptr;
  }
  static void click(COV4ZoneRecordManager* m, CTreeListItem* item, int column) {
    CRect cell;
    ASSERT_TRUE(m->Tree().GetItemRect(item, column, &cell, FALSE));
    CPoint point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    m->Tree().ClientToScreen(&point);
    SetCursorPos(point.x, point.y);
    NMHDR n{m->Tree().m_hWnd, IDC_OBJECT_TREE, UINT(NM_LDOWN)};
    m->SendMessage(WM_NOTIFY, IDC_OBJECT_TREE, LPARAM(&n));
  }
  static void select(COV4ZoneRecordManager* m, std::initializer_list<CTreeListItem*> items) {
    m->Tree().ClearSelection();
    for (CTreeListItem* item : items) m->Tree().SelectItem(item, 0, FALSE);
    m->UpdateButtonDisplay();
  }
  static std::vector<AcDbObjectId> pickfirst() {
    COV4ObjectCollection c;
    c.FromPickfirst(FALSE);
    std::vector<AcDbObjectId> ids;
    for (int n = 0; n < c.Count(); ++n) ids.push_back(c.GetAt(n));
    return ids;
  }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;
  COV4LightingManager* lighting = nullptr;
  CWnd parent;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
  double next_x_ = 0;
};

// The zone data handed to the record operations: the id and name of a listed zone.
COV4ObjectTreeData zone_data(COV4ZoneRecordManager* m, const WCHAR* name) {
  return COV4ObjectTreeData(m->GetZoneIdFromName(name), name, OV4_TREE_ZONE);
}

}  // namespace

// A dictionary of zones A (dimmer 0.5, off) and B beside a foreign entry keeps A and B with their
// values and loses the foreign entry; the listing gives images and columns by the records; a
// rename moves every light of the old name, one in another case only renames the record; a
// zone switched on changes its record, never its lights.
TEST_F(ZoneManagers, LightingZonesReadListRenameAndSwitch) {
  const AcDbObjectId a = zone(OV4ZoneKind::Lighting, u"A", 0.5, FALSE), b = zone(OV4ZoneKind::Lighting, u"B");
  const AcDbObjectId stranger = foreign(OV4ZoneKind::Lighting);
  const AcDbObjectId inA[3] = {light(1, u"A", 0, 0), light(2, u"a"), light(1, u"A")};
  const AcDbObjectId inB = light(1, u"B");
  lighting->FillZoneArray();
  ASSERT_EQ(lighting->GetZoneCount(), 2);
  EXPECT_EQ(lighting->GetZoneId(0), a);
  EXPECT_EQ(lighting->GetZoneId(1), b);
  AcDbObject* gone = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(gone, stranger, AcDb::kForRead), Acad::eWasErased);
  EXPECT_EQ(zone_names(OV4ZoneKind::Lighting), (std::vector<std::u16string>{u"A", u"B"}));  // no main zone added
  EXPECT_EQ(lighting->GetZoneIdFromName(u"a"), a);
  EXPECT_EQ(lighting->GetZoneIdFromName(u"b"), b);
  EXPECT_TRUE(lighting->GetZoneIdFromName(u"Hall").isNull());

  WCHAR name[OV4_TREE_TEXT_CHARS], extra[OV4_TREE_TEXT_CHARS], text[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  lighting->ResetZoneCounter();
  ASSERT_TRUE(lighting->GetNextZone(name, extra, &image, &data));
  EXPECT_EQ(Text(name), u"A");
  EXPECT_EQ(image, 10);
  ASSERT_TRUE(lighting->GetZoneSubItem(data, 0, text));
  EXPECT_EQ(Text(text), u"Off");
  ASSERT_TRUE(lighting->GetZoneSubItem(data, 1, text));
  EXPECT_EQ(Text(text), u"0.50");
  EXPECT_FALSE(lighting->GetZoneSubItem(data, 2, text));
  delete data;
  ASSERT_TRUE(lighting->GetNextZone(name, extra, &image, &data));
  EXPECT_EQ(image, 1);
  delete data;
  EXPECT_FALSE(lighting->GetNextZone(name, extra, &image, &data));

  COV4ObjectTreeData zoneA = zone_data(lighting, u"A");
  ASSERT_TRUE(lighting->SetZoneData(&zoneA, u"Hall", 0.5, 0));
  for (AcDbObjectId id : inA) EXPECT_EQ(light_zone(id), u"Hall");
  EXPECT_EQ(light_zone(inB), u"B");
  COV4ObjectTreeData zoneB = zone_data(lighting, u"B");
  ASSERT_TRUE(lighting->SetZoneData(&zoneB, u"b", 1.0, 1));
  EXPECT_EQ(lighting_record(b).name, u"b");
  EXPECT_EQ(light_zone(inB), u"B");  // the membership is untouched

  ASSERT_TRUE(lighting->SetZoneData(&zoneA, u"Hall", 0.5, 1));
  const Record hall = lighting_record(a);
  EXPECT_EQ(hall.name, u"Hall");
  EXPECT_DOUBLE_EQ(hall.dimmer, 0.5);
  EXPECT_TRUE(hall.on);
  EXPECT_FALSE(light_on(inA[0]));  // its own flag stays
  EXPECT_TRUE(light_on(inA[1]));

  // A drawing that cannot be locked: nothing written, and the caller is told.
  ovacad_refuse_document_locks(true);
  EXPECT_FALSE(lighting->SetZoneData(&zoneA, u"Hall", 0.5, 0));
  EXPECT_FALSE(lighting->NewZone(u"Cellar"));
  ovacad_refuse_document_locks(false);
  EXPECT_TRUE(lighting_record(a).on);
  EXPECT_TRUE(lighting->GetZoneIdFromName(u"Cellar").isNull());
}

// An entity's zone, read from its own extended data, decides its part in a load and a light's
// factor by the zone's storage: off, dimmed, a plant zone off, a zone no storage stands for (on,
// factor untouched). A zone group without its name is passed over for a later one; one alone is no
// zone.
TEST_F(ZoneManagers, TheZoneHelperReadsTheZoneStatesFromTheirStorage) {
  zone(OV4ZoneKind::Lighting, u"Off", 0.7, FALSE);
  zone(OV4ZoneKind::Lighting, u"Dim", 0.4, TRUE);
  zone(OV4ZoneKind::Plant, u"Hidden", 1.0, FALSE);
  lighting->FillZoneArray();
  COV4ObjectManagerList* plants = OV4GetDockerManager()->GetObjectManagerList(4);
  ASSERT_NE(plants, nullptr);
  plants->GetRecordForDocument(curDoc())->FillZoneArray();
  for (const WCHAR* app : {u"OV4_LIGHTZONE", u"OV4_PLANTZONE"}) acdbRegApp(app);
  struct Case {
    const char* what;
    resbuf* xdata;
    BOOL on;
    double factor;
    BOOL factorFound;
  } cases[] = {
      {"none", nullptr, TRUE, 1.0, TRUE},
      {"off", acutBuildList(1001, u"OV4_LIGHTZONE", 1000, u"off", 0), FALSE, 0.0, TRUE},
      {"dimmed", acutBuildList(1001, u"ov4_lightzone", 1000, u"Dim", 0), TRUE, 0.4, TRUE},
      {"no storage", acutBuildList(1001, u"OV4_LIGHTZONE", 1000, u"Unknown", 0), TRUE, 1.0, FALSE},
      {"plant off", acutBuildList(1001, u"OV4_PLANTZONE", 1000, u"HIDDEN", 0), FALSE, 0.0, TRUE},
      {"nameless first", acutBuildList(1001, u"OV4_LIGHTZONE", 1070, 1, 1001, u"OV4_PLANTZONE", 1000, u"Hidden", 0),
       FALSE, 0.0, TRUE},
      {"nameless only", acutBuildList(1001, u"OV4_LIGHTZONE", 1070, 1, 0), TRUE, 1.0, TRUE},
  };
  COV4ZoneHelper helper;
  double x = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double at[3] = {x++, 0, 0};
    const AcDbObjectId entity = block_insert(u"PLAIN", at);
    if (c.xdata) {
      AcDbObject* o = nullptr;
      ASSERT_EQ(acdbOpenAcDbObject(o, entity, AcDb::kForWrite), Acad::eOk);
      EXPECT_EQ(o->setXData(c.xdata), Acad::eOk);
      o->close();
      acutRelRb(c.xdata);
    }
    ads_name name;
    acdbGetAdsName(name, entity);
    resbuf* data = acutBuildList(-1, name, 0);
    EXPECT_EQ(helper.IsEntityZoneOn(data), c.on);
    double factor = 1.0;
    EXPECT_EQ(helper.GetLightingZoneValue(data, factor), c.factorFound);
    EXPECT_DOUBLE_EQ(factor, c.factor);
    AcDbObjectId id;
    helper.GetEntityId(data, id);
    EXPECT_EQ(id, entity);
    acutRelRb(data);
  }
  int kind = -1;
  CString zoneName;
  resbuf* named = acutBuildList(1001, u"OTHER", 1000, u"x", 1001, u"OV4_CAMERAZONE", 1000, u"Hall", 0);
  ASSERT_TRUE(helper.GetEntityZone(named, kind, zoneName));
  EXPECT_EQ(kind, OV4_ZONE_KIND_CAMERA);
  EXPECT_EQ(std::u16string(zoneName), u"Hall");
  acutRelRb(named);
}

// A dictionary holding only a foreign entry is left with the main zone; a missing zone asked for
// by many objects is written once whatever the case; a name too long for the listing is cut.
TEST_F(ZoneManagers, MainZoneBackAndOneRecordPerName) {
  foreign(OV4ZoneKind::Plant);
  COV4PlantingManager* plants = dynamic_cast<COV4PlantingManager*>(OV4ObjectManagerFor(OV4ManagerKind::Planting, curDoc()));
  ASSERT_NE(plants, nullptr);
  plants->FillZoneArray();
  EXPECT_EQ(zone_names(OV4ZoneKind::Plant), (std::vector<std::u16string>{u"Main zone"}));
  EXPECT_EQ(plants->GetZoneCount(), 1);

  int made = 0;
  for (int n = 0; n < 200; ++n) made += plants->NewZone(n % 2 ? u"Attic" : u"ATTIC") ? 1 : 0;
  EXPECT_EQ(made, 1);
  EXPECT_EQ(zone_names(OV4ZoneKind::Plant), (std::vector<std::u16string>{u"Main zone", u"ATTIC"}));

  const std::u16string longName(300, u'x');
  ASSERT_TRUE(plants->NewZone(longName.c_str()));
  WCHAR name[OV4_TREE_TEXT_CHARS + 8], extra[OV4_TREE_TEXT_CHARS];
  std::fill(std::begin(name), std::end(name), u'#');
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  plants->ResetZoneCounter();
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(plants->GetNextZone(name, extra, &image, &data));
    delete data;
  }
  EXPECT_EQ(Text(name), longName.substr(0, OV4_TREE_TEXT_CHARS - 1));
  EXPECT_EQ(name[OV4_TREE_TEXT_CHARS], u'#');  // nothing written past the buffer
  EXPECT_EQ(image, 1);
  // The plants' zone row has no second column; a zone switched off shows image 5.
  COV4ObjectTreeData attic = zone_data(plants, u"attic");
  EXPECT_FALSE(plants->GetZoneSubItem(&attic, 1, extra));
  ASSERT_TRUE(plants->SetZoneData(&attic, u"ATTIC", 1.0, 0));
  plants->ResetZoneCounter();
  plants->GetNextZone(name, extra, &image, &data);
  delete data;
  plants->GetNextZone(name, extra, &image, &data);
  delete data;
  EXPECT_EQ(image, 5);
  // The plants lock before they open: a refused lock writes nothing and says so.
  ovacad_refuse_document_locks(true);
  EXPECT_FALSE(plants->SetZoneData(&attic, u"Loft", 1.0, 1));
  ovacad_refuse_document_locks(false);
  EXPECT_FALSE(plants->GetZoneIdFromName(u"ATTIC").isNull());
  // A null id is not judged foreign: it does not open for another reason than its class.
  AcDbObjectId none;
  EXPECT_TRUE(plants->IsZoneRecordValid(&none));
}

// The light columns and images by kind and brightness type; a daylight source shows no dimmer or
// output; an entity carrying both light markers is not a light of the manager.
TEST_F(ZoneManagers, LightColumnsByTypeAndBrightness) {
  struct Case {
    int type, brightness, image;
    std::u16string typeText, unit;
  };
  const Case cases[] = {{1, 1, 2, u"Point", u"W"},       {2, 2, 3, u"Spot", u"Lm"},   {3, 3, 4, u"Area", u"Cd"},
                        {4, 4, 5, u"Linear", u""},       {5, 1, 6, u"Parallel", u"W"}, {6, 2, 7, u"Goniometric", u"Lm"},
                        {7, 1, 8, u"Daylight", u"<none>"}};
  std::vector<AcDbObjectId> ids;
  for (const Case& c : cases) ids.push_back(light(c.type, nullptr, c.brightness));
  WCHAR name[OV4_TREE_TEXT_CHARS], zoneName[OV4_TREE_TEXT_CHARS], text[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  lighting->ResetObjectCounter();
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    ASSERT_TRUE(lighting->GetNextObject(name, zoneName, &image, &data)) << c.type;
    EXPECT_EQ(data->m_id, ids[n]);
    EXPECT_EQ(Text(zoneName), u"Main zone");
    EXPECT_EQ(image, c.image) << c.type;
    COV4Light l(doc);
    AcDbObjectId id = ids[n];
    ASSERT_GE(l.Load(&id), 1);
    ASSERT_TRUE(lighting->GetObjectSubItem(data, 4, text));
    EXPECT_EQ(Text(text), c.typeText);
    ASSERT_TRUE(lighting->GetObjectSubItem(data, 1, text));
    EXPECT_EQ(Text(text), u"On");
    ASSERT_TRUE(lighting->GetObjectSubItem(data, 2, text));
    ASSERT_TRUE(lighting->GetObjectSubItem(data, 3, zoneName));
    if (c.type == 7) {
      EXPECT_EQ(Text(text), u"");
      EXPECT_EQ(Text(zoneName), u"");
    } else {
      CString dimmer, output;
      dimmer.Format(u"%.2f", double(l.Dimmer()));
      EXPECT_EQ(Text(text), Text(dimmer));
      const double value = c.brightness == 1 ? l.OutputInWatts(l.LampType())
                           : c.brightness == 2 ? l.OutputInLumens()
                                               : l.OutputInMaxCandelas();
      if (!c.unit.empty()) output.Format(u"%.2f%s", value, c.unit.c_str());
      EXPECT_EQ(Text(zoneName), Text(output)) << c.type;
    }
    EXPECT_FALSE(lighting->GetObjectSubItem(data, 5, text));
    delete data;
  }
  EXPECT_FALSE(lighting->GetNextObject(name, zoneName, &image, &data));

  // Markers: a light, a dome marker, both (neither is the manager's).
  acdbRegApp(u"OV3_LIGHT");
  acdbRegApp(u"OV4_DOMESOURCE");
  const double at[3] = {50, 0, 0};
  const AcDbObjectId marked = block_insert(u"PLAIN", at);
  struct Marks {
    bool light, dome, mine;
  };
  for (const Marks& m : {Marks{true, false, true}, Marks{false, true, true}, Marks{true, true, false}}) {
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenAcDbObject(o, marked, AcDb::kForWrite), Acad::eOk);
    resbuf* x = acutBuildList(1001, u"OV3_LIGHT", 1000, u"x", 1001, u"OV4_DOMESOURCE", 1000, u"y", 0);
    o->setXData(x);  // both on
    acutRelRb(x);
    if (!m.light) {
      resbuf* off = acutBuildList(1001, u"OV3_LIGHT", 0);
      o->setXData(off);
      acutRelRb(off);
    }
    if (!m.dome) {
      resbuf* off = acutBuildList(1001, u"OV4_DOMESOURCE", 0);
      o->setXData(off);
      acutRelRb(off);
    }
    EXPECT_EQ(lighting->IsObjectThisType(o) != FALSE, m.mine) << m.light << m.dome;
    o->close();
  }
}

// In the panel: three lights off, all selected, a click in the on column switches all three on
// and stores each; two lights and a zone leave properties disabled; two lights run the
// multiple-light edit over a pickfirst set of both, in selection order.
TEST_F(ZoneManagers, LightsSwitchedAndEditedFromThePanel) {
  const AcDbObjectId l1 = light(1, nullptr, 0, 0), l2 = light(2, nullptr, 0, 0), l3 = light(1, nullptr, 0, 0);
  show(lighting);
  CObjectTreeList& tree = lighting->Tree();
  ASSERT_NE(item_of(lighting, l3), nullptr);
  select(lighting, {item_of(lighting, l2), item_of(lighting, l1), item_of(lighting, l3)});
  click(lighting, item_of(lighting, l2), 1);
  for (AcDbObjectId id : {l1, l2, l3}) EXPECT_TRUE(light_on(id));
  lighting->OnLazyTimer();  // the stored lights marked the tree for a rebuild
  EXPECT_EQ(Text(tree.GetItemText(item_of(lighting, l1), 1)), u"On");

  CTreeListItem* mainZone = tree.GetParentItem(item_of(lighting, l1));
  ASSERT_NE(lighting->ItemData(mainZone), nullptr);
  select(lighting, {item_of(lighting, l1), item_of(lighting, l3), mainZone});
  EXPECT_FALSE(lighting->GetDlgItem(IDC_OBJECT_PROPS)->IsWindowEnabled());
  // The tree hands out its selection the latest first.
  select(lighting, {item_of(lighting, l3), item_of(lighting, l1)});
  EXPECT_TRUE(lighting->GetDlgItem(IDC_OBJECT_PROPS)->IsWindowEnabled());
  // The light command takes both lights to the editor of several lights.
  static std::vector<AcDbObjectId> edited;
  OV4CommandDialogServices services{};
  services.multipleLightEditDialog = [](const std::vector<AcDbObjectId>& ids, CWnd*) {
    edited = ids;
    return IDCANCEL;
  };
  OV4SetCommandDialogServices(&services);
  lighting->ShowProperties(item_of(lighting, l3));
  OV4SetCommandDialogServices(nullptr);
  EXPECT_EQ(edited.size(), 2u);
  EXPECT_EQ(pickfirst(), (std::vector<AcDbObjectId>{l1, l3}));
  select(lighting, {tree.GetRootItem()});
  EXPECT_FALSE(lighting->GetDlgItem(IDC_OBJECT_PROPS)->IsWindowEnabled());

  // The light editor replaced an entity: the item carries the new one.
  lighting->ReplaceObjectId(l2, l3);
  lighting->ReplaceObjectId(AcDbObjectId(), l1);
  EXPECT_EQ(item_of(lighting, l2), nullptr);
  EXPECT_EQ(lighting->ItemData(tree.GetTreeListItem(tree.GetTreeListItem(item_of(lighting, l1)) + 1))->m_id, l3);
  lighting->SetDirtyFlag(1, TRUE, FALSE);
  lighting->OnLazyTimer();
  ASSERT_NE(item_of(lighting, l2), nullptr);

  // A zone clicked in the on column: its record and image only.
  mainZone = tree.GetParentItem(item_of(lighting, l1));
  select(lighting, {mainZone});
  click(lighting, mainZone, 1);
  EXPECT_FALSE(lighting_record(lighting->ItemData(mainZone)->m_id).on);
  int img = -1, expanded = -1, selected = -1, both = -1;
  tree.GetItemImage(mainZone, img, expanded, selected, both);
  EXPECT_EQ(img, 10);
  for (AcDbObjectId id : {l1, l2, l3}) EXPECT_TRUE(light_on(id));

  // The extra buttons show from their widths.
  for (const auto& [width, shown] : std::vector<std::pair<int, std::vector<bool>>>{
           {169, {false, false, false, false}}, {224, {true, true, false, false}}, {250, {true, true, true, true}}}) {
    lighting->SetWindowPos(nullptr, 0, 0, width, 400, SWP_NOZORDER);
    int n = 0;
    for (int id : {IDC_LIGHT_TAG, IDC_LIGHT_UNTAG, IDC_MANAGER_LOAD, IDC_MANAGER_SAVE})
      EXPECT_EQ(lighting->GetDlgItem(id)->IsWindowVisible() != FALSE, bool(shown[size_t(n++)])) << width << " " << id;
  }
}

// The rendering side's question: a daylight source that is on, in the manager's own drawing.
TEST_F(ZoneManagers, DaylightInTheManagersDrawing) {
  light(1);
  const AcDbObjectId day = light(7, nullptr, 0, 0);
  EXPECT_FALSE(lighting->IsDaylightInDocument());
  COV4Light l(doc);
  AcDbObjectId id = day;
  ASSERT_GE(l.Load(&id), 1);
  l.SetOn(1);
  ASSERT_GE(l.Store(&id), 1);
  EXPECT_TRUE(lighting->IsDaylightInDocument());
  // Asked while another drawing is current, the manager still answers for its own.
  AcApDocument* mine = curDoc();
  open();
  ASSERT_NE(curDoc(), mine);
  EXPECT_TRUE(lighting->IsDaylightInDocument());
  acDocManagerPtr()->activateDocument(mine);
}

namespace {

// A plant of the kind made of a new block reference; hidden by a ground cover when asked.
AcDbObjectId plant(COV4Doc* doc, AcDbObjectId id, double x, int lod, bool hidden = false) {
  COv4AcPlantInstance p(doc);
  p.SetLibrary(u"Grow");
  p.SetName(u"Oak");
  p.SetInstanceName((u"Oak " + std::u16string(1, char16_t(u'0' + int(x)))).c_str());
  p.SetLOD(lod);
  p.SetFlagBits(1, 0);
  EXPECT_GE(p.Tag(&id, 0), 1);
  if (hidden) {
    acdbRegApp(u"OV4_INVISIBLE_GROUNDCOVER");
    AcDbObject* o = nullptr;
    EXPECT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite), Acad::eOk);
    resbuf* x1 = acutBuildList(1001, u"OV4_INVISIBLE_GROUNDCOVER", 1070, 1, 0);
    o->setXData(x1);
    acutRelRb(x1);
    o->close();
  }
  return id;
}

}  // namespace

// A plant hidden by its ground cover stays in the records and is never listed; a record that does
// not load is passed over; the level of detail and on columns; a plant switched and stored.
TEST_F(ZoneManagers, PlantsListedAndSwitched) {
  auto* plants = dynamic_cast<COV4PlantingManager*>(OV4ObjectManagerFor(OV4ManagerKind::Planting, curDoc()));
  ASSERT_NE(plants, nullptr);
  const double at[3] = {0, 0, 0};
  const AcDbObjectId notAPlant = block_insert(u"PLAIN", at);
  plants->AddObjectRecord(notAPlant);
  const AcDbObjectId p1 = plant(doc, tree_at(1), 1, 3), hidden = plant(doc, tree_at(2), 2, 1, true),
                     p3 = plant(doc, tree_at(3), 3, 2);
  plants->AddObjectRecord(p1);
  plants->AddObjectRecord(hidden);
  plants->AddObjectRecord(p3);
  EXPECT_EQ(plants->GetObjectCount(), 4);
  WCHAR name[OV4_TREE_TEXT_CHARS], zoneName[OV4_TREE_TEXT_CHARS], text[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  std::vector<AcDbObjectId> listed;
  std::vector<std::u16string> lods;
  plants->ResetObjectCounter();
  while (plants->GetNextObject(name, zoneName, &image, &data)) {
    listed.push_back(data->m_id);
    EXPECT_EQ(image, 2);
    EXPECT_EQ(Text(zoneName), u"Main zone");
    ASSERT_TRUE(plants->GetObjectSubItem(data, 2, text));
    lods.push_back(text);
    ASSERT_TRUE(plants->GetObjectSubItem(data, 1, text));
    EXPECT_EQ(Text(text), u"On");
    EXPECT_FALSE(plants->GetObjectSubItem(data, 4, text));
    delete data;
  }
  EXPECT_EQ(listed, (std::vector<AcDbObjectId>{p1, p3}));
  EXPECT_EQ(lods, (std::vector<std::u16string>{u"High", u"Medium"}));
  EXPECT_EQ(plants->GetObjectCount(), 4);

  COV4ObjectTreeData p3Data(p3, u"Main zone", OV4_TREE_OBJECT), none(notAPlant, u"Main zone", OV4_TREE_OBJECT);
  ASSERT_TRUE(plants->SetObjectOn(&p3Data, FALSE));
  COV4PlantInstance back(doc);
  AcDbObjectId id = p3;
  ASSERT_GE(back.Load(&id), 1);
  EXPECT_FALSE(back.IsOn());
  EXPECT_FALSE(plants->IsObjectOn(&p3Data));
  EXPECT_FALSE(plants->IsObjectOn(&none));
  EXPECT_FALSE(plants->SetObjectOn(&none, TRUE));
}

// The season list: a choice sets the drawing's season, broadcasts once and asks; OK with the box
// ticked loads the model once and stops the question, after which a choice loads at once; Cancel
// keeps the new season and marks the drawing for a reload; a season set elsewhere moves the list;
// the list hides first as the panel narrows.
TEST_F(ZoneManagers, SeasonListAsksLoadsAndFollowsTheDrawing) {
  auto* plants = dynamic_cast<COV4PlantingManager*>(OV4ObjectManagerFor(OV4ManagerKind::Planting, curDoc()));
  ASSERT_NE(plants, nullptr);
  CNKTRegistry reg;
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowSeasonChangedMessage", 1);
  doc->SetSeason(1);
  show(plants);
  CComboBox& seasons = plants->SeasonList();
  ASSERT_EQ(seasons.GetCount(), 7);
  EXPECT_EQ(seasons.GetCurSel(), 1);
  Sink sink;
  sink.RegisterEventSink(nullptr);
  auto choose = [&](int season) {
    seasons.SetCurSel(season);
    plants->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMBO_SEASON, CBN_SELCHANGE), LPARAM(seasons.m_hWnd));
  };
  int asked = 0;
  auto look = [&] {
    ovw::script_look([&](HWND box) {
      WCHAR message[64] = {};
      GetDlgItemTextW(box, 8278, message, 64);
      EXPECT_EQ(std::u16string(message), u"The season changed. Reload the model?");
      ++asked;
    });
  };

  look();
  ovw::script_click(4334);
  ovw::script_click(IDOK);
  choose(3);
  EXPECT_EQ(doc->Season(), 3);
  EXPECT_EQ(sink.settings, 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(sink.loaded, 1);
  DWORD show = 7;
  ASSERT_TRUE(reg.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowSeasonChangedMessage", show));
  EXPECT_EQ(show, 0u);

  choose(4);
  EXPECT_EQ(doc->Season(), 4);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(sink.loaded, 2);

  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowSeasonChangedMessage", 1);
  look();
  ovw::script_click(IDCANCEL);
  choose(5);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(doc->Season(), 5);
  EXPECT_EQ(sink.loaded, 2);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(storage->ForceReload());
  storage->close();
  EXPECT_EQ(ovw::script_pending(), 0u);

  // A scheme file setting the season announces it as a settings change.
  doc->SetSeason(6);
  g_pOV4->GetEventSinkManager()->OnRaytraceSettingsChanged(curDoc());
  EXPECT_EQ(seasons.GetCurSel(), 6);

  for (const auto& [width, shown] : std::vector<std::pair<int, std::vector<bool>>>{
           {169, {false, false, false, false, false}}, {229, {true, true, false, false, false}},
           {274, {true, true, true, true, false}}, {275, {true, true, true, true, true}}}) {
    plants->SetWindowPos(nullptr, 0, 0, width, 400, SWP_NOZORDER);
    int n = 0;
    for (int id : {IDC_PLANT_TAG, IDC_PLANT_UNTAG, IDC_PLANT_LOAD, IDC_PLANT_SAVE, IDC_COMBO_SEASON})
      EXPECT_EQ(plants->GetDlgItem(id)->IsWindowVisible() != FALSE, bool(shown[size_t(n++)])) << width << " " << id;
  }
  sink.UnregisterEventSink();
}

// A sky dome's marker is the manager's light: erasing it erases the dome's generated lights and
// takes it from the tree; bringing it back (undo) brings them and its item back.
TEST_F(ZoneManagers, ErasingADomeMarkerTakesItsLightsAlong) {
  const double at[3] = {0, 0, 0};
  AcDbObjectId marker = block_insert(u"MARKER", at);
  COV4SkyDome dome(doc, nullptr);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  lighting->AddObjectRecord(marker);
  show(lighting);
  ASSERT_NE(item_of(lighting, marker), nullptr);
  int image = -1, expanded = -1, selected = -1, both = -1;
  lighting->Tree().GetItemImage(item_of(lighting, marker), image, expanded, selected, both);
  EXPECT_EQ(image, 9);
  EXPECT_EQ(Text(lighting->Tree().GetItemText(item_of(lighting, marker), 4)), u"Dome");
  std::vector<AcDbObjectId> sources;
  COV4Light loaded(doc);
  AcDbObjectId id = marker;
  ASSERT_GE(loaded.Load(&id), 1);
  COv3Light** lights = loaded.SkyDome()->LightArray();
  ASSERT_NE(lights, nullptr);
  for (int n = 0; n < loaded.SkyDome()->NumberOfLights(); ++n)
    sources.push_back(static_cast<COv4AcLight*>(lights[n])->ObjectId());
  ASSERT_EQ(sources.size(), 65u);
  auto erased = [](AcDbObjectId e) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, e, AcDb::kForRead, true) != Acad::eOk) return false;
    const bool gone = o->isErased();
    o->close();
    return gone;
  };
  auto erase = [](AcDbObjectId e, bool on) {
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenAcDbObject(o, e, AcDb::kForWrite, true), Acad::eOk);
    ASSERT_EQ(o->erase(on), Acad::eOk);
    o->close();
  };
  erase(marker, true);
  lighting->OnLazyTimer();
  EXPECT_EQ(item_of(lighting, marker), nullptr);
  for (AcDbObjectId s : sources) EXPECT_TRUE(erased(s));
  erase(marker, false);
  lighting->OnLazyTimer();
  EXPECT_NE(item_of(lighting, marker), nullptr);
  for (AcDbObjectId s : sources) EXPECT_FALSE(erased(s));
}

// A dome made from an HDR image is never recorded: not when stored under the open panel's eyes,
// not from the content-usage scan, not when offered as appended or restored.
TEST_F(ZoneManagers, HDRImageDomesAreNeverRecorded) {
  show(lighting);
  const double at[3] = {0, 0, 0};
  AcDbObjectId marker = block_insert(u"MARKER", at);
  COV4SkyDome dome(doc, nullptr);
  dome.SetAsHDRIDome();
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  auto recorded = [&] {
    for (int n = 0; n < lighting->GetObjectCount(); ++n)
      if (lighting->GetObjectId(n) == marker) return true;
    return false;
  };
  EXPECT_FALSE(recorded());
  COV4ContentUsage* usage = OV4ContentUsageFor(curDoc());
  ASSERT_NE(usage, nullptr);
  usage->SetDirtyFlag(TRUE);
  ASSERT_TRUE(usage->UpdateFromDocument());
  EXPECT_FALSE(recorded());
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, marker, AcDb::kForRead), Acad::eOk);
  lighting->OnObjectAppended(curDoc()->database(), o);
  lighting->OnDatabaseChanged(curDoc()->database(), o);
  lighting->OnObjectDeleted(curDoc()->database(), o, 0);
  o->close();
  lighting->AddObjectRecord(marker);
  EXPECT_FALSE(recorded());
}

namespace {

// A person's hand on a panel's tree: the actions queued before are done, in turn, by a loop over
// the panel (a dialog the panel opens takes the ones after its opening action in its own loop).
void by_hand(COV4ZoneRecordManager* m) { tree_list_person(m->m_hWnd); }

// The point of a tree item's cell in the tree's client area.
POINT cell_point(COV4ZoneRecordManager* m, CTreeListItem* item, int column) {
  CRect cell;
  EXPECT_TRUE(m->Tree().GetItemRect(item, column, &cell, FALSE));
  return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

CTreeListItem* zone_item(COV4ZoneRecordManager* m, const WCHAR* name) {
  CObjectTreeList& tree = m->Tree();
  for (int row = 0; row < tree.GetItemCount(); ++row) {
    CTreeListItem* item = tree.GetTreeListItem(row);
    if (COV4ObjectTreeData* data = m->ItemData(item); data && data->m_type == OV4_TREE_ZONE && data->m_name == name)
      return item;
  }
  return nullptr;
}

// A zone renamed as a person does it: a double-click on its row opens the zone's dialog, the new
// name typed and OK pressed.
void rename_by_hand(COV4ZoneRecordManager* m, CTreeListItem* item, const std::u16string& name) {
  const POINT at = cell_point(m, item, 0);
  ovw::script_pointer_double_click(ovw::at_control(IDC_OBJECT_TREE, at.x, at.y));
  ovw::script_type(IDC_ZONE_NAME, name);
  ovw::script_click(IDOK);
  by_hand(m);
}

// F5 pressed in the panel's tree.
void refresh_by_hand(COV4ZoneRecordManager* m) {
  m->Tree().SetFocus();
  m->Tree().PostMessage(WM_KEYDOWN, VK_F5, 0);
  tree_list_pump();
}

}  // namespace

// The zones as a person works them in the panels, then read by ezdxf from the drawing saved as
// DXF and saved again by the CAD host: F5 keeps the lighting zones A (dimmer 0.5, off) and B with their
// values and drops the foreign entry; A renamed "Hall" by its dialog moves its three lights, B
// renamed "b" moves none; A switched on from its on/off cell changes its record and image only;
// 200 plants naming a missing zone leave one record of it.
TEST_F(ZoneManagers, ZonesWorkedFromThePanelsAndReadBackFromTheSavedDrawing) {
  zone(OV4ZoneKind::Lighting, u"A", 0.5, FALSE);
  zone(OV4ZoneKind::Lighting, u"B");
  foreign(OV4ZoneKind::Lighting);
  const AcDbObjectId inA[3] = {light(1, u"A"), light(2, u"A", 0, 0), light(1, u"A")};
  const AcDbObjectId inB = light(1, u"B");
  std::vector<AcDbObjectId> plants;
  for (int n = 0; n < 200; ++n) {
    plants.push_back(plant(doc, tree_at(100 + n), 1, 2));
    ASSERT_TRUE(COV4PlantZones().SetZone(plants.back(), u"Attic"));
  }

  show(lighting);
  refresh_by_hand(lighting);
  ASSERT_NE(zone_item(lighting, u"A"), nullptr);
  ASSERT_NE(zone_item(lighting, u"B"), nullptr);
  EXPECT_EQ(Text(lighting->Tree().GetItemText(zone_item(lighting, u"A"), 1)), u"Off");
  EXPECT_EQ(Text(lighting->Tree().GetItemText(zone_item(lighting, u"A"), 2)), u"0.50");
  for (AcDbObjectId id : inA) EXPECT_EQ(lighting->Tree().GetParentItem(item_of(lighting, id)), zone_item(lighting, u"A"));

  rename_by_hand(lighting, zone_item(lighting, u"A"), u"Hall");
  rename_by_hand(lighting, zone_item(lighting, u"B"), u"b");
  EXPECT_EQ(ovw::script_pending(), 0u);
  lighting->OnLazyTimer();
  CTreeListItem* hall = zone_item(lighting, u"Hall");
  ASSERT_NE(hall, nullptr);
  const std::vector<bool> lightsOn = {light_on(inA[0]), light_on(inA[1]), light_on(inA[2])};
  const POINT onCell = cell_point(lighting, hall, 1);
  ovw::script_pointer_click(ovw::at_control(IDC_OBJECT_TREE, onCell.x, onCell.y));
  by_hand(lighting);
  int image = -1, expanded = -1, selected = -1, both = -1;
  lighting->Tree().GetItemImage(hall, image, expanded, selected, both);
  EXPECT_EQ(image, 1);
  EXPECT_EQ(Text(lighting->Tree().GetItemText(hall, 1)), u"On");
  EXPECT_EQ((std::vector<bool>{light_on(inA[0]), light_on(inA[1]), light_on(inA[2])}), lightsOn);

  auto* planting = dynamic_cast<COV4PlantingManager*>(OV4ObjectManagerFor(OV4ManagerKind::Planting, curDoc()));
  ASSERT_NE(planting, nullptr);
  show(planting);
  refresh_by_hand(planting);
  planting->OnLazyTimer();
  ASSERT_NE(zone_item(planting, u"Attic"), nullptr);
  int underAttic = 0;
  for (CTreeListItem* c = planting->Tree().GetChildItem(zone_item(planting, u"Attic")); c;
       c = planting->Tree().GetNextSiblingItem(c))
    ++underAttic;
  EXPECT_EQ(underAttic, 200);

  // Saved as DXF, opened by the CAD host and saved by it again, judged by ezdxf.
  const std::string saved = acadtest::temp_path("zones.dxf"), dxf = acadtest::temp_path("zones_host.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(acadtest::wpath(saved).c_str()), Acad::eOk);
  int status = -1;
  std::string out = acadtest::run(std::string(CADHOST) + " --open " + saved + " --save " + dxf + " --exit", &status);
  ASSERT_EQ(status, 0) << out;
  out = acadtest::run(acadtest::python() + " " + ZONES_DATA + "/zones_dxf.py " + dxf, &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  std::vector<std::string> zones, plantZones;
  std::map<std::string, std::string> lightZones;
  int attic = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what, second, rest;
    words >> what >> second;
    std::getline(words >> std::ws, rest);
    if (what == "lighting") zones.push_back(second + " " + rest);
    else if (what == "plant") plantZones.push_back(second + " " + rest);
    else if (what == "OV4_LIGHTZONE") lightZones[second] = rest;
    else if (what == "OV4_PLANTZONE") attic += rest == "Attic";
    else ADD_FAILURE() << line;
  }
  EXPECT_EQ(zones, (std::vector<std::string>{"lighting Hall|0.50|1", "lighting b|1.00|1"})) << out;
  EXPECT_EQ(std::count(plantZones.begin(), plantZones.end(), "plant Attic|1.00|1"), 1) << out;
  for (AcDbObjectId id : inA) EXPECT_EQ(lightZones[utf16_to_utf8(GetHandleString(id).GetString())], "Hall");
  EXPECT_EQ(lightZones[utf16_to_utf8(GetHandleString(inB).GetString())], "B");
  EXPECT_EQ(attic, 200);
}

// Each panel at 300 x 400 saved as a picture: the header shows the text of every column that
// starts inside the panel, and the four extra buttons are drawn whole, inside the panel and clear
// of every other control.
TEST_F(ZoneManagers, PanelsAt300By400ShowTheirHeadersAndExtraButtons) {
  light(1);
  auto* planting = dynamic_cast<COV4PlantingManager*>(OV4ObjectManagerFor(OV4ManagerKind::Planting, curDoc()));
  ASSERT_NE(planting, nullptr);
  struct Panel {
    COV4ZoneRecordManager* manager;
    std::vector<int> extras;
    const char* file;
  };
  for (const Panel& p : {Panel{lighting, {IDC_LIGHT_TAG, IDC_LIGHT_UNTAG, IDC_MANAGER_LOAD, IDC_MANAGER_SAVE}, "lighting.png"},
                         Panel{planting, {IDC_PLANT_TAG, IDC_PLANT_UNTAG, IDC_PLANT_LOAD, IDC_PLANT_SAVE}, "planting.png"}}) {
    SCOPED_TRACE(p.file);
    COV4ZoneRecordManager* m = p.manager;
    show(m, 300, 400);
    m->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::string png = acadtest::temp_path(p.file);
    ASSERT_TRUE(ovw::save_png(m->m_hWnd, png));
    const Picture pic = read_png(png);
    ASSERT_EQ(pic.w, 300);
    ASSERT_EQ(pic.h, 400);
    auto dark = [&](const CRect& r) {
      int n = 0;
      for (int y = std::max(0, int(r.top)); y < std::min(pic.h, int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(pic.w, int(r.right)); ++x) {
          const COLORREF c = pic.at(x, y);
          n += GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
        }
      return n;
    };
    // The header's cells, column by column, in the panel's coordinates.
    CRect header;
    m->Tree().GetHeaderCtrl()->GetWindowRect(&header);
    m->ScreenToClient(&header);
    ASSERT_GE(header.top, 40);
    ASSERT_GT(header.Height(), 8);
    int left = header.left;
    for (int column = 0; column < m->Tree().GetColumnCount() && left < 300 - 8; ++column) {
      const int right = left + m->Tree().GetColumnWidth(column);
      EXPECT_GT(dark(CRect(left + 2, header.top + 2, std::min(right, 300) - 2, header.bottom - 2)), 0) << column;
      left = right;
    }
    // The extra buttons: inside the panel, overlapping no other control, and drawn (their pictures
    // in the panel's face colour, taken between the zone buttons and the first extra one).
    const COLORREF face = pic.at(115, 20);
    std::vector<std::pair<int, CRect>> controls;
    for (CWnd* child = m->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (!child->IsWindowVisible()) continue;
      CRect r;
      child->GetWindowRect(&r);
      m->ScreenToClient(&r);
      controls.emplace_back(child->GetDlgCtrlID(), r);
    }
    for (int id : p.extras) {
      CWnd* button = m->GetDlgItem(id);
      ASSERT_NE(button, nullptr) << id;
      ASSERT_TRUE(button->IsWindowVisible()) << id;
      CRect r;
      button->GetWindowRect(&r);
      m->ScreenToClient(&r);
      EXPECT_EQ(r.Width(), 25) << id;
      EXPECT_EQ(r.Height(), 25) << id;
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 300 && r.bottom <= 400) << id;
      for (const auto& [other, rect] : controls) {
        const bool overlap = r.left < rect.right && rect.left < r.right && r.top < rect.bottom && rect.top < r.bottom;
        if (other != id) {
          EXPECT_FALSE(overlap) << id << " under " << other;
        }
      }
      int drawn = 0;
      for (int y = r.top + 3; y < r.bottom - 3; ++y)
        for (int x = r.left + 3; x < r.right - 3; ++x) drawn += pic.at(x, y) != face;
      EXPECT_GT(drawn, 40) << id;
    }
  }
}

namespace {

// The planes chained to the drawing's render view, head first.
std::vector<COv4AcClipPlane*> view_planes(AcApDocument* drawing) {
  std::vector<COv4AcClipPlane*> out;
  COV4View* view = g_pOV4->GetDocumentManager()->GetViewForDocument(drawing);
  if (!view) return out;
  for (COv3ClippingPlane* p = view->ClippingPlanes(); p; p = p->Next()) out.push_back(dynamic_cast<COv4AcClipPlane*>(p));
  return out;
}

std::vector<double> equation_of(COv3ClippingPlane* plane) {
  double e[4] = {};
  plane->PlaneEquation(e);
  return {e, e + 4};
}

}  // namespace

// Two planes, one off, and one with a long name: each rebuild of the tree leaves the render view
// one plane, a copy of the plane that is on; the zone's switch changes nothing, the plane's own
// does; the same id added twice is one record; a name too long for the listing is cut.
TEST_F(ZoneManagers, ThePlanesThatAreOnClipTheRenderView) {
  auto plane = [&](double z, const std::u16string& name, int on) {
    const double at[3] = {0, 0, z}, up[3] = {0, 0.6, 0.8};
    AcDbObjectId id = block_insert(u"CUT", at, up);
    COv4AcClipPlane p(doc);
    p.SetName(name.c_str());
    p.SetOn(on);
    EXPECT_EQ(p.Store(&id), 1);
    return id;
  };
  const std::u16string longName(300, u'n');
  const AcDbObjectId cut = plane(5, u"Cut", 1), spare = plane(7, u"Spare", 0), named = plane(9, longName, 0);
  COV4ClippingPlaneManager* planes = OV4ClippingPlaneManagerFor(curDoc());
  ASSERT_NE(planes, nullptr);
  for (AcDbObjectId id : {cut, spare, cut, named}) planes->AddObjectRecord(id);
  ASSERT_EQ(planes->ClipInfo().size(), 3u);
  EXPECT_EQ(planes->GetObjectCount(), 3);

  show(planes);
  COv4AcClipPlane expected(doc);
  AcDbObjectId id = cut;
  ASSERT_EQ(expected.Load(&id), 1);
  auto only_cut = [&] {
    const std::vector<COv4AcClipPlane*> chain = view_planes(curDoc());
    ASSERT_EQ(chain.size(), 1u);
    ASSERT_NE(chain[0], nullptr);
    EXPECT_NE(chain[0], planes->ClipInfo()[0]->plane.get());  // a copy, owned by the view
    EXPECT_EQ(equation_of(chain[0]), equation_of(&expected));
    const ac_clip_plane &got = *chain[0]->Data(), &want = *expected.Data();
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(std::vector<double>(got.normal, got.normal + 3), std::vector<double>(want.normal, want.normal + 3));
    EXPECT_EQ(got.d, want.d);
    EXPECT_EQ(std::vector<double>(got.point, got.point + 3), std::vector<double>(want.point, want.point + 3));
    EXPECT_EQ(std::u16string(got.name), u"Cut");
  };
  only_cut();
  EXPECT_EQ(Text(planes->Tree().GetItemText(item_of(planes, named), 0)), longName.substr(0, 255));
  EXPECT_EQ(Text(planes->Tree().GetItemText(item_of(planes, cut), 1)), u"On");

  // The zone switched off: the view keeps its plane.
  CTreeListItem* mainZone = planes->Tree().GetParentItem(item_of(planes, cut));
  select(planes, {mainZone});
  click(planes, mainZone, 1);
  EXPECT_FALSE(planes->IsItemOn(mainZone));
  planes->SetDirtyFlag(1, TRUE, FALSE);
  planes->OnLazyTimer();
  only_cut();

  // The plane switched off in its on/off cell: gone from the view at the next rebuild; on again
  // in the drawing, back at the next model load.
  select(planes, {item_of(planes, cut)});
  click(planes, item_of(planes, cut), 1);
  planes->OnLazyTimer();
  EXPECT_TRUE(view_planes(curDoc()).empty());
  expected.SetOn(1);
  id = cut;
  ASSERT_EQ(expected.Store(&id), 1);
  g_pOV4->GetDocumentManager()->LoadModel(curDoc(), 0);
  only_cut();

  // Properties of one plane of two selected: the edit command for that one only.
  select(planes, {item_of(planes, spare), item_of(planes, cut)});
  EXPECT_FALSE(planes->GetDlgItem(IDC_OBJECT_PROPS)->IsWindowEnabled());
  const size_t before = curDoc()->transcript().size();
  bool edited = false;
  ovw::script_look([&](HWND) { edited = true; });  // the plane's properties dialog
  planes->ShowProperties(item_of(planes, cut));
  EXPECT_TRUE(edited);
  EXPECT_EQ(curDoc()->transcript().find(u"Invalid object(s)", before), std::u16string::npos);
  EXPECT_EQ(pickfirst(), (std::vector<AcDbObjectId>{cut}));
}

// The clip-info records are freed wherever they stand, when cleared and with their manager.
TEST_F(ZoneManagers, ClipInfoRecordsAreFreedWithTheManager) {
  std::vector<AcDbObjectId> ids;
  for (double z : {1.0, 2.0, 3.0}) {
    const double at[3] = {0, 0, z};
    AcDbObjectId id = block_insert(u"CUT", at);
    COv4AcClipPlane p(doc);
    p.SetOn(1);
    ASSERT_EQ(p.Store(&id), 1);
    ids.push_back(id);
  }
  auto* m = new COV4ClippingPlaneManager(curDoc());
  auto held = [&] {
    std::vector<AcDbObjectId> out;
    for (const auto& r : m->ClipInfo()) out.push_back(r->id);
    return out;
  };
  for (AcDbObjectId id : ids) m->AddObjectRecord(id);
  m->RemoveObjectRecord(ids[1]);
  EXPECT_EQ(held(), (std::vector<AcDbObjectId>{ids[0], ids[2]}));
  m->RemoveObjectRecord(ids[2]);
  EXPECT_EQ(held(), (std::vector<AcDbObjectId>{ids[0]}));
  EXPECT_EQ(m->GetObjectCount(), 1);
  m->ClearObjectStorage();
  EXPECT_TRUE(held().empty());
  // A failed load still makes a record.
  const double at[3] = {0, 0, 0};
  const AcDbObjectId plain = block_insert(u"PLAIN", at);
  for (AcDbObjectId id : {ids[0], ids[1], ids[2], plain}) m->AddObjectRecord(id);
  EXPECT_EQ(held().size(), 4u);
  delete m;  // the leak check finds any plane left behind
}

// A content object whose file is missing: said at every rebuild and left out of the tree, its
// record kept for the content-usage walk; it has no on/off of its own.
TEST_F(ZoneManagers, AContentObjectWithoutItsFileStaysInTheRecordsOnly) {
  const double at[3] = {0, 0, 0};
  AcDbObjectId person = block_insert(u"PERSON", at);
  {
    COV4RPCInstance rpc(doc);
    rpc.SetFileName(u"C:\\people\\gone.rpc");
    ASSERT_GE(rpc.Store(&person), 1);
  }
  mark_content_object(person);
  auto* rpcs = dynamic_cast<COV4RPCManager*>(OV4ObjectManagerFor(OV4ManagerKind::RPC, curDoc()));
  ASSERT_NE(rpcs, nullptr);
  rpcs->AddObjectRecord(person);
  const size_t before = curDoc()->transcript().size();
  show(rpcs);
  rpcs->SetDirtyFlag(1, TRUE, FALSE);
  rpcs->OnLazyTimer();
  size_t said = 0;
  for (size_t at = curDoc()->transcript().find(u"Content object not loaded.", before); at != std::u16string::npos;
       at = curDoc()->transcript().find(u"Content object not loaded.", at + 1))
    ++said;
  EXPECT_GE(said, 2u);
  EXPECT_EQ(item_of(rpcs, person), nullptr);
  EXPECT_EQ(rpcs->GetObjectCount(), 1);
  AcDbObjectId walked;
  COV4ContentUsage* usage = OV4ContentUsageFor(curDoc());
  ASSERT_NE(usage, nullptr);
  ASSERT_TRUE(usage->GetFirstRPC(walked));
  EXPECT_EQ(walked, person);
  COV4ObjectTreeData data(person, u"Main zone", OV4_TREE_OBJECT);
  EXPECT_FALSE(rpcs->SetObjectOn(&data, TRUE));
  WCHAR text[OV4_TREE_TEXT_CHARS];
  EXPECT_FALSE(rpcs->GetObjectSubItem(&data, 2, text));
}

// A content object's width and height: the billboard's size in the drawing's units, as its linear
// units show them, for a file below version 5 (a picture on a billboard); string 29 from version 5
// on, whose objects are meshes.
TEST_F(ZoneManagers, ContentObjectSizesFollowTheFileVersionAndTheDrawingsUnits) {
  lstrcpynW(ov_bin_dir, (ovw_windows_path(std::string(OV3_INSTALL_TREE_DIR) + "/common/bin") + u"\\").c_str(),
            OV3_DIR_CHARS);
  doc->SetScale(0.0254);  // a drawing in inches
  auto* rpcs = dynamic_cast<COV4RPCManager*>(OV4ObjectManagerFor(OV4ManagerKind::RPC, curDoc()));
  ASSERT_NE(rpcs, nullptr);
  // The fixture's person: 24 by 70 inches.
  auto place = [&](int version, double x) {
    const std::string file = acadtest::temp_path(("person" + std::to_string(version) + ".rpc").c_str());
    EXPECT_TRUE(rpc_content::write_file(file, rpc_content::make_fixture(version)));
    const double at[3] = {x, 0, 0};
    AcDbObjectId id = block_insert(u"PERSON", at);
    COV4RPCInstance rpc(doc);
    rpc.SetFileName(ovw_windows_path(file).c_str());
    EXPECT_EQ(rpc.Init(), 1);
    EXPECT_GE(rpc.Store(&id), 1);
    mark_content_object(id);
    rpcs->AddObjectRecord(id);
    return id;
  };
  const AcDbObjectId v4 = place(4, 0), v5 = place(5, 2000);
  auto units = [](int lunits, int luprec) {
    resbuf v;
    v.restype = RTSHORT;
    v.resval.rint = short(lunits);
    ASSERT_EQ(acedSetVar(u"LUNITS", &v), RTNORM);
    v.resval.rint = short(luprec);
    ASSERT_EQ(acedSetVar(u"LUPREC", &v), RTNORM);
  };
  auto cell = [&](AcDbObjectId id, int column) {
    COV4ObjectTreeData data(id, u"Main zone", OV4_TREE_OBJECT);
    WCHAR text[OV4_TREE_TEXT_CHARS] = {};
    EXPECT_TRUE(rpcs->GetObjectSubItem(&data, column, text));
    return Text(text);
  };
  units(2, 4);
  EXPECT_EQ(cell(v4, 2), u"24.0000");
  EXPECT_EQ(cell(v4, 3), u"70.0000");
  units(4, 4);  // architectural, to a sixteenth
  EXPECT_EQ(cell(v4, 2), u"2'-0\"");
  EXPECT_EQ(cell(v4, 3), u"5'-10\"");
  for (int column : {2, 3}) EXPECT_EQ(cell(v5, column), u"n/a");
  EXPECT_EQ(cell(v4, 0), u"Content object");
  // Both are listed.
  show(rpcs);
  rpcs->SetDirtyFlag(1, TRUE, FALSE);
  rpcs->OnLazyTimer();
  EXPECT_NE(item_of(rpcs, v4), nullptr);
  EXPECT_NE(item_of(rpcs, v5), nullptr);
}

namespace {

// The camera manager over cameras C1 (lens 50 mm, render override on, environment "Dusk"), W
// (the walkabout camera, no overrides), Lost (environment override on with a code no environment
// has) and a camera the drawing disabled; C1 is the drawing's current camera.
class CameraManager : public ZoneManagers {
 protected:
  void SetUp() override {
    ZoneManagers::SetUp();
    if (HasFatalFailure()) return;
    COV4EnvironmentStorage::rxInit();
    ov4_OvCamera::rxInit(nullptr);
    acrxBuildClassHierarchy();
    AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
    ASSERT_NE(dict, nullptr);
    auto* dusk = new COV4EnvironmentStorage(u"Dusk", u"", 7);
    AcDbObjectId duskId;
    ASSERT_EQ(dict->setAt(u"*", dusk, duskId), Acad::eOk);
    dusk->close();
    dict->close();
    const double lens50 = 2 * std::atan(18.0 / 50.0) * 180 / M_PI;
    c1 = camera(u"C1", lens50, [](ov4_OvCamera* c) {
      c->setOverride(1);
      c->setEnvironmentOverride(1);
      c->setEnvironmentCode(7);
    });
    w = camera(u"W", 60);
    ASSERT_EQ(COvCamera().SetIsWalkaboutCamera(w, 1), 1);
    lost = camera(u"Lost", 60, [](ov4_OvCamera* c) {
      c->setEnvironmentOverride(1);
      c->setEnvironmentCode(99);
    });
    hidden = camera(u"Hidden", 60, [](ov4_OvCamera* c) { c->setInternallyDisabled(1); });
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
    storage->SetWalkaboutCameraId(w);
    storage->SetCurrentCameraId(c1);
    storage->close();
    m = OV4CameraManagerForDrawing(curDoc());
    ASSERT_NE(m, nullptr);
    for (AcDbObjectId id : {c1, w, lost, hidden}) m->AddObjectRecord(id);
    sink.RegisterEventSink(nullptr);
  }
  void TearDown() override {
    sink.UnregisterEventSink();
    ZoneManagers::TearDown();
  }
  static AcDbObjectId camera(const WCHAR* name, double angle, void (*set)(ov4_OvCamera*) = nullptr) {
    auto* c = new ov4_OvCamera({1, 2, 3}, {11, 2, 3}, angle, AcGeVector3d::kZAxis, name, false);
    if (set) set(c);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(c, id));
    c->close();
    return id;
  }
  static AcDbObjectId current_camera() {
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), FALSE);
    if (!storage) return AcDbObjectId();
    const AcDbObjectId id = storage->GetCurrentCameraId();
    storage->close();
    return id;
  }
  std::vector<std::u16string> columns(AcDbObjectId id) {
    COV4ObjectTreeData data(id, u"Main zone", OV4_TREE_OBJECT);
    std::vector<std::u16string> out;
    WCHAR text[OV4_TREE_TEXT_CHARS];
    for (int column = 0; column < 5; ++column) {
      text[0] = 0;
      out.push_back(m->GetObjectSubItem(&data, column, text) ? text : u"<none>");
    }
    return out;
  }
  bool bold(AcDbObjectId id) {
    CTreeListItem* item = item_of(m, id);
    return item && item->GetState(TLIS_BOLD);
  }
  bool menu_on(int id) { return !(GetMenuState(m->ContextMenu(), UINT(id), MF_BYCOMMAND) & MF_GRAYED); }
  bool delete_on() { return m->GetDlgItem(IDC_OBJECT_DELETE)->IsWindowEnabled(); }
  static int dormant(AcDbObjectId id) {
    ov4_OvCamera* c = nullptr;
    if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) return -1;
    int v = -1;
    c->Dormant(v);
    c->close();
    return v;
  }

  AcDbObjectId c1, w, lost, hidden;
  COV4CameraManager* m = nullptr;
  Sink sink;
};

}  // namespace

// The columns by camera, the current camera alone in bold, the disabled camera left out, cameras
// found by name in any case, and the context menu in its order.
TEST_F(CameraManager, CamerasListedWithTheirColumnsAndTheCurrentOneBold) {
  show(m);
  EXPECT_EQ(columns(c1), (std::vector<std::u16string>{u"C1", u"50.00", u"39.60d", u"OK", u"Dusk"}));
  EXPECT_EQ(columns(w), (std::vector<std::u16string>{u"W", u"31.18", u"60.00d", u"Cancel", u"Cancel"}));
  // An environment code that names no environment shows as no override.
  EXPECT_EQ(columns(lost)[4], u"Cancel");
  EXPECT_EQ(columns(m->GetZoneIdFromName(u"Main zone"))[0], u"<none>");  // not a camera
  EXPECT_NE(item_of(m, c1), nullptr);
  EXPECT_NE(item_of(m, lost), nullptr);
  EXPECT_EQ(item_of(m, hidden), nullptr);
  EXPECT_TRUE(bold(c1));
  EXPECT_FALSE(bold(w));
  EXPECT_EQ(m->GetIdFromCameraName(u"c1"), c1);
  EXPECT_TRUE(m->GetIdFromCameraName(u"Hidden").isNull());
  HMENU menu = m->ContextMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<int> order;
  for (int at = 0; at < GetMenuItemCount(menu); ++at) order.push_back(int(GetMenuItemID(menu, at)));
  EXPECT_EQ(order, (std::vector<int>{2341, 110, 118, 2360, 0, 2401, 2391, 0, 2371, 0, 111, 112, 115, 116, 315}));
}

// The walkabout camera cannot be deleted from the panel and alone offers its properties; make
// current needs exactly one camera, makes it bold after the next rebuild and is said once.
TEST_F(CameraManager, WalkaboutProtectedAndMakeCurrentOnOneCamera) {
  show(m);
  CTreeListItem* itemC1 = item_of(m, c1);
  CTreeListItem* itemW = item_of(m, w);
  ASSERT_NE(itemC1, nullptr);
  ASSERT_NE(itemW, nullptr);
  select(m, {itemW});
  EXPECT_FALSE(delete_on());
  EXPECT_TRUE(menu_on(118));
  EXPECT_FALSE(menu_on(115));
  select(m, {itemC1});
  EXPECT_TRUE(delete_on());
  EXPECT_FALSE(menu_on(118));
  EXPECT_TRUE(menu_on(115));
  EXPECT_TRUE(menu_on(315));
  select(m, {itemC1, itemW});
  EXPECT_FALSE(menu_on(315));

  select(m, {item_of(m, lost)});
  const int before = sink.settings;
  m->SendMessage(WM_COMMAND, 315, 0);
  EXPECT_EQ(current_camera(), lost);
  EXPECT_EQ(sink.settings, before + 1);
  m->OnLazyTimer();
  EXPECT_TRUE(bold(lost));
  EXPECT_FALSE(bold(c1));
}

// Erasing the current camera makes the walkabout camera current and takes it out of the tree;
// brought back, it is listed again and the walkabout camera stays current. Moving in the
// walkabout view changes its camera without a rebuild.
TEST_F(CameraManager, ErasingTheCurrentCameraFallsBackToTheWalkaboutCamera) {
  show(m);
  auto erase = [](AcDbObjectId id, bool erasing) {
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite, true), Acad::eOk);
    EXPECT_EQ(o->erase(erasing), Acad::eOk);
    o->close();
  };
  erase(c1, true);
  EXPECT_EQ(current_camera(), w);
  m->OnLazyTimer();
  EXPECT_EQ(item_of(m, c1), nullptr);
  erase(c1, false);
  m->OnLazyTimer();
  EXPECT_NE(item_of(m, c1), nullptr);
  EXPECT_EQ(current_camera(), w);
  // Moving in the walkabout view writes the walkabout camera at every step: no rebuild.
  g_pOV4->SetMovingInWalkaboutViewFlag(true);
  ov4_OvCamera* walkabout = nullptr;
  ASSERT_EQ(acdbOpenObject(walkabout, w, AcDb::kForWrite), Acad::eOk);
  walkabout->setTarget({20, 2, 3});
  walkabout->close();
  g_pOV4->SetMovingInWalkaboutViewFlag(false);
  EXPECT_FALSE(m->DirtyFlag());
}

// Typed at the command line: ERASE of the current camera makes the walkabout camera current and
// takes the camera from the tree; UNDO puts the drawing back as it stood before ERASE (the document
// storage's change, made while ERASE ran, included): the camera is listed and current again.
TEST_F(CameraManager, TypedEraseOfTheCurrentCameraIsUndoneWhole) {
  show(m);
  ACHAR handle[20] = {};
  c1.handle().getIntoAsciiBuffer(handle, 20);
  ovacad_run_script(u"_.ERASE " + std::u16string(handle) + u" \n");
  EXPECT_TRUE(c1.isErased());
  EXPECT_EQ(current_camera(), w);
  m->OnLazyTimer();
  EXPECT_EQ(item_of(m, c1), nullptr);
  ovacad_run_script(u"_.UNDO 1\n");
  EXPECT_FALSE(c1.isErased());
  EXPECT_EQ(current_camera(), c1);
  m->OnLazyTimer();
  EXPECT_NE(item_of(m, c1), nullptr);
  EXPECT_TRUE(bold(c1));
  EXPECT_FALSE(bold(w));
}

// ZOOM in any case makes every listed camera dormant until the next command ends; a zoom ended
// by Escape (no end of command) is woken by the next lazy tick; another command starts nothing.
TEST_F(CameraManager, CamerasDormantWhileZooming) {
  show(m);  // the panel hears the drawing's commands
  COV4EventSinkManager* sinks = g_pOV4->GetEventSinkManager();
  auto all = [&](int v) { return dormant(c1) == v && dormant(w) == v && dormant(lost) == v; };
  sinks->OnCommandWillStart(u"REGEN");
  EXPECT_TRUE(all(0));
  const int redrawn = ovacad_graphics_redrawn(curDoc());
  sinks->OnCommandWillStart(u"zOoM");
  EXPECT_TRUE(all(1));
  // Each listed camera is redrawn (drawing nothing now) by the display update that follows.
  EXPECT_EQ(ovacad_graphics_pending(curDoc()), 0);
  EXPECT_EQ(ovacad_graphics_redrawn(curDoc()), redrawn + 3);
  sinks->OnCommandEnded(u"LINE");
  EXPECT_TRUE(all(0));
  sinks->OnCommandWillStart(u"ZOOM");
  EXPECT_TRUE(all(1));
  m->OnLazyTimer();
  EXPECT_TRUE(all(0));
  EXPECT_FALSE(m->Zooming());
}

// Picking cameras in the drawing writes the selected flag on exactly those cameras; the same
// pickfirst set again writes nothing, and the manager's own writes are not taken for changes.
TEST_F(CameraManager, PickedCamerasAreMarkedSelectedOnce) {
  show(m);
  struct Writes : IOV4EventSink {
    int cameras = 0;
    void OnDatabaseChanged(const AcDbDatabase*, const AcDbObject* o) override {
      if (o && o->isA() == ov4_OvCamera::desc()) ++cameras;
    }
  } writes;
  writes.RegisterEventSink(nullptr);
  auto selected = [](AcDbObjectId id) {
    ov4_OvCamera* c = nullptr;
    if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) return -1;
    const int v = c->Selected();
    c->close();
    return v;
  };
  auto pick = [](std::initializer_list<AcDbObjectId> ids) {
    COV4ObjectCollection c;
    for (AcDbObjectId id : ids) c.Add(id);
    c.SetPickfirst();  // the editor reactor hears the change
  };
  pick({c1, lost});
  EXPECT_EQ(selected(c1), 1);
  EXPECT_EQ(selected(lost), 1);
  EXPECT_EQ(selected(w), 0);
  const int after = writes.cameras;
  EXPECT_GE(after, 2);
  pick({c1, lost});
  EXPECT_EQ(writes.cameras, after);
  m->SetDirtyFlag(0, FALSE, FALSE);
  pick({w});
  EXPECT_FALSE(m->DirtyFlag());  // its own writes rebuild no tree
  EXPECT_EQ(selected(c1), 0);
  EXPECT_EQ(selected(w), 1);
  writes.UnregisterEventSink();
}

// Typed at the command line: a ZOOM cancelled with Escape leaves the cameras dormant (no end of
// command is heard) until the next lazy tick; a transparent zoom inside LINE hides them while it
// runs and they are awake when LINE ends.
TEST_F(CameraManager, TypedZoomHidesTheCamerasUntilItEnds) {
  show(m);
  ovacad_run_script(u"_.ZOOM \x1b");
  EXPECT_EQ(dormant(c1), 1);
  EXPECT_EQ(dormant(w), 1);
  m->OnLazyTimer();
  EXPECT_EQ(dormant(c1), 0);
  EXPECT_EQ(dormant(w), 0);

  struct Log : AcEditorReactor {
    std::vector<std::string> log;
    AcDbObjectId camera;
    void record(const char* what, const ACHAR* command) {
      log.push_back(std::string(what) + " " + std::string(command[0] == u'Z' ? "ZOOM" : command[0] == u'L' ? "LINE" : "?") +
                    " " + std::to_string(dormant(camera)));
    }
    void commandWillStart(const ACHAR* c) override { record("start", c); }
    void commandEnded(const ACHAR* c) override { record("end", c); }
  } log;
  log.camera = c1;
  acedEditor->addReactor(&log);
  ovacad_run_script(u"_.LINE 0,0 'ZOOM _C 1,1 4 3,4 \n");
  acedEditor->removeReactor(&log);
  EXPECT_EQ(log.log, (std::vector<std::string>{"start LINE 0", "start ZOOM 1", "end ZOOM 0", "end LINE 0"}));
}

// A camera zone renamed by hand through its dialog, whose on box cannot be used; its cameras
// follow the new name, and the zone selected in the panel is where a new camera goes.
TEST_F(CameraManager, CameraZoneDialogRenamesWithTheOnBoxDisabled) {
  show(m);
  CTreeListItem* main = zone_item(m, u"Main zone");
  ASSERT_NE(main, nullptr);
  bool onBoxEnabled = true;
  const POINT at = cell_point(m, main, 0);
  ovw::script_pointer_double_click(ovw::at_control(IDC_OBJECT_TREE, at.x, at.y));
  ovw::script_look([&](HWND dialog) { onBoxEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_ZONE_ENABLED)); });
  ovw::script_type(IDC_ZONE_NAME, u"Lobby");
  ovw::script_click(IDOK);
  by_hand(m);
  EXPECT_FALSE(onBoxEnabled);
  WCHAR zoneName[OV4_ZONE_NAME_CHARS] = {};
  COV4CameraZones().GetZone(c1, zoneName);
  EXPECT_EQ(Text(zoneName), u"Lobby");
  m->OnLazyTimer();
  CTreeListItem* lobby = zone_item(m, u"Lobby");
  ASSERT_NE(lobby, nullptr);
  select(m, {lobby});
  const AcDbObjectId added = camera(u"New", 60);
  ASSERT_TRUE(COV4CameraZones().SetZone(added, nullptr));
  COV4CameraZones().GetZone(added, zoneName);
  EXPECT_EQ(Text(zoneName), u"Lobby");
}


// The lighting and planting managers over a drawing open in the CAD stand-in with the render
// host's documents and the plug-in started: zone records read, listed, renamed with their
// members, switched and made once per name; the light columns; lights switched and edited from
// the panel; plants hidden by their ground cover; the season list.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4LightingManager.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4PlantingManager.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>

#include "ov4_fixture.h"
#include "scene_fixture.h"
#include "tree_list_person.h"

#include <nkt/registry.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include <filesystem>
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
    {90081, u"ov4_multiplelightedit"}, {90082, u"ov4_multipleplantedit"}};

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
  const size_t before = curDoc()->transcript().size();
  lighting->ShowProperties(item_of(lighting, l3));
  EXPECT_NE(curDoc()->transcript().find(u"ov4_multiplelightedit is not built yet", before), std::u16string::npos);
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

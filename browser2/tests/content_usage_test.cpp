// A drawing's content-usage record over drawings open in the CAD stand-in with the render host's
// documents and the plug-in started: materials by layer, colour index and object counted as one
// item, plants with their materials, sky-dome light sources cleaned away, the managers' lists
// refilled, a drawing scanned while another is current, and the factory-library list.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV3API.h>
#include <browser2/OV4API.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/Utility.h>

#include "ov3/plant.h"
#include "ov4acad/commands.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <nkt/registry.h>

#include <string>

namespace {

class ContentUsage : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{{333, u"New object"}, {345, u"Main zone"}, {951, u"Scanning content"}},
        false);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    for (const WCHAR* app : {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT", u"OV4_DOMESOURCE"}) acdbRegApp(app);
    // A plant library among the user's libraries, its plant with one material of its own.
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths",
                               u"UserLibraries", u"C:\\libs\\user");
    CreateDirectoryW(u"C:\\libs", nullptr);
    CreateDirectoryW(u"C:\\libs\\user", nullptr);
    HANDLE file = ov_plantfile_open(u"C:\\libs\\user\\Grow.plib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    _OV3_PLANT* tree = pl_standard_tree_template();
    ov_plantfile_add_record(file, u"Oak", tree);
    ov_free_plant(tree);
    CloseHandle(file);
    host->HoseCache();
  }
  void TearDown() override {
    app_.reset();
    SceneObjects::TearDown();
  }
  AcDbObjectId insert() {
    const double at[3] = {0, 0, 0};
    return block_insert(u"PLAIN", at);
  }
  // A record of the drawing made afresh (the list's own would keep the records of an earlier scan).
  static COV4ContentUsage* fresh_record(AcApDocument* drawing) {
    COV4ContentUsageList* list = g_pOV4->GetContentUsageList();
    list->RemoveUsageRecordForDocument(drawing);
    return list->GetUsageRecordForDocument(drawing);
  }
  static void add_layer(const WCHAR* name) {
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(curDoc()->database()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord;
    layer->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(layers->add(id, layer), Acad::eOk);
    layer->close();
    layers->close();
  }
  static void set_xdata(AcDbObjectId id, resbuf* chain) {
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(entity->setXData(chain), Acad::eOk);
    entity->close();
    acutRelRb(chain);
  }
  static bool erased(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead) != Acad::eOk) return true;
    o->close();
    return false;
  }
  static std::u16string text(const WCHAR* w) { return w ? w : u"(null)"; }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

}  // namespace

// Two layers and three objects name one material in different letter case: one record with five
// references, used by layer and by object. A second scan without a change keeps the records.
TEST_F(ContentUsage, OneMaterialInMixedCaseIsOneRecord) {
  add_layer(u"WALLS");
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"WALLS", u"MASONRY", u"brick\\red"));
  COV4API api;
  for (const WCHAR* path : {u"Brick\\Red", u"BRICK\\RED", u"brick\\Red"})
    ASSERT_TRUE(api.SetByObjectMaterialAssignment(curDoc(), insert(), u"masonry", path));
  WCHAR library[OV4API_PAIR_CHARS], material[OV4API_PAIR_CHARS];
  EXPECT_FALSE(api.GetByObjectMaterialAssignment(curDoc(), insert(), library, material));  // no material of its own

  COV4ContentUsage* usage = fresh_record(curDoc());
  ASSERT_TRUE(usage->UpdateFromDocument());
  ASSERT_EQ(usage->Materials().size(), 1u);
  const auto& record = *usage->Materials()[0];
  EXPECT_EQ(record.GetRefCount(), 5);
  EXPECT_EQ(record.GetUsageType(), OV4_USAGE_LAYER | OV4_USAGE_OBJECT);
  EXPECT_EQ(text(record.GetLibName()), u"Masonry");  // as first seen
  EXPECT_EQ(text(record.GetLibPath()), u"Brick\\Red");
  EXPECT_TRUE(usage->Plants().empty());
  EXPECT_TRUE(usage->Lights().empty());

  EXPECT_FALSE(usage->UpdateFromDocument());
  EXPECT_EQ(usage->Materials().size(), 1u);
  // Marking the drawing's content dirty brings the next scan.
  g_pOV4->SetCurDwgContentDirty();
  EXPECT_TRUE(usage->UpdateFromDocument());
  EXPECT_EQ(usage->Materials()[0]->GetRefCount(), 5);
}

// A plant's materials are counted before the plant, flagged as a plant's; a second plant of the
// same kind adds a reference to the plant and nothing else. The planting manager lists both.
TEST_F(ContentUsage, APlantBringsItsMaterialsOnce) {
  COV4API api;
  WCHAR library[OV4API_PAIR_CHARS], plant[OV4API_PAIR_CHARS];
  auto place = [&] {
    const AcDbObjectId id = insert();
    COV4PlantInstance instance(doc);
    EXPECT_EQ(instance.Tag(const_cast<AcDbObjectId*>(&id), 0), 1);
    EXPECT_TRUE(api.SetPlantData(curDoc(), id, u"Grow", u"Oak"));
    return id;
  };
  const AcDbObjectId first = place();
  ASSERT_TRUE(api.GetPlantData(curDoc(), first, library, plant));
  EXPECT_EQ(std::u16string(library), u"Grow");
  EXPECT_EQ(std::u16string(plant), u"Oak");

  COV4ContentUsage* usage = fresh_record(curDoc());
  ASSERT_TRUE(usage->UpdateFromDocument());
  ASSERT_EQ(usage->Plants().size(), 1u);
  EXPECT_EQ(usage->Plants()[0]->GetRefCount(), 1);
  EXPECT_EQ(usage->Plants()[0]->GetUsageType(), OV4_USAGE_PLANT);
  ASSERT_FALSE(usage->Materials().empty());
  std::vector<std::pair<std::u16string, int>> materials;
  for (const auto& m : usage->Materials()) {
    EXPECT_EQ(m->GetUsageType(), OV4_USAGE_PLANT_MATERIAL);
    materials.emplace_back(std::u16string(m->GetLibName()) + u"\\" + m->GetLibPath(), m->GetRefCount());
  }
  EXPECT_EQ(materials[0].first, u"PLANTS\\Default\\Leaf");

  const AcDbObjectId second = place();
  g_pOV4->SetCurDwgContentDirty();
  ASSERT_TRUE(usage->UpdateFromDocument());
  EXPECT_EQ(usage->Plants()[0]->GetRefCount(), 2);
  std::vector<std::pair<std::u16string, int>> again;
  for (const auto& m : usage->Materials())
    again.emplace_back(std::u16string(m->GetLibName()) + u"\\" + m->GetLibPath(), m->GetRefCount());
  EXPECT_EQ(again, materials);
  COV4LibraryObjectManager* planting = OV4ObjectManagerFor(OV4ManagerKind::Planting, curDoc());
  ASSERT_EQ(planting->GetObjectCount(), 2);
  EXPECT_EQ(planting->GetObjectId(0), first);
  EXPECT_EQ(planting->GetObjectId(1), second);
}

// A sky dome's light source whose dome is gone is erased; one whose dome is there stays and is
// not listed by the lighting manager; a plain light is listed. The scan refills the list rather
// than adding to what it held.
TEST_F(ContentUsage, LightSourcesOfADeletedDomeAreErased) {
  const AcDbObjectId dome = insert(), goneDome = insert(), kept = insert(), orphan = insert(), plain = insert();
  auto source_of = [](AcDbObjectId domeId) {
    return acutBuildList(1001, u"OV3_LIGHT", 1000, u"x", 1001, u"OV4_DOMESOURCE", 1005,
                         GetHandleString(domeId).GetString(), RTNONE);
  };
  set_xdata(kept, source_of(dome));
  set_xdata(orphan, source_of(goneDome));
  set_xdata(plain, acutBuildList(1001, u"OV3_LIGHT", 1000, u"x", RTNONE));
  ASSERT_TRUE(DeleteEntity(goneDome));
  COV4LibraryObjectManager* lighting = OV4ObjectManagerFor(OV4ManagerKind::Lighting, curDoc());
  lighting->AddObjectRecord(dome);  // left from before: the scan starts the list again

  COV4ContentUsage* usage = fresh_record(curDoc());
  ASSERT_TRUE(usage->UpdateFromDocument());
  EXPECT_FALSE(erased(kept));
  EXPECT_TRUE(erased(orphan));
  ASSERT_EQ(lighting->GetObjectCount(), 1);
  EXPECT_EQ(lighting->GetObjectId(0), plain);
}

// A drawing scanned while another is current counts its own content, and its managers get its
// entities.
TEST_F(ContentUsage, ABackgroundDrawingCountsItsOwnContent) {
  AcApDocument* first = curDoc();
  COV4API api;
  ASSERT_TRUE(api.SetByObjectMaterialAssignment(first, insert(), u"Metals", u"Steel"));
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Metals", u"Zinc"));
  open();
  host->CurrentAcadDoc(nullptr);
  ASSERT_NE(curDoc(), first);
  COV4API().SetByObjectMaterialAssignment(curDoc(), insert(), u"Woods", u"Oak");

  COV4ContentUsage* usage = fresh_record(first);
  ASSERT_TRUE(usage->UpdateFromDocument());
  EXPECT_NE(curDoc(), first);
  std::vector<std::u16string> names;
  for (const auto& m : usage->Materials()) names.push_back(std::u16string(m->GetLibName()) + u"\\" + m->GetLibPath());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Metals\\Zinc", u"Metals\\Steel"}));
}

// Colour-index materials are counted with their own flag.
TEST_F(ContentUsage, ColourIndexMaterials) {
  ac_register_ads_functions();  // the render host's functions, as it defines them when loaded
  COV3API aci(curDoc());
  ASSERT_EQ(aci.SetACIMaterialAssignment(1, u"Paints", u"Red"), 1);
  ASSERT_EQ(aci.SetACIMaterialAssignment(255, u"Paints", u"White"), 1);
  COV4ContentUsage* usage = fresh_record(curDoc());
  ASSERT_TRUE(usage->UpdateFromDocument());
  ASSERT_EQ(usage->Materials().size(), 2u);
  EXPECT_EQ(text(usage->Materials()[0]->GetLibPath()), u"Red");
  EXPECT_EQ(text(usage->Materials()[1]->GetLibPath()), u"White");
  EXPECT_EQ(usage->Materials()[1]->GetUsageType(), OV4_USAGE_ACI);
}

// The content objects the drawing's manager lists, one after the other through the cursor.
TEST_F(ContentUsage, ContentObjectsOneAfterTheOther) {
  COV4ContentUsage* usage = fresh_record(curDoc());
  AcDbObjectId id;
  EXPECT_FALSE(usage->GetFirstRPC(id));
  COV4LibraryObjectManager* rpcs = OV4ObjectManagerFor(OV4ManagerKind::RPC, curDoc());
  const AcDbObjectId a = insert(), b = insert(), c = insert();
  for (AcDbObjectId x : {a, b, c}) rpcs->AddObjectRecord(x);
  std::vector<AcDbObjectId> seen;
  for (bool more = usage->GetFirstRPC(id); more; more = usage->GetNextRPC(id)) seen.push_back(id);
  EXPECT_EQ(seen, (std::vector<AcDbObjectId>{a, b, c}));
  EXPECT_FALSE(usage->GetNextRPC(id));
  rpcs->ClearObjectStorage();
}

// Records keep 259 characters; a record without references names nothing.
TEST(ContentUsageRecord, TextsAreCutAndReferencesCounted) {
  COV4MaterialUsageRecord record;
  EXPECT_EQ(record.GetLibName(), nullptr);
  const std::u16string longPath(300, u'p');
  record.Init(u"Lib", longPath.c_str(), OV4_USAGE_LAYER);
  EXPECT_EQ(std::u16string(record.GetLibPath()), longPath.substr(0, 259));
  EXPECT_TRUE(record.IsSameContent(u"LIB", std::u16string(300, u'P').c_str()));
  record.AddRef();
  EXPECT_FALSE(record.Release());
  EXPECT_TRUE(record.Release());
  EXPECT_EQ(record.GetLibPath(), nullptr);
}

// The factory libraries are those the machine value lists, by name and library kind; without the
// value none is, and the user is told once.
TEST(ContentUsageFactory, TheMachineValueListsTheShippedLibraries) {
  OV_TEST_IN_FRESH_PROCESS();
  ov4test::AppObject app({});
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  g_pOV4->SetLoadWithoutUI(TRUE);
  COV4ContentUsage usage(curDoc());
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_SETTINGS_KEY, u"FactoryLibs", u"Stone.mlib;Trees.PLIB;Lamps.llib");
  struct Row {
    const WCHAR* library;
    tagMYLIBRARYTYPE type;
    BOOL factory;
  };
  for (const Row& r : {Row{u"stone", LT_MATERIALS, TRUE}, Row{u"Trees", LT_PLANTS, TRUE}, Row{u"Trees", LT_MATERIALS, FALSE},
                       Row{u"Lamps", LT_LIGHTS, TRUE}, Row{u"Lamps", LT_PLANTS, FALSE}, Row{u"Stone", LT_CONTENT, FALSE},
                       Row{u"Ston", LT_MATERIALS, FALSE}})
    EXPECT_EQ(usage.IsFactoryLibrary(r.library, r.type), r.factory) << std::string(r.library, r.library + 4) << r.type;
  CNKTRegistry().DeleteValue(HKEY_LOCAL_MACHINE, OV4_SETTINGS_KEY, u"FactoryLibs");
  EXPECT_FALSE(usage.IsFactoryLibrary(u"Stone", LT_MATERIALS));
  EXPECT_FALSE(usage.IsFactoryLibrary(u"Trees", LT_PLANTS));
  const std::u16string said = curDoc()->transcript();
  const std::u16string warning = u"FactoryLibs registry value not found.";
  const size_t at = said.find(warning);
  ASSERT_NE(at, std::u16string::npos);
  EXPECT_EQ(said.find(warning, at + 1), std::u16string::npos);
  acDocManagerPtr()->closeDocument(curDoc());
}

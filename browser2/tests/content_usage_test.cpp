// A drawing's content-usage record over drawings open in the CAD stand-in with the render host's
// documents and the plug-in started: materials by layer, colour index and object counted as one
// item, plants with their materials, sky-dome light sources cleaned away, the managers' lists
// refilled, a drawing scanned while another is current, and the factory-library list.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/InfoZip.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4BitmapUsage.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV3API.h>
#include <browser2/OV4API.h>
#include <browser2/OV4ContentNames.h>
#include <browser2/OV4ContentStorage.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/ShellUtilities.h>
#include <browser2/Utility.h>

#include "ov3/material_library.h"
#include "ov3/plant.h"
#include "ov4acad/commands.h"
#include "ov4acad/object_properties.h"
#include "ov4acobjects/object_properties.h"
#include "ov3/decal.h"
#include "ov3/material.h"
#include "ov4_fixture.h"
#include "plant_library.h"
#include "scene_fixture.h"
#include "shell_namespace.h"

#include <nkt/registry.h>
#include <ov3objects/image_map.h>
#include <ov3objects/library.h>
#include <ov3objects/scene.h>
#include <ov3objects/utility.h>

#include <win32/shobjidl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

class ContentUsage : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{{333, u"New object"},
                                                    {345, u"Main zone"},
                                                    {951, u"Scanning content"},
                                                    {903, u"Collecting images"},
                                                    {711, u"colour "},
                                                    {712, u"layer "},
                                                    {713, u"object "},
                                                    {714, u"ground "},
                                                    {715, u"plant "}},
        false);
    before_start();
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    for (const WCHAR* app : {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT", u"OV4_DOMESOURCE"}) acdbRegApp(app);
    // A plant library among the user's libraries, its plant with one material of its own.
    ASSERT_NO_FATAL_FAILURE(ov4test::stage_user_plant_library(u"Grow", u"Oak"));
    host->HoseCache();
  }
  void TearDown() override {
    app_.reset();
    SceneObjects::TearDown();
  }
  // What a test needs in place before the plug-in starts.
  virtual void before_start() {}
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

namespace {

// The bytes the toolkit writes for the item, as the storage must keep them.
template <class Item, class Write>
std::vector<uint8_t> written(Item& item, Write write) {
  COv3WriteBuffer buffer;
  const int n = write(item, buffer);
  EXPECT_GT(n, 0);
  const auto* bytes = static_cast<const uint8_t*>(buffer.Buffer());
  return n > 0 ? std::vector<uint8_t>(bytes, bytes + n) : std::vector<uint8_t>();
}

std::vector<uint8_t> kept(const COV4ContentStorage& s) {
  return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetBufferSize());
}

std::string record_of(const COV4ContentStorage& s) {
  AcDbDwgFiler* f = acdbNewMemoryDwgFiler(curDoc()->database());
  EXPECT_EQ(s.dwgOutFields(f), Acad::eOk);
  std::string bytes = acdbMemoryDwgFilerBytes(f);
  delete f;
  return bytes;
}

Acad::ErrorStatus read(COV4ContentStorage& s, const std::string& bytes) {
  AcDbDwgFiler* f = acdbNewMemoryDwgFiler(curDoc()->database(), bytes, AcDb::kFileFiler);
  const Acad::ErrorStatus es = s.dwgInFields(f);
  delete f;
  return es;
}

// The base object's data, then the items write() puts.
template <class Write>
std::string hand_made(Write write) {
  AcDbDwgFiler* f = acdbNewMemoryDwgFiler(curDoc()->database());
  AcDbObject base;
  base.dwgOutFields(f);
  write(f);
  std::string bytes = acdbMemoryDwgFilerBytes(f);
  delete f;
  return bytes;
}

}  // namespace

// A material and a plant of the user's libraries are kept whole, whatever their size, with the
// library entry's time.
TEST_F(ContentUsage, LibraryItemsAreKeptWholeWithTheirTime) {
  HANDLE file = ov_matfile_open(u"C:\\libs\\user\\Masonry.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  host->HoseCache();
  // Image maps enough to take the definition past 8 KiB.
  COv3Material brick;
  for (int i = 0; i < 40; ++i) {
    auto* map = new COv3MatImageMap;
    map->SetFileName((u"C:\\Textures\\Brick\\" + std::u16string(150, char16_t(u'a' + i % 26)) + u".bmp").c_str());
    brick.AddImageMap(map);
  }
  const FILETIME stamp{0x12345678u, 0x01d00000u};
  ASSERT_GT(brick.Save(u"Brick\\Red", u"Masonry", &stamp), 0);

  COV4ContentStorage material(LT_MATERIALS, u"Masonry", u"Brick\\Red");
  COV4Material loaded;
  ASSERT_EQ(loaded.Load(u"Brick\\Red", u"Masonry"), 1);
  const std::vector<uint8_t> definition = written(loaded, [](COV4Material& m, COv3WriteBuffer& b) { return m.Write(&b, 0); });
  EXPECT_GE(definition.size(), 8192u);
  EXPECT_EQ(kept(material), definition);
  FILETIME time{};
  EXPECT_EQ(material.GetLastModified(&time), &time);
  EXPECT_EQ(time.dwLowDateTime, stamp.dwLowDateTime);
  EXPECT_EQ(time.dwHighDateTime, stamp.dwHighDateTime);
  EXPECT_EQ(std::u16string(material.GetLibraryName()), u"Masonry");
  EXPECT_EQ(std::u16string(material.GetLibraryPath()), u"Brick\\Red");

  COV4ContentStorage plant(LT_PLANTS, u"Grow", u"Oak");
  COv3PlantDef oak(0);
  ASSERT_EQ(oak.Load(u"Oak", u"Grow"), 1);
  EXPECT_EQ(kept(plant), written(oak, [](COv3PlantDef& p, COv3WriteBuffer& b) { return p.Write(&b); }));
  COv3PlantLibrary library;
  ASSERT_GT(library.SetName(u"C:\\libs\\user\\Grow.plib"), 0);
  ASSERT_GT(library.PointerSeek(u"Oak"), 0);
  FILETIME entry{};
  ASSERT_EQ(library.PointerLastModified(&entry), 1);
  plant.GetLastModified(&time);
  EXPECT_EQ(time.dwLowDateTime, entry.dwLowDateTime);
  EXPECT_EQ(time.dwHighDateTime, entry.dwHighDateTime);
}

// Lighting items and unknown kinds are refused with their texts; a folder of a library, a missing
// item and a missing library keep nothing.
TEST_F(ContentUsage, ItemsThatCannotBeKeptLeaveTheObjectEmpty) {
  HANDLE file = ov_matfile_open(u"C:\\libs\\user\\Masonry.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  host->HoseCache();
  COv3Material brick;
  ASSERT_GT(brick.Save(u"Brick\\Red", u"Masonry", nullptr), 0);
  const struct {
    int type;
    const WCHAR* library;
    const WCHAR* path;
    const char16_t* said;
  } rows[] = {
      {LT_LIGHTS, u"Lamps", u"Spot", u"Lighting not supported\n"},
      {3, u"Masonry", u"Brick\\Red", u"OV4:Non-standard library type in Content Storage\n"},
      {LT_MATERIALS, u"Masonry", u"Brick\\", nullptr},
      {LT_MATERIALS, u"Masonry", u"Brick\\Blue", nullptr},
      {LT_PLANTS, u"Nowhere", u"Oak", nullptr},
  };
  for (const auto& r : rows) {
    const size_t before = curDoc()->transcript().size();
    COV4ContentStorage s(r.type, r.library, r.path);
    EXPECT_EQ(s.GetBufferSize(), 0u) << r.type;
    EXPECT_FALSE(s.LoadFromLibrary());
    const std::u16string said = curDoc()->transcript().substr(before);
    if (r.said) EXPECT_NE(said.find(r.said), std::u16string::npos) << r.type;
  }
}

// The class's registration; the record gives back every field; version 0 holds nothing more, version 2 is refused (301), and
// a size past its bytes or past the limit refuses the record before anything is taken.
TEST_F(ContentUsage, ContentStorageRecords) {
  // The class as the plug-in registers it: its description stands between literal quotes.
  if (!COV4ContentStorage::desc()) COV4ContentStorage::rxInit();
  AcRxClass* cls = COV4ContentStorage::desc();
  EXPECT_EQ(std::u16string(cls->dxfName()), u"OV4CONTENTSTORE");
  EXPECT_EQ(cls->dwgVersion(), 29);
  EXPECT_EQ(cls->maintenanceVersion(), 6);
  EXPECT_EQ(cls->proxyFlags(), 1);
  EXPECT_EQ(std::u16string(cls->appName()),
            u"_T(\"\\\"OV4_ContentStorage|Product Desc: Orvista 4 content storage|Company: Halvek|WEB Address: "
            u"www.halvek.com\\\"\")");
  COV4ContentStorage none;
  EXPECT_EQ(none.GetLibraryName(), nullptr);
  const std::string big(8192, '\x5a');
  auto record = [&](int16_t version, uint32_t size, const std::string& bytes) {
    return hand_made([&](AcDbDwgFiler* f) {
      f->writeInt16(version);
      f->writeInt16(LT_PLANTS);
      f->writeString(u"Grow");
      f->writeString(u"Trees\\Oak");
      f->writeUInt32(0x01d00000u);
      f->writeUInt32(0x12345678u);
      f->writeUInt32(size);
      f->writeBytes(bytes.data(), uint32_t(bytes.size()));
    });
  };
  COV4ContentStorage s;
  ASSERT_EQ(read(s, record(1, 8192, big)), Acad::eOk);
  EXPECT_EQ(s.GetLibraryType(), LT_PLANTS);
  EXPECT_EQ(std::u16string(s.GetLibraryName()), u"Grow");
  EXPECT_EQ(std::u16string(s.GetLibraryPath()), u"Trees\\Oak");
  FILETIME time{};
  s.GetLastModified(&time);
  EXPECT_EQ(time.dwHighDateTime, 0x01d00000u);
  EXPECT_EQ(time.dwLowDateTime, 0x12345678u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.GetBuffer()), s.GetBufferSize()), big);
  EXPECT_EQ(record_of(s), record(1, 8192, big));

  for (const auto& [bytes, status] : {std::pair{record(2, 8192, big), Acad::ErrorStatus(301)},
                                      std::pair{record(1, 9000, big), Acad::eDwgObjectImproperlyRead},
                                      std::pair{record(1, 16 * 1024 * 1024 + 1, big), Acad::eDwgObjectImproperlyRead}}) {
    COV4ContentStorage refused;
    EXPECT_EQ(read(refused, bytes), status);
    EXPECT_EQ(refused.GetBufferSize(), 0u);
    EXPECT_EQ(refused.GetLibraryName(), nullptr);
  }
  COV4ContentStorage old;
  EXPECT_EQ(read(old, hand_made([](AcDbDwgFiler* f) { f->writeInt16(0); })), Acad::eOk);
  EXPECT_EQ(old.GetBufferSize(), 0u);
}

namespace {

// A material of the user's library "Masonry" with image maps of these files.
void save_material(const WCHAR* path, std::initializer_list<const WCHAR*> maps) {
  const std::u16string file = u"C:\\libs\\user\\Masonry.mlib";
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
  ASSERT_GT(material.Save(path, u"Masonry", nullptr), 0);
}

// The entity's decals, one a file.
void put_decals(AcDbObjectId id, std::initializer_list<const WCHAR*> files) {
  COv4AcObjectProperties props;
  ASSERT_GE(props.Load(&id), 1);
  auto* record = static_cast<ac_object_properties*>(props.Data());
  _OV3_DECAL** tail = &record->decals;
  while (*tail) tail = &(*tail)->next;
  for (const WCHAR* f : files) {
    _OV3_DECAL* d = ac_new_decal();
    ASSERT_NE(d, nullptr);
    lstrcpynW(d->image_map->file_name, f, OV3_MAT_IMAGE_PATH_CHARS);
    *tail = d;
    tail = &d->next;
  }
  ASSERT_GE(props.Store(&id), 1);
}

// A stored environment whose background image and HDR background are the files, each on or off.
void store_environment(const WCHAR* background, bool backgroundOn, const WCHAR* hdr, bool hdrOn) {
  if (!COV4EnvironmentStorage::desc()) {
    COV4EnvironmentStorage::rxInit();
    acrxBuildClassHierarchy();
  }
  COV4Doc source;
  source.Environment()->BackgroundImageMap()->SetFileName(background);
  source.Environment()->SetBackgroundImageOn(backgroundOn ? 1 : 0);
  COV4EnvironmentExtensions ext;
  ext.m_bOn = hdrOn;
  ext.m_strFilename = hdr;
  auto* env = new COV4EnvironmentStorage(u"Sky", u"", 1);
  ASSERT_TRUE(env->ReadFromDocument(&source, &ext));
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
  ASSERT_NE(dict, nullptr);
  AcDbObjectId id;
  ASSERT_EQ(dict->setAt(u"*", env, id), Acad::eOk);
  env->close();
  dict->close();
}

std::vector<std::pair<std::u16string, int>> listed(const COV4BitmapUsage& bitmaps) {
  std::vector<std::pair<std::u16string, int>> out;
  for (const COV4BitmapUsageRecord& r : *bitmaps.GetBitmapList()) out.emplace_back(r.m_szBitmap, int(r.m_kind));
  return out;
}

}  // namespace

// Images are listed materials first, then plants, decals and environments, each file once without
// regard to case (the first keeps its kind); an environment's images count only while they are on.
TEST_F(ContentUsage, ImagesInTheOrderOfTheirSources) {
  host->HoseCache();
  save_material(u"Brick\\Red", {u"C:\\tex\\brick.bmp"});
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  COV4API api;
  const AcDbObjectId oak = insert();
  COV4PlantInstance(doc).Tag(const_cast<AcDbObjectId*>(&oak), 0);
  ASSERT_TRUE(api.SetPlantData(curDoc(), oak, u"Grow", u"Oak"));
  put_decals(insert(), {u"C:\\TEX\\BRICK.BMP", u"C:\\pics\\sign.bmp"});
  store_environment(u"C:\\sky\\day.jpg", true, u"C:\\sky\\dusk.hdr", true);
  store_environment(u"C:\\sky\\night.jpg", false, u"C:\\sky\\off.hdr", false);

  COV4ContentUsage* usage = fresh_record(curDoc());
  COV4BitmapUsage bitmaps;
  bitmaps.UpdateBitmapList(usage);
  const auto all = listed(bitmaps);
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(all.front(), (std::pair<std::u16string, int>{u"C:\\tex\\brick.bmp", LT_MATERIALS}));
  EXPECT_EQ(bitmaps.GetBitmapList()->front().m_szLibrary, std::u16string(u"Masonry"));
  EXPECT_EQ(bitmaps.GetBitmapList()->front().m_szItem, std::u16string(u"Brick\\Red"));
  // The plant's images, then the decal's new one, then the environment's two that are on.
  std::vector<std::pair<std::u16string, int>> plants(all.begin() + 1, all.end() - 3);
  ASSERT_FALSE(plants.empty());
  for (const auto& p : plants) EXPECT_EQ(p.second, LT_PLANTS);
  using Listed = std::vector<std::pair<std::u16string, int>>;
  const Listed last(all.end() - 3, all.end());
  const Listed want{{u"C:\\pics\\sign.bmp", 16}, {u"C:\\sky\\day.jpg", 17}, {u"C:\\sky\\dusk.hdr", 17}};
  EXPECT_EQ(last, want);
}

// Factory content brings no images and no message unless factory libraries are kept with the
// drawing; a missing material says where it is used. A drawing without stored environments gets
// their dictionary, empty.
TEST_F(ContentUsage, FactoryContentAndMissingMaterials) {
  host->HoseCache();
  save_material(u"Brick\\Red", {u"C:\\tex\\brick.bmp"});
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  COV3API aci(curDoc());
  ac_register_ads_functions();
  ASSERT_EQ(aci.SetACIMaterialAssignment(3, u"Masonry", u"Brick\\Gone"), 1);
  ASSERT_TRUE(COV4API().SetByObjectMaterialAssignment(curDoc(), insert(), u"Masonry", u"Brick\\Gone"));

  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_SETTINGS_KEY, u"FactoryLibs", u"masonry.mlib");
  COV4ContentUsage* usage = fresh_record(curDoc());
  const size_t before = curDoc()->transcript().size();
  COV4BitmapUsage bitmaps;
  bitmaps.UpdateBitmapList(usage);
  EXPECT_TRUE(bitmaps.GetBitmapList()->empty());
  EXPECT_EQ(curDoc()->transcript().find(u"not found", before), std::u16string::npos);
  AcDbDictionary* environments =
      CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  ASSERT_NE(environments, nullptr);
  EXPECT_EQ(environments->numEntries(), 0);
  environments->close();

  g_pOV4->SetFactoryLibsStoredWithDWG(TRUE);
  bitmaps.UpdateBitmapList(usage);
  g_pOV4->SetFactoryLibsStoredWithDWG(FALSE);
  const std::vector<std::pair<std::u16string, int>> brick{{u"C:\\tex\\brick.bmp", LT_MATERIALS}};
  EXPECT_EQ(listed(bitmaps), brick);
  EXPECT_NE(curDoc()->transcript().find(u"Material definition not found: Masonry\\Brick\\Gone: ( colour object )\n", before),
            std::u16string::npos)
      << std::string(CNKTString(curDoc()->transcript().substr(before).c_str()).Ansi());
}

// The zip gets each existing image once, a bare name found through the content search; a missing
// image is passed over; an add that fails answers false; no zip object answers false.
TEST_F(ContentUsage, ImagesIntoTheTransportZip) {
  ov4test::write_text(u"C:\\tex\\brick.bmp", "BM brick");
  ov4test::write_text(u"C:\\search\\deep\\leaf.bmp", "BM leaf");
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"SEARCH",
                             u"C:\\search");
  host->HoseFilesCache();
  COV4BitmapUsage bitmaps;
  EXPECT_FALSE(bitmaps.AddBMPsToZipFile(nullptr, u"C:\\out\\content.zip"));
  bitmaps.AddBitmapToArray(u"C:\\tex\\brick.bmp", u"Masonry", u"Brick\\Red", LT_MATERIALS);
  bitmaps.AddBitmapToArray(u"C:\\tex\\missing.bmp", u"Masonry", u"Brick\\Blue", LT_MATERIALS);
  bitmaps.AddBitmapToArray(u"leaf.bmp", u"Grow", u"Oak", LT_PLANTS);
  bitmaps.AddBitmapToArray(u"absent.bmp", u"Grow", u"Oak", LT_PLANTS);
  CreateDirectoryW(u"C:\\out", nullptr);
  CInfoZip zip;
  ASSERT_TRUE(zip.InitializeZip());
  EXPECT_TRUE(bitmaps.AddBMPsToZipFile(&zip, u"C:\\out\\content.zip"));
  int status = -1;
  const std::string out = acadtest::run("unzip -Z1 '" + ov4test::host(u"C:\\out\\content.zip") + "'", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "brick.bmp\nleaf.bmp\n");
  // A zip file that cannot be written: the first add fails.
  EXPECT_FALSE(bitmaps.AddBMPsToZipFile(&zip, u"C:\\nowhere\\at\\all\\content.zip"));
}

// Content objects travel only while "ZipUpRPCs" is on (written as 0 while missing): a drawing whose
// only content is a content object is then zippable. The zip lists exactly the images that exist
// and, when asked, the content objects' files that exist; a zip that cannot be written answers
// false. A content object's file is cut to the buffer; a missing one leaves the buffer.
TEST_F(ContentUsage, TheTransportZipCarriesContentObjectsOnlyWhenAsked) {
  OV_TEST_IN_FRESH_PROCESS();  // the machine's list of factory libraries stays as other tests left it
  ov4test::write_text(u"C:\\people\\walker.rpc", "RPC walker");
  acdbRegApp(u"OV3_VIEW_DEPENDENT_PLANE");
  const AcDbObjectId walker = insert(), gone = insert();
  for (auto [id, file] : {std::pair{walker, u"C:\\people\\walker.rpc"}, std::pair{gone, u"C:\\people\\gone.rpc"}}) {
    COV4RPCInstance rpc(doc);
    rpc.SetFileName(file);
    ASSERT_GE(rpc.Store(&id), 1);
  }
  COV4ContentUsage* usage = fresh_record(curDoc());
  usage->UpdateFromDocument();
  COV4LibraryObjectManager* rpcs = OV4ObjectManagerFor(OV4ManagerKind::RPC, curDoc());
  ASSERT_NE(rpcs, nullptr);
  if (rpcs->GetObjectCount() == 0)
    for (AcDbObjectId id : {walker, gone}) rpcs->AddObjectRecord(id);
  ASSERT_EQ(rpcs->GetObjectCount(), 2);
  EXPECT_FALSE(usage->IsZipableContent());
  DWORD setting = 7;
  ASSERT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ZipUpRPCs", setting));
  EXPECT_EQ(setting, 0u);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ZipUpRPCs", 1);
  EXPECT_TRUE(usage->IsZipableContent());

  WCHAR name[8] = u"x";
  EXPECT_TRUE(usage->RPCName(walker, name, 8));
  EXPECT_EQ(std::u16string(name), u"C:\\peop");
  WCHAR untouched[64] = u"kept";
  EXPECT_FALSE(usage->RPCName(gone, untouched, 64));
  EXPECT_EQ(std::u16string(untouched), u"kept");

  // Images join: the record made afresh scans the drawing, which lists the content objects again
  // as the manager shows them.
  ov4test::write_text(u"C:\\tex\\brick.bmp", "BM brick");
  save_material(u"Brick\\Red", {u"C:\\tex\\brick.bmp", u"C:\\tex\\missing.bmp"});
  host->HoseCache();
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  usage = fresh_record(curDoc());
  usage->UpdateFromDocument();
  if (rpcs->GetObjectCount() == 0)
    for (AcDbObjectId id : {walker, gone}) rpcs->AddObjectRecord(id);
  CreateDirectoryW(u"C:\\out", nullptr);
  auto listing = [](const WCHAR* zip) {
    int status = -1;
    const std::string out = acadtest::run("unzip -Z1 '" + ov4test::host(zip) + "' | sort", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  };
  EXPECT_TRUE(usage->WriteZipFile(u"C:\\out\\with.zip"));
  EXPECT_EQ(listing(u"C:\\out\\with.zip"), "brick.bmp\nwalker.rpc\n");
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ZipUpRPCs", 0);
  EXPECT_TRUE(usage->WriteZipFile(u"C:\\out\\without.zip"));
  EXPECT_EQ(listing(u"C:\\out\\without.zip"), "brick.bmp\n");
  EXPECT_FALSE(usage->WriteZipFile(u"C:\\nowhere\\at\\all\\content.zip"));
  rpcs->ClearObjectStorage();
}

namespace {

// The content-library namespace in place before the plug-in starts, as the shell finds it.
class ContentFolder : public ContentUsage {
 protected:
  // (The program keeps the plug-in's item-list class to itself: the test uses the shell's calls, so
  // that the extension's own class is the one its calls reach.)
  void before_start() override {
    ss_test::stage_namespace();
    COV4SSPidlMgr::Delete(COV4SSPidlMgr::GetFullyQualifiedPidl(5, u"", u""));
  }
  static std::u16string folder() {
    WCHAR common[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common), S_OK);
    return std::u16string(common) + u"\\Orvista\\Current DWG Content\\";
  }
  // The files of the folder, by name.
  static std::vector<std::u16string> files() {
    std::vector<std::u16string> names;
    for (const auto& e : std::filesystem::directory_iterator(ov4test::host(folder())))
      names.push_back(std::u16string(CNKTString(e.path().filename().string().c_str()).Wide()));
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

// Two materials and a plant give three shortcuts into the namespace, each named after its item and
// described by it; the shortcuts of an earlier refresh go, a file of someone else stays, and the
// time each parse took is not printed.
TEST_F(ContentFolder, OneShortcutPerItemAndOnlyItsOwnAreCleared) {
  OV_TEST_IN_FRESH_PROCESS();
  save_material(u"Brick\\Red", {});
  save_material(u"Brick\\Blue", {});
  host->HoseCache();
  add_layer(u"Walls");
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry", u"Brick\\Red"));
  ASSERT_TRUE(doc->SetLayerMaterialAssignment(u"Walls", u"Masonry", u"Brick\\Blue"));
  const AcDbObjectId oak = insert();
  COV4PlantInstance(doc).Tag(const_cast<AcDbObjectId*>(&oak), 0);
  ASSERT_TRUE(COV4API().SetPlantData(curDoc(), oak, u"Grow", u"Oak"));
  std::filesystem::create_directories(ov4test::host(folder()));
  const std::u16string prefix = std::u16string(g_pOV4->GetNSEWString(19)) + u" ";
  ov4test::write_text(folder() + u"notes.txt", "someone else's");
  ov4test::write_text(folder() + prefix + u"Old.lnk", "an earlier refresh");

  COV4ContentUsage* usage = fresh_record(curDoc());
  usage->UpdateFromDocument();
  ASSERT_EQ(usage->Plants().size(), 1u);
  ASSERT_EQ(usage->Materials().size(), 3u);  // the oak's own material, of a library not on this machine
  const size_t before = curDoc()->transcript().size();
  ASSERT_TRUE(usage->UpdateContentBrowser());
  EXPECT_EQ(curDoc()->transcript().find(u"Parse =", before), std::u16string::npos);
  const std::vector<std::u16string> want{prefix + u"Blue.lnk", prefix + u"Oak.lnk", prefix + u"Red.lnk", u"notes.txt"};
  EXPECT_EQ(files(), want);

  const std::u16string root = LPCWSTR(COV4ShellUtilities::GetRootPath(-1));
  const std::vector<std::pair<std::u16string, std::u16string>> targets{
      {u"Red", root + g_pOV4->GetNSEWString(0) + u"\\Masonry\\Brick\\Red"},
      {u"Blue", root + g_pOV4->GetNSEWString(0) + u"\\Masonry\\Brick\\Blue"},
      {u"Oak", root + g_pOV4->GetNSEWString(1) + u"\\Grow\\Oak"}};
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  for (const auto& [item, path] : targets) {
    IShellLinkW* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    EXPECT_EQ(file->Load((folder() + prefix + item + u".lnk").c_str(), STGM_READ), S_OK);
    WCHAR description[MAX_PATH] = {};
    link->GetDescription(description, MAX_PATH);
    EXPECT_EQ(std::u16string(description), item);
    LPITEMIDLIST target = nullptr;
    ASSERT_EQ(link->GetIDList(&target), S_OK);
    // The target is the item the namespace gives for its path.
    std::u16string parse = path;
    LPITEMIDLIST expected = nullptr;
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, parse.data(), nullptr, &expected, nullptr), S_OK) << item.size();
    EXPECT_EQ(ILGetSize(target), ILGetSize(expected));
    EXPECT_EQ(std::memcmp(target, expected, ILGetSize(expected)), 0);
    ILFree(target);
    ILFree(expected);
    file->Release();
    link->Release();
  }
  desktop->Release();
}

// An item's text names its shortcut only as one plain file name; the refresh takes for its own only
// the files with the prefix and a space in front and ".lnk" behind.
TEST(ContentShortcutNames, TextsThatAreNoPlainNameGetNoShortcut) {
  std::u16string name;
  EXPECT_TRUE(OV4ContentShortcutName(u"Shortcut to", u"Red", name));
  EXPECT_EQ(name, u"Shortcut to Red.lnk");
  for (const WCHAR* text : {u"..\\..\\evil", u"a/b", u"C:x", u"..", u""}) {
    name = u"kept";
    EXPECT_FALSE(OV4ContentShortcutName(u"Shortcut to", text, name)) << std::string(CNKTString(text).Ansi());
    EXPECT_EQ(name, u"kept");
  }
  struct Row {
    const WCHAR* file;
    bool ours;
  } rows[] = {{u"Shortcut to Red.lnk", true}, {u"Shortcut to Oak.LNK", true}, {u"Shortcut to .lnk", false},
              {u"Red.lnk", false}, {u"Shortcut to Red.txt", false}, {u"notes.txt", false}};
  for (const Row& r : rows)
    EXPECT_EQ(OV4IsContentShortcutName(r.file, u"Shortcut to"), r.ours) << std::string(CNKTString(r.file).Ansi());
}

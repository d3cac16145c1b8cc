// Placing plants and content objects in a drawing open in the CAD stand-in with the render host's
// documents and the plug-in started: zones in the entities' extended data, the floor chosen on the
// command line, new seeds, the planting manager's list, the plant's texts, height and on switch,
// and content files that cannot be read.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/Utility.h>
#include <browser2/OV4ZoneStorage.h>

#include "core/core_state.h"
#include "ov3/plant.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"
#include "shell_namespace.h"

#include <nkt/registry.h>
#include <win32/user_script.h>

#include <set>
#include <string>

namespace {

class PlacingObjects : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{{333, u"New object"},
                                                    {345, u"Main zone"},
                                                    {2000, u"Pick the place: "},
                                                    {490, u"No block references selected."},
                                                    {50750, u"Library: "},
                                                    {50751, u"No such plant library."},
                                                    {50752, u"Plant: "},
                                                    {50753, u"No such plant."},
                                                    {50880, u"Floor"},
                                                    {70850, u"%s cannot be read."},
                                                    {70851, u"Content file: "}},
        false);
    // Plants named on the command line come from the namespace through the shell. The extension
    // starts the core with a toolkit of its own as it loads: loaded before the plug-in starts, the
    // plug-in's start is the one in force.
    ss_test::stage_namespace();
    COV4SSPidlMgr::Delete(COV4SSPidlMgr::GetFullyQualifiedPidl(5, u"", u""));
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    doc->SetScaleType(1);  // millimetres
    doc->SetScaleMultiplier(1);
    acdbRegApp(u"OV3_PLANT");
    // The plant library among the user's libraries, where the toolkit and the core find it.
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths",
                               u"UserLibraries", u"C:\\libs\\user");
    CreateDirectoryW(u"C:\\libs", nullptr);
    CreateDirectoryW(u"C:\\libs\\user", nullptr);
    u16cpy(ov_support_dir, u"C:\\libs\\user\\");
    u16cpy(ov_home_dir, u"C:\\home\\");
    HANDLE file = ov_plantfile_open(u"C:\\libs\\user\\Grow.plib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    _OV3_PLANT* tree = pl_standard_tree_template();
    tree->max_radius = 5;
    ov_set_last_plant_size(10, 8);  // a height of 2.5 base radii
    ov_plantfile_add_record(file, u"Oak", tree);
    ov_set_last_plant_size(0, 0);
    ov_free_plant(tree);
    CloseHandle(file);
    host->HoseCache();
  }
  void TearDown() override {
    OV4SetCurrentZoneName(nullptr, OV4ZoneKind::Camera, u"");
    ovw::script_clear();
    ov_support_dir[0] = ov_home_dir[0] = 0;
    app_.reset();
    SceneObjects::TearDown();
  }
  static void typed(const std::u16string& text) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Text;
    a.text = text;
    ovw::script_cad_answer(a);
  }
  // member: whether the entity carries the kind's zone data (without, it reads as the main zone).
  static std::u16string zone_of(COV4ObjectZones&& zones, AcDbObjectId id, bool member = true) {
    WCHAR out[OV4_ZONE_NAME_CHARS] = {};
    EXPECT_EQ(zones.GetZone(id, out) != FALSE, member);
    return out;
  }
  static std::u16string transcript() { return curDoc()->transcript(); }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

// A given zone, else the kind's current zone, else the default; each kind under its own name.
TEST_F(PlacingObjects, ZonesGoIntoTheEntitysExtendedData) {
  const double at[3] = {0, 0, 0};
  const AcDbObjectId a = block_insert(u"PLAIN", at), b = block_insert(u"PLAIN", at);
  EXPECT_EQ(zone_of(COV4PlantZones(), a, false), u"Main zone");  // none yet
  ASSERT_TRUE(COV4PlantZones().SetZone(a, nullptr));
  EXPECT_EQ(zone_of(COV4PlantZones(), a), u"Main zone");
  OV4RegisterZoneStorageClasses();
  acrxBuildClassHierarchy();
  // Every kind's panel decides its current zone (the zone selected in it): the zone the storage
  // names current is not taken while the panel has none selected.
  AcDbDictionary* cameras = CAcadDictionaryMgr(nullptr, OV4ZoneDictionary(OV4ZoneKind::Camera)).GetDictionary();
  ASSERT_NE(cameras, nullptr);
  AcDbObjectId lobbyId;
  auto* lobby = new COV4CameraZoneStorage(u"Lobby");
  ASSERT_EQ(cameras->setAt(u"*", lobby, lobbyId), Acad::eOk);
  lobby->close();
  cameras->close();
  OV4SetCurrentZoneName(nullptr, OV4ZoneKind::Camera, u"lobby");
  ASSERT_TRUE(COV4CameraZones().SetZone(b, nullptr));
  ASSERT_TRUE(COV4LightingZones().SetZone(b, u"Garden"));
  EXPECT_EQ(zone_of(COV4CameraZones(), b), u"Main zone");
  EXPECT_EQ(zone_of(COV4LightingZones(), b), u"Garden");
  // A drawing that cannot be locked keeps its zone.
  ovacad_refuse_document_locks(true);
  EXPECT_FALSE(COV4LightingZones().SetZone(b, u"Attic"));
  ovacad_refuse_document_locks(false);
  EXPECT_EQ(zone_of(COV4LightingZones(), b), u"Garden");
}

// The command-line form asks library and plant, then for each picked point the floor; every plant
// gets a new seed, its zone and one entry in the planting manager. The plant is the namespace's
// entry of the library, reached through the shell.
TEST_F(PlacingObjects, PlantsFromTheCommandLineStandOnTheChosenFloor) {
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  ASSERT_NE(storage, nullptr);
  ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
  storage->AddUpperFloorLevel(0.0);
  storage->AddUpperFloorLevel(3.0);
  storage->close();
  typed(u"Grow");
  typed(u"Oak");
  for (double x : {1.0, 2.0}) {
    ovw::CadAnswer p;
    p.kind = ovw::CadAnswer::Point;
    p.v[0] = x;
    ovw::script_cad_answer(p);
    typed(u"2");
  }
  COV4PlantInstance plant(doc);
  std::set<int> seeds;
  EXPECT_EQ(plant.PickAndInsertPlant(u"Yard", nullptr, TRUE), 1);
  COV4LibraryObjectManager* manager = OV4ObjectManagerFor(OV4ManagerKind::Planting, curDoc());
  ASSERT_EQ(manager->GetObjectCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const AcDbObjectId id = manager->GetObjectId(i);
    EXPECT_EQ(zone_of(COV4PlantZones(), id), u"Yard");
    COV4PlantInstance placed(doc);
    ASSERT_GT(placed.Load(const_cast<AcDbObjectId*>(&id)), 0);
    EXPECT_EQ(std::u16string(placed.Library()) + u"\\" + placed.Name(), u"Grow\\Oak");
    double where[3];
    placed.Location(where);
    EXPECT_DOUBLE_EQ(where[0], i + 1.0);
    EXPECT_DOUBLE_EQ(where[2], 3000);  // floor 2 at 3 m in millimetres
    seeds.insert(placed.Seed());
  }
  EXPECT_EQ(seeds.size(), 2u);
  // A library that is not there stops before anything is asked further.
  typed(u"Orchard");
  EXPECT_EQ(plant.PickAndInsertPlant(nullptr, nullptr, TRUE), 0);
  EXPECT_NE(transcript().find(u"No such plant library."), std::u16string::npos);
  EXPECT_EQ(manager->GetObjectCount(), 2);
}

TEST_F(PlacingObjects, SeedsNeverRepeatTheOneBefore) {
  int previous = OV4NextPlantSeed();
  for (int i = 0; i < 1000; ++i) {
    const int seed = OV4NextPlantSeed();
    ASSERT_NE(seed, previous);
    ASSERT_GE(seed, 0);
    ASSERT_LE(seed, 32767);
    previous = seed;
  }
}

TEST_F(PlacingObjects, PlantTextsHeightAndOnSwitch) {
  COV4PlantInstance plant(doc);
  CString type;
  ASSERT_EQ(plant.SetTypeFromString(u"Grow\\Oak"), 1);
  plant.GetTypeAsString(type);
  EXPECT_EQ(std::u16string(type), u"Grow\\Oak");
  plant.SetTypeFromString(u"Garden\\Trees\\Oak");
  plant.GetTypeAsString(type);
  EXPECT_EQ(std::u16string(type), u"Garden\\Trees\\Oak");
  plant.SetTypeFromString(u"Garden");
  EXPECT_EQ(std::u16string(plant.Library()), u"Garden");
  EXPECT_EQ(std::u16string(plant.Name()), u"");

  plant.SetTypeFromString(u"Grow\\Oak");
  ASSERT_EQ(plant.GetInfo(), 1);
  ASSERT_GT(plant.HeightToRadius(), 0);
  const double inside = (plant.MinDiameter() + plant.MaxDiameter()) / 4 * plant.HeightToRadius();
  plant.SetApproximateHeight(inside);
  EXPECT_NEAR(plant.ApproximateHeight(), inside, 1e-9);
  // Beyond the diameter range the height comes back clamped.
  plant.SetApproximateHeight(plant.MaxDiameter() * plant.HeightToRadius() * 10);
  EXPECT_NEAR(plant.ApproximateHeight(), plant.MaxDiameter() / 2 * plant.HeightToRadius(), 1e-9);

  plant.SetFlags(OV3_PLANT_ACTIVE | OV3_PLANT_GROUNDCOVER | OV3_PLANT_OWN_SEASON);
  EXPECT_TRUE(plant.IsOn());
  EXPECT_TRUE(plant.SetOn(FALSE));
  EXPECT_FALSE(plant.IsOn());
  EXPECT_EQ(plant.Flags(), OV3_PLANT_GROUNDCOVER | OV3_PLANT_OWN_SEASON);
  EXPECT_TRUE(plant.SetOn(TRUE));
  EXPECT_EQ(plant.Flags(), OV3_PLANT_ACTIVE | OV3_PLANT_GROUNDCOVER | OV3_PLANT_OWN_SEASON);
}

// A typed file that is not there, and a file the toolkit cannot read, print string 70850 and
// place nothing.
TEST_F(PlacingObjects, UnreadableContentFilesPlaceNothing) {
  const AcDbObjectId before = acadtest::last_entity_id();
  COV4RPCInstance rpc(doc);
  typed(u"C:\\people\\nobody.rpc");
  EXPECT_EQ(rpc.PickAndInsert(nullptr, nullptr, TRUE), 0);
  EXPECT_NE(transcript().find(u"C:\\people\\nobody.rpc cannot be read."), std::u16string::npos);
  const double at[3] = {1, 2, 0};
  rpc.PathInsert(u"C:\\people\\walker.rpc", nullptr, at, nullptr);
  EXPECT_NE(transcript().find(u"C:\\people\\walker.rpc cannot be read."), std::u16string::npos);
  EXPECT_EQ(OV4ObjectManagerFor(OV4ManagerKind::RPC, curDoc())->GetObjectCount(), 0);
  EXPECT_EQ(acadtest::last_entity_id(), before);
}

}  // namespace

// Lights placed in a millimetre drawing open in the CAD stand-in with the render host's documents
// and the plug-in started: a spot from an item lifted by the height dialog and aimed by a second
// pick, the keyword form on the command line, blocks tagged as lights and back, daylight portals by
// three corners and the direction arrow's turns.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4ClippingPlane.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>

#include "dialog_test_support.h"
#include "ov3/light_library.h"
#include "ov3objects/scene.h"
#include "ov4acad/commands.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"
#include "shell_namespace.h"

#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/user_script.h>

#include <cmath>
#include <locale>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class PlacingLights : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    ac_register_ads_functions();  // the render host's AutoLISP functions (the light tag)
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{
            {333, u"New light"}, {345, u"Main zone"}, {490, u"No block references selected."}, {2001, u"Light position: "},
            {2002, u"Light target: "}, {1510, u"Point"}, {1511, u"Spot"}, {1512, u"Area"}, {1513, u"Linear"},
            {1514, u"Parallel"}, {1515, u"Goniometric"}, {1516, u"Daylight"}, {1517, u"Luminaire"}, {1518, u"Dome"},
            {50784, u"Light"}, {50780, u"Light library: "}, {50781, u"No such light library."},
            {50782, u"Fixture: "}, {50783, u"No such fixture."}, {50880, u"Floor"}, {26052, u"First corner: "}, {26053, u"Second corner: "},
            {26054, u"Third corner: "}, {50704, u"The points coincide."}, {50705, u"The points lie on one line."},
            {50785, u"Turn"}, {50786, u"Pick"}, {50787, u"Accept"}, {50788, u"Direction"}, {10884, u"Second point: "}, {35, u"(none)"},
            {275, u"%s cannot be loaded."}, {14, u"Orvista"}},
        true);
    const fs::path lights = ov4test::host(ov4test::root_path(u"Libraries\\Lights"));
    fs::create_directories(lights);
    for (const char* name : {"lt_point", "lt_spot", "lt_day", "$ov3_arrow"})
      fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Libraries/Lights/" + name + ".dwg", lights / (std::string(name) + ".dwg"),
                    fs::copy_options::overwrite_existing);
    const fs::path clip = ov4test::host(ov4test::root_path(u"acad\\support\\clip"));
    fs::create_directories(clip);
    fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/acad/support/clip/clipping_plane.dwg", clip / "clipping_plane.dwg",
                  fs::copy_options::overwrite_existing);
    // The lights root and its primitive lights, reached by name through the shell. The extension
    // starts the core with a toolkit of its own as it loads: loaded before the plug-in starts, the
    // plug-in's start is the one in force.
    ss_test::stage_namespace();
    COV4SSPidlMgr::Delete(COV4SSPidlMgr::GetFullyQualifiedPidl(1, u"", u""));
    // The shell support library as the loader loads it, for its file dialog (its locks, its template).
    shell_support_ = LoadLibraryW(u"OV4ShellSupport90.dll");
    ASSERT_NE(shell_support_, nullptr);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    doc->SetScaleType(1);  // millimetres
    doc->SetScaleMultiplier(1);
    doc->SetLightInsertHeight(1.6);
    // Floors at 0 and 3 metres, the second current.
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
    storage->AddUpperFloorLevel(0.0);
    storage->AddUpperFloorLevel(3.0);
    storage->SetCurrentFloor(2);
    storage->close();
    ASSERT_NO_FATAL_FAILURE(use_core_resources());
  }
  void TearDown() override {
    ovw::script_clear();
    if (shell_support_) FreeLibrary(shell_support_);
    app_.reset();
    SceneObjects::TearDown();
  }
  static void point(double x, double y, double z) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    a.v[0] = x, a.v[1] = y, a.v[2] = z;
    ovw::script_cad_answer(a);
  }
  static void typed(const std::u16string& text) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Text;
    a.text = text;
    ovw::script_cad_answer(a);
  }
  static void keyword(const std::u16string& text) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Keyword;
    a.text = text;
    ovw::script_cad_answer(a);
  }
  static void ok() { ovw::script_pointer_click(ovw::at_control(IDOK, 3, 3)); }
  static HWND main_window() {
    CWnd* frame = acedGetAcadFrame();
    return frame ? frame->m_hWnd : nullptr;
  }
  static std::u16string zone_of(AcDbObjectId id) {
    WCHAR out[OV4_ZONE_NAME_CHARS] = {};
    COV4LightingZones().GetZone(id, out);
    return out;
  }
  static bool erased(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    return acdbOpenAcDbObject(o, id, AcDb::kForRead) == Acad::eWasErased;
  }
  // The block references of the drawing that are not erased.
  static int inserts() {
    resbuf* filter = acutBuildList(RTDXF0, u"INSERT", RTNONE);
    ads_name set;
    int32_t n = 0;
    if (acedSSGet(u"X", nullptr, nullptr, filter, set) == RTNORM) {
      acedSSLength(set, &n);
      acedSSFree(set);
    }
    acutRelRb(filter);
    return int(n);
  }
  COV4LibraryObjectManager* lights() { return OV4ObjectManagerFor(OV4ManagerKind::Lighting, curDoc()); }
  // A light placed from the command line in the zone "Hall" at (1, 2) on floor 2: the kind's keyword
  // and the texts it asks for answered; the new light, or null when none was placed.
  AcDbObjectId placed_on_command_line(const std::u16string& kind, std::initializer_list<const char16_t*> texts = {}) {
    keyword(kind);
    for (const char16_t* t : texts) typed(t);
    point(1, 2, 0);
    typed(u"2");
    const int before = lights()->GetObjectCount();
    COV4Light light(doc);
    EXPECT_EQ(light.PickAndInsert(u"Hall", nullptr, true), 1);
    EXPECT_EQ(ovw::script_pending(), 0u);
    return lights()->GetObjectCount() == before + 1 ? lights()->GetObjectId(before) : AcDbObjectId();
  }
  // The user's light library "office" holding the fixture "Down light", whose model is the block LAMP.
  void office_library() {
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths",
                               u"UserLibraries", u"C:\\libs\\user");
    fs::create_directories(ov4test::host(u"C:\\libs\\user"));
    HANDLE made = ov_lightfile_open(u"C:\\libs\\user\\office.llib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    host->HoseCache();
    COv3LuminaireDef fixture;
    fixture.SetModel(u"LAMP");
    ASSERT_GT(fixture.Save(u"Down light", u"office", nullptr), 0);
  }
  // The drawing saved as DXF and read by ezdxf in another process: the light zone of every block
  // reference that has one, as "NAME ZONE" lines in the drawing's order.
  static std::string light_zones_by_ezdxf() {
    const std::string dxf = acadtest::temp_path("lights.dxf");
    EXPECT_EQ(curDoc()->database()->dxfOut(acadtest::wpath(dxf).c_str()), Acad::eOk);
    int status = -1;
    const std::string out = acadtest::run(
        acadtest::python() + " -c 'import ezdxf,sys\n"
        "for e in ezdxf.readfile(sys.argv[1]).modelspace().query(\"INSERT\"):\n"
        "    if e.has_xdata(\"OV4_LIGHTZONE\"):\n"
        "        print(e.dxf.name, \" \".join(str(v) for c, v in e.get_xdata(\"OV4_LIGHTZONE\") if c == 1000))' " + dxf,
        &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
  HMODULE shell_support_ = nullptr;
};

// A spot item at (1, 2, 0) with the height dialog OK'd: the current floor (3 m) plus the light
// height (1.6 m) in millimetres, the zone in the extended data and the target from the second pick.
// Cancelling the light dialog erases the new block.
TEST_F(PlacingLights, ASpotIsLiftedByTheHeightDialogAndAimedByASecondPick) {
  ASSERT_NE(main_window(), nullptr);
  ITEMIDLIST* spot = COV4SSPidlMgr::GetFullyQualifiedPidl(17);
  ASSERT_NE(spot, nullptr);
  double at[3] = {1, 2, 0};
  ovw::script_click(IDOK);  // the height dialog
  point(5, 6, 0);                 // the target
  ok();                           // the light dialog
  COV4Light light(doc);
  const AcDbObjectId id = light.Insert(spot, u"Hall", at, main_window(), nullptr);
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(zone_of(id), u"Hall");
  COV4Light placed(doc);
  AcDbObjectId loaded = id;
  ASSERT_GT(placed.Load(&loaded), 0);
  EXPECT_EQ(placed.Type(), 2);
  double target[3], where[3];
  placed.Target(target);
  placed.Location(where);
  EXPECT_NEAR(where[0], 1, 1e-9);
  EXPECT_NEAR(where[1], 2, 1e-9);
  EXPECT_NEAR(where[2], 4600, 1e-9);
  EXPECT_NEAR(target[0], 5, 1e-9);
  EXPECT_NEAR(target[1], 6, 1e-9);
  EXPECT_EQ(lights()->GetObjectCount(), 1);
  EXPECT_EQ(light_zones_by_ezdxf(), "ov3_lt_spot Hall\n");

  ovw::script_click(IDOK);  // the height dialog
  point(5, 6, 0);
  ovw::script_pointer_click(ovw::at_control(IDCANCEL, 3, 3));
  const int before = inserts();
  COV4Light cancelled(doc);
  EXPECT_TRUE(cancelled.Insert(spot, nullptr, at, main_window(), nullptr).isNull());
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(inserts(), before);
  EXPECT_EQ(lights()->GetObjectCount(), 1);
  COV4SSPidlMgr::Delete(spot);

  // An item of another kind of content (the materials' root) is refused.
  ITEMIDLIST* materials = COV4SSPidlMgr::GetFullyQualifiedPidl(0, u"", u"");
  ASSERT_NE(materials, nullptr);
  COV4Light other(doc);
  EXPECT_TRUE(other.Insert(materials, nullptr, at, nullptr, nullptr).isNull());
  COV4SSPidlMgr::Delete(materials);
}

// The keyword form asks the kind, the point and the floor on the command line and shows no
// dialog; a cancelled target keeps the light.
TEST_F(PlacingLights, TheKeywordFormAsksTheFloorOnTheCommandLine) {
  const AcDbObjectId id = placed_on_command_line(u"spot");
  ASSERT_FALSE(id.isNull());
  COV4Light placed(doc);
  AcDbObjectId loaded = id;
  ASSERT_GT(placed.Load(&loaded), 0);
  double where[3];
  placed.Location(where);
  EXPECT_NEAR(where[2], 3000, 1e-9);
  EXPECT_EQ(zone_of(id), u"Hall");
}

// A luminaire named on the command line is the namespace's entry of the library, reached through
// the shell: the light placed is that fixture of that library. A fixture the library lacks is said
// and places nothing.
TEST_F(PlacingLights, ALuminaireNamedOnTheCommandLineIsTheLibrarysFixture) {
  ASSERT_NO_FATAL_FAILURE(office_library());
  const double origin[3] = {0, 0, 0};
  block_insert(u"ov3_LAMP", origin);  // the block of the fixture's model, already in the drawing
  AcDbObjectId id = placed_on_command_line(u"luminaire", {u" office ", u"Down light"});
  ASSERT_FALSE(id.isNull());
  COV4Light placed(doc);
  ASSERT_GT(placed.Load(&id), 0);
  EXPECT_EQ(placed.Type(), OV3_KIND_LUMINAIRE);
  WCHAR name[512] = {}, library[512] = {};
  placed.LuminaireName(name);
  placed.LuminaireLib(library);
  EXPECT_EQ(std::u16string(library) + u"\\" + name, u"office\\Down light");

  keyword(u"luminaire");
  typed(u"office");
  typed(u"Ceiling light");
  EXPECT_EQ(COV4Light(doc).PickAndInsert(u"Hall", nullptr, true), 0);
  EXPECT_NE(curDoc()->transcript().find(u"No such fixture."), std::u16string::npos);
  EXPECT_EQ(lights()->GetObjectCount(), 1);
}

// An HDR background's dome is the lights root's sky dome, inserted at the origin without a dialog
// and made the HDR dome of the settings.
TEST_F(PlacingLights, AnHDRDomeIsTheLightsRootsSkyDome) {
  COV4EnvironmentExtensions settings;
  settings.m_iLuminosityIndex = 2;
  settings.m_strFilename = u"C:\\hdr\\sky.hdr";
  COV4Light light(doc);
  AcDbObjectId out;
  ASSERT_TRUE(light.InsertHDRIDome(out, &settings));
  EXPECT_EQ(ovw::script_pending(), 0u);
  ASSERT_FALSE(out.isNull());
  COV4Light dome(doc);
  ASSERT_EQ(dome.Load(&out), 1);
  EXPECT_EQ(dome.Type(), 20);
  ASSERT_TRUE(dome.IsHDRIDome());
  EXPECT_EQ(dome.SkyDome()->HDRILuminosity(), 2);
  double where[3];
  dome.Location(where);
  EXPECT_EQ(where[0] * where[0] + where[1] * where[1] + where[2] * where[2], 0);
}

// Three selected blocks tagged from the command line: three lights in the zone, each listed once.
TEST_F(PlacingLights, TaggedBlocksBecomeLightsInTheZone) {
  const double at[3] = {0, 0, 0};
  COV4ObjectCollection blocks;
  for (int i = 0; i < 3; ++i) blocks.Add(block_insert(u"LAMP", at));
  ASSERT_TRUE(blocks.SetPickfirst());
  keyword(u"Point");
  COV4Light light(doc);
  EXPECT_EQ(light.PickAndTag(u"Porch", 0, true), 1);
  ASSERT_EQ(lights()->GetObjectCount(), 3);
  for (int i = 0; i < 3; ++i) {
    AcDbObjectId id = blocks.GetAt(i);
    EXPECT_EQ(zone_of(id), u"Porch");
    COV4Light tagged(doc);
    EXPECT_GT(tagged.Load(&id), 0);
    EXPECT_EQ(tagged.Type(), 1);
  }
  EXPECT_EQ(light_zones_by_ezdxf(), "LAMP Porch\nLAMP Porch\nLAMP Porch\n");
  // A drawing that cannot be locked leaves a block untagged.
  AcDbObjectId locked = block_insert(u"LAMP", at);
  ITEMIDLIST* point_light = COV4SSPidlMgr::GetFullyQualifiedPidl(16);
  ovacad_refuse_document_locks(true);
  EXPECT_TRUE(light.Insert(point_light, u"Porch", nullptr, nullptr, &locked).isNull());
  ovacad_refuse_document_locks(false);
  COV4SSPidlMgr::Delete(point_light);
  COV4Light refused(doc);
  EXPECT_LE(refused.Load(&locked), 0);
  EXPECT_EQ(lights()->GetObjectCount(), 3);
  // Untagged again: no lights, no manager entries; the blocks stay.
  ASSERT_TRUE(blocks.SetPickfirst());
  EXPECT_EQ(light.PickAndTag(nullptr, 1, false), 1);
  EXPECT_EQ(lights()->GetObjectCount(), 0);
  for (int i = 0; i < 3; ++i) {
    AcDbObjectId id = blocks.GetAt(i);
    COV4Light untagged(doc);
    EXPECT_LE(untagged.Load(&id), 0);
    EXPECT_FALSE(erased(id));
  }
  // Nothing but a line selected: said, and nothing tagged.
  const double to[3] = {1, 0, 0};
  resbuf* line = acutBuildList(RTDXF0, u"LINE", 10, at, 11, to, 0);
  acdbEntMake(line);
  acutRelRb(line);
  ASSERT_TRUE(COV4ObjectCollection(acadtest::last_entity_id()).SetPickfirst());
  EXPECT_EQ(light.PickAndTag(nullptr, 0, true), 0);
  EXPECT_NE(curDoc()->transcript().find(u"No block references selected."), std::u16string::npos);
}

// Blocks tagged with a fixture chosen in the library's file dialog: the light dialog shows once,
// for the first block (a second would find no answer and be cancelled, leaving its block
// untagged), and every block becomes a light of that fixture in the zone.
TEST_F(PlacingLights, TaggingBlocksWithALibraryFixtureShowsOneDialog) {
  ASSERT_NO_FATAL_FAILURE(office_library());
  const double at[3] = {0, 0, 0};
  COV4ObjectCollection blocks;
  for (int i = 0; i < 3; ++i) blocks.Add(block_insert(u"LAMP", at));
  ASSERT_TRUE(blocks.SetPickfirst());
  // The file dialog opens at the lights' root; the fixture is picked there by hand, so that the
  // click that follows is the light dialog's.
  ovw::script_file_open_folder(u"office");
  ovw::script_file_select(u"Down light");
  ovw::script_click(IDOK);
  ok();  // the light dialog
  COV4Light light(doc);
  EXPECT_EQ(light.PickAndTag(u"Porch", 0, false), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  ASSERT_EQ(lights()->GetObjectCount(), 3);
  for (int i = 0; i < 3; ++i) {
    AcDbObjectId id = blocks.GetAt(i);
    EXPECT_EQ(zone_of(id), u"Porch");
    COV4Light tagged(doc);
    ASSERT_GT(tagged.Load(&id), 0);
    WCHAR name[512] = {}, library[512] = {};
    tagged.LuminaireName(name);
    tagged.LuminaireLib(library);
    EXPECT_EQ(std::u16string(name) + u" " + library, u"Down light office") << i;
  }
  EXPECT_EQ(light_zones_by_ezdxf(), "LAMP Porch\nLAMP Porch\nLAMP Porch\n");
}

// A portal through (0, 0, 0), (2, 0, 0) and (0, 0, 3): width 2, length 3, Y along the first edge,
// centred between; a collinear third point is asked again.
TEST_F(PlacingLights, APortalBySpannedCornersIsCentredBetweenThem) {
  ITEMIDLIST* daylight = COV4SSPidlMgr::GetFullyQualifiedPidl(22);
  ovw::script_click(2782);  // three corners
  ok();
  point(0, 0, 0);
  point(2, 0, 0);
  point(4, 0, 0);  // on the line of the first two
  point(0, 0, 3);
  ok();  // the light dialog; then the placement dialog is cancelled
  COV4Light light(doc);
  const AcDbObjectId id = light.Insert(daylight, nullptr, nullptr, main_window(), nullptr);
  COV4SSPidlMgr::Delete(daylight);
  ASSERT_FALSE(id.isNull());
  EXPECT_NE(curDoc()->transcript().find(u"The points lie on one line."), std::u16string::npos);
  COV4Light portal(doc);
  AcDbObjectId loaded = id;
  ASSERT_GT(portal.Load(&loaded), 0);
  EXPECT_NEAR(portal.Width(), 2, 1e-9);
  EXPECT_NEAR(portal.Length(), 3, 1e-9);
  double y[3], where[3];
  portal.YAxis(y);
  portal.Location(where);
  EXPECT_NEAR(y[0], 1, 1e-9);
  EXPECT_NEAR(y[1], 0, 1e-9);
  EXPECT_NEAR(where[0], 1, 1e-9);
  EXPECT_NEAR(where[2], 1.5, 1e-9);
}

// The arrow starts along the block's -Y axis; one turn gives +X, six bring it back to -Y; a picked
// point gives the direction from it to the block's centre. The arrow is gone afterwards.
TEST_F(PlacingLights, TheDirectionArrowTurnsInACycleOfSix) {
  const double at[3] = {10, 0, 0};
  const AcDbObjectId block = block_insert(u"WINDOW", at);
  COV4Light light(doc);
  ASSERT_FALSE(light.GetLightBlockDefId(u"$ov3_arrow").isNull());
  const int before = inserts();  // the arrow's own drawing brings references of its own
  auto choose = [](const char16_t* option, int times = 1) {
    for (int i = 0; i < times; ++i) {
      ovw::CadAnswer k;
      k.kind = ovw::CadAnswer::Keyword;
      k.text = option;
      ovw::script_cad_answer(k);
    }
  };
  choose(u"Accept");
  EXPECT_TRUE(light.PromptForDaylightDirectionArrow(block).isEqualTo(AcGeVector3d(0, -1, 0), 1e-9));
  choose(u"Turn");
  choose(u"Accept");
  EXPECT_TRUE(light.PromptForDaylightDirectionArrow(block).isEqualTo(AcGeVector3d(1, 0, 0), 1e-9));
  choose(u"Turn", 6);
  choose(u"Accept");
  EXPECT_TRUE(light.PromptForDaylightDirectionArrow(block).isEqualTo(AcGeVector3d(0, -1, 0), 1e-9));
  const AcGePoint3d centre = CObjectExtents(block).Center();
  choose(u"Pick");
  point(centre.x, centre.y - 5, centre.z);
  EXPECT_TRUE(light.PromptForDaylightDirectionArrow(block).isEqualTo(AcGeVector3d(0, 1, 0), 1e-9));
  EXPECT_EQ(inserts(), before);  // the arrows are gone
  // A cancelled prompt gives no direction.
  EXPECT_EQ(light.PromptForDaylightDirectionArrow(block).length(), 0);
}

// An arrow that cannot be turned to its first direction (its drawing refuses the lock the turn
// needs) is taken out again: no direction, and no arrow left behind.
TEST_F(PlacingLights, AnArrowThatCannotBeTurnedIsErased) {
  const double at[3] = {10, 0, 0};
  const AcDbObjectId block = block_insert(u"WINDOW", at);
  COV4Light light(doc);
  ASSERT_FALSE(light.GetLightBlockDefId(u"$ov3_arrow").isNull());
  const int before = inserts();
  // Once a block reference joins the drawing, the next lock taken there is refused.
  struct Refuser : AcDbDatabaseReactor, AcApDocManagerReactor {
    bool armed = false;
    int refused = 0;
    void objectAppended(const AcDbDatabase*, const AcDbObject* o) override {
      if (AcDbBlockReference::cast(o)) armed = true;
    }
    void documentLockModeChanged(AcApDocument*, int, int, int, const ACHAR* name) override {
      if (armed && name && name[0] != u'#') {
        armed = false;
        ++refused;
        veto();
      }
    }
  } refuser;
  curDoc()->database()->addReactor(&refuser);
  acDocManagerPtr()->addReactor(&refuser);
  const AcGeVector3d direction = light.PromptForDaylightDirectionArrow(block);
  acDocManagerPtr()->removeReactor(&refuser);
  curDoc()->database()->removeReactor(&refuser);
  EXPECT_EQ(refuser.refused, 1);
  EXPECT_EQ(direction.length(), 0);
  EXPECT_EQ(inserts(), before);
}

// Two points 10 units apart in millimetres: scale (1000, 1000, 10), Z from the first point to the
// second, placed at the first, on, named, in the zone and turned by ROTATE from the reference of
// the two points. The block comes from the support drawing once.
TEST_F(PlacingLights, AClippingPlaneSpansTheTwoPicks) {
  ovw::CadAnswer angle;
  angle.kind = ovw::CadAnswer::Real;
  angle.v[0] = 90;  // ROTATE's new angle: a quarter turn from the reference along x
  point(13, 2, 3);
  ovw::script_cad_answer(angle);
  COV4ClippingPlane plane(doc);
  const double first[3] = {3, 2, 3};
  ASSERT_EQ(plane.PickAndInsert(u"Cuts", first), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  COV4LibraryObjectManager* planes = OV4ObjectManagerFor(OV4ManagerKind::ClippingPlane, curDoc());
  ASSERT_EQ(planes->GetObjectCount(), 1);
  const AcDbObjectId id = planes->GetObjectId(0);
  AcDbBlockReference* r = nullptr;
  ASSERT_EQ(acdbOpenObject(r, id, AcDb::kForRead), Acad::eOk);
  const AcGeVector3d scale = r->scaleFactors();
  const AcGeMatrix3d t = r->blockTransform();
  r->close();
  EXPECT_NEAR(scale.x, 1000, 1e-9);
  EXPECT_NEAR(scale.y, 1000, 1e-9);
  EXPECT_NEAR(scale.z, 10, 1e-9);
  // Turned a quarter about the world z axis through the first point: the normal runs along y.
  const AcGeVector3d z = AcGeVector3d(t.entry[0][2], t.entry[1][2], t.entry[2][2]).normal();
  EXPECT_TRUE(z.isEqualTo(AcGeVector3d(0, 1, 0), 1e-9));
  EXPECT_TRUE(t.apply(AcGePoint3d(0, 0, 0)).isEqualTo(AcGePoint3d(3, 2, 3), 1e-9));
  WCHAR zone[OV4_ZONE_NAME_CHARS] = {};
  COV4ClippingPlaneZones().GetZone(id, zone);
  EXPECT_EQ(std::u16string(zone), u"Cuts");
  COV4ClippingPlane loaded(doc);
  AcDbObjectId back = id;
  ASSERT_GT(loaded.Load(&back), 0);
  EXPECT_EQ(loaded.On(), 1);
  WCHAR name[260] = {};
  loaded.Name(name, 260);
  EXPECT_EQ(std::u16string(name), u"New light");  // string 333, the default name

  // A second plane (left where ROTATE found it) uses the block the drawing has now.
  point(3, 2, 13);
  COV4ClippingPlane again(doc);
  again.PickAndInsert(nullptr, first);
  ASSERT_EQ(planes->GetObjectCount(), 2);
  AcDbBlockReference* a = nullptr;
  AcDbBlockReference* b = nullptr;
  ASSERT_EQ(acdbOpenObject(a, planes->GetObjectId(0), AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(b, planes->GetObjectId(1), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(a->blockTableRecord(), b->blockTableRecord());
  a->close();
  b->close();

  // The properties dialog: cancelled, nothing changes; OK sets name and switch.
  ovw::script_type(COV4ClippingPlanePropertiesDlg::kName, u"North cut");
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(loaded.Edit(nullptr));
  loaded.Name(name, 260);
  EXPECT_EQ(std::u16string(name), u"New light");
  ovw::script_type(COV4ClippingPlanePropertiesDlg::kName, u"North cut");
  ovw::script_click(COV4ClippingPlanePropertiesDlg::kOn);
  ok();
  EXPECT_TRUE(loaded.Edit(nullptr));
  loaded.Name(name, 260);
  EXPECT_EQ(std::u16string(name), u"North cut");
  EXPECT_EQ(loaded.On(), 0);
}

// A stored opening height of 1.2 m shows as 1200 in a millimetre drawing; OK with 1500 stores
// 1.5 m; a drawing that cannot be locked keeps the dialog open and its values.
TEST_F(PlacingLights, TheOpeningSizeIsShownInDrawingUnitsAndStoredInMetres) {
  COV4ResourceOverride resources(true);  // the templates of the plug-in's language library
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  ASSERT_NE(storage, nullptr);
  ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
  storage->SetDaylightHeight(1.2);
  storage->SetDaylightWidth(0.9);
  storage->close();
  double shown = 0;
  const std::string png = std::string(ov_test_sandbox()) + "/opening_size.png";
  ovw::script_look([&](HWND d) {
    WCHAR text[64] = {};
    GetDlgItemTextW(d, COV4DaylightOpeningSizeDlg::kHeight, text, 64);
    acdbDisToF(text, -1, &shown);
    // The template's controls, the sizes in number fields, every text within its control.
    for (int id : {int(COV4DaylightOpeningSizeDlg::kHeight), int(COV4DaylightOpeningSizeDlg::kWidth)}) {
      GetClassNameW(GetDlgItem(d, id), text, 64);
      EXPECT_EQ(std::u16string(text), u"QVNKTNumberEdit") << id;
    }
    for (int id : {int(COV4DaylightOpeningSizeDlg::kPickHeight), int(COV4DaylightOpeningSizeDlg::kPickWidth), IDOK,
                   IDCANCEL, IDHELP})
      EXPECT_NE(GetDlgItem(d, id), nullptr) << id;
    EXPECT_GE(check_dialog_look(d, png), 7);
  });
  ovw::script_type(COV4DaylightOpeningSizeDlg::kHeight, u"1500");
  ok();
  COV4DaylightOpeningSizeDlg size;
  ASSERT_EQ(size.DoModal(), IDOK);
  EXPECT_DOUBLE_EQ(shown, 1200);
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_DOUBLE_EQ(size.GetHeight(), 1500);
  EXPECT_DOUBLE_EQ(size.GetWidth(), 900);
  storage = g_pOV4->GetDocumentStorageObject(curDoc(), FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_DOUBLE_EQ(storage->GetDaylightHeight(), 1.5);
  EXPECT_DOUBLE_EQ(storage->GetDaylightWidth(), 0.9);
  storage->close();

  ovacad_refuse_document_locks(true);
  ovw::script_type(COV4DaylightOpeningSizeDlg::kHeight, u"2000");
  ok();
  ovw::script_click(IDCANCEL);
  COV4DaylightOpeningSizeDlg locked;
  EXPECT_EQ(locked.DoModal(), IDCANCEL);
  ovacad_refuse_document_locks(false);
  EXPECT_EQ(ovw::script_pending(), 0u);
  storage = g_pOV4->GetDocumentStorageObject(curDoc(), FALSE);
  EXPECT_DOUBLE_EQ(storage->GetDaylightHeight(), 1.5);
  storage->close();
}

// No material shows string 35 in both fields; string 35 typed in one field clears both; a
// material that does not load keeps the dialog open; the clear button resets the height too.
TEST_F(PlacingLights, TheGroundPlaneDialogTakesAMaterialOrNone) {
  COV4ResourceOverride resources(true);
  COv3Environment environment(doc);
  environment.SetGroundPlaneHeight(2);
  std::u16string library, material, height;
  const std::string png = std::string(ov_test_sandbox()) + "/ground_plane.png";
  ovw::script_look([&](HWND d) {
    WCHAR text[64] = {};
    GetDlgItemTextW(d, COV4GroundPlaneDlg::kLibrary, text, 64);
    library = text;
    GetDlgItemTextW(d, COV4GroundPlaneDlg::kMaterial, text, 64);
    material = text;
    GetDlgItemTextW(d, COV4GroundPlaneDlg::kHeight, text, 64);
    height = text;
    GetClassNameW(GetDlgItem(d, COV4GroundPlaneDlg::kHeight), text, 64);
    EXPECT_EQ(std::u16string(text), u"QVNKTNumberEdit");
    for (int id : {int(COV4GroundPlaneDlg::kPreview), int(COV4GroundPlaneDlg::kChooseMaterial),
                   int(COV4GroundPlaneDlg::kClear), IDOK, IDCANCEL, IDHELP})
      EXPECT_NE(GetDlgItem(d, id), nullptr) << id;
    EXPECT_GE(check_dialog_look(d, png), 8);
  });
  ovw::script_type(COV4GroundPlaneDlg::kLibrary, u"Stones");
  ovw::script_type(COV4GroundPlaneDlg::kHeight, u"5");
  ok();
  COV4GroundPlaneDlg none(&environment);
  ASSERT_EQ(none.DoModal(), IDOK);
  EXPECT_EQ(library, u"(none)");
  EXPECT_EQ(material, u"(none)");
  ACHAR shown[64] = {};
  ASSERT_EQ(acdbRToS(2, -1, -1, shown), RTNORM);
  EXPECT_EQ(height, std::u16string(shown));  // the environment's height as the drawing shows lengths
  EXPECT_TRUE(std::filesystem::exists(png));
  WCHAR name[512] = {}, lib[512] = {};
  environment.GroundPlaneMaterial(name, lib);
  EXPECT_EQ(std::u16string(name), u"");
  EXPECT_EQ(std::u16string(lib), u"");
  EXPECT_DOUBLE_EQ(environment.GroundPlaneHeight(), 5);

  // A library and material that cannot be loaded: said, and the dialog stays until cancelled.
  ovw::script_type(COV4GroundPlaneDlg::kLibrary, u"Stones");
  ovw::script_type(COV4GroundPlaneDlg::kMaterial, u"Granite");
  ok();
  ovw::script_message_box(IDOK);
  ovw::script_click(IDCANCEL);
  COV4GroundPlaneDlg missing(&environment);
  EXPECT_EQ(missing.DoModal(), IDCANCEL);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_DOUBLE_EQ(environment.GroundPlaneHeight(), 5);

  ovw::script_type(COV4GroundPlaneDlg::kLibrary, u"Stones");
  ovw::script_click(COV4GroundPlaneDlg::kClear);
  ok();
  COV4GroundPlaneDlg cleared(&environment);
  ASSERT_EQ(cleared.DoModal(), IDOK);
  EXPECT_DOUBLE_EQ(environment.GroundPlaneHeight(), 0);
  EXPECT_EQ(cleared.GetLibrary(), CNKTString());
}

// World points for the command line keep every digit and a decimal point whatever the locale.
TEST_F(PlacingLights, WorldPointTextsIgnoreTheLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
  const double p[3] = {1.5, -0.1, 123456.789012345};
  const std::u16string text = OV4WorldPointText(p);
  std::locale::global(before);
  EXPECT_EQ(text, u"*1.5,-0.1,123456.789012345");
}

}  // namespace

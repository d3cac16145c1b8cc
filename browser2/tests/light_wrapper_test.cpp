// The plug-in's light wrapper over drawings open in the CAD stand-in with the render host's
// documents and the plug-in started as it loads: kinds and the owned sky dome, markers told from
// lights, the light blocks found in the drawing, the installation's lights folder or the search
// folders and swapped with a goniometric geometry, luminaires scaled to the drawing's units,
// fixture texts, the spot sheet's point picking and HDR sky domes.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>

#include <nkt/registry.h>

#include "dialog_test_support.h"
#include "ov3/light.h"
#include "ov3/light_library.h"
#include "ov3objects/light.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"
#include "scene_fixture.h"

#include <win32/paths.h>
#include <win32/prsht.h>
#include <win32/user_script.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

const WCHAR kLibPaths[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";

class LightWrapper : public scenetest::SceneObjects {
 protected:
  // A drawing in millimetres and the plug-in started over the test's installation, its lights
  // folder holding the staged light drawings.
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    app_ = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{{2001, u"Light spot"}}, false);
    const fs::path lights = ov4test::host(ov4test::root_path(u"Libraries\\Lights"));
    fs::create_directories(lights);
    for (const char* name : {"lt_point", "lt_spot", "lt_domesource"})
      fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Libraries/Lights/" + name + ".dwg", lights / (std::string(name) + ".dwg"),
                    fs::copy_options::overwrite_existing);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    doc->SetScaleType(1);  // millimetres
    doc->SetScaleMultiplier(1);
  }
  void TearDown() override {
    COV4Light::SetDomeInsertion(nullptr);
    ovw::script_clear();
    app_.reset();
    SceneObjects::TearDown();
  }
  // A reference of the block at the point, in model space.
  static AcDbObjectId reference(AcDbObjectId block, const AcGePoint3d& at = AcGePoint3d(1, 2, 3)) {
    AcDbObjectId id;
    auto* ref = new AcDbBlockReference(at, block);
    EXPECT_TRUE(AddEntityToDwg(ref, id));
    ref->close();
    return id;
  }
  static std::string block_of(AcDbObjectId ref) {
    AcDbBlockReference* r = nullptr;
    if (acdbOpenObject(r, ref, AcDb::kForRead) != Acad::eOk) return "?";
    AcDbBlockTableRecord* block = nullptr;
    std::string name = "?";
    if (acdbOpenObject(block, r->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
      name = acadtest::s8(block->getName());
      block->close();
    }
    r->close();
    return name;
  }
  static AcGeVector3d scale_of(AcDbObjectId ref) {
    AcDbBlockReference* r = nullptr;
    if (acdbOpenObject(r, ref, AcDb::kForRead) != Acad::eOk) return {};
    const AcGeVector3d s = r->scaleFactors();
    r->close();
    return s;
  }
  static size_t entities_in(AcDbObjectId block) {
    AcDbBlockTableRecord* b = nullptr;
    if (acdbOpenObject(b, block, AcDb::kForRead) != Acad::eOk) return 0;
    const size_t n = b->entityIds().size();
    b->close();
    return n;
  }
  // A drawing of n lines, saved where the test says.
  static void write_model(const std::u16string& windowsPath, int lines) {
    fs::create_directories(fs::path(ov4test::host(windowsPath)).parent_path());
    AcDbDatabase model;
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(model.getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* rec = nullptr;
    ASSERT_EQ(table->getAt(AcDbBlockTableRecord::kModelSpace, rec, AcDb::kForWrite), Acad::eOk);
    table->close();
    for (int i = 0; i < lines; ++i) {
      auto* line = new AcDbLine();
      line->setStartPoint(AcGePoint3d(0, 0, i));
      line->setEndPoint(AcGePoint3d(1, 0, i));
      ASSERT_EQ(AcDbBlockTableRecord::cast(rec)->appendAcDbEntity(line), Acad::eOk);
      line->close();
    }
    rec->close();
    ASSERT_EQ(model.saveAs(windowsPath.c_str()), Acad::eOk);
  }
  // An empty lighting library "office" among the user's libraries.
  void office_library() {
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kLibPaths, u"UserLibraries", u"C:\\libs\\user");
    fs::create_directories(ov4test::host(u"C:\\libs\\user"));
    HANDLE made = ov_lightfile_open(u"C:\\libs\\user\\office.llib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    host->HoseCache();
  }
  static bool has_app(AcDbObjectId id, const WCHAR* app) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead, true) != Acad::eOk) return false;
    resbuf* x = o->xData(app);
    o->close();
    acutRelRb(x);
    return x != nullptr;
  }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

}  // namespace

// Kind 20 is the wrapper's own: a dome made once, its settings its own, no geometry and no
// brightness type; any other kind drops it and reaches the record.
TEST_F(LightWrapper, TheSkyDomeKindOwnsADomeUntilAnotherKindIsSet) {
  OV_TEST_IN_FRESH_PROCESS();
  COV4Light light(doc);
  ASSERT_EQ(light.SetType(1), 1);
  light.SetShadowSamples(3);
  ASSERT_EQ(light.SetType(20), 1);
  COV4SkyDome* dome = light.SkyDome();
  ASSERT_NE(dome, nullptr);
  EXPECT_EQ(light.SetType(20), 1);
  EXPECT_EQ(light.SkyDome(), dome);
  EXPECT_EQ(light.Type(), 20);
  EXPECT_EQ(light.Geometry(), 0);
  EXPECT_EQ(light.SetBrightnessType(3), 1);
  EXPECT_EQ(light.BrightnessType(), 0);
  light.SetShadowSamples(7);
  light.SetLampColor(3200);
  EXPECT_EQ(dome->Samples(), 7);
  EXPECT_EQ(light.LampColor(), 3200.0f);
  light.SetName(u"Sky");
  WCHAR name[256] = {};
  dome->Name(name);
  EXPECT_EQ(std::u16string(name), u"Sky");

  ASSERT_EQ(light.SetType(1), 1);
  EXPECT_EQ(light.SkyDome(), nullptr);
  EXPECT_EQ(light.Type(), 1);
  EXPECT_EQ(light.Geometry(), 1);
  EXPECT_EQ(light.ShadowSamples(), 3);  // the record kept its own
  light.Name(name);
  EXPECT_NE(std::u16string(name), u"Sky");
  CNKTString file;
  EXPECT_EQ(light.SkyImageMapFilename(file), -1);
  EXPECT_EQ(light.SetSkyImageMapFilename(u"sky.bmp"), -1);
  EXPECT_EQ(light.EraseDomeLightSources(1), 0);
  EXPECT_EQ(light.SetType(8), 0);
  EXPECT_EQ(light.SkyDome(), nullptr);
}

// "library\name" texts: a missing part is empty, the split is at the first backslash.
TEST_F(LightWrapper, FixtureAndMaterialTextsSplitAtTheFirstBackslash) {
  OV_TEST_IN_FRESH_PROCESS();
  COV4Light light(doc);
  light.SetType(999);
  CString text;
  ASSERT_EQ(light.GetTypeAsString(text), 1);
  EXPECT_EQ(std::u16string(text.GetString()), u"\\");
  struct Case {
    const WCHAR* text;
    const char16_t* library;
    const char16_t* name;
  } cases[] = {{u"Office\\Down light", u"Office", u"Down light"}, {u"Office", u"Office", u""}, {u"A\\B\\C", u"A", u"B\\C"}};
  for (const Case& c : cases) {
    WCHAR library[260], name[512];
    ASSERT_EQ(light.SetTypeFromString(c.text), 1);
    light.LuminaireLib(library);
    light.LuminaireName(name);
    EXPECT_EQ(std::u16string(library), c.library);
    EXPECT_EQ(std::u16string(name), c.name);
    ASSERT_EQ(light.SetMaterialFromString(c.text), 1);
    light.LuminaireMaterialLibrary(library);
    light.LuminaireMaterial(name);
    EXPECT_EQ(std::u16string(library), c.library);
    EXPECT_EQ(std::u16string(name), c.name);
  }
  light.SetTypeFromString(u"Office\\Down light");
  light.SetMaterialFromString(u"Metals\\Chrome");
  light.GetTypeAsString(text);
  EXPECT_EQ(std::u16string(text.GetString()), u"Office\\Down light");
  light.GetMaterialAsString(text);
  EXPECT_EQ(std::u16string(text.GetString()), u"Metals\\Chrome");
}

// The block "ov3_" + name: the drawing's own (any case), else the lights folder's drawing, else
// the one the search folders hold; nothing when none is found.
TEST_F(LightWrapper, LightBlocksComeFromTheDrawingTheLightsFolderOrTheSearchFolders) {
  OV_TEST_IN_FRESH_PROCESS();
  COV4Light light(doc);
  AcDbObjectId found;
  ASSERT_FALSE(IsBlockInDrawing(u"ov3_lt_spot", found));
  const AcDbObjectId spot = light.GetLightBlockDefId(u"lt_spot");
  ASSERT_FALSE(spot.isNull());
  EXPECT_EQ(entities_in(spot), 12u);  // the cone of the staged drawing: 4 edges, 8 rim segments
  ASSERT_TRUE(IsBlockInDrawing(u"OV3_LT_SPOT", found));
  EXPECT_EQ(found, spot);
  // Already there: the drawing's block, not a fresh load.
  fs::remove(ov4test::host(ov4test::root_path(u"Libraries\\Lights\\lt_spot.dwg")));
  EXPECT_EQ(light.GetLightBlockDefId(u"LT_SPOT"), spot);

  write_model(u"C:\\extra\\fixtures\\lum_box.dwg", 3);
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, kLibPaths, u"SEARCH", u"C:\\extra");
  const AcDbObjectId box = light.GetLightBlockDefId(u"lum_box");
  ASSERT_FALSE(box.isNull());
  EXPECT_EQ(entities_in(box), 3u);
  EXPECT_TRUE(light.GetLightBlockDefId(u"lum_nowhere").isNull());
  EXPECT_FALSE(IsBlockInDrawing(u"ov3_lum_nowhere", found));
}

// A goniometric light that changes its geometry shows the block of the new one, loaded when the
// drawing lacks it; a geometry without a block keeps the one it has.
TEST_F(LightWrapper, AGoniometricLightChangingGeometryIsRebound) {
  OV_TEST_IN_FRESH_PROCESS();
  COV4Light light(doc);
  AcDbObjectId id = reference(light.GetLightBlockDefId(u"lt_point"));
  ASSERT_EQ(light.SetType(6), 1);
  ASSERT_EQ(light.Tag(&id, 1), 1);
  COV4Light back(doc);
  ASSERT_EQ(back.Load(&id), 1);
  ASSERT_EQ(back.Type(), 6);
  ASSERT_EQ(back.Geometry(), 1);
  AcDbObjectId found;
  ASSERT_FALSE(IsBlockInDrawing(u"ov3_lt_spot", found));
  EXPECT_EQ(back.SetGeometry(6), 1);
  EXPECT_EQ(block_of(id), "ov3_lt_spot");
  ASSERT_TRUE(IsBlockInDrawing(u"ov3_lt_spot", found));
  EXPECT_EQ(entities_in(found), 12u);
  EXPECT_EQ(back.SetGeometry(4), 1);  // no block for it
  EXPECT_EQ(block_of(id), "ov3_lt_spot");
  // Another kind never swaps.
  COV4Light point(doc);
  AcDbObjectId other = reference(light.GetLightBlockDefId(u"lt_point"));
  point.SetType(1);
  ASSERT_EQ(point.Tag(&other, 1), 1);
  ASSERT_EQ(point.Load(&other), 1);
  point.SetGeometry(6);
  EXPECT_EQ(block_of(other), "ov3_lt_point");
}

// An edit in the core's sheets that changes a goniometric light's geometry or a luminaire's fixture
// (in any case but the old one's) shows the new block; a cancelled edit changes nothing.
TEST_F(LightWrapper, EditingSwapsTheBlockOfANewGeometryOrFixture) {
  OV_TEST_IN_FRESH_PROCESS();
  ASSERT_NO_FATAL_FAILURE(office_library());
  for (const char16_t* model : {u"lum_down", u"lum_wall"}) {
    COv3LuminaireDef definition;
    definition.SetModel(model);
    ASSERT_GT(definition.Save(model == std::u16string(u"lum_down") ? u"Down light" : u"Wall light", u"office", nullptr), 0);
    write_model(ov4test::root_path(u"Libraries\\Lights\\") + model + u".dwg", model[4] == u'd' ? 2 : 4);
  }

  // The core's sheets with their resources, as the render host's start of the core loads them.
  ASSERT_NO_FATAL_FAILURE(use_core_resources());
  auto ok = [] { ovw::script_pointer_click(ovw::at_control(IDOK, 3, 3)); };

  // The goniometric sheet: a shape chosen and cancelled changes nothing; a disk chosen and kept
  // takes the spot's block.
  COV4Light light(doc);
  AcDbObjectId id = reference(light.GetLightBlockDefId(u"lt_point"));
  light.Load(&id);  // no light yet: the entity is remembered all the same
  light.SetType(6);
  ovw::script_choose(1173, u"Rectangle");
  ovw::script_pointer_click(ovw::at_control(IDCANCEL, 3, 3));
  EXPECT_EQ(light.Edit(nullptr), 0);
  EXPECT_EQ(light.Geometry(), 1);
  EXPECT_EQ(block_of(id), "ov3_lt_point");
  ovw::script_choose(1173, u"Disk");
  ok();
  EXPECT_EQ(light.Edit(nullptr), 1);
  EXPECT_EQ(block_of(id), "ov3_lt_spot");
  EXPECT_EQ(ovw::script_pending(), 0u);

  // The luminaire sheet: while it is open the light's fixture changes (as choosing one in the
  // lighting library does), and OK shows it.
  COV4Light lum(doc);
  AcDbObjectId fixture = reference(lum.GetLightBlockDefId(u"lum_down"));
  lum.Load(&fixture);
  lum.SetType(999);
  lum.SetTypeFromString(u"office\\Down light");
  std::u16string fixture_before = u"office\\Down light";
  auto edit_to = [&](const char16_t* chosen) {
    std::u16string shown;
    ovw::script_look([&](HWND sheet) {
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      WCHAR text[600] = {};
      GetWindowTextW(GetDlgItem(page, 1273), text, 600);
      shown = text;
      lum.SetTypeFromString(chosen);
    });
    ok();
    const int result = lum.Edit(nullptr);
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_EQ(shown, fixture_before) << "the sheet shows the light's fixture";
    fixture_before = chosen;
    return result;
  };
  EXPECT_EQ(edit_to(u"OFFICE\\down LIGHT"), 1);
  EXPECT_EQ(block_of(fixture), "ov3_lum_down");
  EXPECT_EQ(edit_to(u"office\\Wall light"), 1);
  EXPECT_EQ(block_of(fixture), "ov3_lum_wall");
  AcDbObjectId wall;
  ASSERT_TRUE(IsBlockInDrawing(u"ov3_lum_wall", wall));
  EXPECT_EQ(entities_in(wall), 4u);
  // A fixture the libraries do not hold keeps the block.
  EXPECT_EQ(edit_to(u"office\\Missing"), 0);
  EXPECT_EQ(block_of(fixture), "ov3_lum_wall");
}

// A luminaire inserted by the light takes its definition's scale in drawing units, mirrored in z
// when it hangs upside down, and its material override; the user's own block keeps its scale.
TEST_F(LightWrapper, ALuminaireIsScaledToTheDrawingsUnits) {
  OV_TEST_IN_FRESH_PROCESS();
  ASSERT_NO_FATAL_FAILURE(office_library());
  COv3LuminaireDef definition;
  definition.SetModel(u"lum_box");
  definition.SetLuminaireScale(0.25f);
  ASSERT_GT(definition.Save(u"Down light", u"office", nullptr), 0);
  write_model(ov4test::root_path(u"Libraries\\Lights\\lum_box.dwg"), 3);

  struct Case {
    int upsideDown, keepBlock;
    double x, z;
  } cases[] = {{0, 0, 250, 250}, {1, 0, 250, -250}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upsideDown * 10 + c.keepBlock);
    COV4Light light(doc);
    light.SetType(999);
    light.SetTypeFromString(u"office\\Down light");
    if (c.upsideDown) static_cast<_OV3_LIGHT*>(light.Data())->Flags |= 0x80;
    AcDbObjectId id = reference(light.GetLightBlockDefId(u"lum_box"));
    // The render host's luminaire writer answers for the record; the block is the wrapper's.
    light.Tag(&id, c.keepBlock);
    const AcGeVector3d s = scale_of(id);
    EXPECT_NEAR(s.x, c.x, 1e-9);
    EXPECT_NEAR(s.y, c.x, 1e-9);
    EXPECT_NEAR(s.z, c.z, 1e-9);
    EXPECT_EQ(light.LuminaireHasMaterialOverride() != 0, c.keepBlock == 0);
    EXPECT_TRUE(has_app(id, u"OV3_LIGHT"));
  }
  // An unknown fixture leaves the block as it is.
  COV4Light unknown(doc);
  unknown.SetType(999);
  unknown.SetTypeFromString(u"office\\Missing");
  AcDbObjectId id = reference(unknown.GetLightBlockDefId(u"lum_box"));
  unknown.Tag(&id, 0);
  EXPECT_EQ(scale_of(id).x, 1.0);
}

// A light of the dome (both data) loads as its record's kind; a marker alone loads the dome; an
// entity of neither is no light.
TEST_F(LightWrapper, LoadTellsDomeMarkersFromLights) {
  OV_TEST_IN_FRESH_PROCESS();
  COV4Light light(doc);
  const AcDbObjectId block = light.GetLightBlockDefId(u"lt_point");
  AcDbObjectId both = reference(block), marker = reference(light.GetLightBlockDefId(u"lt_domesource")),
               plain = reference(block);
  light.SetType(5);
  ASSERT_EQ(light.Tag(&both, 1), 1);
  acdbRegApp(u"OV4_DOMESOURCE");
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, both, AcDb::kForWrite), Acad::eOk);
  resbuf* x = acutBuildList(1001, u"OV4_DOMESOURCE", 1005, GetHandleString(marker).GetString(), RTNONE);
  ASSERT_EQ(o->setXData(x), Acad::eOk);
  acutRelRb(x);
  o->close();
  COV4Light back(doc);
  ASSERT_EQ(back.Load(&both), 1);
  EXPECT_EQ(back.Type(), 5);
  EXPECT_EQ(back.SkyDome(), nullptr);

  COV4Light dome(doc);
  dome.SetType(20);
  dome.SetName(u"Sky");
  ASSERT_EQ(dome.Store(&marker), 1);
  COV4Light markerBack(doc);
  ASSERT_EQ(markerBack.Load(&marker), 1);
  EXPECT_EQ(markerBack.Type(), 20);
  ASSERT_NE(markerBack.SkyDome(), nullptr);
  WCHAR name[256] = {};
  markerBack.Name(name);
  EXPECT_EQ(std::u16string(name), u"Sky");
  EXPECT_EQ(markerBack.SkyDome()->NumberOfLights(), 65);

  COV4Light none(doc);
  EXPECT_LT(none.Load(&plain), 1);
  EXPECT_NE(none.Type(), 20);
  AcDbObjectId null;
  EXPECT_EQ(none.Load(&null), 0);
}

// An inserted dome source is sized in metres; one that cannot be opened is refused and nothing
// stored; the user's own block keeps its scale.
TEST_F(LightWrapper, ADomeSourceIsScaledToMetresAndStored) {
  OV_TEST_IN_FRESH_PROCESS();
  COV4Light light(doc);
  light.SetType(20);
  const AcDbObjectId block = light.GetLightBlockDefId(u"lt_domesource");
  AcDbObjectId id = reference(block), kept = reference(block), gone = reference(block);
  ASSERT_EQ(light.Tag(&id, 0), 1);
  EXPECT_NEAR(scale_of(id).x, 1000, 1e-9);
  EXPECT_NEAR(scale_of(id).z, 1000, 1e-9);
  EXPECT_TRUE(has_app(id, u"OV4_DOMESOURCE"));
  COV4Light other(doc);
  other.SetType(20);
  ASSERT_EQ(other.Tag(&kept, 1), 1);
  EXPECT_EQ(scale_of(kept).x, 1.0);
  ASSERT_TRUE(DeleteEntity(gone));
  COV4Light refused(doc);
  refused.SetType(20);
  EXPECT_EQ(refused.Tag(&gone, 0), 0);
  EXPECT_FALSE(has_app(gone, u"OV4_DOMESOURCE"));
  EXPECT_FALSE(refused.SkyDome()->AreLightsAssociated());
  // No lock, no tagging.
  ovacad_refuse_document_locks(true);
  COV4Light locked(doc);
  locked.SetType(1);
  AcDbObjectId more = kept;
  EXPECT_EQ(locked.Tag(&more, 1), 0);
  ovacad_refuse_document_locks(false);
}

// The spot sheet's picks: from the light's location or target (in the sheet's units) with the
// prompts of the table; a cancelled pick or another request is -1.
TEST_F(LightWrapper, ThePickPointCallbackAsksFromLocationOrTarget) {
  OV_TEST_IN_FRESH_PROCESS();
  COV4Light light(doc);
  light.SetType(2);
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Point;
  a.v[0] = 4, a.v[1] = 5, a.v[2] = 6;
  ovw::script_cad_answer(a);
  double out[3] = {};
  EXPECT_EQ(LightPickPointCallback(1, nullptr, static_cast<COv4AcLight*>(&light), out), 1);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[2], 6);
  EXPECT_NE(curDoc()->transcript().find(u"Light spot"), std::u16string::npos);
  EXPECT_EQ(LightPickPointCallback(2, nullptr, static_cast<COv4AcLight*>(&light), out), -1);  // cancelled
  EXPECT_EQ(LightPickPointCallback(3, nullptr, static_cast<COv4AcLight*>(&light), out), -1);
}

// HDR domes: nothing for luminosity 0; the inserted marker hidden, the dome set from the HDR
// background and stored; an insertion that made nothing is said and refused.
TEST_F(LightWrapper, HDRDomesAreInsertedFromTheBackgroundSettings) {
  OV_TEST_IN_FRESH_PROCESS();
  static int calls = 0;
  calls = 0;
  COV4Light::SetDomeInsertion([](COV4Light* light, double* point) -> AcDbObjectId {
    ++calls;
    light->SetType(20);
    AcDbObjectId id;
    auto* ref = new AcDbBlockReference(AcGePoint3d(point[0], point[1], point[2]), light->GetLightBlockDefId(u"lt_domesource"));
    if (!AddEntityToDwg(ref, id)) return AcDbObjectId();
    ref->close();
    if (light->Tag(&id, 0) < 1) return AcDbObjectId();
    return id;
  });
  COV4EnvironmentExtensions settings;
  settings.m_iLuminosityIndex = 0;
  AcDbObjectId out;
  COV4Light none(doc);
  EXPECT_TRUE(none.InsertHDRIDome(out, &settings));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(out.isNull());

  settings.m_iLuminosityIndex = 1;
  settings.m_dBrightness = 2.5;
  settings.m_iProjection = 5;
  settings.m_strFilename = u"C:\\hdr\\missing.hdr";
  COV4Light light(doc);
  ASSERT_TRUE(light.InsertHDRIDome(out, &settings));
  EXPECT_EQ(calls, 1);
  ASSERT_FALSE(out.isNull());
  EXPECT_TRUE(light.IsHDRIDome());
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, out, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(e->visibility(), AcDb::kInvisible);
  e->close();
  COV4Light back(doc);
  ASSERT_EQ(back.Load(&out), 1);
  ASSERT_TRUE(back.IsHDRIDome());
  EXPECT_EQ(back.SkyDome()->HDRILuminosity(), 1);
  EXPECT_EQ(back.SkyDome()->NumberOfLights(), 18);
  EXPECT_EQ(back.SkyDome()->HDRProjection(), 5);
  EXPECT_EQ(back.SkyDome()->HDRBackgroundBrightness(), 2.5);
  EXPECT_TRUE(back.SetHDRIDomeLuminosity(2));
  EXPECT_FALSE(none.SetHDRIDomeLuminosity(2));
  EXPECT_TRUE(back.DeleteHDRIDome(out));
  EXPECT_EQ(back.SkyDome(), nullptr);
  AcDbObject* o = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(o, out, AcDb::kForRead), Acad::eWasErased);

  COV4Light::SetDomeInsertion([](COV4Light* light, double*) -> AcDbObjectId {
    light->SetType(20);
    return AcDbObjectId();
  });
  COV4Light failed(doc);
  EXPECT_FALSE(failed.InsertHDRIDome(out, &settings));
  EXPECT_NE(curDoc()->transcript().find(u"\nFailed to add HDRI light source to drawing!\n"), std::u16string::npos);
  COV4Light::SetDomeInsertion(nullptr);
  COV4Light nothing(doc);
  EXPECT_FALSE(nothing.InsertHDRIDome(out, &settings));
}

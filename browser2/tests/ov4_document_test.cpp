// The plug-in's per-drawing document over drawings open in the CAD stand-in with the render host's
// documents: the guarded load, the entities and lights a load takes, the scale, the reflected
// background's defaults and the HDR background record.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4ZoneHelper.h>
#include <browser2/Utility.h>

#include "ov3/background.h"
#include "ov3/colour.h"
#include "ov3objects/scene.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"
#include "ov4acobjects/light.h"
#include "ov4acobjects/model_viewer.h"
#include "ov4acobjects/view.h"
#include "scene_fixture.h"

#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <memory>

#include <cmath>
#include <vector>

namespace {

// A document that says whether a radiosity solution exists, and what it saw while loading.
class ProbedDoc : public COV4Doc {
 public:
  int solution = 0;
  int loadingSeen = 0;
  int lockSeen = -1;
  AcApDocument* watched = nullptr;
  int RadiosityModelExists() override { return solution; }
  int ValidateEntity(resbuf* data) override {
    loadingSeen = IsLoadingModel() ? 1 : 0;
    if (watched) lockSeen = watched->lockMode();
    return COV4Doc::ValidateEntity(data);
  }
};

class ProbedToolkit : public CMyOv3Toolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new ProbedDoc; }
};

class Ov4Document : public scenetest::SceneObjects {
 protected:
  void TearDown() override {
    ovw::msgbox_clear();
    SceneObjects::TearDown();
  }
  ProbedDoc* loaded_drawing() {
    open(scenetest::sample_drawing("box-on-floor.dxf"));
    start(new ProbedToolkit);
    return dynamic_cast<ProbedDoc*>(toolkit->CurrentAcadDoc(nullptr));
  }
};

// An entity's data as the render host hands it: its name, then its zone extended data.
struct EntityData {
  EntityData(const AcDbObjectId& id, const WCHAR* app, const WCHAR* zone) {
    ads_name name;
    acdbGetAdsName(name, id);
    head = acutBuildList(-1, name, 0);
    if (app) head->rbnext = acutBuildList(-3, 1001, app, 1000, zone, 0);
  }
  ~EntityData() { acutRelRb(head); }
  resbuf* head;
};

}  // namespace

TEST_F(Ov4Document, ScaleInMetresPerDrawingUnit) {
  COV4Doc* doc = loaded_drawing();
  ASSERT_NE(doc, nullptr);
  struct Case {
    int type;
    double multiplier, metres;
  } cases[] = {{-1, 1, 1.0}, {0, 2, 2.0}, {1, 1, 0.001}, {2, 1, 0.01}, {3, 1, 0.0254}, {4, 2, 0.6096}, {5, 1, 1.0}, {-7, 3, 3.0}};
  for (const Case& c : cases) {
    doc->SetScaleType(c.type);
    doc->SetScaleMultiplier(c.multiplier);
    EXPECT_DOUBLE_EQ(doc->OV4Scale(), c.metres) << c.type;
  }
  doc->SetScaleType(4);
  doc->SetScaleMultiplier(2);
  doc->UpdateScale();
  EXPECT_DOUBLE_EQ(doc->Scale(), 0.6096);
}

// The reflections' environment: colours, gradient, clouds and switches as the defaults give them,
// the background image's placement copied from the scene's (a projection of 0 as 1), its file not.
TEST_F(Ov4Document, ReflectedBackgroundDefaultsReachTheCoreRecords) {
  COV4Doc* doc = loaded_drawing();
  ASSERT_NE(doc, nullptr);
  _OV3_DOCUMENT* core = doc->Data();
  _OV3_ENVIRONMENT& scene = core->environment;
  scene.image_projection = 0;
  scene.image_opacity = 0.25f;
  scene.mask_type = 3;
  scene.planar_scale[0] = 2.0f;
  scene.spherical_angles[2] = 0.75f;
  lstrcpynW(scene.image_file, u"sky.jpg", 260);
  core->env_flags |= OV3_ENV_REFLECTED | OV3_ENV_REFLECTED_CLOUDS | OV3_ENV_REFLECTED_IMAGE;
  core->env_flags &= ~OV3_ENV_ALPHA;
  ASSERT_EQ(doc->SetReflectiveBackgroundDefaults(), 1);
  const _OV3_ENVIRONMENT& r = core->reflected_environment;
  EXPECT_EQ(core->env_flags & (OV3_ENV_REFLECTED | OV3_ENV_REFLECTED_CLOUDS | OV3_ENV_REFLECTED_IMAGE), 0);
  EXPECT_NE(core->env_flags & OV3_ENV_ALPHA, 0);
  EXPECT_EQ(r.image_projection, 1);
  EXPECT_FLOAT_EQ(r.image_opacity, 0.25f);
  EXPECT_EQ(r.mask_type, 3);
  EXPECT_FLOAT_EQ(r.planar_scale[0], 2.0f);
  EXPECT_FLOAT_EQ(r.spherical_angles[2], 0.75f);
  EXPECT_EQ(std::u16string(r.image_file), u"");
  // The colours are display values; the core keeps them linear.
  const float shown_lower[3] = {1, 1, 1}, shown_middle[3] = {0.5f, 0.8f, 1}, shown_top[3] = {0.25f, 0.4f, 0.5f};
  float lower[3], middle[3], top[3];
  CC_to_RGB(shown_lower, lower);
  CC_to_RGB(shown_middle, middle);
  CC_to_RGB(shown_top, top);
  EXPECT_NEAR(middle[0], 0.2176f, 1e-4);  // not the value shown
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(r.lower_color[i], lower[i]);
    EXPECT_FLOAT_EQ(r.middle_color[i], middle[i]);
    EXPECT_FLOAT_EQ(r.color[i], top[i]);
    EXPECT_FLOAT_EQ(r.ci_scale[i], 1.0f);
    EXPECT_FLOAT_EQ(r.cu_color[i], 1.0f);
  }
  EXPECT_EQ(r.color_mode, 0);
  EXPECT_NEAR(r.gradient_angles[0], 66 * M_PI / 180, 1e-6);
  EXPECT_NEAR(r.gradient_angles[1], 32 * M_PI / 180, 1e-6);
  EXPECT_EQ(r.cloud_seed, 10);
  EXPECT_EQ(r.cloud_flags, 3);
  EXPECT_FLOAT_EQ(r.ci_density, 0.1f);
  EXPECT_FLOAT_EQ(r.ci_transparency, 0.5f);
  EXPECT_FLOAT_EQ(r.ci_horizon, 0.1f);
  EXPECT_FLOAT_EQ(r.cu_scale_variation, 0.5f);
  EXPECT_EQ(r.cu_number, 300);
}

TEST(EnvironmentExtensions, EqualWithTextsInAnyCaseAndDefaultsAsMade) {
  COV4EnvironmentExtensions a, b;
  EXPECT_EQ(a.m_iBlurSamples, 8);
  EXPECT_EQ(a.m_iProjection, 6);
  EXPECT_EQ(a.m_iLuminosityIndex, 2);
  EXPECT_DOUBLE_EQ(a.m_dContrast, 0.5);
  a.m_strFilename = u"C:\\HDR\\Sky.HDR";
  b.m_strFilename = u"c:\\hdr\\sky.hdr";
  a.m_strDomeLightHandle = u"1A";
  b.m_strDomeLightHandle = u"1a";
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  b.m_dBlurAmount = 0.5;
  EXPECT_TRUE(a != b);
  b = a;
  b.m_iToneOperator = 2;
  EXPECT_FALSE(a == b);
}

// An entity's part in the load and a light's factor: without zone it is taken undimmed; its zone
// data in the load's chain is not what counts (the entity's own extended data is).
TEST_F(Ov4Document, EntitiesWithoutZoneAreTakenUndimmed) {
  COV4Doc* doc = loaded_drawing();
  ASSERT_NE(doc, nullptr);
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, ss), RTNORM);
  ads_name first;
  acedSSName(ss, 0, first);
  AcDbObjectId id;
  acdbGetObjectId(id, first);
  acedSSFree(ss);
  for (const WCHAR* zone : {static_cast<const WCHAR*>(nullptr), u"Off"}) {
    EntityData data(id, zone ? u"OV4_LIGHTZONE" : nullptr, zone);
    EXPECT_EQ(doc->ValidateEntity(data.head), 1);
    EXPECT_EQ(doc->ApplyLightingZone(data.head), 1.0);
    AcDbObjectId read;
    COV4ZoneHelper().GetEntityId(data.head, read);
    EXPECT_EQ(read, id);
  }
}

// The load: the drawing given is locked while it loads (not the current one), the loading flag is
// set only then; a refused lock loads nothing.
TEST_F(Ov4Document, LoadsTheDrawingGivenUnderItsLock) {
  AcApDocument* other = open(scenetest::sample_drawing("box-on-floor.dxf"));
  ProbedDoc* doc = loaded_drawing();
  ASSERT_NE(doc, nullptr);
  AcApDocument* drawing = curDoc();
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(other), Acad::eOk);
  doc->watched = drawing;
  EXPECT_GE(doc->SafeLoadModel(nullptr, drawing, 0), 1);
  EXPECT_EQ(doc->loadingSeen, 1);
  EXPECT_EQ(doc->lockSeen, int(AcApDocument::kWrite));
  EXPECT_FALSE(doc->IsLoadingModel());
  EXPECT_EQ(drawing->lockMode(), int(AcApDocument::kNotLocked));
  EXPECT_EQ(other->lockMode(), int(AcApDocument::kNotLocked));

  ovacad_refuse_document_locks(true);
  doc->loadingSeen = 0;
  EXPECT_EQ(doc->SafeLoadModel(nullptr, drawing, 0), 0);
  ovacad_refuse_document_locks(false);
  EXPECT_EQ(doc->loadingSeen, 0);
}

// A solution that a load would discard: without the setting nothing is asked (and the setting is
// made 1); with 0 the question comes, Cancel loads nothing, OK with the box still checked keeps
// asking.
TEST_F(Ov4Document, ALoadThatDiscardsASolutionAsksWhenTheUserWantsIt) {
  ov4test::AppObject app{{{6501, u"The radiosity solution will be lost."}}};  // the question's template
  ProbedDoc* doc = loaded_drawing();
  ASSERT_NE(doc, nullptr);
  doc->solution = 1;
  CNKTRegistry reg;
  reg.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadModelLoseRadiosityMessage");
  EXPECT_GE(doc->SafeLoadModel(nullptr, nullptr, 0), 1);
  EXPECT_TRUE(ovw::msgbox_log().empty());
  DWORD value = 7;
  ASSERT_TRUE(reg.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadModelLoseRadiosityMessage", value));
  EXPECT_EQ(value, 1u);

  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadModelLoseRadiosityMessage", 0);
  std::u16string asked;
  ovw::script_look([&](HWND box) {
    WCHAR text[128] = {};
    GetDlgItemTextW(box, 8278, text, 128);
    asked += text;
  });
  ovw::script_click(IDCANCEL);
  doc->loadingSeen = 0;
  EXPECT_EQ(doc->SafeLoadModel(nullptr, nullptr, 0), 0);
  EXPECT_EQ(doc->loadingSeen, 0);
  EXPECT_EQ(asked, u"The radiosity solution will be lost.");
  ovw::script_click(IDOK);
  EXPECT_GE(doc->SafeLoadModel(nullptr, nullptr, 0), 1);
  ASSERT_TRUE(reg.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadModelLoseRadiosityMessage", value));
  EXPECT_EQ(value, 0u);
}

// "UseOpenGL" is 1 exactly while the model is drawn through the viewer.
TEST_F(Ov4Document, TheOpenGLSwitchIsOnWhileTheModelIsDrawn) {
  ProbedDoc* doc = loaded_drawing();
  ASSERT_NE(doc, nullptr);
  ASSERT_GE(doc->SafeLoadModel(nullptr, nullptr, 0), 1);
  struct Viewer : COv4AcModelViewer {
    std::vector<DWORD> seen;
    int Initialize() override { return 1; }
    int DisplayBackground() override { return 1; }
    int BeginDisplay() override { return 1; }
    int EndDisplay(int) override { return 1; }
    int DisplayTriangle(double[3][3], float[3][3], double[3][3], float, float*) override {
      seen.push_back(GetUserDWORDValue(u"UseOpenGL", 7));
      return 1;
    }
  } viewer;
  COv4AcView view(doc, u"Probe");
  view.SetToCurrentAcadView();  // the drawing's view; the stand-in's default view serves as well
  viewer.SetView(&view);
  SetUserDWORDValue(u"UseOpenGL", 0);
  doc->DisplayModel(&viewer);
  ASSERT_FALSE(viewer.seen.empty());
  for (DWORD v : viewer.seen) EXPECT_EQ(v, 1u);
  EXPECT_EQ(GetUserDWORDValue(u"UseOpenGL", 7), 0u);
}

TEST_F(Ov4Document, LayerMaterialsRoundTrip) {
  ProbedDoc* doc = loaded_drawing();
  ASSERT_NE(doc, nullptr);
  CNKTString library, material;
  EXPECT_FALSE(doc->GetLayerMaterialAssignment(u"0", library, material));
  EXPECT_TRUE(doc->SetLayerMaterialAssignment(u"0", u"Masonry.mlib", u"Brick\\Red"));
  ASSERT_TRUE(doc->GetLayerMaterialAssignment(u"0", library, material));
  EXPECT_EQ(std::u16string(library.Wide()), u"Masonry.mlib");
  EXPECT_EQ(std::u16string(material.Wide()), u"Brick\\Red");
  ovacad_refuse_document_locks(true);
  EXPECT_FALSE(doc->SetLayerMaterialAssignment(u"0", u"Other.mlib", u"X"));
  ovacad_refuse_document_locks(false);
}

namespace {

// Counts the models the sinks hear loaded and the settings changes.
struct LoadSink : IOV4EventSink {
  int loaded = 0, settings = 0;
  void OnModelLoaded(AcApDocument*) override { ++loaded; }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++settings; }
};

// The plug-in started over the sample drawing, its storage class registered, a sink for every
// drawing, and the drawing's document taken up.
class Ov4DocumentInPlugIn : public Ov4Document {
 protected:
  ProbedDoc* bring_up() {
    drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{}, false);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    g_pOV4->SetLoadWithoutUI(FALSE);  // the render selection is the user's
    start(new ProbedToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    sink.RegisterEventSink(nullptr);
    return dynamic_cast<ProbedDoc*>(toolkit->CurrentAcadDoc(nullptr));
  }
  void TearDown() override {
    sink.UnregisterEventSink();
    app.reset();
    Ov4Document::TearDown();
  }
  // A storage flag, written as a command of the plug-in writes it.
  void set_storage(void (COV4DocumentStorage::*set)(BOOL), BOOL on) {
    CAcadDocLock lock(drawing);
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
    (s->*set)(on);
    s->close();
  }
  BOOL storage(BOOL (COV4DocumentStorage::*get)() const) {
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
    if (!s) return -1;
    const BOOL v = (s->*get)();
    s->close();
    return v;
  }
  std::unique_ptr<ov4test::AppObject> app;
  AcApDocument* drawing = nullptr;
  LoadSink sink;
};

}  // namespace

// The storage's flags steer the load: a refused question leaves force reload as it was, a load
// clears it and records the radiosity load; render-selected-only asks for objects, and nothing
// picked loads nothing; a picked entity is loaded though its zone is off. Each load is heard once.
TEST_F(Ov4DocumentInPlugIn, TheDrawingsStorageSteersTheLoad) {
  OV_TEST_IN_FRESH_PROCESS();  // the start brings the toolkit up for the process
  ProbedDoc* doc = bring_up();
  ASSERT_NE(doc, nullptr);
  set_storage(&COV4DocumentStorage::SetForceReload, TRUE);
  doc->solution = 1;
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadModelLoseRadiosityMessage", 0);
  // The question is asked and, with nothing scripted, cancelled.
  EXPECT_EQ(doc->SafeLoadModel(nullptr, drawing, 0), 0);
  EXPECT_EQ(storage(&COV4DocumentStorage::ForceReload), TRUE);
  EXPECT_EQ(sink.loaded, 0);
  doc->solution = 0;
  doc->SetRenderMethod(1);
  EXPECT_GE(doc->SafeLoadModel(nullptr, drawing, 0), 1);
  EXPECT_EQ(storage(&COV4DocumentStorage::ForceReload), FALSE);
  EXPECT_EQ(storage(&COV4DocumentStorage::GetLoadedForRadiosity), TRUE);
  EXPECT_TRUE(doc->RadiosityModelAvailable());
  EXPECT_EQ(sink.loaded, 1);

  // Render selected only: nothing picked (the prompt cancelled) loads nothing.
  set_storage(&COV4DocumentStorage::SetRenderSelectedOnly, TRUE);
  set_storage(&COV4DocumentStorage::SetForceReload, TRUE);
  doc->loadingSeen = 0;
  EXPECT_EQ(doc->SafeLoadModel(nullptr, drawing, 0), 0);
  EXPECT_EQ(doc->loadingSeen, 0);
  EXPECT_EQ(storage(&COV4DocumentStorage::ForceReload), FALSE);
  EXPECT_EQ(sink.loaded, 1);

  // One entity picked, its zone switched off: it is taken, the others are not.
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, ss), RTNORM);
  ads_name e0, e1;
  acedSSName(ss, 0, e0);
  acedSSName(ss, 1, e1);
  acedSSFree(ss);
  AcDbObjectId picked, other;
  acdbGetObjectId(picked, e0);
  acdbGetObjectId(other, e1);
  ovw::CadAnswer pick;
  pick.kind = ovw::CadAnswer::Pick;
  pick.text = GetHandleString(picked).GetString();
  ovw::script_cad_answer(pick);
  EXPECT_GE(doc->SafeLoadModel(nullptr, drawing, 0), 1);
  EXPECT_TRUE(doc->IsRenderSelectedOnly());
  EntityData inOffZone(picked, u"OV4_LIGHTZONE", u"Off");
  EntityData notPicked(other, nullptr, nullptr);
  EXPECT_EQ(doc->ValidateEntity(inOffZone.head), 1);
  EXPECT_EQ(doc->ValidateEntity(notPicked.head), 0);
  EXPECT_EQ(sink.loaded, 2);
}

// The scale change is announced only when the scale moved; the HDR background record goes to the
// drawing and back, and into the environment's luminance settings.
TEST_F(Ov4DocumentInPlugIn, ScaleAnnouncementsAndTheHDRBackgroundRecord) {
  OV_TEST_IN_FRESH_PROCESS();
  ProbedDoc* doc = bring_up();
  ASSERT_NE(doc, nullptr);
  doc->SetScaleType(4);
  doc->SetScaleMultiplier(2);
  doc->UpdateScale();
  EXPECT_EQ(sink.settings, 1);
  doc->UpdateScale();
  EXPECT_EQ(sink.settings, 1);

  COV4EnvironmentExtensions written;
  written.m_strFilename = u"C:\\HDR\\Sky.hdr";
  written.m_dRotation = 0.5;
  written.m_dTransparency = 0.25;
  written.m_dBlurAmount = 0.125;
  written.m_iBlurSamples = 12;
  written.m_iProjection = 5;
  written.m_strDomeLightHandle = u"2F";
  ASSERT_TRUE(written.WriteToDocument(drawing));
  COV4EnvironmentExtensions read;
  ASSERT_EQ(read.ReadFromDocument(drawing), 1);
  EXPECT_TRUE(read == written);
  ASSERT_EQ(doc->ApplyEnvironmentExtensions(drawing), 1);
  const _OV3_ENVIRONMENT& e = doc->Data()->environment;
  EXPECT_FLOAT_EQ(e.luminance_rotation, 0.5f);
  EXPECT_FLOAT_EQ(e.luminance_transparency, 0.25f);
  EXPECT_FLOAT_EQ(e.luminance_blur, 0.125f);
  EXPECT_EQ(e.luminance_blur_samples, 12);
  EXPECT_EQ(doc->Data()->env_flags & OV3_ENV_LUMINANCE, 0);  // switched off in the record
  EXPECT_FALSE(doc->IsDomeSourcePresent(drawing));           // the handle names nothing
}

// An interior daylight radiosity with the sun on and no daylight source in the drawing is refused
// with its message; with the sun off, or a daylight opening switched on, it loads.
TEST_F(Ov4DocumentInPlugIn, InteriorDaylightLoadsOnlyWithTheSunOffOrADaylightSource) {
  OV_TEST_IN_FRESH_PROCESS();
  ProbedDoc* doc = bring_up();
  ASSERT_NE(doc, nullptr);
  COV4View* view = g_pOV4->GetDocumentManager()->GetViewForDocument(drawing);
  ASSERT_NE(view, nullptr);
  view->SetDaylightMode(2);
  doc->SetRenderMethod(1);
  doc->Sun()->SetOn(1);
  ovw::msgbox_clear();
  EXPECT_EQ(doc->SafeLoadModel(nullptr, drawing, 0), 0);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type & 0xF, UINT(MB_OK));
  EXPECT_EQ(sink.loaded, 0);
  doc->Sun()->SetOn(0);
  EXPECT_GE(doc->SafeLoadModel(nullptr, drawing, 0), 1);
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);

  // A daylight opening switched on in the drawing lets the sun in: no question, the model loads.
  doc->Sun()->SetOn(1);
  COv4AcLight opening(doc, 0);
  ASSERT_EQ(opening.SetType(7), 1);
  opening.SetOn(1);
  // A block reference tagged as a light: what the lighting manager lists.
  const double at[3] = {0, 0, 0};
  AcDbObjectId id = block_insert(u"OPENING", at);
  ASSERT_GE(opening.Tag(&id, 1, 0), 1);  // the reference becomes the opening
  ASSERT_EQ(opening.Type(), 7);
  EXPECT_GE(doc->SafeLoadModel(nullptr, drawing, 0), 1);
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);
}

// A camera's properties dialog in a drawing open in the CAD stand-in with the render host's
// documents and the plug-in started, driven as a person would: typing, Tab and clicks. The
// environments of the drawing are looked up by entry and by code.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4CameraPropertiesDlg.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4RenderCommandServices.h>
#include <browser2/OV4View.h>
#include <browser2/OvCamera.h>
#include <browser2/Utility.h>

#include "dialog_test_support.h"
#include "ov3objects/scene.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <ov4_OvCamera.h>
#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/user_script.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every field the dialog writes, as the camera hands them out.
struct CameraFields {
  std::vector<double> numbers;
  std::u16string name, saveName;
  bool operator==(const CameraFields&) const = default;
};

class CameraProperties : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    COV4DocumentStorage::rxInit();
    COV4EnvironmentStorage::rxInit();
    ov4_OvCamera::rxInit(nullptr);
    acrxBuildClassHierarchy();
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{{333, u"New object"}, {345, u"Main zone"}, {1230, u"Camera Render Settings"}},
        true);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    ASSERT_NE(g_pOV4->GetToolkitObject()->CurrentAcadDoc(nullptr), nullptr);
  }
  void TearDown() override {
    OV4SetRenderCommandServices(nullptr);
    ovacad_refuse_document_locks(false);
    ovw::script_clear();
    app_.reset();
    SceneObjects::TearDown();
  }
  static void ok() { ovw::script_pointer_click(ovw::at_control(IDOK, 3, 3)); }
  // Types into a field and leaves it with Tab.
  static void enter(int id, const std::u16string& text) {
    ovw::script_type(id, text);
    ovw::script_key(VK_TAB);
  }
  static double shown(HWND d, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(d, id, text, 64);
    return parse(text);
  }
  static double parse(const WCHAR* text) {
    std::string narrow;
    for (const WCHAR* c = text; *c; ++c) narrow += char(*c);
    return std::strtod(narrow.c_str(), nullptr);
  }
  static AcDbObjectId add_camera(const std::function<void(ov4_OvCamera*)>& set = nullptr) {
    auto* camera = new ov4_OvCamera({1, 2, 3}, {11, 2, 3}, 60, AcGeVector3d::kZAxis, u"Hall", false);
    if (set) set(camera);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(camera, id));
    camera->close();
    return id;
  }
  static AcDbObjectId add_environment(const WCHAR* name, int code) {
    AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
    EXPECT_NE(dict, nullptr);
    AcDbObjectId id;
    if (!dict) return id;
    auto* environment = new COV4EnvironmentStorage(name, u"", code);
    EXPECT_EQ(dict->setAt(u"*", environment, id), Acad::eOk);
    environment->close();
    dict->close();
    return id;
  }
  static CameraFields fields(AcDbObjectId id) {
    CameraFields f;
    ov4_OvCamera* c = nullptr;
    EXPECT_EQ(acdbOpenObject(c, id, AcDb::kForRead), Acad::eOk);
    if (!c) return f;
    AcGePoint3d eye, target;
    c->camera(eye);
    c->target(target);
    double angle = 0, rotation = 0, noise = 0, fStop = 0;
    c->angle(angle);
    c->rotation(rotation);
    c->Noise(noise);
    c->FStop(fStop);
    short cx = 0, cy = 0, projection = 0, saveType = 0, quality = 0, reflections = 0, refractions = 0, method = 0;
    c->cx(cx), c->cy(cy), c->projection(projection), c->SaveType(saveType), c->Quality(quality);
    c->BouncesReflection(reflections), c->BouncesRefraction(refractions), c->RenderMethod(method);
    int visible = 0, interior = 0, override = 0, soft = 0, dof = 0, blurryL = 0, blurryR = 0, caustics = 0, recalc = 0;
    int alpha = 0, distance = 0, material = 0, code = 0;
    c->Visible(visible), c->IsInterior(interior), c->EnvironmentOverride(override), c->SoftShadows(soft), c->DOF(dof);
    c->BlurryReflections(blurryL), c->BlurryRefractions(blurryR), c->Caustics(caustics), c->RecalculateLights(recalc);
    c->SaveAlphaChannel(alpha), c->SaveDistanceChannel(distance), c->SaveMaterialChannel(material);
    c->EnvironmentCode(code);
    const short shorts[] = {cx, cy, projection, saveType, quality, reflections, refractions, method};
    const int ints[] = {visible, interior, override, soft, dof, blurryL, blurryR, caustics, recalc,
                        alpha, distance, material, code};
    f.numbers = {eye.x, eye.y, eye.z, target.x, target.y, target.z, angle, rotation, noise, fStop};
    f.numbers.insert(f.numbers.end(), std::begin(shorts), std::end(shorts));
    f.numbers.insert(f.numbers.end(), std::begin(ints), std::end(ints));
    WCHAR* text = nullptr;
    c->Name(text);
    f.name = text ? text : u"";
    free(text);
    text = nullptr;
    c->SaveName(text);
    f.saveName = text ? text : u"";
    free(text);
    c->close();
    return f;
  }

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

// Every render setting away from its default, the environment the second of two: OK without an
// edit writes back exactly what was read, projection, quality and save type included.
TEST_F(CameraProperties, OkWithoutEditsKeepsEveryField) {
  add_environment(u"Dawn", 3);
  add_environment(u"Dusk", 7);
  const AcDbObjectId id = add_camera([](ov4_OvCamera* c) {
    c->setRotation(12.5);
    c->setProjection(2), c->setQuality(3), c->setSaveType(2), c->setSaveName(u"C:\\Renders\\hall.png");
    c->setCx(800), c->setCy(450), c->setNoise(0.3), c->setFStop(5.6), c->setBouncesReflection(5), c->setBouncesRefraction(7);
    c->setSoftShadows(0), c->setDOF(1), c->setBlurryReflections(0), c->setBlurryRefractions(0), c->setCaustics(0);
    c->setRecalculateLights(1), c->setRenderMethod(2), c->setIsInterior(1), c->setSaveAlphaChannel(0);
    c->setSaveDistanceChannel(0), c->setSaveMaterialChannel(0), c->setEnvironmentOverride(1), c->setEnvironmentCode(7);
  });
  const CameraFields before = fields(id);
  const std::string png = std::string(ov_test_sandbox()) + "/camera_properties.png";
  std::u16string name, environment, rotation;
  bool listEnabled = false;
  ovw::script_look([&](HWND d) {
    WCHAR text[260] = {};
    GetDlgItemTextW(d, COV4CameraPropertiesDlg::kName, text, 260);
    name = text;
    GetDlgItemTextW(d, COV4CameraPropertiesDlg::kEnvironment, text, 260);
    environment = text;
    GetDlgItemTextW(d, COV4CameraPropertiesDlg::kRotation, text, 260);
    rotation = text;
    listEnabled = IsWindowEnabled(GetDlgItem(d, COV4CameraPropertiesDlg::kEnvironment));
    for (int id : {8085, 8037, 2213, 8086, 8087, 8088, 2212, 8035, 8036, 8179, 4334, 8089, 8090, 2120, 8233, IDOK, IDCANCEL,
                   IDHELP})
      EXPECT_NE(GetDlgItem(d, id), nullptr) << id;
    EXPECT_GE(check_dialog_look(d, png), 18);
  });
  ok();
  EXPECT_TRUE(COvCamera().Edit(nullptr, id));
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_EQ(name, u"Hall");
  EXPECT_EQ(environment, u"Dusk");
  EXPECT_TRUE(listEnabled);
  EXPECT_EQ(rotation, u"12.5d");
  const CameraFields after = fields(id);
  EXPECT_EQ(after.numbers, before.numbers);
  EXPECT_EQ(after.name, before.name);
  EXPECT_EQ(after.saveName, before.saveName);
}

// 18 mm shows 90 degrees and 90 degrees shows 18 mm as soon as the field is left; points are
// typed in drawing units, the roll is held to 360.
TEST_F(CameraProperties, LensAndAngleFollowEachOther) {
  const AcDbObjectId id = add_camera();
  double angleFor18 = 0, lensFor90 = 0, lensFor60 = 0, roll = 0;
  enter(COV4CameraPropertiesDlg::kLens, u"18");
  ovw::script_look([&](HWND d) { angleFor18 = shown(d, COV4CameraPropertiesDlg::kAngle); });
  enter(COV4CameraPropertiesDlg::kAngle, u"60");
  ovw::script_look([&](HWND d) { lensFor60 = shown(d, COV4CameraPropertiesDlg::kLens); });
  enter(COV4CameraPropertiesDlg::kAngle, u"90");
  ovw::script_look([&](HWND d) { lensFor90 = shown(d, COV4CameraPropertiesDlg::kLens); });
  enter(COV4CameraPropertiesDlg::kRotation, u"400");
  ovw::script_look([&](HWND d) { roll = shown(d, COV4CameraPropertiesDlg::kRotation); });
  enter(COV4CameraPropertiesDlg::kTargetX, u"25");
  ovw::script_type(COV4CameraPropertiesDlg::kName, u"Stairs");
  ok();
  ASSERT_TRUE(COvCamera().Edit(nullptr, id));
  EXPECT_NEAR(angleFor18, 90, 1e-6);
  EXPECT_NEAR(lensFor60, 18 / std::tan(M_PI / 6), 1e-3);
  EXPECT_NEAR(lensFor90, 18, 1e-6);
  EXPECT_DOUBLE_EQ(roll, 360);
  ov4_OvCamera* c = nullptr;
  ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForRead), Acad::eOk);
  double angle = 0;
  c->angle(angle);
  AcGePoint3d target;
  c->target(target);
  WCHAR* name = nullptr;
  c->Name(name);
  c->close();
  EXPECT_NEAR(angle, 90, 1e-9);
  EXPECT_DOUBLE_EQ(target.x, 25);
  EXPECT_EQ(std::u16string(name), u"Stairs");
  free(name);
}

// The environment list is disabled until the camera's own environment is ticked, and lists the
// drawing's environments by name with their codes; the walkabout camera keeps its name and
// override.
TEST_F(CameraProperties, TheEnvironmentListFollowsTheOverrideBox) {
  add_environment(u"Dawn", 3);
  add_environment(u"Dusk", 7);
  const AcDbObjectId id = add_camera();
  bool before = true, after = false;
  std::vector<int> codes;
  ovw::script_look([&](HWND d) {
    HWND list = GetDlgItem(d, COV4CameraPropertiesDlg::kEnvironment);
    before = IsWindowEnabled(list);
    for (int i = 0; i < int(SendMessageW(list, CB_GETCOUNT, 0, 0)); ++i)
      codes.push_back(int(SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0)));
  });
  ovw::script_click(COV4CameraPropertiesDlg::kOverride);
  ovw::script_look([&](HWND d) { after = IsWindowEnabled(GetDlgItem(d, COV4CameraPropertiesDlg::kEnvironment)); });
  ovw::script_choose(COV4CameraPropertiesDlg::kEnvironment, u"Dawn");
  ok();
  ASSERT_TRUE(COvCamera().Edit(nullptr, id));
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_EQ(codes, (std::vector<int>{3, 7}));
  ov4_OvCamera* c = nullptr;
  ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForRead), Acad::eOk);
  int override = 0, code = 0;
  c->EnvironmentOverride(override);
  c->EnvironmentCode(code);
  c->close();
  EXPECT_EQ(override, 1);
  EXPECT_EQ(code, 3);

  // The walkabout camera: name, its label and the override box are greyed; Cancel changes nothing.
  const AcDbObjectId walkabout = add_camera([](ov4_OvCamera* c) { c->setIsCurrentWalkaboutCamera(1); });
  std::vector<bool> enabled;
  ovw::script_look([&](HWND d) {
    for (int id : {int(COV4CameraPropertiesDlg::kName), int(COV4CameraPropertiesDlg::kNameLabel),
                   int(COV4CameraPropertiesDlg::kOverride), int(COV4CameraPropertiesDlg::kLens)})
      enabled.push_back(IsWindowEnabled(GetDlgItem(d, id)));
  });
  ovw::script_type(COV4CameraPropertiesDlg::kLens, u"50");
  ovw::script_click(IDCANCEL);
  const CameraFields was = fields(walkabout);
  EXPECT_FALSE(COvCamera().Edit(nullptr, walkabout));
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(fields(walkabout), was);
}

// The render settings sheet edits the private view and document, which reach the camera on OK;
// it is given the camera's save name and save type counted from 1.
TEST_F(CameraProperties, TheRenderSettingsSheetReachesTheCamera) {
  const AcDbObjectId id = add_camera([](ov4_OvCamera* c) {
    c->setSaveName(u"hall.png");
    c->setSaveType(1);
  });
  struct Seen {
    std::u16string caption, saveName;
    int saveType = 0, projection = 0, quality = 0;
  };
  static Seen seen;
  seen = {};
  OV4RenderCommandServices services{};
  services.cameraSettingsSheet = [](COV4View* view, const WCHAR* caption, CWnd*, const WCHAR* saveName, int saveType) {
    seen = {caption, saveName, saveType, view->Projection(), view->QualityLevel()};
    view->SetProjection(3);
    view->SetQualityLevel(5);
    view->SetResolution(1024, 768);
    view->SetJitter(0.25f);
    view->SetCaustics(FALSE);
    view->SetMaterialIdBuffer(0);
    view->Document()->SetRenderMethod(4);
    view->Document()->Environment()->SetAlphaChannelOn(0);
    return int(IDOK);
  };
  OV4SetRenderCommandServices(&services);
  ovw::script_click(COV4CameraPropertiesDlg::kRenderSettings);
  ok();
  ASSERT_TRUE(COvCamera().Edit(nullptr, id));
  EXPECT_EQ(seen.caption, u"Camera Render Settings");
  EXPECT_EQ(seen.saveName, u"hall.png");
  EXPECT_EQ(seen.saveType, 2);
  EXPECT_EQ(seen.projection, 2);  // the camera's default projection 1, counted from 1
  EXPECT_EQ(seen.quality, 3);
  ov4_OvCamera* c = nullptr;
  ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForRead), Acad::eOk);
  short projection = 0, quality = 0, cx = 0, cy = 0, method = 0, saveType = 0;
  double noise = 0;
  int caustics = 1, material = 1, alpha = 1;
  c->projection(projection), c->Quality(quality), c->cx(cx), c->cy(cy), c->RenderMethod(method), c->SaveType(saveType);
  c->Noise(noise), c->Caustics(caustics), c->SaveMaterialChannel(material), c->SaveAlphaChannel(alpha);
  c->close();
  EXPECT_EQ(projection, 2);
  EXPECT_EQ(quality, 4);
  EXPECT_EQ(cx, 1024);
  EXPECT_EQ(cy, 768);
  EXPECT_EQ(method, 4);
  EXPECT_EQ(saveType, 1);
  EXPECT_DOUBLE_EQ(noise, 0.25);
  EXPECT_EQ(caustics, 0);
  EXPECT_EQ(material, 0);
  EXPECT_EQ(alpha, 0);
}

// The render settings sheet as the camera opens it: the format list holds the six formats, ARI
// first, showing the camera's save type; destination and model-load options are closed. What the
// user sets on its pages reaches the camera with the dialog's OK; its save settings stay the
// camera's own.
TEST_F(CameraProperties, TheCamerasRenderSettingsSheetEditsItsSettings) {
  const AcDbObjectId id = add_camera([](ov4_OvCamera* c) {
    c->setSaveName(u"hall.png");
    c->setSaveType(1);
  });
  int formats = 0, chosen = -1;
  std::u16string first, name;
  std::vector<bool> open;
  ovw::script_click(COV4CameraPropertiesDlg::kRenderSettings);
  ovw::script_look([&](HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND list = GetDlgItem(page, 4305);
    formats = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
    chosen = int(SendMessageW(list, CB_GETCURSEL, 0, 0));
    WCHAR text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    first = text;
    GetDlgItemTextW(page, 4306, text, 64);
    name = text;
    for (int control : {2961, 8230, 8231, 4303, 4304, 4306}) open.push_back(IsWindowEnabled(GetDlgItem(page, control)) != FALSE);
  });
  ovw::script_choose_index(4305, 5);
  ovw::script_choose_index(IDC_PROPSHEET_TAB, 1);
  ovw::script_click(4312);  // extremely high
  ovw::script_click(IDOK);
  ok();
  ASSERT_TRUE(COvCamera().Edit(nullptr, id));
  EXPECT_EQ(formats, 6);
  EXPECT_EQ(first, u"ARI");
  EXPECT_EQ(chosen, 1);  // the camera's BMP
  EXPECT_EQ(name, u"hall.png");
  EXPECT_EQ(open, (std::vector<bool>{false, false, false, false, false, true}));
  const CameraFields f = fields(id);
  EXPECT_EQ(f.numbers[14], 4);  // the quality chosen, counted from 0 in the camera
  EXPECT_EQ(f.numbers[13], 1);  // the save type stays the camera's
  EXPECT_EQ(f.saveName, u"hall.png");
}

// OK on an id that is no camera writes nothing and ends as cancelled; a drawing that cannot be
// locked keeps the dialog open and the camera as it was.
TEST_F(CameraProperties, OkWritesOnlyAnOpenedCameraUnderTheLock) {
  const double at[3] = {0, 0, 0}, to[3] = {1, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, at, 11, to, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId line;
  acdbGetObjectId(line, e);
  ovw::script_type(COV4CameraPropertiesDlg::kName, u"Line");
  ok();
  EXPECT_FALSE(COvCamera().Edit(nullptr, line));
  EXPECT_EQ(ovw::script_pending(), 0u);

  const AcDbObjectId id = add_camera();
  const CameraFields was = fields(id);
  ovacad_refuse_document_locks(true);
  ovw::script_type(COV4CameraPropertiesDlg::kName, u"Locked");
  ok();
  bool stillOpen = false;
  ovw::script_look([&](HWND) { stillOpen = true; });
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(COvCamera().Edit(nullptr, id));
  ovacad_refuse_document_locks(false);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(fields(id), was);
}

// An environment's name and code by its entry; the first environment of a code by that code.
TEST_F(CameraProperties, EnvironmentsAreFoundByEntryAndByCode) {
  CString name(u"unchanged");
  AcDbObjectId found;
  EXPECT_FALSE(GetEnvironmentStorageName(3, name, found));  // no environments yet
  const AcDbObjectId dawn = add_environment(u"Dawn", 3);
  add_environment(u"Second dawn", 3);
  const AcDbObjectId camera = add_camera();
  int code = -1;
  ASSERT_TRUE(GetEnvironmentStorageName(dawn, name, code));
  EXPECT_EQ(std::u16string(name.GetString()), u"Dawn");
  EXPECT_EQ(code, 3);
  name = u"kept";
  code = 9;
  EXPECT_TRUE(GetEnvironmentStorageName(camera, name, code));  // opens, but is no environment
  EXPECT_EQ(code, 0);
  EXPECT_EQ(std::u16string(name.GetString()), u"kept");
  EXPECT_FALSE(GetEnvironmentStorageName(AcDbObjectId(), name, code));

  name = u"";
  ASSERT_TRUE(GetEnvironmentStorageName(3, name, found));
  EXPECT_EQ(std::u16string(name.GetString()), u"Dawn");
  EXPECT_EQ(found, dawn);
  name = u"kept";
  found = camera;
  EXPECT_FALSE(GetEnvironmentStorageName(4, name, found));
  EXPECT_EQ(std::u16string(name.GetString()), u"kept");
  EXPECT_EQ(found, camera);
}

}  // namespace

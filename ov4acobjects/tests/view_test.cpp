// The scene view: what a ray trace of the drawing starts with, its settings to and from the render
// document, and the views it takes from the drawing.
#include "core/core_state.h"
#include "ov3/prim.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov4acad/rpc_objects.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acobjects/view.h"
#include "rpc_content_file.h"
#include "scene_fixture.h"

#include <win32/paths.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace scenetest;

namespace {

// Waits until the view's trace has ended: its handle stays in the render document until then.
void wait_for_trace(_OV3_DOCUMENT* core) {
  if (HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&core->raytrace_thread, __ATOMIC_ACQUIRE)))
    WaitForSingleObject(thread, INFINITE);
}

struct Traced {
  std::atomic<int> finished{0};
  std::atomic<int> calls{0};
};
int note_stage(int stage, float, void* user) {
  auto* t = static_cast<Traced*>(user);
  ++t->calls;
  if (stage == OV3_STAGE_FINISHED) t->finished = 1;
  return 1;
}

}  // namespace

TEST(SceneObjectsQuality, EachQualityLevelHasItsAntiAliasingThreshold) {
  _OV3_DOCUMENT* doc = ov_open_document();
  const std::pair<int, double> levels[] = {{0, 0.9}, {1, 0.0}, {2, 0.9}, {3, 0.9}, {4, 0.95}, {5, 1.0}, {6, 0.9}};
  for (const auto& [quality, threshold] : levels) {
    doc->quality = quality;
    EXPECT_EQ(set_aa_params_from_quality(doc), 1);
    EXPECT_EQ(doc->sensitivity, threshold) << quality;
  }
  EXPECT_EQ(set_aa_params_from_quality(nullptr), 1);
  ov_close_document(doc);
}

TEST_F(SceneObjects, ARayTraceStartsFromTheViewsSettingsAndTheDrawingsModel) {
  COv4AcDoc* doc = loaded_box();
  ASSERT_NE(doc, nullptr);
  _OV3_DOCUMENT* core = doc->Data();
  ASSERT_EQ(doc->Scale(), 1.0);
  // The request record the trace starts from is the view's own.
  struct OpenView : COv4AcView {
    using COv4AcView::COv4AcView;
    using COv3View::RaytraceRequest;
  } view(doc, u"trace");
  ASSERT_EQ(view.GetStoredWalkAboutView(), 1);
  view.SetResolution(16, 12);

  struct Case {
    const char* what;
    int quality;
    float sensitivity;
    double focal;
    int render_method, radiosity_daylight, view_daylight;
    bool region;
    double want_sensitivity, want_focal;
    int want_daylight_bit;
  } cases[] = {
      {"no focal distance", 1, -1.0f, 0.0, 0, 1, 1, false, 0.0, 3.0, 0},
      {"quality's threshold", 4, -1.0f, 2.0, 0, 1, 2, false, 0.95, 2.0, 2},
      {"view's threshold", 4, 0.5f, 2.0, 0, 2, 1, false, 0.5, 2.0, 0},
      {"radiosity's daylight", 2, -1.0f, 0.0, 1, 2, 1, true, 0.9, 3.0, 2},
      {"radiosity without daylight", 2, -1.0f, 0.0, 1, 1, 2, false, 0.9, 3.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.SetQualityLevel(c.quality);
    view.SetAntiAliasingSensitivity(c.sensitivity);
    view.SetFocalDistance(c.focal);
    view.SetJitter(0.125f);
    view.SetDaylightMode(c.view_daylight);
    doc->SetRadiosityDaylightMode(c.radiosity_daylight);
    core->render_method = c.render_method;
    double region[2][2] = {{0.125, 0.25}, {0.5, 0.75}};
    Traced traced;
    ASSERT_GT(view.StartRaytracing(note_stage, &traced, c.region ? 1 : 0, region), 0);
    EXPECT_EQ(view.StartRaytracing(note_stage, &traced, 0, nullptr), 0);  // one at a time
    wait_for_trace(core);
    EXPECT_EQ(traced.finished.load(), 1);
    EXPECT_EQ(core->quality, c.quality);
    EXPECT_DOUBLE_EQ(core->sensitivity, c.want_sensitivity);
    EXPECT_DOUBLE_EQ(core->focal_distance, c.want_focal);
    EXPECT_EQ(core->daylight & 0x2, c.want_daylight_bit);
    EXPECT_FLOAT_EQ(float(core->jitter), 0.125f);
    EXPECT_EQ(core->current_view, 1);
    const _OV3_RAYTRACE_ARGS* run = view.RaytraceRequest();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->kind, 1);
    EXPECT_EQ(run->document, core);
    EXPECT_EQ(run->view, view.Data());
    EXPECT_EQ(run->flags & OV3_RT_REGION, c.region ? OV3_RT_REGION : 0);
    if (c.region) EXPECT_EQ(std::vector<double>(run->region, run->region + 4), (std::vector<double>{0.125, 0.25, 0.5, 0.75}));
  }
  // A solution running refuses a trace.
  __atomic_store_n(&core->radiosity_thread, -1, __ATOMIC_RELEASE);
  EXPECT_EQ(view.StartRaytracing(nullptr, nullptr, 0, nullptr), 0);
  __atomic_store_n(&core->radiosity_thread, 0, __ATOMIC_RELEASE);
}

TEST_F(SceneObjects, TheViewsRayTraceSettingsMoveToTheRenderDocumentAndBack) {
  open();
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->SetScale(2.0), 1);
  _OV3_DOCUMENT* core = doc->Data();
  COv4AcView view(doc, u"settings");
  view.SetQualityLevel(4);
  view.SetAntiAliasingSensitivity(0.5f);
  view.SetRaytraceFlags(0x80);
  view.SetMaxReflectionBounces(5);
  view.SetMaxRefractionBounces(6);
  view.SetFocalDistance(2.0);
  view.SetFStop(8.0f);
  view.SetReflectionJitter(0.25f);
  view.SetReflectionSamples(3);
  view.SetRefractionJitter(0.375f);
  view.SetRefractionSamples(5);
  view.SetBrightness(1.0f);
  view.SetContrast(0.25f);
  view.SetIndirect(2.0f);
  view.SetToneOperator(2);
  view.SetToneOperatorFlags(1);
  ASSERT_EQ(view.SaveCurrentRaytraceSettings(), 1);
  EXPECT_EQ(core->quality, 4);
  EXPECT_DOUBLE_EQ(core->sensitivity, 0.95);  // the quality's own, not the view's
  EXPECT_EQ(core->raytrace_flags, 0x80);
  EXPECT_EQ(core->reflection_bounces, 5);
  EXPECT_EQ(core->refraction_bounces, 6);
  EXPECT_DOUBLE_EQ(core->focal_distance, 4.0);
  EXPECT_DOUBLE_EQ(core->f_stop, 8.0);
  EXPECT_EQ(core->reflection_samples, 3);
  EXPECT_EQ(core->refraction_jitter, 0.375f);
  const _OV3_RENDER_VIEW* record = view.Data();
  EXPECT_EQ(record->brightness, 1.0f);
  EXPECT_EQ(record->contrast, 0.25f);
  EXPECT_EQ(record->indirect, 2.0f);
  EXPECT_EQ(record->tone_operator, 2);
  EXPECT_EQ(record->tone_flags, 1);

  // Another view takes them back; its own record's tone values are its own.
  COv4AcView other(doc, u"other");
  ASSERT_EQ(other.GetCurrentRaytraceSettings(), 1);
  EXPECT_EQ(other.QualityLevel(), 4);
  EXPECT_EQ(other.RaytraceFlags(), 0x80);
  EXPECT_EQ(other.MaxReflectionBounces(), 5);
  EXPECT_EQ(other.MaxRefractionBounces(), 6);
  EXPECT_DOUBLE_EQ(other.FocalDistance(), 2.0);
  EXPECT_EQ(other.FStop(), 8.0f);
  EXPECT_EQ(other.ReflectionJitter(), 0.25f);
  EXPECT_EQ(other.RefractionSamples(), 5);
  EXPECT_EQ(other.ToneOperator(), 1);

  // Without a focal distance the render document's is 3 over the scale.
  view.SetFocalDistance(0.0);
  view.SaveCurrentRaytraceSettings();
  EXPECT_DOUBLE_EQ(core->focal_distance, 1.5);
}

namespace {
int fill_current_view(_OV3_RENDER_VIEW* r) {
  const double eye[3] = {1, 2, 3}, back[3] = {0, -1, 0}, across[3] = {1, 0, 0};
  std::memcpy(r->model_eye, eye, sizeof eye);
  std::memcpy(r->back, back, sizeof back);
  std::memcpy(r->across, across, sizeof across);
  r->projection = 1;
  r->plane_size[0] = 8.0;  // render units: 4 drawing units at scale 2
  return 1;
}
int fill_named_view(const WCHAR* name, _OV3_DOCUMENT*, _OV3_RENDER_VIEW* r) {
  if (u16cmp(name, u"front") != 0) return 0;
  const double eye[3] = {5, 5, 5}, back[3] = {-1, 0, 0}, across[3] = {0, 1, 0};
  std::memcpy(r->model_eye, eye, sizeof eye);
  std::memcpy(r->back, back, sizeof back);
  std::memcpy(r->across, across, sizeof across);
  r->projection = 2;
  return 1;
}
std::vector<double> v3(const double* v) { return {v[0], v[1], v[2]}; }
}  // namespace

TEST_F(SceneObjects, AViewIsTakenFromTheCadProgramsViewsAndTheDrawingsStoredView) {
  open();
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->SetScale(2.0), 1);
  COv4AcView view(doc, u"views");
  double eye[3], dir[3], across[3], target[3];
  view.EyePoint(eye);
  const std::vector<double> eye_before = v3(eye);
  // A new drawing stores no walkabout view.
  EXPECT_EQ(view.GetStoredWalkAboutView(), 0);
  EXPECT_EQ(view.InitialTarget(target), 0);
  view.EyePoint(eye);
  EXPECT_EQ(v3(eye), eye_before);

  ov4::host_parts().get_current_view = fill_current_view;
  ov4::host_parts().get_name_view_params = fill_named_view;
  EXPECT_EQ(view.SetToCurrentAcadView(), 1);
  view.EyePoint(eye);
  view.ViewDirection(dir);
  view.ViewAcrossVector(across);
  EXPECT_EQ(v3(eye), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(v3(dir), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(v3(across), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(view.Projection(), 1);
  EXPECT_DOUBLE_EQ(view.Width(), 4.0);

  // Saving to a named view reads it but keeps the across vector; getting it takes that too.
  EXPECT_EQ(view.SaveToNamedView(u"front"), 1);
  view.EyePoint(eye);
  view.ViewAcrossVector(across);
  EXPECT_EQ(v3(eye), (std::vector<double>{5, 5, 5}));
  EXPECT_EQ(v3(across), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(view.GetNamedView(u"front"), 1);
  view.ViewDirection(dir);
  view.ViewAcrossVector(across);
  EXPECT_EQ(v3(dir), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(v3(across), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(view.Projection(), 2);

  // The target in drawing units, and in render units through the document's scale and origin.
  doc->Data()->origin[0] = 10.0;
  const double at[3] = {1, 2, 3};
  EXPECT_EQ(view.SetAcadTarget(at), 1);
  EXPECT_EQ(view.AcadTarget(target), 1);
  EXPECT_EQ(v3(target), v3(at));
  EXPECT_EQ(v3(view.Data()->target), (std::vector<double>{-8, 4, 6}));
}

TEST_F(SceneObjects, TheStoredWalkaboutViewIsTheCameraTheDrawingKeeps) {
  open(sample_drawing("box-on-floor.dxf"));
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  COv4AcView view(doc, u"stored");
  ASSERT_EQ(view.GetStoredWalkAboutView(), 1);
  double eye[3], dir[3], target[3];
  view.EyePoint(eye);
  view.ViewDirection(dir);
  EXPECT_EQ(v3(eye), (std::vector<double>{6, -8, 4.5}));
  const double toward[3] = {-6, 8, -3.9}, length = std::sqrt(36 + 64 + 3.9 * 3.9);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(dir[a], toward[a] / length, 1e-9);
  EXPECT_DOUBLE_EQ(view.FOV(), ov_MMtoFOV(35.0));
  EXPECT_EQ(view.Projection(), 2);
  ASSERT_EQ(view.InitialTarget(target), 1);
  EXPECT_EQ(v3(target), (std::vector<double>{0, 0, 0.6}));
}

// A content object drawn turned loads turned: placed by the render host a quarter turn round (its
// x axis along the world's y), the vendor's upright quad (24 by 70 inches in its x-z plane) reaches
// the core across the y axis, while the same object placed unturned beside it lies along x.
TEST_F(SceneObjects, AContentObjectDrawnAQuarterTurnRoundLoadsTurned) {
  lstrcpynW(ov_bin_dir, (ovw_windows_path(std::string(OV3_INSTALL_TREE_DIR) + "/common/bin") + u"\\").c_str(),
            OV3_DIR_CHARS);
  COv4AcDoc* doc = new_drawing_document();
  ASSERT_NE(doc, nullptr);
  const std::string file = acadtest::temp_path("walker.rpc");
  ASSERT_TRUE(rpc_content::write_file(file, rpc_content::make_fixture(5)));
  const std::u16string name = ovw_windows_path(file);
  const double up[3] = {0, 0, 1}, turned[3] = {0, 1, 0}, plain[3] = {1, 0, 0};
  const double at_turned[3] = {-6, 0, 0}, at_plain[3] = {-6, 1.5, 0};
  ASSERT_EQ(ac_insert_rpc(name.c_str(), at_turned, 0.6, 1.8, up, turned), 1);
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  resbuf* list = acdbEntGet(e);
  EXPECT_NEAR(acadtest::find_rb(list, 50)->resval.rreal, M_PI / 2, 1e-12);
  acutRelRb(list);
  ASSERT_EQ(ac_insert_rpc(name.c_str(), at_plain, 0.6, 1.8, up, plain), 1);
  ASSERT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
  // The faces' boxes, by where they stand.
  const double half = 12 * 0.0254, high = 70 * 0.0254;
  int turnedFaces = 0, plainFaces = 0;
  for (_OV3_PRIM* p = doc->Data()->group_a.prims; p; p = p->next) {
    double b[6] = {};
    ASSERT_TRUE(p->vft->get_bounds && p->vft->get_bounds(p, b));
    const bool isTurned = b[1] < 0.75;
    (isTurned ? turnedFaces : plainFaces)++;
    const double* at = isTurned ? at_turned : at_plain;
    const double x = isTurned ? 0 : half, y = isTurned ? half : 0;
    EXPECT_NEAR(b[0], at[0] - x, 1e-6);
    EXPECT_NEAR(b[3], at[0] + x, 1e-6);
    EXPECT_NEAR(b[1], at[1] - y, 1e-6);
    EXPECT_NEAR(b[4], at[1] + y, 1e-6);
    EXPECT_NEAR(b[5], high, 1e-6);
  }
  EXPECT_EQ(turnedFaces, 2);
  EXPECT_EQ(plainFaces, 2);
}

// The same object quarter-turned beside the shipped drawing's box, traced under its lamp: from the
// side (along x) its lit picture shows, from the front (along y) only its edge.
TEST_F(SceneObjects, AContentObjectDrawnAQuarterTurnRoundRendersTurned) {
  lstrcpynW(ov_bin_dir, (ovw_windows_path(std::string(OV3_INSTALL_TREE_DIR) + "/common/bin") + u"\\").c_str(),
            OV3_DIR_CHARS);
  open(sample_drawing("box-on-floor.dxf"));
  start();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc, nullptr);
  const std::string file = acadtest::temp_path("walker.rpc");
  ASSERT_TRUE(rpc_content::write_file(file, rpc_content::make_fixture(5)));
  const std::u16string name = ovw_windows_path(file);
  const double up[3] = {0, 0, 1}, turned[3] = {0, 1, 0}, at[3] = {3, -3, 0};
  ASSERT_EQ(ac_insert_rpc(name.c_str(), at, 0.6, 1.8, up, turned), 1);
  ASSERT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
  _OV3_DOCUMENT* core = doc->Data();
  COv4AcView view(doc, u"turned");
  constexpr int kW = 64, kH = 64;
  view.SetResolution(kW, kH);
  view.SetQualityLevel(1);
  // The pixels in the object's lit red or blue (its picture's two halves; the box is yellow, the
  // floor grey), seen from 5 units away at its middle's height; the trace's own radiance.
  auto object_pixels = [&](const double eye[3], const double direction[3]) {
    view.SetEyePoint(eye);
    view.SetViewDirection(direction);
    EXPECT_GT(view.StartRaytracing(nullptr, nullptr, 0, nullptr), 0);
    wait_for_trace(core);
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float c[3] = {};
        EXPECT_EQ(view.GetImagePixel(x, y, nullptr, nullptr, c, nullptr, nullptr, nullptr), 1);
        if ((c[0] > 0.2f && c[0] > 4 * (c[1] + c[2])) || (c[2] > 0.2f && c[2] > 4 * (c[0] + c[1]))) ++n;
      }
    return n;
  };
  const double side_eye[3] = {-2, -3, 0.9}, side[3] = {1, 0, 0};
  const double front_eye[3] = {3, -8, 0.9}, front[3] = {0, 1, 0};
  const int side_on = object_pixels(side_eye, side), edge_on = object_pixels(front_eye, front);
  EXPECT_GT(side_on, 40);
  EXPECT_LT(edge_on, 4);
}

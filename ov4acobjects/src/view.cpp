// The scene view: the ray trace of the drawing's model, the view's settings to and from the render
// document, and the view taken from the CAD program's views.
#include "ov4acobjects/view.h"

#include "ov3/core.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov4acad/materials.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/settings_store.h"
#include "ov4acobjects/document.h"
#include "ov4acobjects/toolkit.h"

#include <cstring>

namespace {

// Starts a ray trace of the drawing's model and keeps the view's settings in step with the render
// document. StartRaytracing copies the settings into the document, has it prepared, fills the
// request and only then hands it to the core. The current settings can also be read back or saved
// without a trace. The remaining methods take the camera or the target from a render record, where
// directions point backwards and some lengths are in core units.
constexpr int kDaylightMode2 = 0x2;

// The release order makes everything written before the mark visible to a thread that reads it
// with acquire. StartRaytracing writes -1 while it gets ready and 0 if it then fails.
void set_raytrace_thread(_OV3_DOCUMENT* core, intptr_t mark) { __atomic_store_n(&core->raytrace_thread, mark, __ATOMIC_RELEASE); }

// The focal distance of the render document: the view's (model units) scaled, or 3 core units over
// the scale when the view has none.
double core_focal_distance(double view_focal, double scale) { return view_focal > 0.0 ? view_focal * scale : 3.0 / scale; }

}  // namespace

COv4AcView::COv4AcView(COv4AcDoc* doc, const WCHAR* name) : COv3View(doc, name) {}
COv4AcView::~COv4AcView() = default;

int COv4AcView::StartRaytracing(OV3_RAYTRACE_PROGRESS progress, void* user, int useRegion, double region[2][2]) {
  COv3Doc* doc = Document();
  COv4AcToolkit* toolkit = ov4ac_toolkit();
  // With a toolkit, its answer is used in place of the document's own. A refusal here comes before
  // any state is changed.
  if ((toolkit ? toolkit->IsRaytracing() : doc->IsRaytracing()) || doc->IsCalculatingRadiosity()) return 0;
  _OV3_DOCUMENT* core = doc->Data();

  FreePixelCache();
  // The same status bit is kept in the view and in the document, so both are cleared for the new
  // run.
  SetRaytraceStatus(RaytraceStatus() & ~0x1);
  core->raytrace_status &= ~0x1;
  __atomic_store_n(&core->raytrace_pause, 0, __ATOMIC_RELEASE);
  __atomic_store_n(&core->radiosity_pause, 0, __ATOMIC_RELEASE);
  set_raytrace_thread(core, -1);
  SetRaytraceProgress(progress, user);
  core->current_view = 1;

  // Under radiosity the solution's daylight mode decides, else the view's.
  const bool daylight = core->render_method == 1 ? doc->RadiosityDaylightMode() == 2 : DaylightMode() == 2;
  // Only this one bit is changed; the other daylight bits stay as they are.
  if (daylight) core->daylight |= kDaylightMode2;
  else core->daylight &= ~kDaylightMode2;

  ToneToRecord();

  core->reflection_samples = ReflectionSamples();
  core->reflection_jitter = ReflectionJitter();
  core->refraction_samples = RefractionSamples();
  core->refraction_jitter = RefractionJitter();
  core->quality = QualityLevel();
  core->jitter = Jitter();
  set_aa_params_from_quality(core);
  // This has to follow the call above, which sets the sensitivity that belongs to the quality. A
  // negative value in the view means no value of its own, while 0 counts as one and replaces it.
  if (AntiAliasingSensitivity() >= 0.0f) core->sensitivity = AntiAliasingSensitivity();

  SetRaytraceStatus(RaytraceStatus() | 0x4);
  core->raytrace_flags = RaytraceFlags();

  ov_enable_hostfuncs(1);
  const int prepared = PrepDocumentForRaytracing();
  // The host functions are on for the preparation alone, and go off before its result is tested so
  // that a failure does not leave them on.
  ov_enable_hostfuncs(0);
  if (!prepared) {
    set_raytrace_thread(core, 0);
    return 0;
  }

  core->total_area = core->area_a + core->area_b;
  core->reflection_bounces = MaxReflectionBounces();
  core->refraction_bounces = MaxRefractionBounces();
  core->focal_distance = core_focal_distance(FocalDistance(), doc->Scale());
  core->f_stop = FStop();

  ov_set_sun_and_sky(core);

  // The request is filled once the bounces, focal distance, f-stop and sun and sky are in place.
  FillRaytraceRequest(useRegion, region);

  ov_set_source_initial_luminance(core->group_a.prims);
  ac_load_materials();
  const int result = ov_raytrace(RaytraceRequest());
  if (result <= 0) set_raytrace_thread(core, 0);
  return result;
}

int COv4AcView::GetCurrentRaytraceSettings() {
  COv3Doc* doc = Document();
  if (!doc) return 0;
  // Without a render record the view keeps its present tone settings, and the rest is still read
  // from the document.
  if (_OV3_RENDER_VIEW* record = Data()) {
    SetIndirect(record->indirect);
    SetBrightness(record->brightness);
    SetContrast(record->contrast);
    SetToneOperator(record->tone_operator);
    SetToneOperatorFlags(record->tone_flags);
  }
  const _OV3_DOCUMENT* core = doc->Data();
  SetQualityLevel(core->quality);
  SetRaytraceFlags(core->raytrace_flags);
  SetMaxReflectionBounces(core->reflection_bounces);
  SetMaxRefractionBounces(core->refraction_bounces);
  // Turns the document's distance back into model units: a view distance of 10 at scale 0.5 is
  // stored as 5 and read back as 10.
  SetFocalDistance(core->focal_distance / doc->Scale());
  SetFStop(static_cast<float>(core->f_stop));
  SetReflectionJitter(core->reflection_jitter);
  SetReflectionSamples(core->reflection_samples);
  SetRefractionJitter(core->refraction_jitter);
  SetRefractionSamples(core->refraction_samples);
  return 1;
}

int COv4AcView::SaveCurrentRaytraceSettings() {
  COv3Doc* doc = Document();
  if (!doc) return 0;
  // With no render record this does nothing, and the other settings are saved all the same.
  ToneToRecord();
  _OV3_DOCUMENT* core = doc->Data();
  core->reflection_samples = ReflectionSamples();
  core->reflection_jitter = ReflectionJitter();
  core->refraction_samples = RefractionSamples();
  core->refraction_jitter = RefractionJitter();
  core->quality = QualityLevel();
  // The quality's own threshold: the view's sensitivity stays with the view.
  set_aa_params_from_quality(core);
  core->raytrace_flags = RaytraceFlags();
  core->reflection_bounces = MaxReflectionBounces();
  core->refraction_bounces = MaxRefractionBounces();
  core->focal_distance = core_focal_distance(FocalDistance(), doc->Scale());
  core->f_stop = FStop();
  return 1;
}

// The camera of the view's render record: its eye (drawing units), its direction (the record keeps
// the axis from the target to the eye), its across vector when asked, projection and width. They
// are taken before any is set: setting the camera prepares the record again.
// The view's tone settings into its render record.
void COv4AcView::ToneToRecord() {
  _OV3_RENDER_VIEW* record = Data();
  if (!record) return;
  record->indirect = Indirect();
  record->brightness = Brightness();
  record->contrast = Contrast();
  record->tone_operator = ToneOperator();
  record->tone_flags = ToneOperatorFlags();
}

// Shared by the methods that have the host fill the view's record. All the values are copied to
// locals first, because the setters may rewrite the record they come from.
void COv4AcView::TakeRecordCamera(bool across) {
  const _OV3_RENDER_VIEW* record = Data();
  double eye[3], direction[3], across_vector[3];
  for (int a = 0; a < 3; ++a) {
    eye[a] = record->model_eye[a];
    // The record's axis runs from target to eye, so it is negated: (0, 0, 1) becomes a look
    // straight down, (0, 0, -1).
    direction[a] = -record->back[a];
    across_vector[a] = record->across[a];
  }
  const int projection = record->projection;
  // The plane size is in core units, unlike model_eye: 20 with an inverse scale of 0.5 gives a
  // width of 10.
  const double width = record->plane_size[0] * Document()->Data()->inverse_scale;
  SetEyePoint(eye);
  SetViewDirection(direction);
  if (across) SetViewAcrossVector(across_vector);
  SetProjection(projection);
  SetWidth(width);
}

int COv4AcView::SetToCurrentAcadView() {
  const int result = ac_get_current_view(Data());
  // The camera is taken whatever the host answered, so the caller has to look at the result.
  TakeRecordCamera(true);
  return result;
}

int COv4AcView::GetNamedView(const WCHAR* name) {
  _OV3_DOCUMENT* core = Document()->Data();
  if (!core) return 0;
  ac_get_name_view_params(name, core, Data());
  TakeRecordCamera(true);
  return 1;
}

int COv4AcView::SaveToNamedView(const WCHAR* name) {
  _OV3_DOCUMENT* core = Document()->Data();
  if (!core) return 0;
  ac_get_name_view_params(name, core, Data());
  TakeRecordCamera(false);
  return 1;
}

int COv4AcView::GetStoredWalkAboutView() {
  // This pair comes first so that the host can bring the render document up to date before the
  // pointer to it is fetched.
  enter_ov();
  leave_ov();
  _OV3_DOCUMENT* core = Document()->Data();
  if (!ac_is_last_view_present() || !core) return 0;
  // The stored view is the document's first view, not the record behind this object, so the camera
  // is read directly and not through TakeRecordCamera.
  const _OV3_RENDER_VIEW& stored = core->views[0];
  const double direction[3] = {-stored.back[0], -stored.back[1], -stored.back[2]};
  SetEyePoint(stored.model_eye);
  SetViewDirection(direction);
  SetProjection(stored.projection);
  SetWidth(stored.plane_size[0] * core->inverse_scale);
  // The stored view holds a lens length in millimetres, while the view wants a field of view.
  SetFOV(ov_MMtoFOV(stored.lens));
  return 1;
}

int COv4AcView::InitialTarget(double target[3]) {
  _OV3_DOCUMENT* core = Document()->Data();
  if (!ac_is_last_view_present() || !core) return 0;
  // Reads the target of the document's first view, where AcadTarget reads that of this view's own
  // record. When 0 is returned, the caller's array is untouched.
  std::memcpy(target, core->views[0].model_target, 3 * sizeof(double));
  return 1;
}

int COv4AcView::AcadTarget(double target[3]) {
  std::memcpy(target, Data()->model_target, 3 * sizeof(double));
  return 1;
}

int COv4AcView::SetAcadTarget(const double target[3]) {
  _OV3_RENDER_VIEW* record = Data();
  std::memcpy(record->model_target, target, 3 * sizeof(double));
  // The record keeps the target in model and in core coordinates, so the second is worked out
  // again whenever the first changes.
  Document()->ModelToOv(record->model_target, record->target);
  return 1;
}

// The toolkit's view: its life, the camera and the preparation of its core view record, the ray-trace
// settings with starting, following and stopping a trace, tone settings, pixel access and display.
// Image files are in view_files.cpp.
#include "ov3objects/view.h"

#include "ov3/background.h"

#include "core_pending.h"
#include "vectors.h"
#include "ov3/core.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/image_buffer.h"
#include "ov3/light.h"
#include "ov3/display.h"
#include "ov3/memory.h"
#include "ov3/pixel_cache.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/tone.h"
#include "ov3/voxel_grid.h"
#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <win32/gdi.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace {

// Keeps the host's view settings and drives the core's ray tracer with them. Most setters only
// store a value; preparation and the start of a trace copy the values into the core view record
// and the document's core data, build what the tracer needs and hand over a request. A mark on the
// document says whether a trace is running, so views of one document share that state. Starting,
// stopping, changing document and reading pixels depend on this mark. Pixel access and display
// also need the image bit in the view's status, which is cleared at a start and set through
// progress reports.
constexpr double kPi = 3.14159265358979323846;

bool is_zero(const double v[3]) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

// Zero means that no trace is running, and -1 is set by StartRaytracing before preparation begins.
// Other values also count as running. The acquire load pairs with the release store below, so a
// thread that sees a mark also sees what was written before it.
intptr_t thread_mark(const _OV3_DOCUMENT* core) { return __atomic_load_n(&core->raytrace_thread, __ATOMIC_ACQUIRE); }
void set_thread_mark(_OV3_DOCUMENT* core, intptr_t mark) {
  __atomic_store_n(&core->raytrace_thread, mark, __ATOMIC_RELEASE);
}

// Magnification factor of an integer setting: m for m > 0, 1/|m| for m < -1; 0 for 0 and -1.
float magnification_factor(int m) {
  if (m == 0 || m == -1) return 0.0f;
  // A setting of -4 gives 0.25. The callers treat the zero returned above as a refusal and keep
  // their current magnification.
  return m > 0 ? static_cast<float>(m) : 1.0f / static_cast<float>(-m);
}

}  // namespace

// ---- COv3ClippingPlane ------------------------------------------------------------------------------
int COv3ClippingPlane::SetPlaneEquation(const double e[4]) {
  std::memcpy(equation_, e, sizeof(equation_));
  return 1;
}
int COv3ClippingPlane::PlaneEquation(double out[4]) {
  std::memcpy(out, equation_, sizeof(equation_));
  return 1;
}
// Only links the planes: a plane that was next before is neither freed nor kept anywhere.
int COv3ClippingPlane::SetNext(COv3ClippingPlane* next) {
  next_ = next;
  return 1;
}
COv3ClippingPlane* COv3ClippingPlane::Next() { return next_; }

// ---- Life -------------------------------------------------------------------------------------------
COv3View::COv3View(COv3Doc* doc, const WCHAR* name) : doc_(doc) {
  if (name) lstrcpynW(name_, name, 256);
  // The document must not be null, for the view takes its first settings from the document's core
  // data.
  _OV3_DOCUMENT* core = doc->Data();
  raytrace_flags_ = core->raytrace_flags;
  // Mode 2 stands for the document's daylight bit being set and mode 1 for it being clear;
  // StartRaytracing turns the mode back into that bit.
  daylight_mode_ = (core->daylight & 0x2) ? 2 : 1;
  reflection_bounces_ = core->reflection_bounces;
  refraction_bounces_ = core->refraction_bounces;
  record_ = static_cast<_OV3_RENDER_VIEW*>(ov_calloc(1, sizeof(_OV3_RENDER_VIEW)));
  if (!record_) throw std::bad_alloc();
  record_->document = core;
  record_->panorama_h = 2.0 * kPi;
  record_->panorama_v = kPi / 2.0;
  record_->contrast = 0.5f;
  record_->indirect = 1.0f;
  record_->background = 1.0f;
  record_->tone_operator = 1;
  // Only a row above zero is drawn as a progress line, so -1 shows none.
  record_->current_row = -1;
  InitializeCriticalSection(&record_->row_lock);
}

COv3View::~COv3View() {
  // The trace works on the record and the request freed below, so it has to end before anything is
  // released. The document must still be alive here, because both the stop and the clean-up reach
  // its core data.
  StopRaytracing(1);
  RemoveAllClippingPlanes();  // the view owns the planes chained to it
  _OV3_DOCUMENT* core = doc_->Data();
  // The core's progress reports must not reach a view that is gone.
  if (core->host_view == this) core->host_view = nullptr;
  // An environment lit from this view's image forgets it rather than keep a record that is gone.
  if (core->environment.luminance_view == record_) {
    core->environment.luminance_view = nullptr;
    core->env_flags &= ~OV3_ENV_LUMINANCE;
  }
  if (core->reflected_environment.luminance_view == record_) {
    core->reflected_environment.luminance_view = nullptr;
    core->env_flags &= ~OV3_ENV_REFLECTED_LUMINANCE;
  }
  // The calls that release the record's contents need the record itself, so they come before its
  // lock is deleted and its memory is freed.
  ov_free_histogram(record_->histogram);
  record_->histogram = nullptr;
  ov_free_raytrace_buffer(record_);
  ov_term_view(record_);
  DeleteCriticalSection(&record_->row_lock);
  ov_free(record_);
  ov_free(run_);
  delete display_;
  ov_term_pixel_cache(pixel_cache_);
}

int COv3View::AttachDocument(COv3Doc* doc) {
  // Refused while the present document is being traced, because the trace uses this view's record
  // and its document pointer.
  if (!doc || IsRaytracing()) return 0;
  if (doc == doc_) return 1;
  // The old document's progress reports must not reach a view that has left it.
  _OV3_DOCUMENT* old = doc_->Data();
  if (old->host_view == this) old->host_view = nullptr;
  doc_ = doc;
  record_->document = doc->Data();
  return 1;
}

// ---- Camera -----------------------------------------------------------------------------------------
int COv3View::SetEyePoint(const double p[3]) {
  // The eye is kept in model coordinates; PrepView converts it for the record.
  std::memcpy(eye_, p, sizeof(eye_));
  PrepView();
  return 1;
}
int COv3View::EyePoint(double out[3]) {
  std::memcpy(out, eye_, sizeof(eye_));
  return 1;
}
// The direction is stored at unit length, which the target point and the far plane distance rely
// on. A zero vector stays zero.
int COv3View::SetViewDirection(const double d[3]) {
  ov3_store_unit(d, direction_);
  PrepView();
  return 1;
}
int COv3View::ViewDirection(double out[3]) {
  std::memcpy(out, direction_, sizeof(direction_));
  return 1;
}
int COv3View::SetViewAcrossVector(const double a[3]) {
  ov3_store_unit(a, across_);
  PrepView();
  return 1;
}
int COv3View::ViewAcrossVector(double out[3]) {
  std::memcpy(out, across_, sizeof(across_));
  return 1;
}
// The field of view waits in the member until the next PrepView turns it into a lens length.
int COv3View::SetFOV(double fov) {
  fov_ = fov;
  return 1;
}
double COv3View::FOV() { return fov_; }
int COv3View::FOV(double& fov) {
  fov = fov_;
  return 1;
}
int COv3View::SetRotation(double angle) {
  rotation_ = angle;
  return 1;
}
int COv3View::SetRotation(double up[3]) {
  // The caller's array is normalised in place, so it comes back changed.
  ov3_store_unit(up, up);
  double a[3], b[3];
  // The angle is measured against the axes ov_make_axes gives for the prepared back vector, so the
  // view direction has to be set first. PrepView forms up as sin * a + cos * b, and atan2 of the
  // two projections recovers that angle: an up vector equal to a gives a quarter turn.
  ov_make_axes(record_->back, a, b, 1e-9);
  rotation_ = std::atan2(ov3_dot(up, a), ov3_dot(up, b));
  return 1;
}
double COv3View::Rotation() { return rotation_; }
int COv3View::Rotation(double& angle) {
  angle = rotation_;
  return 1;
}
int COv3View::Rotation(double out[3]) {
  // This is the up vector of the last PrepView; an angle set since then does not show yet.
  std::memcpy(out, record_->up, sizeof(record_->up));
  return 1;
}
int COv3View::SetWidth(double width) {
  // The width is held multiplied by the document's scale, and Width() converts it back with the
  // inverse scale.
  width_ = width * doc_->Scale();
  return 1;
}
double COv3View::Width() { return width_ * doc_->Data()->inverse_scale; }
int COv3View::Width(double& width) {
  width = Width();
  return 1;
}
int COv3View::SetNearClippingPlane(double distance) {
  near_ = distance * doc_->Scale();
  return 1;
}
double COv3View::NearClippingPlane() { return near_ * doc_->Data()->inverse_scale; }

// Projects the eight corners of the radiosity box on the view direction and takes the farthest,
// plus a tenth as margin. A farthest corner at 5 gives 5.5; when all corners lie behind the eye,
// the floor of 0.02 gives 0.022. The box is the one PrepDocumentForRaytracing copies before it
// builds the voxel grid.
double COv3View::FarClippingPlane() {
  double eye[3];
  doc_->ModelToOv(eye_, eye);
  double corners[8][3];
  ov_get_bounding_box_points(doc_->Data()->radiosity_box, corners);
  double farthest = 0.02;
  for (const double* c : corners) {
    const double along[3] = {c[0] - eye[0], c[1] - eye[1], c[2] - eye[2]};
    farthest = std::max(farthest, ov3_dot(along, direction_));
  }
  return farthest * 1.1;
}

COv3ClippingPlane* COv3View::ClippingPlanes() { return planes_; }
// The view takes ownership and later deletes the plane, so it must come from new and belong to no
// other chain. Adding the same plane twice would link the chain into a loop.
int COv3View::AddClippingPlane(COv3ClippingPlane* plane) {
  plane->SetNext(planes_);
  planes_ = plane;
  return 1;
}
int COv3View::RemoveAllClippingPlanes() {
  while (planes_) {
    // The link is read before the delete, since it lives in the plane itself.
    COv3ClippingPlane* next = planes_->Next();
    delete planes_;
    planes_ = next;
  }
  return 1;
}
int COv3View::SetComplexProjection(float kind, const float values[4]) {
  complex_kind_ = kind;
  // Null values change the kind alone and keep the four numbers already stored.
  if (values) std::memcpy(complex_values_, values, sizeof(complex_values_));
  return 1;
}
int COv3View::ComplexProjection(float& kind, float values[4]) {
  kind = complex_kind_;
  if (values) std::memcpy(values, complex_values_, sizeof(complex_values_));
  return 1;
}
int COv3View::SetProjection(int projection) {
  projection_ = projection;
  return 1;
}
int COv3View::Projection() { return projection_; }
int COv3View::SetResolution(int width, int height) {
  // The record receives the size only in PrepViewForRaytracing, so changing it here leaves an
  // existing image alone.
  resolution_[0] = width;
  resolution_[1] = height;
  return 1;
}
int COv3View::Resolution(int& width, int& height) {
  width = resolution_[0];
  height = resolution_[1];
  return 1;
}
int COv3View::SetDaylightMode(int mode) {
  daylight_mode_ = mode;
  return 1;
}
int COv3View::DaylightMode() { return daylight_mode_; }

int COv3View::LightProbeProjection(const double dir[3], float& x, float& y) {
  // Both directions of the light probe mapping use the view's current resolution as the image
  // size.
  return ov_hdri_vector_to_pixels(dir, static_cast<float>(resolution_[0]), static_cast<float>(resolution_[1]), &x, &y);
}
int COv3View::LightProbeProjection(float x, float y, double dir[3]) {
  return ov_hdri_pixels_to_vector(x, static_cast<float>(resolution_[0]), y, static_cast<float>(resolution_[1]), dir,
                                  nullptr, nullptr);
}

// ---- Preparation ------------------------------------------------------------------------------------
int COv3View::PrepView() {
  _OV3_RENDER_VIEW* r = record_;
  // The record works in the document's converted coordinates, while the member keeps the caller's
  // model point.
  doc_->ModelToOv(eye_, r->eye);
  for (int a = 0; a < 3; ++a) {
    r->view_dir[a] = direction_[a];
    // The target lies one unit ahead of the eye, as the direction has unit length.
    r->target[a] = r->eye[a] + direction_[a];
    r->back[a] = -direction_[a];
  }
  double u[3], v[3];
  // A given across vector fixes the horizontal axis, and up is back x across: with back (0, 0, 1)
  // and across (1, 0, 0), up is (0, 1, 0). Across must be perpendicular to the direction, for
  // nothing here makes it so. Without one, ov_make_axes chooses the pair from the back vector.
  if (!is_zero(across_)) {
    std::memcpy(u, across_, sizeof(u));
    ov3_cross(r->back, u, v);
  } else {
    ov_make_axes(r->back, u, v, 1e-9);
  }
  if (rotation_ != 0.0) {
    const double c = std::cos(rotation_), s = std::sin(rotation_);
    for (int a = 0; a < 3; ++a) {
      // Both old components are saved first because each new one needs both. A quarter turn makes
      // across the old up reversed, and up the old across.
      const double ua = u[a], va = v[a];
      u[a] = c * ua - s * va;
      v[a] = s * ua + c * va;
    }
  }
  std::memcpy(r->across, u, sizeof(u));
  std::memcpy(r->up, v, sizeof(v));
  if (projection_ != 1) r->lens = ov_FOVtoMM(fov_);
  if (projection_ == 1) {
    r->plane_size[0] = width_;
    // The plane's height follows the image's proportions: a width of 10 at 800 by 400 gives 5.
    // Before the record has a pixel width, the plane is square.
    r->plane_size[1] = r->width > 1e-10 ? width_ * r->height / r->width : width_;
  }
  // The core's progress reports go to the view prepared last for this document.
  doc_->Data()->host_view = this;
  return 1;
}

int COv3View::PrepViewForRaytracing() {
  _OV3_RENDER_VIEW* r = record_;
  ov_set_view_traced_row(r, -1);
  // The pixel size and projection go in before PrepView, which derives the view plane's height
  // from the record's width and height.
  r->width = resolution_[0];
  r->height = resolution_[1];
  r->projection = projection_;
  r->region_factor = complex_kind_;
  std::memcpy(r->region, complex_values_, sizeof(r->region));
  r->near_clip = near_;
  const double scale = doc_->Scale();
  int n = 0;
  // At most eight planes are passed on. New planes stand at the front of the chain, so the ones
  // added earliest drop out when there are more.
  for (COv3ClippingPlane* p = planes_; p && n < 8; p = p->Next(), ++n) {
    p->PlaneEquation(r->clip_planes[n]);
    // Only the distance term has a length in it and takes the scale; the normal stays as given.
    // With a scale of 0.5, a distance term of 4 becomes 2.
    r->clip_planes[n][3] *= scale;
    r->clip_on[n] = 1;
  }
  r->clip_count = n;
  return PrepView();
}

int COv3View::PrepDocumentForRaytracing() {
  // Clears a stop request that an earlier StopRaytracing may have left, which would otherwise
  // carry over into this preparation.
  ov3_request_stop(0);
  if (!PrepViewForRaytracing()) return 0;
  _OV3_DOCUMENT* core = doc_->Data();
  // A failed preparation must remove the running mark, or the document would count as being traced
  // and refuse the next start.
  auto give_up = [core] {
    set_thread_mark(core, 0);
    core->radiosity_thread = 0;
    return 0;
  };
  // The voxel grid depends on the document and not on the camera, so it is kept between traces.
  // The flag goes up only after a successful build; a failed one is tried again at the next start.
  if (!(ov_document_flags(core) & 0x20)) {
    std::memcpy(core->radiosity_box, core->box, sizeof(core->box));
    if (!ov_build_voxel_grid(core)) return give_up();
    ov_document_set_flags(core, 0x20, true);
  }
  // The screen frustum belongs to this camera and resolution, so it is built anew for each trace,
  // after the grid.
  if (!ov_build_screen_frustum(core, record_)) return give_up();
  // The request block is allocated once, refilled for each trace and freed with the view.
  if (!run_) {
    run_ = static_cast<_OV3_RAYTRACE_ARGS*>(ov_calloc(1, sizeof(_OV3_RAYTRACE_ARGS)));
    if (!run_) return give_up();
  }
  return 1;
}

// ---- Ray-trace settings -----------------------------------------------------------------------------
int COv3View::SetQualityLevel(int level) {
  // Out-of-range levels are pulled in, so 0 becomes 1 and 9 becomes 5.
  quality_ = std::clamp(level, 1, 5);
  return 1;
}
int COv3View::QualityLevel() { return quality_; }
int COv3View::SetMaxReflectionBounces(int n) {
  reflection_bounces_ = std::clamp(n, 0, 20);
  return 1;
}
int COv3View::MaxReflectionBounces() { return reflection_bounces_; }
int COv3View::SetMaxRefractionBounces(int n) {
  refraction_bounces_ = std::clamp(n, 0, 20);
  return 1;
}
int COv3View::MaxRefractionBounces() { return refraction_bounces_; }
int COv3View::SetJitter(float jitter) {
  // Written so that a NaN also ends as zero, since the comparison with it is false.
  jitter_ = jitter > 0.0f ? std::min(jitter, 1.0f) : 0.0f;
  return 1;
}
float COv3View::Jitter() { return jitter_; }
int COv3View::SetAntiAliasingSensitivity(float sensitivity) {
  // A negative sensitivity is stored as -1, which asks StartRaytracing to take the default for the
  // current quality level.
  sensitivity_ = sensitivity >= 0.0f ? std::min(sensitivity, 1.0f) : -1.0f;
  return 1;
}
float COv3View::AntiAliasingSensitivity() { return sensitivity_; }
float COv3View::DefaultAntiAliasingSensitivity(int quality) {
  switch (quality) {
    case 1: return 0.0f;
    case 4: return 0.95f;
    case 5: return 1.0f;
    // Covers levels 2 and 3, and also values outside the range that SetQualityLevel keeps.
    default: return 0.9f;
  }
}
int COv3View::SetReflectionSamples(int samples) {
  reflection_samples_ = samples;
  return 1;
}
int COv3View::ReflectionSamples() { return reflection_samples_; }
int COv3View::SetRefractionSamples(int samples) {
  refraction_samples_ = samples;
  return 1;
}
int COv3View::RefractionSamples() { return refraction_samples_; }
int COv3View::SetReflectionJitter(float jitter) {
  reflection_jitter_ = jitter;
  return 1;
}
float COv3View::ReflectionJitter() { return reflection_jitter_; }
int COv3View::SetRefractionJitter(float jitter) {
  refraction_jitter_ = jitter;
  return 1;
}
float COv3View::RefractionJitter() { return refraction_jitter_; }
int COv3View::SetRaytraceFlags(int flags) {
  raytrace_flags_ = flags;
  return 1;
}
int COv3View::RaytraceFlags() { return raytrace_flags_; }
// A nonzero clear removes the bits and zero adds them. The on/off setters below therefore pass
// !on: switching depth of field on calls this with 0x80 and 0.
int COv3View::SetRaytraceFlagBits(int bits, int clear) {
  if (clear) raytrace_flags_ &= ~bits;
  else raytrace_flags_ |= bits;
  return 1;
}
int COv3View::SetDepthOfField(int on) { return SetRaytraceFlagBits(0x80, !on); }
int COv3View::DepthOfField() { return (raytrace_flags_ & 0x80) ? 1 : 0; }
int COv3View::SetMaterialIdBuffer(int on) { return SetRaytraceFlagBits(0x8000, !on); }
int COv3View::MaterialIdBuffer() { return (raytrace_flags_ & 0x8000) ? 1 : 0; }
int COv3View::SetDistanceBuffer(int on) { return SetRaytraceFlagBits(0x10000, !on); }
int COv3View::DistanceBuffer() { return (raytrace_flags_ & 0x10000) ? 1 : 0; }
int COv3View::SetFocalDistance(double distance) {
  focal_distance_ = distance;
  return 1;
}
double COv3View::FocalDistance() { return focal_distance_; }
int COv3View::SetFStop(float fStop) {
  f_stop_ = fStop;
  return 1;
}
float COv3View::FStop() { return f_stop_; }

// ---- Ray tracing ------------------------------------------------------------------------------------
int COv3View::StartRaytracing(OV3_RAYTRACE_PROGRESS progress, void* user, int useRegion, double region[2][2]) {
  COv3Toolkit* toolkit = ov3_toolkit();
  // With a toolkit present, its own answer decides instead of this document's, and a running
  // radiosity calculation also blocks the start.
  if ((toolkit ? toolkit->IsRaytracing() : doc_->IsRaytracing()) || doc_->IsCalculatingRadiosity()) return 0;
  _OV3_DOCUMENT* core = doc_->Data();

  // The cached colours belong to the previous image.
  FreePixelCache();
  // The image bit is dropped in both the view and the document, so the old picture is not offered
  // as the new one. RaytraceProgress sets the view's bit again once the core has set its own.
  __atomic_fetch_and(&status_, ~0x1, __ATOMIC_ACQ_REL);
  core->raytrace_status &= ~0x1;
  core->raytrace_pause = 0;
  core->radiosity_pause = 0;
  // The mark goes up before the long preparation, so IsRaytracing already answers yes and
  // StopRaytracing knows to ask the preparation to stop.
  set_thread_mark(core, -1);
  SetRaytraceProgress(progress, user);

  core->current_view = 1;
  // The light list starts empty for each trace and is refilled below from the lights that are on
  // at that moment.
  core->lights = nullptr;
  core->light_count = 0;

  const bool daylight =
      core->render_method != 1 ? daylight_mode_ == 2 : doc_->RadiosityDaylightMode() == 2;
  if (daylight) core->daylight |= 0x2;
  else core->daylight &= ~0x2;

  // The record takes the tone settings now because workers read it during the trace; values that
  // were only stored in the view reach it here.
  record_->tone_operator = tone_operator_;
  record_->tone_flags = tone_flags_;
  record_->brightness = brightness_;
  record_->contrast = contrast_;
  record_->indirect = indirect_;
  record_->background = background_;

  core->reflection_samples = reflection_samples_;
  core->reflection_jitter = reflection_jitter_;
  core->refraction_samples = refraction_samples_;
  core->refraction_jitter = refraction_jitter_;
  core->quality = quality_;
  core->jitter = jitter_;
  // A stored -1 is resolved here: quality 3 gives 0.9 and quality 5 gives 1.0.
  core->sensitivity = sensitivity_ >= 0.0f ? sensitivity_ : DefaultAntiAliasingSensitivity(quality_);
  __atomic_fetch_or(&status_, 0x4, __ATOMIC_ACQ_REL);
  core->raytrace_flags = raytrace_flags_;

  // The raytrace flags and quality are already in the core data when preparation starts. A failure
  // clears the mark so that a later start is not refused.
  if (!PrepDocumentForRaytracing()) {
    set_thread_mark(core, 0);
    return 0;
  }

  core->total_area = core->area_a;
  core->reflection_bounces = reflection_bounces_;
  core->refraction_bounces = refraction_bounces_;
  core->focal_distance = focal_distance_ > 0.0 ? focal_distance_ * core->scale : 3.0 / core->scale;
  core->f_stop = f_stop_;
  ov_set_sun_and_sky(core);

  // Must follow both the preparation, which allocates the request, and the bounce limits above,
  // which the request copies from the core data.
  FillRaytraceRequest(useRegion, region);

  for (COv3Light* light = doc_->LightList(); light; light = light->Next()) {
    auto* record = static_cast<_OV3_LIGHT*>(light->Data());
    // Lights that are switched off, or that have no core record, take no part in the trace.
    if (!light->On() || !record) continue;
    // A plain light (one of a kind the document did not know) has no emitter set up: the tracer
    // would call its missing sampler. Folders are walked through, never sampled.
    if (!record->Sample && record->Type != OV3_LIGHT_FOLDER) continue;
    // Only a light that was really inserted is counted.
    if (ov_insert_light_source_ex(&core->lights, record, core) > 0) ++core->light_count;
  }

  ov_set_source_initial_luminance(core->group_a.prims);
  const int result = ov_raytrace(run_);
  // On a positive result the mark stays, because the trace is now under way. Any other result
  // means that nothing runs, and the mark is cleared below.
  if (result > 0) return result;
  set_thread_mark(core, 0);
  return result;
}

void COv3View::FillRaytraceRequest(int useRegion, const double region[2][2]) {
  _OV3_DOCUMENT* core = doc_->Data();
  // The block is reused, so zeroing it removes the region and its flag from an earlier trace.
  std::memset(run_, 0, sizeof(*run_));
  run_->kind = 1;
  run_->document = core;
  run_->view = record_;
  run_->bounces[0] = core->reflection_bounces;
  run_->bounces[1] = core->refraction_bounces;
  if (useRegion) {
    // The two corner pairs are laid out flat: {{1, 2}, {6, 8}} becomes 1, 2, 6, 8. Without the
    // flag the region stays zero and the array argument is not read.
    run_->flags |= OV3_RT_REGION;
    run_->region[0] = region[0][0];
    run_->region[1] = region[0][1];
    run_->region[2] = region[1][0];
    run_->region[3] = region[1][1];
  }
}

void COv3View::FreePixelCache() {
  ov_term_pixel_cache(pixel_cache_);
  // Cleared so that GetImagePixel makes a new cache when it next needs one, and the destructor
  // does not release this one again.
  pixel_cache_ = nullptr;
}

void COv3View::SetRaytraceProgress(OV3_RAYTRACE_PROGRESS progress, void* user) {
  progress_ = progress;
  progress_user_ = user;
}

int COv3View::StopRaytracing(int wait) {
  _OV3_DOCUMENT* core = doc_->Data();
  // Zero is returned when there was nothing to stop. Otherwise the result is 1, which without wait
  // only says that the stop was asked for, not that the trace has ended.
  intptr_t mark = thread_mark(core);
  if (!mark) return 0;
  __atomic_store_n(&core->raytrace_pause, 1, __ATOMIC_RELEASE);
  // A mark of -1 means that preparation has not yet handed over to the trace, so the stop request
  // is raised as well as the pause flag.
  if (mark == -1) ov3_request_stop(1);
  if (!wait) return 1;
  for (;;) {
    MSG message;
    // Messages of this thread are handled during the wait, so its windows stay responsive. Their
    // handlers can therefore run, and call into the view, before this returns.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    mark = thread_mark(core);
    // A mark still at -1 does not hold the caller by itself: the wait also ends when
    // is_preprocessing reports that no preparation is active.
    if (!mark || (mark == -1 && !is_preprocessing())) break;
    std::this_thread::yield();
  }
  return 1;
}

// The mark belongs to the document, so this also answers 1 when another view of the same document
// is being traced.
int COv3View::IsRaytracing() { return doc_->Data() && thread_mark(doc_->Data()) != 0 ? 1 : 0; }
int COv3View::RaytraceImageExists() { return RaytraceStatus() & 0x1; }
// The core's threads set the image bit while the trace runs: the word is read and written whole.
int COv3View::SetRaytraceStatus(int status) {
  __atomic_store_n(&status_, status, __ATOMIC_RELEASE);
  return 1;
}
int COv3View::RaytraceStatus() { return __atomic_load_n(&status_, __ATOMIC_ACQUIRE); }

int COv3View::RaytraceStats(_OV3_RT_STATS* stats) {
  // The figures are zeroed first, so a caller that ignores a failure reads zeros.
  std::memset(stats, 0, sizeof(*stats));
  if (!record_) return 0;
  std::memcpy(stats->rays, record_->ray_stats, sizeof(stats->rays));
  stats->frustum_bytes = ov_get_screen_frustum_allocation(record_);
  return 1;
}

int COv3View::RaytraceProgress(int stage, float fraction, int markProgress) {
  // The image bit is taken over only when the core's own status already has it, and the atomic OR
  // leaves the view's other status bits alone.
  if (markProgress && (__atomic_load_n(&doc_->Data()->raytrace_status, __ATOMIC_ACQUIRE) & 0x1))
    __atomic_fetch_or(&status_, 0x1, __ATOMIC_ACQ_REL);
  // Without a callback the answer is 1, the same as a callback that returns 1.
  return progress_ ? progress_(stage, fraction, progress_user_) : 1;
}

// ---- Tone -------------------------------------------------------------------------------------------
int COv3View::Retone() {
  // Cached display colours were evaluated with the old settings.
  ov_term_pixel_cache(pixel_cache_);
  pixel_cache_ = nullptr;
  // Without an image there is nothing to evaluate again. The setters ignore this result, since
  // their values are already stored for the next trace.
  if (!(__atomic_load_n(&doc_->Data()->raytrace_status, __ATOMIC_ACQUIRE) & 0x1)) return 0;
  ov_modify_histogram(record_);
  const double world = record_->world_luminance;
  // Equals world / 10^brightness: a world luminance of 100 with brightness 1 adapts to 10, and
  // with brightness -1 to 1000. Zero is handled apart because its logarithm is not finite.
  record_->adaptation_luminance = world != 0.0 ? std::pow(10.0, std::log10(world) - brightness_) : 0.0;
  ov_get_raytrace_tone_op_from_world_lum(record_);
  return 1;
}

int COv3View::SetToneOperator(int op) {
  if (!record_) return 0;
  tone_operator_ = op;
  record_->tone_operator = op;
  return 1;
}
int COv3View::ToneOperator() { return tone_operator_; }
int COv3View::SetBrightness(float brightness) {
  // The clamped value goes to the view and the record before Retone, which computes the adaptation
  // luminance from it. Contrast, indirect and background follow the same order.
  brightness_ = std::clamp(brightness, -5.0f, 5.0f);
  record_->brightness = brightness_;
  Retone();
  return 1;
}
float COv3View::Brightness() { return brightness_; }
int COv3View::SetContrast(float contrast) {
  // The limits keep the contrast strictly between 0 and 1.
  contrast_ = std::clamp(contrast, 0.001f, 0.999f);
  record_->contrast = contrast_;
  Retone();
  return 1;
}
float COv3View::Contrast() { return contrast_; }
int COv3View::SetIndirect(float indirect) {
  indirect_ = std::clamp(indirect, 0.0f, 4.0f);
  record_->indirect = indirect_;
  Retone();
  return 1;
}
float COv3View::Indirect() { return indirect_; }
int COv3View::SetBackground(float background) {
  background_ = std::clamp(background, 0.0f, 4.0f);
  record_->background = background_;
  Retone();
  return 1;
}
float COv3View::Background() { return background_; }
int COv3View::SetToneOperatorLocked(int locked) {
  if (locked) tone_flags_ |= 0x1;
  else tone_flags_ &= ~0x1;
  record_->tone_flags = tone_flags_;
  return 1;
}
int COv3View::ToneOperatorLocked() { return tone_flags_ & 0x1; }
int COv3View::SetToneOperatorFlags(int flags) {
  // Stored in the view only; the record takes the flags at the next start, or at the next display
  // while no trace runs.
  tone_flags_ = flags;
  return 1;
}

// ---- Magnification and scrolling --------------------------------------------------------------------
int COv3View::SetMagnification(int m) {
  const float f = magnification_factor(m);
  if (f == 0.0f) return 0;
  magnification_ = f;
  return 1;
}
int COv3View::MagnifyImage(int m) {
  const float f = magnification_factor(m);
  if (f == 0.0f) return 0;
  // Steps multiply: 2 followed by -4 gives 2 * 0.25 = 0.5.
  magnification_ *= f;
  return 1;
}
int COv3View::Magnification() {
  if (magnification_ >= 1.0f) return static_cast<int>(magnification_);
  // Turns a reduction back into its negative setting. The cast cuts toward zero, so the 0.5 rounds
  // to the nearest whole number: 0.25 gives -4.5 and then -4. The factor cannot be zero through
  // the setters, which refuse a zero factor.
  return static_cast<int>(-1.0 / magnification_ - 0.5);
}
int COv3View::SetOffset(float x, float y) {
  offset_[0] = x;
  offset_[1] = y;
  return 1;
}
int COv3View::Offset(float& x, float& y) {
  x = offset_[0];
  y = offset_[1];
  return 1;
}
int COv3View::ScrollRight(float d) {
  offset_[0] += d;
  return 1;
}
int COv3View::ScrollLeft(float d) {
  offset_[0] -= d;
  return 1;
}
int COv3View::ScrollUp(float d) {
  offset_[1] += d;
  return 1;
}
int COv3View::ScrollDown(float d) {
  offset_[1] -= d;
  return 1;
}

// ---- Image access -----------------------------------------------------------------------------------
int COv3View::GetImageInfo() {
  const _OV3_IMAGE_BUFFER* image = record_->image;
  // -1 means no image, which keeps it apart from 0, a display image without extra planes.
  if (!(RaytraceStatus() & 0x1) || !image) return -1;
  // Bit 0x400 is added to the plane flags for an image that is not of the display kind.
  return image->plane_flags | (image->kind != OV3_IMAGE_DISPLAY ? 0x400 : 0);
}

int COv3View::GetImagePixelSize() {
  const int info = GetImageInfo();
  if (info < 0) return -1;
  // Four bytes are the base, and the rest is added from the information bits. A non-display image
  // with alpha and distance planes comes to 4 + 1 + 4 + 4 = 13.
  int size = 4;
  if (info & 0x400) size += 1;
  if (info & OV3_IMAGE_ALPHA_PLANE) size += 4;
  if (info & OV3_IMAGE_MATERIAL_PLANE) size += 2;
  if (info & OV3_IMAGE_DISTANCE_PLANE) size += 4;
  return size;
}

int COv3View::GetImagePixel(int x, int y, float rgb[3], float* alpha, float a[3], float b[3], float* distance,
                            unsigned short* materialId) {
  _OV3_IMAGE_BUFFER* image = record_->image;
  // Pixels are refused while a trace runs on the document, even if the image bit is already set.
  if (!(RaytraceStatus() & 0x1) || IsRaytracing() || !image) return 0;
  // The cache is made on first use and serves later reads until Retone or a new trace drops it.
  if (!pixel_cache_) pixel_cache_ = ov_init_pixel_cache();
  _OV3_PIXEL_POINTERS at{};
  const BYTE* pixel = ov_image_buffer_pixel_ex(image, x, y, &at);
  // A position without a pixel fails before any output is written.
  if (!pixel) return 0;
  _OV3_PIXEL_COMPONENTS c{};
  ov_unpack_internal_pixel(image, pixel, &c, 0);
  if (alpha) {
    if ((image->plane_flags & OV3_IMAGE_ALPHA_PLANE) && at.alpha) {
      // The plane stores the reverse of alpha: 0 gives 1, 51 gives 0.8 and 255 gives 0. An image
      // without the plane counts as fully opaque.
      const float v = 1.0f - *at.alpha / 255.0f;
      *alpha = v < 1e-10f ? 0.0f : std::min(v, 1.0f);
    } else {
      *alpha = 1.0f;
    }
  }
  // A stored -1 is passed on unscaled as a marker, and other distances are divided by the
  // document's scale. An image without the plane gives 0.
  if (distance) {
    if ((image->plane_flags & OV3_IMAGE_DISTANCE_PLANE) && at.distance)
      *distance = *at.distance == -1.0f ? -1.0f : static_cast<float>(*at.distance / doc_->Scale());
    else
      *distance = 0.0f;
  }
  if (materialId)
    *materialId = (image->plane_flags & OV3_IMAGE_MATERIAL_PLANE) && at.material_id ? *at.material_id : 0;
  // A display image has only its finished colour, so the two parts are reported as zero. Other
  // images keep surface and background parts, and their colour is worked out through the record's
  // tone settings and the cache.
  if (image->kind == OV3_IMAGE_DISPLAY) {
    if (rgb) std::memcpy(rgb, c.display, 3 * sizeof(float));
    if (a) std::fill(a, a + 3, 0.0f);
    if (b) std::fill(b, b + 3, 0.0f);
  } else {
    if (a) std::memcpy(a, c.surface, 3 * sizeof(float));
    if (b) std::memcpy(b, c.background, 3 * sizeof(float));
    if (rgb) ov_get_pixel_rgb(record_, pixel_cache_, pixel, &c, rgb);
  }
  return 1;
}

// Nothing is written into the image here, so nothing is reported as written.
int COv3View::SetImagePixel(int, int, float*, float*, float*, float*, float*, unsigned short*) { return 0; }

int COv3View::GetImageDistanceMinMax(float& min, float& max) {
  // The starting values lie beyond ordinary distances so that the first pixel replaces both. They
  // remain in the outputs when the next test refuses, so the result must be checked before they
  // are used.
  min = 1e12f;
  max = -1e15f;
  if (!(RaytraceStatus() & 0x1) || IsRaytracing() || !DistanceBuffer()) return 0;
  bool found = false;
  for (int y = 0; y < resolution_[1]; ++y)
    for (int x = 0; x < resolution_[0]; ++x) {
      float d;
      // Negative distances include the -1 marker and must not become the minimum.
      if (!GetImagePixel(x, y, nullptr, nullptr, nullptr, nullptr, &d, nullptr) || d < 0.0f) continue;
      min = std::min(min, d);
      max = std::max(max, d);
      found = true;
    }
  if (found) return 1;
  // The image was walked but had no usable distance, so both ends are reported as zero with a
  // failing result.
  min = max = 0.0f;
  return 0;
}

// ---- Display ----------------------------------------------------------------------------------------
int COv3View::DisplayRaytracingInDibSection(HBITMAP, void* bits, int width, int height, int lineBytes,
                                            int bitsPerPixel, int progressLine) {
  _OV3_IMAGE_BUFFER* image = record_->image;
  if (!(RaytraceStatus() & 0x1) || !image || !image->pixels || !bits) return 0;
  // The tone operator was given to the record when the trace started, and the trace's workers read it
  // while they run: the record takes the view's settings only between traces. The magnification is
  // the walk's own and reaches the record only when it changed.
  if (!IsRaytracing()) {
    if (record_->tone_operator != tone_operator_) record_->tone_operator = tone_operator_;
    if (record_->tone_flags != tone_flags_) record_->tone_flags = tone_flags_;
  }
  const double m = magnification_;
  if (record_->magnification != m) {
    // The inverse is kept beside the magnification, and both change together.
    record_->magnification = m;
    record_->inverse_magnification = 1.0 / m;
  }

  _OV3_IMAGE_DISPLAY d{};
  d.source = image->pixels;
  d.bits = static_cast<BYTE*>(bits);
  d.image_width = image->width;
  d.image_height = image->height;
  d.display_width = width;
  d.display_height = height;
  d.dib_row_length = lineBytes;
  d.dib_depth = bitsPerPixel;
  // Depths 15 and 24 both use three bytes per pixel, matching the 24-bit bitmap that
  // COv3DibSection makes for either.
  d.dest_bytes = bitsPerPixel <= 8 ? 1 : 3;
  d.magnification = m;
  d.inverse_magnification = 1.0 / m;
  // The offset moves the image point shown at the bitmap's centre, in image pixels.
  d.center[0] = 0.5 + (image->width > 0 ? offset_[0] / image->width : 0.0);
  // With an image height of 400, an offset of 40 moves the centre from 0.5 to 0.6. An image
  // without height keeps 0.5 and avoids the division.
  d.center[1] = 0.5 + (image->height > 0 ? offset_[1] / image->height : 0.0);
  if (m >= 1.0) {
    d.source_steps[0] = 1;
    d.source_steps[1] = 2;
    d.source_steps[2] = 4;
    // Holds the extra copies of each pixel: magnification 3 repeats a pixel twice more, in both
    // directions.
    d.replicate[0] = d.replicate[1] = static_cast<int>(m) - 1;
  } else {
    // The 0.01 absorbs float rounding: one third stored as a float gives an inverse just below 3,
    // which floor alone would turn into 2. A magnification of 0.25 gives steps of 4, 8 and 16.
    const int s = static_cast<int>(std::floor(1.0 / m + 0.01));
    d.source_steps[0] = s;
    d.source_steps[1] = 2 * s;
    d.source_steps[2] = 4 * s;
  }
  // The counters include the first copy, so they start one above the replicate count; when
  // reducing, that makes them 1.
  d.replicate_counter[0] = d.replicate[0] + 1;
  d.replicate_counter[1] = d.replicate[1] + 1;
  d.next_pixel = next_raytrace_pixel;
  d.set_scanline = set_raytrace_scanline;
  d.get_pixel = get_raytrace_pixel;
  d.black_pixel = raytrace_black_pixel;
  d.view = record_;
  ov_display_image(&d);

  if (progressLine) {
    // The row is read under the record's row lock because a trace may be running while the image
    // is drawn.
    EnterCriticalSection(&record_->row_lock);
    const int row = record_->current_row;
    if (row > 0) {
      const int image_xy[2] = {0, row};
      int display_xy[2];
      // Uses the same display data as the image above, so the line follows the current
      // magnification and offset.
      image_pixel_to_display_pixel(&d, image_xy, display_xy);
      // The first and last bitmap rows, and anything outside them, are left out, which keeps the
      // write inside the buffer.
      if (display_xy[1] > 0 && display_xy[1] < height - 1)
        std::memset(d.bits + static_cast<size_t>(display_xy[1]) * lineBytes, 0, lineBytes);
    }
    LeaveCriticalSection(&record_->row_lock);
  }
  return 1;
}

int COv3View::DisplayRaytracingInDibSection(COv3DibSection* dib, int progressLine) {
  // The section's type is passed as the bit depth, so a value of 15 arrives here for a 24-bit
  // bitmap.
  return DisplayRaytracingInDibSection(dib->hDibSection(), dib->Bits(), dib->Width(), dib->Height(), dib->Linelen(),
                                       dib->Type(), progressLine);
}

int COv3View::DisplayRaytracingInWindow(HWND window) {
  if (!(RaytraceStatus() & 0x1) || !record_->image) return 0;
  window_ = window;
  RECT client{};
  GetClientRect(window, &client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  // The bitmap is kept between calls and made again only when the client area has another size;
  // depth -1 lets it follow the screen.
  if (!display_ || display_->Width() != w || display_->Height() != h) {
    delete display_;
    display_ = new COv3DibSection(w, h, -1);
  }
  DisplayRaytracingInDibSection(display_, 1);
  HDC dc = GetDC(window);
  HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr);
  HPALETTE old_palette = nullptr;
  // The palette has to be selected and realised before the copy, so that the colours are matched
  // through it.
  if (palette) {
    old_palette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old_bitmap = SelectObject(memory, display_->hDibSection());
  BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  // The old bitmap goes back before the memory context is deleted, which leaves the view's bitmap
  // free for the next call or for deletion.
  SelectObject(memory, old_bitmap);
  DeleteDC(memory);
  // The window's previous palette is restored before its context is released.
  if (palette) SelectPalette(dc, old_palette, FALSE);
  ReleaseDC(window, dc);
  return 1;
}

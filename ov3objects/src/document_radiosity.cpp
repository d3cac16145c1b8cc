// The document's radiosity side: starting, continuing and pausing the core's solution on its
// threads, the progress record of the program's callback, the radiosity settings, the statistics,
// the display of a solution, and the toolkit's solution container (settings, lights and entities,
// each written by its own class).
#include "ov3objects/document.h"

#include "ov3/background.h"
#include "ov3/bitmap.h"
#include "ov3/camera.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/prim.h"
#include "ov3/rad_vertex_lock.h"
#include "ov3/radiosity.h"
#include "ov3/radiosity_file.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/tone.h"
#include "ov3/voxel_grid.h"
#include "ov3objects/entity.h"
#include "ov3objects/light.h"
#include "ov3objects/mesh.h"
#include "ov3objects/plant.h"
#include "ov3objects/radiosity_display.h"
#include "ov3objects/rpc.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"
#include "whole_blocks.h"

#include <win32/user.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int kVoxelGridBuilt = 0x20;
constexpr int kDaylightBit = 0x4;
// Kept in radiosity_thread while a solution is being set up and no solver thread has taken the
// field over. Zero means idle, so every nonzero value, this one included, counts as busy in
// PauseRadiosity.
constexpr intptr_t kStarting = -1;
// 12 MiB (12 * 1024 * 1024), allocated once per container and reused for the settings, each light
// and each entity.
constexpr int kWriteBufferBytes = 12582912;
constexpr UINT kSolutionFailed = WM_APP + 0x126;
constexpr int kMaxSectionName = 255;
// No section of a container comes near this; a larger size is a damaged file.
constexpr int64_t kMaxSectionBytes = int64_t(1) << 30;

// The mark is a plain integer in the core document that other threads may read meanwhile, so it is
// touched only through atomic_ref here.
void set_thread_mark(_OV3_DOCUMENT* core, intptr_t mark) { std::atomic_ref<intptr_t>(core->radiosity_thread).store(mark); }
intptr_t thread_mark(_OV3_DOCUMENT* core) { return std::atomic_ref<intptr_t>(core->radiosity_thread).load(); }

// PauseRadiosity leaves its request set, so it has to be cleared before the next run or grid
// build, which would otherwise meet the old request.
void clear_pause_requests(_OV3_DOCUMENT* core) {
  std::atomic_ref<int>(core->raytrace_pause).store(0);
  std::atomic_ref<int>(core->radiosity_pause).store(0);
}

// Takes messages until the calling thread's queue is empty and never blocks. Dispatching runs
// window procedures in the middle of the caller's work, so the caller must expect its own
// program's handlers to run here.
void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK radiosity_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kSolutionFailed) {
    // The user data is null until make_radiosity_window has stored the document, so a message that
    // comes earlier finds no document and is dropped.
    if (auto* doc = reinterpret_cast<COv3Doc*>(GetWindowLongPtrW(window, GWLP_USERDATA))) doc->RemoveFailedSolution();
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

const WCHAR kWindowClass[] = u"OV3DocRadiosity";

// A message-only window: it is never shown and serves as a mailbox bound to the thread that
// creates it. The function-local static registers the class once, however many documents make a
// window.
HWND make_radiosity_window(COv3Doc* doc) {
  static const ATOM registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = radiosity_window_proc;
    wc.lpszClassName = kWindowClass;
    return RegisterClassW(&wc);
  }();
  (void)registered;
  HWND window = CreateWindowExW(0, kWindowClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(doc));
  return window;
}

// ---- container files ----
struct LightName {
  int kind;
  const WCHAR* name;
};
// The first row doubles as the fallback of light_section_name, so the unknown kind has to stay in
// front.
const LightName kLightNames[] = {{OV3_KIND_UNKNOWN, u"* UNKNOWN *"},   {OV3_KIND_POINT, u"* POINT *"},
                                 {OV3_KIND_SPOT, u"* SPOT *"},         {OV3_KIND_RECTANGULAR, u"* RECT *"},
                                 {OV3_KIND_LINEAR, u"* LINEAR *"},     {OV3_KIND_PARALLEL, u"* PARALLEL *"},
                                 {OV3_KIND_GONIOMETRIC, u"* GONIO *"}, {OV3_KIND_DAYLIGHT, u"* DAYLIGHT *"}};

// Kinds without a name of their own (a luminaire folder) go under the unknown name, which the
// reader turns into a plain light.
const WCHAR* light_section_name(int kind) {
  for (const LightName& n : kLightNames)
    if (n.kind == kind) return n.name;
  return kLightNames[0].name;
}

// Counts the bytes written, which gives the file offset of each section without asking the system.
// The count is only an offset while writing runs straight on; after a seek it no longer matches.
struct OutFile {
  HANDLE handle;
  int64_t position = 0;
  bool put(const void* data, int64_t size) {
    if (!ov3_write_whole(handle, data, size)) return false;
    position += std::max<int64_t>(size, 0);
    return true;
  }
  bool i32(int32_t v) { return put(&v, 4); }
  // Writes the terminator too, since the reader finds the end of a name by it: "* STOP *" has 8
  // characters and takes 18 bytes.
  bool name(const WCHAR* text) {
    int n = 0;
    while (text[n]) ++n;
    return put(text, int64_t(n + 1) * 2);
  }
};

// Keeps its own copy of the file position and refuses any read or skip past the size taken at
// opening. Every length from the file is therefore tested against left() before it is used.
struct InFile {
  HANDLE handle;
  int64_t position = 0;
  int64_t size = 0;
  int64_t left() const { return size - position; }
  bool get(void* out, int64_t n) {
    if (n < 0 || n > left() || !ov3_read_whole(handle, out, n)) return false;
    position += n;
    return true;
  }
  // Seeks to an absolute position. SetFilePointerEx accepts a target beyond the end of a file, so
  // the range is tested first.
  bool skip(int64_t n) {
    if (n < 0 || n > left()) return false;
    LARGE_INTEGER to;
    to.QuadPart = position + n;
    if (!SetFilePointerEx(handle, to, nullptr, FILE_BEGIN)) return false;
    position += n;
    return true;
  }
  bool i32(int32_t& v) { return get(&v, 4); }
  // A UTF-16 name of at most 255 characters with its terminator.
  bool name(std::u16string& out) {
    out.clear();
    for (;;) {
      WCHAR c;
      if (!get(&c, 2)) return false;
      if (!c) return true;
      // Tested only after a character that is not the terminator: a name of 255 characters passes,
      // a 256th character fails it.
      if (static_cast<int>(out.size()) >= kMaxSectionName) return false;
      out.push_back(c);
    }
  }
  // A size word and the block behind it in the core's heap; the size is checked against the rest of
  // the file before anything is allocated for it.
  enum Block { kOk, kDamaged, kNoMemory };
  // On kOk the caller owns the block and frees it with ov_free; on the other results data is null.
  // The size word has been consumed even when the block behind it is refused.
  Block block(int32_t& n, void*& data) {
    data = nullptr;
    if (!i32(n) || n < 0 || n > left() || n > kMaxSectionBytes) return kDamaged;
    // At least one byte is asked for, so that an empty block is not confused with a failed
    // allocation.
    data = ov_malloc(std::max(n, 1));
    if (!data) return kNoMemory;
    if (!get(data, n)) {
      ov_free(data);
      data = nullptr;
      return kDamaged;
    }
    return kOk;
  }
};

// Owns a block read by InFile::block until the end of its scope, so each break and return in the
// reading loops frees it.
struct CoreBlock {
  void* p = nullptr;
  ~CoreBlock() { ov_free(p); }
};

std::u16string widen(const char* text) {
  std::u16string out;
  // The cast keeps bytes above 127 from being sign-extended: 0xE9 becomes U+00E9, not U+FFE9. A
  // null text gives an empty name.
  for (; text && *text; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

// A linear light and a cylindrical one share their section and their core codes; the stored area
// tells them apart (pi r^2 L for the linear light, 2 L r^2 for the cylindrical one).
bool stored_as_cylindrical(COv3Light* light) {
  const auto* record = static_cast<const _OV3_LIGHT*>(light->Data());
  const double rr_l = double(record->Radius) * record->Radius * record->Length;
  // Written as a negated comparison so that a NaN counts as linear too, like a zero radius or
  // length, where both formulas give zero and nothing can be told apart.
  if (!(rr_l > 0.0)) return false;
  const double area = record->Area;
  // The nearer formula wins. With radius 1 and length 2 the areas are 6.28 for linear and 4 for
  // cylindrical, so a stored 4.0 differs by 0 and 2.28 and is taken as cylindrical.
  return std::fabs(area - 2.0 * rr_l) < std::fabs(area - 3.14159265358979323846 * rr_l);
}

// Never returns a cylindrical light: its name is the linear one, and ReadContainer exchanges the
// object once the stored area is known. A name not in the list gives the plain light.
COv3Light* make_light(COv3Doc* doc, const std::u16string& name) {
  if (name == u"* POINT *") return new COv3PointLight(doc, 1);
  if (name == u"* SPOT *") return new COv3SpotLight(doc, 1);
  if (name == u"* RECT *") return new COv3RectangularLight(doc, 1);
  if (name == u"* LINEAR *") return new COv3LinearLight(doc, 1);
  if (name == u"* PARALLEL *") return new COv3ParallelLight(doc, 1);
  if (name == u"* GONIO *") return new COv3GoniometricLight(doc, 1);
  if (name == u"* DAYLIGHT *") return new COv3DaylightSource(doc, 1);
  return new COv3Light(doc, 1);
}

// The triangles of a scan go to the caller's function; the scan passes only an integer along.
thread_local OV3_RAD_TRIANGLE_FN t_triangle = nullptr;
// Thread-local, so scans on two threads keep separate targets; in return the scan must call
// scan_triangle on the thread that set them.
thread_local void* t_triangle_user = nullptr;
thread_local COv3RadiosityDisplay* t_display = nullptr;

// Receives each polygon of ov_rmesh_scan and passes it to the display if one is set, otherwise to
// the caller's function. Polygons with fewer than three vertices are dropped.
void scan_triangle(_OV3_SCAN_POLYGON* polygon) {
  if (polygon->count < 3) return;
  double v[3][3];
  float c[3][3];
  for (int i = 0; i < 3; ++i) {
    std::memcpy(v[i], polygon->vertex[i].position, sizeof v[i]);
    std::memcpy(c[i], polygon->vertex[i].color, sizeof c[i]);
  }
  if (t_display) t_display->DisplayTriangle(v, c);
  else if (t_triangle) t_triangle(v, c, t_triangle_user);
}

}  // namespace

// ---- Callback ---------------------------------------------------------------------------------------
int COv3Doc::SetRadiosityCallback(OV3_RADIOSITY_CALLBACK callback, void* user) {
  rad_callback_ = callback;
  rad_user_ = user;
  return 1;
}

// Without a callback the answer is 1, the same as a callback that lets the work go on; otherwise
// the callback's own value is returned.
int COv3Doc::RadiosityCallback(int code, float fraction) {
  if (!rad_callback_) return 1;
  // A bound core document's scene is its owner's: a failed solution leaves it in place.
  if (code == -2 && owns_core_) {
    // The scene goes on the thread that started the solution: the solver's thread only reports.
    if (rad_window_ && GetWindowThreadProcessId(rad_window_, nullptr) != GetCurrentThreadId())
      PostMessageW(rad_window_, kSolutionFailed, 0, 0);
    else RemoveFailedSolution();
  }
  _OV3_RAD_CB_INFO info{};
  info.code = code;
  info.phase = core_->rad_phase;
  info.steps_done = core_->radiosity_step;
  info.steps_total = rad_run_ ? rad_run_->steps : 0;
  info.fraction = fraction;
  info.residual = static_cast<float>(core_->rad_residual);
  info.user = rad_user_;
  return rad_callback_(&info);
}

void COv3Doc::RemoveFailedSolution() {
  RemoveAllGeometry();
  RemoveAllLights();
}

// Reports progress of a file: 200, 201 and 202 mark start, entity and end of reading, 300, 301 and
// 302 the same for writing. At the start and entity reports the callers stop on a result of zero
// or less; the end report's result is ignored.
int COv3Doc::ReportTransfer(int code, int done, int total) {
  if (!rad_callback_) return 1;
  _OV3_RAD_CB_INFO info{};
  info.code = code;
  info.steps_done = done;
  info.steps_total = total;
  // 3 of 12 entities gives 0.25; a total of zero leaves the fraction at zero instead of dividing
  // by it.
  if (total) info.fraction = static_cast<float>(done) / static_cast<float>(total);
  info.residual = static_cast<float>(core_->rad_residual);
  info.user = rad_user_;
  return rad_callback_(&info);
}

// ---- Settings ---------------------------------------------------------------------------------------
int COv3Doc::Step() { return core_->radiosity_step; }
int COv3Doc::SetStep(int step) {
  core_->radiosity_step = step;
  return 1;
}
// Both fields have to move together: a new solution takes radiosity_steps, a resumed one adds
// radiosity_steps_copy to the steps already done. Zero or a negative count is refused and the old
// values stay.
int COv3Doc::SetRadiositySteps(int steps) {
  if (steps <= 0) return 0;
  core_->radiosity_steps = steps;
  core_->radiosity_steps_copy = steps;
  return 1;
}
int COv3Doc::RadiositySteps() { return core_->radiosity_steps; }
int COv3Doc::SetColorBleed(double bleed) {
  // The value is first rounded to single precision, so 0.1 reads back as about 0.1000000015; then
  // it is limited to 0 to 1, so 1.7 becomes 1.
  core_->color_bleed = std::clamp(static_cast<double>(static_cast<float>(bleed)), 0.0, 1.0);
  return 1;
}
double COv3Doc::ColorBleed() { return core_->color_bleed; }
int COv3Doc::SetRadiosityAmbient(double ambient) {
  core_->radiosity_ambient = std::max(static_cast<double>(static_cast<float>(ambient)), 0.0);
  return 1;
}
double COv3Doc::RadiosityAmbient() { return core_->radiosity_ambient; }
int COv3Doc::SetRadiosityDaylightMode(int mode) {
  // Only remembered here. StartRadiosity turns it into the daylight bit of the core: 2 sets the
  // bit, any other value clears it.
  rad_daylight_mode_ = mode;
  return 1;
}
int COv3Doc::RadiosityDaylightMode() { return rad_daylight_mode_; }
int COv3Doc::SetRadiosityMeshParams(double patch, double element, double minimum, double contrast) {
  // The three sizes are areas and go with the square of the scale: at scale 0.5 a patch of 4 is
  // stored as 1. The contrast has no unit and is stored unscaled, in slot 0 although it is the
  // last argument.
  const double f = core_->scale * core_->scale;
  core_->mesh_params[0] = contrast;
  core_->mesh_params[1] = patch * f;
  core_->mesh_params[2] = element * f;
  core_->mesh_params[3] = minimum * f;
  return 1;
}
int COv3Doc::RadiosityMeshParams(double& patch, double& element, double& minimum, double& contrast) {
  // The way back uses the inverse scale squared: with an inverse of 2 the stored 1 becomes 4
  // again.
  const double f = core_->inverse_scale * core_->inverse_scale;
  contrast = core_->mesh_params[0];
  patch = core_->mesh_params[1] * f;
  element = core_->mesh_params[2] * f;
  minimum = core_->mesh_params[3] * f;
  return 1;
}
int COv3Doc::RadiosityModelExists() { return core_->radiosity_step > 0 ? 1 : 0; }

// ---- Statistics -------------------------------------------------------------------------------------
int COv3Doc::RadiosityStats(_OV3_RAD_STATS* stats) {
  const _OV3_OBJECT_GROUP& a = core_->group_a;
  const _OV3_OBJECT_GROUP& b = core_->group_b;
  stats->faces = a.counters[11] + b.counters[11];
  stats->counter12 = a.counters[12] + b.counters[12];
  stats->counter13 = a.counters[13] + b.counters[13];
  stats->counter14 = a.counters[14] + b.counters[14];
  stats->step = core_->radiosity_step;
  stats->evaluations = core_->rad_evaluations;
  stats->samples = core_->rad_samples;
  stats->shadow_rays = core_->rad_shadow_rays;
  stats->file_statistic = core_->radiosity_counters[0];
  return 1;
}

int COv3Doc::DocumentStats(_OV3_DOC_STATS* stats) {
  // Cleared before the test for a core document, so a caller that gets 0 still has a record of
  // zeros.
  std::memset(stats, 0, sizeof *stats);
  if (!core_) return 0;
  const _OV3_OBJECT_GROUP& a = core_->group_a;
  const _OV3_OBJECT_GROUP& b = core_->group_b;
  stats->memory_bytes = ov_mem_get_alloc(a.memory) + ov_mem_get_alloc(b.memory) + ov_mem_get_alloc(core_->element_memory);
  // ov_voxel_grid_stats fills the whole array of twelve, though only the last entry is used.
  int grid[12];
  ov_voxel_grid_stats(core_->voxel_grid, grid);
  stats->voxel_bytes = grid[11];
  stats->bitmap_bytes = ov_get_bitmap_allocation();
  stats->counter1 = a.counters[1] + b.counters[1];
  stats->counter8 = a.counters[8] + b.counters[8];
  stats->counter9 = a.counters[9] + b.counters[9];
  stats->render_lights = core_->light_count;
  return 1;
}

// ---- Running a solution -----------------------------------------------------------------------------
void COv3Doc::MakeRadiosityRun() {
  // Allocated once and kept for later runs; StartRadiosity clears it before each one. A failed
  // allocation leaves it null, which the callers test.
  if (!rad_run_) rad_run_ = static_cast<_OV3_RADIOSITY_ARGS*>(ov_calloc(1, sizeof(_OV3_RADIOSITY_ARGS)));
}

// Builds the voxel grid unless the document's flag says it exists, and makes the run record. The
// flag also keeps the boxes from being padded again on each call.
int COv3Doc::PrepDocumentForRadiosity() {
  if (!(ov_document_flags(core_) & kVoxelGridBuilt)) {
    // The copy is taken before the padding and then padded by the same amount, so both boxes stay
    // equal. An axis from 0 to 10 becomes -0.1 to 10.1, and a flat scene gets a thickness of 0.2.
    std::memcpy(core_->radiosity_box, core_->box, sizeof core_->radiosity_box);
    for (int a = 0; a < 3; ++a) {
      core_->box[a] -= 0.1;
      core_->box[a + 3] += 0.1;
      core_->radiosity_box[a] -= 0.1;
      core_->radiosity_box[a + 3] += 0.1;
    }
    clear_pause_requests(core_);
    if (!ov_build_voxel_grid(core_)) return 0;
    // Set only after the build has succeeded, so a failed build is tried again at the next call.
    ov_document_set_flags(core_, kVoxelGridBuilt, true);
  }
  MakeRadiosityRun();
  return rad_run_ ? 1 : 0;
}

// Builds the core's light list afresh from the document's lights. Lights that are switched off, or
// whose PreProcess refuses, are left out, and the count rises only for lights the core has
// accepted.
int COv3Doc::RebuildRenderLights() {
  core_->lights = nullptr;
  core_->light_count = 0;
  for (COv3Light* light = lights_; light; light = light->Next()) {
    if (!light->On() || !light->PreProcess(this)) continue;
    if (ov_insert_light_source_ex(&core_->lights, static_cast<_OV3_LIGHT*>(light->Data()), core_) > 0)
      ++core_->light_count;
  }
  return 1;
}

// Sets up and launches a solution and returns without waiting for its end; progress arrives
// through the callback. Returns 0 if a solution is running, if the render method is not 1, or if a
// resume finds no finished step.
int COv3Doc::StartRadiosity(COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user, int resume) {
  if (IsCalculatingRadiosity() || core_->render_method != 1) return 0;
  clear_pause_requests(core_);
  if (resume && core_->radiosity_step < 1) return 0;
  MakeRadiosityRun();
  if (!rad_run_) return 0;
  if (!rad_window_) rad_window_ = make_radiosity_window(this);
  // From here on a pause request from another thread sees a solution in preparation. Every failing
  // return below has to put the mark back to zero, or the document would stay busy.
  set_thread_mark(core_, kStarting);
  if (rad_daylight_mode_ == 2) core_->daylight |= kDaylightBit;
  else core_->daylight &= ~kDaylightBit;
  rad_callback_ = callback;
  rad_user_ = user;
  ov_set_sun_and_sky(core_);
  if (!resume) ov_reset_radiosity_mesh(core_);
  // A resumed solution keeps its mesh and its grid; the grid is rebuilt only if its flag has been
  // cleared since.
  if (!resume || !(ov_document_flags(core_) & kVoxelGridBuilt)) {
    if (!PrepDocumentForRadiosity()) {
      set_thread_mark(core_, 0);
      return 0;
    }
    core_->total_area = core_->area_a + core_->area_b;
  }
  // Done for a resume as well, since lights may have been switched or changed since the last run.
  RebuildRenderLights();
  // Without a view the solution uses the document's own first view record.
  _OV3_RENDER_VIEW* record = view ? view->Data() : &core_->views[0];
  _OV3_RADIOSITY_ARGS& run = *rad_run_;
  std::memset(&run, 0, sizeof run);
  run.mode = resume ? 2 : 1;
  // The total counts from the first step: resuming after 40 steps with a setting of 100 runs up to
  // 140, while a new solution runs up to 100.
  run.steps = resume ? core_->radiosity_step + core_->radiosity_steps_copy : core_->radiosity_steps;
  run.document = core_;
  run.view = record;
  record->document = core_;
  // A one-time request: the flag is cleared once served, either here or by DisplayRadiosity,
  // whichever comes first.
  if (solution_reset_) {
    core_->total_area = core_->area_a + core_->area_b;
    ov_reset_radiosity_solution(core_, record);
    solution_reset_ = 0;
  }
  if (!ov_radiosity(&run)) {
    set_thread_mark(core_, 0);
    return 0;
  }
  return 1;
}

int COv3Doc::ContinueRadiosity(COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user) {
  return StartRadiosity(view, callback, user, 1);
}

// Returns 0 when nothing runs. Otherwise it sets the pause request and, if wait is set, stays
// until the solver has ended. The mark is read once, so both tests below judge the same state.
int COv3Doc::PauseRadiosity(int wait) {
  const intptr_t mark = thread_mark(core_);
  if (!mark) return 0;
  std::atomic_ref<int>(core_->radiosity_pause).store(1);
  // During preparation there is no solver thread to wait for, so the stop is requested from the
  // core and the call returns at once even if wait is set.
  if (mark == kStarting) {
    ov3_request_stop(1);
    return 1;
  }
  if (!wait) return 1;
  // The solver's thread may be sending to windows of this thread while it ends: their messages are
  // dispatched while this thread waits for it.
  while (IsCalculatingRadiosity()) {
    // Read anew on each turn because the handle may not exist yet or may change. Without one the
    // wait falls back to looking again every 10 ms.
    HANDLE thread = core_->radiosity_event;
    if (thread) MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    else MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    // The queue must be emptied before the next wait: MsgWaitForMultipleObjects wakes for new
    // input only, not for messages an earlier look left in the queue.
    pump_messages();
  }
  return 1;
}

// ---- Display ----------------------------------------------------------------------------------------
int COv3Doc::DisplayRadiosity(const double eye[3], OV3_RAD_TRIANGLE_FN triangle, void* user) {
  double core_eye[3];
  ModelToOv(eye, core_eye);
  // The targets hold for this one scan and are cleared after it, so no later scan on this thread
  // can reach the caller's function or user pointer.
  t_triangle = triangle;
  t_triangle_user = user;
  t_display = nullptr;
  ov_rmesh_scan(core_, core_eye, scan_triangle, 0);
  t_triangle = nullptr;
  t_triangle_user = nullptr;
  return 1;
}

int COv3Doc::DisplayRadiosity(COv3RadiosityDisplay* display) {
  COv3View* view = display->View();
  if (!view || !rad_callback_) return 0;
  // After a reset the display is calibrated once, before its first triangle, and the flag is
  // cleared.
  if (solution_reset_) {
    solution_reset_ = 0;
    display->Calibrate();
  }
  // A display that refuses to begin gets neither triangles nor EndDisplay.
  if (!display->BeginDisplay()) return 0;
  double eye[3], core_eye[3];
  view->EyePoint(eye);
  ModelToOv(eye, core_eye);
  t_display = display;
  ov_rmesh_scan(core_, core_eye, scan_triangle, 0);
  t_display = nullptr;
  display->EndDisplay();
  return 1;
}

// Fits the brightness of the stored solution to a view without computing light again. The order
// matters: the rectangles and size feed the projection, the projected view gives the average
// luminance, and the tone scale comes from that luminance.
int COv3Doc::ReCalibrateRadiosityDisplay(COv3View* view, int width, int height) {
  view->PrepViewForRaytracing();
  _OV3_RENDER_VIEW* record = view->Data();
  // Both rectangles are inclusive: they span width x height pixels.
  for (int* rect : {record->requested_rect, record->display_rect}) {
    rect[0] = rect[1] = 0;
    // For 640 x 480 the rectangle is 0, 0, 639, 479.
    rect[2] = width - 1;
    rect[3] = height - 1;
  }
  record->width = width;
  record->height = height;
  ov_init_projection(record);
  record->adaptation_luminance = ov_get_world_log_avg_luminance(core_, record);
  _OV3_RAD_TONE tone{};
  get_tone_operator(record->adaptation_luminance, &tone.scale, &tone.tone_param, 1.1, 1.0);
  tone.realistic = 1;
  tone.final_scale = 1.0;
  // The lock covers the whole update, so that other holders of it do not meet vertices of which
  // only some have the new tone.
  ov_lock_rad_vertices();
  ov_update_vertices(core_, record, 6, 0, &tone);
  ov_unlock_rad_vertices();
  return 1;
}

// ---- The solution container -------------------------------------------------------------------------
int COv3Doc::WriteRadiosityFile(const WCHAR* path, OV3_RADIOSITY_CALLBACK callback, void* user, void* data, int dataSize,
                                int noMessagePump) {
  rad_callback_ = callback;
  rad_user_ = user;
  // The callback is asked, and the data argument checked, before CREATE_ALWAYS empties an existing
  // file.
  if (ReportTransfer(300, 0, entity_count_) <= 0) return -1;
  if (dataSize < 0 || (dataSize > 0 && !data)) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  const int result = WriteContainer(file, data, dataSize, noMessagePump);
  CloseHandle(file);
  return result;
}

// Returns 1 on success, 0 when writing fails, -1 when memory runs out or an entity cannot be
// written, and -2 when the callback stops the work. The order of the sections is what
// ReadContainer expects.
int COv3Doc::WriteContainer(HANDLE handle, void* data, int dataSize, int noMessagePump) {
  std::unique_ptr<COv3WriteBuffer> buffer(new COv3WriteBuffer());
  if (!buffer || !buffer->Allocate(kWriteBufferBytes)) return -1;
  if (!ov_radfile_create_p2off_tables()) return -1;
  // Declared right after the tables are made, so every return below releases them.
  struct Release {
    ~Release() { ov_radfile_release_p2off_tables(); }
  } release;
  OutFile out{handle};
  const char magic[4] = {'O', 'V', '3', '_'};
  // The leading zero holds the place of the total size, filled in at the end. The zero behind the
  // magic is the version; the reader refuses a larger one.
  if (!out.i32(0) || !out.put(magic, 4) || !out.i32(0) || !out.i32(dataSize)) return 0;
  if (dataSize > 0 && !out.put(data, dataSize)) return 0;
  if (!out.i32(core_->radiosity_step) || !out.put(core_->rad_light_power, 12)) return 0;
  buffer->SetOffset(0);
  const int settings = Write(buffer.get());
  if (settings < 0 || !out.i32(settings) || !out.put(buffer->Buffer(), settings)) return 0;

  if (!out.name(u"* LIGHTS *")) return 0;
  _OV3_P2OFF_TABLE* light_table = ov_radfile_p2off_table(OV3_P2OFF_LIGHTS);
  for (COv3Light* light = lights_; light; light = light->Next()) {
    // Each light goes to the buffer first, because its size has to stand in the file before its
    // data.
    buffer->SetOffset(0);
    const int size = light->Write(buffer.get());
    if (size < 0) return 0;
    if (!out.name(light_section_name(light->Type())) || !out.i32(size)) return 0;
    void* record = light->Data();
    // Taken after the name and the size word, so it is the offset of the light's data.
    // ReadContainer computes the same number, which lets references to a light be matched by
    // offset.
    const int position = static_cast<int>(out.position);
    if (record && !ov_radfile_ptr2offset(record, light_table))
      ov_radfile_p2off_add_ptr(record, position, nullptr, light_table);
    if (!out.put(buffer->Buffer(), size)) return 0;
  }
  if (!out.name(u"* STOP *")) return 0;

  if (!out.name(u"* ENTITIES *") || !out.i32(entity_count_)) return 0;
  int done = 0;
  for (COv3Entity* entity = entities_; entity; entity = entity->Next()) {
    ov_clear_mesh_p2off_tables();
    const std::u16string name = widen(entity->IdString());
    // Name, size word and record share the buffer so that they go out in one write. For "* MESH *"
    // the name takes 18 bytes, the size stands at 18 and the record starts at 22.
    const int name_bytes = static_cast<int>(name.size() + 1) * 2;
    buffer->SetOffset(0);
    if (ov3_grow_failed(buffer->Grow(name_bytes + 4))) return -1;
    std::memcpy(buffer->Buffer(), name.c_str(), name_bytes);
    buffer->SetOffset(name_bytes + 4);
    if (entity->Write(buffer.get()) < 1) return -1;
    const int32_t size = buffer->Offset() - name_bytes - 4;
    // The size is known only now, after Write. The buffer address is asked for again because Write
    // may have grown the buffer.
    std::memcpy(static_cast<BYTE*>(buffer->Buffer()) + name_bytes, &size, 4);
    if (!out.put(buffer->Buffer(), buffer->Offset())) return 0;
    if (!noMessagePump) pump_messages();
    ++done;
    if (rad_callback_ && ReportTransfer(301, done, entity_count_) <= 0) return -2;
  }
  // The first stop ends the entity list; the second stands where the reader looks for a section
  // name and ends the container.
  if (!out.name(u"* STOP *") || !out.name(u"* STOP *")) return 0;

  // Saved before the seek, since OutFile goes on counting. The size word is a signed 32-bit value,
  // so a larger file is refused.
  const int64_t total = out.position;
  LARGE_INTEGER start{};
  if (total > INT32_MAX || !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !out.i32(static_cast<int32_t>(total)))
    return 0;
  buffer.reset();
  ReportTransfer(302, done, entity_count_);
  return 1;
}

// Replaces the scene with that of a container. If the callback refuses the start or the tables
// cannot be made, the old scene stays; after that it is removed before the file is opened, so any
// later failure leaves the document empty. A positive result means success.
int COv3Doc::ReadRadiosityFile(const WCHAR* path, COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user,
                               COv3WriteBuffer* dataOut, int noMessagePump) {
  rad_callback_ = callback;
  rad_user_ = user;
  if (ReportTransfer(200, 0, entity_count_) <= 0) return -1;
  if (!ov_radfile_create_p2off_tables()) return -2;
  RemoveAllGeometry();
  RemoveAllLights();
  int result = -1;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    result = ReadContainer(file, dataOut, noMessagePump);
    CloseHandle(file);
  }
  ReportTransfer(202, 0, 0);
  // A container that breaks off may have added part of its lights and entities, so these are
  // removed again.
  if (result <= 0) {
    RemoveAllGeometry();
    RemoveAllLights();
    ov_radfile_release_p2off_tables();
    return result;
  }
  ov_init_groundplane(core_);
  core_->total_area = core_->area_a + core_->area_b;
  if (core_->render_method == 1) {
    // Marks the document as busy while the grid is built and the solution reset; no solver is
    // started, so the mark goes straight back to zero.
    set_thread_mark(core_, kStarting);
    PrepDocumentForRadiosity();
    _OV3_RENDER_VIEW* record = view ? view->Data() : &core_->views[0];
    if (view) {
      int w = 0, h = 0;
      view->Resolution(w, h);
      record->width = w;
      record->height = h;
    }
    ov_reset_radiosity_solution(core_, record);
    set_thread_mark(core_, 0);
  }
  ov_radfile_release_p2off_tables();
  return result;
}

// Returns 1 for a complete container, 0 for a damaged one, -101 for a wrong magic, -100 for a
// newer version, -2 when memory runs out, and -1 when the entities break off or the callback
// stops.
int COv3Doc::ReadContainer(HANDLE handle, COv3WriteBuffer* dataOut, int noMessagePump) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return 0;
  InFile in{handle, 0, size.QuadPart};
  int32_t total = 0, version = 0, n = 0;
  char magic[4];
  if (!in.i32(total) || !in.get(magic, 4)) return 0;
  if (std::memcmp(magic, "OV3_", 4) != 0) return -101;
  if (!in.i32(version)) return 0;
  if (version > 0) return -100;
  if (!in.i32(n) || n < 0 || n > in.left()) return 0;
  if (dataOut) {
    if (!dataOut->Allocate(std::max(n, 1))) return -2;
    // The offset is set to the data's length, which tells the caller how many bytes are valid,
    // even for a length of zero.
    dataOut->SetOffset(n);
    if (!in.get(dataOut->Buffer(), n)) return 0;
  } else if (!in.skip(n)) {
    return 0;
  }
  int32_t step = 0;
  float power[3];
  if (!in.i32(step) || !in.get(power, 12)) return 0;
  core_->radiosity_step = step;
  std::memcpy(core_->rad_light_power, power, sizeof power);
  {
    int32_t m = 0;
    CoreBlock settings;
    const InFile::Block got = in.block(m, settings.p);
    if (got == InFile::kNoMemory) return -2;
    if (got != InFile::kOk) return 0;
    Read(settings.p, m);
  }
  // The settings just read have replaced the core's daylight bits, so the document's mode is
  // derived from them again; otherwise the next start would overwrite the bit with the old mode.
  rad_daylight_mode_ = (core_->daylight & kDaylightBit) ? 2 : 1;

  _OV3_P2OFF_TABLE* light_table = ov_radfile_p2off_table(OV3_P2OFF_LIGHTS);
  std::u16string name;
  for (;;) {
    if (!in.name(name)) return 0;
    int section = 1;
    if (name == u"* LIGHTS *") {
      // Stays zero until the closing stop is found, so each break on a damaged light ends the
      // reading as a damaged file.
      section = 0;
      for (;;) {
        if (!in.name(name)) break;
        if (name == u"* STOP *") {
          RebuildRenderLights();
          section = 1;
          break;
        }
        int32_t s = 0;
        // The 4 steps over the size word that block() is about to read, giving the offset recorded
        // at writing.
        const int64_t position = in.position + 4;
        CoreBlock data;
        const InFile::Block got = in.block(s, data.p);
        if (got == InFile::kNoMemory) {
          section = -2;
          break;
        }
        if (got != InFile::kOk) break;
        COv3Light* light = make_light(this, name);
        int read = light->Read(data.p, s);
        // The area is known only after a first read, so the light is read as linear, and if the
        // area fits the other shape a cylindrical light reads the same block again.
        if (read >= 0 && name == u"* LINEAR *" && stored_as_cylindrical(light)) {
          delete light;
          light = new COv3CylindricalLight(this, 1);
          read = light->Read(data.p, s);
        }
        if (read >= 0) AddLight(light, 1);
        ov_radfile_p2off_add_offset(static_cast<int>(position), light->Data(), nullptr, light_table);
        if (read < 0) delete light;
      }
    } else if (name == u"* ENTITIES *") {
      section = -1;
      int32_t count = 0;
      if (!in.i32(count)) return -1;
      int done = 0;
      for (;;) {
        if (!in.name(name)) break;
        if (name == u"* STOP *") {
          // Each entity read went to the front of the chain: turned round, the chain is in the
          // order it was written in, so that the document writes the same file again.
          ReverseEntities();
          // A scene of lights only is a whole solution.
          section = count > 0 ? count : 1;
          break;
        }
        int32_t s = 0;
        CoreBlock data;
        const InFile::Block got = in.block(s, data.p);
        if (got == InFile::kNoMemory) {
          section = -2;
          break;
        }
        if (got != InFile::kOk) break;
        // A block with any other name has already been read past, so an entity of an unknown kind
        // is skipped and still counted as progress.
        if (name == u"* MESH *") {
          COv3Mesh* mesh = NewMesh();
          if (!mesh) {
            section = -2;
            break;
          }
          ov_clear_mesh_p2off_tables();
          if (mesh->Read(data.p, s) > 0) mesh->Attach();
        } else if (name == u"* PLANT *") {
          COv3Plant* plant = new (this) COv3Plant(this);
          if (plant->Read(data.p, s) > 0) AddPlant(plant);
        } else if (name == u"* RPC *") {
          auto* rpc = new COv3Rpc(this);
          // Deleted here unless it was both read and accepted by the document.
          if (rpc->Read(data.p, s) > 0 && AddRpc(rpc) > 0) read_content_.push_back(rpc);
          else delete rpc;
        }
        if (!noMessagePump) pump_messages();
        ++done;
        // Leaves section at -1, so a stop by the callback makes ReadRadiosityFile remove what was
        // read so far.
        if (rad_callback_ && ReportTransfer(201, done, count) <= 0) break;
      }
    } else {
      // Any other name ends the container with success; in a file written by WriteContainer this
      // is the second stop.
      return 1;
    }
    if (section < 1) return section;
  }
}

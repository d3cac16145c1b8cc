// The scene document's radiosity: a solution over the drawing's model and lights, and the core's
// solution file written and read with progress to the caller's radiosity callback.
#include "ov4acobjects/document.h"

#include "library_state.h"
#include "ov3/background.h"
#include "ov3/core.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/radiosity.h"
#include "ov3/radiosity_file.h"
#include "ov3objects/view.h"
#include "ov4acad/materials.h"
#include "ov4acad/model_load.h"
#include "ov4acad/scene_hooks.h"

#include <atomic>
#include <cstring>

using ov4ac::library;

namespace {

constexpr intptr_t kStarting = -1;
constexpr int kVoxelGridBuilt = 0x20;
constexpr int kDaylightMode2 = 0x2;

void set_radiosity_thread(_OV3_DOCUMENT* core, intptr_t mark) { std::atomic_ref<intptr_t>(core->radiosity_thread).store(mark); }

// The radiosity reference value is taken from the model as loaded: the area of both object groups.
void take_model_area(_OV3_DOCUMENT* core) { core->total_area = core->area_a + core->area_b; }

// The core's progress while a solution file is written or read, as a radiosity progress record.
int file_progress(_OV3_DOCUMENT*, int stage, float fraction, int done, int total) {
  const ov4ac::LibraryState& state = library();
  if (!state.file_progress) return 1;
  _OV3_RAD_CB_INFO info{};
  info.code = stage;
  info.fraction = fraction;
  info.steps_done = done;
  info.steps_total = total;
  info.user = state.file_user;
  return state.file_progress(&info);
}

}  // namespace

int COv4AcDoc::StartRadiosity(COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user, int resume) {
  if (IsCalculatingRadiosity() || RenderMethod() != 1) return 0;
  _OV3_DOCUMENT* core = Data();
  std::atomic_ref<int>(core->raytrace_pause).store(0);
  std::atomic_ref<int>(core->radiosity_pause).store(0);
  if (resume && core->radiosity_step < 1) return 0;
  MakeRadiosityRun();
  if (!RadiosityRun()) return 0;
  set_radiosity_thread(core, kStarting);
  if (RadiosityDaylightMode() == 2) core->daylight |= kDaylightMode2;
  else core->daylight &= ~kDaylightMode2;
  SetRadiosityCallback(callback, user);
  ov_set_sun_and_sky(core);
  // The core's progress reaches this document and the view through the render document's links.
  core->host_document = static_cast<COv3Doc*>(this);
  core->host_view = view;
  ov_enable_hostfuncs(1);
  if (!resume || !(ov_document_flags(core) & kVoxelGridBuilt)) {
    if (!PrepDocumentForRadiosity()) {
      set_radiosity_thread(core, 0);
      ov_enable_hostfuncs(0);
      return 0;
    }
    take_model_area(core);
  }
  _OV3_RENDER_VIEW* record = view ? view->Data() : &core->views[0];
  record->document = core;
  _OV3_RADIOSITY_ARGS& run = *RadiosityRun();
  std::memset(&run, 0, sizeof run);
  run.document = core;
  run.view = record;
  run.mode = resume ? 2 : 1;
  run.steps = resume ? core->radiosity_step + core->radiosity_steps_copy : core->radiosity_steps;
  if (SolutionReset()) {
    take_model_area(core);
    ov_reset_radiosity_solution(core, record);
    SetSolutionReset(0);
  }
  ac_load_materials();
  // The host callbacks stay on while the solution runs; a solution that did not start is refused.
  if (!ov_radiosity(&run)) {
    set_radiosity_thread(core, 0);
    ov_enable_hostfuncs(0);
    return 0;
  }
  return 1;
}

int COv4AcDoc::ContinueRadiosity(COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user) {
  return StartRadiosity(view, callback, user, 1);
}

int COv4AcDoc::WriteRadiosityFile(const WCHAR* path, OV3_RADIOSITY_CALLBACK callback, void* user) {
  ov4ac::LibraryState& state = library();
  state.file_progress = callback;
  state.file_user = user;
  radfile_set_progress(file_progress);
  const int result = radfile_save(path, Data());
  radfile_set_progress(nullptr);
  state.file_progress = nullptr;
  state.file_user = nullptr;
  return result;
}

int COv4AcDoc::ReadRadiosityFile(const WCHAR* path, COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user) {
  _OV3_DOCUMENT* core = Data();
  ov4ac::LibraryState& state = library();
  state.file_progress = callback;
  state.file_user = user;
  SetRadiosityCallback(callback, user);
  radfile_set_progress(file_progress);
  ac_set_toolkit_request(1);
  ov_enable_hostfuncs(1);
  set_radiosity_thread(core, kStarting);
  // The model of what keeps its own solution; the file brings the rest. The load ends the
  // toolkit-request mode.
  ac_external_solution(1);
  LoadModel(nullptr, core, 1);
  ac_external_solution(0);
  const int result = radfile_load(path, core);
  set_radiosity_thread(core, 0);
  radfile_set_progress(nullptr);
  state.file_progress = nullptr;
  state.file_user = nullptr;
  ov_init_groundplane(core);
  if (core->render_method == 1) {
    set_radiosity_thread(core, kStarting);
    _OV3_RENDER_VIEW* record = view ? view->Data() : &core->views[0];
    if (view) view->Resolution(record->width, record->height);
    ov_reset_radiosity_solution(core, record);
    set_radiosity_thread(core, 0);
  }
  ac_set_toolkit_request(0);
  ov_enable_hostfuncs(0);
  return result;
}

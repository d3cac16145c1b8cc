// The full ray trace: the request's preparation, the main thread that runs the pre-pass and the three
// passes band by band on the workers, progress and pausing, the thread settings and the ambient.
#include <atomic>
#include <windows.h>

#include "ov3/rpc_content.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/core_state.h"
#include "dialogs/progress_bar_value.h"
#include "engine/progressive_preview.h"
#include "engine/raytrace_internal.h"
#include "ov3/background.h"
#include "ov3/colour.h"
#include "ov3/core.h"
#include "ov3/display.h"
#include "ov3/image_buffer.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "ov3/render_view.h"
#include "ov3/sampler.h"
#include "ov3/shading.h"
#include "ov3/strings.h"
#include "ov3/thread_utils.h"
#include "ov3/tone.h"
#include "view/view_locks.h"

namespace {

// Thread settings: written by the host's thread between ray traces, read when one starts.
int g_max_threads = OV3_MAX_RAYTRACE_THREADS;
int g_foreground = 0;
int g_skip_preprocess = 0;
int g_calibration_frame = 0;
int g_external_display_valid = 0;

float g_ambient[3];
float g_average_reflectance[3];

// The last main thread; one ray trace runs at a time in a process.
HANDLE g_main_thread = nullptr;

void status_message(int n) { ov_host_status_message(ov_get_message(nullptr, n)); }

int processor_count() {
  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof info);
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

bool pause_requested(_OV3_DOCUMENT* doc) { return __atomic_load_n(&doc->raytrace_pause, __ATOMIC_RELAXED) != 0; }

// Waits for the previous main thread to end and releases its handle.
void reap_main_thread() {
  ov_reap_progressive_preview();
  if (!g_main_thread) return;
  WaitForSingleObject(g_main_thread, INFINITE);
  CloseHandle(g_main_thread);
  g_main_thread = nullptr;
}

void prepare_views_of(_OV3_PRIM* prim, _OV3_RENDER_VIEW* view) {
  for (; prim; prim = prim->next)
    if (prim->vft && prim->vft->prepare_view) prim->vft->prepare_view(prim, view);
}

// The state of one running ray trace, kept by its main thread.
class Trace {
 public:
  explicit Trace(_OV3_RAYTRACE_ARGS* args) : args_(args), doc_(args->document), view_(args->view) {}
  ~Trace() {
    if (schedule_.wake) CloseHandle(schedule_.wake);
  }
  unsigned run();

 private:
  enum class Sweep { kOn, kEnd };

  int report(int stage) {
    int result = 1;
    if (!ov_try_host_progress(&result, 1, doc_, view_, stage, static_cast<float>(fraction_))) return 1;
    return result;
  }
  bool paused() {
    if (!pause_requested(doc_)) return false;
    report(OV3_STAGE_PAUSED);
    return true;
  }
  void show_fraction(double fraction) {
    fraction_ = fraction;
    // The host's UI thread reads the fraction, the pass and its row while the trace runs, and paints
    // the bar's text: the two go in under the bar's lock.
    WCHAR text[64];
    u16snprintf(text, 64, u"%i%%", static_cast<int>(fraction * 100.0));
    ov_progress_bar_store_text(&args_->progress, fraction, text);
    if (args_->progress.window) ov_set_progress_bar(args_->progress.window, &args_->progress, nullptr);
  }
  double y_share(double row) const {
    const double span = static_cast<double>(region_[3] - region_[1] - 1);
    return span > 0.0 ? (row - region_[1]) / span : 0.0;
  }
  double fraction_of(int pass, double row) const;
  // Runs one pass band by band; kEnd when the trace must end.
  Sweep pass(int kind, double x0, double y0, double y_end, double step, int grid, int mark);
  void after_sweep(int kind, int last_row);
  void finish(bool normal);

  _OV3_RAYTRACE_ARGS* args_;
  _OV3_DOCUMENT* doc_;
  _OV3_RENDER_VIEW* view_;
  int workers_ = 0;
  int rows_ = 0;
  int W_ = 0, H_ = 0;
  int region_[4] = {};
  double S_ = 1.0, P_ = 1.0;
  double fraction_ = 0.0;
  std::vector<_OV3_PRIM*> hits_;
  OvBandSchedule schedule_;
  std::vector<std::atomic<unsigned char>> done_;
  std::vector<float> row_cost_;  // seconds each row of the 2 x 2 pass took
  std::vector<int> order_;
};

double Trace::fraction_of(int pass, double row) const {
  const double Y = y_share(row);
  switch (pass) {
    case 1:
      return Y * 0.0625 / S_ * P_;
    case 2:
      return (Y * 0.1875 + 0.0625) * P_ / S_;
    default: {
      const double E = 0.25 / S_;
      return E + (1.0 - E) * Y;
    }
  }
}

void Trace::after_sweep(int kind, int last_row) {
  if (kind == OV3_PASS_GRID4) {
    display_raytrace_image(view_, OV3_SEND_IF_IDLE);
  } else if (kind == OV3_PASS_GRID2) {
    ov_set_view_traced_row(view_, last_row);
    display_raytrace_image(view_, OV3_SEND_IF_IDLE);
  } else if (kind == OV3_PASS_FULL && last_row < H_ - 1) {
    ov_set_view_traced_row(view_, last_row);
    display_raytrace_image(view_, OV3_SEND_IF_IDLE);
  }
}

// The workers take the sweep's bands one at a time from a shared cursor (from the first row on, or
// dearest first in the last pass), so that no worker waits while bands remain and none waits for
// this thread. A band's pixels depend only on its own rows, so the image is the same whatever worker
// traces which band and in whatever order they end. This thread reports progress for every band that ends but the last (the row that
// the bands ended so far would reach from the first), and the display follows every `workers_`
// bands, up to the first row not yet done.
Trace::Sweep Trace::pass(int kind, double x0, double y0, double y_end, double step, int grid, int mark) {
  _OV3_RT_WORKER* workers = doc_->workers;
  OvBandSchedule& s = schedule_;
  const int count = y_end > y0 ? static_cast<int>(std::ceil((y_end - y0) / rows_)) : 0;
  if (static_cast<int>(done_.size()) < count) done_ = std::vector<std::atomic<unsigned char>>(count);
  for (int i = 0; i < count; ++i) done_[i].store(0, std::memory_order_relaxed);
  s.next.store(0, std::memory_order_relaxed);
  s.finished.store(0, std::memory_order_relaxed);
  s.abandon.store(0, std::memory_order_relaxed);
  s.count = count;
  s.y_first = y0;
  s.y_end = y_end;
  s.rows = rows_;
  s.done = done_.data();
  // With several workers the 2 x 2 pass measures its rows and the last pass takes its bands dearest
  // first by those figures, so that no long band is left to start when the others are nearly done.
  // Which worker traces which band, and when, changes nothing in the image. One worker goes from the
  // first row on, as the samples that two bands share in the ray depth buffer then always end alike.
  s.row_cost = nullptr;
  s.order = nullptr;
  if (workers_ < 2) {
    row_cost_.clear();
  } else if (kind == OV3_PASS_GRID2) {
    row_cost_.assign(static_cast<size_t>(H_), 0.0f);
    s.row_cost = row_cost_.data();
  } else if (kind == OV3_PASS_FULL && !row_cost_.empty()) {
    std::vector<float> cost(count, 0.0f);
    for (int i = 0; i < count; ++i) {
      const int end = std::min(static_cast<int>(s.band_end(i)), H_);
      for (int r = std::max(static_cast<int>(s.band_start(i)), 0); r < end; ++r) cost[i] += row_cost_[r];
    }
    order_.resize(count);
    for (int i = 0; i < count; ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return cost[a] > cost[b]; });
    s.order = order_.data();
  }

  auto progress = [&](double y) {
    if (kind == OV3_PASS_PREPASS) return !paused();
    show_fraction(fraction_of(doc_->pass, y));
    std::atomic_ref<double>(doc_->current_row).store(y, std::memory_order_release);
    if (report(OV3_STAGE_PROGRESS) == 0) return false;
    return !paused();
  };
  if (count == 0) return Sweep::kOn;
  if (!progress(y0)) return Sweep::kEnd;

  const int going = std::min(workers_, count);
  for (int i = 0; i < going; ++i) {
    _OV3_RT_WORKER* w = &workers[i];
    w->x_start = x0;
    w->x_end = kind == OV3_PASS_PREPASS ? W_ : region_[2];
    w->x_step = step;
    w->y_step = step;
    w->block_width = grid;
    w->block_height = grid;
    w->traced_width = W_;
    w->traced_height = H_;
    w->pass_kind = kind;
    w->row_mark = mark;
    w->image = view_->image;
    w->stats = view_->ray_stats;
    w->hits = hits_.data();
    w->schedule = &s;
    SetEvent(w->go);
  }
  // Every worker that went reports its end of the sweep, whether it ran out of bands or was told to
  // take no more; none is left running when the sweep returns.
  auto wait_workers = [&] {
    s.abandon.store(1, std::memory_order_release);
    for (int i = 0; i < going; ++i) WaitForSingleObject(workers[i].done, INFINITE);
  };

  int seen = 0;
  while (seen < count) {
    WaitForSingleObject(s.wake, INFINITE);
    const int ended = s.finished.load(std::memory_order_acquire);
    if (ended == seen) continue;
    if (paused()) {
      wait_workers();
      return Sweep::kEnd;
    }
    for (; seen < ended; ++seen) {
      if ((seen + 1) % workers_ == 0 || seen + 1 == count) {
        int first = 0;
        while (first < count && done_[first].load(std::memory_order_acquire)) ++first;
        after_sweep(kind, static_cast<int>(first < count ? s.band_start(first) : y_end));
      }
      // The pass has done as much as its first `seen + 1` bands, whichever bands ended.
      if (seen + 1 < count && !progress(s.band_start(seen + 1))) {
        wait_workers();
        return Sweep::kEnd;
      }
    }
  }
  wait_workers();
  return Sweep::kOn;
}

// The end steps, after a normal finish as after an early end.
void Trace::finish(bool normal) {
  ov_set_view_traced_row(view_, -1);
  if (doc_->workers) ov_stop_raytrace_workers(doc_, doc_->worker_count);
  if (!normal && (args_->flags & OV3_RT_HOSTFUNCS)) ov_enable_hostfuncs(0);
  const bool paused = pause_requested(doc_);
  if (paused) status_message(5082);
  if (!ov_toolkit_host && !paused && doc_->progress.dialog)
    PostMessageW(doc_->progress.dialog, WM_COMMAND, OV3_RT_DONE_COMMAND, 0);
  __atomic_store_n(&g_external_display_valid, 0, __ATOMIC_RELAXED);
  if (!normal) ov_simple_mode = 0;
}

unsigned Trace::run() {
  ov_set_render_exception_filter();
  if (doc_->render_method == 2) ov_simple_mode = 1;
  ov_set_view_traced_row(view_, -1);
  crt_srand(600);

  if (doc_->raytrace_flags & OV3_RT_TWO_PASS) {
    S_ = 1.0, P_ = 4.0;
  } else {
    P_ = 1.0;
    switch (doc_->quality) {
      case 1: S_ = 1.0; break;
      case 3: S_ = 4.0; break;
      case 4: S_ = 8.0; break;
      case 5: S_ = 16.0; break;
      default: S_ = 2.0; break;
    }
  }
  __atomic_store_n(&doc_->pass, 0, __ATOMIC_RELEASE);
  status_message(5085);

  workers_ = std::min(processor_count(), g_max_threads);
  doc_->worker_count = workers_;
  rows_ = std::max(64 / workers_, 32);

  ov_prepare_thread_lighting(doc_, workers_);
  ov_init_jitter_tables();
  ov_set_source_initial_luminance(doc_->group_b.prims);
  ov_set_sampling_contrast(doc_->sensitivity);
  ov_set_raytrace_jitter_pair(doc_->jitter, doc_->jitter);
  ov_set_reflection_jitter(doc_->reflection_jitter, doc_->reflection_jitter);
  ov_set_refraction_jitter(doc_->refraction_jitter, doc_->refraction_jitter);
  ov_set_image_jitter(0.1, 0.1);

  W_ = view_->width + 4;
  H_ = view_->height + 4;
  __atomic_store_n(&g_external_display_valid, 1, __ATOMIC_RELAXED);
  // Hosts read the status flags while the trace runs.
  __atomic_fetch_and(&doc_->raytrace_status, ~0x7, __ATOMIC_RELEASE);

  if (args_->flags & OV3_RT_REGION) {
    region_[0] = static_cast<int>(std::floor(W_ * args_->region[0])) / 16 * 16;
    region_[1] = static_cast<int>(std::floor(H_ * args_->region[1])) / 16 * 16;
    region_[2] = static_cast<int>(std::floor(W_ * args_->region[2])) / 4 * 4;
    region_[3] = static_cast<int>(std::floor(H_ * args_->region[3])) / 4 * 4;
    __atomic_fetch_or(&doc_->raytrace_status, OV3_RT_STATUS_REGION, __ATOMIC_RELEASE);
  } else {
    region_[0] = region_[1] = 0;
    region_[2] = W_;
    region_[3] = H_;
    __atomic_fetch_and(&doc_->raytrace_status, ~OV3_RT_STATUS_REGION, __ATOMIC_RELEASE);
  }
  std::copy(region_, region_ + 4, doc_->region);

  view_->ray_stats[0] = (region_[2] - region_[0]) * (region_[3] - region_[1]);
  for (int i = 1; i < 7; ++i) view_->ray_stats[i] = 0;
  while (ov_is_display_pending()) Sleep(20);

  try {
    hits_.assign(static_cast<size_t>((W_ + 1) / 2) * static_cast<size_t>((H_ + 1) / 2), nullptr);
  } catch (const std::bad_alloc&) {
    finish(false);
    return 0;
  }
  schedule_.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!schedule_.wake || !ov_start_raytrace_workers(doc_, view_, workers_, rows_, W_)) {
    finish(false);
    return 0;
  }
  if (!g_foreground) ov_set_raytrace_worker_priority(doc_, 1);
  if (ov_toolkit_in_acad_flag) args_->flags |= OV3_RT_HOSTFUNCS;
  if (args_->flags & OV3_RT_HOSTFUNCS) ov_enable_hostfuncs(1);

  if (!g_skip_preprocess) {
    if (pass(OV3_PASS_PREPASS, 0.5, 0.5, H_, 16.0, 0, 255) == Sweep::kEnd) {
      finish(false);
      return 0;
    }
    ov_calibrate_view_exposure(doc_, view_, view_->image, W_, H_, region_, 1);
    if (g_calibration_frame) {
      g_calibration_frame = 0;
      if (report(OV3_STAGE_PREPASS_DONE) != 0) report(OV3_STAGE_FINISHED);
      finish(false);
      return 0;
    }
  }

  __atomic_fetch_or(&doc_->raytrace_status, OV3_RT_STATUS_PREPASS, __ATOMIC_RELEASE);
  if (report(OV3_STAGE_PREPASS_DONE) == 0 || report(OV3_STAGE_FIRST_PASS) == 0) {
    finish(false);
    return 0;
  }

  __atomic_store_n(&doc_->pass, 1, __ATOMIC_RELEASE);
  if (pass(OV3_PASS_GRID4, region_[0], region_[1], region_[3], 4.0, 0, OV3_PASS_GRID4) == Sweep::kEnd) {
    finish(false);
    return 0;
  }
  display_raytrace_image(view_, OV3_SEND_WAIT);
  if (report(OV3_STAGE_FIRST_PASS_DONE) == 0) {
    finish(false);
    return 0;
  }

  __atomic_store_n(&doc_->pass, 2, __ATOMIC_RELEASE);
  if (pass(OV3_PASS_GRID2, region_[0], region_[1], region_[3], 2.0, 4, OV3_PASS_GRID2) == Sweep::kEnd) {
    finish(false);
    return 0;
  }
  ov_set_view_traced_row(view_, -1);
  display_raytrace_image(view_, OV3_SEND_WAIT);

  if (!(doc_->raytrace_flags & OV3_RT_TWO_PASS)) {
    // The row cache and the seeds of the last pass stop at band edges, so the rows a band starts on
    // are sampled a little differently. Every worker count cuts the same 16-row bands here, so that
    // an image does not depend on the processors of the machine that traced it.
    rows_ = 16;
    // Without a sampler for every worker the last pass cannot run: end as after a stop.
    if (!ov_init_thread_samplers(workers_, W_)) {
      finish(false);
      return 0;
    }
    __atomic_store_n(&doc_->pass, 3, __ATOMIC_RELEASE);
    if (report(OV3_STAGE_LAST_PASS) == 0) {
      finish(false);
      return 0;
    }
    if (pass(OV3_PASS_FULL, region_[0] + 0.5, region_[1] + 0.5, region_[3], 1.0, 2, OV3_PASS_FULL) == Sweep::kEnd) {
      finish(false);
      return 0;
    }
    ov_set_view_traced_row(view_, -1);
    display_raytrace_image(view_, OV3_SEND_WAIT);
  }

  __atomic_fetch_or(&doc_->raytrace_status, OV3_RT_STATUS_FINISHED, __ATOMIC_RELEASE);
  show_fraction(1.0);
  finish(true);
  report(OV3_STAGE_FINISHED);
  if (args_->flags & OV3_RT_HOSTFUNCS) ov_enable_hostfuncs(0);
  status_message(5086);
  return 1;
}

// The preparation that a single-ray host needs as well.
void prepare_common(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, _OV3_RAYTRACE_ARGS* args) {
  ov_prepare_environment(document, &document->environment, view);
  ov_prepare_environment(document, &document->reflected_environment, view);
  ov_setup_groundplane(document);
  if (args) {
    prepare_views_of(document->group_a.prims, view);
    prepare_views_of(document->group_b.prims, view);
    // Content meshes take their textures as seen from this view's eye.
    if (document->rpc_meshes) ov_update_rpc_mesh_list(document->rpc_meshes, view->eye, document);
    __atomic_store_n(&document->raytrace_pause, 0, __ATOMIC_RELAXED);
    args->result = 1;
  }
  ov_compute_raytrace_ambient(document, nullptr);
}

}  // namespace

OV3_API unsigned ov_raytrace_main_thread(void* arg) {
  auto* args = static_cast<_OV3_RAYTRACE_ARGS*>(arg);
  _OV3_DOCUMENT* doc = args->document;
  Trace trace(args);
  const unsigned result = trace.run();
  // Last of all: a host that sees 0 here may start the next trace or free the request.
  __atomic_store_n(&doc->raytrace_thread, 0, __ATOMIC_RELEASE);
  return result;
}

OV3_API int ov_raytrace(_OV3_RAYTRACE_ARGS* args) {
  _OV3_DOCUMENT* doc = args->document;
  _OV3_RENDER_VIEW* view = args->view;
  reap_main_thread();
  prepare_common(doc, view, args);

  ov_free_raytrace_buffer(view);
  _OV3_IMAGE_BUFFER* image = new_image_buffer(doc, view->width, view->height);
  if (!image) return -2;
  {
    OvViewLockGuard guard(ov_image_lock());
    view->image = image;
  }
  if (args->flags & OV3_RT_PROGRESSIVE) {
    // The preview's first wave answers 0; the progressive thread carries on alone.
    ov_start_progressive_preview(args);
    args->result = 0;
    return 0;
  }
  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 9, OV3_SEND_WAIT);

  // Started suspended so that the handle is in the document before the thread can clear it.
  const uintptr_t thread = _beginthreadex(nullptr, 0, ov_raytrace_main_thread, args, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    args->result = 0;
    return 0;
  }
  g_main_thread = reinterpret_cast<HANDLE>(thread);
  __atomic_store_n(&doc->raytrace_thread, static_cast<intptr_t>(thread), __ATOMIC_RELEASE);
  ResumeThread(g_main_thread);
  return args->result;
}

OV3_API int ov_init_raytrace(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view) {
  prepare_common(document, view, nullptr);
  return 1;
}

OV3_API int ov_pause_raytracing(_OV3_DOCUMENT* document, HWND owner) {
  const WCHAR* text = ov_get_message(nullptr, 5081);
  ov_host_status_message(text);
  __atomic_store_n(&document->raytrace_pause, 1, __ATOMIC_RELAXED);
  HWND box = ov_create_notify_box(owner, text);
  reap_main_thread();
  __atomic_store_n(&document->raytrace_pause, 0, __ATOMIC_RELAXED);
  status_message(5082);
  if (box) ov_close_notify_box(box);
  return 1;
}

OV3_API int ov_set_max_raytrace_threads(int n) {
  if (n >= 1 && n <= OV3_MAX_RAYTRACE_THREADS)
    g_max_threads = n;
  else if (n > OV3_MAX_RAYTRACE_THREADS || n == -1)
    g_max_threads = OV3_MAX_RAYTRACE_THREADS;
  return g_max_threads;
}

OV3_API int ov_set_raytrace_threads_foreground(int on) {
  g_foreground = on;
  return 1;
}

OV3_API int ov_rt_skip_preprocess(int on) {
  g_skip_preprocess = on;
  return on;
}

OV3_API int ov_set_calibration_frame(int on) {
  g_calibration_frame = on;
  return 1;
}

OV3_API int ov_external_display_valid(void) { return __atomic_load_n(&g_external_display_valid, __ATOMIC_RELAXED); }

OV3_API int ov_set_view_traced_row(_OV3_RENDER_VIEW* view, int row) {
  EnterCriticalSection(&view->row_lock);
  view->current_row = row;
  LeaveCriticalSection(&view->row_lock);
  return 1;
}

namespace {

// The area-weighted average colour of every primitive that has an area, each channel capped at 0.7.
// A primitive's colour above 1 in a channel counts as 1 there: a reflectance never exceeds 1.
void update_average_reflectance(_OV3_DOCUMENT* document) {
  double color[3] = {0.0, 0.0, 0.0}, area = 0.0;
  for (_OV3_PRIM* list : {document->group_a.prims, document->group_b.prims})
    for (_OV3_PRIM* prim = list; prim; prim = prim->next) {
      if (!prim->vft || !prim->vft->get_area) continue;
      const double a = prim->vft->get_area(prim);
      float c[3];
      ov_prim_average_color(prim, c);
      for (int i = 0; i < 3; ++i) color[i] += std::min(c[i], 1.0f) * a;
      area += a;
    }
  for (int i = 0; i < 3; ++i)
    g_average_reflectance[i] = area > 0.0 ? static_cast<float>(std::min(color[i] / area, 0.7)) : 0.0f;
}

}  // namespace

OV3_API int ov_compute_raytrace_ambient(_OV3_DOCUMENT* document, float* out) {
  double sum[3] = {0.0, 0.0, 0.0};
  for (_OV3_LIGHT* light = ov_first_light(document->lights); light; light = ov_next_light(light)) {
    if (light->Type == 4) {
      for (int i = 0; i < 3; ++i) sum[i] += 0.1 * light->ColorFlux[i];
    } else if (light->Type != 8) {
      const float top = std::max(light->ColorIntensity[0], std::max(light->ColorIntensity[1], light->ColorIntensity[2]));
      if (top > 1e-10f)
        for (int i = 0; i < 3; ++i) sum[i] += light->ColorIntensity[i] * (light->Flux / top);
    }
  }
  float ambient[3] = {0.0f, 0.0f, 0.0f};
  if (sum[0] != 0.0 || sum[1] != 0.0 || sum[2] != 0.0) {
    // Render method 0 measures the scene's average reflectance; other methods keep the last one
    // (black before the first).
    if (document->render_method == 0) update_average_reflectance(document);
    // The total is the sum of both groups' areas. Hosts that prepare their scene store it; for one
    // that leaves it at 0 the core sums the groups itself, or such a render would have no ambient.
    const double area =
        document->total_area > 1e-10 ? document->total_area : document->area_a + document->area_b;
    const bool daylight = document->daylight == 1 || (document->daylight & 0x4);
    const double factor = daylight ? document->raytrace_ambient * 0.6
                                   : document->raytrace_ambient * document->raytrace_ambient;
    if (area > 1e-10)
      for (int i = 0; i < 3; ++i)
        ambient[i] = static_cast<float>(sum[i] / area / (1.0 - g_average_reflectance[i]) * factor);
    ov_apply_color_bleed(ambient, 0.25);
  }
  std::copy(ambient, ambient + 3, g_ambient);
  if (out) std::copy(ambient, ambient + 3, out);
  return 1;
}

OV3_API int ov_get_raytrace_ambient(float out[3]) {
  std::copy(g_ambient, g_ambient + 3, out);
  return 1;
}

// The radiosity solution in the background: a main thread hands one shot at a time to each of up
// to eight workers, reports progress, and ends finished, paused or failed.
#include "radiosity/solver_internal.h"

#include "core/core_state.h"
#include "ov3/background.h"
#include "ov3/core.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/thread_utils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace ov_rad;

namespace {

std::atomic<int> g_max_workers{OV3_MAX_RAD_THREADS};

enum Outcome { kDone = 1, kNothingLeft = 2, kPaused = 3, kFailed = 4 };

constexpr int kPauseRequested = 5083;
constexpr int kSolutionPaused = 5084;
constexpr int kRefreshing = 5087;
constexpr int kLightPhase = 5088;
constexpr int kPatchPhase = 5089;
constexpr int kFinished = 5090;
constexpr int kDaylightPass = 5091;

void status(int id) { ov_host_status_message(ov_get_message(nullptr, id)); }

void progress(_OV3_RADIOSITY_ARGS* args, int stage) {
  int ignored = 0;
  ov_try_host_progress(&ignored, 2, args->document, args->view, stage, 0.0f);
}

// ---- workers ----
unsigned worker_main(void* arg) {
  auto* w = static_cast<_OV3_RAD_WORKER*>(arg);
  ov_set_render_exception_filter();
  const int index = __builtin_ctz(w->mark);
  for (;;) {
    WaitForSingleObject(w->start, INFINITE);
    if (std::atomic_ref<int>(w->quit).load(std::memory_order_acquire)) break;
    if (!receive(w, index)) w->interrupted = 1;
    SetEvent(w->done);
  }
  return 0;
}

bool start_workers(_OV3_DOCUMENT* doc, int n) {
  auto* workers = static_cast<_OV3_RAD_WORKER*>(ov_calloc(n, sizeof(_OV3_RAD_WORKER)));
  if (!workers) return false;
  doc->radiosity_workers = workers;
  doc->radiosity_worker_count = n;
  for (int i = 0; i < n; ++i) {
    _OV3_RAD_WORKER& w = workers[i];
    w.document = doc;
    w.mark = 1u << i;
    w.start = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    w.done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    w.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, worker_main, &w, 0, nullptr));
    if (w.thread) SetThreadPriority(w.thread, THREAD_PRIORITY_BELOW_NORMAL);
  }
  return true;
}

void stop_workers(_OV3_DOCUMENT* doc) {
  _OV3_RAD_WORKER* workers = doc->radiosity_workers;
  if (!workers) return;
  const int n = doc->radiosity_worker_count;
  for (int i = 0; i < n; ++i) {
    std::atomic_ref<int>(workers[i].quit).store(1, std::memory_order_release);
    SetEvent(workers[i].start);
  }
  for (int i = 0; i < n; ++i) {
    if (workers[i].thread) {
      WaitForSingleObject(workers[i].thread, INFINITE);
      CloseHandle(workers[i].thread);
    }
    CloseHandle(workers[i].start);
    CloseHandle(workers[i].done);
  }
  ov_free(workers);
  doc->radiosity_workers = nullptr;
}

// One batch of `count` shots, refined and shot again as the light asks. kind: 0 patches, 1 lights,
// 2 the daylight pass.
Outcome run_batch(_OV3_DOCUMENT* doc, int count, int kind) {
  _OV3_RAD_WORKER* w = doc->radiosity_workers;
  int passes = kind == 0 ? pass_count(doc, w, count) : 0;
  for (;;) {
    for (int i = 0; i < count; ++i) {
      w[i].interrupted = 0;
      SetEvent(w[i].start);
    }
    // Every started worker is awaited, so that nothing still writes the vertices when the batch
    // ends; a paused batch's light is thrown away by the continue.
    bool interrupted = false;
    for (int i = 0; i < count; ++i) {
      WaitForSingleObject(w[i].done, INFINITE);
      interrupted |= w[i].interrupted != 0;
    }
    if (interrupted) return kPaused;
    if (kind == 0 && passes <= 1) return kDone;
    const int r = refine(doc);
    if (r == 0) return kDone;
    if (r < 0) return kFailed;
    if (kind == 0) --passes;
  }
}

void refresh(_OV3_RADIOSITY_ARGS* args, int message) {
  status(kRefreshing);
  ov_update_vertices(args->document, args->view, 2, 0, nullptr);
  status(message);
}

// The light phase's source number k: the lights in list order.
_OV3_LIGHT* nth_light(_OV3_DOCUMENT* doc, int k) {
  _OV3_LIGHT* l = doc->lights;
  for (int i = 0; l && i < k; ++i) l = l->Next;
  return l;
}

Outcome shoot_phase(_OV3_RADIOSITY_ARGS* args, int kind, int total, int message) {
  _OV3_DOCUMENT* doc = args->document;
  const int n = doc->radiosity_worker_count;
  const int to_do = kind == 1 ? total - doc->radiosity_step : total;
  if (to_do <= 0) return kDone;
  doc->rad_display_interval = 15000;
  DWORD last_refresh = GetTickCount();
  int done = 0;
  const bool daylight = daylight_mode(doc);
  for (;;) {
    if (paused(doc)) return kPaused;
    if (done > 0 && GetTickCount() - last_refresh <= static_cast<DWORD>(doc->rad_display_interval)) {
      progress(args, 1003);
    } else {
      refresh(args, message);
      last_refresh = GetTickCount();
      if (luminance(doc->rad_initial_power) == 0.0) return kNothingLeft;
    }
    if (paused(doc)) return kPaused;
    int count = std::min(to_do - done, n);
    const double steps = std::max(args->steps, 1);
    args->step_bar.fraction = std::min((count + doc->radiosity_step) / steps, 1.0);
    u16snprintf(args->step_bar.text, 64, u"%i", count + doc->radiosity_step);
    ov_set_progress_bar(args->step_bar.window, &args->step_bar, nullptr);

    _OV3_RAD_WORKER* w = doc->radiosity_workers;
    bool last = false;
    _OV3_RAD_SHOOTER* table = shooters(doc);
    for (int i = 0; i < count; ++i) {
      _OV3_LIGHT* source = nullptr;
      if (kind == 1) {
        const int k = doc->radiosity_step + i - (daylight ? 1 : 0);
        source = k >= 0 ? nth_light(doc, k) : nullptr;
      } else if (table && table[i].patch) {
        shooter_light(doc, &table[i]);
        source = &table[i].light;
      }
      if (!source) {
        if (i == 0) return kNothingLeft;
        count = i;
        last = true;
        break;
      }
      w[i].light = source;
      w[i].coarse = 0;
    }
    if (kind == 0) {
      double largest = 0.0;
      for (int i = 0; i < count; ++i) largest = std::max(largest, std::fabs(double(w[i].light->Flux)));
      const double unshot = luminance(doc->rad_unshot_power);
      if (unshot > 0.0 && largest / unshot < 0.02)
        for (int i = 0; i < count; ++i) w[i].coarse = 1;
    }
    const Outcome r = run_batch(doc, count, kind);
    if (r != kDone) return r;
    if (w[0].coarse) interpolate_down(doc);
    after_batch(doc, w, count, kind, &args->residual_bar);
    doc->radiosity_step += count;
    done += n;
    if (done >= to_do || last) return kDone;
  }
}

void finish(_OV3_RADIOSITY_ARGS* args, Outcome outcome) {
  _OV3_DOCUMENT* doc = args->document;
  if (outcome == kFailed) {
    stop_workers(doc);
    std::atomic_ref<intptr_t>(doc->radiosity_thread).store(0);
    progress(args, -2);
    return;
  }
  status(outcome == kPaused ? kSolutionPaused : kFinished);
  ov_update_vertices(doc, args->view, 2, 0, nullptr);
  stop_workers(doc);
  std::atomic_ref<intptr_t>(doc->radiosity_thread).store(0);
  if (outcome != kPaused) {
    PostMessageW(doc->progress.dialog, WM_COMMAND, OV3_RAD_FINISHED_COMMAND, 0);
    progress(args, 1002);
  }
}

unsigned radiosity_main(void* arg) {
  auto* args = static_cast<_OV3_RADIOSITY_ARGS*>(arg);
  _OV3_DOCUMENT* doc = args->document;
  ov_set_render_exception_filter();
  int sources = doc->light_count;
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const int n = std::max(1, std::min(static_cast<int>(si.dwNumberOfProcessors), g_max_workers.load()));
  doc->radiosity_worker_count = n;
  if (args->mode == 1) new_solution(doc, &args->residual_bar);
  else continue_solution(doc);
  prepare(doc);
  if (!start_workers(doc, n)) {
    finish(args, kFailed);
    return 0;
  }
  progress(args, 1000);

  if (daylight_mode(doc)) {
    ++sources;
    if (doc->radiosity_step == 0) {
      _OV3_LIGHT pass;
      std::memset(&pass, 0, sizeof pass);
      pass.Type = OV3_LIGHT_DAYLIGHT_PASS;
      doc->radiosity_workers[0].light = &pass;
      doc->radiosity_workers[0].coarse = 0;
      status(kRefreshing);
      status(kDaylightPass);
      const Outcome r = run_batch(doc, 1, 2);
      if (r != kDone) {
        finish(args, r);
        return 0;
      }
      doc->radiosity_step += 1;
      after_batch(doc, doc->radiosity_workers, 1, 2, &args->residual_bar);
    }
  }
  doc->rad_phase = 0;
  if (std::min(args->steps, sources - doc->radiosity_step) > 0) {
    const Outcome r = shoot_phase(args, 1, sources, kLightPhase);
    if (r != kDone) {
      finish(args, r == kNothingLeft ? kDone : r);
      return 0;
    }
  }
  doc->rad_phase = 1;
  if (args->steps - doc->radiosity_step > 0) {
    const Outcome r = shoot_phase(args, 0, args->steps - doc->radiosity_step, kPatchPhase);
    if (r == kPaused || r == kFailed) {
      finish(args, r);
      return 0;
    }
  }
  finish(args, kDone);
  return 0;
}

}  // namespace

OV3_API int ov_set_max_rad_threads(int n) {
  if (n >= 1 && n <= OV3_MAX_RAD_THREADS) g_max_workers = n;
  else if (n > OV3_MAX_RAD_THREADS || n == -1) g_max_workers = OV3_MAX_RAD_THREADS;
  return g_max_workers;
}

OV3_API int ov_radiosity(_OV3_RADIOSITY_ARGS* args) {
  _OV3_DOCUMENT* doc = args->document;
  ov_setup_groundplane(doc);
  if (!ov_host.host_progress || !ov_hostfuncs_on.load()) {
    if (args->view) ov_display_adjust_bounds(args->view);
  }
  std::atomic_ref<int>(doc->radiosity_pause).store(0);
  // The handle of the last run's main thread, kept for its pause, is done with.
  if (doc->radiosity_event) CloseHandle(doc->radiosity_event);
  doc->radiosity_event = nullptr;
  // The thread's handle is stored before the thread can clear it on its way out.
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, radiosity_main, args, CREATE_SUSPENDED, nullptr));
  if (!thread) return 0;
  std::atomic_ref<intptr_t>(doc->radiosity_thread).store(reinterpret_cast<intptr_t>(thread));
  doc->radiosity_event = thread;
  ResumeThread(thread);
  return 1;
}

OV3_API int ov_pause_radiosity(_OV3_DOCUMENT* doc, HWND parent) {
  status(kPauseRequested);
  std::atomic_ref<int>(doc->radiosity_pause).store(1);
  HWND box = ov_create_notify_box(parent, ov_get_message(nullptr, kPauseRequested));
  HANDLE thread = doc->radiosity_event;
  if (thread && std::atomic_ref<intptr_t>(doc->radiosity_thread).load()) {
    // Messages sent to this thread are delivered while it waits: the main thread may be calling
    // the host, and the host may be sending to a window of this thread.
    for (;;) {
      const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
      if (r == WAIT_OBJECT_0) break;
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
  }
  std::atomic_ref<int>(doc->radiosity_pause).store(0);
  status(kSolutionPaused);
  ov_close_notify_box(box);
  return 1;
}

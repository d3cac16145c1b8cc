// The radiosity solution in the background: a main thread hands each shot of a batch to all of up
// to eight workers together, reports progress, and ends finished, paused or failed.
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
#include <vector>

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
// The run's workers and the work they share. The main thread hands out one piece of work at a time
// (a shot, the unshot count, the vertex update) and waits for its end; within it every worker takes
// runs of items from its own share and then helps the others with theirs, so that no worker waits
// for another's long part.
class Workers final : public Crew {
 public:
  int size() const override { return n_; }

  bool run(int count, int chunk, const Work& work) override {
    if (count <= 0) return true;
    if (n_ == 0) return Alone().run(count, chunk, work);
    work_ = &work;
    // About sixteen hand-outs a worker: neighbouring items share vertices, and a worker that keeps
    // to a run of them keeps their vertices in its cache.
    chunk_ = std::max({1, chunk, count / (16 * n_)});
    for (int w = 0; w < n_; ++w) {
      share_[w].next.store(static_cast<int>(static_cast<int64_t>(count) * w / n_), std::memory_order_relaxed);
      share_[w].end = static_cast<int>(static_cast<int64_t>(count) * (w + 1) / n_);
    }
    stopped_.store(false, std::memory_order_relaxed);
    busy_.store(n_, std::memory_order_relaxed);
    round_.fetch_add(1, std::memory_order_release);
    round_.notify_all();
    for (int b = busy_.load(std::memory_order_acquire); b != 0; b = busy_.load(std::memory_order_acquire))
      busy_.wait(b, std::memory_order_acquire);
    return !stopped_.load(std::memory_order_relaxed);
  }

  // At most n threads; false when none could be started.
  bool start(_OV3_DOCUMENT* doc, int n) {
    auto* records = static_cast<_OV3_RAD_WORKER*>(ov_calloc(n, sizeof(_OV3_RAD_WORKER)));
    if (!records) return false;
    doc_ = doc;
    doc->radiosity_workers = records;
    for (int i = 0; i < n; ++i) {
      _OV3_RAD_WORKER& w = records[i];
      w.document = doc;
      w.index = i;
      w.crew = this;
      w.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, worker_main, &w, 0, nullptr));
      if (!w.thread) break;
      SetThreadPriority(w.thread, THREAD_PRIORITY_BELOW_NORMAL);
      n_ = i + 1;
    }
    doc->radiosity_worker_count = n_;
    return n_ > 0;
  }

  void stop() {
    if (!doc_ || !doc_->radiosity_workers) return;
    quit_.store(true, std::memory_order_relaxed);
    round_.fetch_add(1, std::memory_order_release);
    round_.notify_all();
    _OV3_RAD_WORKER* records = doc_->radiosity_workers;
    for (int i = 0; i < n_; ++i) {
      WaitForSingleObject(records[i].thread, INFINITE);
      CloseHandle(records[i].thread);
    }
    ov_free(records);
    doc_->radiosity_workers = nullptr;
    n_ = 0;
  }

 private:
  static unsigned worker_main(void* arg) {
    auto* w = static_cast<_OV3_RAD_WORKER*>(arg);
    auto* crew = static_cast<Workers*>(w->crew);
    ov_set_render_exception_filter();
    uint32_t seen = 0;
    for (;;) {
      crew->round_.wait(seen, std::memory_order_acquire);
      seen = crew->round_.load(std::memory_order_acquire);
      if (crew->quit_.load(std::memory_order_relaxed)) return 0;
      crew->take(w->index);
      if (crew->busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) crew->busy_.notify_all();
    }
  }

  // A worker takes runs from its own share first, then from the others' as they fall behind. Each
  // worker thus meets the same elements and vertices shot after shot, in its own cache.
  void take(int worker) {
    for (int k = 0; k < n_; ++k) {
      Share& share = share_[(worker + k) % n_];
      while (!stopped_.load(std::memory_order_relaxed)) {
        const int first = share.next.fetch_add(chunk_, std::memory_order_relaxed);
        if (first >= share.end) break;
        const int last = std::min(first + chunk_, share.end);
        for (int i = first; i < last; ++i)
          if (!(*work_)(i, worker)) {
            stopped_.store(true, std::memory_order_relaxed);
            return;
          }
      }
    }
  }

  struct alignas(64) Share {
    std::atomic<int> next{0};
    int end = 0;
  };

  _OV3_DOCUMENT* doc_ = nullptr;
  int n_ = 0;
  const Work* work_ = nullptr;
  int chunk_ = 1;
  std::atomic<uint32_t> round_{0};
  std::atomic<int> busy_{0};
  Share share_[OV3_MAX_RAD_THREADS];
  std::atomic<bool> stopped_{false};
  std::atomic<bool> quit_{false};
};

// A solution's run: its request, its workers and the units they share the meshes out by.
struct Run {
  _OV3_RADIOSITY_ARGS* args;
  _OV3_DOCUMENT* doc;
  Workers workers;
  std::vector<Unit> patches;
  std::vector<Unit> leaves;
};

// One batch, refined and shot again as the light asks.
Outcome run_batch(Run& run, const Batch& batch) {
  _OV3_DOCUMENT* doc = run.doc;
  int passes = batch.kind == 0 ? pass_count(doc, batch) : 0;
  for (;;) {
    // A paused batch's light is thrown away by the continue.
    for (int i = 0; i < batch.count; ++i)
      if (!receive(doc, run.workers, run.leaves, batch.shots[i])) return kPaused;
    if (batch.kind == 0 && passes <= 1) return kDone;
    const int r = refine(doc);
    if (r == 0) return kDone;
    if (r < 0) return kFailed;
    if (batch.kind == 0) --passes;
  }
}

void refresh(_OV3_RADIOSITY_ARGS* args, int message, bool first) {
  status(kRefreshing);
  ov_display_radiosity_solution(args->document, args->view);
  if (first) ov_display_radiosity_solution(args->document, args->view);
  status(message);
}

// The light phase's source number k: the lights in list order.
_OV3_LIGHT* nth_light(_OV3_DOCUMENT* doc, int k) {
  _OV3_LIGHT* l = doc->lights;
  for (int i = 0; l && i < k; ++i) l = l->Next;
  return l;
}

Outcome shoot_phase(Run& run, int kind, int total, int message) {
  _OV3_RADIOSITY_ARGS* args = run.args;
  _OV3_DOCUMENT* doc = run.doc;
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
      refresh(args, message, done == 0);
      last_refresh = GetTickCount();
      if (luminance(doc->rad_initial_power) == 0.0) return kNothingLeft;
    }
    if (paused(doc)) return kPaused;
    int count = std::min(to_do - done, kBatchSize);
    const double steps = std::max(args->steps, 1);
    args->step_bar.fraction = std::min((count + doc->radiosity_step) / steps, 1.0);
    u16snprintf(args->step_bar.text, 64, u"%i", count + doc->radiosity_step);
    ov_set_progress_bar(args->step_bar.window, &args->step_bar, nullptr);

    Batch batch{};
    batch.kind = kind;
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
      batch.shots[i] = {source, 1u << i, false};
    }
    batch.count = count;
    if (kind == 0) {
      double largest = 0.0;
      for (int i = 0; i < count; ++i) largest = std::max(largest, std::fabs(double(batch.shots[i].light->Flux)));
      const double unshot = luminance(doc->rad_unshot_power);
      if (unshot > 0.0 && largest / unshot < 0.02)
        for (int i = 0; i < count; ++i) batch.shots[i].coarse = true;
    }
    const Outcome r = run_batch(run, batch);
    if (r != kDone) return r;
    if (batch.shots[0].coarse) interpolate_down(doc);
    after_batch(doc, run.workers, run.patches, batch, &args->residual_bar);
    doc->radiosity_step += count;
    done += count;
    if (done >= to_do || last) return kDone;
  }
}

void finish(Run& run, Outcome outcome) {
  _OV3_RADIOSITY_ARGS* args = run.args;
  _OV3_DOCUMENT* doc = run.doc;
  if (outcome == kFailed) {
    run.workers.stop();
    std::atomic_ref<intptr_t>(doc->radiosity_thread).store(0);
    progress(args, -2);
    return;
  }
  status(outcome == kPaused ? kSolutionPaused : kFinished);
  ov_update_vertices(doc, args->view, 2, 0, nullptr);
  ov_display_radiosity_solution(doc, args->view);
  run.workers.stop();
  std::atomic_ref<intptr_t>(doc->radiosity_thread).store(0);
  if (outcome != kPaused) {
    PostMessageW(doc->progress.dialog, WM_COMMAND, OV3_RAD_FINISHED_COMMAND, 0);
    progress(args, 1002);
  }
}

unsigned radiosity_main(void* arg) {
  Run run;
  run.args = static_cast<_OV3_RADIOSITY_ARGS*>(arg);
  _OV3_RADIOSITY_ARGS* args = run.args;
  _OV3_DOCUMENT* doc = run.doc = args->document;
  ov_set_render_exception_filter();
  int sources = doc->light_count;
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const int n = std::max(1, std::min(static_cast<int>(si.dwNumberOfProcessors), g_max_workers.load()));
  doc->radiosity_worker_count = n;
  if (args->mode == 1) new_solution(doc, &args->residual_bar);
  else continue_solution(doc);
  prepare(doc);
  run.patches = units_of(doc, OV3_ELEMENT_PATCH);
  run.leaves = units_of(doc, OV3_ELEMENT_INITIAL);
  if (!run.workers.start(doc, n)) {
    finish(run, kFailed);
    return 0;
  }
  progress(args, 1000);

  if (daylight_mode(doc)) {
    ++sources;
    if (doc->radiosity_step == 0) {
      _OV3_LIGHT pass;
      std::memset(&pass, 0, sizeof pass);
      pass.Type = OV3_LIGHT_DAYLIGHT_PASS;
      Batch batch{};
      batch.kind = 2;
      batch.count = 1;
      batch.shots[0] = {&pass, 1u, false};
      status(kRefreshing);
      ov_display_radiosity_solution(doc, args->view);
      status(kDaylightPass);
      const Outcome r = run_batch(run, batch);
      if (r != kDone) {
        finish(run, r);
        return 0;
      }
      doc->radiosity_step += 1;
      after_batch(doc, run.workers, run.patches, batch, &args->residual_bar);
    }
  }
  doc->rad_phase = 0;
  if (std::min(args->steps, sources - doc->radiosity_step) > 0) {
    const Outcome r = shoot_phase(run, 1, sources, kLightPhase);
    if (r != kDone) {
      finish(run, r == kNothingLeft ? kDone : r);
      return 0;
    }
  }
  doc->rad_phase = 1;
  if (args->steps - doc->radiosity_step > 0) {
    const Outcome r = shoot_phase(run, 0, args->steps - doc->radiosity_step, kPatchPhase);
    if (r == kPaused || r == kFailed) {
      finish(run, r);
      return 0;
    }
  }
  finish(run, kDone);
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

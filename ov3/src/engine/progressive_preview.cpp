// The progressive preview: over a model view the OpenGL module has shown (typically a radiosity
// solution), the pixels that the stencil pass marked are ray traced in place, band by band, first
// the textured surfaces and then the reflecting and transparent ones. The displayed picture is only
// ever touched by the display thread: a band's colours and stencil marks are read back before a
// worker gets it, and written back after it is done.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "engine/progressive_preview.h"
#include "engine/raytrace_internal.h"
#include "image/gamma.h"
#include "ov3/background.h"
#include "ov3/camera.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/ray.h"
#include "ov3/raytrace.h"
#include "ov3/sampler.h"
#include "ov3/shading.h"

namespace {

constexpr int kBandRows = 16;
constexpr int kMaxPreviewWorkers = 8;
constexpr int kLensCentreSample = 12;

std::atomic<int> g_running{0};
std::atomic<int> g_valid{0};
HANDLE g_thread = nullptr;

struct PreviewWorker {
  _OV3_RT_WORKER w{};
  int include = 0;
  int exclude = 0;
  int width = 0;  // W: pixels of a band row
  int rows = 0;   // rows of the current band
  float* colors = nullptr;
  BYTE* mask = nullptr;
  intptr_t request[5] = {};  // the band's rectangle and buffer, as the display messages take them
};

struct Preview {
  _OV3_DOCUMENT* document = nullptr;
  _OV3_RENDER_VIEW* view = nullptr;
  PreviewWorker* workers = nullptr;
  int count = 0;
  int W = 0, H = 0;
};

bool paused(const _OV3_DOCUMENT* d) { return __atomic_load_n(&d->raytrace_pause, __ATOMIC_RELAXED) != 0; }

void status(const WCHAR* text) { ov_host_status_message(text); }

unsigned preview_worker(void* arg) {
  auto* p = static_cast<PreviewWorker*>(arg);
  _OV3_RT_WORKER& w = p->w;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  const double amount[2] = {0.5, 0.5};
  for (;;) {
    WaitForSingleObject(w.go, INFINITE);
    if (__atomic_load_n(&w.stop, __ATOMIC_ACQUIRE)) break;
    const OvDisplayState& display = ov_display_state();
    const double exponent = display.vertex_tone.tone_param;
    const double scale = display.vertex_tone.scale;
    const int y0 = static_cast<int>(w.y_start);
    for (int r = 0; r < p->rows; ++r) {
      for (int x = 0; x < p->width; ++x) {
        const size_t at = static_cast<size_t>(r) * p->width + x;
        const int m = p->mask[at];
        if (!(m & p->include) || (m & p->exclude)) continue;
        if (paused(w.document)) {
          SetEvent(w.done);
          return 0;
        }
        double pos[2] = {x + 0.5, y0 + r + 0.5}, offset[2];
        ov_jitter_offset(pos, amount, offset);
        pos[0] += offset[0];
        pos[1] += offset[1];
        _OV3_RAY ray;
        std::memset(&ray, 0, sizeof ray);
        ray.reflection_limit = 1;
        ray.refraction_limit = 1;
        ray.template_sixteen = 16;
        ov_trace_sample(w.document, w.view, &ray, w.index, pos, kLensCentreSample, ov_shade_background);
        for (int c = 0; c < 3; ++c)
          p->colors[3 * at + c] = ov_preview_display_value(static_cast<float>(ray.color[c]), exponent, scale);
      }
    }
    SetEvent(w.done);
  }
  return 0;
}

void stop_workers(Preview& pv) {
  for (int i = 0; i < pv.count; ++i) {
    __atomic_store_n(&pv.workers[i].w.stop, 1, __ATOMIC_RELEASE);
    if (pv.workers[i].w.go) SetEvent(pv.workers[i].w.go);
  }
  for (int i = 0; i < pv.count; ++i) {
    _OV3_RT_WORKER& w = pv.workers[i].w;
    if (w.thread) {
      WaitForSingleObject(w.thread, INFINITE);
      CloseHandle(w.thread);
    }
    if (w.go) CloseHandle(w.go);
    if (w.done) CloseHandle(w.done);
    ov_free(pv.workers[i].colors);
    ov_free(pv.workers[i].mask);
  }
  ov_free_lines(pv.workers);
  pv.workers = nullptr;
  pv.count = 0;
}

bool start_workers(Preview& pv, int n) {
  pv.workers = static_cast<PreviewWorker*>(ov_calloc_lines(n, sizeof(PreviewWorker)));
  if (!pv.workers) return false;
  const int cells = kBandRows * pv.W;
  for (int i = 0; i < n; ++i) {
    PreviewWorker& p = pv.workers[i];
    new (&p) PreviewWorker();
    pv.count = i + 1;
    // Each worker traces with its own thread index, over the lighting state prepared for it.
    p.w.index = i;
    p.w.document = pv.document;
    p.w.view = pv.view;
    p.width = pv.W;
    p.w.buffer_size = cells;
    p.colors = static_cast<float*>(ov_calloc(cells * 3, sizeof(float)));
    p.mask = static_cast<BYTE*>(ov_calloc(cells, 1));
    p.w.go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    p.w.done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!p.colors || !p.mask || !p.w.go || !p.w.done) return false;
    p.w.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, preview_worker, &p, 0, nullptr));
    if (!p.w.thread) return false;
  }
  return true;
}

// One pass over the window in bands of 16 rows; false when a pause ended it.
bool sweep(Preview& pv, int include, int exclude) {
  for (int i = 0; i < pv.count; ++i) {
    pv.workers[i].include = include;
    pv.workers[i].exclude = exclude;
  }
  double y = 0.5;
  while (y < pv.H) {
    if (paused(pv.document)) return false;
    int given = 0;
    for (int i = 0; i < pv.count && y < pv.H; ++i) {
      PreviewWorker& p = pv.workers[i];
      const int top = static_cast<int>(y);
      p.rows = std::min(kBandRows, pv.H - top);
      p.w.y_start = y;
      p.w.y_end = top + p.rows;
      p.w.x_start = 0.5;
      p.w.x_end = pv.W;
      p.request[0] = 0;
      p.request[1] = top;
      p.request[2] = pv.W;
      p.request[3] = p.rows;
      // The band must be in the buffers before the worker reads them.
      p.request[4] = reinterpret_cast<intptr_t>(p.colors);
      send_display_msg(OV3_DISPLAY_GL_READ_BLOCK, reinterpret_cast<intptr_t>(p.request), OV3_SEND_WAIT);
      p.request[4] = reinterpret_cast<intptr_t>(p.mask);
      send_display_msg(OV3_DISPLAY_GL_READ_STENCIL, reinterpret_cast<intptr_t>(p.request), OV3_SEND_WAIT);
      SetEvent(p.w.go);
      y += p.rows;
      ++given;
    }
    for (int i = 0; i < given; ++i) {
      PreviewWorker& p = pv.workers[i];
      WaitForSingleObject(p.w.done, INFINITE);
      if (paused(pv.document)) {
        // The other workers end at their next marked pixel; stopping them waits for that.
        return false;
      }
      // Written back before the buffers are refilled for the next band.
      p.request[4] = reinterpret_cast<intptr_t>(p.colors);
      send_display_msg(OV3_DISPLAY_GL_WRITE_BLOCK, reinterpret_cast<intptr_t>(p.request), OV3_SEND_WAIT);
    }
  }
  return true;
}

int processor_count() {
  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof info);
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

unsigned progressive_thread(void* arg) {
  auto* args = static_cast<_OV3_RAYTRACE_ARGS*>(arg);
  Preview pv;
  pv.document = args->document;
  pv.view = args->view;
  _OV3_DOCUMENT* doc = pv.document;
  const int saved_flags = doc->raytrace_flags;
  doc->raytrace_flags = 0;
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  g_running.store(1);
  if (HWND host = ov_host_hwnd()) EnableWindow(host, TRUE);
  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 4, 0);
  send_display_msg(OV3_DISPLAY_GL_RASTER, 0, 0);

  const int n = std::min(processor_count(), kMaxPreviewWorkers);
  doc->worker_count = n;
  RECT rc{};
  GetClientRect(ov_display_mailbox()->window, &rc);
  pv.W = rc.right + 1;
  pv.H = rc.bottom + 1;
  // The workers' own lighting state and the jitter tables are made here, before any worker runs.
  ov_prepare_thread_lighting(doc, n);
  ov_init_jitter_tables();
  ov_init_projection(pv.view);

  if (start_workers(pv, n)) {
    status(u"^Adding Textures...");
    if (sweep(pv, bits > 8 ? 2 : 3, 0)) {
      if (bits <= 8) {
        g_valid.store(1);
      } else {
        status(u"^Adding Reflections and Transparency...");
        send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 4, 0);
        send_display_msg(OV3_DISPLAY_GL_RASTER, 0, 0);
        if (sweep(pv, 1, 2)) g_valid.store(1);
      }
    }
  }
  status(u"^Radiosity Solution Paused");
  g_running.store(0);
  doc->raytrace_flags = saved_flags;
  stop_workers(pv);
  __atomic_store_n(&doc->raytrace_thread, 0, __ATOMIC_RELEASE);
  return 0;
}

}  // namespace

float ov_preview_display_value(float channel, double exponent, double scale) {
  double v = channel;
  if (v > 0.0) v = std::pow(v, exponent) * scale;
  v = std::clamp(v, 0.0, 0.95);
  return ov_display_gamma_256[static_cast<int>(std::lround(v * 255.0))];
}

int ov_start_progressive_preview(_OV3_RAYTRACE_ARGS* args) {
  ov_reap_progressive_preview();
  const uintptr_t thread = _beginthreadex(nullptr, 0, progressive_thread, args, CREATE_SUSPENDED, nullptr);
  if (!thread) return 0;
  g_thread = reinterpret_cast<HANDLE>(thread);
  __atomic_store_n(&args->document->raytrace_thread, static_cast<intptr_t>(thread), __ATOMIC_RELEASE);
  ResumeThread(g_thread);
  return 1;
}

void ov_reap_progressive_preview() {
  if (!g_thread) return;
  WaitForSingleObject(g_thread, INFINITE);
  CloseHandle(g_thread);
  g_thread = nullptr;
}

int ov_preview_running() { return g_running.load(); }
void ov_set_preview_image_valid(int valid) { g_valid.store(valid); }

OV3_API int ov_is_preview_image_valid(void) { return g_valid.load(); }

// A progressive preview stops through the document's ray-trace pause request.
OV3_API int ov_pause_preview_rt(_OV3_RENDER_VIEW*) { return 1; }

// The worker threads of a ray trace: each waits for a sweep, then takes its bands one at a time from
// the sweep's cursor, traces each at the sweep's pass, packs the samples into the view's image buffer
// and reports the band done, until no band is left.
#include <windows.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/raytrace_internal.h"
#include "image/row_handover.h"
#include "ov3/background.h"
#include "ov3/camera.h"
#include "ov3/image_buffer.h"
#include "ov3/memory.h"
#include "ov3/ray.h"
#include "ov3/sampler.h"
#include "ov3/thread_utils.h"
#include "shading/shading_internal.h"

namespace {

double g_jitter_pair[2];

bool pause_requested(const _OV3_RT_WORKER* w) {
  return __atomic_load_n(&w->document->raytrace_pause, __ATOMIC_RELAXED) != 0;
}

void count_primary_sample(_OV3_RT_WORKER* w) { ov_add_view_stat(w->stats, 1, 1); }

void clamp_position(const _OV3_RT_WORKER* w, double p[2]) {
  for (int i = 0; i < 2; ++i) {
    if (p[i] < w->bounds[i]) p[i] = w->bounds[i];
    if (p[i] > w->bounds[2 + i]) p[i] = w->bounds[2 + i];
  }
}

float largest(const float v[3]) {
  float m = v[0] > v[1] ? v[0] : v[1];
  return m > v[2] ? m : v[2];
}

// The share of the colour that came indirectly, by the largest channels.
float indirect_fraction(const _OV3_RAY& ray) {
  const double top = ray.color[0] > ray.color[1] ? (ray.color[0] > ray.color[2] ? ray.color[0] : ray.color[2])
                                                 : (ray.color[1] > ray.color[2] ? ray.color[1] : ray.color[2]);
  return top > 1e-10 ? static_cast<float>(largest(ray.indirect) / top) : 0.0f;
}

float plane_distance(double t) { return (t > 1e11 || !(t >= 1e-10)) ? -1.0f : static_cast<float>(t); }

// The final pass's row being traced, laid out as a row of the image: the pass replaces pixels that
// readers are shown while the row is traced, so the row goes into the image whole when it is done.
BYTE* staged_row(_OV3_RT_WORKER* w) { return static_cast<BYTE*>(w->sample_buffers[0]); }

void store(_OV3_RT_WORKER* w, int c, int r, const _OV3_PIXEL_SAMPLE& s) {
  _OV3_PIXEL_POINTERS at;
  std::memset(&at, 0, sizeof at);
  BYTE* pixel = ov_image_buffer_locate(w->image, c, r, &at);
  if (!pixel) return;
  if (w->pass_kind == OV3_PASS_FULL && staged_row(w))
    pixel = staged_row(w) + (static_cast<intptr_t>(c) + 1) * w->image->bytes_per_pixel;
  _OV3_PIXEL_COMPONENTS parts;
  parts.flags = OV3_PIXEL_SURFACE | OV3_PIXEL_BACKGROUND | OV3_PIXEL_INDIRECT | OV3_PIXEL_DISPLAY;
  for (int i = 0; i < 3; ++i) {
    parts.surface[i] = s.color[i];
    parts.background[i] = s.background_color[i];
    parts.display[i] = s.display_color[i];
  }
  parts.indirect = s.indirect;
  ov_pack_internal_pixel(w->image, &parts, pixel);
  if (at.alpha) *at.alpha = static_cast<BYTE>(static_cast<int>(s.background_share * 255.0f + 0.5f));
  if (at.distance) *at.distance = plane_distance(s.distance);
  if (at.material_id) *at.material_id = static_cast<WORD>(s.material_id);
}

// One coarse sample (pre-pass and passes 1 and 2).
void trace_coarse(_OV3_RT_WORKER* w, double x, double y, int c, int r) {
  double p[2] = {x, y};
  if (w->pass_kind != OV3_PASS_PREPASS) {
    double offset[2];
    ov_jitter_offset(p, g_jitter_pair, offset);
    p[0] += offset[0];
    p[1] += offset[1];
  }
  clamp_position(w, p);
  _OV3_RAY ray;
  std::memset(&ray, 0, sizeof ray);
  ray.reflection_limit = w->document->reflection_bounces;
  ray.refraction_limit = w->document->refraction_bounces;
  ray.template_sixteen = 16;
  if (w->pass_kind == OV3_PASS_PREPASS) ray.flags = OV3_RAY_MEASURING;
  ov_trace_sample(w->document, w->view, &ray, w->index, p, 0,
                  w->pass_kind == OV3_PASS_PREPASS ? nullptr : ov_shade_background);
  count_primary_sample(w);

  _OV3_PIXEL_SAMPLE s;
  std::memset(&s, 0, sizeof s);
  for (int i = 0; i < 3; ++i) {
    s.color[i] = static_cast<float>(ray.color[i]);
    s.background_color[i] = ray.background_color[i];
    s.display_color[i] = ray.display_color[i];
  }
  s.indirect = indirect_fraction(ray);
  s.background_share = ray.background_share;
  s.distance = static_cast<float>(ray.t);
  s.material_id = ray.material_id;
  store(w, c, r, s);
  if (w->hits) w->hits[ov_hit_index(w, c, r)] = ray.hit;
}

// The earlier pass's sample of pixel (c, r), read back from the image.
void read_seed(_OV3_RT_WORKER* w, int c, int r, _OV3_PIXEL_SAMPLE* seed) {
  std::memset(seed, 0, sizeof *seed);
  _OV3_PIXEL_POINTERS at;
  std::memset(&at, 0, sizeof at);
  const BYTE* pixel = ov_image_buffer_locate(w->image, c, r, &at);
  _OV3_PIXEL_COMPONENTS parts;
  std::memset(&parts, 0, sizeof parts);
  if (pixel) ov_unpack_internal_pixel(w->image, pixel, &parts, 0);
  for (int i = 0; i < 3; ++i) {
    seed->color[i] = parts.surface[i];
    seed->background_color[i] = parts.background[i];
    seed->display_color[i] = parts.display[i];
  }
  seed->reset_one = 1.0f;
  seed->indirect = parts.indirect;
  seed->identity = w->hits ? w->hits[ov_hit_index(w, c, r)] : nullptr;
  seed->background_share = at.alpha ? *at.alpha / 255.0f : 1.0f;
  seed->distance = at.distance ? *at.distance : -1.0f;
  seed->material_id = at.material_id ? *at.material_id : 0;
}

// One pixel of the final pass, seeded with the nearest sample of the coarser passes inside the band.
void trace_fine(_OV3_RT_WORKER* w, double x, double y, int c, int r) {
  constexpr int g = 2;
  int flags = x == w->x_start ? OV3_SEED_FIRST : (x + w->x_step >= w->x_end ? OV3_SEED_LAST : 0);
  const int last_x = static_cast<int>(w->x_end) - g;
  const int last_y = static_cast<int>(w->y_end) - g;
  int sc = c, sr = r;
  bool seeded = true;
  if (r % g == 0 && c % g == 0) {
  } else if (r % g == 0 && (c + 1) % g == 0 && c < last_x) {
    sc = c + 1, flags |= OV3_SEED_RIGHT;
  } else if (c % g == 0 && (r + 1) % g == 0 && r < last_y) {
    sr = r + 1, flags |= OV3_SEED_ABOVE;
  } else if ((c + 1) % g == 0 && (r + 1) % g == 0 && c < last_x && r < last_y) {
    sc = c + 1, sr = r + 1, flags |= OV3_SEED_DIAGONAL;
  } else {
    seeded = false;
  }
  _OV3_PIXEL_SAMPLE seed;
  if (seeded) read_seed(w, sc, sr, &seed);

  const _OV3_SAMPLE_RAY_TEMPLATE ray_template = {0, w->document->reflection_bounces, w->document->refraction_bounces,
                                                 ov_shade_background};
  const double p[2] = {x, y};
  _OV3_PIXEL_VALUE value;
  std::memset(&value, 0, sizeof value);
  if (!ov_sample_pixel(w->document, w->view, w->index, p, &value, seeded ? &seed : nullptr, flags, &ray_template, w))
    return;
  store(w, c, r, value);
}

// False when a pause ended the band.
bool trace_band(_OV3_RT_WORKER* w) {
  const int kind = w->pass_kind;
  w->bounds[0] = w->bounds[1] = 0.001;
  w->bounds[2] = w->bounds[3] = 1e12;
  const bool staged = kind == OV3_PASS_FULL && w->image->pixels && staged_row(w);
  if (kind == OV3_PASS_FULL) ov_reset_sample_row(static_cast<int>(w->x_end), w->index);
  float* row_cost = w->schedule ? w->schedule->row_cost : nullptr;
  for (double y = w->y_start; y < w->y_end; y += w->y_step) {
    const int r = static_cast<int>(y);
    const auto row_began = row_cost ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    // Pixels the pass leaves alone keep what the image holds.
    if (staged) std::memcpy(staged_row(w), ov_image_buffer_signature(w->image, r), w->image->row_stride);
    for (double x = w->x_start; x < w->x_end; x += w->x_step) {
      if (pause_requested(w)) return false;
      const int c = static_cast<int>(x);
      if (kind != OV3_PASS_FULL && w->block_width && w->block_height && r % w->block_height == 0 &&
          c % w->block_width == 0)
        continue;
      if (kind == OV3_PASS_FULL)
        trace_fine(w, x, y, c, r);
      else
        trace_coarse(w, x, y, c, r);
    }
    if (row_cost) row_cost[r] = std::chrono::duration<float>(std::chrono::steady_clock::now() - row_began).count();
    // A row of the final pass is done: it goes into the image with its mark, ahead of the band's.
    if (staged)
      ov_publish_image_row(w->image, r, static_cast<int>(w->x_start), static_cast<int>(std::ceil(w->x_end - 0.5)),
                           staged_row(w), static_cast<BYTE>(w->row_mark));
  }
  // The rows' pixels are written before their marks are, and readers load the marks first.
  for (double y = w->y_start; y < w->y_end; y += 1.0) {
    BYTE* signature = ov_image_buffer_signature(w->image, static_cast<int>(y));
    if (signature) ov_store_row_mark(signature, static_cast<BYTE>(w->row_mark));
  }
  return true;
}

}  // namespace

void* ov_calloc_lines(int count, int size) {
  constexpr int kLine = 64;
  if (count <= 0 || size <= 0 || count > (INT_MAX - 2 * kLine) / size) return nullptr;
  // The heap's own block is kept in the line before the records.
  char* block = static_cast<char*>(ov_calloc(1, count * size + 2 * kLine));
  if (!block) return nullptr;
  char* records = block + kLine + (kLine - reinterpret_cast<uintptr_t>(block) % kLine) % kLine;
  std::memcpy(records - sizeof block, &block, sizeof block);
  return records;
}

void ov_free_lines(void* records) {
  if (!records) return;
  char* block;
  std::memcpy(&block, static_cast<char*>(records) - sizeof block, sizeof block);
  ov_free(block);
}

void ov_set_raytrace_jitter_pair(double x, double y) {
  g_jitter_pair[0] = x;
  g_jitter_pair[1] = y;
}

const double* ov_raytrace_jitter_pair() { return g_jitter_pair; }

OV3_API unsigned ov_raytrace_worker(void* arg) {
  auto* w = static_cast<_OV3_RT_WORKER*>(arg);
  ov_set_render_exception_filter();
  // The band's counts reach the view before the band is reported done.
  ov_hold_ray_stats(true);
  for (;;) {
    WaitForSingleObject(w->go, INFINITE);
    if (__atomic_load_n(&w->stop, __ATOMIC_ACQUIRE)) break;
    OvBandSchedule* s = w->schedule;
    bool whole = true;
    while (whole && !s->abandon.load(std::memory_order_acquire)) {
      const int taken = s->next.fetch_add(1, std::memory_order_relaxed);
      if (taken >= s->count) break;
      const int i = s->order ? s->order[taken] : taken;
      w->y_start = s->band_start(i);
      w->y_end = s->band_end(i);
      whole = trace_band(w);
      ov_release_ray_stats();
      if (whole) s->done[i].store(1, std::memory_order_release);
      s->finished.fetch_add(1, std::memory_order_acq_rel);
      SetEvent(s->wake);
    }
    SetEvent(w->done);
    if (!whole) break;
  }
  ov_hold_ray_stats(false);
  return 0;
}

OV3_API _OV3_RT_WORKER* ov_start_raytrace_workers(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, int n, int rows,
                                                  int traced_width) {
  auto* workers = static_cast<_OV3_RT_WORKER*>(ov_calloc_lines(n, sizeof(_OV3_RT_WORKER)));
  if (!workers) return nullptr;
  document->workers = workers;
  document->worker_count = 0;
  for (int i = 0; i < n; ++i) {
    _OV3_RT_WORKER* w = &workers[i];
    w->index = i;
    w->document = document;
    w->view = view;
    w->stop = 0;
    w->buffer_size = rows * traced_width;
    // The final pass's row, traced aside before it goes into the image.
    if (view->image && view->image->pixels) w->sample_buffers[0] = ov_malloc(view->image->row_stride);
    w->go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    w->done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (w->go && w->done && (w->sample_buffers[0] || !view->image || !view->image->pixels))
      w->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ov_raytrace_worker, w, 0, nullptr));
    if (!w->thread) {
      // The record's events are closed with the others'.
      document->worker_count = i + 1;
      ov_stop_raytrace_workers(document, i + 1);
      return nullptr;
    }
    document->worker_count = i + 1;
  }
  return workers;
}

OV3_API int ov_stop_raytrace_workers(_OV3_DOCUMENT* document, int n) {
  _OV3_RT_WORKER* workers = document->workers;
  if (!workers) return 1;
  for (int i = 0; i < n; ++i) {
    __atomic_store_n(&workers[i].stop, 1, __ATOMIC_RELEASE);
    if (workers[i].go) SetEvent(workers[i].go);
  }
  for (int i = 0; i < n; ++i) {
    _OV3_RT_WORKER* w = &workers[i];
    if (w->thread) {
      WaitForSingleObject(w->thread, INFINITE);
      CloseHandle(w->thread);
    }
    if (w->go) CloseHandle(w->go);
    if (w->done) CloseHandle(w->done);
    ov_free(w->sample_buffers[0]);
    ov_free(w->sample_buffers[1]);
  }
  ov_free_lines(workers);
  document->workers = nullptr;
  return 1;
}

OV3_API int ov_set_raytrace_worker_priority(_OV3_DOCUMENT* document, int lowest) {
  for (int i = 0; i < document->worker_count && document->workers; ++i)
    SetThreadPriority(document->workers[i].thread, lowest ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_NORMAL);
  return 1;
}

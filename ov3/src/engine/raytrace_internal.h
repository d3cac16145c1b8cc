#pragma once
// What the ray-trace main thread shares with its workers: settings written before the workers
// start and only read while they run.
#include <windows.h>

#include <atomic>
#include <cstddef>

#include "ov3/raytrace.h"

// One sweep of a pass: its bands, which the workers take one at a time from a shared cursor, so that
// no worker waits for a band while bands remain. The main thread fills the band fields before the
// workers go and only reads the counters while they run.
struct OvBandSchedule {
  // Each counter on a line of its own: the workers take bands from the first and report them done
  // in the second while the main thread reads it.
  alignas(64) std::atomic<int> next{0};
  alignas(64) std::atomic<int> finished{0};
  std::atomic<int> abandon{0};  // set by the main thread: take no further band
  alignas(64) int count = 0;    // bands in the sweep
  double y_first = 0.0, y_end = 0.0, rows = 0.0;
  std::atomic<unsigned char>* done = nullptr;  // one flag a band, set when the band was traced whole
  const int* order = nullptr;  // the bands in the order they are taken; null: from the first row on
  float* row_cost = nullptr;   // when set: the seconds each traced row took, stored at the row's index
  HANDLE wake = nullptr;                       // auto-reset: set after every band a worker ends

  double band_start(int i) const { return y_first + i * rows; }
  double band_end(int i) const {
    const double end = band_start(i) + rows;
    return end < y_end ? end : y_end;
  }
};

// The jitter amount of the coarse passes' sample positions (the document's jitter, both axes).
void ov_set_raytrace_jitter_pair(double x, double y);
const double* ov_raytrace_jitter_pair();

// Where the hit of the coarse sample of pixel (c, r), both even, lies in the worker's hit plane.
inline size_t ov_hit_index(const _OV3_RT_WORKER* w, int c, int r) {
  return static_cast<size_t>(r >> 1) * static_cast<size_t>((w->traced_width + 1) >> 1) + static_cast<size_t>(c >> 1);
}

// Zeroed records on cache lines of their own, from the core's heap: `count` records of `size` bytes
// (a multiple of the line) starting on a line. Freed with ov_free_lines.
void* ov_calloc_lines(int count, int size);
void ov_free_lines(void* records);

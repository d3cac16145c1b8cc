#pragma once
// What the ray-trace main thread shares with its workers: settings written before the workers
// start and only read while they run.
#include <cstddef>

#include "ov3/raytrace.h"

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

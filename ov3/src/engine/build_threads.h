#pragma once
// The threads that build a scene's voxel grid: as many as a ray trace would run
// workers (the ray-trace thread maximum, at most one per processor), the calling thread among them.
#include <thread>
#include <vector>

// The threads of a build.
int ov_build_thread_count();

// Runs body(thread) on `threads` threads, the calling thread being thread 0, and returns when all
// have ended.
template <class Body>
void ov_on_build_threads(int threads, Body body) {
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<size_t>(threads > 1 ? threads - 1 : 0));
  for (int t = 1; t < threads; ++t) helpers.emplace_back(body, t);
  body(0);
  for (std::thread& h : helpers) h.join();
}

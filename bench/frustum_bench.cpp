// Camera rays through the screen frustum against the same rays through the voxel grid alone: a
// 640 x 480 image at quality 1 (one sample a pixel, no lights) of the 100,000-triangle scene, on one
// worker and on every worker, and the time to build the view's frustum.
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/raytrace.h"
#include "ov3/screen_frustum.h"
#include "ov3/voxel_grid.h"

#include "bench_scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kTerrain = 200;                            // 200 x 200 quads: 80,000 triangles
constexpr int kSoup = 100000 - 2 * kTerrain * kTerrain;  // and small triangles above it

struct Scene {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_RENDER_VIEW* view = &doc->views[0];
  Scene() {
    ov_bench_terrain_scene(doc, kTerrain, 100.0, kSoup, 10.0, 1.5);
    ov_build_voxel_grid(doc);
    ov_bench_camera(view, 640, 480);
    doc->quality = 1;
  }
};

Scene& scene() {
  static Scene* s = new Scene;
  return *s;
}

void CameraRays(benchmark::State& state) {
  Scene& s = scene();
  ov_use_screen_buffer(static_cast<int>(state.range(0)));
  ov_set_max_raytrace_threads(state.range(1) ? 1 : -1);
  if (!ov_build_screen_frustum(s.doc, s.view)) {
    state.SkipWithError("the frustum was not built");
    return;
  }
  for (auto _ : state) {
    _OV3_RAYTRACE_ARGS args;
    std::memset(&args, 0, sizeof args);
    args.kind = 1;
    args.document = s.doc;
    args.view = s.view;
    if (ov_raytrace(&args) != 1) {
      state.SkipWithError("the ray trace did not start");
      return;
    }
    WaitForSingleObject(reinterpret_cast<HANDLE>(__atomic_load_n(&s.doc->raytrace_thread, __ATOMIC_ACQUIRE)),
                        INFINITE);
  }
  state.counters["workers"] = s.doc->worker_count;
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(s.view->ray_stats[1]) * state.iterations(),
                                                benchmark::Counter::kIsRate);
  ov_use_screen_buffer(1);
}

void FrustumBuild(benchmark::State& state) {
  Scene& s = scene();
  ov_use_screen_buffer(1);
  for (auto _ : state) {
    ov_invalidate_screen_frustum(s.doc);
    if (!ov_build_screen_frustum(s.doc, s.view)) state.SkipWithError("the frustum was not built");
  }
  state.counters["bytes"] = ov_get_screen_frustum_allocation(s.view);
}

}  // namespace

// frustum 1 or 0 (voxel grid only); one worker (1) or all of them (0).
BENCHMARK(CameraRays)
    ->ArgNames({"frustum", "one_worker"})
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(FrustumBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

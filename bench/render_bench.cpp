// A whole ray trace: a 640 x 480 image at quality 3 of a scene of 100,000 triangles lit by 1, 10 and
// 100 lights, on one worker and on every worker the machine allows.
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/mesh.h"
#include "ov3/raytrace.h"
#include "ov3/voxel_grid.h"

#include "bench_scene.h"

#include <benchmark/benchmark.h>
#include <win32/crt.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kTerrain = 200;                            // 200 x 200 quads: 80,000 triangles
constexpr int kSoup = 100000 - 2 * kTerrain * kTerrain;  // and small triangles above it
constexpr double kSize = 100.0;

double unit() { return crt_rand() / 32767.0; }

struct Scene {
  _OV3_DOCUMENT* doc = ov_open_document();
  int lights = 0;
  Scene() {
    ov_bench_terrain_scene(doc, kTerrain, kSize, kSoup, 10.0, 1.5);
    ov_build_voxel_grid(doc);

    // A camera above one corner looking across the terrain.
    _OV3_RENDER_VIEW* view = &doc->views[0];
    const double eye[3] = {-10.0, -10.0, 25.0}, target[3] = {50.0, 50.0, 0.0};
    double back[3], len = 0.0;
    for (int a = 0; a < 3; ++a) back[a] = eye[a] - target[a], len += back[a] * back[a];
    len = std::sqrt(len);
    for (int a = 0; a < 3; ++a) back[a] /= len;
    const double across_len = std::sqrt(back[0] * back[0] + back[1] * back[1]);
    const double across[3] = {-back[1] / across_len, back[0] / across_len, 0.0};
    const double up[3] = {back[1] * across[2] - back[2] * across[1], back[2] * across[0] - back[0] * across[2],
                          back[0] * across[1] - back[1] * across[0]};
    for (int a = 0; a < 3; ++a) {
      view->eye[a] = eye[a];
      view->target[a] = target[a];
      view->back[a] = back[a];
      view->across[a] = across[a];
      view->up[a] = up[a];
    }
    view->projection = 2;
    view->lens = 35.0;
    view->near_clip = -1.0;
    view->width = 640;
    view->height = 480;
    InitializeCriticalSection(&view->row_lock);
    ov_init_projection(view);
    doc->quality = 3;
    doc->sensitivity = 0.9;
    doc->jitter = 0.5;
    doc->reflection_bounces = doc->refraction_bounces = 1;
  }

  // Adds lamps over the terrain until there are n.
  void light_to(int n) {
    for (; lights < n; ++lights) {
      _OV3_LIGHT d{};
      d.Flags = 0x10 | 0x20;
      d.Type = OV3_LIGHT_SPHERICAL;
      d.Distribution = OV3_DISTRIBUTION_ISOTROPIC;
      d.BrightnessType = 2;
      d.Flux = 20000.0f;
      d.LampColor = 5000.0f;
      d.Color[0] = d.Color[1] = d.Color[2] = 1.0f;
      d.Location[0] = unit() * kSize;
      d.Location[1] = unit() * kSize;
      d.Location[2] = 15.0 + unit() * 10.0;
      ov_insert_light_source_ex(&doc->lights, ov_create_light(&d, nullptr), doc);
    }
  }
};

Scene& scene() {
  static Scene* s = new Scene;
  return *s;
}

void Render(benchmark::State& state) {
  Scene& s = scene();
  s.light_to(static_cast<int>(state.range(0)));
  ov_set_max_raytrace_threads(state.range(1) ? 1 : -1);
  for (auto _ : state) {
    _OV3_RAYTRACE_ARGS args;
    std::memset(&args, 0, sizeof args);
    args.kind = 1;
    args.document = s.doc;
    args.view = &s.doc->views[0];
    if (ov_raytrace(&args) != 1) {
      state.SkipWithError("the ray trace did not start");
      return;
    }
    WaitForSingleObject(reinterpret_cast<HANDLE>(__atomic_load_n(&s.doc->raytrace_thread, __ATOMIC_ACQUIRE)),
                        INFINITE);
  }
  state.counters["workers"] = s.doc->worker_count;
  state.counters["rays/s"] = benchmark::Counter(
      static_cast<double>(s.doc->views[0].ray_stats[1]) * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

// Lights 1, 10, 100 (the scene keeps the lights it was given, so they grow in this order); one worker
// (1) or all of them (0).
BENCHMARK(Render)
    ->ArgNames({"lights", "one_worker"})
    ->ArgsProduct({{1, 10, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

BENCHMARK_MAIN();

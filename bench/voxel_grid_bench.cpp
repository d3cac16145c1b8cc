// The voxel grid on a scene of a million triangles: how long the build takes, and how many
// nearest-hit rays a second the walk answers on one thread and on all of them.
#include "ov3/document.h"
#include "ov3/mesh.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"

#include "bench_scene.h"

#include <benchmark/benchmark.h>
#include <win32/crt.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kTerrain = 548;          // 548 x 548 quads: 600,608 triangles
constexpr int kSoup = 1000000 - 2 * kTerrain * kTerrain;
constexpr double kSize = 100.0;

double unit() { return crt_rand() / 32767.0; }

// A rolling terrain under a cloud of small triangles: large flat areas and crowded cells together.
struct Scene {
  _OV3_DOCUMENT* doc = ov_open_document();
  Scene() {
    ov_bench_terrain_scene(doc, kTerrain, kSize, kSoup, 30.0, 0.4);
  }
};

Scene& scene() {
  static Scene* s = new Scene;
  return *s;
}

void BM_BuildGrid(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(ov_build_voxel_grid(s.doc));
  state.counters["triangles"] = s.doc->group_a.prim_count;
  int stats[12];
  ov_voxel_grid_stats(s.doc->voxel_grid, stats);
  state.counters["subgrids"] = stats[0];
  state.counters["grid_MB"] = stats[11] / 1048576.0;
}
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Rays from above the scene toward random points of it, like camera rays of a bird's-eye view.
void BM_NearestHitRays(benchmark::State& state) {
  static bool built = [] { return ov_build_voxel_grid(scene().doc) == 1; }();
  if (!built) {
    state.SkipWithError("grid not built");
    return;
  }
  _OV3_DOCUMENT* doc = scene().doc;
  crt_srand(1 + state.thread_index());
  int64_t hits = 0;
  for (auto _ : state) {
    _OV3_RAY r{};
    const double o[3] = {kSize * 0.5, -kSize * 0.3, 60.0};
    double d[3] = {unit() * kSize - o[0], unit() * kSize - o[1], unit() * 10.0 - o[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int a = 0; a < 3; ++a) {
      r.origin[a] = o[a];
      r.direction[a] = d[a] / len;
      r.inverse[a] = ov_ray_inverse_component(r.direction[a]);
    }
    r.kind = OV3_RAY_PRIMARY;
    r.t = r.tmax = OV3_NO_HIT;
    hits += ov_voxel_grid_traverse(doc, &r, ov_voxel_cell_intersect, nullptr);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NearestHitRays)->Threads(1)->UseRealTime();
BENCHMARK(BM_NearestHitRays)->Threads(static_cast<int>(std::thread::hardware_concurrency()))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

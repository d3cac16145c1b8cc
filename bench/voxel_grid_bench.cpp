// The voxel grid on the benchmarks' terrain scene at 100,000 and 1,000,000 triangles: how long the
// mesh and the grid take to build, how many nearest-hit camera rays a second the walk answers on one
// thread and on eight, and how many triangle tests a ray costs. Beside it, Embree 3's rtcIntersect1
// on the same triangles and the same rays, as a yardstick only.
#include "ov3/document.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/raytrace.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"

#include "bench_scene.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <win32/crt.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr double kSize = 100.0;
constexpr int kRays = 1 << 16;

struct SceneSpec {
  int terrain, soup;
  double height, piece;
};
// Index 0: the render benchmark's 100,000 triangles; 1: a million, crowded more densely.
constexpr SceneSpec kScenes[2] = {{200, 100000 - 2 * 200 * 200, 10.0, 1.5}, {548, 1000000 - 2 * 548 * 548, 30.0, 0.4}};

struct Ray {
  float origin[3], direction[3];
};

struct Scene {
  std::vector<double> vertices;
  std::vector<std::vector<int>> polygons;
  _OV3_DOCUMENT* doc = ov_open_document();
  std::vector<Ray> rays;
  RTCDevice device = nullptr;
  RTCScene embree = nullptr;
  // Triangle tests a ray costs, counted once: the benchmark body runs several times while the
  // library settles on an iteration count, and a count per run would weigh on any profile of it.
  double tests = -1.0;

  explicit Scene(const SceneSpec& s) {
    ov_bench_terrain_geometry(s.terrain, kSize, s.soup, s.height, s.piece, vertices, polygons);
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    ov_test_add_mesh(doc, vertices, polygons);
    ov_build_voxel_grid(doc);
    // Rays from above the scene toward random points of it, like camera rays of a bird's-eye view.
    crt_srand(1);
    auto unit = [] { return crt_rand() / 32767.0; };
    rays.resize(kRays);
    for (Ray& r : rays) {
      const double o[3] = {kSize * 0.5, -kSize * 0.3, 60.0};
      const double d[3] = {unit() * kSize - o[0], unit() * kSize - o[1], unit() * 10.0 - o[2]};
      const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (int a = 0; a < 3; ++a) r.origin[a] = static_cast<float>(o[a]), r.direction[a] = static_cast<float>(d[a] / len);
    }
  }

  RTCScene embree_scene() {
    if (embree) return embree;
    device = rtcNewDevice(nullptr);
    embree = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), vertices.size() / 3));
    for (size_t i = 0; i < vertices.size(); ++i) v[i] = static_cast<float>(vertices[i]);
    auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                             3 * sizeof(unsigned), polygons.size()));
    for (size_t i = 0; i < polygons.size(); ++i)
      for (int k = 0; k < 3; ++k) t[3 * i + k] = static_cast<unsigned>(polygons[i][k]);
    rtcCommitGeometry(g);
    rtcAttachGeometry(embree, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(embree);
    return embree;
  }
};

// The load average over the last minute, shown beside the figures: the machine is shared.
double load_average() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// Built once, by whichever benchmark thread comes first.
std::mutex g_scene_lock;
Scene& scene(int i) {
  std::lock_guard<std::mutex> lock(g_scene_lock);
  static Scene* s[2] = {};
  if (!s[i]) s[i] = new Scene(kScenes[i]);
  return *s[i];
}

// The processor time of the whole process (every thread) in seconds.
double process_seconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_utime.tv_sec + use.ru_stime.tv_sec + 1e-6 * (use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// The mesh's triangles and the grid of the million-triangle scene, built again each time on the
// given number of threads (the ray-trace thread maximum, which the builds follow).
void BM_BuildMesh(benchmark::State& state) {
  ov_set_max_raytrace_threads(static_cast<int>(state.range(0)));
  double cpu = 0.0;
  std::vector<double> vertices;
  std::vector<std::vector<int>> polygons;
  const SceneSpec& s = kScenes[1];
  ov_bench_terrain_geometry(s.terrain, kSize, s.soup, s.height, s.piece, vertices, polygons);
  for (auto _ : state) {
    state.PauseTiming();
    _OV3_DOCUMENT* doc = ov_open_document();
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    // The host's description is made outside the timing: only the core's building is measured.
    OvTestMeshRecords records;
    records.vertices = vertices;
    records.polygons = polygons;
    _OV3_ENTITY* entity = records.prepare(doc, 0, 0.7);
    state.ResumeTiming();
    const double before = process_seconds();
    benchmark::DoNotOptimize(ov_create_mesh(doc, entity));
    cpu += process_seconds() - before;
    state.PauseTiming();
    state.counters["triangles"] = doc->group_a.prim_count;
    ov_close_document(doc);
    state.ResumeTiming();
  }
  state.counters["load"] = load_average();
  state.counters["cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
  ov_set_max_raytrace_threads(8);
}
BENCHMARK(BM_BuildMesh)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BuildGrid(benchmark::State& state) {
  Scene& s = scene(1);
  ov_set_max_raytrace_threads(static_cast<int>(state.range(0)));
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = process_seconds();
    benchmark::DoNotOptimize(ov_build_voxel_grid(s.doc));
    cpu += process_seconds() - before;
  }
  ov_set_max_raytrace_threads(8);
  state.counters["cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
  state.counters["triangles"] = s.doc->group_a.prim_count;
  int stats[12];
  ov_voxel_grid_stats(s.doc->voxel_grid, stats);
  state.counters["subgrids"] = stats[0];
  state.counters["grid_MB"] = stats[11] / 1048576.0;
  state.counters["load"] = load_average();
}
BENCHMARK(BM_BuildGrid)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The nearest hit only, as the ray trace's cells find it: every primitive of a cell is tested,
// nothing is shaded. The tests a ray costs are counted on a pass of their own, outside the timing,
// since walking a cell's links once more to count them would take a good part of the time measured.
long long g_tests = 0;
int counting_cell(_OV3_DOCUMENT* doc, _OV3_VOXEL_CELL* cell, _OV3_RAY* ray, double tmin, double tmax, OV3_MISS_FN miss) {
  if (cell)
    for (auto* link = static_cast<_OV3_VOXEL_LINK*>(cell->head); link; link = link->next) ++g_tests;
  return ov_voxel_cell_nearest_hit(doc, cell, ray, tmin, tmax, miss);
}

_OV3_RAY camera_ray(const Ray& q) {
  _OV3_RAY r{};
  for (int a = 0; a < 3; ++a) {
    r.origin[a] = q.origin[a];
    r.direction[a] = q.direction[a];
    r.inverse[a] = ov_ray_inverse_component(r.direction[a]);
  }
  r.kind = OV3_RAY_PRIMARY;
  r.t = r.tmax = OV3_NO_HIT;
  return r;
}

double tests_per_ray(Scene& s) {
  std::lock_guard<std::mutex> lock(g_scene_lock);
  if (s.tests >= 0.0) return s.tests;
  g_tests = 0;
  for (const Ray& q : s.rays) {
    _OV3_RAY r = camera_ray(q);
    ov_voxel_grid_traverse(s.doc, &r, counting_cell, nullptr);
  }
  s.tests = static_cast<double>(g_tests) / kRays;
  return s.tests;
}

void BM_GridNearestHit(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  size_t i = static_cast<size_t>(state.thread_index()) * 7919;
  long long hits = 0;
  for (auto _ : state) {
    _OV3_RAY r = camera_ray(s.rays[i++ % kRays]);
    hits += ov_voxel_grid_traverse(s.doc, &r, ov_voxel_cell_nearest_hit, nullptr);
  }
  if (state.thread_index() == 0) {
    state.counters["triangles"] = s.doc->group_a.prim_count;
    state.counters["tests/ray"] = tests_per_ray(s);
  }
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hit_share"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  if (state.thread_index() == 0) state.counters["load"] = load_average();
}

void BM_EmbreeNearestHit(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  RTCScene e;
  {
    std::lock_guard<std::mutex> lock(g_scene_lock);
    e = s.embree_scene();
  }
  size_t i = static_cast<size_t>(state.thread_index()) * 7919;
  long long hits = 0;
  RTCIntersectContext context;
  for (auto _ : state) {
    const Ray& q = s.rays[i++ % kRays];
    rtcInitIntersectContext(&context);
    RTCRayHit rh{};
    rh.ray.org_x = q.origin[0], rh.ray.org_y = q.origin[1], rh.ray.org_z = q.origin[2];
    rh.ray.dir_x = q.direction[0], rh.ray.dir_y = q.direction[1], rh.ray.dir_z = q.direction[2];
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = 1e30f;
    rh.ray.mask = ~0u;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(e, &context, &rh);
    hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
  }
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hit_share"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  if (state.thread_index() == 0) state.counters["load"] = load_average();
}

// Scene 0 (100,000 triangles) and 1 (1,000,000), on one thread and on eight.
BENCHMARK(BM_GridNearestHit)->ArgName("million")->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_EmbreeNearestHit)->ArgName("million")->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

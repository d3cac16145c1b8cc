// A whole ray trace: a 640 x 480 image at quality 3 of a scene of 100,000 triangles lit by 1, 10 and
// 100 lights, on one worker and on every worker the machine allows.
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/mesh.h"
#include "ov3/raytrace.h"
#include "ov3/voxel_grid.h"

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
  std::vector<double> vertices;
  std::vector<int> indices;
  std::vector<_OV3_MESH_POLYGON> polygons;
  std::vector<_OV3_MESH_POLYGON_NODE> nodes;
  int lights = 0;

  Scene() {
    crt_srand(600);
    const int n = kTerrain + 1;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double x = kSize * i / kTerrain, y = kSize * j / kTerrain;
        vertices.insert(vertices.end(), {x, y, 3.0 * std::sin(x * 0.2) * std::cos(y * 0.15)});
      }
    for (int i = 0; i < kTerrain; ++i)
      for (int j = 0; j < kTerrain; ++j) {
        const int a = i * n + j;
        indices.insert(indices.end(), {a, a + n, a + n + 1, a, a + n + 1, a + 1});
      }
    for (int t = 0; t < kSoup; ++t) {
      const double c[3] = {unit() * kSize, unit() * kSize, 3.0 + unit() * 10.0};
      const int base = static_cast<int>(vertices.size() / 3);
      for (int v = 0; v < 3; ++v)
        for (int a = 0; a < 3; ++a) vertices.push_back(c[a] + (unit() - 0.5) * 1.5);
      indices.insert(indices.end(), {base, base + 1, base + 2});
    }
    const size_t triangles = indices.size() / 3;
    polygons.resize(triangles);
    nodes.resize(triangles);
    for (size_t i = 0; i < triangles; ++i) {
      polygons[i] = {0, 3, &indices[3 * i], 0, 0};
      nodes[i] = {i + 1 < triangles ? &nodes[i + 1] : nullptr, {0, 0, 0}, &polygons[i]};
    }
    _OV3_MESH_DESC mesh{};
    mesh.vertex_count = static_cast<int>(vertices.size() / 3);
    mesh.vertices = vertices.data();
    mesh.polygons = &nodes[0];
    mesh.properties.break_angle = 0.7;
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    _OV3_ENTITY e{};
    e.properties = &mesh.properties;
    e.target = &doc->group_a.prims;
    e.memory = doc->group_a.memory;
    e.prim_counter = &doc->group_a.prim_count;
    e.counters = doc->group_a.counters;
    e.mesh = &mesh;
    e.bounds = doc->box;
    e.area_total = &doc->area_a;
    ov_create_mesh(doc, &e);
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

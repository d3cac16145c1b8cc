// A mesh of 100,000 triangles (a 224 x 224 quad terrain less a few) fed through the toolkit's mesh
// under both render methods: how long Begin to End takes and how many bytes the document's object
// pool holds afterwards.
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3objects/document.h"
#include "ov3objects/mesh.h"
#include "ov3objects/toolkit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kSide = 224;             // 224 x 224 quads: 100,352 triangles
constexpr int kTriangles = 100000;

struct Terrain {
  std::vector<double> points;          // x, y, z
  std::vector<int> faces;              // three corners each
  Terrain() {
    const int n = kSide + 1;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        points.insert(points.end(), {double(i), double(j), 3.0 * std::sin(i * 0.2) * std::cos(j * 0.15)});
    for (int i = 0; i < kSide && faces.size() < 3u * kTriangles; ++i)
      for (int j = 0; j < kSide && faces.size() < 3u * kTriangles; ++j) {
        const int a = i * n + j;
        faces.insert(faces.end(), {a, a + n, a + n + 1, a, a + n + 1, a + 1});
      }
    faces.resize(3u * kTriangles);
  }
};

const Terrain& terrain() {
  static const Terrain t;
  return t;
}

void BM_ToolkitMesh(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const Terrain& t = terrain();
  COv3Toolkit toolkit;
  // The second argument 0 switches off the allocator's low-memory test, which reads the system's
  // memory figures before each allocation the core makes from its heap.
  const double threshold = toolkit.LowMemoryThreshold();
  if (state.range(1) == 0) toolkit.SetLowMemoryThreshold(0.0);
  COv3Doc doc;
  doc.SetRenderMethod(method);
  // Patches and elements large enough that the radiosity mesh keeps the input triangles.
  doc.SetRadiosityMeshParams(100.0, 100.0, 0.01, 0.6);
  const int vertices = static_cast<int>(t.points.size() / 3);
  int pool = 0;
  for (auto _ : state) {
    state.PauseTiming();
    doc.RemoveAllGeometry();
    state.ResumeTiming();
    COv3Mesh* mesh = doc.NewMesh();
    mesh->Begin(vertices, 0);
    mesh->AddVertices(0, vertices, reinterpret_cast<const double(*)[3]>(t.points.data()), nullptr, nullptr, nullptr);
    mesh->AddFaces(kTriangles, reinterpret_cast<const int(*)[3]>(t.faces.data()));
    mesh->End();
    pool = ov_mem_get_alloc(doc.Data()->group_a.memory);
    benchmark::DoNotOptimize(doc.Data()->group_a.prims);
  }
  state.counters["triangles"] = doc.Data()->group_a.prim_count;
  state.counters["pool_bytes"] = pool;
  state.counters["bytes_per_triangle"] = double(pool) / kTriangles;
  state.SetItemsProcessed(state.iterations() * kTriangles);
  toolkit.SetLowMemoryThreshold(threshold);
}
BENCHMARK(BM_ToolkitMesh)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->ArgNames({"render_method", "low_memory_test"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

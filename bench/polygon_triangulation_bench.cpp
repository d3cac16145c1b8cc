// Vertices per second of the exported triangulator on an elliptic outline with ten square holes,
// the record's tables allocated once outside the timing. The outline's edges are short, as a CAD
// outline's are: an outline whose neighbouring vertices jump far across the others makes the
// trapezoidation thread each edge through many trapezoids and fills its tables.
#include <benchmark/benchmark.h>

#include "ov4acad/triangulate.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

void BM_Triangulate(benchmark::State& state) {
  const int outer = int(state.range(0));
  std::vector<double> points{0, 0};
  std::vector<int> counts{outer};
  for (int i = 0; i < outer; ++i) {
    const double a = 2 * M_PI * i / outer;
    points.push_back(1000 * std::cos(a));
    points.push_back(700 * std::sin(a));
  }
  for (int h = 0; h < 10; ++h) {  // clockwise squares along a line through the middle
    const double x = -500 + 100 * h, y = 3.3 + 7.1 * h;
    const double corners[4][2] = {{x, y}, {x, y + 40}, {x + 40, y + 40}, {x + 40, y}};
    for (auto& c : corners) points.push_back(c[0]), points.push_back(c[1]);
    counts.push_back(4);
  }
  const int total = int(points.size() / 2) - 1, n = total + 1;
  std::vector<tri_node> nodes(8 * n);
  std::vector<tri_trapezoid> traps(4 * n);
  std::vector<tri_segment> segs(n);
  std::vector<tri_chain_element> chain(4 * n);
  std::vector<tri_vertex_chain> verts(n);
  std::vector<int> mons(n), visited(4 * n);
  std::vector<int> out(3 * size_t(total + 2 * 10));
  tri_context ctx{};
  ctx.capacity = n;
  ctx.nodes = nodes.data();
  ctx.trapezoids = traps.data();
  ctx.segments = segs.data();
  ctx.chain = chain.data();
  ctx.vertices = verts.data();
  ctx.monotones = mons.data();
  ctx.visited = visited.data();
  std::srand(1);
  for (auto _ : state) {
    const int rc = triangulate_polygon(&ctx, int(counts.size()), counts.data(),
                                       reinterpret_cast<const double(*)[2]>(points.data()),
                                       reinterpret_cast<int(*)[3]>(out.data()));
    if (rc != 0 || ctx.triangle_count != total + 2 * 10 - 2) state.SkipWithError("incomplete triangulation");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * total);
  state.counters["vertices_per_second"] =
      benchmark::Counter(double(total) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Triangulate)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

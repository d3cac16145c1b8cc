// A whole ray trace: the 640 x 480 view at quality 3 of 100,000 grey matte triangles under one point
// light, on 1, 2, 4 and 8 workers.
#include "bench_scene.h"

#include <benchmark/benchmark.h>

namespace {

OvBenchLitView& view() {
  static OvBenchLitView* v = new OvBenchLitView(640, 480, 3);
  return *v;
}

void Render(benchmark::State& state) {
  OvBenchLitView& v = view();
  const int workers = static_cast<int>(state.range(0));
  for (auto _ : state)
    if (!v.render(workers)) {
      state.SkipWithError("the ray trace did not start");
      return;
    }
  state.counters["workers"] = v.doc->worker_count;
  state.counters["triangles"] = v.doc->group_a.prim_count;
  state.counters["samples/s"] = benchmark::Counter(
      static_cast<double>(v.view->ray_stats[1]) * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(Render)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

BENCHMARK_MAIN();

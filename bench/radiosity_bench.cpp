// The radiosity solver on the reference room: how many patches a second it shoots on one worker
// and on all of them, and how long a solution takes to bring the unshot power below 1%.
#include "mesh_support.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

// Patch shots after the light phase: a fresh solution of `shots` steps, less its one light.
void BM_PatchShots(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const int shots = 200;
  for (auto _ : state) {
    state.PauseTiming();
    OvReferenceRoom room(0.5, 2.0);
    room.light(5.0, 5.0, 7.5, 50.0);
    state.ResumeTiming();
    if (!room.ok || !room.run(shots + 1, 1, workers)) state.SkipWithError("the solution did not run");
  }
  state.counters["patches/s"] = benchmark::Counter(static_cast<double>(shots) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PatchShots)->Arg(1)->Arg(static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The time to a residual of 1% on all workers, in steps of 50 shots.
void BM_ToOnePercent(benchmark::State& state) {
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OvReferenceRoom room(0.5, 2.0);
    room.light(5.0, 5.0, 7.5, 50.0);
    state.ResumeTiming();
    steps = 1;
    bool ok = room.ok && room.run(steps, 1, 8);
    while (ok && room.doc->rad_residual > 0.01 && steps < 20000) ok = room.run(steps += 50, 2, 8);
    if (!ok) state.SkipWithError("the solution did not run");
  }
  state.counters["shots"] = steps;
}
BENCHMARK(BM_ToOnePercent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

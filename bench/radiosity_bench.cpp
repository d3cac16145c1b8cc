// The radiosity solver on the reference room (patches of about 2): how many patches a second it
// shoots on 1, 2, 4 and 8 workers and how busy each of its threads is meanwhile, whether the solution
// file it writes depends on the number of workers, and how long a solution takes to bring the unshot
// power below 1%; and on the tests' room (patches of about 9) how close a solution to a residual of
// 0.5% comes to the closed room's irradiance at reflectances 0.3, 0.5 and 0.7. The machine's load is
// printed beside the figures: other work on it takes cores from the workers.
#include "mesh_support.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ov3/radiosity_file.h"
#include "win32/paths.h"

namespace {

constexpr int kShots = 200;
constexpr double kPatchArea = 2.0;

int hardware_workers() { return static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))); }

std::string load_average() {
  double l[3] = {0, 0, 0};
  if (getloadavg(l, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", l[0], l[1], l[2]);
  return text;
}

// The CPU time of every thread of this process (nanoseconds on the CPU, by thread id).
std::map<int, long long> thread_times() {
  std::map<int, long long> times;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) {
      const int tid = std::atoi(e->d_name);
      if (tid <= 0) continue;
      std::ifstream in("/proc/self/task/" + std::string(e->d_name) + "/schedstat");
      long long ns = 0;
      if (in >> ns) times[tid] = ns;
    }
    closedir(dir);
  }
  return times;
}

// Watches the threads a solution starts, from before its start to its end: their threads end with
// the run, so their times are read every few milliseconds and the last reading kept.
class ThreadWatch {
 public:
  ThreadWatch() : before_(thread_times()), watcher_([this] {
    watcher_tid_ = static_cast<int>(gettid());
    while (!stop_.load()) {
      read();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }) {}
  // CPU seconds of each thread the solution started, oldest first: the solution's main thread, then
  // its workers. Threads of less than a millisecond (the platform's own, now and then) are left out.
  std::vector<double> stop() {
    stop_ = true;
    watcher_.join();
    std::vector<double> out;
    for (const auto& [tid, ns] : seen_)
      if (ns >= 1000000) out.push_back(ns * 1e-9);
    return out;
  }

 private:
  void read() {
    for (const auto& [tid, ns] : thread_times())
      if (!before_.count(tid) && tid != watcher_tid_) seen_[tid] = std::max(seen_[tid], ns);
  }
  std::map<int, long long> before_;
  std::map<int, long long> seen_;
  std::atomic<bool> stop_{false};
  int watcher_tid_ = 0;
  std::thread watcher_;
};

struct Measured {
  double patches_per_second = 0.0;
  double seconds = 0.0;
  std::vector<double> cpu;  // main thread, then the workers
};
std::map<int, Measured>& measured() {
  static std::map<int, Measured> m;
  return m;
}

// Patch shots after the light phase: the light is shot untimed, then `kShots` patches are timed.
void BM_PatchShots(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  Measured m;
  double rays = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    OvReferenceRoom room(0.5, kPatchArea);
    room.light(5.0, 5.0, 7.5, 50.0);
    const bool lit = room.ok && room.run(1, 1, workers);
    const int rays_before = room.doc->rad_shadow_rays;
    ThreadWatch watch;
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    if (!lit || !room.run(1 + kShots, 2, workers)) {
      state.SkipWithError("the solution did not run");
      watch.stop();
      return;
    }
    state.PauseTiming();
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpu = watch.stop();
    rays = static_cast<double>(room.doc->rad_shadow_rays - rays_before) / kShots;
    state.ResumeTiming();
  }
  m.patches_per_second = kShots / m.seconds;
  measured()[workers] = m;
  double busy = 0.0;
  for (double c : m.cpu) busy += c;
  state.counters["patches/s"] = benchmark::Counter(static_cast<double>(kShots) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
  state.counters["busy cores"] = busy / m.seconds;
  state.counters["shadow rays/shot"] = rays;
}

void worker_counts(benchmark::internal::Benchmark* b) {
  for (int n : {1, 2, 4, 8})
    if (n <= hardware_workers()) b->Arg(n);
}
BENCHMARK(BM_PatchShots)->ArgName("workers")->Apply(worker_counts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time to a residual of 1% on all workers, in steps of 64 shots.
void BM_ToOnePercent(benchmark::State& state) {
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OvReferenceRoom room(0.5, kPatchArea);
    room.light(5.0, 5.0, 7.5, 50.0);
    state.ResumeTiming();
    steps = 1;
    bool ok = room.ok && room.run(steps, 1, hardware_workers());
    while (ok && room.doc->rad_residual > 0.01 && steps < 20000) ok = room.run(steps += 64, 2, hardware_workers());
    if (!ok) state.SkipWithError("the solution did not run");
  }
  state.counters["shots"] = steps;
}
BENCHMARK(BM_ToOnePercent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The reference room of the tests (patches of about 9) with a light in its middle, solved to a
// residual of 0.5% on all workers: the mean wall irradiance against the closed room's P / (A (1 - rho))
// and the absorbed and unshot power against the emitted.
void BM_ReferenceRoom(benchmark::State& state) {
  const double rho = state.range(0) / 10.0;
  const double I = 50.0, P = 4 * 3.14159265358979323846 * I, A = 600.0;
  double error = 0.0, balance = 0.0;
  int shots = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OvReferenceRoom room(rho);
    room.light(5.0, 5.0, 5.0, I);
    state.ResumeTiming();
    bool ok = room.ok && room.run(1, 1, hardware_workers());
    while (ok && room.doc->rad_residual >= 0.005 && room.doc->radiosity_step < 20000)
      ok = room.run(room.doc->radiosity_step + OV3_RAD_SHOOTERS, 2, hardware_workers());
    if (!ok) state.SkipWithError("the solution did not run");
    state.PauseTiming();
    const double mean = room.mean_irradiance();
    const float* u = room.doc->rad_unshot_power;
    error = 100.0 * (mean * A * (1.0 - rho) / P - 1.0);
    balance = 100.0 * (mean * A * (1.0 - rho) + 0.3 * u[0] + 0.6 * u[1] + 0.1 * u[2]) / P;
    shots = room.doc->radiosity_step;
    state.ResumeTiming();
  }
  state.counters["error %"] = error;
  state.counters["absorbed+unshot %"] = balance;
  state.counters["shots"] = shots;
}
BENCHMARK(BM_ReferenceRoom)->ArgName("rho_x10")->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

int quiet_progress(_OV3_DOCUMENT*, int, float, int, int) { return 1; }

// The solution file of the same solution made on `workers` workers.
std::string solution_bytes(int workers) {
  OvReferenceRoom room(0.5, kPatchArea);
  room.light(5.0, 5.0, 7.5, 50.0);
  if (!room.ok || !room.run(1 + 6 * OV3_RAD_SHOOTERS, 1, workers)) return {};
  char dir[] = "/tmp/ov-radiosity-bench-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string path = std::string(dir) + "/room.rad";
  radfile_set_progress(quiet_progress);
  const int saved = radfile_save(ovw_windows_path(path).c_str(), room.doc);
  radfile_set_progress(nullptr);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  rmdir(dir);
  return saved == 1 ? bytes : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("load average at the start: %s (%u processors)\n", load_average().c_str(),
              std::thread::hardware_concurrency());

  // The solution does not depend on the number of workers.
  const std::string one = solution_bytes(1);
  bool same = !one.empty();
  for (int workers : {2, 8}) same = same && solution_bytes(workers) == one;
  std::printf("solution file after 49 shots on 1, 2 and 8 workers: %s (%zu bytes)\n",
              same ? "the same bytes" : "DIFFERENT", one.size());

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (!measured().empty()) {
    const double base = measured().count(1) ? measured()[1].patches_per_second : 0.0;
    std::printf("\npatch shots of the reference room, %d shots a run:\n", kShots);
    for (const auto& [workers, m] : measured()) {
      double busy = 0.0;
      for (double c : m.cpu) busy += c;
      std::printf("  %d worker%s: %7.1f patches/s", workers, workers == 1 ? " " : "s", m.patches_per_second);
      if (base > 0.0) std::printf(", %.2f x one worker", m.patches_per_second / base);
      std::printf("; %.2f s, CPU %.2f s (%.2f cores busy); per thread (main, workers):", m.seconds, busy,
                  busy / m.seconds);
      for (double c : m.cpu) std::printf(" %.2f", c);
      std::printf("\n");
    }
  }
  std::printf("load average at the end: %s\n", load_average().c_str());
  return same ? 0 : 2;
}

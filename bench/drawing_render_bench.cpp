// A big drawing on scripts/render-drawing's road: a terrain of 200,000 triangular 3D faces, made by
// ezdxf in a temporary folder, opened the way the headless CAD host opens it, loaded through the
// scene-object library and the render host (libov4_r18.so) and ray traced at 640 x 480, quality 3,
// by the drawing-render module's own steps. It prints the split (open, load, trace with its voxel
// grid), the process's peak memory per face and whether open plus load stays within three times
// the trace and the peak under 1 KB a face, and at the end of each stage the peak so far, what the
// process holds and how much of it the C heap handed out, so that the memory's split shows too.
// Each run is one process's first open, so the benchmark runs once.
#include "aced.h"
#include "acdocman.h"

#include <win32/paths.h>
#include <win32/text.h>

#include "common/drawing_render.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// OV_BENCH_FACES sets another (even) face count, e.g. a small terrain for a heap profiler.
const int kFaces = [] {
  const char* v = std::getenv("OV_BENCH_FACES");
  const int n = v ? std::atoi(v) : 0;
  return n >= 2 ? n / 2 * 2 : 200000;
}();

bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double peak_bytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) * 1024.0;  // kilobytes on Linux
}

// The process's memory at a stage's end: its peak so far, what it holds now, and of that what the
// C heap has handed out (the rest is mapped directly: files, record pools, large blocks).
struct Memory {
  double peak = 0, resident = 0, heap = 0;
};

Memory memory_now() {
  Memory m;
  m.peak = peak_bytes();
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    long pages = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) == 2) m.resident = double(resident) * double(sysconf(_SC_PAGESIZE));
    std::fclose(f);
  }
  const struct mallinfo2 h = mallinfo2();
  m.heap = double(h.uordblks + h.hblkhd);
  return m;
}

void print_stage(const char* stage, const Memory& m) {
  std::printf("  %-12s peak %4.0f MB (%5.0f B a face), holding %4.0f MB, of it %4.0f MB from the C heap\n", stage,
              m.peak / 1e6, m.peak / kFaces, m.resident / 1e6, m.heap / 1e6);
}

void BM_OpenAndRenderTerrain(benchmark::State& state) {
  char tmpl[] = "/tmp/ov_terrain_XXXXXX";
  if (!mkdtemp(tmpl)) return state.SkipWithError("no temporary folder");
  const std::filesystem::path folder = tmpl;
  const std::string drawing = (folder / "terrain.dxf").string();
  if (!run({"/usr/bin/python3", std::string(OV_BENCH_DIR) + "/terrain_drawing.py", drawing, std::to_string(kFaces)})) {
    std::filesystem::remove_all(folder);
    return state.SkipWithError("ezdxf could not write the terrain");
  }
  using Clock = std::chrono::steady_clock;
  double open = 0, module = 0;
  Memory at_start = memory_now(), after_open, after_load, after_trace;
  sample::DrawingRenderTimes times;
  times.loaded = [&] { after_load = memory_now(); };
  COv4AcToolkit* toolkit = nullptr;
  bool written = false;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    const Acad::ErrorStatus es = acDocManagerPtr()->appContextOpenDocument(ovw_windows_path(drawing).c_str());
    open = std::chrono::duration<double>(Clock::now() - t0).count();
    after_open = memory_now();
    if (es != Acad::eOk) {
      state.SkipWithError(("the terrain did not open: " + utf16_to_utf8(acDocManagerPtr()->lastError())).c_str());
      break;
    }
    const Clock::time_point t1 = Clock::now();
    if (!acrxLoadModule(ovw_windows_path(OV_RENDER_HOST).c_str(), true)) {
      state.SkipWithError("the render host did not load");
      break;
    }
    module = std::chrono::duration<double>(Clock::now() - t1).count();
    sample::DrawingRender r;
    r.out = (folder / "terrain.bmp").string();
    written = sample::render_open_drawing(toolkit, r, &times);
    after_trace = memory_now();
    if (!written) {
      std::fputs(utf16_to_utf8(curDoc()->transcript()).c_str(), stderr);
      state.SkipWithError("the terrain was not rendered");
    }
    state.SetIterationTime(open + module + times.load + times.trace);
  }
  const double peak = after_trace.peak;
  delete toolkit;
  // As the host ends: the modules unload (hearing of the drawing first), then the drawing closes.
  for (resbuf* l = acedArxLoaded(); l; l = acedArxLoaded()) {
    const bool unloaded = acrxUnloadModule(l->resval.rstring);
    acutRelRb(l);
    if (!unloaded) break;
  }
  while (acDocManagerPtr()->documentCount() > 0) acDocManagerPtr()->closeDocument(curDoc());
  std::filesystem::remove_all(folder);
  if (!written) return;
  const double load = module + times.load, trace = times.trace;
  state.counters["open_s"] = open;
  state.counters["load_s"] = load;
  state.counters["trace_s"] = trace;
  state.counters["peak_B/face"] = peak / kFaces;
  std::printf("%d faces: open %.2f s, load %.2f s, trace %.2f s (with its voxel grid)\n", kFaces, open, load, trace);
  // A load for the scene objects no longer waits a second before it starts (the render host's own
  // loads still do).
  std::printf("open + load = %.2f x the trace (at most 3 wanted)\n", (open + load) / trace);
  std::printf("peak memory %.0f MB, %.0f bytes a face (under 1024 wanted)\n", peak / 1e6, peak / kFaces);
  print_stage("at the start", at_start);
  print_stage("after open", after_open);
  print_stage("after load", after_load);
  print_stage("after trace", after_trace);
  std::fflush(stdout);
}
BENCHMARK(BM_OpenAndRenderTerrain)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

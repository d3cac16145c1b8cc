// The product's road of a rendering against the direct trace, as whole cadhost runs, alternating:
//  - product road: cadhost with the loader alone opens a copy of the drawing that carries the
//    options (written once beforehand through the render host's settings store), the render
//    command is typed, the UI plug-in renders and saves the image automatically;
//  - direct trace: cadhost with the render host and the drawing-render module renders the same
//    copy by RENDERDRAWING (the render host's model load, the core's trace and writer).
// Both roads see the same view, stored with the options: the shipped drawing's own eye and target
// seen through the 30 mm lens the product's walkabout camera takes (the direct trace keeps a stored
// lens, the product's road does not), the terrain's one framing it; checked in the direct trace's
// transcript.
// On the shipped drawing and on a terrain of 100,000 faces made by ezdxf, at 1920 x 1080, quality 3,
// on every processor. Each benchmark runs the two roads in turn (OV_BENCH_ROUNDS rounds, default 3)
// and reports each road's mean wall time and their ratio; the product's road is to take at most
// 1.15 times the direct trace's. OV_BENCH_SIZE=WxH and OV_BENCH_FACES change the size and the
// terrain. The machine's load average is printed beside.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::pair<int, int> image_size() {
  int w = 1920, h = 1080;
  if (const char* v = std::getenv("OV_BENCH_SIZE")) std::sscanf(v, "%dx%d", &w, &h);
  return {w, h};
}

// Runs a program with its output to a file; true for status 0.
bool run(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double timed(const std::vector<std::string>& args, const std::string& log, bool& ok) {
  const auto t0 = std::chrono::steady_clock::now();
  ok = run(args, log) && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string load_average() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

// One drawing on both roads, alternating.
void both_roads(benchmark::State& state, const std::string& source) {
  const std::string bin = std::string(OV_BUILD_DIR) + "/bin/", tree = std::string(OV_BUILD_DIR) + "/orvista";
  const fs::path work = fs::temp_directory_path() / ("ov_loader_road_" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "drawing");
  // The run's registry and drives, as scripts/render-drawing makes them.
  setenv("OV_REGISTRY", (work / "registry.txt").c_str(), 1);
  setenv("OV_DRIVES", (work / "drives").c_str(), 1);
  setenv("XDG_DATA_HOME", (work / "home").c_str(), 1);
  const std::string log = (work / "log.txt").string();
  bool ok = run({bin + "registry_writer", std::string(OV_SOURCE_DIR) + "/installation/machine_registry.txt", tree,
                 "2026-01-01"},
                log);
  // The shipped drawing's stored eye and target (samples/drawings/box_on_floor.py).
  std::string drawing = source, view = "'(6.0 -8.0 4.5) '(0.0 0.0 0.6) 30.0";
  if (source.empty()) {
    drawing = (work / "terrain.dxf").string();
    const std::string viewFile = (work / "terrain-view.txt").string();
    ok = ok && run({"/usr/bin/python3", std::string(OV_BENCH_DIR) + "/terrain_drawing.py", drawing,
                    std::to_string(env_int("OV_BENCH_FACES", 100000)), viewFile},
                   log);
    std::getline(std::ifstream(viewFile), view);
    ok = ok && !view.empty();
  }
  const auto [w, h] = image_size();
  const std::string copy = (work / "drawing" / "bench.dxf").string();
  ok = ok && run({bin + "cadhost", "--open", drawing, "--load", tree + "/libov4_r18.so", "--load",
                  bin + "librender_options.so", "--eval",
                  "(ovs_render_options " + std::to_string(w) + " " + std::to_string(h) + " 3 2 \"bench\" " + view +
                      ")",
                  "--save", copy},
                 log);
  const std::string script = (work / "direct.scr").string();
  std::ofstream(script) << "RENDERDRAWING\n" << w << "\n" << h << "\n3\n" << (work / "direct.bmp").string() << "\n";
  const int rounds = env_int("OV_BENCH_ROUNDS", 3);
  double product = 0, direct = 0;
  for (auto _ : state) {
    for (int i = 0; i < rounds && ok; ++i) {
      fs::remove(work / "drawing" / "bench.bmp");
      product += timed({bin + "cadhost", "--open", copy, "--load", tree + "/libov4_2010loader.so", "--eval", "_.ov4_rtm"},
                       log, ok);
      ok = ok && fs::exists(work / "drawing" / "bench.bmp");
      direct += timed({bin + "cadhost", "--open", copy, "--load", tree + "/libov4_r18.so", "--load",
                       bin + "librender_drawing.so", "--script", script},
                      log, ok);
      ok = ok && fs::exists(work / "direct.bmp");
    }
    state.SetIterationTime(product + direct);
  }
  // The direct trace says which view it took: the stored one, as the product's road does.
  std::stringstream said;
  said << std::ifstream(log).rdbuf();
  if (ok && (said.str().find("the drawing's stored view") == std::string::npos ||
             said.str().find("no stored view") != std::string::npos)) {
    state.SkipWithError(("the direct trace did not take the drawing's stored view; see " + log).c_str());
    return;
  }
  if (!ok) {
    state.SkipWithError(("a run failed; see " + log).c_str());
    return;
  }
  state.counters["product_s"] = product / rounds;
  state.counters["direct_s"] = direct / rounds;
  state.counters["ratio"] = product / direct;
  std::printf("%s: product road %.2f s, direct trace %.2f s, ratio %.3f (target at most 1.15), load %s\n",
              source.empty() ? "terrain" : "shipped drawing", product / rounds, direct / rounds, product / direct,
              load_average().c_str());
  fs::remove_all(work);
}

void BM_ShippedDrawing(benchmark::State& state) {
  both_roads(state, std::string(OV_SOURCE_DIR) + "/samples/drawings/box-on-floor.dxf");
}
void BM_Terrain(benchmark::State& state) { both_roads(state, ""); }

}  // namespace

BENCHMARK(BM_ShippedDrawing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Terrain)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();

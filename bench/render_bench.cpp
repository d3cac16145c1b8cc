// A whole ray trace: the 640 x 480 view at quality 3 of 100,000 grey matte triangles under one point
// light, on 1, 2, 4 and 8 workers; the mesh and the grid of that scene built on 8 threads; and,
// beside them in the same run, POV-Ray's own trace time of the same triangles, camera and light
// (the Debian `povray` program, run as a child process; skipped when it is not installed).
#include "bench_scene.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

OvBenchLitView& view() {
  static OvBenchLitView* v = new OvBenchLitView(640, 480, 3);
  return *v;
}

// The load average over the last minute, shown beside every figure: the machine is shared.
double load_average() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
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
  state.counters["load"] = load_average();
}

// The scene's mesh and grid made again, as a host makes them before a trace.
void BuildScene(benchmark::State& state) {
  std::vector<double> vertices;
  std::vector<std::vector<int>> polygons;
  ov_bench_terrain_geometry(200, 100.0, 100000 - 2 * 200 * 200, 10.0, 1.5, vertices, polygons);
  OvTestMeshRecords records;
  records.vertices = vertices;
  records.polygons = polygons;
  double mesh_s = 0.0, grid_s = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    _OV3_DOCUMENT* doc = ov_open_document();
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    _OV3_ENTITY* entity = records.prepare(doc, 0, 0.7);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    ov_create_mesh(doc, entity);
    const auto t1 = std::chrono::steady_clock::now();
    ov_build_voxel_grid(doc);
    const auto t2 = std::chrono::steady_clock::now();
    state.PauseTiming();
    mesh_s += std::chrono::duration<double>(t1 - t0).count();
    grid_s += std::chrono::duration<double>(t2 - t1).count();
    state.counters["triangles"] = doc->group_a.prim_count;
    ov_close_document(doc);
    state.ResumeTiming();
  }
  state.counters["mesh_ms"] = 1000.0 * mesh_s / static_cast<double>(state.iterations());
  state.counters["grid_ms"] = 1000.0 * grid_s / static_cast<double>(state.iterations());
  state.counters["load"] = load_average();
}

// The same scene in POV-Ray's language: the triangles as one mesh, the camera's horizontal angle from
// the 35 mm lens (18 / 35 is the half width over the distance), the point light without falloff
// and a grey matte finish. Returns the file's path, or "" when it could not be written.
std::string write_pov_scene() {
  std::vector<double> v;
  std::vector<std::vector<int>> p;
  ov_bench_terrain_geometry(200, 100.0, 100000 - 2 * 200 * 200, 10.0, 1.5, v, p);
  char path[] = "/tmp/ov_render_bench_XXXXXX.pov";
  const int fd = mkstemps(path, 4);
  if (fd < 0) return "";
  FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    unlink(path);
    return "";
  }
  std::fprintf(f,
               "global_settings { assumed_gamma 1.0 max_trace_level 2 }\n"
               "camera { perspective location <-10,-10,25> sky <0,0,1> up <0,0,1> right <-4/3,0,0>\n"
               "  angle %.6f look_at <50,50,0> }\n"
               "light_source { <50,50,30> color rgb <1,1,1> }\n"
               "mesh2 {\n vertex_vectors { %zu",
               2.0 * std::atan(18.0 / 35.0) * 180.0 / M_PI, v.size() / 3);
  for (size_t i = 0; i < v.size(); i += 3) std::fprintf(f, ",\n<%.6f,%.6f,%.6f>", v[i], v[i + 1], v[i + 2]);
  std::fprintf(f, "}\n face_indices { %zu", p.size());
  for (const auto& t : p) std::fprintf(f, ",\n<%d,%d,%d>", t[0], t[1], t[2]);
  std::fprintf(f, "}\n texture { pigment { color rgb 0.6 } finish { ambient 0 diffuse 0.6 } } }\n");
  std::fclose(f);
  return path;
}

// POV-Ray's "Trace Time" in seconds from its report, or -1.
double pov_trace_seconds(const std::string& report) {
  const size_t at = report.find("Trace Time:");
  if (at == std::string::npos) return -1.0;
  const size_t open = report.find('(', at);
  return open == std::string::npos ? -1.0 : std::atof(report.c_str() + open + 1);
}

// POV-Ray's own trace time of the scene on `threads` threads, with (+A0.3) or without anti-aliasing;
// the parse time is left out, as POV-Ray reports it apart.
void PovRay(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool antialias = state.range(1) != 0;
  if (std::system("command -v povray > /dev/null 2>&1") != 0) {
    state.SkipWithError("povray is not installed");
    return;
  }
  const std::string scene = write_pov_scene();
  if (scene.empty()) {
    state.SkipWithError("the scene file could not be written");
    return;
  }
  const std::string command = "povray -D -F +W640 +H480 +WT" + std::to_string(threads) + (antialias ? " +A0.3" : " -A") +
                              " +I" + scene + " 2>&1";
  for (auto _ : state) {
    std::string report;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) report.append(buffer, n);
      pclose(p);
    }
    const double seconds = pov_trace_seconds(report);
    if (seconds < 0.0) {
      state.SkipWithError("povray gave no trace time");
      break;
    }
    state.SetIterationTime(seconds);
  }
  unlink(scene.c_str());
  state.counters["threads"] = threads;
  state.counters["load"] = load_average();
}

}  // namespace

BENCHMARK(Render)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BuildScene)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(PovRay)->ArgNames({"threads", "antialias"})->Args({1, 1})->Args({8, 0})->Args({8, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

BENCHMARK_MAIN();

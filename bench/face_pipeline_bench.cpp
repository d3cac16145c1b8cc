// Faceting a drawing of 100,000 3D faces (half of them inside inserts) into the face file.
#include "acdbads.h"
#include "aced.h"
#include "acdocman.h"
#include "ov4acad/face_file.h"

#include <win32/paths.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kFaces = 100000;

void fill() {
  const double o[3] = {0, 0, 0};
  resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"TILE", 70, 0, 10, o, 0);
  acdbEntMake(b);
  acutRelRb(b);
  for (int k = 0; k < 10; ++k) {
    const double a[3] = {0, 0, double(k)}, p[3] = {1, 0, double(k)}, q[3] = {1, 1, double(k)}, r[3] = {0, 1, double(k)};
    resbuf* f = acutBuildList(RTDXF0, u"3DFACE", 62, 0, 10, a, 11, p, 12, q, 13, r, 0);
    acdbEntMake(f);
    acutRelRb(f);
  }
  resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", 0);
  acdbEntMake(e);
  acutRelRb(e);
  for (int i = 0; i < kFaces / 2; ++i) {
    const double x = i % 300, y = i / 300;
    const double a[3] = {x, y, 0}, p[3] = {x + 1, y, 0}, q[3] = {x + 1, y + 1, 0.5}, r[3] = {x, y + 1, 0.5};
    resbuf* f = acutBuildList(RTDXF0, u"3DFACE", 62, 1 + i % 200, 10, a, 11, p, 12, q, 13, r, 0);
    acdbEntMake(f);
    acutRelRb(f);
  }
  for (int i = 0; i < kFaces / 20; ++i) {
    const double at[3] = {double(i % 100) * 2, double(i / 100) * 2, 5};
    resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"TILE", 10, at, 50, M_PI / 12, 0);
    acdbEntMake(ins);
    acutRelRb(ins);
  }
}

void BM_FaceFile(benchmark::State& state) {
  acDocManagerPtr()->appContextNewDocument(nullptr);
  fill();
  ads_name ss;
  acedSSGet(u"_X", nullptr, nullptr, nullptr, ss);
  for (auto _ : state) {
    WCHAR* name = nullptr;
    if (ac_run_face_pipeline(ss, &name, 0) != 0 || !name) {
      state.SkipWithError("the pipeline failed");
      break;
    }
    std::remove(ovw_host_path(name).c_str());
    acutDelString(name);
  }
  acedSSFree(ss);
  state.counters["faces/s"] = benchmark::Counter(double(kFaces) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FaceFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

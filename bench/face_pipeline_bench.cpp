// Faceting a drawing of 100,000 3D faces (half of them inside inserts) into the face file, and the
// drawings a hostile file makes: 100,000 nested blocks, and inserts that would make a thousand
// million faces.
#include "acdbads.h"
#include "aced.h"
#include "acdocman.h"
#include "face_pipeline.h"
#include "ov4acad/face_file.h"

#include <win32/paths.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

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

// A file of the older DXF kind nesting `levels` blocks, each inserting the one before (the first
// holds a 3D face), with one insert of the last in model space.
std::string chain_dxf(int levels) {
  std::string d = "0\nSECTION\n2\nBLOCKS\n";
  const std::string at = "10\n0.0\n20\n0.0\n30\n0.0\n";
  for (int k = 0; k < levels; ++k) {
    d += "0\nBLOCK\n8\n0\n2\nB" + std::to_string(k) + "\n70\n0\n" + at;
    if (k == 0) d += "0\n3DFACE\n8\n0\n" + at + "11\n1.0\n21\n0.0\n31\n0.0\n12\n1.0\n22\n1.0\n32\n0.0\n13\n0.0\n23\n1.0\n33\n0.0\n";
    else d += "0\nINSERT\n8\n0\n2\nB" + std::to_string(k - 1) + "\n" + at;
    d += "0\nENDBLK\n8\n0\n";
  }
  d += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB" + std::to_string(levels - 1) + "\n" + at;
  return d + "0\nENDSEC\n0\nEOF\n";
}

// Runs the pipeline over the current drawing; its answer.
int facet_all() {
  ads_name ss;
  if (acedSSGet(u"_X", nullptr, nullptr, nullptr, ss) != RTNORM) return -1;
  WCHAR* name = nullptr;
  const int answer = ac_run_face_pipeline(ss, &name, 0);
  acedSSFree(ss);
  if (name) {
    std::remove(ovw_host_path(name).c_str());
    acutDelString(name);
  }
  return answer;
}

// A chain of 100,000 nested blocks (7 MB of DXF) opened and faceted: the reading finds each block
// by name, the faceting passes over what lies below its nesting limit.
void BM_DeepChainOpenAndFacet(benchmark::State& state) {
  const std::string path = ovw_host_path(u"C:\\chain.dxf");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    const std::string dxf = chain_dxf(int(state.range(0)));
    std::fwrite(dxf.data(), 1, dxf.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    if (acDocManagerPtr()->appContextOpenDocument(u"C:\\chain.dxf") != Acad::eOk) {
      state.SkipWithError("the drawing did not open");
      break;
    }
    if (facet_all() != 0) state.SkipWithError("the faceting failed");
    acDocManagerPtr()->closeDocument(curDoc());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_DeepChainOpenAndFacet)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Drawings that would make about a thousand million faces and more: an array of 32767 x 32767
// cells (0) and 32 levels of blocks that each insert the one below twice (1). With the machine's
// own face budget the faceting stops before it writes their faces.
void BM_OverBudgetStops(benchmark::State& state) {
  acDocManagerPtr()->appContextNewDocument(nullptr);
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {1, 1, 0};
  auto make = [](resbuf* l) {
    acdbEntMake(l);
    acutRelRb(l);
  };
  auto name = [](int k) { return u"L" + std::u16string(1, char16_t(u'A' + k / 10)) + char16_t(u'0' + k % 10); };
  make(acutBuildList(RTDXF0, u"BLOCK", 2, name(0).c_str(), 70, 0, 10, o, 0));
  make(acutBuildList(RTDXF0, u"3DFACE", 10, o, 11, x, 12, y, 13, y, 0));
  make(acutBuildList(RTDXF0, u"ENDBLK", 0));
  if (state.range(0) == 0) {
    make(acutBuildList(RTDXF0, u"INSERT", 2, name(0).c_str(), 10, o, 70, 32767, 71, 32767, 44, 1.0, 45, 1.0, 0));
  } else {
    for (int k = 1; k <= 32; ++k) {
      make(acutBuildList(RTDXF0, u"BLOCK", 2, name(k).c_str(), 70, 0, 10, o, 0));
      make(acutBuildList(RTDXF0, u"INSERT", 2, name(k - 1).c_str(), 10, o, 0));
      make(acutBuildList(RTDXF0, u"INSERT", 2, name(k - 1).c_str(), 10, x, 0));
      make(acutBuildList(RTDXF0, u"ENDBLK", 0));
    }
    make(acutBuildList(RTDXF0, u"INSERT", 2, name(32).c_str(), 10, o, 0));
  }
  for (auto _ : state)
    if (facet_all() != kFacetingOverBudget) state.SkipWithError("the faceting did not stop at its budget");
  acDocManagerPtr()->closeDocument(curDoc());
}
BENCHMARK(BM_OverBudgetStops)->Arg(0)->Arg(1)->ArgNames({"doubling"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

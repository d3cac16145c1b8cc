// Opening and saving a drawing of 100,000 entities (lines, 3D faces and inserts with extended
// data), as DXF and as our drawing file.
#include "acdbads.h"
#include "dbmain.h"

#include <win32/paths.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Four benchmarks each build the same drawing with fill() and time one file operation. The save
// pair builds it once and writes over the same file on every pass. The open pair writes its file
// once before timing starts, then reads it into a new database on each pass.
constexpr int kEntities = 100000;

// The process id keeps concurrent runs apart; within one run the same name gives the same path, so
// the final remove finds the file.
std::string temp(const char* name) { return "/tmp/ov_acad_bench_" + std::to_string(getpid()) + "_" + name; }

void fill(AcDbDatabase& db) {
  // acdbEntMake and acdbRegApp take no database argument and act on the working one, so this must
  // come first.
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  acdbRegApp(u"OV3_LIGHT");
  const double o[3] = {0, 0, 0};
  // The inserts below refer to LAMP by name, so its empty definition must be complete, ENDBLK
  // included, before the loop.
  resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"LAMP", 70, 0, 10, o, 0);
  acdbEntMake(b);
  acutRelRb(b);
  resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", 0);
  acdbEntMake(e);
  acutRelRb(e);
  for (int i = 0; i < kEntities; ++i) {
    const double p[3] = {double(i), double(i % 100), 0}, q[3] = {double(i) + 1, 2, 3}, r[3] = {0, double(i), 1};
    resbuf* l = nullptr;
    switch (i % 3) {
      case 0: l = acutBuildList(RTDXF0, u"LINE", 8, u"WALLS", 10, p, 11, q, 0); break;
      case 1: l = acutBuildList(RTDXF0, u"3DFACE", 8, u"FLOOR", 10, p, 11, q, 12, r, 13, r, 0); break;
      default:
        // The rotation is in radians (30 degrees here). After -3 comes the extended data, whose
        // 1001 name has to be registered already, as it is above.
        l = acutBuildList(RTDXF0, u"INSERT", 2, u"LAMP", 8, u"LIGHTS", 10, p, 50, M_PI / 6, -3, 1001, u"OV3_LIGHT", 1000,
                          u"spot", 1040, 2.5, 0);
        break;
    }
    acdbEntMake(l);
    acutRelRb(l);
  }
}

void BM_SaveDxf(benchmark::State& state) {
  AcDbDatabase db(true);
  fill(db);
  const std::u16string path = ovw_windows_path(temp("save.dxf"));
  for (auto _ : state) db.dxfOut(path.c_str());
  std::remove(temp("save.dxf").c_str());
}
void BM_OpenDxf(benchmark::State& state) {
  {
    // The inner scope destroys the source database before any read is timed.
    AcDbDatabase db(true);
    fill(db);
    db.dxfOut(ovw_windows_path(temp("open.dxf")).c_str());
  }
  const std::u16string path = ovw_windows_path(temp("open.dxf"));
  for (auto _ : state) {
    // Built with false, the database starts without default contents, as readDwgFile needs;
    // creating and destroying it counts in the time.
    AcDbDatabase db(false);
    if (db.readDwgFile(path.c_str()) != Acad::eOk) state.SkipWithError("open failed");
  }
  std::remove(temp("open.dxf").c_str());
}
void BM_SaveDrawing(benchmark::State& state) {
  AcDbDatabase db(true);
  fill(db);
  const std::u16string path = ovw_windows_path(temp("save.dwg"));
  for (auto _ : state) db.saveAs(path.c_str());
  std::remove(temp("save.dwg").c_str());
}
void BM_OpenDrawing(benchmark::State& state) {
  {
    AcDbDatabase db(true);
    fill(db);
    db.saveAs(ovw_windows_path(temp("open.dwg")).c_str());
  }
  const std::u16string path = ovw_windows_path(temp("open.dwg"));
  for (auto _ : state) {
    AcDbDatabase db(false);
    if (db.readDwgFile(path.c_str()) != Acad::eOk) state.SkipWithError("open failed");
  }
  std::remove(temp("open.dwg").c_str());
}

BENCHMARK(BM_SaveDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDrawing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

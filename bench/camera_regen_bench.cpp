// Regenerating a drawing of 100 cameras (every fourth one selected, so lens frames and target rings
// are drawn too) in four viewports; the counter reports milliseconds per regeneration. Each camera
// reads its display settings from the registry at every draw.
#include "acgirecord.h"
#include "ov4_OvCamera.h"
#include "rxregsvc.h"

#include <win32/paths.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unistd.h>

namespace {

std::string exe_dir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no terminating zero, so the length comes from its result; a failure (-1) gives
  // an empty string.
  const std::string p(buf, n > 0 ? size_t(n) : 0);
  return p.substr(0, p.rfind('/'));
}

void BM_RegenerateCameras(benchmark::State& state) {
  const std::u16string module = ovw_windows_path(exe_dir() + "/HVX-OvCameraDb18.dbx");
  const std::u16string ui = ovw_windows_path(exe_dir() + "/camera_ui/ov4_UI18.arx");
  if (!acrxLoadModule(module.c_str(), false) || !acrxLoadModule(ui.c_str(), false)) {
    state.SkipWithError("the camera module or the UI plug-in's stand-in did not load");
    return;
  }
  {
    // The database owns the appended cameras, so this scope ends, destroying them, before the
    // module with their code is unloaded.
    AcDbDatabase db;
    AcDbBlockTable* bt = nullptr;
    AcDbObjectId ms;
    db.getBlockTable(bt, AcDb::kForRead);
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    AcDbBlockTableRecord* btr = nullptr;
    acdbOpenObject(btr, ms, AcDb::kForWrite);
    for (int i = 0; i < 100; ++i) {
      auto* c = new ov4_OvCamera(AcGePoint3d(i * 10.0, 0, 0), AcGePoint3d(i * 10.0, 100, 5), 50,
                                 AcGeVector3d(0, 0, 1), u"Camera", false);
      // Selects cameras 0, 4, up to 96: 25 of the 100.
      c->SetSelected(i % 4 == 0);
      btr->appendAcDbEntity(c);
      // Once appended, the camera belongs to the database: it is closed here, not deleted.
      c->close();
    }
    btr->close();
    // The four viewports tile a 1280 x 960 area, each 640 x 480.
    const std::vector<OvRegenViewport> viewports = {{2, {0, 0}, {640, 480}},
                                                    {3, {640, 0}, {1280, 480}},
                                                    {4, {0, 480}, {640, 960}},
                                                    {5, {640, 480}, {1280, 960}}};
    std::vector<OvDrawnPrimitive> drawn;
    double total = 0;
    for (auto _ : state) {
      // Emptied on each pass, so the primitives counter reports one regeneration and not the sum
      // of them all.
      drawn.clear();
      const auto start = std::chrono::steady_clock::now();
      ovacad_regen(&db, viewports, drawn);
      total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      benchmark::DoNotOptimize(drawn.data());
    }
    state.counters["ms_per_regen"] = total / double(state.iterations());
    state.counters["primitives"] = double(drawn.size());
  }
  acrxUnloadModule(ui.c_str());
  acrxUnloadModule(module.c_str());
}
BENCHMARK(BM_RegenerateCameras)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

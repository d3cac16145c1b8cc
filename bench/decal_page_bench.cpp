// The decal tab's OK on an entity: the page's decals built into one record list and stored through
// the render host's ov3_setdecals in one call. Reports the time per save and whether the host took
// the list: 50 decals pass the 16 KB of extended data an entity may carry, so the host builds the
// entity's data and the drawing refuses it; 30 fit.
#include <browser2/OV4Decal.h>

#include "acdbads.h"
#include "acdocman.h"
#include "dbmain.h"
#include "ov4acad/commands.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

AcDbObjectId line() {
  const double from[3] = {0, 0, 0}, to[3] = {10, 0, 0};
  resbuf* rb = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, from, 11, to, RTNONE);
  acdbEntMake(rb);
  acutRelRb(rb);
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  acdbGetObjectId(id, e);
  return id;
}

void BM_DecalPageSave(benchmark::State& state) {
  const int count = int(state.range(0));
  acDocManagerPtr()->appContextNewDocument(nullptr);
  acdbRegApp(u"Orvista3");
  ac_register_ads_functions();
  const AcDbObjectId entity = line();
  std::vector<COV4Decal> decals(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    COV4Decal& d = decals[size_t(i)];
    d.SetFileName((u"C:\\pictures\\decal" + std::u16string(1, char16_t(u'A' + i % 26)) + u".jpg").c_str());
    d.SetProjection(1 + i % 3);
    const double origin[3] = {double(i), 0, 0};
    d.SetOrigin(origin);
    d.SetWidth(2);
    d.SetHeight(1);
  }
  BOOL stored = FALSE;
  for (auto _ : state) stored = COV4Decal::StoreDecals(entity, decals);
  state.counters["decals"] = count;
  state.counters["stored"] = stored ? 1 : 0;
  acDocManagerPtr()->closeDocument(curDoc());
}
BENCHMARK(BM_DecalPageSave)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Storing a sky dome of 32 x 32 down and 32 x 32 up lights again and again in one drawing: every
// store erases the 2048 references of the last one and makes 2048 new ones. Reports the time per
// store, the erased objects the drawing holds afterwards, and whether the marker took the data (a
// marker naming 2048 lights needs more extended data than an entity may carry).
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>

#include "acdocman.h"
#include "dbmain.h"

#include <benchmark/benchmark.h>

namespace {

// Model-space entities that are erased (and still held by the drawing).
int erased_in_model_space() {
  AcDbBlockTable* table = nullptr;
  if (curDoc()->database()->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return -1;
  AcDbObjectId space;
  table->getAt(u"*Model_Space", space);
  table->close();
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, space, AcDb::kForRead) != Acad::eOk) return -1;
  AcDbBlockTableRecordIterator* it = nullptr;
  rec->newIterator(it, true, false);
  rec->close();
  int erased = 0;
  for (; it && !it->done(); it->step()) {
    AcDbObjectId id;
    it->getEntityId(id);
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead, true) != Acad::eOk) continue;
    erased += obj->isErased() ? 1 : 0;
    obj->close();
  }
  delete it;
  return erased;
}

void BM_StoreLargestDome(benchmark::State& state) {
  acDocManagerPtr()->appContextNewDocument(nullptr);
  auto* line = new AcDbLine;
  line->setEndPoint(AcGePoint3d(1, 0, 0));
  AcDbObjectId marker;
  AddEntityToDwg(line, marker);
  line->close();
  COV4SkyDome dome(nullptr, nullptr);
  dome.SetHorz(32);
  dome.SetVert(32);
  dome.SetUpHorz(32);
  dome.SetUpVert(32);
  int stores = 0, written = 0;
  for (auto _ : state) {
    written = dome.StoreToMarker(&marker);
    if (!dome.AreLightsAssociated()) {
      state.SkipWithError("the dome's lights were not made");
      break;
    }
    ++stores;
  }
  state.counters["lights"] = dome.NumberOfLights();
  state.counters["stores"] = stores;
  state.counters["marker_written"] = written;
  state.counters["erased_left"] = erased_in_model_space();
  acDocManagerPtr()->closeDocument(curDoc());
}
BENCHMARK(BM_StoreLargestDome)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();

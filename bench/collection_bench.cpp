// Collecting a drawing's entities into an object collection and asking it for each of them, as a
// render-selected-only model load does: the time a entity should stay flat as the drawing grows.
#include <browser2/Utility.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// n lines in a new drawing; their ids.
std::vector<AcDbObjectId> drawing_of(int n) {
  static std::vector<AcDbObjectId> ids;
  if (int(ids.size()) == n) return ids;
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  acDocManagerPtr()->appContextNewDocument(nullptr);
  ids.clear();
  AcDbBlockTable* table = nullptr;
  curDoc()->database()->getBlockTable(table, AcDb::kForRead);
  AcDbSymbolTableRecord* rec = nullptr;
  table->getAt(AcDbBlockTableRecord::kModelSpace, rec, AcDb::kForWrite);
  table->close();
  auto* space = AcDbBlockTableRecord::cast(rec);
  for (int i = 0; i < n; ++i) {
    auto* line = new AcDbLine;
    line->setStartPoint(AcGePoint3d(i, 0, 0));
    line->setEndPoint(AcGePoint3d(i, 1, 0));
    AcDbObjectId id;
    space->appendAcDbEntity(id, line);
    line->close();
    ids.push_back(id);
  }
  space->close();
  return ids;
}

void BM_CollectAndTestMembership(benchmark::State& state) {
  const std::vector<AcDbObjectId> ids = drawing_of(int(state.range(0)));
  for (auto _ : state) {
    COV4ObjectCollection c;
    for (const AcDbObjectId& id : ids) c.Add(id);
    int found = 0;
    for (const AcDbObjectId& id : ids) found += c.Contains(id);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CollectAndTestMembership)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();

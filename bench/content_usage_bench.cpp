// The content-usage scan of a drawing of 200,000 plain 3D faces, one in fifty carrying render
// data: a by-object material (one of ten), or the plant or light application's data. Reports the
// time per scan and the material records and references it counted.
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4ObjectManagers.h>

#include "acdbads.h"
#include "acdocman.h"
#include "dbmain.h"
#include "ov4acobjects/object_properties.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Fills a new document with faces, gives some of them render data, then times a content-usage scan
// over it. The drawing is built once, outside the timed loop, and one usage object serves every
// pass. The counters are read after the last pass, while the document is still open.
constexpr int kFaces = 200000;
constexpr int kEvery = 50;

// acdbEntMake returns no id, so this fetches the newest entity's; call it right after making the
// face, before anything else is added.
AcDbObjectId last() {
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  acdbGetObjectId(id, e);
  return id;
}

void fill() {
  for (const WCHAR* app : {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT"}) acdbRegApp(app);
  for (int i = 0; i < kFaces; ++i) {
    // Lays the faces out 400 to a row, with y from integer division: face 405 lands at x = 5, y =
    // 1.
    const double x = i % 400, y = i / 400;
    const double a[3] = {x, y, 0}, p[3] = {x + 1, y, 0}, q[3] = {x + 1, y + 1, 0.5}, r[3] = {x, y + 1, 0.5};
    resbuf* face = acutBuildList(RTDXF0, u"3DFACE", 8, u"0", 10, a, 11, p, 12, q, 13, r, 0);
    acdbEntMake(face);
    acutRelRb(face);
    // Lets through faces 0, 50, 100 and so on, 4,000 in all, which the switch deals out in turn to
    // its three kinds.
    if (i % kEvery) continue;
    AcDbObjectId id = last();
    switch (i / kEvery % 3) {
      case 0: {
        COv4AcObjectProperties props;
        props.Load(&id);
        props.SetMaterialAssignmentType(3);
        props.SetMaterialLibrary(u"Masonry");
        // Face 150 gives 150 / 50 % 10 = 3, so its material is Brick\D.
        props.SetMaterialName((u"Brick\\" + std::u16string(1, char16_t(u'A' + i / kEvery % 10))).c_str());
        props.Store(&id);
        break;
      }
      default: {
        AcDbEntity* entity = nullptr;
        if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk) break;
        // Face 50 gets the plant name and face 100 the light name; both were registered at the top
        // of fill().
        resbuf* data = acutBuildList(1001, i / kEvery % 3 == 1 ? u"OV3_PLANT" : u"OV3_LIGHT", 1000, u"x", RTNONE);
        entity->setXData(data);
        acutRelRb(data);
        entity->close();
      }
    }
  }
}

void BM_ContentUsageScan(benchmark::State& state) {
  // fill() adds to the current drawing, so the new document must exist first.
  acDocManagerPtr()->appContextNewDocument(nullptr);
  fill();
  COV4ContentUsage usage(curDoc());
  size_t records = 0;
  int references = 0;
  for (auto _ : state) {
    // The usage object is reused, so it is marked dirty again before each update.
    usage.SetDirtyFlag(TRUE);
    if (!usage.UpdateFromDocument()) {
      state.SkipWithError("the scan did not run");
      break;
    }
  }
  records = usage.Materials().size();
  for (const auto& r : usage.Materials()) references += r->GetRefCount();
  state.counters["entities"] = kFaces;
  state.counters["material_records"] = double(records);
  state.counters["material_references"] = references;
  state.counters["planting_listed"] = OV4ObjectManagerFor(OV4ManagerKind::Planting, curDoc())->GetObjectCount();
  acDocManagerPtr()->closeDocument(curDoc());
}
BENCHMARK(BM_ContentUsageScan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

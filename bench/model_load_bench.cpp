// Model loading's geometry pass: a drawing of 100,000 3D faces (a tenth of them inside inserts)
// from the drawing through the face pipeline and the face-file reader into core triangles.
#include "acdbads.h"
#include "aced.h"
#include "acdocman.h"
#include "ov3/document.h"
#include "ov3/prim.h"
#include "ov4acad/model_load.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kFaces = 100000;
// 1,000 inserts of 10 faces give 10,000 faces, which leaves 90,000 to be made directly.
constexpr int kInserts = kFaces / 10 / 10;  // of a block of 10 faces

// Takes over the list: it is released here once the entity is made, so callers pass a fresh one
// and keep no pointer to it.
void make(resbuf* l) {
  acdbEntMake(l);
  acutRelRb(l);
}

void fill() {
  const double o[3] = {0, 0, 0};
  // The block is defined before the inserts that name it: ten unit squares stacked at heights 0 to
  // 9.
  make(acutBuildList(RTDXF0, u"BLOCK", 2, u"TILE", 70, 0, 10, o, 0));
  for (int k = 0; k < 10; ++k) {
    const double a[3] = {0, 0, double(k)}, p[3] = {1, 0, double(k)}, q[3] = {1, 1, double(k)}, r[3] = {0, 1, double(k)};
    make(acutBuildList(RTDXF0, u"3DFACE", 8, u"0", 10, a, 11, p, 12, q, 13, r, 0));
  }
  make(acutBuildList(RTDXF0, u"ENDBLK", 0));
  for (int i = 0; i < kFaces - 10 * kInserts; ++i) {
    // Integer division lays the faces out in rows of 300: face 301 lands at x = 1, y = 1.
    const double x = i % 300, y = i / 300;
    const double a[3] = {x, y, 0}, p[3] = {x + 1, y, 0}, q[3] = {x + 1, y + 1, 0.5}, r[3] = {x, y + 1, 0.5};
    make(acutBuildList(RTDXF0, u"3DFACE", 8, u"0", 62, 1 + i % 200, 10, a, 11, p, 12, q, 13, r, 0));
  }
  for (int i = 0; i < kInserts; ++i) {
    // A hundred inserts a row, two units apart: insert 250 stands at (100, 4, 5). Group 50 turns
    // each by 15 degrees, given in radians.
    const double at[3] = {double(i % 100) * 2, double(i / 100) * 2, 5};
    make(acutBuildList(RTDXF0, u"INSERT", 2, u"TILE", 8, u"0", 10, at, 50, M_PI / 12, 0));
  }
}

void BM_GeometryPass(benchmark::State& state) {
  acDocManagerPtr()->appContextNewDocument(nullptr);
  fill();
  _OV3_DOCUMENT* doc = ov_open_document();
  doc->scale = doc->inverse_scale = 1;
  ac_set_toolkit_request(1);
  int triangles = 0;
  for (auto _ : state) {
    doc->flags = 0x4;
    // The groups are emptied on each pass, so the triangle count read below is that of one pass
    // and not a running sum.
    ac_reset_model_groups(doc);
    ac_translate_ctx ctx;
    ac_init_translate_context(&ctx, doc);
    ac_compute_model_offset(doc);
    ac_init_translate_matrices(&ctx);
    if (ac_translate_geometry(&ctx, 0, 0) != 1) {
      state.SkipWithError("the geometry pass failed");
      break;
    }
    triangles = doc->group_a.counters[OV3_COUNT_TRIANGLES];
  }
  ac_set_toolkit_request(0);
  ov_close_document(doc);
  state.counters["triangles"] = triangles;
  // An insert counts as one entity here but as ten faces below: 100,000 - 9 x 1,000 = 91,000
  // entities a pass.
  state.counters["entities/s"] =
      benchmark::Counter(double(kFaces - 9 * kInserts) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["faces/s"] = benchmark::Counter(double(kFaces) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeometryPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

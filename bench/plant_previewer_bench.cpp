// One plant previewer pass over the standard tree in a 200 x 200 window, on the previewer's own
// thread: generation alone (mode 0), generation and outline (mode 1), and generation, outline and ray
// trace (mode 3). The time is the request's wait, which ends with the pass.
#include <windows.h>

#include <benchmark/benchmark.h>

#include "image/gamma.h"
#include "ov3/dialogs.h"
#include "ov3/plant.h"
#include "ov3/plant_previewer.h"

namespace {

void BM_PreviewPass(benchmark::State& state) {
  const int mode = int(state.range(0));
  ov_build_gamma_tables();
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                nullptr);
  void* bits = nullptr;
  int stride = 0, depth = 0;
  HBITMAP bitmap = ov_make_dib_section(&bits, &stride, &depth, 200, 200);
  _OV3_PLANT* tree = pl_standard_tree_template();
  init_plant_previewer(nullptr);
  ov_pre_draw_plant(tree, window, bitmap, bits, stride - 3 * 200, depth, 3);
  for (auto _ : state) ov_SetTreePreviewEvent(1, mode);
  term_plant_previewer();
  ov_pre_draw_plant(nullptr, nullptr, nullptr, nullptr, 0, 24, 3);
  free_plant(tree);
  DeleteObject(bitmap);
  DestroyWindow(window);
}
BENCHMARK(BM_PreviewPass)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The material preview's thread against the dialog that edits what it shows: the time of a whole
// pass over a 400 x 400 slot, and the time an edit made 2 ms into a pass waits for the lock. The
// edit's wait should be a row's time, not the rest of the pass.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <chrono>

#include "image/gamma.h"
#include "materials/preview_scene.h"
#include "ov3/material.h"
#include "ov3/preview_instance.h"

namespace {

LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

struct Preview {
  HWND owner = nullptr;
  _OV3_PREVIEW_SLOT slot{};
  _OV3_PREVIEW_INSTANCE inst{};
  Preview() {
    ov_build_gamma_tables();
    ov_build_gamma_tables_2048();
    WNDCLASSW c{};
    c.lpfnWndProc = owner_proc;
    c.lpszClassName = u"PreviewBenchOwner";
    RegisterClassW(&c);
    owner = CreateWindowExW(0, u"PreviewBenchOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 420, nullptr, nullptr,
                            nullptr, nullptr);
    CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 400, 400, owner,
                    reinterpret_cast<HMENU>(intptr_t(501)), nullptr, nullptr);
    slot.control_id = 501;
    inst.count = 1;
    inst.slots = &slot;
    inst.current = 0;
    inst.scale_type = 3;
    const float colour[3] = {0.7f, 0.4f, 0.2f};
    InitPreviewInstance(owner, &inst, ov_build_matte_material(colour));
  }
  ~Preview() {
    ClosePreviewInstance(&inst);
    if (slot.image) DeleteObject(slot.image);
    if (slot.root) free_material(slot.root);
    ov_term_previewer(&inst.engine);
    DestroyWindow(owner);
  }
};

void PreviewWholePass(benchmark::State& state) {
  Preview p;
  for (auto _ : state) ov_SetPreviewEvent(&p.inst, 1);
}
BENCHMARK(PreviewWholePass)->Unit(benchmark::kMillisecond);

void PreviewEditDuringPass(benchmark::State& state) {
  Preview p;
  for (auto _ : state) {
    ov_SetPreviewEvent(&p.inst, 0);
    Sleep(2);
    const auto start = std::chrono::steady_clock::now();
    ov_preview_lock(&p.inst);
    const auto held = std::chrono::steady_clock::now();
    p.slot.root->Color[0] = 1.0f - p.slot.root->Color[0];
    ov_preview_unlock(&p.inst);
    state.SetIterationTime(std::chrono::duration<double>(held - start).count());
    ov_SetPreviewEvent(&p.inst, 1);
  }
}
BENCHMARK(PreviewEditDuringPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

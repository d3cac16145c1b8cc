// The render view's final display: a finished 4096 x 2160 image copied, dithered, into the 24-bit
// bitmap the raytrace window shows.
#include <benchmark/benchmark.h>
#include <browser2/OV4View.h>

#include <cmath>

#include "ov3/image_buffer.h"
#include "ov3/document.h"
#include "ov3objects/utility.h"

namespace {

constexpr int kWidth = 4096, kHeight = 2160;

// A rendering's mix of gradients, texture and flat sky, with values above 1.
_OV3_IMAGE_BUFFER* rendering() {
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(kWidth, kHeight, OV3_IMAGE_PACKED);
  for (int y = 0; y < kHeight; ++y) {
    *ov_image_buffer_signature(image, y) = OV3_ROW_FULL;
    for (int x = 0; x < kWidth; ++x) {
      _OV3_PIXEL_COMPONENTS c{};
      if (y > kHeight * 2 / 3) {
        c.background[0] = 0.4f, c.background[1] = 0.6f, c.background[2] = 1.2f;
      } else {
        c.surface[0] = 0.2f + 3.0f * float(x) / kWidth;
        c.surface[1] = 0.5f + 0.5f * float(std::sin(x * 0.01 + y * 0.02));
        c.surface[2] = float((x ^ y) & 63) / 40.0f;
      }
      ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
    }
  }
  return image;
}

void DisplayCopy4K(benchmark::State& state) {
  COV4Doc doc;
  auto* view = new COV4View(nullptr, &doc, u"Main");
  view->SetResolution(kWidth, kHeight);
  view->Data()->image = rendering();
  view->SetRaytraceStatus(1);
  COv3DibSection bitmap(kWidth, kHeight, 24);
  for (auto _ : state) benchmark::DoNotOptimize(view->DisplayInDibSection(&bitmap, 0, 0));
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  delete view;
}
BENCHMARK(DisplayCopy4K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

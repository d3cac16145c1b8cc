// The bitmap class's own area-weighted scaler: a 4096 x 4096 picture shrunk to 512 x 512, through
// the bitmap (its pixels fetched, shrunk, stored in a new bitmap) and on the rows alone; and a
// 512 x 512 picture enlarged to 4096 x 4096 on the rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "nkt/bitmap.h"

namespace {

constexpr int kLarge = 4096, kSmall = 512;

size_t row_bytes(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

// Rows of a photograph's mix: gradients with fine detail.
std::vector<BYTE> picture(int size) {
  std::vector<BYTE> rows(row_bytes(size) * size_t(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      BYTE* p = rows.data() + row_bytes(size) * size_t(y) + size_t(x) * 3;
      p[0] = BYTE(x * 255 / size), p[1] = BYTE(y * 255 / size), p[2] = BYTE((x * 7) ^ (y * 13));
    }
  return rows;
}

void ShrinkBitmap(benchmark::State& state) {
  const std::vector<BYTE> rows = picture(kLarge);
  BITMAPINFO bmi{};
  bmi.bmiHeader = NKTCreateBitmapInfo24(kLarge, kLarge);
  void* bits = nullptr;
  HBITMAP source = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::copy(rows.begin(), rows.end(), static_cast<BYTE*>(bits));
  for (auto _ : state) {
    HBITMAP shrunk = NKTSmoothScaleBitmap(source, kSmall, kSmall);
    benchmark::DoNotOptimize(shrunk);
    DeleteObject(shrunk);
  }
  DeleteObject(source);
  state.SetItemsProcessed(state.iterations() * int64_t(kLarge) * kLarge);
}
BENCHMARK(ShrinkBitmap)->Unit(benchmark::kMillisecond);

void ShrinkRows(benchmark::State& state) {
  const std::vector<BYTE> rows = picture(kLarge);
  std::vector<BYTE> out(row_bytes(kSmall) * kSmall);
  for (auto _ : state) {
    NKTShrinkPixels24(rows.data(), kLarge, kLarge, out.data(), kSmall, kSmall);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kLarge) * kLarge);
}
BENCHMARK(ShrinkRows)->Unit(benchmark::kMillisecond);

void EnlargeRows(benchmark::State& state) {
  const std::vector<BYTE> rows = picture(kSmall);
  std::vector<BYTE> out(row_bytes(kLarge) * kLarge);
  for (auto _ : state) {
    NKTEnlargePixels24(rows.data(), kSmall, kSmall, out.data(), kLarge, kLarge);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kLarge) * kLarge);
}
BENCHMARK(EnlargeRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Glare over a 1920 x 1080 black image in which 0.1 %, 1 % or 10 % of the pixels, spread evenly at
// random, are white; halo area 1 and 5, gain 1. Each run starts from the untouched image.
#include <benchmark/benchmark.h>

#include "glare.h"
#include "test_image.h"
#include "effect_probe.h"

#include <random>

namespace {

test_pep::TestImage scattered(double share) {
  test_pep::TestImage image(1920, 1080);
  std::mt19937 random(1920 * 1080);
  std::uniform_real_distribution<double> pick(0.0, 1.0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (pick(random) < share) image.set(x, y, 255, 255, 255);
  return image;
}

void glare(benchmark::State& state) {
  const double share = double(state.range(0)) / 1000.0;
  test_pep::TestImage image = scattered(share);
  const std::vector<unsigned char> original = image.bits;
  test_pep::TestHost host;
  COV4PlugInManager manager;
  const size_t before = GetCorePlugInsApp().PlugIns().size();
  manager.Initialize(&image, &host);
  auto* effect = test_pep::made_effect<COV4GlarePlugIn>(before);
  effect->SetOn(true);
  effect->m_area = float(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    image.bits = original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(effect->ProcessImage());
  }
}

// Shares in thousandths: 1 (0.1 %), 10 (1 %), 100 (10 %).
BENCHMARK(glare)->ArgsProduct({{1, 10, 100}, {1, 5}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// Depth of field over 640 x 480 and 1920 x 1080 at max blurring 4, 8 and 16, and fog and glow over
// 1920 x 1080. The picture is a checkerboard whose distances run from near to far across it, with a
// band of background at the top; each run starts from the untouched image.
#include <benchmark/benchmark.h>

#include "depth_of_field.h"
#include "fog.h"
#include "glow.h"
#include "test_image.h"
#include "effect_probe.h"

namespace {

test_pep::TestImage scene(int width, int height) {
  test_pep::TestImage image(width, height);
  image.distance.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const BYTE v = ((x / 8 + y / 8) % 2) ? 230 : 40;
      image.set(x, y, v, BYTE(x * 255 / width), v);
      image.distance[size_t(y) * size_t(width) + size_t(x)] = y < height / 10 ? -1.0f : 1.0f + 60.0f * float(x) / float(width);
    }
  return image;
}

template <class Kind, class Setup>
void run(benchmark::State& state, int width, int height, Setup setup) {
  test_pep::TestImage image = scene(width, height);
  const std::vector<unsigned char> original = image.bits;
  test_pep::TestHost host;
  COV4PlugInManager manager;
  const size_t before = GetCorePlugInsApp().PlugIns().size();
  manager.Initialize(&image, &host);
  Kind* effect = test_pep::made_effect<Kind>(before);
  effect->SetOn(true);
  setup(*effect);
  for (auto _ : state) {
    state.PauseTiming();
    image.bits = original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(effect->ProcessImage());
  }
}

void depth_of_field(benchmark::State& state) {
  const int width = int(state.range(0)), height = width == 640 ? 480 : 1080;
  run<COV4DepthOfFieldPlugIn>(state, width, height, [&](COV4DepthOfFieldPlugIn& e) { e.m_maxBlurring = int(state.range(1)); });
}
BENCHMARK(depth_of_field)->ArgsProduct({{640, 1920}, {4, 8, 16}})->Unit(benchmark::kMillisecond)->Iterations(1);

void fog(benchmark::State& state) {
  run<COV4FogPlugIn>(state, 1920, 1080, [](COV4FogPlugIn& e) { e.m_distance = 40.0; });
}
BENCHMARK(fog)->Unit(benchmark::kMillisecond)->Iterations(1);

void glow(benchmark::State& state) {
  run<COV4GlowPlugIn>(state, 1920, 1080, [](COV4GlowPlugIn& e) { e.m_colors[0] = {RGB(230, 128, 230), 0.1, 1}; });
}
BENCHMARK(glow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

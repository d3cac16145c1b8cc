// The model viewer on a 640 x 480 window: triangles per second through a whole frame (background,
// begin, the triangles, end with the swap) in its display modes and with stippled transparency, and
// the read-back of the frame as a bitmap.
#include "ov3objects/document.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"
#include "ov4acobjects/model_viewer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kSide = 100;  // 100 x 100 quads: 20,000 triangles over the view

// The order of the members matters: view takes the address of doc while it is being constructed,
// so doc has to be declared before it.
struct Scene {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3View view{&doc, u"bench"};
  HWND window = nullptr;
  COv4AcModelViewer viewer;
  std::vector<double> vertices;  // nine per triangle
  Scene() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OvViewerBench";
    RegisterClassExW(&wc);
    window = CreateWindowExW(0, u"OvViewerBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                             nullptr, nullptr);
    doc.SetScale(1.0);
    // The eye stands over the middle of the unit square and looks straight down; the width of 1.2
    // leaves a margin of 0.1 to the left and right of the surface.
    const double eye[3] = {0.5, 0.5, 3}, down[3] = {0, 0, -1}, across[3] = {1, 0, 0};
    view.SetEyePoint(eye);
    view.SetViewDirection(down);
    view.SetViewAcrossVector(across);
    view.SetProjection(1);
    view.SetWidth(1.2);
    viewer.SetWindow(window);
    viewer.SetView(&view);
    viewer.Initialize();
    const double step = 1.0 / kSide;
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        const double x = i * step, y = j * step;
        auto z = [](double u, double v) { return 0.1 * std::sin(u * 9) * std::cos(v * 7); };
        // Two triangles that share the diagonal from (x, y) to the opposite corner. Heights come
        // from one function of position, so neighbouring quads meet along their edges, to within
        // rounding.
        const double quad[6][3] = {{x, y, z(x, y)}, {x + step, y, z(x + step, y)}, {x + step, y + step, z(x + step, y + step)},
                                   {x, y, z(x, y)}, {x + step, y + step, z(x + step, y + step)}, {x, y + step, z(x, y + step)}};
        for (const auto& p : quad) vertices.insert(vertices.end(), p, p + 3);
      }
  }
  ~Scene() { DestroyWindow(window); }
  // Each triangle takes three corners of three coordinates, so the 180,000 stored values make
  // 20,000 triangles.
  int triangles() const { return int(vertices.size() / 9); }
  // One frame; every stride-th triangle is half transparent.
  void frame(int stride) {
    float colors[3][3] = {{0.8f, 0.6f, 0.4f}, {0.8f, 0.6f, 0.4f}, {0.8f, 0.6f, 0.4f}};
    double normals[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    float transmission[3] = {0.2f, 0.4f, 0.9f};
    viewer.DisplayBackground();
    viewer.BeginDisplay();
    double v[3][3];
    for (int t = 0; t < triangles(); ++t) {
      const double* p = &vertices[size_t(t) * 9];
      // Unpacks the flat run of nine into corners and coordinates: value 5 goes to v[1][2], the z
      // of the second corner.
      for (int k = 0; k < 9; ++k) v[k / 3][k % 3] = p[k];
      // A stride of 0 means all opaque, and testing it first also keeps the remainder from
      // dividing by zero. A stride of 10 makes triangles 0, 10, 20 and so on half transparent,
      // 2,000 of the 20,000.
      viewer.DisplayTriangle(v, colors, normals, stride && t % stride == 0 ? 0.5f : 0.0f, transmission);
    }
    viewer.EndDisplay(1);
  }
};

// Built on the first call and shared by both benchmarks, so the cost of the window and mesh stays
// outside the timed loops. The display mode carries over from one run to the next, which is why
// each benchmark sets its own before drawing.
Scene& scene() {
  static Scene s;
  return s;
}

void BM_ViewerFrame(benchmark::State& state) {
  Scene& s = scene();
  s.viewer.SetDisplayMode(int(state.range(0)));
  const int stride = int(state.range(1));
  for (auto _ : state) s.frame(stride);
  state.SetItemsProcessed(state.iterations() * s.triangles());
  // The count is for one frame; the flag makes the library multiply it by the iterations before
  // dividing by the time.
  state.counters["triangles_per_second"] =
      benchmark::Counter(double(s.triangles()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ViewerFrame)
    ->Args({0, 0})
    ->Args({0, 10})
    ->Args({1, 0})
    ->ArgNames({"mode", "stipple_every"})
    ->Unit(benchmark::kMillisecond);

void BM_ViewerDibSection(benchmark::State& state) {
  Scene& s = scene();
  s.viewer.SetDisplayMode(0);
  // One opaque frame is drawn before timing starts, so that the loop measures the read-back alone.
  s.frame(0);
  for (auto _ : state) {
    COv3DibSection* dib = s.viewer.DibSection();
    benchmark::DoNotOptimize(dib->Bits());
    // Each call hands over a bitmap that the caller deletes; without this, every iteration would
    // leak one.
    delete dib;
  }
  // Three bytes a pixel, 921,600 a read-back, without counting any row padding.
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 3);
}
BENCHMARK(BM_ViewerDibSection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A finished 4096 x 2160 rendering as the render view hands it on: the final display copy into the
// raytrace window's bitmap, and the EPix export with its depth and material rows.
#include <browser2/OV4Doc.h>
#include <browser2/OV4SaveImage.h>
#include <browser2/OV4View.h>

#include "acdocman.h"
#include "ov3/image_buffer.h"
#include "ov3/memory.h"
#include "ov3/tone.h"
#include "ov3objects/utility.h"

#include <benchmark/benchmark.h>
#include <win32/files.h>

#include <memory>
#include <string>

namespace {

// The packed image, the view's resolution, the 24-bit bitmap and the pixel count reported per pass
// all take their size from this pair, so they stay in step when it changes.
constexpr int kWidth = 4096, kHeight = 2160;

// The rendering: colours varying over the picture, a tenth of the pixels background (no depth), the
// rest at depths of 2 to 40 units on one of 16 materials.
void give_image(COV4View& view) {
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(kWidth, kHeight, OV3_IMAGE_PACKED);
  // The planes are laid out by the buffer's own row length, not by kWidth, and have room for four
  // rows beyond the picture, which the loop below leaves untouched.
  const int entries = image->plane_row_length * (kHeight + 4);
  image->plane_flags = OV3_IMAGE_MATERIAL_PLANE | OV3_IMAGE_DISTANCE_PLANE;
  image->material_ids = static_cast<WORD*>(ov_calloc(entries, 2));
  image->distances = static_cast<float*>(ov_calloc(entries, 4));
  for (int y = 0; y < kHeight; ++y) {
    *ov_image_buffer_signature(image, y) = OV3_ROW_FULL;
    for (int x = 0; x < kWidth; ++x) {
      _OV3_PIXEL_COMPONENTS c{};
      c.flags = OV3_PIXEL_SURFACE;
      c.surface[0] = float(x) / kWidth;
      c.surface[1] = float(y) / kHeight;
      c.surface[2] = 0.5f;
      ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
      const int e = y * image->plane_row_length + x;
      const bool background = (x + y) % 10 == 0;
      // The remainder runs from 0 to 999, so depths stay just under 40: pixel (101, 50) gives 857
      // and a depth of about 34.57. Background pixels carry -1 instead.
      image->distances[e] = background ? -1.0f : 2.0f + 38.0f * float((x * 7 + y * 3) % 1000) / 1000.0f;
      // Materials form vertical bands 256 pixels wide: x / 256 runs from 0 to 15, giving ids 500
      // to 515, with 0 kept for background.
      image->material_ids[e] = background ? 0 : WORD(500 + (x / 256));
    }
  }
  _OV3_RENDER_VIEW* r = view.Data();
  // The view's previous image is released before its pointer is overwritten, as nothing here could
  // reach it afterwards.
  ov_destroy_image_buffer(r->image);
  r->image = image;
  r->width = kWidth;
  r->height = kHeight;
  view.SetResolution(kWidth, kHeight);
  view.SetRaytraceStatus(1);
  view.Document()->Data()->raytrace_status = 1;
  // Comes last because it is handed the finished pixels and a view that already holds them.
  ov_get_raytrace_tone_op(r, image);
}

struct Window : IOV4RaytraceImageWindow {
  std::unique_ptr<COv3DibSection> dib = std::make_unique<COv3DibSection>(kWidth, kHeight, 24);
  COv3DibSection* GetDIB() override { return dib.get(); }
  BOOL IsEmpty() override { return FALSE; }
  void SetImageSaved() override {}
};
// The window source lambda captures nothing, so it finds the window through this pointer.
Window* g_window = nullptr;

// Member order matters: the view's constructor takes the drawing and the document, so both are
// declared, and therefore initialised, before it.
struct Scene {
  AcApDocument* drawing;
  COV4Doc doc;
  COV4View view;
  Window window;
  Scene() : drawing(new_drawing()), view(drawing, &doc, u"Main") {
    give_image(view);
    g_window = &window;
    OV4SetRaytraceWindowSource([](AcApDocument*) -> IOV4RaytraceImageWindow* { return g_window; });
  }
  static AcApDocument* new_drawing() {
    acDocManagerPtr()->appContextNewDocument(nullptr);
    return curDoc();
  }
};
Scene& scene() {
  // Built on the first call and shared by both benchmarks, which fetch it before their loops so
  // that filling the image is not timed.
  static Scene s;
  return s;
}

void BM_FinalDisplayCopy(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(s.view.DisplayInDibSection(s.window.dib.get(), 0, 0));
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_FinalDisplayCopy)->Unit(benchmark::kMillisecond);

void BM_EPixExport(benchmark::State& state) {
  Scene& s = scene();
  WCHAR folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::u16string path = std::u16string(folder) + u"\\ov4_bench.epx";
  for (auto _ : state) {
    if (!s.view.WriteEPIXFile(path.c_str())) state.SkipWithError("the EPix file was not written");
  }
  // Each pass writes to the same path, so one deletion after the loop is enough.
  DeleteFileW(path.c_str());
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_EPixExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

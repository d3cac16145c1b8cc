// A finished 1920 x 1080 ray trace (packed pixels, every row fully sampled) walked into a viewport
// DIB of the same size and copied to the document window, on a 24-bit and an 8-bit screen.
#include "acdocman.h"
#include "host_parts.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_buffer.h"
#include "ov4acad/lifecycle.h"
#include "viewport_image.h"

#include <win32/gdi.h>
#include <win32/user.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void BM_ViewportImage(benchmark::State& state) {
  ovw::gdi_set_screen_bits(int(state.range(0)));
  acDocManagerPtr()->appContextNewDocument(nullptr);
  _OV3_DOCUMENT* doc = ov_open_document();
  acad_set_ac_main_doc(doc);
  HWND window = adsw_acadDocWnd();
  MoveWindow(window, 0, 0, kWidth, kHeight, FALSE);
  ov4::host_parts().init_display_state();
  ov4::host_parts().attach_doc_window(window, doc);
  ov4::host_parts().note_doc_viewport(doc);
  _OV3_RENDER_VIEW* view = &doc->views[0];
  view->current_row = -1;
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(kWidth, kHeight, OV3_IMAGE_PACKED);
  // A smooth picture: neighbouring pixels alike, as in a rendering.
  for (int y = 0; y < kHeight; ++y) {
    *ov_image_buffer_signature(image, y) = OV3_ROW_FULL;
    for (int x = 0; x < kWidth; ++x) {
      _OV3_PIXEL_COMPONENTS c{};
      c.flags = OV3_PIXEL_SURFACE;
      c.surface[0] = float(x / 8) / (kWidth / 8);
      c.surface[1] = float(y / 8) / (kHeight / 8);
      c.surface[2] = 0.3f;
      ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
    }
  }
  view->image = image;
  for (auto _ : state)
    if (host_display_raytrace(view) != 1) {
      state.SkipWithError("nothing was drawn");
      break;
    }
  state.counters["Mpixel"] =
      benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  ov4::host_parts().free_doc_windows();
  view->image = nullptr;
  ov_destroy_image_buffer(image);
  acad_set_ac_main_doc(nullptr);
  ov_close_document(doc);
  acDocManagerPtr()->closeDocument(curDoc());
}
BENCHMARK(BM_ViewportImage)->Arg(24)->Arg(8)->ArgName("bits")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

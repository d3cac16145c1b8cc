// The progressive preview over a shown model: a recording OpenGL module reads every shown pixel back
// as a marker colour with stencil value x mod 4, so the write-backs show which pixels each pass traced.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "display/gl_module.h"
#include "engine/progressive_preview.h"
#include "image/gamma.h"
#include "lit_scene.h"
#include "ov3/display.h"
#include "ov3/raytrace.h"
#include "popup_window.h"

namespace {

// Guards the appends made in record_status. run() clears the list before the trace starts, and the
// tests compare it only after ov_reap_progressive_preview has returned.
std::mutex g_status_mutex;
std::vector<std::u16string> g_statuses;
// Null means no pause. A test sets it before run(), and TearDown clears it so the next test is not
// paused too.
_OV3_DOCUMENT* g_pause_on_textures = nullptr;

int record_status(const WCHAR* text) {
  std::lock_guard<std::mutex> guard(g_status_mutex);
  g_statuses.emplace_back(text);
  // Raising the pause from inside the status call ties it to a fixed point of the preview, not to
  // timing.
  if (g_pause_on_textures && g_statuses.back() == u"^Adding Textures...")
    __atomic_store_n(&g_pause_on_textures->raytrace_pause, 1, __ATOMIC_RELAXED);
  return 1;
}

constexpr WCHAR kWindowClass[] = u"OvPreviewWindow";
HWND make_window(int width, int height) { return ov_test_popup_window<kWindowClass>(width, height); }

// A nonzero value placed in the document before each trace, so flags that are not put back
// afterwards show up in run().
constexpr int kSavedFlags = 0x10000;

class PreviewTest : public testing::Test {
 protected:
  // A client area 100 pixels high: 101 rows to trace, 7 bands of which the last has 5 rows.
  static constexpr int kWidth = 64;
  // The height makes the last band a short one: six bands of 16 rows cover 96 of the 101 rows and
  // leave 5.
  static constexpr int kHeight = 100;

  void SetUp() override {
    ASSERT_NE(nullptr, ov_bind_gl_module(u"ov3glrecorder"));
    reset_ = ov_proc_as<void (*)()>(GetProcAddress(ov_gl_module, "gl_recorder_reset"));
    pixels_ = ov_proc_as<int (*)(int, int, int)>(GetProcAddress(ov_gl_module, "gl_recorder_preview_pixels"));
    bands_ = ov_proc_as<int (*)(int, int*)>(GetProcAddress(ov_gl_module, "gl_recorder_preview_bands"));
    ASSERT_TRUE(reset_ && pixels_ && bands_);
    ov_host.host_status_message = record_status;
    // Two triangles forming a 60 by 60 square in the plane y = 10, split along its diagonal.
    scene_.add_mesh({-30, 10, -30, 30, 10, -30, 30, 10, 30, -30, 10, -30, 30, 10, 30, -30, 10, 30});
    ASSERT_EQ(1, ov_build_voxel_grid(scene_.doc));
    scene_.view->kind = 2;
    scene_.view->display_type = 5;
    scene_.doc->flags |= 0x80;
    scene_.doc->current_view = 0;
    OvDisplayState& display = ov_display_state();
    display.vertex_tone.scale = 1.0;
    display.vertex_tone.tone_param = 1.0;
    window_ = make_window(kWidth, kHeight);
    ASSERT_NE(0, ov_init_display(scene_.doc, scene_.view, window_));
  }

  // The host callback, the GL function table and the simulated screen depth and processor count
  // are globals that outlive the fixture, so each goes back to a neutral value here.
  void TearDown() override {
    ov_term_display();
    ov_host.host_status_message = nullptr;
    g_pause_on_textures = nullptr;
    DestroyWindow(window_);
    ov_gl = _OV3_GL_FUNCS{};
    ovw::gdi_set_screen_bits(24);
    ovw::kernel_set_processor_count(0);
  }

  void run(int screen_bits, int processors) {
    ovw::gdi_set_screen_bits(screen_bits);
    ovw::kernel_set_processor_count(processors);
    // Reset after SetUp has already started the display, so that the counts read later belong to
    // this trace.
    reset_();
    g_statuses.clear();
    scene_.doc->raytrace_flags = kSavedFlags;
    scene_.args.flags = OV3_RT_PROGRESSIVE;
    EXPECT_EQ(0, ov_raytrace(&scene_.args));
    ov_reap_progressive_preview();
    EXPECT_EQ(kSavedFlags, scene_.doc->raytrace_flags);
    EXPECT_EQ(0, __atomic_load_n(&scene_.doc->raytrace_thread, __ATOMIC_ACQUIRE));
    // One worker per processor up to eight: 3 processors give 3 workers, and 8 give 8.
    EXPECT_EQ(std::min(processors, 8), scene_.doc->worker_count);
  }

  // Pixels of each stencil value the pass wrote back changed (traced) and as shown.
  void expect_pass(int pass, const std::vector<int>& traced) {
    // Each value is checked both ways: none in the wrong state and at least one in the right one,
    // so a pass that wrote nothing back fails too. With {2, 3}, values 0 and 1 must come back as
    // shown.
    for (int value = 0; value < 4; ++value) {
      const bool wanted = std::find(traced.begin(), traced.end(), value) != traced.end();
      if (wanted) {
        EXPECT_EQ(0, pixels_(pass, value, 0)) << "pass " << pass << " kept a marked pixel of " << value;
        EXPECT_GT(pixels_(pass, value, 1), 0) << pass << " " << value;
      } else {
        EXPECT_EQ(0, pixels_(pass, value, 1)) << "pass " << pass << " traced an unmarked pixel of " << value;
        EXPECT_GT(pixels_(pass, value, 0), 0) << pass << " " << value;
      }
    }
    int last_rows = 0;
    EXPECT_EQ(7, bands_(pass, &last_rows));
    EXPECT_EQ(5, last_rows);
  }

  ov_test::TraceScene scene_{kWidth, kHeight};
  HWND window_ = nullptr;
  void (*reset_)() = nullptr;
  // Takes the pass, the stencil value, and 1 for changed or 0 for unchanged pixels.
  int (*pixels_)(int, int, int) = nullptr;
  int (*bands_)(int, int*) = nullptr;
};

TEST_F(PreviewTest, TrueColourScreensAddTexturesThenReflections) {
  run(24, 8);
  expect_pass(1, {2, 3});
  expect_pass(2, {1});
  EXPECT_EQ(1, ov_is_preview_image_valid());
  const std::vector<std::u16string> expected = {u"^Adding Textures...", u"^Adding Reflections and Transparency...",
                                                u"^Radiosity Solution Paused"};
  // Comparing the whole list also fixes the order of the messages and rules out extra ones.
  EXPECT_EQ(expected, g_statuses);
  // Any later display message makes the preview stale.
  ASSERT_EQ(1, send_display_msg(OV3_DISPLAY_GL_RASTER, 0, OV3_SEND_WAIT));
  EXPECT_EQ(0, ov_is_preview_image_valid());
}

// At 8 bits the single pass takes the union of the two true-colour passes, {2, 3} and {1}. Zero
// bands for pass 2 and the absent reflections message show that no second pass ran.
TEST_F(PreviewTest, PaletteScreensRunOnePassOverBothMarks) {
  run(8, 3);
  expect_pass(1, {1, 2, 3});
  int rows = 0;
  EXPECT_EQ(0, bands_(2, &rows));
  EXPECT_EQ(1, ov_is_preview_image_valid());
  const std::vector<std::u16string> expected = {u"^Adding Textures...", u"^Radiosity Solution Paused"};
  EXPECT_EQ(expected, g_statuses);
}

TEST_F(PreviewTest, APauseEndsThePreviewWithTheFlagsRestored) {
  g_pause_on_textures = scene_.doc;
  run(24, 4);
  int rows = 0;
  // The pause takes hold before the first band is written back, yet the closing status is still
  // sent.
  EXPECT_EQ(0, bands_(1, &rows));
  EXPECT_EQ(0, ov_is_preview_image_valid());
  const std::vector<std::u16string> expected = {u"^Adding Textures...", u"^Radiosity Solution Paused"};
  EXPECT_EQ(expected, g_statuses);
}

TEST(PreviewDisplayValue, ChannelsAreScaledHeldBelow095AndGammaMapped) {
  ov_build_gamma_tables();
  // The two entries must differ, or a limit one step too low would go unnoticed.
  ASSERT_LT(ov_display_gamma_256[241], ov_display_gamma_256[242]);
  const struct {
    float channel;
    double exponent, scale;
    // The entry is the held value times 255, rounded: 0.95 gives 242.25, so 242, and 0.5 gives
    // 127.5, so 128. The exponent applies before the scale: 0.25 to the power 0.5 is 0.5, times
    // 0.8 is 0.4, entry 102; times 2 it reaches 1 and is held at 242.
    int entry;
  } cases[] = {{2.0f, 1.0, 1.0, 242}, {0.5f, 1.0, 1.0, 128}, {-1.0f, 1.0, 1.0, 0},
               {0.25f, 0.5, 2.0, 242}, {0.25f, 0.5, 0.8, 102}};
  for (const auto& c : cases)
    EXPECT_EQ(ov_display_gamma_256[c.entry], ov_preview_display_value(c.channel, c.exponent, c.scale)) << c.channel;
}

}  // namespace

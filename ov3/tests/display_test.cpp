// The render display thread: its mailbox protocol, showing an image view in a window as the image is
// written, zoom and scrolling, and saving what the window shows.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/pixel_cache.h"
#include "ov3/tone.h"
#include "ov_test_env.h"
#include "outside_tools.h"
#include "popup_window.h"
#include "front_view.h"

namespace {

_OV3_DOCUMENT* g_document = nullptr;
HANDLE g_entered = nullptr;  // set by the host callback when the display thread reaches it
HANDLE g_release = nullptr;  // the callback waits for it when set
int g_cursor_changes = 0;
int g_scrollbars[2] = {-1, -1};

_OV3_DOCUMENT* current_document() {
  if (g_entered) SetEvent(g_entered);
  if (g_release) WaitForSingleObject(g_release, INFINITE);
  return g_document;
}
int change_cursor(HCURSOR) { return ++g_cursor_changes; }
int set_scrollbars(int h, int v) {
  g_scrollbars[0] = h;
  g_scrollbars[1] = v;
  return 1;
}

constexpr WCHAR kWindowClass[] = u"OvRenderWindow";
HWND make_window(int width, int height) { return ov_test_popup_window<kWindowClass>(width, height); }

// A packed pixel for every image position, all different.
void paint_pixel(_OV3_IMAGE_BUFFER* image, int x, int y) {
  _OV3_PIXEL_COMPONENTS c{};
  c.surface[0] = 0.05f + 0.9f * x / image->width;
  c.surface[1] = 0.05f + 0.9f * y / image->height;
  c.surface[2] = (x + y) % 3 * 0.3f;
  ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
}

void write_rows(_OV3_IMAGE_BUFFER* image, int from, int to, BYTE signature) {
  for (int y = from; y < to; ++y) {
    for (int x = 0; x < image->width; ++x) paint_pixel(image, x, y);
    *ov_image_buffer_signature(image, y) = signature;
  }
}

// A perspective model view at the origin looking along +y at a target 10 units away, up +z.
void aim_model_view(_OV3_RENDER_VIEW* view) {
  view->kind = 2;
  view->projection = 2;
  ov_test_look_along_y(view);
}

class DisplayTest : public testing::Test {
 protected:
  static constexpr int kWidth = 16;
  static constexpr int kHeight = 12;

  void SetUp() override {
    document_ = std::make_unique<_OV3_DOCUMENT>();
    g_document = document_.get();
    g_cursor_changes = 0;
    ov_host.host_get_current_doc = current_document;
    ov_host.host_change_cursor = change_cursor;
    ov_host.host_set_scrollbars = set_scrollbars;
    window_ = make_window(kWidth, kHeight);
    ASSERT_NE(window_, nullptr);
    view_ = &document_->views[1];
    InitializeCriticalSection(&view_->row_lock);
    view_->current_row = -1;
    view_->kind = 1;
    view_->tone_operator = 0;
    view_->surface_exponent = view_->surface_scale = 1.0;
    view_->background_exponent = view_->background_scale = 1.0;
    view_->contrast = 0.4f;
    view_->indirect = view_->background = 1.0f;
    view_->magnification = view_->inverse_magnification = 1.0;
    view_->center[0] = view_->center[1] = 0.5;
    const int rect[4] = {0, 0, kWidth - 1, kHeight - 1};
    std::memcpy(view_->requested_rect, rect, sizeof rect);
    std::memcpy(view_->display_rect, rect, sizeof rect);
    document_->current_view = 1;
    ASSERT_NE(ov_init_display(document_.get(), view_, window_), 0);
  }

  void TearDown() override {
    ov_term_display();
    ov_host.host_get_current_doc = nullptr;
    ov_host.host_change_cursor = nullptr;
    ov_host.host_set_scrollbars = nullptr;
    if (view_->image) ov_destroy_image_buffer(view_->image);
    DestroyWindow(window_);
  }

  void give_image(int width, int height) {
    view_->image = ov_new_image_buffer(width, height, OV3_IMAGE_PACKED);
    ASSERT_NE(view_->image, nullptr);
    view_->width = width;
    view_->height = height;
    document_->raytrace_status = 1;  // the pre-pass is done
  }

  // What window pixel (x, wy) must show at magnification m with the image filling the window:
  // display rows count from the bottom.
  COLORREF expected(int x, int wy, double m) {
    const int dy = kHeight - 1 - wy;
    const int ix = static_cast<int>(x / m), iy = static_cast<int>(dy / m);
    const BYTE signature = *ov_image_buffer_signature(view_->image, iy);
    if (signature < OV3_ROW_GRID4 || signature > OV3_ROW_FULL) return RGB(0, 0, 0);
    const int grid = signature == OV3_ROW_GRID4 ? 4 : signature == OV3_ROW_GRID2 ? 2 : 1;
    BYTE bgr[3];
    rt_pixel_to_dib_color(view_, nullptr, ov_image_buffer_pixel(view_->image, ix - ix % grid, iy - iy % grid), bgr, x,
                          dy, 24);
    return RGB(bgr[2], bgr[1], bgr[0]);
  }

  void expect_window_shows(double m, int first_row = 0, int end_row = kHeight) {
    HDC dc = GetDC(window_);
    for (int wy = first_row; wy < end_row; ++wy)
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(GetPixel(dc, x, wy), expected(x, wy, m)) << x << "," << wy;
    ReleaseDC(window_, dc);
  }

  std::unique_ptr<_OV3_DOCUMENT> document_;
  _OV3_RENDER_VIEW* view_ = nullptr;
  HWND window_ = nullptr;
};

TEST(DisplayThreadOff, SendingWithoutAThreadSendsNothing) {
  EXPECT_EQ(send_display_msg(OV3_DISPLAY_SHOW, 0, 0), 0);
  EXPECT_EQ(ov_term_display(), 0u);
  EXPECT_EQ(ov_is_display_pending(), 0);
}

TEST_F(DisplayTest, UpdatesFillTheWindowAsTheImageIsWritten) {
  give_image(kWidth, kHeight);
  // The top half is traced at full resolution, the bottom half not yet.
  write_rows(view_->image, kHeight / 2, kHeight, OV3_ROW_FULL);
  ASSERT_EQ(display_raytrace_image(view_, OV3_SEND_WAIT), 1);
  EXPECT_EQ(ov_is_display_pending(), 0);
  expect_window_shows(1.0);
  HDC dc = GetDC(window_);
  EXPECT_EQ(GetPixel(dc, 3, kHeight - 1), RGB(0, 0, 0));  // bottom row: not traced yet
  EXPECT_NE(GetPixel(dc, 3, 0), RGB(0, 0, 0));
  ReleaseDC(window_, dc);

  // The bottom half arrives on the 2-pixel grid: each sample covers its 2 x 2 cell.
  write_rows(view_->image, 0, kHeight / 2, OV3_ROW_GRID2);
  ASSERT_EQ(display_raytrace_image(view_, OV3_SEND_WAIT), 1);
  expect_window_shows(1.0);
}

TEST_F(DisplayTest, BusyDisplayDropsMessagesThatMustNotWait) {
  give_image(kWidth, kHeight);
  write_rows(view_->image, 0, kHeight, OV3_ROW_FULL);
  g_entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The display thread stops inside the host's callback until released.
  ASSERT_EQ(display_raytrace_image(view_, 0), 1);
  ASSERT_EQ(WaitForSingleObject(g_entered, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ov_is_display_pending(), 1);
  EXPECT_EQ(display_raytrace_image(view_, OV3_SEND_IF_IDLE), 0);  // partial update skipped
  ov_turn_off_display(1);
  EXPECT_EQ(send_display_msg(OV3_DISPLAY_SHOW, 0, OV3_SEND_WAIT), -1);
  ov_turn_off_display(0);
  SetEvent(g_release);
  EXPECT_EQ(display_raytrace_image(view_, OV3_SEND_WAIT), 1);  // full update waits its turn
  EXPECT_EQ(ov_is_display_pending(), 0);
  expect_window_shows(1.0);
  CloseHandle(g_entered);
  CloseHandle(g_release);
  g_entered = g_release = nullptr;
}

TEST_F(DisplayTest, ZoomedWindowMatchesTheImageAndSavesAsAPicture) {
  struct Case {
    int step;
    double magnification;
    int image_width, image_height;  // the image fills the window at that magnification
  } cases[] = {{+1, 2.0, kWidth / 2, kHeight / 2}, {-1, 0.5, kWidth * 2, kHeight * 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magnification);
    if (view_->image) ov_destroy_image_buffer(view_->image);
    view_->magnification = view_->inverse_magnification = 1.0;
    give_image(c.image_width, c.image_height);
    write_rows(view_->image, 0, c.image_height, OV3_ROW_FULL);
    ASSERT_EQ(ov_zoom_raytrace_image(c.step), 1);
    ASSERT_EQ(view_->magnification, c.magnification);
    // The zoom's own repaint does not wait; a waiting one queues behind it.
    ASSERT_EQ(display_raytrace_image(view_, OV3_SEND_WAIT), 1);
    expect_window_shows(c.magnification);

    const std::string path = std::string(ov_test_sandbox()) + "/zoomed.png";
    ASSERT_TRUE(ovw::save_png(window_, path));
    std::string format = "%w %h %m";
    std::string want = std::to_string(kWidth) + " " + std::to_string(kHeight) + " PNG";
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        format += " %[hex:u.p{" + std::to_string(x) + "," + std::to_string(y) + "}]";
        const COLORREF e = expected(x, y, c.magnification);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", GetRValue(e), GetGValue(e), GetBValue(e));
        want += std::string(" ") + hex;
      }
    }
    EXPECT_EQ(ov_test_identify(format, path), want);
  }
}

TEST_F(DisplayTest, ArrowKeysScrollAZoomedImageAndMoveTheScrollBars) {
  give_image(kWidth * 2, kHeight * 2);
  write_rows(view_->image, 0, kHeight * 2, OV3_ROW_FULL);
  // Shown at 1: the window holds half the image each way, so it can scroll.
  EXPECT_EQ(ov_handle_display_message(window_, WM_KEYDOWN, VK_RIGHT, 0), 1);
  EXPECT_NEAR(view_->center[0], 0.5 + 0.5 * 0.2, 1e-12);  // display / image x one line step
  EXPECT_NEAR(view_->center[1], 0.5, 1e-12);
  EXPECT_EQ(g_scrollbars[0], 70);  // (0.6 - 0.25) / (1 - 2 x 0.25)
  EXPECT_EQ(g_scrollbars[1], 50);
  // Keys are ignored while a repaint is pending: wait for the display to be idle.
  ASSERT_EQ(display_raytrace_image(view_, OV3_SEND_WAIT), 1);
  EXPECT_EQ(ov_handle_display_message(window_, WM_KEYDOWN, VK_UP, 0), 1);
  EXPECT_NEAR(view_->center[1], 0.6, 1e-12);  // line up shows more of the top (row 0 is the bottom)
  EXPECT_EQ(g_scrollbars[1], 30);
  ASSERT_EQ(display_raytrace_image(view_, OV3_SEND_WAIT), 1);
  EXPECT_EQ(ov_handle_display_message(window_, WM_KEYDOWN, 'A', 0), 0);  // not a display key
}

TEST_F(DisplayTest, SwitchingToTheCurrentViewDoesNothing) {
  EXPECT_EQ(ov_switch_view(view_), 0);
  EXPECT_EQ(g_cursor_changes, 0);
  _OV3_RENDER_VIEW* other = &document_->views[2];
  other->kind = 1;
  EXPECT_EQ(ov_switch_view(other), 1);
  EXPECT_EQ(g_cursor_changes, 2);  // the wait cursor while it shows, then the arrow again
  EXPECT_EQ(ov_display_mailbox()->view, other);
}

TEST_F(DisplayTest, ModelViewKeysAndScrollBarsMoveTheCamera) {
  _OV3_RENDER_VIEW* model = &document_->views[0];
  aim_model_view(model);
  model->navigation = 1;
  document_->scale = document_->inverse_scale = 1.0;
  document_->walk_step = 2.0;
  document_->scroll_factor = 1.0;
  document_->box[2] = 0.0;
  document_->box[5] = 10.0;  // the scene is 10 high
  ASSERT_EQ(ov_switch_view(model), 1);
  struct Case {
    UINT message;
    WPARAM wparam;
    int result;
    double eye[3];
  } cases[] = {
      {WM_KEYDOWN, VK_UP, 1, {0.0, 2.0, 0.0}},        // a walk step forward
      {WM_VSCROLL, SB_LINEDOWN, 0, {0.0, 2.0, -0.1}},  // down by 1 % of the scene's height
      {WM_HSCROLL, SB_PAGEUP, 0, {-1.0, 2.0, -0.1}},   // left by 10 %
      {WM_KEYDOWN, 'A', 0, {-1.0, 2.0, -0.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.wparam);
    ASSERT_EQ(send_display_msg(OV3_DISPLAY_RESIZED, 0, OV3_SEND_WAIT), 1);  // keys wait for an idle display
    EXPECT_EQ(ov_handle_display_message(window_, c.message, c.wparam, 0), c.result);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(model->eye[i], c.eye[i], 1e-9) << i;
  }
  ASSERT_EQ(send_display_msg(OV3_DISPLAY_RESIZED, 0, OV3_SEND_WAIT), 1);
  EXPECT_EQ(ov_handle_display_message(window_, WM_KEYDOWN, VK_INSERT, 0), 1);
  EXPECT_EQ(model->navigation, 2);  // Insert switches walking to orbiting
}

TEST(DisplayZoom, StepsWalkThroughWholeNumbersAndTheirInverses) {
  struct Case {
    double from;
    int step;
    double to;
  } cases[] = {
      {1.0, +1, 2.0}, {1.0, -1, 0.5}, {0.5, +1, 1.0}, {2.0, -1, 1.0}, {3.0, +1, 4.0},
      {1.0 / 3.0, +1, 0.5}, {0.5, -1, 1.0 / 3.0},
      {2.0, -3, 1.0}, {0.5, +3, 1.0},  // a step past 1 stops there instead of reaching 0
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ov_display_zoom_step(c.from, c.step), c.to) << c.from << " " << c.step;
}

TEST(DisplayCentre, ClampsToTheImageAndGivesScrollPositions) {
  struct Case {
    int display;       // both axes, image pixels
    double center;     // both axes
    double delta;      // pan on both axes
    double new_center;
    int x_position, y_position, bits;
  } cases[] = {
      {100, 0.3, 0.0, 0.5, 50, 50, 0},    // display not smaller than the image: centred, no scrolling
      {50, 0.5, 0.0, 0.5, 50, 50, 3},
      {50, 0.1, 0.0, 0.25, 0, 100, 3},    // clamped to half the display
      {50, 0.9, 0.0, 0.75, 100, 0, 3},
      {50, 0.5, 0.2, 0.6, 70, 30, 3},     // panned by display / image x delta
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.display << " " << c.center << " " << c.delta);
    _OV3_COP_FRAME frame{100, 100, {c.center, c.center}};
    const int size[2] = {c.display, c.display};
    const double delta[2] = {c.delta, c.delta};
    int positions[2] = {-1, -1};
    EXPECT_EQ(ov_pan_image(&frame, size, delta, positions), c.bits);
    EXPECT_NEAR(frame.center[0], c.new_center, 1e-12);
    EXPECT_EQ(positions[0], c.x_position);
    EXPECT_EQ(positions[1], c.y_position);
  }
}

TEST(DisplayLegend, LogarithmicLabelsArePowersOfTenOfTheScaleValues) {
  OvDisplayState& state = ov_display_state();
  state.scale_minimum = 0.0;
  state.scale_maximum = 2.0;
  state.scale_range = 2.0;
  state.units = 1.0;
  _OV3_RENDER_VIEW view{};
  struct Case {
    int analysis_scale, k;
    const char16_t* label;
  } cases[] = {
      {2, 0, u"0"}, {2, 4, u"10"}, {2, 8, u"100"}, {2, 2, u"3.1623"},  // 10^0.5
      {0, 4, u"1"}, {0, 8, u"2"},
  };
  for (const Case& c : cases) {
    view.analysis_scale = c.analysis_scale;
    WCHAR text[64];
    ov_legend_label(&view, c.k, text, 64);
    EXPECT_EQ(std::u16string(text), std::u16string(c.label)) << c.analysis_scale << " " << c.k;
  }
  state.units = 10.0;  // the units factor scales every label
  view.analysis_scale = 0;
  WCHAR text[64];
  ov_legend_label(&view, 8, text, 64);
  EXPECT_EQ(std::u16string(text), u"20");
}

TEST(DisplayLuminance, AWindowNarrowerThan17PixelsHasNoSamples) {
  auto document = std::make_unique<_OV3_DOCUMENT>();
  _OV3_RENDER_VIEW* view = &document->views[0];
  aim_model_view(view);
  view->width = 16;
  view->height = 40;
  view->world_luminance = view->adaptation_luminance = 5.0;
  const int rect[4] = {0, 0, 15, 39};
  std::memcpy(view->display_rect, rect, sizeof rect);
  EXPECT_EQ(ov_get_world_log_avg_luminance(document.get(), view), 0.0);
  EXPECT_EQ(view->world_luminance, 0.0);
  EXPECT_EQ(view->status & OV3_VIEW_LUMINANCE_MEASURED, 0);
  EXPECT_EQ(view->document, document.get());  // the view's document is set when missing
  // A measured view answers its adaptation luminance without tracing again.
  view->status |= OV3_VIEW_LUMINANCE_MEASURED;
  view->adaptation_luminance = 2.5;
  EXPECT_EQ(ov_get_world_log_avg_luminance(document.get(), view), 2.5);
  ov_free_histogram(view->histogram);
}

}  // namespace

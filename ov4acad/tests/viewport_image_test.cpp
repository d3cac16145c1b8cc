// Renderings in the CAD program's viewport: a traced image walked into the viewport's DIB at equal,
// double and smaller width, on 24- and 8-bit screens; the four-byte copy handed to the CAD
// program's graphics; the region picked in the CAD view; and the display window as a person uses it
// (sized to its view's aspect ratio, a region dragged with the rubber band).
#include "acgs.h"
#include "image/display_palette.h"
#include "light_drawing.h"
#include "ov3/display.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_buffer.h"
#include "ov3/pixel_cache.h"
#include "ov3/sys_calls.h"
#include "ov4acad/units.h"
#include "render_windows.h"
#include "viewport_image.h"

#include <win32/gdi.h>
#include <win32/modules.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Pixel (x, y) of a traced image: a colour of its own, never black.
std::array<BYTE, 3> traced_colour(int x, int y) { return {BYTE(x + 1), BYTE(y + 1), BYTE((x * 7 + y * 13) % 200 + 40)}; }

class ViewportImages : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    screen_bits = ovw::gdi_screen_bits();
    window = adsw_acadDocWnd();
    ASSERT_NE(window, nullptr);
    ov4::host_parts().init_display_state();
    ov4::host_parts().attach_doc_window(window, doc);
    ov4::host_parts().note_doc_viewport(doc);
    record = ov4::find_viewport_image(window);
    ASSERT_NE(record, nullptr);
    view = &doc->views[0];
    view->current_row = -1;
  }
  void TearDown() override {
    ov4::host_parts().free_doc_windows();
    view->image = nullptr;
    if (image) ov_destroy_image_buffer(image);
    ovw::gdi_set_screen_bits(screen_bits);
    ov4::render_region().reset();
    ov4::reset_host_parts();
    LightDrawing::TearDown();
  }

  // The viewport is the document window's client area.
  void viewport_size(int w, int h) { ASSERT_TRUE(MoveWindow(window, 0, 0, w, h, FALSE)); }

  // A traced image whose rows take the given signatures in turn, in runs of eight rows.
  void trace(int w, int h, std::vector<BYTE> signatures = {OV3_ROW_FULL}) {
    image = ov_new_image_buffer(w, h, OV3_IMAGE_DISPLAY);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < h; ++y) {
      *ov_image_buffer_signature(image, y) = signatures[size_t(y / 8) % signatures.size()];
      for (int x = 0; x < w; ++x) {
        const auto c = traced_colour(x, y);
        std::copy(c.begin(), c.end(), ov_image_buffer_pixel(image, x, y));
      }
    }
    view->image = image;
  }

  // What the viewport shows at image pixel (x, y), evaluated as the display shows it.
  std::array<BYTE, 3> evaluated(int x, int y) {
    std::array<BYTE, 3> rgb{};
    ov_evaluate_rt_pixel(view, nullptr, ov_image_buffer_pixel(image, x, y), rgb.data());
    return rgb;
  }

  const BYTE* dib_pixel(int x, int y) const {
    return record->bits + ptrdiff_t(y) * record->row_length + x * (record->depth < 15 ? 1 : 3);
  }

  int screen_bits = 24;
  HWND window = nullptr;
  ov4::ViewportImage* record = nullptr;
  _OV3_RENDER_VIEW* view = nullptr;
  _OV3_IMAGE_BUFFER* image = nullptr;
};

TEST_F(ViewportImages, AnImageAsWideAsTheViewportFillsTheDibPixelForPixelOnEveryRowSampling) {
  ovw::gdi_set_screen_bits(24);
  viewport_size(64, 48);
  trace(64, 48, {OV3_ROW_GRID4, OV3_ROW_GRID2, OV3_ROW_FULL});
  ASSERT_EQ(host_display_raytrace(view), 1);
  ASSERT_EQ(record->width, 64);
  ASSERT_EQ(record->height, 48);
  ASSERT_EQ(record->depth, 24);
  EXPECT_EQ(record->shown, 1);
  EXPECT_EQ(record->dib_ready, 1);
  int mismatches = 0;
  for (int y = 0; y < 48; ++y) {
    // A row on a grid stands for its whole cell.
    const BYTE s = *ov_image_buffer_signature(image, y);
    const int cell = s == OV3_ROW_GRID4 ? 4 : s == OV3_ROW_GRID2 ? 2 : 1;
    for (int x = 0; x < 64; ++x) {
      const auto rgb = evaluated(x - x % cell, y - y % cell);
      const BYTE* p = dib_pixel(x, y);
      mismatches += p[0] != rgb[2] || p[1] != rgb[1] || p[2] != rgb[0];
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(ViewportImages, AnImageTwiceAsWideIsSampledEverySecondPixel) {
  ovw::gdi_set_screen_bits(24);
  viewport_size(50, 40);
  trace(100, 80);
  ASSERT_EQ(host_display_raytrace(view), 1);
  int mismatches = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) {
      const auto rgb = evaluated(2 * x, 2 * y);
      const BYTE* p = dib_pixel(x, y);
      mismatches += p[0] != rgb[2] || p[1] != rgb[1] || p[2] != rgb[0];
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(ViewportImages, AnEightBitScreenGetsPaletteIndicesOnly) {
  ovw::gdi_set_screen_bits(8);
  ov_init_dither_tables();  // as the core's start on a palette screen
  viewport_size(60, 40);
  trace(60, 40, {OV3_ROW_FULL, OV3_ROW_GRID2});
  ASSERT_EQ(host_display_raytrace(view), 1);
  ASSERT_EQ(record->depth, 8);
  int outside = 0, distinct = 0;
  bool seen[256] = {};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const BYTE i = *dib_pixel(x, y);
      outside += i > 215;
      distinct += !seen[i];
      seen[i] = true;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(distinct, 20);  // the image's colours, not one flat index
}

// A narrower image is stretched over the whole viewport: every DIB pixel shows an image pixel,
// columns and rows in order, each repeated two or three times for a ratio of 2.5.
TEST_F(ViewportImages, ANarrowerImageIsStretchedOverTheViewport) {
  ovw::gdi_set_screen_bits(24);
  viewport_size(100, 75);
  trace(40, 30);
  std::map<std::array<BYTE, 3>, std::pair<int, int>> origin;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) origin[evaluated(x, y)] = {x, y};
  ASSERT_EQ(origin.size(), 1200u);
  ASSERT_EQ(host_display_raytrace(view), 1);
  std::vector<int> column_uses(40, 0), row_uses(30, 0);
  int unknown = 0, out_of_order = 0;
  for (int y = 0; y < 75; ++y) {
    int last_column = -1, row = -1;
    for (int x = 0; x < 100; ++x) {
      const BYTE* p = dib_pixel(x, y);
      auto it = origin.find({p[2], p[1], p[0]});
      if (it == origin.end()) {
        ++unknown;
        continue;
      }
      const auto [ix, iy] = it->second;
      out_of_order += ix < last_column || (row >= 0 && iy != row);
      if (y == 0) ++column_uses[size_t(ix)];
      if (x == 0) ++row_uses[size_t(iy)];
      last_column = ix, row = iy;
    }
  }
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(out_of_order, 0);
  for (int uses : column_uses) EXPECT_TRUE(uses == 2 || uses == 3) << uses;
  for (int uses : row_uses) EXPECT_TRUE(uses == 2 || uses == 3) << uses;
}

// The four-byte copy starts with the DIB's top row (its last); a region ray trace makes the pixels
// inside the region opaque and the others transparent.
TEST_F(ViewportImages, TheCopyForTheCadGraphicsStartsWithTheLastRowAndMarksTheRegion) {
  struct Case {
    int bits;
    bool region;
  };
  for (const Case c : {Case{24, false}, Case{24, true}, Case{8, false}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, region " << c.region);
    ovw::gdi_set_screen_bits(c.bits);
    if (c.bits == 8) ov_init_dither_tables();
    viewport_size(40 + c.bits, 30);  // a new size: a new DIB of the screen's depth
    if (image) view->image = nullptr, ov_destroy_image_buffer(image);
    trace(40 + c.bits, 30);
    doc->image_width = 40 + c.bits;
    doc->image_height = 30;
    doc->raytrace_flags = 0x2000 | (c.region ? 0x8 : 0);
    // Image pixels left, bottom, right, top: columns 8..20 and rows 6..15 of the DIB.
    doc->region[0] = 8, doc->region[1] = 6, doc->region[2] = 20, doc->region[3] = 15;
    ASSERT_EQ(host_display_raytrace(view), 1);
    ASSERT_EQ(ac_show_viewport_image(), 1);
    const int w = record->width, h = record->height;
    int colour_errors = 0, alpha_errors = 0;
    for (int k = 0; k < h; ++k) {
      const int dib_row = h - 1 - k;
      for (int x = 0; x < w; ++x) {
        const BYTE* out = record->rgba + (ptrdiff_t(k) * w + x) * 4;
        const BYTE* in = dib_pixel(x, dib_row);
        if (c.bits == 8) {
          const int i = in[0];
          colour_errors += out[2] != (i % 6) * 51 || out[1] != (i / 6 % 6) * 51 || out[0] != (i / 36) * 51;
        } else {
          colour_errors += out[0] != in[0] || out[1] != in[1] || out[2] != in[2];
        }
        const bool inside = x >= 8 && x <= 20 && dib_row >= 6 && dib_row <= 15;
        alpha_errors += c.region ? out[3] != (inside ? 255 : 0) : out[3] != 0;
      }
    }
    EXPECT_EQ(colour_errors, 0);
    EXPECT_EQ(alpha_errors, 0);
    if (!c.region) {
      // Handed over whole to the viewport, top-left corner at the DIB's height.
      const OvDisplayedImage& shown = ovacad_last_displayed_image();
      EXPECT_EQ(shown.viewport, record->viewport);
      EXPECT_EQ(shown.originY, h);
      EXPECT_EQ(shown.width, w);
      EXPECT_EQ(shown.bytes, std::vector<unsigned char>(record->rgba, record->rgba + size_t(w) * h * 4));
    }
  }
}

TEST_F(ViewportImages, WithoutARecordOfTheDocumentWindowNothingIsDrawn) {
  viewport_size(20, 20);
  trace(20, 20);
  ov4::host_parts().detach_doc_window(doc);
  EXPECT_EQ(ov4::find_viewport_image(window), nullptr);
  EXPECT_EQ(host_display_raytrace(view), 0);
  EXPECT_EQ(ac_show_viewport_image(), 0);
  record = nullptr;
}

TEST_F(ViewportImages, RemovingTheImageRedrawsOnlyWhenOneIsShown) {
  viewport_size(20, 20);
  trace(20, 20);
  EXPECT_EQ(ac_remove_viewport_image(), 0);
  ASSERT_EQ(host_display_raytrace(view), 1);
  ov4::host_parts().remove_doc_image();
  EXPECT_EQ(record->shown, 0);
  EXPECT_EQ(ac_remove_viewport_image(), 0);
}

// A control loop leaves a rendering shown in the viewport there: after the loop the image goes to
// the CAD program's graphics again.
TEST_F(ViewportImages, AfterAControlLoopTheShownImageGoesToTheCadGraphicsAgain) {
  viewport_size(20, 20);
  trace(20, 20);
  doc->raytrace_flags = 0x2000;
  ASSERT_EQ(host_display_raytrace(view), 1);
  ASSERT_EQ(ac_show_viewport_image(), 1);
  const size_t bytes = size_t(record->width) * record->height * 4;
  const std::vector<BYTE> handed(record->rgba, record->rgba + bytes);
  ASSERT_NE(std::count(handed.begin(), handed.end(), BYTE(0)), ptrdiff_t(bytes));
  std::fill_n(record->rgba, bytes, BYTE(0));
  PostQuitMessage(0);  // the loop ends at once
  EXPECT_EQ(ac_run_control_loop(0), 1);
  ac_stop_ui_thread();  // its control window shows the document closed at the end
  EXPECT_EQ(std::vector<BYTE>(record->rgba, record->rgba + bytes), handed);
}

// ---- The region picked in the CAD view ----------------------------------------------------------

class RegionPick : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::render_region().reset();
    ovacad_clear_drawn_vectors();
  }
  void TearDown() override {
    ovw::script_clear();
    ov4::render_region().reset();
    LightDrawing::TearDown();
  }
  static void enter() {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Text;
    ovw::script_cad_answer(a);
  }
  static void cancel() { ovw::script_cad_answer(ovw::CadAnswer{}); }
  static void expect_region(double left, double bottom, double right, double top) {
    const ov4::RenderRegion& r = ov4::render_region();
    EXPECT_NEAR(r.left, left, 1e-9);
    EXPECT_NEAR(r.bottom, bottom, 1e-9);
    EXPECT_NEAR(r.right, right, 1e-9);
    EXPECT_NEAR(r.top, top, 1e-9);
  }
};

TEST_F(RegionPick, TwoCornersInsideTheViewGiveTheNormalisedRegion) {
  ov4::ViewWindow v;
  ac_read_view_window(&v);
  ASSERT_EQ(v.perspective, 0);
  const double x0 = v.extents[0], y0 = v.extents[1], w = v.width, h = v.height;
  ASSERT_GT(w, 0);
  ov4test::answer_point(x0 - w, y0 + h / 2, 0);  // outside: ignored
  ov4test::answer_point(x0 + 0.75 * w, y0 + 0.2 * h, 0);
  ov4test::answer_point(x0 + 0.25 * w, y0 + 0.6 * h, 0);
  ASSERT_EQ(ac_pick_render_region(), 1);
  expect_region(0.25, 0.2, 0.75, 0.6);
  // The band from the first corner to itself, then removed again: every vector drawn twice.
  EXPECT_EQ(ovacad_drawn_vectors().size(), 8u);
  EXPECT_NE(curDoc()->transcript().find(u"Rendering window."), std::u16string::npos);

  // With a region set Enter keeps it; a cancel at either corner leaves it as it was.
  enter();
  EXPECT_EQ(ac_pick_render_region(), 1);
  cancel();
  EXPECT_EQ(ac_pick_render_region(), 0);
  ov4test::answer_point(x0 + 0.1 * w, y0 + 0.1 * h, 0);
  cancel();
  EXPECT_EQ(ac_pick_render_region(), 0);
  expect_region(0.25, 0.2, 0.75, 0.6);
}

TEST_F(RegionPick, InAPerspectiveViewPicksAreTakenOntoTheTargetPlane) {
  // Camera 10 units above the target; the picks lie halfway up, so each lands twice as far out.
  acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, u"0,0,0", RTSTR, u"0,0,10", RTSTR, u"_D",
              RTSTR, u"", RTSTR, u"", RTNONE);
  ov4::ViewWindow v;
  ac_read_view_window(&v);
  ASSERT_EQ(v.perspective, 1);
  ASSERT_NEAR(v.distance, 10, 1e-9);
  const double w = v.width, h = v.height;
  ov4test::answer_point(0.3 * w, 0, 5);     // 0.6 w out on the target plane: outside, ignored
  ov4test::answer_point(-0.2 * w, -0.2 * h, 5);
  ov4test::answer_point(0.1 * w, 0.05 * h, 5);
  ASSERT_EQ(ac_pick_render_region(), 1);
  expect_region(0.1, 0.1, 0.7, 0.6);
}

TEST_F(RegionPick, TheFieldOfViewIsAnsweredForPerspectiveViewsOnly) {
  double out[4] = {-1, -1, -1, -1};
  EXPECT_EQ(ac_get_cad_viewdir_and_fov(out), 0);
  EXPECT_EQ(out[0], -1);
  // Looking from the camera at (0, -10, 10) to the origin with a 50 mm lens.
  acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, u"0,0,0", RTSTR, u"0,-10,10", RTSTR, u"_Z",
              RTSTR, u"50", RTSTR, u"_D", RTSTR, u"", RTSTR, u"", RTNONE);
  ASSERT_EQ(ac_get_cad_viewdir_and_fov(out), 1);
  double screen[3] = {0, 0, 0};
  resbuf rb{};
  ASSERT_EQ(acedGetVar(u"SCREENSIZE", &rb), RTNORM);
  screen[0] = int(rb.resval.rpoint[0]), screen[1] = int(rb.resval.rpoint[1]);
  const double f = std::sqrt(42.0 * 42.0 / (std::pow(screen[1] / screen[0], 2) + 1));
  const double n = std::sqrt(200.0);
  EXPECT_NEAR(out[0], 0, 1e-9);                               // looking along +y
  EXPECT_NEAR(out[1], -std::asin(1 / std::sqrt(2.0)), 1e-9);  // 45 degrees down
  EXPECT_NEAR(out[2], 2 * std::atan(f * n / 50 / 2 / n), 1e-9);
  EXPECT_NEAR(out[3], out[2] * screen[1] / screen[0], 1e-9);
}

// ---- The display window ---------------------------------------------------------------------------

class DisplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ov4::reset_host_parts();
    resources = ov_LoadLibrary(acadtest::wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
      wc.lpfnWndProc = ov4::host_parts().display_window_proc;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      wc.lpszClassName = u"OVACADDISPLAY";
      WNDCLASSW plain{};
      plain.lpfnWndProc = DefWindowProcW;
      plain.lpszClassName = u"OvDisplayParent";
      return RegisterClassW(&wc) != 0 && RegisterClassW(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    parent = CreateWindowExW(0, u"OvDisplayParent", u"", WS_POPUP | WS_VISIBLE, 100, 80, 600, 500, nullptr, nullptr, nullptr,
                             nullptr);
    display = CreateWindowExW(0, u"OVACADDISPLAY", u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, parent,
                              HMENU(1147), nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    view.window = display;
    view.kind = 2;
  }
  void TearDown() override {
    ovw::script_clear();
    ov4::render_region().reset();
    DestroyWindow(parent);
    ov4::set_resource_module(nullptr);
    ov4::reset_host_parts();
  }

  // The display window's place in its parent's client area: left, top, width, height.
  std::array<int, 4> placement() const {
    RECT r{};
    GetWindowRect(display, &r);
    POINT p{r.left, r.top};
    ScreenToClient(parent, &p);
    return {int(p.x), int(p.y), int(r.right - r.left), int(r.bottom - r.top)};
  }

  // Runs the pointer actions queued so far.
  void run_script() {
    ovw::script_modal_enter(parent);
    while (ovw::script_modal_idle(parent)) {
    }
    ovw::script_modal_leave(parent);
  }

  std::vector<COLORREF> pixels() const {
    std::vector<COLORREF> out;
    HDC dc = GetDC(display);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(display, dc);
    return out;
  }

  HMODULE resources = nullptr;
  HWND parent = nullptr, display = nullptr;
  _OV3_RENDER_VIEW view{};
};

TEST_F(DisplayWindow, IsSizedToItsViewsAspectRatioInsideTheArea) {
  POINT origin{0, 0};
  ClientToScreen(parent, &origin);
  const RECT area{origin.x, origin.y, origin.x + 399, origin.y + 399};
  struct Case {
    double aspect;
    int kind;
    std::array<int, 4> placed;
  };
  // A tall view in the 400-pixel square is 200 wide by the aspect ratio; the area's width is taken
  // as right - left there, so the side margins are 99 and it keeps 202.
  for (const Case c : {Case{0.75, 2, {0, 50, 400, 300}}, Case{-1, 2, {0, 0, 400, 400}}, Case{0.75, 1, {0, 0, 400, 400}},
                       Case{2.0, 2, {99, 0, 202, 400}}}) {
    SCOPED_TRACE(testing::Message() << "aspect " << c.aspect << " kind " << c.kind);
    view.pixel_aspect = c.aspect;
    view.kind = c.kind;
    EXPECT_TRUE(host_size_display_window(&view, &area));
    EXPECT_EQ(placement(), c.placed);
    EXPECT_EQ(view.display_rect[2], c.placed[2] - 1);
    EXPECT_EQ(view.display_rect[3], c.placed[3] - 1);
  }
}

TEST_F(DisplayWindow, ARegionDraggedWithTheMouseIsNormalisedWithYUpAndTheBandLeavesNoTrace) {
  // A picture in the window that any stray band pixel would spoil.
  HDC dc = GetDC(display);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) SetPixel(dc, x, y, RGB(x, y, (x ^ y) & 0xff));
  ReleaseDC(display, dc);
  const std::vector<COLORREF> before = pixels();

  POINT at{0, 0};
  ClientToScreen(display, &at);
  ov4::render_region().selection = 1;  // the ray trace's start asks for a region
  ovw::script_pointer_click(ovw::at_screen(at.x + 150, at.y + 30));
  ovw::script_pointer_move(ovw::at_screen(at.x + 100, at.y + 100));
  ovw::script_pointer_move(ovw::at_screen(at.x + 50, at.y + 120));
  run_script();
  EXPECT_EQ(ov4::render_region().selection, 2);
  EXPECT_EQ(GetCursor(), LoadCursorW(resources, MAKEINTRESOURCEW(133)));
  EXPECT_NE(pixels(), before);  // the band shows while dragging
  ovw::script_pointer_click(ovw::at_screen(at.x + 50, at.y + 120));
  run_script();

  const ov4::RenderRegion& r = ov4::render_region();
  EXPECT_EQ(r.selection, 0);
  EXPECT_DOUBLE_EQ(r.left, 50 / 200.0);
  EXPECT_DOUBLE_EQ(r.right, 150 / 200.0);
  EXPECT_DOUBLE_EQ(r.bottom, (150 - 120) / 150.0);
  EXPECT_DOUBLE_EQ(r.top, (150 - 30) / 150.0);
  EXPECT_EQ((std::array<int, 4>{r.pixels[0], r.pixels[1], r.pixels[2], r.pixels[3]}),
            (std::array<int, 4>{50, 30, 150, 120}));
  EXPECT_EQ(pixels(), before);
}

}  // namespace

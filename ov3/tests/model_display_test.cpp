// The model view drawn through the OpenGL module: a recording module loaded in the real module's
// place shows the exact calls each display type, the stencil pass and a blocked document make.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "display/gl_module.h"
#include "display/model_display.h"
#include "mesh_support.h"
#include "ov3/background.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov_test_env.h"
#include "front_view.h"
#include "popup_window.h"

namespace {

using Log = std::vector<std::string>;

constexpr WCHAR kWindowClass[] = u"OvModelWindow";
HWND make_window(int width, int height) { return ov_test_popup_window<kWindowClass>(width, height); }

// Counts calls of the host callback. Tests set it to zero before the redraw they judge, because
// nothing else resets it.
int g_cursor_changes = 0;
int change_cursor(HCURSOR) { return ++g_cursor_changes; }
int g_statuses = 0;
int status_message(const WCHAR*) { return ++g_statuses; }

// One plant branch: a segment of length 2 standing on (1, 2, 3).
struct Branch {
  _OV3_PLANT plant{};
  _OV3_PLANT_COMPONENT component{};
  _OV3_PLANT_ATTR attr{};
  std::unique_ptr<_OV3_PLANT_INSTANCE> context = std::make_unique<_OV3_PLANT_INSTANCE>();
  _OV3_ENTITY entity{};
  // An inverted box, minima above maxima, is empty, so the first point that grows it replaces
  // every bound.
  double bounds[6] = {1e12, 1e12, 1e12, -1e15, -1e15, -1e15};

  // Wires the branch into the document's own memory and primitive list, then lets the plant
  // builder make the primitives. The entity and the context keep pointers to this object's
  // members, so a Branch must stay where it is once built. A null result means that nothing was
  // built, which the fixture treats as a failure.
  _OV3_PRIM* build(_OV3_DOCUMENT* doc) {
    entity.memory = doc->group_b.memory;
    entity.target = &doc->group_b.prims;
    entity.bounds = bounds;
    component.plant = &plant;
    component.attr = &attr;
    component.taper = 1.0f;
    attr.flags = 0x200;
    std::memset(context.get(), 0, sizeof *context);
    _OV3_PLANT_INSTANCE& c = *context;
    c.component = &component;
    c.segment_count = 1;
    c.base_radius = 0.5;
    c.total_length = 2.0;
    _OV3_PLANT_FRAME& r = c.segments[0];
    const double origin[3] = {1, 2, 3};
    std::memcpy(r.origin, origin, sizeof origin);
    r.axis[0][0] = r.axis[1][1] = r.axis[2][2] = 1.0;
    // One segment makes up the whole branch, so its length and its end both equal the total length
    // of 2 set above.
    r.length = r.end = 2.0;
    return ov_build_plant_segments(context.get(), &entity);
  }
};

// Holds one document with one triangle and one plant branch, shown in a 200 x 150 window through
// the recording module. The expected logs depend on exactly this scene, so adding geometry here
// changes the call counts in the tests.
class ModelDisplayTest : public testing::Test {
 protected:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 150;

  // The order matters: the module is bound before its recorder functions can be looked up, and the
  // scene, the view and its lock are complete before the display is started on them.
  void SetUp() override {
    ASSERT_NE(nullptr, ov_bind_gl_module(u"ov3glrecorder"));
    reset_ = ov_proc_as<void (*)()>(GetProcAddress(ov_gl_module, "gl_recorder_reset"));
    log_ = ov_proc_as<const Log* (*)()>(GetProcAddress(ov_gl_module, "gl_recorder_log"));
    rects_ = ov_proc_as<const std::vector<RECT>* (*)()>(GetProcAddress(ov_gl_module, "gl_recorder_view_rects"));
    stencil_ = ov_proc_as<const std::vector<int>* (*)()>(GetProcAddress(ov_gl_module, "gl_recorder_stencil_values"));
    ASSERT_TRUE(reset_ && log_ && rects_ && stencil_);
    ov_host.host_change_cursor = change_cursor;
    ov_host.host_status_message = status_message;

    doc_ = ov_open_document();
    material_ = ov_new_default_material();
    ref_.material = material_;
    // Starts the scene box empty, with minima at 1e12 and maxima at -1e15, before geometry is
    // added.
    for (int a = 0; a < 3; ++a) doc_->box[a] = 1e12, doc_->box[a + 3] = -1e15;
    // A radiosity triangle in front of the eye and a plant branch.
    doc_->render_method = 1;
    ASSERT_EQ(1, ov_test_add_triangles(doc_, {-1, 5, -1, 1, 5, -1, 0, 5, 1}, &ref_));
    ASSERT_NE(nullptr, branch_.build(doc_));
    // Marks the document as having geometry; without this bit a redraw makes no module calls at
    // all.
    doc_->flags |= 0x80;

    window_ = make_window(kWidth, kHeight);
    view_ = &doc_->views[1];
    InitializeCriticalSection(&view_->row_lock);
    view_->kind = 2;
    view_->projection = 2;
    ov_test_look_along_y(view_);
    // Must name the same entry of the views array that view_ points to above.
    doc_->current_view = 1;
    ASSERT_NE(0, ov_init_display(doc_, view_, window_));
  }

  // The display ends first, while the window and the document's view it was started with still
  // exist. Clearing the function table last leaves no pointers into the recorder for the next
  // test.
  void TearDown() override {
    ov_term_display();
    ov_host.host_change_cursor = nullptr;
    ov_host.host_status_message = nullptr;
    DestroyWindow(window_);
    ov_close_document(doc_);
    ov_gl = _OV3_GL_FUNCS{};
  }

  // Draws once and returns the calls it made. The display type is set before the message goes out,
  // and the waiting send lets the log be read only after the drawing is done. The log is returned
  // as a copy, so the reset in a later redraw can't change it.
  Log redraw(int type, int argument) {
    view_->display_type = type;
    reset_();
    EXPECT_EQ(1, send_display_msg(OV3_DISPLAY_REDRAW_MODEL, argument, OV3_SEND_WAIT));
    return *log_();
  }

  _OV3_DOCUMENT* doc_ = nullptr;
  _OV3_MATERIAL* material_ = nullptr;
  _OV3_MATERIAL_REF ref_{};
  Branch branch_;
  _OV3_RENDER_VIEW* view_ = nullptr;
  HWND window_ = nullptr;
  void (*reset_)() = nullptr;
  const Log* (*log_)() = nullptr;
  const std::vector<RECT>* (*rects_)() = nullptr;
  const std::vector<int>* (*stencil_)() = nullptr;
};

// What beginning a frame asks of the module, the scan flags last.
Log frame(const std::string& flags) { return {"gl_clear", "gl_clear_depth", "gl_setup_view", "gl_begin_scan " + flags}; }

Log join(std::initializer_list<Log> parts) {
  Log out;
  for (const Log& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The argument reappears in the scan flags, and some display types add a bit: type 6 turns 1 into
// 0x11, type 7 turns 1 into 0x3 and type 8 turns 0x80 into 0x82. Argument 4 selects the stencil
// pass even though the display type is 2. The plant branch shows up as the single scanned line, in
// types 1 and 2 only.
TEST_F(ModelDisplayTest, EachDisplayTypeDrawsItsSequence) {
  // Wireframe and lit shading draw the radiosity triangle whole, once from the scan and once from its
  // primitive's draw slot; the solution and the stencil pass draw the four leaves it was meshed into.
  const struct {
    int type;
    int argument;
    Log expected;
  } cases[] = {
      {1, 9,
       join({{"gl_setup_view"}, frame("0x9"),
             {"gl_scan_edges x2", "gl_end_scan 0x9", "gl_begin_scan 0x41", "gl_scan_lines line x1", "gl_end_scan 0x41",
              "gl_display"}})},
      {2, 35,
       join({{"gl_setup_view"}, frame("0x23"),
             {"gl_scan_and_light_triangle x2", "gl_end_scan 0x23", "gl_begin_scan 0x41", "gl_scan_lines line x1",
              "gl_end_scan 0x41", "gl_display"}})},
      {5, 3, join({{"gl_setup_view"}, frame("0x3"), {"gl_scan_triangle x4", "gl_end_scan 0x3", "gl_display"}})},
      {6, 1,
       join({{"gl_setup_view"}, frame("0x11"), {"gl_scan_triangle_with_edges x4", "gl_end_scan 0x11", "gl_display"}})},
      {7, 1, join({{"gl_setup_view"}, frame("0x3"), {"gl_scan_triangle x4", "gl_end_scan 0x3", "gl_display"}})},
      {8, 0x80, join({{"gl_setup_view"}, frame("0x82"), {"gl_scan_triangle x4", "gl_end_scan 0x82"}})},
      // The stencil pass, whatever the display type.
      {2, 4, join({{"gl_setup_view", "gl_begin_scan 0x4"}, frame("0x4"), {"gl_scan_triangle_stencil x4", "gl_end_scan 0x4"}})},
  };
  for (const auto& c : cases) {
    g_cursor_changes = 0;
    EXPECT_EQ(c.expected, redraw(c.type, c.argument)) << c.type << " " << c.argument;
    // A redraw with bit 0x80 changes the cursor twice, and the others leave it alone. The same bit
    // goes with a log that has no final gl_display.
    EXPECT_EQ((c.argument & 0x80) ? 2 : 0, g_cursor_changes) << c.type;
    // The analyses leave the bottom 100 rows of the window to their legend.
    const std::vector<RECT>& rects = *rects_();
    // Stops the test here if no rectangle was recorded, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(rects.empty());
    const bool analysis = c.type == 7 || c.type == 8;
    // For types 7 and 8 the view ends at 150 - 100 = 50.
    EXPECT_EQ(analysis ? kHeight - 100 : kHeight, rects.back().bottom) << c.type;
    EXPECT_EQ(kWidth, rects.back().right);
  }
}

// Bit 0x8 blocks the model but not the frame: the window is still cleared and shown, the scan is
// empty and one status message is sent. A document without geometry, or a view of another kind,
// makes no calls at all.
TEST_F(ModelDisplayTest, BlockedDocumentsAndOtherViewsDrawNothingOfTheModel) {
  doc_->flags |= 0x8;
  g_statuses = 0;
  EXPECT_EQ(join({{"gl_setup_view"}, frame("0x3"), {"gl_end_scan 0x3", "gl_display"}}), redraw(5, 1));
  EXPECT_EQ(1, g_statuses);
  // Each condition is undone before the next is tried, so every empty log has a single cause.
  doc_->flags &= ~0x8;
  doc_->flags &= ~0x80;  // no geometry
  EXPECT_EQ(Log{}, redraw(5, 1));
  doc_->flags |= 0x80;
  view_->kind = 1;
  EXPECT_EQ(Log{}, redraw(5, 1));
}

// The stencil value is a sum: 1 if the material reflects or transmits specularly, plus 2 if it is
// blended. Reflectance 0.3 and transmission 0.1 together still add only 1, so the blended last
// case gives 3.
TEST_F(ModelDisplayTest, StencilMarksBlendedAndSpecularMaterials) {
  const struct {
    DWORD flags;
    float reflectance, transmission;
    int value;
  } cases[] = {{0, 0, 0, 0}, {0, 0.2f, 0, 1}, {0, 0, 0.5f, 1}, {OV3_MATERIAL_BLENDED, 0, 0, 2},
               {OV3_MATERIAL_BLENDED, 0.3f, 0.1f, 3}};
  const DWORD original = material_->Flags;
  for (const auto& c : cases) {
    // Built from the saved flags each time, so a blended case doesn't leak into the next one.
    material_->Flags = original | c.flags;
    material_->Surface->SpecularReflectance = c.reflectance;
    material_->Surface->SpecularTransmission = c.transmission;
    redraw(5, 4);
    // One value for each of the four leaves the triangle was meshed into.
    EXPECT_EQ(std::vector<int>(4, c.value), *stencil_()) << c.flags << " " << c.reflectance;
  }
  material_->Flags = original;
}

TEST_F(ModelDisplayTest, HostViewersGetObjectsAndBranchesThroughTheirCallbacks) {
  // Static, so that the lambda below can reach the counters without a capture and still convert to
  // a plain function pointer. Statics outlive the test body, hence the explicit reset.
  static int triangles, lines, users;
  triangles = lines = users = 0;
  auto item = [](_OV3_DRAW_ITEM* d) {
    (d->kind == 3 ? triangles : lines) += 1;
    users += d->user;
    return 1;
  };
  EXPECT_EQ(1, ov_display_model(doc_, 0, 0, item, item, 5));
  EXPECT_EQ(1, triangles);
  EXPECT_EQ(1, lines);
  // Two items, each carrying the user value 5 passed in. The triangle and line counts keep adding
  // up through the calls below.
  EXPECT_EQ(10, users);
  EXPECT_EQ(1, ov_display_objects(doc_, 0, 0, item, 1));
  EXPECT_EQ(2, triangles);
  EXPECT_EQ(1, lines);
  EXPECT_EQ(1, ov_display_branches(doc_, 0, 0, item, 1));
  EXPECT_EQ(2, lines);
}

// A 4 x 2 picture as a 24-bit BMP file.
std::string write_bmp(const std::string& name) {
  const std::string path = std::string(ov_test_sandbox()) + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // Four pixels of 3 bytes make a row of 12, already a multiple of 4 as BMP requires, so no
  // padding is written. The file is 54 + 24 = 78 bytes.
  const int width = 4, height = 2, stride = 12, size = 54 + stride * height;
  unsigned char header[54] = {'B', 'M'};
  // BMP fields are little-endian, so the low byte goes first: 78 is stored as 78, 0, 0, 0.
  auto put32 = [&](int at, int v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  header[26] = 1;
  header[28] = 24;
  put32(34, stride * height);
  std::fwrite(header, 1, sizeof header, f);
  for (int i = 0; i < stride * height; ++i) std::fputc(i * 20, f);
  std::fclose(f);
  return path;
}

TEST_F(ModelDisplayTest, APlanarBackgroundImageIsDrawnUnlessItLiesWhollyOffTheWindow) {
  const std::string path = write_bmp("backdrop.bmp");
  lstrcpynW(doc_->environment.image_file, ovw_windows_path(path).c_str(), 260);
  doc_->environment.image_projection = 0;
  doc_->environment.planar_scale[0] = doc_->environment.planar_scale[1] = 1.0f;
  doc_->env_flags |= OV3_ENV_IMAGE;
  view_->model_flags = 1;
  const struct {
    float offset_x;
    bool drawn;
    int x;
  } cases[] = {{0.0f, true, 0}, {0.1f, true, 20}, {-0.01f, true, -1}, {-0.02f, true, -3}, {-0.03f, false, -5}};
  for (const auto& c : cases) {
    // The offset is a fraction of the window width: 0.1 x 200 = 20. The float nearest -0.01 is
    // slightly smaller in size, so its product falls just short of -2 and the expected -1 is that
    // value cut toward zero. At -3 one of the picture's four columns is still visible; at -5 none
    // is.
    doc_->environment.planar_offset[0] = c.offset_x;
    const Log log = redraw(5, 1);
    const std::string block = "gl_write_pixel_block_char " + std::to_string(c.x) + " 0 4 2";
    const bool drawn = std::find(log.begin(), log.end(), block) != log.end();
    EXPECT_EQ(c.drawn, drawn) << c.offset_x;
    // The raster is set up for the picture either way, after the frame is cleared.
    ASSERT_GE(log.size(), 3u);
    // Entry 0 is gl_setup_view, so the frame's own calls start at 1.
    EXPECT_EQ("gl_clear", log[1]);
    EXPECT_EQ("gl_setup_raster 1", log[2]);
  }
  EXPECT_EQ(4, view_->model_background_size.biWidth);
  EXPECT_EQ(2, view_->model_background_size.biHeight);
  // Without the view's switch, or with the environment's background image off, the picture is
  // left out.
  view_->model_flags = 0;
  // With no raster setup in between, clearing the depth moves up to entry 2. The two switches are
  // turned off one at a time, each with the other on.
  EXPECT_EQ("gl_clear_depth", redraw(5, 1)[2]);
  view_->model_flags = 1;
  doc_->env_flags &= ~OV3_ENV_IMAGE;
  EXPECT_EQ("gl_clear_depth", redraw(5, 1)[2]);
}

TEST(ModelCamera, FarClipReachesTheDeepestCornerOfTheSceneBox) {
  _OV3_DOCUMENT doc{};
  _OV3_RENDER_VIEW view{};
  // The rest of the view is zero, so the eye sits at the origin and depth is simply y. The
  // expected distance is the largest y plus one percent, 10 giving 10.1 and 4 giving 4.04, or 1
  // when nothing lies ahead.
  view.view_dir[1] = 1.0;
  const struct {
    double box[6];
    double far_clip;
  } cases[] = {
      {{-1, 5, -1, 1, 10, 1}, 10.1},
      {{1, 1, 1, 0, 0, 0}, 1.0},       // empty: a minimum above its maximum
      {{-1, -9, -1, 1, -2, 1}, 1.0},   // wholly behind the eye
      {{-3, -2, 0, 3, 4, 2}, 4.04},
  };
  for (const auto& c : cases) {
    std::memcpy(doc.box, c.box, sizeof c.box);
    EXPECT_NEAR(c.far_clip, ov_model_far_clip(&doc, &view), 1e-12) << c.box[4];
  }
}

}  // namespace

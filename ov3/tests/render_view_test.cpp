// Render views: binding, copying a camera into a view, navigation and the lens conversions.
#include <gtest/gtest.h>

#include <thread>

#include <atomic>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/render_view.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Clears the whole view to zero bytes, so pointers are null and counts and flags are 0 until a
// test sets them. Tests of initialisation rely on this: a field that reads nonzero afterwards was
// set by the test or by the call it makes.
std::unique_ptr<_OV3_RENDER_VIEW> zeroed_view() {
  auto view = std::make_unique<_OV3_RENDER_VIEW>();
  std::memset(view.get(), 0, sizeof *view);
  return view;
}

// Eye at the origin looking along +y at a target 10 units away, up +z.
std::unique_ptr<_OV3_RENDER_VIEW> camera(int navigation = 1) {
  // The vectors form a right-handed unit frame: across (1, 0, 0) x up (0, 0, 1) = (0, -1, 0) =
  // back, which points from the target to the eye. Change them together, since the expected
  // positions and directions below are worked out from this frame and the distance of 10.
  auto view = zeroed_view();
  view->projection = 2;
  view->target[1] = 10.0;
  view->across[0] = 1.0;
  view->up[2] = 1.0;
  view->back[1] = -1.0;
  view->navigation = navigation;
  return view;
}

// The tolerance absorbs the rounding of sines and cosines; a quarter turn by kPi / 2 does not give
// exact zeros.
void expect_vec(const double* got, double x, double y, double z) {
  EXPECT_NEAR(got[0], x, 1e-9);
  EXPECT_NEAR(got[1], y, 1e-9);
  EXPECT_NEAR(got[2], z, 1e-9);
}

// The relation is fov = 2 atan(18 / mm). At 18 mm that is 2 atan(1) = pi / 2, and at 50 mm the
// angle fed to FOVtoMM gives 50 back. The ov_ names must give the same results as the plain ones.
TEST(RenderView, LensAndFieldOfViewConvert) {
  EXPECT_NEAR(FOVtoMM(2.0 * std::atan(18.0 / 50.0)), 50.0, 1e-12);
  EXPECT_NEAR(ov_FOVtoMM(2.0 * std::atan(18.0 / 50.0)), 50.0, 1e-12);
  EXPECT_NEAR(MMtoFOV(18.0), kPi / 2.0, 1e-12);
  EXPECT_NEAR(ov_MMtoFOV(18.0), kPi / 2.0, 1e-12);
  for (double mm : {12.0, 35.0, 200.0}) EXPECT_NEAR(FOVtoMM(MMtoFOV(mm)), mm, 1e-9);
}

TEST(RenderView, InitBindsTheWindowAndResetsTheTone) {
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  _OV3_DOCUMENT* doc = ov_open_document();
  auto view = zeroed_view();
  // Status, tone operator and contrast start at values other than the expected ones, so the checks
  // below fail if the call leaves them alone.
  view->status = 4;
  view->tone_operator = 3;
  view->contrast = 0.9f;
  ov_init_view(doc, view.get(), window);
  EXPECT_EQ(view->window, window);
  EXPECT_NE(view->dc, nullptr);
  EXPECT_EQ(view->document, doc);
  EXPECT_EQ(view->status, 0);
  EXPECT_EQ(view->tone_operator, 1);
  EXPECT_EQ(view->brightness, 0.0f);
  EXPECT_EQ(view->contrast, 0.5f);
  EXPECT_EQ(view->tone_scale, 1.0f);
  EXPECT_EQ(view->indirect, 1.0f);
  EXPECT_EQ(view->background, 1.0f);
  // The device context is still held after ov_init_view, so the test gives it back while the
  // window still exists.
  ReleaseDC(window, view->dc);
  DestroyWindow(window);
  ov_close_document(doc);
}

_OV3_RENDER_VIEW* g_legend_view;
int g_legend_flag;
// Notes its arguments and answers 77, a value unlikely to arise otherwise, so the test can tell
// that ov_new_render_view passes on the host's own answer.
int record_legend(_OV3_RENDER_VIEW* view, int flag) {
  g_legend_view = view;
  g_legend_flag = flag;
  return 77;
}

TEST(RenderView, NewRenderViewCopiesTheCameraButNotWhatTheTargetOwns) {
  ov_host.host_set_legend = record_legend;
  auto source = camera();
  source->lens = 35.0;
  source->eye[2] = 1.5;
  source->clip_count = 2;
  source->tone_operator = 3;
  // From here on the source mostly holds values the target must not take over. Each differs from
  // what is expected of the target, such as row 17 against -1, so a plain copy of the whole view
  // would be noticed.
  source->status = 4;
  source->world_luminance = 9.0;
  source->kind = 2;
  source->display_type = 5;
  source->current_row = 17;
  // The addresses of these ints serve only as distinct pointer values to compare. They are no real
  // images or histograms, so nothing may read through them.
  int source_image = 0, source_histogram = 0, source_background = 0;
  source->image = reinterpret_cast<_OV3_IMAGE_BUFFER*>(&source_image);
  source->histogram = reinterpret_cast<_OV3_HISTOGRAM*>(&source_histogram);
  source->model_background_image = &source_background;

  auto target = zeroed_view();
  int target_histogram = 0, target_frustum = 0;
  target->histogram = reinterpret_cast<_OV3_HISTOGRAM*>(&target_histogram);
  target->frustum = reinterpret_cast<_OV3_SCREEN_FRUSTUM*>(&target_frustum);
  // Both values differ from the source's 9.0 and 0, which shows whether the target's own
  // measurements survive the copy.
  target->world_luminance = 2.0;
  target->surface_scale = 0.25;

  EXPECT_EQ(ov_new_render_view(target.get(), source.get(), nullptr), 77);
  EXPECT_EQ(g_legend_view, target.get());
  EXPECT_EQ(g_legend_flag, 0);

  // The camera and settings come from the source.
  EXPECT_EQ(target->lens, 35.0);
  expect_vec(target->eye, 0, 0, 1.5);
  expect_vec(target->target, 0, 10, 0);
  EXPECT_EQ(target->clip_count, 2);
  EXPECT_EQ(target->tone_operator, 3);
  // What the target owns or measured stays its own; the source keeps its image.
  EXPECT_EQ(target->image, nullptr);
  EXPECT_EQ(source->image, reinterpret_cast<_OV3_IMAGE_BUFFER*>(&source_image));
  EXPECT_EQ(target->histogram, reinterpret_cast<_OV3_HISTOGRAM*>(&target_histogram));
  EXPECT_EQ(target->frustum, reinterpret_cast<_OV3_SCREEN_FRUSTUM*>(&target_frustum));
  EXPECT_EQ(target->model_background_image, nullptr);
  EXPECT_EQ(target->status, 0);
  EXPECT_EQ(target->world_luminance, 2.0);
  EXPECT_EQ(target->surface_scale, 0.25);
  // A fresh image view of the window's size.
  EXPECT_EQ(target->kind, 1);
  EXPECT_EQ(target->display_type, 1);
  EXPECT_EQ(target->current_row, -1);
  EXPECT_EQ(target->center[0], 0.5);
  EXPECT_EQ(target->magnification, 1.0);
  // The target began as zeroed memory, so this checks that the call left its row lock ready for
  // use and not held.
  EXPECT_TRUE(TryEnterCriticalSection(&target->row_lock));
  LeaveCriticalSection(&target->row_lock);
  // ov_host is shared by the tests of this program, so the callback is taken out again before
  // another test makes a view.
  ov_host.host_set_legend = nullptr;
}

TEST(RenderView, NewRenderViewProjection) {
  // The target's own projection decides: 3 and 4 are kept, while 0 and 1 become 2. The source's
  // value is not taken over; a source of 5 still gives 2.
  struct Case {
    int target_projection, source_projection, expected;
  } cases[] = {{0, 5, 2}, {1, 1, 2}, {4, 2, 4}, {3, 1, 3}};
  for (const Case& c : cases) {
    auto source = camera();
    source->projection = c.source_projection;
    auto target = zeroed_view();
    target->projection = c.target_projection;
    ov_new_render_view(target.get(), source.get(), nullptr);
    EXPECT_EQ(target->projection, c.expected) << c.target_projection;
  }
}

TEST(RenderView, RequestedImageSizeSetsTheMagnification) {
  // A 500 x 400 window: its client rectangle ends at 500 and 400, one past the last pixel, and the
  // image fills it exactly.
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RECT client;
  GetClientRect(window, &client);
  ASSERT_EQ(client.right, 500);
  ASSERT_EQ(client.bottom, 400);
  // The inverse magnification is the larger of the two size ratios, rounded up to a whole number
  // and at least 1. For 1024 x 768 the ratios are 2.048 and 1.92, giving 3; for 500 x 401 a single
  // extra row gives 401 / 400 and so 2. A smaller image is not enlarged, and without a requested
  // size the client rectangle is used.
  struct Case {
    bool requested;
    int w, h;
    int width, height;
    double inverse;
  } cases[] = {{true, 1024, 768, 1024, 768, 3.0}, {true, 400, 300, 400, 300, 1.0},
               {true, 500, 401, 500, 401, 2.0},   {false, 0, 0, 500, 400, 1.0}};
  for (const Case& c : cases) {
    auto source = camera();
    // Only the source has the window; the target starts with none, so the expected 500 x 400 has
    // to come through the source.
    source->window = window;
    auto target = zeroed_view();
    const int size[2] = {c.w, c.h};
    ov_new_render_view(target.get(), source.get(), c.requested ? size : nullptr);
    EXPECT_EQ(target->width, c.width);
    EXPECT_EQ(target->height, c.height);
    EXPECT_EQ(target->inverse_magnification, c.inverse);
    EXPECT_DOUBLE_EQ(target->magnification, 1.0 / c.inverse);
  }
  DestroyWindow(window);
}

// Making a view anew while another thread holds its row lock leaves the lock held: the holder
// still excludes everyone else until it lets go.
TEST(RenderView, NewRenderViewLeavesAHeldRowLockHeld) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ASSERT_NE(doc, nullptr);
  _OV3_RENDER_VIEW* view = &doc->views[1];
  // Steps the two threads through a fixed order: 1 means the holder has the lock, 2 lets it go.
  // Without the wait for 1, the view could be made anew before the lock was taken.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    EnterCriticalSection(&view->row_lock);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    LeaveCriticalSection(&view->row_lock);
  });
  while (stage != 1) std::this_thread::yield();
  // The view is both target and source here, so the copy must also cope with reading and writing
  // the same object.
  ov_new_render_view(view, view, nullptr);
  // A critical section lets its own holder enter again, so this check must run on a thread other
  // than the holder. A lock initialised afresh by the call would let this thread in.
  EXPECT_FALSE(TryEnterCriticalSection(&view->row_lock));
  stage = 2;
  // Joining first guarantees that the holder has left the lock before it is tried again.
  holder.join();
  EXPECT_TRUE(TryEnterCriticalSection(&view->row_lock));
  LeaveCriticalSection(&view->row_lock);
  ov_close_document(doc);
}

enum Step { kMove, kTurn, kOrbit, kLook, kOrbitUp, kDolly, kPanH, kPanV };

// The meaning of the amount depends on the step: a distance for moves and pans, radians for turns,
// looks and orbits, and a fraction for the dolly.
int run(Step step, double a, _OV3_RENDER_VIEW* v) {
  switch (step) {
    case kMove: return ov_view_move(a, v);
    case kTurn: return ov_view_turn(a, v);
    case kOrbit: return ov_view_orbit(a, v);
    case kLook: return ov_view_look_up_or_down(a, v);
    case kOrbitUp: return ov_view_orbit_up_or_down(a, v);
    case kDolly: return ov_view_dolly(a, v);
    case kPanH: return ov_view_pan_horizontal(a, v);
    case kPanV: return ov_view_pan_vertical(a, v);
  }
  return 0;
}

_OV3_DOCUMENT* g_current;
_OV3_DOCUMENT* current_doc() { return g_current; }

TEST(RenderView, NavigationMovesEyeAndTarget) {
  // The 10 units of viewing distance split evenly by a 45 degree tilt, about 7.071 each along y
  // and z.
  const double c = std::sqrt(0.5) * 10.0;
  // Turning and looking swing the target about the eye; orbiting swings the eye about the target.
  // Orbiting by pi / 2 takes the eye's offset (0, -10, 0) to (10, 0, 0), hence eye (10, 10, 0). A
  // dolly by 0.5 halves the distance to 5 and one by -0.5 doubles it to 20, as 10 / (1 - 0.5). At
  // -1 that divisor would be zero, so the eye stays, yet the call still returns 1.
  struct Case {
    const char* name;
    Step step;
    double amount;
    int navigation;
    double eye[3], target[3], back[3];
  } cases[] = {
      {"move", kMove, 2, 1, {0, 2, 0}, {0, 12, 0}, {0, -1, 0}},
      {"turn left", kTurn, kPi / 2, 1, {0, 0, 0}, {-10, 0, 0}, {1, 0, 0}},
      {"orbit", kOrbit, kPi / 2, 1, {10, 10, 0}, {0, 10, 0}, {1, 0, 0}},
      {"look up", kLook, kPi / 4, 1, {0, 0, 0}, {0, c, c}, {0, -c / 10, -c / 10}},
      {"orbit up", kOrbitUp, kPi / 4, 1, {0, 10 - c, c}, {0, 10, 0}, {0, -c / 10, c / 10}},
      {"dolly in", kDolly, 0.5, 1, {0, 5, 0}, {0, 10, 0}, {0, -1, 0}},
      {"dolly out", kDolly, -0.5, 1, {0, -10, 0}, {0, 10, 0}, {0, -1, 0}},
      {"dolly by -1 stays", kDolly, -1.0, 1, {0, 0, 0}, {0, 10, 0}, {0, -1, 0}},
      {"pan across", kPanH, 2, 2, {2, 0, 0}, {2, 10, 0}, {0, -1, 0}},
      {"pan up walking", kPanV, 3, 1, {0, 0, 3}, {0, 10, 3}, {0, -1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto view = camera(k.navigation);
    EXPECT_EQ(run(k.step, k.amount, view.get()), 1);
    expect_vec(view->eye, k.eye[0], k.eye[1], k.eye[2]);
    expect_vec(view->target, k.target[0], k.target[1], k.target[2]);
    expect_vec(view->back, k.back[0], k.back[1], k.back[2]);
  }
}

TEST(RenderView, NavigationFollowsTheCameraFrame) {
  // Walking pans stay horizontal and vertical in the world; orbit mode pans along the tilted frame.
  auto tilted = [](int navigation) {
    auto view = camera(navigation);
    const double s = std::sqrt(0.5);
    view->across[0] = s, view->across[2] = s;  // rolled by 45 degrees
    view->up[0] = -s, view->up[2] = s;
    return view;
  };
  auto walk = tilted(1);
  ov_view_pan_horizontal(2, walk.get());
  ov_view_pan_vertical(1, walk.get());
  expect_vec(walk->eye, 2, 0, 1);
  auto orbit = tilted(2);
  ov_view_pan_horizontal(2, orbit.get());
  ov_view_pan_vertical(1, orbit.get());
  const double s = std::sqrt(0.5);
  // Two units along across (s, 0, s) plus one along up (-s, 0, s) give (s, 0, 3s), about (0.707,
  // 0, 2.121). The walking view, with the same roll, went to (2, 0, 1) instead.
  expect_vec(orbit->eye, 2 * s - s, 0, 2 * s + s);

  // Looking straight down, a move goes along +y.
  auto down = camera();
  // The view direction now has no horizontal part to walk along. The frame's up vector is +y here,
  // and eye and target shift by the same 3 units.
  down->target[1] = 0, down->target[2] = -10;
  down->back[1] = 0, down->back[2] = 1;
  down->up[1] = 1, down->up[2] = 0;
  ov_view_move(3, down.get());
  expect_vec(down->eye, 0, 3, 0);
  expect_vec(down->target, 0, 3, -10);

  // A full turn or orbit comes back to the start.
  for (Step step : {kTurn, kOrbit}) {
    auto view = camera();
    // Shifting the eye takes the line to the target off the y axis, so a rotation about the wrong
    // centre or one that drifts would show in both coordinates.
    view->eye[0] = 1, view->eye[1] = 2;
    run(step, 2 * kPi, view.get());
    expect_vec(view->eye, 1, 2, 0);
    expect_vec(view->target, 0, 10, 0);
    expect_vec(view->across, 1, 0, 0);
  }
}

TEST(RenderView, NavigationUsesTheCurrentDocument) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ASSERT_NE(doc, nullptr);
  // Model coordinates are (world + origin) x inverse_scale. After the move the eye is at (0, 2,
  // 0), giving (1 x 0.5, 4 x 0.5, 3 x 0.5) = (0.5, 2, 1.5).
  doc->origin[0] = 1, doc->origin[1] = 2, doc->origin[2] = 3;
  doc->inverse_scale = 0.5;
  g_current = doc;
  ov_host.host_get_current_doc = current_doc;

  auto view = camera();
  ov_view_move(2, view.get());
  expect_vec(view->model_eye, 0.5, 2, 1.5);
  expect_vec(view->model_target, 0.5, 7, 1.5);

  // The eye stops short of the target by 1 % of the scene's largest extent.
  const double box[6] = {0, 0, 0, 500, 2000, 10};
  // The box holds the three minima and then the three maxima, so its largest extent is 2000 and 1
  // % of it is 20. The eye is only 10 from the target, so the dolly leaves it in place.
  std::memcpy(doc->box, box, sizeof box);
  auto near = camera();
  ov_view_dolly(0.5, near.get());
  expect_vec(near->eye, 0, 0, 0);
  doc->box[4] = 1000;  // 1 % is exactly the distance: it still moves
  // The distance before the step is what counts: 10 is not below the limit of 10, so the eye
  // moves, although it ends only 5 away.
  ov_view_dolly(0.5, near.get());
  expect_vec(near->eye, 0, 5, 0);

  // The hook is cleared before the document is closed, so that no later navigation is handed a
  // closed document.
  ov_host.host_get_current_doc = nullptr;
  ov_close_document(doc);
}

TEST(RenderView, DisplayTypeAndRegion) {
  auto view = camera();
  EXPECT_EQ(ov_view_set_display_type(view.get(), 7), 1);
  EXPECT_EQ(ov_view_get_display_type(view.get()), 7);
  EXPECT_EQ(ov_begin_view_changes(), 1);
  view->display_type = 2;  // a host holding the lock may change the view in place
  EXPECT_EQ(ov_end_view_changes(), 1);
  EXPECT_EQ(ov_view_get_display_type(view.get()), 2);

  // A region needs both projection 2 and a factor above zero; zero, a negative factor or another
  // projection gives 0.
  struct Case {
    int projection;
    float factor;
    int expected;
  } cases[] = {{2, 0.75f, 1}, {2, 0.0f, 0}, {3, 0.75f, 0}, {2, -1.0f, 0}};
  for (const Case& c : cases) {
    view->projection = c.projection;
    view->region_factor = c.factor;
    EXPECT_EQ(ov_view_has_region(view.get()), c.expected);
  }
}

}  // namespace

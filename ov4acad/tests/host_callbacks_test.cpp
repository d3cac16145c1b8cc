// The callbacks the core binds in the render host: the names the module exports, the palette of
// the colour indices, distances in the drawing's units, picks that come back or leave the caller's
// values alone, the camera's direction and field of view, and the converters between coordinate
// systems.
#include "control_window_support.h"
#include "dbcolor.h"
#include "host_callbacks.h"
#include "light_drawing.h"
#include "ov3/host_callbacks.h"
#include "ov3/render_view.h"
#include "ov4acad/materials.h"
#include "ov4acad/model_load.h"
#include "ov4acad/scene_hooks.h"
#include "render_windows.h"

#include <win32/user_script.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using namespace acadtest;

namespace {

class HostCallbacks : public ov4test::LightDrawing {
 protected:
  // Runs the work on a thread of its own, as the core's dialogs on the UI thread do, while this
  // thread (the CAD thread) runs the control loop and carries out its requests.
  static void from_ui_thread(const std::function<void()>& work) { ov4test::while_control_loop_runs(work); }
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
  }
  void TearDown() override {
    ac_stop_ui_thread();  // its control window shows the document closed below
    ovw::script_clear();
    ac_set_toolkit_request(0);
    ac_install_toolkit_cov_func(nullptr);
    ov4::reset_host_parts();
    LightDrawing::TearDown();
  }
};

// The module exports the callbacks the render host answers and none of the others, so that the core
// binds exactly those.
TEST(RenderHostCallbacks, TheModuleExportsTheTwentyOneCallbacksAndNoneOfTheOtherSix) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const std::u16string module = wpath(std::string(OV3_INSTALL_TREE_DIR) + "/ov4_r18.arx");
  ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM) << s8(curDoc()->transcript().c_str());
  HMODULE m = GetModuleHandleA("ov4_r18.arx");
  ASSERT_NE(m, nullptr);
  const std::string unbound[] = {"host_progress",   "host_findfile",       "host_search_for_lib_files",
                                 "host_low_memory", "host_select_bitmap", "host_get_new_library_name"};
  int bound = 0;
#define OV3_CHECK_EXPORT(result, name, params)                                              \
  {                                                                                         \
    const bool other = std::find(std::begin(unbound), std::end(unbound), #name) != std::end(unbound); \
    const bool found = GetProcAddress(m, #name) != nullptr;                                \
    EXPECT_EQ(found, !other) << #name;                                                     \
    bound += found;                                                                         \
  }
  OV3_HOST_CALLBACK_LIST(OV3_CHECK_EXPORT)
#undef OV3_CHECK_EXPORT
  EXPECT_EQ(bound, 21);
  EXPECT_EQ(acedArxUnload(module.c_str()), RTNORM);
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

// Six bits a channel, each byte the level times 4 plus 3; black and 0 outside 0-255.
TEST(ColourIndices, ThePaletteGivesEachLevelTimesFourPlusThree) {
  const struct {
    int index, result, r, g, b;
  } cases[] = {
      {1, 1, 255, 3, 3},     {7, 1, 255, 255, 255}, {0, 1, 3, 3, 3},       {8, 1, 87, 87, 87},
      {11, 1, 255, 107, 107}, {18, 1, 103, 3, 3},   {19, 1, 103, 43, 43},  {30, 1, 255, 131, 3},
      {90, 1, 3, 255, 3},    {170, 1, 3, 3, 255},   {250, 1, 91, 91, 91},  {255, 1, 231, 231, 231},
      {256, 0, 0, 0, 0},     {-1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    BYTE rgb[3] = {9, 9, 9};
    EXPECT_EQ(ac_aci_to_rgb(c.index, rgb), c.result) << c.index;
    EXPECT_EQ(rgb[0] + rgb[1] * 256 + rgb[2] * 65536, c.r + c.g * 256 + c.b * 65536) << c.index;
  }
  // The CAD program's own palette is another one.
  EXPECT_EQ(acedGetRGB(1), 0x0000FFul);
}

// The same answers from the UI thread through the CAD thread as in toolkit mode on the CAD thread.
TEST_F(HostCallbacks, DistancesAreReadAndWrittenInTheDrawingsUnits) {
  resbuf units{};
  units.restype = RTSHORT;
  units.resval.rint = 4;  // architectural
  ASSERT_EQ(acedSetVar(u"LUNITS", &units), RTNORM);
  for (const bool toolkit : {false, true}) {
    double parsed = 7, unparsable = 7, formatted = 18;
    int r[3] = {-1, -1, -1};
    WCHAR text[64] = u"1'6\"", bad[64] = u"one foot", out[64] = u"";
    auto work = [&] {
      r[0] = host_format_io(1, &parsed, text, 4);
      r[1] = host_format_io(1, &unparsable, bad, 4);
      r[2] = host_format_io(0, &formatted, out, 0);
    };
    if (toolkit) {
      ac_set_toolkit_request(1);
      work();
    } else {
      from_ui_thread(work);
    }
    EXPECT_EQ(r[0], 1) << toolkit;
    EXPECT_EQ(parsed, 18) << toolkit;
    EXPECT_EQ(r[1], 0) << toolkit;
    EXPECT_EQ(unparsable, 0.0) << toolkit;
    EXPECT_EQ(r[2], 1) << toolkit;
    EXPECT_EQ(std::u16string(out), u"1'-6\"") << toolkit;
  }
}

// A cancelled pick leaves the caller's point; a beam dragged open comes back as a float.
TEST_F(HostCallbacks, PicksFromTheUiThreadKeepTheValuesWhenCancelled) {
  // The cone's drawing is found beside the render host's support folder's lights\.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir((std::string(OV4AC_LIGHTS_DIR) + "/..").c_str()), 0);
  double point[3] = {1, 2, 3};
  const double light[3] = {0, 0, 4}, aim[3] = {0, 0, 0};
  float angle = 0.5f, cancelled_angle = 0.5f;
  int picked = -1, beam = -1, no_beam = -1;
  ov4test::answer_real(3);  // the beam's circle: radius 3 at 4 below the light
  from_ui_thread([&] {
    beam = control_pickbeam(u"Beam", light, aim, &angle);
    no_beam = control_pickbeam(u"Beam", light, aim, &cancelled_angle);
    picked = control_pickpoint(u"Point", point, 0);
  });
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(beam, 1);
  EXPECT_EQ(angle, static_cast<float>(std::atan(3.0 / 4)));
  EXPECT_EQ(no_beam, 0);
  EXPECT_EQ(cancelled_angle, 0.5f);
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(ov4test::v6(point), "1 2 3");
}

TEST_F(HostCallbacks, TheModelExtensionAndTheWindowsBeforeTheControlWindowExists) {
  WCHAR ext[8] = u"xxxxxxx";
  EXPECT_EQ(host_get_model_extension(ext), 1);
  EXPECT_EQ(std::u16string(ext), u"dwg");
  ASSERT_EQ(ov4::control_window_handle(), nullptr);
  EXPECT_EQ(host_hwnd_parent(), nullptr);
  EXPECT_EQ(host_hwnd(), adsw_acadMainWnd());
}

// A model view answers from its own camera: the lens's field of view across, the image's
// proportions up; an installed toolkit function answers first in toolkit mode.
TEST_F(HostCallbacks, TheViewDirectionAndFieldOfViewOfTheCurrentModelView) {
  _OV3_RENDER_VIEW& v = doc->views[doc->current_view];
  v.kind = 2;
  v.lens = 36;
  const double eye[3] = {0, 0, 0}, target[3] = {0, 10, 0};
  std::memcpy(v.eye, eye, sizeof eye);
  std::memcpy(v.target, target, sizeof target);
  doc->image_width = 400;
  doc->image_height = 300;
  double out[4] = {};
  ASSERT_EQ(control_get_viewdir_and_fov(out), 1);
  EXPECT_NEAR(out[0], std::atan2(1.0, 0.0) + 1.57079632675, 1e-12);  // looking along +y
  EXPECT_NEAR(out[1], 0, 1e-12);
  EXPECT_DOUBLE_EQ(out[2], MMtoFOV(36));
  EXPECT_DOUBLE_EQ(out[3], MMtoFOV(36) * 0.75);
  // Looking straight down: no azimuth, elevation a quarter turn.
  v.target[1] = 0;
  v.target[2] = -5;
  ASSERT_EQ(control_get_viewdir_and_fov(out), 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out[1], std::asin(1.0), 1e-12);
  // An image of no width takes the default proportions.
  doc->image_width = 0;
  ASSERT_EQ(control_get_viewdir_and_fov(out), 1);
  EXPECT_DOUBLE_EQ(out[3], MMtoFOV(36) * 0.75);
  // A parallel image view has no field of view.
  v.kind = 1;
  EXPECT_EQ(control_get_viewdir_and_fov(out), 0);
  ac_set_toolkit_request(1);
  EXPECT_EQ(control_get_viewdir_and_fov(out), 0);
  ac_install_toolkit_cov_func([](double* r) {
    r[0] = 0.5;
    return 1;
  });
  EXPECT_EQ(control_get_viewdir_and_fov(out), 1);
  EXPECT_EQ(out[0], 0.5);
}

// Each converter against the CAD program's own: a user system moved and turned, an entity's
// extrusion, a normal's arbitrary axes.
TEST_F(HostCallbacks, PointsAndVectorsGoBetweenTheWorldAndTheOtherSystems) {
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_O", RTSTR, u"10,0,0", RTNONE), RTNORM);
  const double p[3] = {1, 2, 3};
  double u[3], w[3];
  ASSERT_EQ(ac_wcs_to_ucs(p, u, 0), 1);
  EXPECT_EQ(ov4test::v6(u), "-9 2 3");
  ASSERT_EQ(ac_ucs_to_wcs(u, w, 0), 1);
  EXPECT_EQ(ov4test::v6(w), "1 2 3");
  ASSERT_EQ(ac_wcs_to_ucs(p, u, 1), 1);  // a displacement does not move
  EXPECT_EQ(ov4test::v6(u), "1 2 3");

  const double down[3] = {0, 0, -1}, at[3] = {0, 0, 0};
  double o[3];
  ASSERT_EQ(ac_wcs_to_ocs(p, down, o), 1);
  EXPECT_EQ(ov4test::v6(o), "-1 2 -3");
  const double zero[3] = {0, 0, 0};
  EXPECT_EQ(ac_wcs_to_ocs(p, zero, o), 0);

  resbuf* circle = acutBuildList(RTDXF0, u"CIRCLE", 10, at, 40, 1.0, 210, down, RTNONE);
  ASSERT_EQ(acdbEntMake(circle), RTNORM);
  acutRelRb(circle);
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  ASSERT_EQ(ac_ecs_to_wcs(o, e, w), 1);
  EXPECT_EQ(ov4test::v6(w), "1 2 3");
  const ads_name none = {0, 0};
  EXPECT_EQ(ac_ecs_to_wcs(o, none, w), 0);
}

}  // namespace

// Render views from the CAD program's views: the current viewport (perspective and parallel), the
// eye fitted to the drawing's extents, named views saved and read back, the CAD view set from a
// render view, and a camera placed by two picks inside the interactive guards.
#include "db_internal.h"
#include "ed_internal.h"
#include "light_drawing.h"
#include "ov3/geometry_utils.h"
#include "ov4acad/views.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"
#include "ov3/sys_calls.h"

#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <cmath>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

std::vector<std::u16string> g_titles;
std::vector<double> g_heights;  // what the height dialog is given back, in order (none: kept)

void answer_point(double x, double y, double z) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Point;
  a.v[0] = x, a.v[1] = y, a.v[2] = z;
  ovw::script_cad_answer(a);
}

std::string v3(const double* p) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = std::round(p[i] * 1e7) / 1e7 + 0.0;
  return p6(r);
}

class Views : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    g_titles.clear();
    g_heights.clear();
    ov4::host_parts().height_dialog = [](const WCHAR* title, double* h) {
      g_titles.push_back(title);
      if (!g_heights.empty()) *h = g_heights.front(), g_heights.erase(g_heights.begin());
      return 1;
    };
    ac_last_camera_height() = 1.6;
    ovw::msgbox_clear();
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    ov4::reset_host_parts();
    LightDrawing::TearDown();
  }
  // A drawing whose extents are the box: a line along its diagonal, or for a box with its minimum
  // above its maximum (what an empty drawing has) nothing.
  // The line made before goes first.
  void extents(double x0, double y0, double z0, double x1, double y1, double z1) {
    if (has_line_) acdbEntDel(line_);
    has_line_ = false;
    if (x0 > x1) return;
    const double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    resbuf* line = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, RTNONE);
    ASSERT_EQ(acdbEntMake(line), RTNORM);
    acutRelRb(line);
    has_line_ = acdbEntLast(line_) == RTNORM;
  }
  ads_name line_{};
  bool has_line_ = false;
  // A perspective view through DVIEW: target, camera, lens.
  static void perspective(const char16_t* target, const char16_t* camera, double lens) {
    ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, target, RTSTR, camera, RTSTR, u"_D",
                          RTSTR, u"", RTSTR, u"_Z", RTREAL, lens, RTSTR, u"", RTNONE),
              RTNORM);
  }
  static std::string current_view_name() {
    char name[256] = {};
    ov_wcstombs(ac_text(4996), name, sizeof name);
    return name;
  }
};

TEST_F(Views, APerspectiveViewportReadsItsCameraWithTheLensWidenedBelowThirty) {
  extents(0, 0, 0, 10, 10, 0);
  struct Case {
    double lens, read;
  } cases[] = {{20, 23.5}, {5, 13}, {30, 30}, {50, 50}};
  for (const Case& c : cases) {
    perspective(u"1,2,3", u"1,-8,3", c.lens);
    _OV3_RENDER_VIEW view{};
    ASSERT_EQ(ac_read_view(current_view_name().c_str(), doc, &view), 1);
    EXPECT_DOUBLE_EQ(view.lens, c.read) << c.lens;
    EXPECT_EQ(v3(view.model_target), "1 2 3");
    EXPECT_EQ(v3(view.model_eye), "1 -8 3");
    EXPECT_EQ(v3(view.back), "0 -1 0");
    // The request for the render window takes the lens as it is.
    _OV3_RENDER_VIEW raw{};
    ASSERT_EQ(ac_read_cad_view(&raw), 1);
    EXPECT_EQ(raw.lens, c.lens);
  }
  // The display window noted the perspective view, and the user system is back as it was.
  EXPECT_EQ(ac_display_view().view_mode & 1, 1);
  EXPECT_EQ(ac_display_view().view_size, 10);
  resbuf r{};
  acedGetVar(u"WORLDUCS", &r);
  EXPECT_EQ(r.resval.rint, 1);
  // The kind follows the document's stored projection: 3 keeps verticals, anything else is 2.
  for (int stored : {1, 2, 3}) {
    doc->views[1].projection = stored;
    _OV3_RENDER_VIEW view{};
    ac_read_current_view(&view);
    EXPECT_EQ(view.projection, stored == 3 ? 3 : 2);
  }
}

TEST_F(Views, AParallelViewportIsKindOneForTheSceneObjectsAndTheStoredKindOtherwise) {
  extents(0, 0, 0, 10, 10, 0);
  doc->scale = 0.5;
  doc->views[1].projection = 3;
  ovacad::current_doc()->viewCtr = AcGePoint3d(5, 5, 0);
  _OV3_RENDER_VIEW scene{}, request{}, window{};
  ASSERT_EQ(ac_get_current_view(&scene), 1);
  ASSERT_EQ(ac_read_current_view(&request), 1);
  ASSERT_EQ(ac_read_cad_view(&window), 1);
  EXPECT_EQ(scene.projection, 1);
  EXPECT_EQ(request.projection, 3);
  // The view's size in core units: VIEWSIZE high, as wide as the screen's proportions.
  EXPECT_DOUBLE_EQ(scene.plane_size[1], 10 * 0.5);
  EXPECT_DOUBLE_EQ(scene.plane_size[0], 10 * 1024.0 / 768 * 0.5);
  EXPECT_EQ(scene.lens, 30);
  EXPECT_EQ(window.navigation, 2);
  EXPECT_EQ(window.near_clip, 0);
  EXPECT_EQ(v3(window.model_eye), "5 5 20.1531");
  EXPECT_NEAR(window.model_eye[2], 20.1530744, 1e-7);
  EXPECT_NEAR(window.eye[2], 20.1530744 * 0.5, 1e-7);
}

TEST_F(Views, TheEyeStandsBackFarEnoughToSeeTheExtents) {
  struct Case {
    const char* what;
    double box[6];
    double target[3];
    double eye_z;
  } cases[] = {
      {"a plan view of a square", {0, 0, 0, 10, 10, 0}, {5, 5, 0}, 20.1530744},
      {"a deep box", {0, 0, -100, 1, 1, 100}, {0.5, 0.5, 0}, 100},
      // An empty drawing has its minimum above its maximum: the target alone, one unit away.
      {"an empty drawing", {1e20, 1e20, 1e20, -1e20, -1e20, -1e20}, {2, 3, 4}, 5},
  };
  for (const Case& c : cases) {
    extents(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
    _OV3_RENDER_VIEW view{};
    view.back[2] = 1;
    view.across[0] = 1;
    view.up[1] = 1;
    for (int i = 0; i < 3; ++i) view.model_target[i] = c.target[i];
    ac_fit_view_to_extents(&view);
    EXPECT_EQ(view.model_eye[0], c.target[0]) << c.what;
    EXPECT_EQ(view.model_eye[1], c.target[1]) << c.what;
    EXPECT_NEAR(view.model_eye[2], c.eye_z, 1e-7) << c.what;
    EXPECT_EQ(view.lens, 30);
  }
}

TEST_F(Views, AViewSavedFromARenderViewReadsBackByName) {
  extents(0, 0, 0, 10, 10, 0);
  doc->scale = 0.001;
  doc->origin[0] = 3;
  _OV3_RENDER_VIEW& v = doc->views[0];
  const double eye[3] = {4, -6, 2}, target[3] = {1, 2, 0.5};
  for (int i = 0; i < 3; ++i) {
    v.model_eye[i] = eye[i];
    v.model_target[i] = target[i];
    v.back[i] = eye[i] - target[i];
  }
  const double len = std::sqrt(v.back[0] * v.back[0] + v.back[1] * v.back[1] + v.back[2] * v.back[2]);
  for (double& c : v.back) c /= len;
  // The across axis turned 30 degrees from the direction's standard one.
  double x0[3], y0[3];
  ov_make_axes(v.back, x0, y0, 1e-5);
  for (int i = 0; i < 3; ++i) v.across[i] = x0[i] * std::cos(M_PI / 6) + y0[i] * std::sin(M_PI / 6);
  v.lens = 28;
  ASSERT_EQ(ac_save_view("walk"), 1);
  EXPECT_EQ(ac_changes_ignored(), 0);
  // A name the view command refuses: 0, and the notes are taken again.
  EXPECT_EQ(ac_save_view(""), 0);
  EXPECT_EQ(ac_changes_ignored(), 0);

  _OV3_RENDER_VIEW back{};
  ASSERT_EQ(ac_get_name_view_params(u"walk", doc, &back), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(back.model_eye[i], eye[i], 1e-9);
    EXPECT_NEAR(back.model_target[i], target[i], 1e-9);
    EXPECT_NEAR(back.eye[i], eye[i] * 0.001 - doc->origin[i], 1e-9);
    EXPECT_NEAR(back.across[i], v.across[i], 1e-9);
  }
  EXPECT_NEAR(back.lens, 28, 1e-9);

  // A view the drawing does not hold leaves the record alone.
  _OV3_RENDER_VIEW none{};
  none.lens = 7;
  EXPECT_EQ(ac_get_name_view_params(u"nowhere", doc, &none), 0);
  EXPECT_EQ(none.lens, 7);

  // A parallel view: its centre back from display coordinates, the eye fitted.
  ASSERT_EQ(acedCommand(RTSTR, u"_.PLAN", RTSTR, u"_W", RTNONE), RTNORM);
  ovacad::current_doc()->viewCtr = AcGePoint3d(5, 5, 0);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_S", RTSTR, u"top", RTNONE), RTNORM);
  _OV3_RENDER_VIEW top{};
  ASSERT_EQ(ac_read_view("top", doc, &top), 1);
  // The view keeps the twist the saved one left (330 degrees): turned axes see the square's
  // diagonal extent. It looks at the target the render view left, half a unit up.
  EXPECT_EQ(v3(top.model_eye), "5 5 28.0296");
  EXPECT_EQ(top.model_target[2], 0.5);
  EXPECT_NEAR(top.model_eye[2] - top.model_target[2],
              10 * (std::cos(M_PI / 6) + std::sin(M_PI / 6)) * 0.54 / 0.2679491924311, 1e-7);
  EXPECT_EQ(top.lens, 30);

  // Listed with the model-space views, the newest name first; restored by name.
  ac_view_name* names = nullptr;
  EXPECT_EQ(ac_list_views(&names), 2);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(std::u16string(names->name), u"top");
  EXPECT_EQ(std::u16string(names->next->name), u"walk");
  ac_free_view_names(names);
  EXPECT_EQ(ac_restore_view("walk"), 1);
  resbuf r{};
  acedGetVar(u"VIEWMODE", &r);
  EXPECT_EQ(r.resval.rint & 1, 1);
}

TEST_F(Views, SettingTheCadViewFromTheStandardAcrossAxisSendsNoTwist) {
  _OV3_RENDER_VIEW v{};
  const double eye[3] = {0, -10, 2}, target[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) v.model_eye[i] = eye[i], v.model_target[i] = target[i], v.back[i] = eye[i];
  const double len = std::sqrt(104.0);
  for (double& c : v.back) c /= len;
  ov_make_axes(v.back, v.across, v.up, 1e-5);
  v.lens = 40;
  ASSERT_EQ(ac_set_cad_view(doc, &v), 1);
  resbuf r{};
  acedGetVar(u"VIEWTWIST", &r);
  EXPECT_EQ(r.resval.rreal, 0);
  acedGetVar(u"LENSLENGTH", &r);
  EXPECT_EQ(r.resval.rreal, 40);
  acedGetVar(u"VIEWDIR", &r);
  EXPECT_EQ(v3(r.resval.rpoint), "0 -10 2");
}

TEST_F(Views, ACameraIsPlacedByTwoPicksAtTheRememberedHeight) {
  // A perspective view: the guards go to the world plan view and come back.
  perspective(u"0,0,0", u"5,5,5", 50);
  ac_begin_cad_input(1);
  _OV3_RENDER_VIEW v{};
  answer_point(1, 2, 0);   // camera at z 0: the remembered 1.6 m, changed to 2 in the dialog
  answer_point(1, 2, 0);   // the target at the same point: refused
  answer_point(1, 2, 0);   // camera again: 2 is now the default
  answer_point(4, 6, 0.5);  // the target
  g_heights = {2};
  const size_t from = curDoc()->transcript().size();
  ASSERT_EQ(ac_place_camera(&v), 1);
  ac_end_cad_input(1);
  EXPECT_TRUE(ovw::msgbox_log().empty());  // the plan view was there already
  const std::u16string said = curDoc()->transcript().substr(from);
  EXPECT_NE(said.find(u"\nCamera and target locations must be different.\n"), std::u16string::npos);
  EXPECT_EQ(v3(v.model_eye), "1 2 2");
  EXPECT_EQ(v3(v.model_target), "4 6 0.5");
  EXPECT_EQ(ac_last_camera_height(), 2);
  EXPECT_EQ(v.lens, 35);
  EXPECT_NEAR(v.back[0], -3 / std::sqrt(27.25), 1e-12);
  const std::vector<std::u16string> titles = {ac_text(4993), ac_text(4995), ac_text(4993), ac_text(4995)};
  EXPECT_EQ(g_titles, titles);
  resbuf r{};
  acedGetVar(u"VIEWMODE", &r);
  EXPECT_EQ(r.resval.rint & 1, 1);  // the guards brought the perspective view back

  // In inches the remembered height is converted; a cancelled pick leaves the view alone. The
  // perspective view that is back does not look straight down: the question is asked, and
  // Cancel stays in it.
  doc->scale = 0.0254;
  ac_last_camera_height() = 1.6;
  answer_point(0, 0, 0);
  ovw::msgbox_push_answer(IDCANCEL);
  _OV3_RENDER_VIEW cancelled{};
  EXPECT_EQ(ac_place_camera(&cancelled), 0);
  EXPECT_EQ(cancelled.lens, 0);
  EXPECT_NEAR(ac_last_camera_height(), 1.6, 1e-12);
  acedGetVar(u"VIEWDIR", &r);
  EXPECT_EQ(v3(r.resval.rpoint), "5 5 5");

  // OK goes to the plan view.
  ovw::msgbox_clear();
  ovw::msgbox_push_answer(IDOK);
  EXPECT_EQ(ac_place_camera(&cancelled), 0);
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].caption, ac_text(4991));
  acedGetVar(u"VIEWDIR", &r);
  EXPECT_EQ(v3(r.resval.rpoint), "0 0 1");
}

TEST_F(Views, TheViewListOffersTheCurrentViewFirstAndReadsTheChosenLine) {
  HMODULE resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
  ASSERT_NE(resources, nullptr);
  ov4::set_resource_module(resources);
  extents(0, 0, 0, 10, 10, 0);
  for (const char16_t* name : {u"one", u"two"}) {
    ovacad::current_doc()->viewCtr = AcGePoint3d(name[0] == u'o' ? 1 : 2, 0, 0);
    ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_S", RTSTR, name, RTNONE), RTNORM);
  }
  struct Case {
    const char* what;
    int line;        // -1: none chosen
    int button;
    int result;
    double target_x;  // of the view read; 0 when none was
  } cases[] = {{"the second view", 2, IDOK, 1, 2}, {"cancelled", 1, IDCANCEL, 0, 0}, {"nothing chosen", -1, IDOK, 0, 0}};
  for (const Case& c : cases) {
    std::vector<std::u16string> lines;
    std::u16string caption;
    ovw::script_look([&](HWND dialog) {
      WCHAR text[256] = {};
      GetWindowTextW(dialog, text, 256);
      caption = text;
      HWND list = GetDlgItem(dialog, 1315);
      const int n = list ? int(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
      for (int i = 0; i < n; ++i) {
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        lines.push_back(text);
      }
    });
    if (c.line >= 0) ovw::script_choose_index(1315, c.line);
    ovw::script_click(c.button);
    _OV3_RENDER_VIEW v{};
    EXPECT_EQ(ac_choose_view(doc, &v), c.result) << c.what;
    EXPECT_EQ(v.model_target[0], c.target_x) << c.what;
    EXPECT_EQ(lines, (std::vector<std::u16string>{ac_text(4996), u"one", u"two"})) << c.what;
    EXPECT_EQ(caption, ac_text(4997));
    ovw::script_clear();
  }
  ov4::set_resource_module(nullptr);
  FreeLibrary(resources);
}

}  // namespace

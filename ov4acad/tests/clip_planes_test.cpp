// Clipping planes in a drawing: tagged inserts read back as plane equations, the drawing's planes
// collected into a render view, the CAD view's front and back clipping added, planes placed by
// two picks and their keys rewritten.
#include "ed_internal.h"
#include "light_drawing.h"
#include "ov4acad/clip_planes.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/views.h"

#include <win32/user_script.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

void answer_point(double x, double y, double z) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Point;
  a.v[0] = x, a.v[1] = y, a.v[2] = z;
  ovw::script_cad_answer(a);
}
void answer_real(double v) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Real;
  a.v[0] = v;
  ovw::script_cad_answer(a);
}

// A plane equation as text (a negative zero prints as 0).
std::string eq4(const double* e) {
  return n6(e[0] + 0.0) + " " + n6(e[1] + 0.0) + " " + n6(e[2] + 0.0) + " " + n6(e[3] + 0.0);
}

class ClipPlanes : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    define_block(u"plane");
  }
  void TearDown() override {
    ovw::script_clear();
    ov4::reset_host_parts();
    LightDrawing::TearDown();
  }
  // An insert of the test block at a point of its own coordinate system with an extrusion.
  static void insert(ads_name out, const double* at, const double* normal = nullptr) {
    const double up[3] = {0, 0, 1};
    resbuf* list = acutBuildList(RTDXF0, u"INSERT", 2, u"plane", 10, at, 210, normal ? normal : up, RTNONE);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    ASSERT_EQ(acdbEntLast(out), RTNORM);
  }
  // A tagged plane: an insert at a point of its own coordinate system with the flags and name.
  static void plane(const double* at, const double* normal, int flags, const WCHAR* name = u"") {
    ac_clip_plane p{};
    insert(p.ename, at, normal);
    p.flags = flags;
    ac_copy_wstring(name, p.name, 256);
    ASSERT_EQ(ac_tag_block_as_clip_plane(&p), 1);
  }
};

TEST_F(ClipPlanes, TaggedInsertsReadBackAsPlanesWithTheirKeys) {
  const double at[3] = {0, 0, 5}, up[3] = {0, 0, 1};
  ac_clip_plane p{};
  insert(p.ename, at, up);
  // Untagged: neither a plane nor in the selection.
  ads_name ss;
  EXPECT_EQ(ac_get_clip_planes_ss(ss), 0);
  EXPECT_EQ(host_get_clip_plane(&p), 0);
  p.flags = 0;
  ac_copy_wstring(u"cut", p.name, 256);
  ASSERT_EQ(ac_tag_block_as_clip_plane(&p), 1);
  ac_clip_plane back{};
  back.ename[0] = p.ename[0], back.ename[1] = p.ename[1];
  ASSERT_EQ(host_get_clip_plane(&back), 1);
  EXPECT_EQ(back.flags, 0);
  EXPECT_EQ(std::u16string(back.name), u"cut");
  EXPECT_EQ(p6(back.normal), "0 0 1");
  EXPECT_EQ(back.d, -5);
  ASSERT_EQ(ac_get_clip_planes_ss(ss), 1);
  int32_t n = 0;
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 1);
  acedSSFree(ss);

  // The insert's point lies in its own coordinate system: an extrusion along x puts its own
  // (0, 0, 4) at world x = 4.
  const double own[3] = {0, 0, 4}, x[3] = {1, 0, 0};
  ac_clip_plane side{};
  insert(side.ename, own, x);
  ASSERT_EQ(host_get_clip_plane_equation(&side), 1);
  EXPECT_EQ(p6(side.normal), "1 0 0");
  EXPECT_NEAR(side.point[0], 4, 1e-12);
  EXPECT_NEAR(side.d, -4, 1e-12);

  // Its keys rewritten; a name left empty keeps the stored one.
  back.flags = 1;
  back.name[0] = 0;
  ASSERT_EQ(ac_update_clip_plane_keys(&back), 1);
  ac_clip_plane again{};
  again.ename[0] = p.ename[0], again.ename[1] = p.ename[1];
  ASSERT_EQ(host_get_clip_plane(&again), 1);
  EXPECT_EQ(again.flags, 1);
  EXPECT_EQ(std::u16string(again.name), u"cut");
}

TEST_F(ClipPlanes, AnInsertTaggedWithoutTheFlagsKeyIsCollectedAsOnButNotReadAsAPlane) {
  const double at[3] = {1, 2, 3};
  ads_name e;
  insert(e, at);
  acdbRegApp(u"OV3_CLIP");
  resbuf* data = acdbEntGet(e);
  ac_rb_append(data, acutBuildList(-3, 1001, u"OV3_CLIP", 1070, short(3250), 1070, short(1), RTNONE));
  ASSERT_EQ(acdbEntMod(data), RTNORM);
  acutRelRb(data);
  ac_clip_plane p{};
  p.ename[0] = e[0], p.ename[1] = e[1];
  EXPECT_EQ(host_get_clip_plane(&p), 0);  // no "Orvista3" key 3250
  ac_clip_plane* list = nullptr;
  ASSERT_EQ(ac_collect_clip_planes(&list), 1);
  EXPECT_EQ(list->flags, 1);
  EXPECT_EQ(p6(list->point), "1 2 3");
  ac_free_clip_plane_list(list);
}

TEST_F(ClipPlanes, OnlyPlanesThatAreOnReachTheViewAtMostSixInCoreUnits) {
  const double up[3] = {0, 0, 1};
  // Key 3250 = 0: collected, not put in.
  const double off[3] = {0, 0, 9};
  plane(off, up, 0);
  _OV3_RENDER_VIEW& view = doc->views[0];
  view.clip_count = 3;  // whatever was there goes
  EXPECT_EQ(ac_get_active_clip_planes(doc, &view), 0);
  ac_clip_plane* list = nullptr;
  EXPECT_EQ(ac_collect_clip_planes(&list), 1);
  ac_free_clip_plane_list(list);

  // Scale .001 and origin (1, 0, 0): d = -(n . (p s - o)).
  doc->scale = 0.001;
  doc->origin[0] = 1;
  const double at[3] = {2000, 0, 3000}, n[3] = {0, 0, 1};
  plane(at, n, 1);
  ASSERT_EQ(ac_get_active_clip_planes(doc, &view), 1);
  EXPECT_EQ(eq4(view.clip_planes[0]), "0 0 1 -3");
  EXPECT_EQ(view.clip_on[0], 1);

  // Eight planes on: six reach the view.
  for (int i = 0; i < 7; ++i) {
    const double p[3] = {0, 0, double(i)};
    plane(p, up, 1);
  }
  EXPECT_EQ(ac_get_active_clip_planes(doc, &view), AC_VIEW_CLIP_PLANES);
  EXPECT_EQ(view.clip_count, AC_VIEW_CLIP_PLANES);
  // The current document's first view through the control window's call.
  doc->views[0].clip_count = 0;
  EXPECT_EQ(ac_apply_clip_planes(), AC_VIEW_CLIP_PLANES);
}

TEST_F(ClipPlanes, TheCadViewsFrontAndBackClippingFaceTheRegionBetweenThem) {
  _OV3_RENDER_VIEW& view = doc->views[0];
  view.back[0] = 0, view.back[1] = 0, view.back[2] = 1;
  struct Case {
    const char16_t* which;
    double distance;
  };
  // No clipping: no planes, and whatever the view had goes.
  view.clip_count = 2;
  EXPECT_EQ(ac_add_view_clipping(&view), 0);
  for (const Case& c : {Case{u"_F", 2}, Case{u"_B", -3}})
    ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_CL", RTSTR, c.which, RTREAL, c.distance, RTSTR,
                          u"", RTNONE),
              RTNORM);
  ASSERT_EQ(ac_add_view_clipping(&view), 2);
  EXPECT_EQ(eq4(view.clip_planes[0]), "0 0 -1 2");
  EXPECT_EQ(eq4(view.clip_planes[1]), "0 0 1 3");
  // A point between the planes is on the positive side of both.
  for (int i = 0; i < 2; ++i) EXPECT_GT(view.clip_planes[i][2] * 0.5 + view.clip_planes[i][3], 0);
  // Clipping off: nothing.
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_CL", RTSTR, u"_O", RTSTR, u"", RTNONE), RTNORM);
  EXPECT_EQ(ac_add_view_clipping(&view), 0);
}

TEST_F(ClipPlanes, APlaneIsPlacedThroughTheFirstPickFacingTheSecond) {
  // The plane's drawing lies in the support folder's clip\ folder; before the module starts the
  // support folder is the working directory.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir((std::string(OV3_INSTALL_TREE_DIR) + "/acad/support").c_str()), 0);
  doc->scale = 0.5;  // two drawing units a metre

  struct Case {
    double to[3];
    bool turned;  // the user turns a plane that is not horizontal
    const char* normal;
  } cases[] = {{{1, 2, 5}, false, "0 0 1"}, {{3, 2, 7}, true, ""}};
  for (const Case& c : cases) {
    answer_point(1, 2, 3);
    answer_point(c.to[0], c.to[1], c.to[2]);
    if (c.turned) answer_real(30);
    ac_clip_plane p{};
    p.flags = 1;
    ac_copy_wstring(u"north", p.name, 256);
    ASSERT_EQ(ac_create_clip_plane(&p), 1);
    ovw::CadAnswer left;
    EXPECT_FALSE(ovw::script_take_cad_answer(left)) << "answers left";
    ac_clip_plane back{};
    back.ename[0] = p.ename[0], back.ename[1] = p.ename[1];
    ASSERT_EQ(host_get_clip_plane(&back), 1);
    EXPECT_EQ(std::u16string(back.name), u"north");
    EXPECT_NEAR(back.point[0], 1, 1e-6);
    EXPECT_NEAR(back.point[1], 2, 1e-6);
    EXPECT_NEAR(back.point[2], 3, 1e-6);
    const double L = std::sqrt((c.to[0] - 1) * (c.to[0] - 1) + (c.to[1] - 2) * (c.to[1] - 2) + (c.to[2] - 3) * (c.to[2] - 3));
    resbuf* data = acdbEntGet(p.ename);
    EXPECT_NEAR(find_rb(data, 41)->resval.rreal, 2, 1e-12);
    EXPECT_NEAR(find_rb(data, 42)->resval.rreal, 2, 1e-12);
    EXPECT_NEAR(find_rb(data, 43)->resval.rreal, L, 1e-5);
    acutRelRb(data);
    if (!c.turned) EXPECT_EQ(p6(back.normal), c.normal);
    // The user system is the one the placing found.
    resbuf r{};
    acedGetVar(u"UCSXDIR", &r);
    EXPECT_EQ(p6(r.resval.rpoint), "1 0 0");
  }
  // The sloping plane was turned about the vertical through its point: its normal keeps its
  // slope, and its horizontal part points 30 degrees off the picked direction.
  {
    ac_clip_plane* list = nullptr;
    ASSERT_EQ(ac_collect_clip_planes(&list), 2);
    const ac_clip_plane* turned = list;  // newest first: the second placing
    EXPECT_NEAR(turned->normal[2], 4 / std::sqrt(20.0), 1e-5);
    EXPECT_NEAR(std::atan2(turned->normal[1], turned->normal[0]) * 180 / M_PI, 30, 1e-4);
    ac_free_clip_plane_list(list);
  }
  // A cancelled pick places nothing.
  answer_point(0, 0, 0);
  ac_clip_plane none{};
  EXPECT_EQ(ac_create_clip_plane(&none), 0);
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace

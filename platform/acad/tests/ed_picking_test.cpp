// Picking in the editor for placing objects: points and distances from a base point answered by
// the user, points between the user's coordinate system and the world, ROTATE on the last object
// with its Reference option, and planes with their own coordinates.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "aced_pick.h"
#include "gegeom.h"

#include <win32/gdi.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>

#include "ov_test_files.h"
#include "png_picture.h"

using namespace acadtest;

namespace {

class Picking : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    ovw::script_clear();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  static void answer_point(double x, double y, double z) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    a.v[0] = x, a.v[1] = y, a.v[2] = z;
    ovw::script_cad_answer(a);
  }
  static void answer_real(double v) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Real;
    a.v[0] = v;
    ovw::script_cad_answer(a);
  }
  // A line from (1, 0, 0) to (2, 0, 0), the drawing's newest entity.
  static void make_line() {
    const double from[3] = {1, 0, 0}, to[3] = {2, 0, 0};
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, from, 11, to, 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
  }
  static std::string last_end() {
    ads_name e;
    acdbEntLast(e);
    resbuf* l = acdbEntGet(e);
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = std::round(find_rb(l, 11)->resval.rpoint[i] * 1e9) / 1e9 + 0.0;
    acutRelRb(l);
    return p6(p);
  }
};

TEST_F(Picking, PointsAndDistancesFromABasePoint) {
  const ads_point base = {1, 1, 0};
  answer_point(4, 5, 0);
  ads_point p;
  ASSERT_EQ(acedGetPoint(base, u"Second point: ", p), RTNORM);
  EXPECT_EQ(p6(p), "4 5 0");
  // A picked point answers a distance prompt with its distance from the base; a number as it is.
  answer_point(4, 5, 0);
  double d = 0;
  ASSERT_EQ(acedGetDist(base, u"Height: ", &d), RTNORM);
  EXPECT_DOUBLE_EQ(d, 5);
  answer_real(1.5);
  ASSERT_EQ(acedGetDist(base, u"Height: ", &d), RTNORM);
  EXPECT_DOUBLE_EQ(d, 1.5);
  // Nobody answering cancels and leaves the value.
  EXPECT_EQ(acedGetDist(base, u"Height: ", &d), RTCAN);
  EXPECT_DOUBLE_EQ(d, 1.5);
}

// While a prompt with a base point waits, the drawing's view shows a rubber band from the base to
// where the pointer is; the answer takes it away.
TEST_F(Picking, TheBaseShowsAsARubberBandToThePointer) {
  const HWND view = adsw_acadDocWnd();
  ASSERT_TRUE(view);
  RECT client{};
  GetClientRect(view, &client);
  resbuf centre{}, size{};
  ASSERT_EQ(acedGetVar(u"VIEWCTR", &centre), RTNORM);
  ASSERT_EQ(acedGetVar(u"VIEWSIZE", &size), RTNORM);
  // The view's pixel of a drawing point (plan view, the view's height over the window's height).
  const double scale = client.bottom / size.resval.rreal;
  auto pixel = [&](double x, double y) {
    return POINT{int(std::lround(client.right / 2.0 + (x - centre.resval.rpoint[0]) * scale)),
                 int(std::lround(client.bottom / 2.0 - (y - centre.resval.rpoint[1]) * scale))};
  };
  auto look = [&](const char* name) {
    const std::string png = ov_test::sandbox(name);
    EXPECT_TRUE(ovw::save_png(view, png));
    return read_png(png);
  };
  const ads_point base = {1, 1, 0};
  const POINT b = pixel(1, 1), mid = pixel(2, 1), end = pixel(3, 1), off = pixel(2, 2);
  ASSERT_GT(end.x - b.x, 20) << "the band must span pixels";
  Picture during, moved;
  ovw::CadAnswer move;
  move.kind = ovw::CadAnswer::Move;
  move.v[0] = 3, move.v[1] = 1;
  ovw::script_cad_answer(move);
  ovw::CadAnswer seen;
  seen.kind = ovw::CadAnswer::Look;
  seen.look = [&] { during = look("band.png"); };
  ovw::script_cad_answer(seen);
  // The pointer moves on: the band follows it.
  move.v[0] = 1, move.v[1] = 3;
  ovw::script_cad_answer(move);
  seen.look = [&] { moved = look("band_moved.png"); };
  ovw::script_cad_answer(seen);
  answer_point(1, 3, 0);
  ads_point p;
  ASSERT_EQ(acedGetPoint(base, u"Second point: ", p), RTNORM);
  EXPECT_EQ(p6(p), "1 3 0");
  ASSERT_EQ(during.w, client.right);
  EXPECT_EQ(during.at(mid.x, mid.y), RGB(255, 255, 255));
  EXPECT_EQ(during.at(off.x, off.y), RGB(0, 0, 0));
  ASSERT_EQ(moved.w, client.right);
  EXPECT_EQ(moved.at(mid.x, mid.y), RGB(0, 0, 0));
  EXPECT_EQ(moved.at(off.x - (off.x - b.x), off.y), RGB(255, 255, 255));  // (1, 2) on the way up
  const Picture after = look("band_gone.png");
  EXPECT_EQ(after.at(pixel(1, 2).x, pixel(1, 2).y), RGB(0, 0, 0));
  // A prompt without a base shows none.
  ovw::script_cad_answer(move);
  seen.look = [&] { during = look("no_band.png"); };
  ovw::script_cad_answer(seen);
  answer_point(1, 3, 0);
  ASSERT_EQ(acedGetPoint(nullptr, u"Point: ", p), RTNORM);
  EXPECT_EQ(during.at(pixel(1, 2).x, pixel(1, 2).y), RGB(0, 0, 0));
  // Temporary vectors show in their colour until the screen is redrawn; the complement colour
  // drawn twice takes itself away.
  const ads_point from = {1, 1, 0}, to = {3, 1, 0};
  ASSERT_EQ(acedGrDraw(from, to, 1, 0), RTNORM);
  EXPECT_EQ(look("red.png").at(mid.x, mid.y), RGB(255, 0, 0));
  ASSERT_EQ(acedRedraw(nullptr, 0), RTNORM);
  EXPECT_EQ(look("redrawn.png").at(mid.x, mid.y), RGB(0, 0, 0));
  ASSERT_EQ(acedGrDraw(from, to, -1, 0), RTNORM);
  EXPECT_EQ(look("xor.png").at(mid.x, mid.y), RGB(255, 255, 255));
  ASSERT_EQ(acedGrDraw(from, to, -1, 0), RTNORM);
  EXPECT_EQ(look("xor_twice.png").at(mid.x, mid.y), RGB(0, 0, 0));
}

TEST_F(Picking, UserPointsToTheWorldAndBack) {
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_O", RTSTR, u"*10,20,30", RTNONE), RTNORM);
  const ads_point ucs = {1, 2, 3};
  ads_point world, back;
  ASSERT_TRUE(acdbUcs2Wcs(ucs, world, false));
  EXPECT_EQ(p6(world), "11 22 33");
  ASSERT_TRUE(acdbWcs2Ucs(world, back, false));
  EXPECT_EQ(p6(back), "1 2 3");
  // A vector does not move with the origin.
  ASSERT_TRUE(acdbUcs2Wcs(ucs, world, true));
  EXPECT_EQ(p6(world), "1 2 3");
}

TEST_F(Picking, RotateTheLastObjectByReference) {
  // From a reference of 0 degrees (two points along world x) to 90: a quarter turn about the origin.
  make_line();
  ASSERT_EQ(acedCommand(RTSTR, u"_.ROTATE", RTSTR, u"L", RTSTR, u"", RTSTR, u"*0,0,0", RTSTR, u"r", RTSTR, u"*0,0,0",
                        RTSTR, u"*1,0,0", RTSTR, u"90", RTNONE),
            RTNORM);
  EXPECT_EQ(last_end(), "0 2 0");
  // A reference of 45 degrees given as a number, the new angle left to the user: 45 more.
  answer_real(135);
  ASSERT_EQ(acedCommand(RTSTR, u"_.ROTATE", RTSTR, u"_L", RTSTR, u"", RTSTR, u"*0,0,0", RTSTR, u"_R", RTSTR, u"45",
                        RTSTR, u"\\", RTNONE),
            RTNORM);
  EXPECT_EQ(last_end(), "-2 0 0");
  // Answers that end before the new angle leave it to its prompt.
  answer_real(225);
  ASSERT_EQ(acedCommand(RTSTR, u"_.ROTATE", RTSTR, u"L", RTSTR, u"", RTSTR, u"*0,0,0", RTSTR, u"R", RTSTR, u"180", RTNONE),
            RTNORM);
  EXPECT_EQ(last_end(), "-1.41421 -1.41421 0");
  // A cancelled new angle turns nothing.
  ovw::CadAnswer cancel;
  ovw::script_cad_answer(cancel);
  EXPECT_EQ(acedCommand(RTSTR, u"_.ROTATE", RTSTR, u"L", RTSTR, u"", RTSTR, u"*0,0,0", RTSTR, u"R", RTSTR, u"0",
                        RTSTR, u"\\", RTNONE),
            RTCAN);
  EXPECT_EQ(last_end(), "-1.41421 -1.41421 0");
}

TEST_F(Picking, PlanesGiveTheirOwnCoordinates) {
  const AcGePoint3d origin(1, 2, 3);
  for (const AcGeVector3d& n : {AcGeVector3d(0, -1, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(1, 1, 1)}) {
    const AcGePlane plane(origin, n);
    AcGePoint3d o;
    AcGeVector3d u, v;
    plane.getCoordSystem(o, u, v);
    EXPECT_TRUE(o.isEqualTo(origin));
    EXPECT_NEAR(u.dotProduct(n), 0, 1e-12);
    EXPECT_NEAR(v.dotProduct(n), 0, 1e-12);
    EXPECT_NEAR(u.dotProduct(v), 0, 1e-12);
    EXPECT_TRUE(u.crossProduct(v).isEqualTo(n.normal(), 1e-12));
    // The plane's origin is its zero, a point along the normal stands at its distance in z.
    const AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(plane);
    EXPECT_TRUE(toPlane.apply(origin).isEqualTo(AcGePoint3d(0, 0, 0), 1e-12));
    const AcGePoint3d above = toPlane.apply(origin + n.normal() * 2 + u * 3);
    EXPECT_TRUE(above.isEqualTo(AcGePoint3d(3, 0, 2), 1e-12));
    EXPECT_TRUE(AcGeMatrix3d::planeToWorld(plane).apply(above).isEqualTo(origin + n.normal() * 2 + u * 3, 1e-12));
  }
}

// The window's pixels in the world, and the entity under a point: a line of the drawing, a line
// inside a block reference (with the reference as its container and the block's transform), an
// entity that covers the point by its box, and nothing off them.
TEST_F(Picking, PixelsToTheWorldAndTheEntityUnderAPoint) {
  const HWND view = adsw_acadDocWnd();
  ASSERT_TRUE(view);
  RECT client{};
  GetClientRect(view, &client);
  resbuf centre{}, size{}, vport{};
  ASSERT_EQ(acedGetVar(u"VIEWCTR", &centre), RTNORM);
  ASSERT_EQ(acedGetVar(u"VIEWSIZE", &size), RTNORM);
  ASSERT_EQ(acedGetVar(u"CVPORT", &vport), RTNORM);
  const int mid[2] = {client.right / 2, client.bottom / 2};
  EXPECT_EQ(acedGetWinNum(mid[0], mid[1]), vport.resval.rint);
  EXPECT_EQ(acedGetWinNum(client.right, mid[1]), 0);  // outside the window
  EXPECT_EQ(acedGetWinNum(-1, 0), 0);
  ads_point w;
  ASSERT_TRUE(acedCoordFromPixelToWorld(vport.resval.rint, POINT{mid[0], mid[1]}, w));
  EXPECT_NEAR(w[0], centre.resval.rpoint[0], 1e-6);
  EXPECT_NEAR(w[1], centre.resval.rpoint[1], 1e-6);
  const double perPixel = size.resval.rreal / client.bottom;
  ASSERT_TRUE(acedCoordFromPixelToWorld(vport.resval.rint, POINT{mid[0] + 10, mid[1] + 20}, w));
  EXPECT_NEAR(w[0], centre.resval.rpoint[0] + 10 * perPixel, 1e-6);
  EXPECT_NEAR(w[1], centre.resval.rpoint[1] - 20 * perPixel, 1e-6);  // rows run down the screen
  EXPECT_FALSE(acedCoordFromPixelToWorld(vport.resval.rint + 1, POINT{mid[0], mid[1]}, w));

  // A diagonal line, and a block holding a line from (0, 0) to (0, 4) inserted at (10, 0) turned
  // by 90 degrees: the held line runs from (10, 0) to (6, 0).
  const double a[3] = {0, 0, 0}, b[3] = {4, 4, 0}, up[3] = {0, 4, 0}, at[3] = {10, 0, 0};
  resbuf* line = acutBuildList(RTDXF0, u"LINE", 8, u"Walls", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(line), RTNORM);
  acutRelRb(line);
  ads_name diagonal;
  acdbEntLast(diagonal);
  for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, u"POST", 70, 0, 10, a, 0),
                       acutBuildList(RTDXF0, u"LINE", 10, a, 11, up, 0), acutBuildList(RTDXF0, u"ENDBLK", 0),
                       acutBuildList(RTDXF0, u"INSERT", 2, u"POST", 10, at, 50, M_PI / 2, 0)}) {
    ASSERT_EQ(acdbEntMake(part), RTNORM);
    acutRelRb(part);
  }
  ads_name post;
  acdbEntLast(post);

  ads_name found;
  ads_matrix xform;
  resbuf* containers = nullptr;
  ads_point p = {2, 2.0 + perPixel, 0};  // a pixel off the diagonal: inside the pick box
  ASSERT_EQ(acedNEntSelP(nullptr, found, p, 1, xform, &containers), RTNORM);
  EXPECT_TRUE(ads_name_equal(found, diagonal));
  EXPECT_EQ(containers, nullptr);
  EXPECT_EQ(xform[0][0], 1.0);

  ads_point q = {8, 0, 0};
  ASSERT_EQ(acedNEntSelP(nullptr, found, q, 1, xform, &containers), RTNORM);
  resbuf* held = acdbEntGet(found);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::u16string(find_rb(held, 0)->resval.rstring), u"LINE");
  EXPECT_EQ(p6(find_rb(held, 11)->resval.rpoint), "0 4 0");  // the block's own line
  acutRelRb(held);
  ASSERT_NE(containers, nullptr);
  EXPECT_TRUE(ads_name_equal(containers->resval.rlname, post));
  EXPECT_EQ(containers->rbnext, nullptr);
  acutRelRb(containers);
  EXPECT_NEAR(xform[0][3], 10, 1e-9);  // the block's transform takes its line to the reference
  EXPECT_NEAR(xform[1][0], 1, 1e-9);

  ads_point off = {2, 3, 0};
  EXPECT_EQ(acedNEntSelP(nullptr, found, off, 1, xform, &containers), RTERROR);
  EXPECT_EQ(containers, nullptr);

  // Highlighting shows and takes away; a whole-screen redraw leaves it.
  ASSERT_EQ(acedRedraw(diagonal, 3), RTNORM);
  ASSERT_EQ(acedRedraw(nullptr, 0), RTNORM);
  AcDbObjectId id;
  ASSERT_EQ(acdbGetObjectId(id, diagonal), Acad::eOk);
  EXPECT_EQ(ovacad_highlighted_entities(), std::vector<AcDbObjectId>{id});
  ASSERT_EQ(acedRedraw(diagonal, 4), RTNORM);
  EXPECT_TRUE(ovacad_highlighted_entities().empty());
}

}  // namespace

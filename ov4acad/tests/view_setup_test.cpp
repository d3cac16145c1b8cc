// Render views brought in line with the drawing: the drawing's clipping planes as plane equations
// in core units, view 0 read from the CAD view once and placed from its drawing-unit copy, and
// view 1 made ready for a ray trace shown in the CAD viewport.
#include "acgs.h"
#include "light_drawing.h"
#include "ov4acad/clip_planes.h"
#include "render_windows.h"
#include "view_setup.h"

#include <win32/user.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

using namespace acadtest;

namespace {

class ViewSetup : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    define_block(u"plane");
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
    ov4::reset_host_parts();
    LightDrawing::TearDown();
  }
  // A tagged plane through (0, 0, z) facing up.
  static void plane(double z, int flags) {
    const double at[3] = {0, 0, z}, up[3] = {0, 0, 1};
    resbuf* list = acutBuildList(RTDXF0, u"INSERT", 2, u"plane", 10, at, 210, up, RTNONE);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    ac_clip_plane p{};
    ASSERT_EQ(acdbEntLast(p.ename), RTNORM);
    p.flags = flags;
    ASSERT_EQ(ac_tag_block_as_clip_plane(&p), 1);
  }
  // A window whose client area is w x h.
  HWND client_window(int w, int h) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"ViewSetupTest";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    window = CreateWindowExW(0, u"ViewSetupTest", u"", WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    return window;
  }
  // The CAD viewport sized w x h pixels.
  static void viewport(int w, int h) {
    MoveWindow(adsw_acadDocWnd(), 0, 0, w, h, TRUE);
    int l = 0, b = 0, r = 0, t = 0;
    ASSERT_TRUE(acgsGetViewportInfo(2, l, b, r, t));
    ASSERT_EQ(r - l, w);
    ASSERT_EQ(t - b, h);
  }
  HWND window = nullptr;
};

// Planes inserted at z = 1 .. 8 come back newest first; the one at 6 is off. The view takes the
// first six that are on, in that order, as equations in core units.
TEST_F(ViewSetup, TheFirstSixActivePlanesInListOrderBecomeCoreUnitEquations) {
  for (int z = 1; z <= 8; ++z) plane(z, z == 6 ? 0 : 1);
  doc->scale = 2;
  doc->origin[2] = 1;
  _OV3_RENDER_VIEW& v = doc->views[0];
  ASSERT_EQ(ac_update_view_clip_planes(doc, &v), 6);
  ASSERT_EQ(v.clip_count, 6);
  const int want_z[6] = {8, 7, 5, 4, 3, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v.clip_planes[i][2], 1) << i;
    EXPECT_EQ(v.clip_planes[i][3], -(want_z[i] * 2.0 - 1)) << i;  // d = -(n . (p s - o))
  }
}

TEST_F(ViewSetup, ADrawingWithoutPlanesLeavesTheViewWithNone) {
  _OV3_RENDER_VIEW& v = doc->views[0];
  v.clip_count = 3;
  EXPECT_EQ(ac_update_view_clip_planes(doc, &v), 0);
  EXPECT_EQ(v.clip_count, 0);
}

// View 0 is read from the CAD view once: a read that fails leaves the flag clear and the next call
// reads again; once read, a changed scale places the camera again from the drawing-unit copy.
TEST_F(ViewSetup, ViewZeroIsReadUntilOneReadSucceedsAndIsPlacedFromItsDrawingUnits) {
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, u"1,2,3", RTSTR, u"1,-8,3", RTSTR,
                        u"_D", RTSTR, u"", RTSTR, u"_Z", RTREAL, 50.0, RTSTR, u"", RTNONE),
            RTNORM);
  plane(1, 1);
  _OV3_RENDER_VIEW& v = doc->views[0];
  const double copy_eye[3] = {4, 5, 6};
  std::memcpy(v.model_eye, copy_eye, sizeof copy_eye);
  doc->scale = 2;
  // Asked from another thread while no loop runs, the CAD view cannot be read.
  int failed = -1;
  std::thread([&] { failed = ac_prepare_view(doc); }).join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(doc->flags & AC_DOC_CAD_VIEW_READ, 0);
  EXPECT_EQ(v.eye[0], 8);  // placed from the copy all the same
  EXPECT_EQ(v.clip_count, 0);

  EXPECT_NE(ac_prepare_view(doc), 0);
  EXPECT_EQ(doc->flags & AC_DOC_CAD_VIEW_READ, AC_DOC_CAD_VIEW_READ);
  EXPECT_EQ(v.lens, 50);
  EXPECT_EQ(v.pixel_aspect, 1.0);
  EXPECT_EQ(ov4test::v6(v.model_eye), "1 -8 3");
  EXPECT_EQ(v.clip_count, 1);
  doc->scale = 3;
  doc->origin[0] = 1;
  v.lens = 20;
  EXPECT_EQ(ac_prepare_view(doc), 1);
  EXPECT_EQ(v.lens, 20);  // not read again
  EXPECT_EQ(ov4test::v6(v.eye), "2 -24 9");
  EXPECT_EQ(ov4test::v6(v.target), "2 6 9");
}

// The image is the viewport's size times the multiplier; the display reduction fits it into the
// window's client area.
TEST_F(ViewSetup, TheViewportViewTakesTheViewportsSizeTimesTheMultiplier) {
  viewport(400, 300);
  HWND w = client_window(399, 299);
  RECT client{};
  GetClientRect(w, &client);
  const struct {
    int first, width, height;
    double reduction;
  } cases[] = {{-2, 800, 600, 2}, {640, 400, 300, 1}, {0, 400, 300, 1}};
  _OV3_RENDER_VIEW& v = doc->views[1];
  for (const auto& c : cases) {
    int size[2] = {c.first, 0};
    EXPECT_EQ(ac_prepare_viewport_view(&v, size, w), 1);
    EXPECT_EQ(size[0], 400) << c.first;
    EXPECT_EQ(size[1], 300) << c.first;
    EXPECT_EQ(v.width, c.width) << c.first;
    EXPECT_EQ(v.height, c.height) << c.first;
    EXPECT_EQ(v.inverse_magnification, std::ceil(c.width / (client.right + 1.0))) << c.first;
    EXPECT_EQ(v.inverse_magnification, c.reduction) << c.first;
    EXPECT_EQ(v.magnification, 1 / c.reduction) << c.first;
    EXPECT_EQ(v.window, w);
    EXPECT_EQ(v.current_row, -1);
    EXPECT_EQ(v.document, doc);
    EXPECT_EQ(v.status & 2, 2);
    EXPECT_EQ(v.kind, 1);
  }
}

// A perspective CAD lens measures a 42 mm diagonal of the viewport's proportions; the core's lens
// a 36 mm frame.
TEST_F(ViewSetup, APerspectiveLensIsConvertedToTheCoresFrame) {
  viewport(400, 300);
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, u"0,0,0", RTSTR, u"0,-10,0", RTSTR,
                        u"_D", RTSTR, u"", RTSTR, u"_Z", RTREAL, 50.0, RTSTR, u"", RTNONE),
            RTNORM);
  HWND w = client_window(400, 300);
  _OV3_RENDER_VIEW& v = doc->views[1];
  int size[2] = {0, 0};
  ASSERT_EQ(ac_prepare_viewport_view(&v, size, w), 1);
  ASSERT_EQ(v.projection, 2);
  const double film = 33.6;  // sqrt(42^2 / (0.75^2 + 1))
  EXPECT_NEAR(v.lens, 1.08 * 18 / std::tan(film / (2 * 50)), 1e-9);
}

}  // namespace

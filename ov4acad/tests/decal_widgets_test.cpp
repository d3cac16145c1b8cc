// Decal placement widgets through the adjust dialog and the scriptable user: planar edges kept
// inside their opposite edge, three points in a line refused, a spherical decal moved and its
// latitude folded, the inside flag swapping the azimuth buttons, the placements of new decals and
// the drawing left as it was found; the dialog's picture.
#include "light_drawing.h"
#include "ov4acad/decal_widgets.h"
#include "ov4acad/units.h"

#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace acadtest;
using ov4test::answer_point;
using ov4test::answer_real;
using ov4test::entity_count;
using ov4test::v6;

namespace {

void set(double* p, double x, double y, double z) { p[0] = x, p[1] = y, p[2] = z; }

class DecalWidgets : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    before = entity_count();
  }
  void TearDown() override {
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    ovw::script_clear();
    LightDrawing::TearDown();
  }
  // A 4 by 2 planar decal lying on the world XY plane at the origin.
  _OV3_DECAL planar() {
    _OV3_DECAL d{};
    d.projection = OV3_DECAL_PLANAR;
    set(d.width_point, 4, 0, 0), set(d.height_point, 0, 2, 0);
    set(d.U, 1, 0, 0), set(d.V, 0, 1, 0), set(d.N, 0, 0, 1);
    return d;
  }
  _OV3_DECAL curved(int projection) {
    _OV3_DECAL d{};
    d.projection = projection;
    d.radius = 2;
    d.height = 3;
    set(d.height_point, 0, 0, 3);
    d.azimuth_stop = M_PI / 2;
    d.altitude_start = -M_PI / 4, d.altitude_stop = M_PI / 4;
    set(d.U, 1, 0, 0), set(d.V, 0, 1, 0), set(d.N, 0, 0, 1);
    return d;
  }
  std::u16string said_since(size_t from) const { return curDoc()->transcript().substr(from); }
  HMODULE resources = nullptr;
  int before = 0;
};

TEST_F(DecalWidgets, ThePlanarDialogEditsAnEdgeKeepsItsPlaceOnButtonThreeAndLeavesNothingBehind) {
  _OV3_DECAL d = planar();
  ovw::script_click(5);       // the lower edge, dragged above the upper one
  answer_point(1, 5, 0);
  ovw::script_click(3);       // nothing: the dialog stays
  int guides = -1;
  bool enabled[3] = {};
  ovw::script_look([&](HWND dialog) {
    guides = ov4::decal_guide_count();
    enabled[0] = IsWindowEnabled(GetDlgItem(dialog, 1148));
    enabled[1] = IsWindowEnabled(GetDlgItem(dialog, 4));
    enabled[2] = IsWindowEnabled(GetDlgItem(dialog, 1180));
    const std::string png = std::string(ov_test_sandbox()) + "/decal_adjust_planar.png";
    EXPECT_GT(check_dialog_look(dialog, png), 8);
    std::fprintf(stderr, "dialog picture: %s\n", png.c_str());
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_adjust_decal(&d), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(guides, 4);
  EXPECT_TRUE(enabled[0]);
  EXPECT_FALSE(enabled[1]);
  EXPECT_FALSE(enabled[2]);
  EXPECT_EQ(v6(d.origin), "0 1.998 0");
  EXPECT_EQ(v6(d.width_point), "4 1.998 0");
  EXPECT_EQ(v6(d.height_point), "0 2 0");
  EXPECT_EQ(entity_count(), before);
  EXPECT_EQ(ov4::decal_guide_count(), 0);
}

// The dialog first opens at the right of the CAD window's top, then where it was last left.
TEST_F(DecalWidgets, TheDialogOpensWhereItWasLeft) {
  ov4::decal_dialog_position() = POINT{-9999, -9999};
  _OV3_DECAL d = planar();
  RECT first{}, second{}, main{};
  GetWindowRect(adsw_acadMainWnd(), &main);
  ovw::script_look([&](HWND dialog) {
    GetWindowRect(dialog, &first);
    SetWindowPos(dialog, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  });
  ovw::script_click(IDOK);
  ac_adjust_decal(&d);
  ovw::script_look([&](HWND dialog) { GetWindowRect(dialog, &second); });
  ovw::script_click(IDOK);
  ac_adjust_decal(&d);
  EXPECT_EQ(first.right, main.right);
  EXPECT_EQ(first.top, main.top);
  EXPECT_EQ(second.left, 40);
  EXPECT_EQ(second.top, 50);
}

TEST_F(DecalWidgets, ThreePointsInALineChangeNothingAndThreeGoodOnesSetThePlane) {
  _OV3_DECAL d = planar();
  const _OV3_DECAL was = d;
  for (double x : {0, 1, 2}) answer_point(x, 0, 0);
  const size_t from = curDoc()->transcript().size();
  EXPECT_EQ(ac_edit_decal(&d, 8), 0);
  EXPECT_NE(said_since(from).find(u"\n" + std::u16string(ac_text(3542))), std::u16string::npos);
  EXPECT_EQ(std::memcmp(&d, &was, sizeof d), 0);
  // Standing up in the XZ plane: across along X, up along Z.
  answer_point(1, 0, 0), answer_point(4, 0, 0), answer_point(1, 0, 2);
  EXPECT_EQ(ac_edit_decal(&d, 8), 1);
  EXPECT_EQ(v6(d.origin), "1 0 0");
  EXPECT_EQ(v6(d.width_point), "4 0 0");
  EXPECT_EQ(v6(d.height_point), "1 0 2");
  EXPECT_EQ(v6(d.N), "0 -1 0");
  ac_erase_guides();
  EXPECT_EQ(entity_count(), before);
}

TEST_F(DecalWidgets, ASphericalDecalMovesExactlyAndItsLatitudeFolds) {
  _OV3_DECAL d = curved(OV3_DECAL_SPHERICAL);
  ads_name guides[32];
  int count = 0;
  ac_draw_decal_guide(&d, guides, &count);
  EXPECT_EQ(count, 4);
  for (int i = 0; i < count; ++i) acdbEntDel(guides[i]);
  d = curved(OV3_DECAL_SPHERICAL);
  ovw::script_click(6);  // button 6: the upper latitude
  answer_real(100);
  ovw::script_click(2);  // move
  answer_point(10, 0, 0);
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_adjust_decal(&d), 1);
  EXPECT_NEAR(d.altitude_stop * 180 / M_PI, 80, 1e-7);  // folded about the drawing's own value of pi
  EXPECT_NEAR(d.origin[0], 10, 1e-9);
  EXPECT_NEAR(d.origin[1], 0, 1e-9);
  EXPECT_NEAR(d.origin[2], 0, 1e-9);
  EXPECT_EQ(entity_count(), before);
}

TEST_F(DecalWidgets, TheInsideFlagSwapsTheAzimuthButtonsOfACurvedDecal) {
  struct Case {
    int flags;
    int button;
    double want_start, want_stop;  // degrees
  };
  const Case cases[] = {{0, 7, 45, 90}, {0, 8, 0, 45}, {OV3_DECAL_INSIDE, 7, 0, 45}, {OV3_DECAL_INSIDE, 8, 45, 90}};
  for (const Case& c : cases) {
    _OV3_DECAL d = curved(OV3_DECAL_CYLINDRICAL);
    d.flags = c.flags;
    bool state[3] = {};
    ovw::script_look([&](HWND dialog) {
      state[0] = IsDlgButtonChecked(dialog, 1180) == BST_CHECKED;
      state[1] = IsWindowEnabled(GetDlgItem(dialog, 4));
      state[2] = IsWindowEnabled(GetDlgItem(dialog, 1148));
    });
    ovw::script_click(c.button);
    answer_real(45);
    ovw::script_click(IDOK);
    EXPECT_EQ(ac_adjust_decal(&d), 1);
    EXPECT_NEAR(d.azimuth_start * 180 / M_PI, c.want_start, 1e-9) << c.flags << " " << c.button;
    EXPECT_NEAR(d.azimuth_stop * 180 / M_PI, c.want_stop, 1e-9) << c.flags << " " << c.button;
    EXPECT_EQ(state[0], c.flags != 0);
    EXPECT_TRUE(state[1]);
    EXPECT_FALSE(state[2]);
  }
  // The box toggles the flag.
  _OV3_DECAL d = curved(OV3_DECAL_CYLINDRICAL);
  ovw::script_click(1180);
  ovw::script_click(IDOK);
  ac_adjust_decal(&d);
  EXPECT_EQ(d.flags, OV3_DECAL_INSIDE);
  EXPECT_EQ(entity_count(), before);
}

TEST_F(DecalWidgets, NewDecalsArePlacedByPicksAndADraggedCircle) {
  // A cylinder: centre, the dragged radius, the height; the adjust dialog is closed at once.
  _OV3_DECAL c{};
  c.projection = OV3_DECAL_CYLINDRICAL;
  answer_point(1, 2, 0);
  answer_real(1.5);
  answer_real(3);
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_place_decal(&c), 1);
  EXPECT_EQ(v6(c.origin), "1 2 0");
  EXPECT_DOUBLE_EQ(c.radius, 1.5);
  EXPECT_DOUBLE_EQ(c.height, 3);
  EXPECT_EQ(v6(c.height_point), "1 2 3");
  EXPECT_EQ(v6(c.N), "0 0 1");
  EXPECT_EQ(entity_count(), before);
  // A sphere whose circle nobody drags is not placed.
  _OV3_DECAL s{};
  s.projection = OV3_DECAL_SPHERICAL;
  answer_point(0, 0, 0);
  EXPECT_EQ(ac_place_decal(&s), 0);
  EXPECT_EQ(entity_count(), before);
  // A planar decal by three points; nobody answers the dialog, which ends the adjustment.
  _OV3_DECAL p{};
  answer_point(0, 0, 0), answer_point(2, 0, 0), answer_point(0, 1, 0);
  EXPECT_EQ(ac_place_decal(&p), 1);
  EXPECT_EQ(v6(p.width_point), "2 0 0");
  EXPECT_EQ(entity_count(), before);
}

}  // namespace

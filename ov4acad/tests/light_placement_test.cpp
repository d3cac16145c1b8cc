// Placing new lights through the scriptable user's picks and the elevation, dimension and portal
// dialogs: remembered elevations and area sizes (in the drawing's own units each time), the spot
// aimed at itself, the clamped linear light, the portal's repeated questions and remembered mode,
// the distant light, the view kept around a placement and failed inserts.
#include "light_drawing.h"
#include "ov3/memory.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/light_placement.h"
#include "ov4acad/model_load.h"
#include "ov4acad/units.h"

#include <win32/user_script.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace acadtest;
using ov4test::answer_point;
using ov4test::answer_real;
using ov4test::entity_count;
using ov4test::v6;

namespace {

// The distance an edit of the active dialog shows, read as the drawing's units read it.
double shown(HWND dialog, int id) {
  WCHAR text[64] = u"";
  GetDlgItemTextW(dialog, id, text, 64);
  double v = NAN;
  acdbDisToF(text, -1, &v);
  return v;
}

std::string group(const ads_name e, int code) {
  resbuf* chain = acdbEntGet(e);
  const resbuf* r = find_rb(chain, code);
  const std::string s = r ? value_text(r) : "-";
  acutRelRb(chain);
  return s;
}

bool tagged(const ads_name e) {
  resbuf* apps = acutBuildList(RTSTR, u"OV3_LIGHT", RTNONE);
  resbuf* chain = acdbEntGetX(e, apps);
  acutRelRb(apps);
  bool found = false;
  for (const resbuf* r = chain; r; r = r->rbnext) found |= r->restype == 1001;
  acutRelRb(chain);
  return found;
}

class LightPlacement : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ac_install_new_findfile(ov4test::find_light_symbol);
    ac_reset_placement_state();
    setup_default_light_params(&light);
  }
  void TearDown() override {
    ov_free_goniometry(light.core.Goniometry);
    ac_install_new_findfile(nullptr);
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    ovw::script_clear();
    LightDrawing::TearDown();
  }
  void set_units(int units, double scale) {
    doc->units = units;
    doc->scale = scale;
    doc->inverse_scale = 1 / scale;
  }
  std::u16string said_since(size_t from) const { return curDoc()->transcript().substr(from); }
  HMODULE resources = nullptr;
  ac_light light{};
  ads_name ename{};
};

TEST_F(LightPlacement, APickAtHeightZeroOffersTheLastElevation) {
  answer_point(1, 2, 0);
  ovw::script_type(1230, u"2.5");
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_insert_light(&light, ename), 1);
  EXPECT_EQ(p6(light.core.Location), "1 2 2.5");
  EXPECT_TRUE(tagged(ename));
  EXPECT_EQ(group(ename, 2), "ov3_lt_point");
  ac_light back;
  setup_default_light_params(&back);
  ASSERT_EQ(ac_get_basic_light_info(&back, ename), 1);  // the record was written into the insert
  EXPECT_EQ(p6(back.core.Location), "1 2 2.5");
  // The next pick at height 0 is offered 2.5; one picked at height 1 keeps its own.
  for (double z : {0.0, 1.0}) {
    answer_point(3, 3, z);
    double offered = NAN;
    ovw::script_look([&](HWND dialog) { offered = shown(dialog, 1230); });
    ovw::script_click(IDOK);
    ASSERT_EQ(ac_place_point_light(&light, ename), 1);
    EXPECT_DOUBLE_EQ(offered, z == 0 ? 2.5 : 1.0);
    EXPECT_DOUBLE_EQ(light.core.Location[2], offered);
    EXPECT_EQ(group(ename, 41), "0.0254");
  }
  // A height typed and then cancelled is not taken: the light stands at the height offered, and
  // that is the one remembered.
  answer_point(5, 5, 0);
  ovw::script_type(1230, u"9");
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(ac_place_point_light(&light, ename), 1);
  EXPECT_EQ(p6(light.core.Location), "5 5 1");
  EXPECT_EQ(ac_placement_state().elevation, 1.0);
}

TEST_F(LightPlacement, SpotAndAimedLuminaireAimedAtThemselvesPointStraightDown) {
  light.core.Distribution = OV3_DISTRIBUTION_SPOT;
  answer_point(4, 5, 3);
  answer_point(4, 5, 3);
  ASSERT_EQ(ac_place_spot_light(&light, ename), 1);
  EXPECT_EQ(p6(light.core.Target), "4 5 1.73");
  EXPECT_EQ(v6(light.core.AxisZ), "0 0 -1");
  EXPECT_EQ(group(ename, 210), "0 0 1");
  EXPECT_EQ(group(ename, 10), "4 5 3");
  EXPECT_TRUE(tagged(ename));

  // A luminaire: its model block is named by the context; one core unit down in a metre drawing
  // of 1000 units.
  set_units(1, 0.001);
  auto* c = static_cast<ac_light_context*>(ov_calloc(1, sizeof(ac_light_context)));
  setup_default_light_params(&c->light);
  c->light.core.Type = AC_LIGHT_TYPE_LUMINAIRE;
  c->light.core.Flags |= AC_LIGHT_AIMED;
  ac_copy_wstring(u"lt_spot", c->model_name, 260);
  c->luminaire_scale = 0.5;
  c->source_offset[2] = 0.1;
  answer_point(0, 0, 2000);
  answer_point(0, 0, 2000);
  EXPECT_EQ(ac_place_light_request(c), 1);
  EXPECT_EQ(p6(c->light.core.Target), "0 0 1000");
  EXPECT_EQ(group(c->ename, 41), "500");
  EXPECT_EQ(group(c->ename, 210), "0 0 1");
  EXPECT_EQ(p6(c->light.SourceOffset), "0 0 0.1");
  EXPECT_TRUE(tagged(c->ename));
  ac_free_light_nodes(c);
}

TEST_F(LightPlacement, LinearLightTypedThreeByOneIsClampedAndKeepsItsLength) {
  light.core.Type = OV3_LIGHT_CYLINDRICAL;
  answer_point(0, 0, 1);
  ovw::script_type(1231, u"3");
  ovw::script_type(1232, u"1");
  ovw::script_click(IDOK);
  answer_real(0);  // the insert's rotation
  ASSERT_EQ(ac_place_linear_light(&light, ename), 1);
  EXPECT_NEAR(light.core.Length, 1.524, 1e-12);
  EXPECT_NEAR(light.core.Width, 0.508, 1e-12);
  EXPECT_NEAR(light.core.Radius, 0.508, 1e-12);
  EXPECT_EQ(group(ename, 41) + " " + group(ename, 42) + " " + group(ename, 43), "1.524 0.508 0.508");
  // The length typed is remembered (before the limit); the diameter starts afresh.
  EXPECT_DOUBLE_EQ(ac_placement_state().area[0], 3);
  answer_point(0, 0, 1);
  double offered[2] = {};
  ovw::script_look([&](HWND dialog) { offered[0] = shown(dialog, 1231), offered[1] = shown(dialog, 1232); });
  ovw::script_click(IDOK);
  answer_real(0);
  ASSERT_EQ(ac_place_linear_light(&light, ename), 1);
  EXPECT_DOUBLE_EQ(offered[0], 3);
  EXPECT_DOUBLE_EQ(offered[1], 0.0127);
}

TEST_F(LightPlacement, AreaSizesAreRememberedInMetresAndShownInEachDrawingsUnits) {
  light.core.Type = OV3_LIGHT_AREA;
  struct Case {
    int units;
    double scale;
    double want[2];
  };
  // Inches first: 1.2192 by 0.6096 metres; then a metre drawing sees the same metres.
  const Case cases[] = {{3, 0.0254, {48, 24}}, {0, 1, {1.2192, 0.6096}}, {1, 0.001, {1219.2, 609.6}}};
  for (const Case& c : cases) {
    set_units(c.units, c.scale);
    answer_point(0, 0, 1);
    double offered[2] = {};
    ovw::script_look([&](HWND dialog) { offered[0] = shown(dialog, 1231), offered[1] = shown(dialog, 1232); });
    ovw::script_click(IDOK);
    answer_real(30);
    ASSERT_EQ(ac_place_area_light(&light, ename), 1);
    EXPECT_NEAR(offered[0], c.want[0], 1e-9) << c.units;
    EXPECT_NEAR(offered[1], c.want[1], 1e-9) << c.units;
    EXPECT_NEAR(light.core.Length, 1.2192, 1e-12);
    EXPECT_NEAR(light.core.Width, 0.6096, 1e-12);
    // The rotation typed in degrees; the entity's list holds it in radians.
    EXPECT_NEAR(std::stod(group(ename, 50)), 30 * M_PI / 180, 1e-6);
  }
}

TEST_F(LightPlacement, PortalPointsInALineAreAskedAgainAndTheModeIsRemembered) {
  light.core.Type = OV3_LIGHT_PORTAL;
  ovw::script_click(1192);
  ovw::script_click(IDOK);
  for (double x : {0, 1, 2}) answer_point(x, 0, 0);  // in a line
  answer_point(0, 0, 0), answer_point(0, 0, 2), answer_point(3, 0, 0);
  const size_t from = curDoc()->transcript().size();
  ASSERT_EQ(ac_place_daylight_portal(&light, ename), 1);
  const std::u16string said = said_since(from);
  EXPECT_NE(said.find(u"\n" + std::u16string(ac_text(2916)) + u"\n"), std::u16string::npos);
  EXPECT_EQ(p6(light.core.Location), "1.5 0 1");
  EXPECT_EQ(v6(light.core.AxisZ), "0 -1 0");
  EXPECT_EQ(v6(light.core.AxisX), "1 0 0");
  EXPECT_DOUBLE_EQ(light.core.Length, 3);
  EXPECT_DOUBLE_EQ(light.core.Width, 2);
  EXPECT_DOUBLE_EQ(light.core.Area, 6);
  EXPECT_EQ(group(ename, 2), "ov3_lt_day");
  EXPECT_TRUE(tagged(ename));
  // The dialog opens on the mode chosen last; Cancel places nothing.
  const int before = entity_count();
  UINT checked = 0;
  ovw::script_look([&](HWND dialog) { checked = IsDlgButtonChecked(dialog, 1192); });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_place_daylight_portal(&light, ename), 0);
  EXPECT_EQ(checked, UINT(BST_CHECKED));
  EXPECT_EQ(entity_count(), before);
  // Three points nobody answers end the questions.
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_place_daylight_portal(&light, ename), 0);
  // A vertical window whose size dialog is cancelled places nothing.
  ovw::script_click(1191);
  ovw::script_click(IDOK);
  answer_point(2, 0, 0);
  ovw::script_type(1231, u"5");
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_place_daylight_portal(&light, ename), 0);
  EXPECT_EQ(entity_count(), before);
  EXPECT_EQ(ovw::script_pending(), 0u);
  // A vertical window from its lower corner, 0.6 by 0.6 metres as offered, facing the direction
  // given: its Y axis is the world's Z.
  ovw::script_click(1191);
  ovw::script_click(IDOK);
  answer_point(2, 0, 0);
  ovw::script_click(IDOK);
  answer_real(90);
  ASSERT_EQ(ac_place_daylight_portal(&light, ename), 1);
  EXPECT_NEAR(light.core.AxisZ[0], 0, 1e-12);
  EXPECT_NEAR(light.core.AxisZ[1], 1, 1e-12);
  EXPECT_EQ(v6(light.core.AxisY), "0 0 1");
  EXPECT_NEAR(light.core.Length, 0.6, 1e-12);
  EXPECT_NEAR(light.core.Width, 0.6, 1e-12);
  EXPECT_NEAR(light.core.Location[2], 0.3, 1e-12);
  EXPECT_EQ(ac_placement_state().portal_mode, 0);
}

TEST_F(LightPlacement, DistantLightAtTheOriginAndAParallelLightKeepTheViewAndCoordinateSystem) {
  light.core.Type = OV3_LIGHT_PARALLEL;
  ASSERT_EQ(ac_insert_distant_light(&light, ename), 1);
  ac_light back;
  setup_default_light_params(&back);
  ASSERT_EQ(ac_get_basic_light_info(&back, ename), 1);
  EXPECT_EQ(p6(back.core.Location), "0 0 0");
  EXPECT_NEAR(back.core.Azimuth * 180 / M_PI, 135, 1e-7);
  EXPECT_NEAR(back.core.Altitude * 180 / M_PI, 45, 1e-7);
  EXPECT_EQ(group(ename, 10), "0 0 0");

  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_O", RTSTR, u"*5,5,1", RTNONE), RTNORM);
  resbuf before{}, after{};
  acedGetVar(u"UCSORG", &before);
  setup_default_light_params(&light);
  light.core.Type = OV3_LIGHT_PARALLEL;
  answer_point(1, 1, 0);  // user coordinates
  ASSERT_EQ(ac_insert_light(&light, ename), 1);
  acedGetVar(u"UCSORG", &after);
  EXPECT_EQ(p6(after.resval.rpoint), p6(before.resval.rpoint));
  EXPECT_EQ(p6(light.core.Location), "6 6 1");
  EXPECT_FLOAT_EQ(light.core.Rheostat, 0.333f);
}

// Without the symbol drawings every INSERT fails: the placement answers 0 and leaves nothing.
TEST_F(LightPlacement, AFailedInsertAnswersZeroAndTagsNothing) {
  ac_install_new_findfile(nullptr);
  struct Case {
    const char* kind;
    std::function<int()> place;
    int points;
  };
  const Case cases[] = {
      {"point", [&] { return ac_place_point_light(&light, ename); }, 1},
      {"goniometric", [&] { return ac_place_goniometric_light(&light, ename); }, 1},
      {"spot", [&] { return ac_place_spot_light(&light, ename); }, 2},
      {"parallel", [&] { return ac_place_parallel_light(&light, ename); }, 1},
      {"distant", [&] { return ac_insert_distant_light(&light, ename); }, 0},
  };
  const int before = entity_count();
  for (const Case& c : cases) {
    for (int i = 0; i < c.points; ++i) answer_point(1 + i, 1, 1);
    EXPECT_EQ(c.place(), 0) << c.kind;
    EXPECT_EQ(entity_count(), before) << c.kind;
    ovw::script_clear();
  }
}

}  // namespace

// The light operations beyond placing: picking a block to tag or untag (a line asked again, a
// portal made from a box with its direction arrow and its flips), the map cone dragged open, group
// edits of many lights and a luminaire written back with its library's model and source.
#include "light_drawing.h"
#include "ov3/library_file.h"
#include "ov3/search_paths.h"
#include "ov3/light_library.h"
#include "ov3/memory.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/light_placement.h"
#include "ov4acad/units.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>
#include <string>
#include <vector>

using namespace acadtest;
using ov4test::answer_point;
using ov4test::answer_real;
using ov4test::entity_count;
using ov4test::v6;

namespace {

void answer_pick(const ads_name e) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Pick;
  const std::string h = handle_of(e);
  a.text.assign(h.begin(), h.end());
  ovw::script_cad_answer(a);
}
void answer_keyword(const char16_t* k) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Keyword;
  a.text = k;
  ovw::script_cad_answer(a);
}
double key_real(const ads_name e, int key) {
  resbuf* chain = acdbEntGetX(e, RegappRb());
  double v = NAN;
  ac_xd_get_real(key, chain, &v, NAN);
  acutRelRb(chain);
  return v;
}

// The scales of every block reference appended while it listens.
struct InsertsMade : AcDbDatabaseReactor {
  std::vector<AcGeVector3d> scales;
  void objectAppended(const AcDbDatabase*, const AcDbObject* obj) override {
    if (auto* r = AcDbBlockReference::cast(obj)) scales.push_back(r->scaleFactors());
  }
};

class LightEdits : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ac_install_new_findfile(ov4test::find_light_symbol);
  }
  void TearDown() override {
    ac_install_new_findfile(nullptr);
    ovw::script_clear();
    LightDrawing::TearDown();
  }
  // A block of lines spanning the box (0,0,0)-(size), inserted at `at` with the "Orvista3" keys.
  void insert_box(ads_name e, const double size[3], const double at[3], resbuf* keys = nullptr) {
    if (ads_name rec; acdbTblObjName(u"BLOCK", u"BOX", rec) != RTNORM) {
      const double o[3] = {0, 0, 0};
      for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, u"BOX", 70, 0, 10, o, RTNONE),
                           acutBuildList(RTDXF0, u"LINE", 10, o, 11, size, RTNONE), acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
        EXPECT_EQ(acdbEntMake(part), RTNORM);
        acutRelRb(part);
      }
    }
    resbuf* list = acutBuildList(RTDXF0, u"INSERT", 2, u"BOX", 10, at, RTNONE);
    if (keys) {
      resbuf* t = list;
      while (t->rbnext) t = t->rbnext;
      t->rbnext = acutBuildList(-3, 1001, u"Orvista3", RTNONE);
      t->rbnext->rbnext->rbnext = keys;
    }
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    acdbEntLast(e);
  }
  ac_light_context* context(int type) {
    auto* c = static_cast<ac_light_context*>(ov_calloc(1, sizeof(ac_light_context)));
    setup_default_light_params(&c->light);
    c->light.core.Type = type;
    contexts.push_back(c);
    return c;
  }
  std::vector<ac_light_context*> contexts;
};

TEST_F(LightEdits, ALineIsAskedAgainAndAnUntaggedLightReadsMinusOne) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, size[3] = {1, 1, 1}, at[3] = {1, 2, 3};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, RTNONE);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name line, box;
  acdbEntLast(line);
  insert_box(box, size, at, acutBuildList(1070, 2000, 1070, 1, RTNONE));
  ac_light_context* c = context(OV3_LIGHT_SPHERICAL);
  c->mode = 1;
  answer_pick(line);
  answer_pick(box);
  const size_t from = curDoc()->transcript().size();
  ASSERT_EQ(ac_tag_picked_insert(c), 1);
  EXPECT_NE(curDoc()->transcript().find(u"\n" + std::u16string(ac_text(2912)) + u"\n", from), std::u16string::npos);
  EXPECT_TRUE(c->light.core.Flags & AC_LIGHT_TAGGED_BLOCK);
  EXPECT_EQ(c->light.core.Type, OV3_LIGHT_SPHERICAL);
  EXPECT_EQ(p6(c->light.core.Location), "1 2 3");
  EXPECT_EQ(v6(c->light.core.Target), "1 2 2");  // along the insert's Z axis, which a light turns down

  ac_light_context* off = context(OV3_LIGHT_SPHERICAL);
  off->mode = 0;
  answer_pick(box);
  ASSERT_EQ(ac_tag_picked_insert(off), 1);
  ac_light back;
  setup_default_light_params(&back);
  EXPECT_EQ(ac_get_basic_light_info(&back, box), -1);
  // Nobody to answer: the selection is cancelled.
  EXPECT_EQ(ac_tag_picked_insert(off), 0);
  for (auto* x : contexts) ac_free_light_nodes(x);
}

TEST_F(LightEdits, APortalFromABoxIsEightyPercentOfItAndSitsOutsideTheFaceOppositeTheArrow) {
  const double size[3] = {2, 1, 0.2}, at[3] = {10, 0, 0};
  ads_name box;
  insert_box(box, size, at);
  const int before = entity_count();
  // Six flips come back to the first state; the arrow goes with the answer.
  ac_light_context* c = context(OV3_LIGHT_PORTAL);
  c->mode = 1;
  answer_pick(box);
  for (int i = 0; i < 6; ++i) answer_keyword(ac_text(2904));
  answer_keyword(ac_text(2902));
  // As the request runs: inside the guards that keep the view and coordinate system.
  ac_begin_cad_input(1);
  ASSERT_EQ(ac_tag_picked_insert(c), 1);
  ac_end_cad_input(1);
  EXPECT_EQ(ov4::portal_flip_state(), 0);
  EXPECT_EQ(entity_count(), before);
  const _OV3_LIGHT& l = c->light.core;
  // The first state's arrow stands on the insert's frame turned a quarter about its X axis: it
  // points along -Y, so the portal covers the box's side at y = 1, 80% of its 2 x 0.2.
  EXPECT_NEAR(l.Length, 1.6, 1e-9);
  EXPECT_NEAR(l.Width, 0.16, 1e-9);
  EXPECT_EQ(v6(l.AxisZ), "0 -1 0");
  EXPECT_EQ(v6(l.Location), "11 1.05 0.1");
  EXPECT_EQ(l.Type, OV3_LIGHT_PORTAL);
  // A cancelled arrow is taken away, and the question for a block comes back (nobody answers it).
  ac_light_context* d = context(OV3_LIGHT_PORTAL);
  d->mode = 1;
  answer_pick(box);
  EXPECT_EQ(ac_tag_picked_insert(d), 0);
  EXPECT_EQ(entity_count(), before);
  for (auto* x : contexts) ac_free_light_nodes(x);
}

TEST_F(LightEdits, TheMapConeStartsBelowAQuarterTurnAndTakesTheDraggedRadius) {
  // The cone's drawing is found beside the render host's support folder's lights\.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir((std::string(OV4AC_LIGHTS_DIR) + "/..").c_str()), 0);
  InsertsMade made;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  db->addReactor(&made);
  const int before = entity_count();
  resbuf origin{};
  acedGetVar(u"UCSORG", &origin);
  ac_map_cone_request r{u"Drag the cone open.", {0, 0, 4}, {0, 0, 0}, 1.57};
  answer_real(3);  // the circle's radius
  ac_begin_cad_input(1);
  EXPECT_EQ(ac_pick_map_cone(&r), 1);
  ac_end_cad_input(1);
  ASSERT_EQ(made.scales.size(), 1u);
  EXPECT_NEAR(made.scales[0].x, 8 * std::tan(1.5676547340965), 1e-6);
  EXPECT_DOUBLE_EQ(made.scales[0].z, 4);
  EXPECT_DOUBLE_EQ(r.half_angle, std::atan(3.0 / 4));
  EXPECT_EQ(entity_count(), before);  // the cone and the circle are gone
  resbuf after{};
  acedGetVar(u"UCSORG", &after);
  EXPECT_EQ(p6(after.resval.rpoint), p6(origin.resval.rpoint));  // the cone's own system is undone
  // Cancelled: no new angle, and nothing left behind.
  EXPECT_EQ(ac_pick_map_cone(&r), 0);
  EXPECT_DOUBLE_EQ(r.half_angle, std::atan(3.0 / 4));
  EXPECT_EQ(entity_count(), before);
  db->removeReactor(&made);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(LightEdits, AGroupEditScalesOutputsWithinTheirLimitsAndSetsTheChosenKeys) {
  struct Case {
    const char* what;
    int type;
    int distribution;
    double rheostat;  // key 2015, NAN: absent
    double beam;      // key 2071, NAN: absent
    // After the edit (NAN: absent).
    double want_rheostat, want_flux, want_beam, lamp_colour;
    int flags;
    bool material;
  };
  const double kNone = NAN;
  const Case cases[] = {
      {"luminaire", AC_LIGHT_TYPE_LUMINAIRE, 1, 0.8, kNone, 2, kNone, kNone, 3000, 0x20, true},
      {"parallel", OV3_LIGHT_PARALLEL, 1, 0.5, kNone, 1, kNone, kNone, 3000, 0, false},
      {"point", OV3_LIGHT_SPHERICAL, 1, kNone, kNone, kNone, 5100, kNone, 3000, 0, false},
      {"spot", OV3_LIGHT_SPHERICAL, OV3_DISTRIBUTION_SPOT, kNone, kNone, kNone, 5100, 0.26179938779915 * 2, 3000, 0, false},
      {"wide spot", OV3_LIGHT_SPHERICAL, OV3_DISTRIBUTION_SPOT, kNone, 1.0, kNone, 5100, 1.57079632675, 3000, 0, false},
      {"portal", OV3_LIGHT_PORTAL, 1, 0.5, kNone, 0.5, kNone, kNone, kNone, 0, false},
  };
  const double size[3] = {1, 1, 1}, at[3] = {0, 0, 0};
  ac_light_group_edit edit{};
  edit.flags = AC_GROUP_LAMP_COLOUR | AC_GROUP_MATERIAL | AC_GROUP_ON | AC_GROUP_VISIBLE;
  edit.output_factor = 3;
  edit.beam_factor = 2;
  edit.lamp_colour = 3000;
  ac_copy_wstring(u"Brass", edit.material_name, 512);
  ac_copy_wstring(u"METALS", edit.material_library, 260);
  std::vector<ac_light_context*> made;
  for (const Case& c : cases) {
    resbuf* keys = acutBuildList(1070, 2000, 1070, c.type, RTNONE);
    resbuf* t = keys->rbnext;
    if (!std::isnan(c.rheostat)) t = t->rbnext = acutBuildList(1070, 2015, 1040, c.rheostat, RTNONE), t = t->rbnext;
    if (!std::isnan(c.beam)) t = t->rbnext = acutBuildList(1070, 2071, 1040, c.beam, RTNONE), t = t->rbnext;
    ac_light_context* x = context(c.type);
    x->light.core.Distribution = c.distribution;
    insert_box(x->ename, size, at, keys);
    x->next = edit.lights;
    edit.lights = x;
    made.push_back(x);
  }
  ASSERT_EQ(ac_modify_lights(&edit), 1);
  auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-6; };
  for (size_t i = 0; i < made.size(); ++i) {
    const Case& c = cases[i];
    const ads_name& e = made[i]->ename;
    EXPECT_PRED2(same, key_real(e, 2015), c.want_rheostat) << c.what;
    EXPECT_PRED2(same, key_real(e, 2011), c.want_flux) << c.what;
    EXPECT_PRED2(same, key_real(e, 2071), c.want_beam) << c.what;
    EXPECT_PRED2(same, key_real(e, 2030), c.lamp_colour) << c.what;
    EXPECT_PRED2(same, key_real(e, 2002), double(c.flags)) << c.what;  // off; a luminaire stays visible
    resbuf* chain = acdbEntGetX(e, RegappRb());
    WCHAR name[512] = u"";
    int assignment = -1;
    ac_xd_get_wstring(3012, chain, name, u"", 512);
    ac_xd_get_int(3010, chain, &assignment, -1);
    // The luminaire's material is an explicit assignment from now on, so the light reader takes it;
    // the other lights' assignment is left as it was.
    EXPECT_EQ(assignment, c.material ? 3 : -1) << c.what;
    if (c.material) {
      ac_light back{};
      ac_read_light_xdata(&back, chain);
      EXPECT_TRUE(back.core.Flags & 0x200) << c.what;
      EXPECT_EQ(std::u16string(back.LuminaireMaterial), u"Brass") << c.what;
    }
    acutRelRb(chain);
    EXPECT_EQ(std::u16string(name), c.material ? u"Brass" : u"") << c.what;
  }
  ac_free_light_nodes(edit.lights);
  contexts.clear();
}

// The on and visible flags are given one at a time: the one not chosen stays each light's own.
TEST_F(LightEdits, AGroupEditGivesOnlyTheChosenOnOrVisibleFlag) {
  const double size[3] = {1, 1, 1}, at[3] = {0, 0, 0};
  struct Case {
    int chosen, stored_flags, want_flags;
  } cases[] = {
      {AC_GROUP_ON, 0x20, 0x30},       // switched on, stays visible
      {AC_GROUP_ON, 0x00, 0x10},       // switched on, stays hidden
      {AC_GROUP_VISIBLE, 0x00, 0x20},  // shown, stays off
      {AC_GROUP_VISIBLE, 0x10, 0x30},  // shown, stays on
  };
  for (const Case& c : cases) {
    ac_light_group_edit edit{};
    edit.flags = c.chosen;
    edit.on = edit.visible = 1;
    edit.output_factor = edit.beam_factor = 1;
    ac_light_context* x = context(OV3_LIGHT_SPHERICAL);
    x->light.core.Flags = c.stored_flags;
    insert_box(x->ename, size, at, acutBuildList(1070, 2000, 1070, 1, 1070, 2002, 1070, c.stored_flags, RTNONE));
    edit.lights = x;
    ASSERT_EQ(ac_modify_lights(&edit), 1);
    EXPECT_EQ(key_real(x->ename, 2002), double(c.want_flags)) << c.chosen << " " << c.stored_flags;
  }
  for (auto* x : contexts) ac_free_light_nodes(x);
  contexts.clear();
}

// A luminaire whose definition was replaced: its library's model takes the insert's place, and a
// goniometric definition brings its source's shape, rheostat, offset and distribution.
TEST_F(LightEdits, ALuminaireIsWrittenBackWithItsLibrarysModelAndSource) {
  // Libraries are found by name: here in the test's own folder.
  ov_install_new_lib_search([](const WCHAR* pattern, const WCHAR* extension, OV3_LIBFILE_FOUND_FN found, void* user) {
    std::u16string folder = wpath(temp_path("fixtures.llib"));
    folder.erase(folder.find_last_of(u'\\') + 1);
    return ov_file_search_directory(1, folder.c_str(), pattern, extension, found, user);
  });
  const std::u16string library = u"fixtures";
  HANDLE file = ov_lightfile_open(wpath(temp_path("fixtures.llib")).c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  g->vertical_count = g->horizontal_count = 1;
  g->vertical_angles = static_cast<float*>(ov_calloc(1, sizeof(float)));
  g->horizontal_angles = static_cast<float*>(ov_calloc(1, sizeof(float)));
  g->rows = static_cast<float**>(ov_calloc(1, sizeof(float*)));
  g->rows[0] = static_cast<float*>(ov_calloc(1, sizeof(float)));
  g->rows[0][0] = 1;
  g->lumens = 800;
  _OV3_LUMINAIRE lum{};
  lum.model = const_cast<WCHAR*>(u"lt_spot");
  lum.image = lum.material = lum.material_library = const_cast<WCHAR*>(u"");
  lum.scale = 2;
  lum.factors[0] = 0.75f;
  lum.kind = 'G';
  lum.second_kind = 'R';
  lum.light_offset[2] = -0.125;
  lum.sizes[0] = 0.3f;
  lum.sizes[1] = 0.2f;
  lum.distribution = g;
  ASSERT_GT(ov_lightfile_add_record(file, u"Pendant", &lum), 0);
  CloseHandle(file);
  ov_free_goniometry(g);

  const double size[3] = {1, 1, 1}, at[3] = {5, 5, 3};
  ac_light_context* c = context(AC_LIGHT_TYPE_LUMINAIRE);
  insert_box(c->ename, size, at, acutBuildList(1070, 2000, 1070, AC_LIGHT_TYPE_LUMINAIRE, RTNONE));
  ads_name old;
  ads_name_set(c->ename, old);
  c->light.core.Location[0] = c->light.core.Location[1] = 5, c->light.core.Location[2] = 3;
  ac_copy_wstring(library.c_str(), c->light.LuminaireLib, 260);
  ac_copy_wstring(u"Pendant", c->light.LuminaireName, 512);
  c->light.LuminaireChanged = 1;
  const size_t from = curDoc()->transcript().size();
  ASSERT_EQ(edit_luminaire(c), 1);
  const std::u16string said = curDoc()->transcript().substr(from);
  EXPECT_NE(said.find(u"Library Found"), std::u16string::npos);
  EXPECT_NE(said.find(u"Implicit Source"), std::u16string::npos);
  EXPECT_FALSE(ads_name_equal(old, c->ename));
  resbuf* chain = acdbEntGet(old);
  EXPECT_EQ(chain, nullptr);  // the old insert is gone
  acutRelRb(chain);
  chain = acdbEntGet(c->ename);
  EXPECT_EQ(s8(find_rb(chain, 2)->resval.rstring), "lt_spot");
  acutRelRb(chain);
  EXPECT_NEAR(key_real(c->ename, 2016), 0.75, 1e-6);
  EXPECT_NEAR(key_real(c->ename, 2021), 2, 0);
  EXPECT_NEAR(key_real(c->ename, 2070), OV3_DISTRIBUTION_GONIOMETRIC, 0);
  ac_light back;
  setup_default_light_params(&back);
  ASSERT_EQ(ac_get_basic_light_info(&back, c->ename), 2);  // a second source
  EXPECT_EQ(back.core.Distribution, OV3_DISTRIBUTION_GONIOMETRIC);
  ASSERT_NE(back.core.Goniometry, nullptr);
  EXPECT_FLOAT_EQ(back.core.Goniometry->lumens, 800);
  EXPECT_EQ(p6(back.SourceOffset), "0 0 -0.125");
  ov_free_goniometry(back.core.Goniometry);
  for (auto* x : contexts) ac_free_light_nodes(x);
  ov_install_new_lib_search(nullptr);
}

}  // namespace

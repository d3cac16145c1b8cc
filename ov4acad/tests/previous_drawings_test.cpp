// Drawings of the previous generation converted: a drawing written by ezdxf with the old render
// data (previous_drawing.py) converted step by step, the units table and its faults, the
// background's spherical corners, the base block names, the missing-library dialog, the LISP
// preset that passes the step dialog by, and a second conversion saving the same bytes.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "ov3/display.h"
#include "control_window_support.h"
#include "host_strings.h"
#include "lisp_functions.h"
#include "ov3/document.h"
#include "ov3/decal.h"
#include "ov3/material.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"
#include "ov4acad/materials.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/plants.h"
#include "ov4acad/previous_drawings.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"

#include <win32/modules.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

constexpr int kLispCode = 9301;

class PreviousDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ov4::reset_host_parts();
  }
  void TearDown() override {
    // The render windows' thread works on the drawing's render document: it ends before the
    // document does.
    ov4::host_parts().stop_render_windows();
    ov_term_display();
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    strings.release();
    ovw::script_clear();
    ac_free_missing_libraries();
    ov4::conversion_preset() = 0;
    ov4::reset_host_parts();
  }

  // The fixture drawing with key 150 as given ("none" leaves it out), opened with a render
  // document of its own.
  void open(const std::string& units) {
    dxf = temp_path("previous_" + units + ".dxf");
    int status = -1;
    const std::string out = ezdxf_script("previous_drawing.py", dxf + " " + units, &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(dxf).c_str()), Acad::eOk);
    ASSERT_NO_FATAL_FAILURE(render_document());
  }
  // A new drawing with the old application and the settings holder's block.
  void new_drawing() {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ASSERT_EQ(acdbRegApp(u"RT_QZT"), RTNORM);
    ASSERT_NO_FATAL_FAILURE(render_document());
    const double origin[3] = {0, 0, 0};
    for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, u"RT_DEFS$$", 70, 0, 10, origin, RTNONE),
                         acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
      ASSERT_EQ(acdbEntMake(part), RTNORM);
      acutRelRb(part);
    }
  }
  // Another settings holder with the old keyed values given (taken); the last one is read.
  static void holder(resbuf* keyed) {
    const double origin[3] = {0, 0, 0};
    resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"RT_DEFS$$", 10, origin, -3, 1001, u"RT_QZT", RTNONE);
    resbuf* t = ins;
    while (t->rbnext) t = t->rbnext;
    t->rbnext = keyed;
    ASSERT_EQ(acdbEntMake(ins), RTNORM);
    acutRelRb(ins);
  }
  void render_document() {
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ac_read_doc(doc, 0);
  }

  // Runs the steps of the word as the LISP preset does; the names dialog 205 listed (none when
  // it did not show).
  std::vector<std::u16string> convert(int word) {
    ov4::conversion_preset() = word;
    std::vector<std::u16string> listed;
    look_at_missing_libraries(&listed);
    EXPECT_EQ(ac_convert_previous_drawing(nullptr), 0);
    ovw::script_clear();
    return listed;
  }
  static void look_at_missing_libraries(std::vector<std::u16string>* listed) {
    ovw::script_look([listed](HWND dialog) {
      HWND list = GetDlgItem(dialog, 1240);
      const int n = list ? int(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
      for (int i = 0; i < n; ++i) {
        WCHAR text[300] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        listed->push_back(text);
      }
    });
    ovw::script_click(IDOK);
  }

  // The model space's entities of a type ("INSERT" with a block name), in drawing order.
  static std::vector<std::vector<int64_t>> entities(const std::u16string& type, const std::u16string& block = u"") {
    std::vector<std::vector<int64_t>> found;
    ads_name e, next;
    for (int st = acdbEntNext(nullptr, e); st == RTNORM; st = acdbEntNext(e, next), ads_name_set(next, e)) {
      resbuf* chain = acdbEntGet(e);
      const resbuf* t = find_rb(chain, 0);
      const resbuf* b = find_rb(chain, 2);
      if (t && t->resval.rstring == type && (block.empty() || (b && b->resval.rstring == block)))
        found.push_back({e[0], e[1]});
      acutRelRb(chain);
    }
    return found;
  }
  static void name_of(const std::vector<int64_t>& v, ads_name e) { e[0] = v[0], e[1] = v[1]; }

  static resbuf* own_data(const std::vector<int64_t>& v) {
    ads_name e;
    name_of(v, e);
    return acdbEntGetX(e, RegappRb());
  }

  ov4test::HostStrings strings;
  HMODULE resources = nullptr;
  _OV3_DOCUMENT* doc = nullptr;
  std::string dxf;
};

std::string f6(const float* p) {
  const double d[3] = {p[0], p[1], p[2]};
  return p6(d);
}

std::u16string text_key(int key, resbuf* chain) {
  WCHAR buf[300] = {};
  return ac_xd_get_string(key, chain, buf, 300) ? std::u16string(buf) : u"(none)";
}

// ---- Units --------------------------------------------------------------------------------------

TEST_F(PreviousDrawing, TheUnitsFollowKey150AndAValueWithoutAScaleKeepsInches) {
  const struct {
    const char* value;
    double scale;
    int code;
    double factor;
  } rows[] = {
      {"100000", 0.0254, 3, 1},
      {"1000", 2.54, 0, 2.54},
      {"100", 25.4, 0, 25.4},
      {"none", 0.0254, 3, 1},
      // No scale of their own: the old program would have divided by zero.
      {"0", 0.0254, 3, 1},
      {"-5", 0.0254, 3, 1},
  };
  for (const auto& r : rows) {
    ASSERT_NO_FATAL_FAILURE(open(r.value));
    convert(AC_CONVERT_ENVIRONMENT);
    EXPECT_DOUBLE_EQ(doc->scale, r.scale) << r.value;
    EXPECT_DOUBLE_EQ(doc->inverse_scale, 1 / r.scale) << r.value;
    EXPECT_EQ(doc->units, r.code) << r.value;
    EXPECT_DOUBLE_EQ(ac_get_doc_settings(doc)->unit_factor, r.factor) << r.value;
    // The settings are stored: a fresh read of the drawing finds the same units.
    const double kept = doc->scale;
    doc->scale = 1;
    ac_read_doc(doc, 0);
    EXPECT_DOUBLE_EQ(doc->scale, kept) << r.value;
    ov4::clear_documents();
    acDocManagerPtr()->closeDocument(curDoc());
  }
  // Values a drawing file cannot hold, as a program may have stored them.
  ASSERT_NO_FATAL_FAILURE(new_drawing());
  for (double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e-320}) {
    ASSERT_NO_FATAL_FAILURE(holder(acutBuildList(1070, 150, 1040, v, RTNONE)));
    doc->scale = 1;
    EXPECT_EQ(ac_convert_units(), 1);
    EXPECT_DOUBLE_EQ(doc->scale, 0.0254) << v;
    EXPECT_EQ(doc->units, 3) << v;
  }
}

// ---- The fixture converted --------------------------------------------------------------------------

TEST_F(PreviousDrawing, TheFixtureIsConvertedStepByStep) {
  ASSERT_NO_FATAL_FAILURE(open("100000"));
  ASSERT_EQ(host_attach_material_to_layer("GLASS", u"MINE", u"MYLIB"), 1);
  ov4test::ControlWindow window;
  ASSERT_NE(window.open(nullptr), nullptr);
  const std::vector<std::u16string> listed = convert(0x1F);
  EXPECT_EQ(doc->units, 3);
  EXPECT_DOUBLE_EQ(doc->scale, 0.0254);

  // Libraries: each once, in the order first named (the default library by two lines); a layer
  // missing from the drawing names none, and the same library in another case is the same library.
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"OV2_STONES", u"OV2_GLASS", u"OV2_woods", u"OV2_VELMORAD"}));
  EXPECT_EQ(ac_missing_libraries(), nullptr);
  // The progress went through the control window's status field, the plants last.
  EXPECT_EQ(ov4test::status_text().rfind(ac_text(1446), 0), 0u) << s8(ov4test::status_text().c_str());
  window.close();

  // Layer materials: an existing one stays, an empty material name is passed by.
  WCHAR name[600], library[300];
  ASSERT_EQ(host_get_layer_material("WALLS", name, library), 1);
  EXPECT_EQ(std::u16string(name) + u"|" + library, u"BRICK|OV2_STONES");
  ASSERT_EQ(host_get_layer_material("GLASS", name, library), 1);
  EXPECT_EQ(std::u16string(name) + u"|" + library, u"MINE|MYLIB");
  EXPECT_EQ(host_get_layer_material("FLOOR", name, library), 0);

  // Lights.
  struct Light {
    const char16_t* block;
    int type, distribution, flags;
    double radius, length, width, beam, field;
    double location[3], axis_z[3];
  };
  const double pi = 3.14159265358979;
  const Light lights[] = {
      {u"LT_POINT", 1, 1, 0xC0, 0.0254, 1.2, 0.6, pi / 12, pi / 2, {1, 2, 3}, {0, 0, -1}},
      {u"LT_SPOT", 6, 2, 0xD0, 0.0635, 1.2, 0.6, pi / 4, pi / 2, {0, 5, 0}, {0, -1, 0}},
      {u"LT_TSPOT", 6, 2, 0xD0, 0.0635, 1.2, 0.6, std::acos(0.9), pi / 3, {0, 0, 0}, {0, 0, -1}},
      // 10 x 24 x 0.0254 = 6.096, capped for a line; the rectangle keeps it.
      {u"LT_LINE", 3, 1, 0xD0, 0.0127, 1.524, 0.0127, pi / 12, pi / 2, {0, 0, 0}, {0, 0, -1}},
      {u"LT_RECT", 2, 6, 0xD0, 0.0254, 6.096, 0.6096, pi / 12, pi / 2, {0, 0, 0}, {0, 0, -1}},
  };
  for (const Light& want : lights) {
    const auto found = entities(u"INSERT", want.block);
    ASSERT_EQ(found.size(), 1u);
    ads_name e;
    name_of(found[0], e);
    ac_light l;
    ASSERT_EQ(ac_get_basic_light_info(&l, e), 1) << s8(want.block);
    const _OV3_LIGHT& c = l.core;
    EXPECT_EQ(c.Type, want.type) << s8(want.block);
    EXPECT_EQ(c.Distribution, want.distribution) << s8(want.block);
    EXPECT_EQ(c.Flags, want.flags) << s8(want.block);
    EXPECT_NEAR(c.Radius, want.radius, 1e-9) << s8(want.block);
    EXPECT_NEAR(c.Length, want.length, 1e-9) << s8(want.block);
    EXPECT_NEAR(c.Width, want.width, 1e-9) << s8(want.block);
    EXPECT_NEAR(c.Beam, want.beam, 1e-6) << s8(want.block);
    EXPECT_NEAR(c.Field, want.field, 1e-6) << s8(want.block);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(c.Location[i], want.location[i], 1e-9) << s8(want.block);
      EXPECT_NEAR(c.AxisZ[i], want.axis_z[i], 1e-9) << s8(want.block);
    }
  }
  {
    ads_name e;
    name_of(entities(u"INSERT", u"LT_POINT")[0], e);
    ac_light l;
    ac_get_basic_light_info(&l, e);
    EXPECT_EQ(s8(l.core.Name), "Desk lamp");
    EXPECT_EQ(p6(l.core.Target), "4 5 6");
    EXPECT_EQ(l.core.Elec, 60.0f);
    EXPECT_EQ(l.core.Flux, 1020.0f);
    EXPECT_EQ(l.core.Color[1], 0.5f);
    name_of(entities(u"INSERT", u"LT_DIR")[0], e);
    EXPECT_EQ(ac_get_basic_light_info(&l, e), -1);  // left alone
  }

  // Object data: the first line's mapping, material, decal and waves; the second's material; the
  // third's material kept as it was (nothing written).
  const auto lines = entities(u"LINE");
  ASSERT_EQ(lines.size(), 4u);
  resbuf* first = own_data(lines[0]);
  int v = 0;
  double p[3];
  ac_xd_get_int(OV4_KEY_OBJ_MAPPING_TYPE, first, &v, 0);
  EXPECT_EQ(v, 1);
  ac_xd_get_point(OV4_KEY_OBJ_MAPPING_OFFSET, first, p, nullptr);
  EXPECT_EQ(p6(p), "1 1 0");
  ac_xd_get_point(OV4_KEY_OBJ_MAPPING_Z_AXIS, first, p, nullptr);
  EXPECT_EQ(p6(p), "1 0 0");  // (0, 1, 0) x (0, 0, 1)
  ac_xd_get_point(OV4_KEY_OBJ_MAPPING_X_AXIS, first, p, nullptr);
  EXPECT_EQ(p6(p), "0 1 0");
  ac_xd_get_int(OV4_KEY_OBJ_MATERIAL_ASSIGNMENT, first, &v, 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(text_key(OV4_KEY_OBJ_MATERIAL_NAME, first), u"OAK");
  EXPECT_EQ(text_key(OV4_KEY_OBJ_MATERIAL_LIBRARY, first), u"OV2_woods");
  _OV3_DECAL* d = ac_read_decal_list(first, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(s8(d->image_map->file_name), "sign.tga");
  EXPECT_FLOAT_EQ(d->Strength, 0.8f);
  EXPECT_FLOAT_EQ(d->kt, 0.5f);
  EXPECT_FLOAT_EQ(d->Bump, 0.2f);
  EXPECT_EQ(p6(d->origin), "2 0 0");
  EXPECT_EQ(p6(d->width_point), "5 0 0");
  EXPECT_EQ(p6(d->height_point), "2 -5 0");  // cylindrical: along the normal by the height
  EXPECT_EQ(d->projection, OV3_DECAL_CYLINDRICAL);
  EXPECT_EQ(d->flags, 1 | OV3_DECAL_INSIDE);
  EXPECT_DOUBLE_EQ(d->azimuth_stop, 0.2);
  EXPECT_DOUBLE_EQ(d->altitude_start, 0.3);
  EXPECT_DOUBLE_EQ(d->radius, 6);
  EXPECT_EQ(d->image_map->mask->type, 1);
  EXPECT_FLOAT_EQ(d->image_map->mask->range, 0.2f);
  EXPECT_EQ(f6(d->image_map->mask->key_color), "1 0 0");  // red
  ov_free_decal_list(d, 1);
  ac_wave* w = ac_read_wave_list(first, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->next, nullptr);
  EXPECT_EQ(s8(w->name), s8(ac_text(3612)));
  EXPECT_EQ(p6(w->location), "1 2 3");
  EXPECT_FLOAT_EQ(w->amplitude, 0.5f);
  EXPECT_DOUBLE_EQ(w->wavelength, 10 * 0.0254);
  EXPECT_FLOAT_EQ(w->damping, 0.75f);
  EXPECT_FLOAT_EQ(w->phase, 1.5f);
  EXPECT_FLOAT_EQ(w->next->amplitude, 1.0f);  // held to 0..1
  EXPECT_FLOAT_EQ(w->next->damping, 0.0f);
  ac_free_wave_list(w);
  acutRelRb(first);
  resbuf* second = own_data(lines[1]);
  EXPECT_EQ(text_key(OV4_KEY_OBJ_MATERIAL_LIBRARY, second), u"OV2_WOODS");
  acutRelRb(second);
  resbuf* third = own_data(lines[2]);
  EXPECT_EQ(find_rb(third, -3), nullptr);
  acutRelRb(third);
  // The line inside a block inside a block.
  {
    resbuf* block = acdbTblSearch(u"BLOCK", u"INNER", 0);
    const resbuf* e = find_rb(block, -2);
    ASSERT_NE(e, nullptr);
    resbuf* data = acdbEntGetX(e->resval.rlname, RegappRb());
    EXPECT_EQ(text_key(OV4_KEY_OBJ_MATERIAL_NAME, data), u"STEEL");
    EXPECT_EQ(text_key(OV4_KEY_OBJ_MATERIAL_LIBRARY, data), u"OV2_VELMORAD");
    acutRelRb(data);
    acutRelRb(block);
  }

  // Environment.
  const _OV3_ENVIRONMENT& env = doc->environment;
  EXPECT_EQ(env.color_mode & 0x3, 0x2);
  float c[3] = {0.5f, 0.25f, 1.0f};
  ov_degamma_color(c);
  EXPECT_EQ(f6(env.color), f6(c));
  EXPECT_EQ(p6(env.gradient_angles), "0.7 0.1 -0.5");
  EXPECT_EQ(doc->env_flags & 0x9, 0x9);
  EXPECT_EQ(s8(env.image_file), "C:\\old\\sky.tga");
  EXPECT_FLOAT_EQ(env.image_opacity, 0.4f);
  EXPECT_EQ(env.image_flags & 0x7, 0x2);
  EXPECT_EQ(env.image_projection, 2);
  EXPECT_NEAR(env.spherical_angles[0], 3.0, 1e-6);
  EXPECT_NEAR(env.spherical_angles[1], 2.0, 1e-6);
  EXPECT_NEAR(env.spherical_angles[2], -0.1416, 1e-4);
  EXPECT_NEAR(env.spherical_angles[3], 6.283185307 / 4, 1e-6);  // 558 parts of a turn
  EXPECT_DOUBLE_EQ(doc->ground_height, -1.25);
  EXPECT_EQ(s8(doc->ground_library), "OV2_ground");
  EXPECT_EQ(s8(doc->ground_material), "GRASS");

  // Plants: the one in model space and the one inside a block.
  const auto trees = entities(u"INSERT", u"TREE");
  ASSERT_EQ(trees.size(), 1u);
  resbuf* tree = own_data(trees[0]);
  ac_plant_instance pl{};
  ASSERT_EQ(ac_get_plant_info(&pl, tree), 1);
  acutRelRb(tree);
  EXPECT_EQ(s8(pl.plant_name), "Red Maple");
  EXPECT_EQ(s8(pl.library), "OV2_trees");
  EXPECT_EQ(pl.flags, AC_PLANT_TAGGED_BLOCK);
  EXPECT_DOUBLE_EQ(pl.diameter, 120 * 0.0254);
  EXPECT_EQ(pl.tile_type, 4);
  EXPECT_EQ(p6(pl.points[1]), "0 2 0");
  EXPECT_EQ(p6(pl.points[2]), "-3 2 0");
  EXPECT_EQ(p6(pl.points[3]), "-3 0 0");
  {
    resbuf* block = acdbTblSearch(u"BLOCK", u"OUTER", 0);
    const resbuf* e = find_rb(block, -2);
    ASSERT_NE(e, nullptr);
    ads_name at;
    ASSERT_EQ(acdbEntNext(e->resval.rlname, at), RTNORM);  // the tree after the insert of INNER
    resbuf* data = acdbEntGetX(at, RegappRb());
    ac_plant_instance inner{};
    EXPECT_EQ(ac_get_plant_info(&inner, data), 1);
    EXPECT_EQ(s8(inner.plant_name), "Birch");
    EXPECT_EQ(inner.tile_type, 3);
    EXPECT_DOUBLE_EQ(inner.diameter, 0.1524);
    EXPECT_EQ(p6(inner.points[3]), "0 0 0");  // kind 3 has three corners
    acutRelRb(data);
    acutRelRb(block);
  }
}

// The old data stays, so converting again writes the same values: the drawing saves to the same
// bytes.
TEST_F(PreviousDrawing, ASecondConversionSavesTheSameBytes) {
  ASSERT_NO_FATAL_FAILURE(open("1000"));
  const std::string saved = temp_path("converted.dwg");
  convert(0x1F);
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(saved).c_str()), Acad::eOk);
  const std::string once = read_file(saved);
  ASSERT_FALSE(once.empty());
  convert(0x1F);
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(saved).c_str()), Acad::eOk);
  EXPECT_TRUE(read_file(saved) == once);
}

// (OV3_OV2CONVERT 3) runs the layer and light steps without the step dialog; the dialog shown is
// the missing libraries' only.
TEST_F(PreviousDrawing, TheLispPresetPassesTheStepDialogBy) {
  ASSERT_NO_FATAL_FAILURE(open("100000"));
  ASSERT_EQ(acedDefun(u"OV3_OV2CONVERT", kLispCode), RTNORM);
  ASSERT_EQ(acedRegFunc(ov4::ads_ov3_ov2convert, kLispCode), RTNORM);
  std::vector<std::u16string> listed;
  // The dialog loop first asks for the drawing's units, which it has not chosen yet.
  ovw::script_click(IDOK);
  look_at_missing_libraries(&listed);
  // The conversion runs from the control window, which takes input again afterwards.
  ov4test::ControlWindow window;
  HWND control = window.open(nullptr);
  ASSERT_NE(control, nullptr);
  resbuf* r = nullptr;
  acedEvaluateLisp(u"(OV3_OV2CONVERT 3)", r);
  acutRelRb(r);
  acedRegFunc(nullptr, kLispCode);
  EXPECT_TRUE(IsWindowEnabled(control));
  EXPECT_EQ(ov4test::status_text().rfind(ac_text(1442), 0), 0u) << s8(ov4test::status_text().c_str());
  window.close();
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"OV2_STONES", u"OV2_GLASS"}));
  EXPECT_EQ(ov4::conversion_preset(), 0);
  WCHAR name[600], library[300];
  EXPECT_EQ(host_get_layer_material("WALLS", name, library), 1);
  ads_name e;
  name_of(entities(u"INSERT", u"LT_LINE")[0], e);
  ac_light l;
  EXPECT_EQ(ac_get_basic_light_info(&l, e), 1);
  name_of(entities(u"LINE")[0], e);
  resbuf* data = acdbEntGetX(e, RegappRb());
  EXPECT_EQ(find_rb(data, -3), nullptr);  // object data was not chosen
  acutRelRb(data);
}

// Without a preset the step dialog chooses: its boxes make the word, Cancel runs nothing.
TEST_F(PreviousDrawing, TheStepDialogChoosesTheSteps) {
  ASSERT_NO_FATAL_FAILURE(open("1000"));
  const double scale = doc->scale;
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_convert_previous_drawing(nullptr), 0);
  EXPECT_EQ(doc->scale, scale);  // not even the units step ran
  ovw::script_click(1450);  // lights only
  ovw::script_click(IDOK);
  std::vector<std::u16string> listed;
  look_at_missing_libraries(&listed);
  EXPECT_EQ(ac_convert_previous_drawing(nullptr), 1);
  EXPECT_DOUBLE_EQ(doc->scale, 2.54);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(ovw::script_pending(), 2u);  // no library was missing: dialog 205 did not show
  ads_name e;
  name_of(entities(u"INSERT", u"LT_RECT")[0], e);
  ac_light l;
  ASSERT_EQ(ac_get_basic_light_info(&l, e), 1);
  EXPECT_NEAR(l.core.Length, 10 * 24 * 2.54, 1e-9);
  WCHAR name[600], library[300];
  EXPECT_EQ(host_get_layer_material("WALLS", name, library), 0);
}

// ---- Spherical corners ------------------------------------------------------------------------------

// The centre angle folds into -pi..pi by a whole turn (the image's centre stays where it was); the
// span is the corners' difference, or a turn in n parts for a repeated image.
TEST_F(PreviousDrawing, TheSphericalCornersGiveTheCentreAndTheSpan) {
  ASSERT_NO_FATAL_FAILURE(new_drawing());
  const struct {
    double a0, a1;
    int selector;
    double centre, span;
  } rows[] = {
      {5.5, 0.5, 0x1, -0.1416, 0.5 - (5.5 - 6.283185307)},
      {3.5, 4.0, 0x1, -2.5332, 0.5},
      {1.0, 2.0, 0x1, 1.5, 1.0},
      {20.0, 0.5, 0x1, (20 - 4 * 6.283185307 + 0.5) / 2, 0.5 - (20 - 4 * 6.283185307)},  // four turns
      {1.0, 2.0, 0x21, 1.5, 6.283185307 / 3},
  };
  for (const auto& r : rows) {
    const double c0[3] = {r.a0, 7, 0}, c1[3] = {r.a1, 9, 0};
    ASSERT_NO_FATAL_FAILURE(holder(acutBuildList(1070, 501, 1070, r.selector, 1070, 553, 1010, c0, 1070, 554, 1010,
                                                 c1, 1070, 558, 1070, 3, RTNONE)));
    ASSERT_EQ(ac_convert_environment(), 1);
    const float* a = doc->environment.spherical_angles;
    EXPECT_NEAR(a[0], 9, 1e-6);
    EXPECT_NEAR(a[1], 7, 1e-6);
    EXPECT_NEAR(a[2], r.centre, 1e-4) << r.a0 << " " << r.a1;
    EXPECT_NEAR(a[3], r.span, 1e-5) << r.a0 << " " << r.a1;
  }
}

// ---- Base block names -----------------------------------------------------------------------------

TEST(PreviousDrawingNames, BaseBlockNamesDropBindingPrefixes) {
  const struct {
    const char16_t* name;
    const char* base;
  } rows[] = {
      {u"RT_DEFS$$", ""},       {u"PLAN$0$LT_SPOT", "LT_SPOT"}, {u"PLAN|LT_LINE", "LT_LINE"},
      {u"$LT_RECT", "$LT_RECT"}, {u"A$$$B", "B"},                {u"LT_POINT", "LT_POINT"},
      {u"X|Y$0$Z", "Z"},          {u"", ""},                      {u"AB$$$", ""},
  };
  for (const auto& r : rows) {
    char out[64];
    ac_base_block_name(r.name, out, sizeof out);
    EXPECT_EQ(std::string(out), r.base) << s8(r.name);
  }
  char small[4];
  ac_base_block_name(u"PLAN$0$LT_SPOT", small, sizeof small);
  EXPECT_EQ(std::string(small), "LT_");
}

}  // namespace

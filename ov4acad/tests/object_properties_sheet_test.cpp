// The object properties sheet as a person uses it on entities of the drawing: switches that differ
// across a selection, solids, the mixed radios, one entity written in full, the meshing, mapping
// and self-luminance pages' values, the picks, the material browser's long answers, dialog 8 on a
// selection, and the pages' pictures.
#include "acad_test_util.h"
#include "aced.h"
#include "acdocman.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov3/geometry_utils.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/object_properties_sheet.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"

#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"

#include <win32/prsht.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace acadtest;

INT_PTR CALLBACK ac_decals_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) __attribute__((weak));

namespace {

HWND current_page(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageW(GetAncestor(sheet, GA_ROOT), PSM_GETCURRENTPAGEHWND, 0, 0));
}

std::u16string text_of(HWND page, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(page, id, text, 256);
  return text;
}

LRESULT selected(HWND page, int id) { return SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }

bool visible(HWND page, int id) { return IsWindowVisible(GetDlgItem(page, id)) != FALSE; }

void cad_point(double x, double y, double z) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Point;
  a.v[0] = x, a.v[1] = y, a.v[2] = z;
  ovw::script_cad_answer(a);
}

enum Page { kMain = 0, kMeshing = 1, kMapping = 2, kLuminance = 3 };

class ObjectPropertiesSheet : public ::testing::Test {
 protected:
  // As in a session, the core's string table is there before any dialog: the dialog font, made at
  // the process's first re-texting, comes from it.
  static void SetUpTestSuite() { use_core_resources(); }
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    ASSERT_TRUE(strings.load());
    ov4::reset_host_parts();
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    // Offsets are shown and read in the drawing's units by the render host.
    ov_host.host_format_io = host_format_io;
  }
  void TearDown() override {
    ov_host.host_format_io = nullptr;
    ovw::script_clear();
    ac_install_material_browser(nullptr);
    ov4::reset_host_parts();
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    strings.release();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }

  // A line whose properties are its defaults changed by `change`, written as one entity's are.
  void line(ads_name e, const std::function<void(ac_object_properties&)>& change = nullptr) {
    static const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"Walls", 10, a, 11, b, 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    acdbEntLast(e);
    if (!change) return;
    ac_object_properties p{};
    resbuf* data = acdbEntGetX(e, RegappRb());
    get_object_properties(&p, e, data, nullptr);
    acutRelRb(data);
    change(p);
    p.clear_mask = 0xffffffffu;
    p.meshing_write_mask = 0x6;
    p.material_changed = p.self_lum_changed = 1;
    ASSERT_EQ(host_set_object_properties(&p, e), 1);
    ac_free_wave_list(p.waves);
  }
  void solid(ads_name e) {
    AcDbEntity* s = AcDbEntity::cast(AcDb3dSolid::desc()->create());
    ASSERT_EQ(ac_append_to_model_space(s), 1);
    acdbEntLast(e);
  }
  void select(std::initializer_list<const int64_t*> entities) {
    ss[0] = ss[1] = 0;
    for (const int64_t* e : entities) ASSERT_EQ(acedSSAdd(e, ss[0] ? ss : nullptr, ss), RTNORM);
  }
  // Runs the sheet on the selection with what was scripted; its result.
  INT_PTR run() { return ac_object_properties_sheet(nullptr, ss); }
  // Turns to a page (self-luminance after the decals page where the build has it), then looks at
  // it.
  static void on_page(Page page) {
    ovw::script_choose_index(IDC_PROPSHEET_TAB, page == kLuminance && ac_decals_page_proc ? page + 1 : page);
  }
  static void look_at(Page page, std::function<void(HWND page)> look) {
    on_page(page);
    ovw::script_look([look](HWND sheet) { look(current_page(sheet)); });
  }

  ac_object_properties read(const ads_name e) {
    ac_object_properties p{};
    p.several_objects = 1;  // no lists
    resbuf* data = acdbEntGetX(e, RegappRb());
    get_object_properties(&p, e, data, nullptr);
    acutRelRb(data);
    return p;
  }
  int stored_int(const ads_name e, int key) {
    resbuf* data = acdbEntGetX(e, RegappRb());
    int v = -999;
    ac_xd_get_int(key, data, &v, -999);
    acutRelRb(data);
    return v;
  }
  bool stored(const ads_name e, int key) {
    resbuf* data = acdbEntGetX(e, RegappRb());
    const bool found = ac_xd_find_item(key, data) || ac_xd_find_group(key, data);
    acutRelRb(data);
    return found;
  }

  ov4test::HostStrings strings;
  HMODULE resources = nullptr;
  ads_name ss = {0, 0};
};

// Flags 0x21, 0x1, 0x21: box 1102 shows its third state; left there each keeps its own, checked
// it is set on all, unchecked cleared on all; Cancel writes nothing.
TEST_F(ObjectPropertiesSheet, ASwitchThatDiffersKeepsSetsOrClearsItOnEveryEntity) {
  struct Case {
    const char* name;
    int clicks;  // the third state, then unchecked, then checked
    bool ok;
    unsigned expected[3];
  };
  const Case cases[] = {
      {"left mixed", 0, true, {0x21, 0x1, 0x21}},
      {"unchecked", 1, true, {0x1, 0x1, 0x1}},
      {"checked", 2, true, {0x21, 0x21, 0x21}},
      {"cancelled", 2, false, {0x21, 0x1, 0x21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ads_name e[3];
    for (int i = 0; i < 3; ++i) line(e[i], [i](ac_object_properties& p) { p.flags = i == 1 ? 0x1 : 0x21; });
    select({e[0], e[1], e[2]});
    LRESULT shown = -1;
    ovw::script_look([&](HWND sheet) { shown = SendDlgItemMessageW(current_page(sheet), 1102, BM_GETCHECK, 0, 0); });
    for (int k = 0; k < c.clicks; ++k) ovw::script_click(1102);
    ovw::script_click(c.ok ? IDOK : IDCANCEL);
    EXPECT_EQ(run() > 0, c.ok);
    EXPECT_EQ(shown, BST_INDETERMINATE);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(unsigned(stored_int(e[i], 3000)), c.expected[i]) << i;
    acedSSFree(ss);
  }
}

// The mixed radios of break angle and circle resolution leave each entity's values; the mixed
// transparency, material and mapping entries likewise.
TEST_F(ObjectPropertiesSheet, MixedEntriesLeaveEachEntitysOwnValues) {
  ads_name a, b;
  line(a, [](ac_object_properties& p) {
    p.break_angle = 0.5, p.circle_resolution = 12, p.flags = 0x1, p.mapping.mapping_type = 1;
  });
  line(b, [](ac_object_properties& p) {
    p.break_angle = 0.25, p.circle_resolution = 40, p.flags = 0x4, p.mapping.mapping_type = 2;
  });
  select({a, b});
  bool angle_mixed = false, resolution_mixed = false, angle_edit_shown = true;
  look_at(kMeshing, [&](HWND page) {
    angle_mixed = IsDlgButtonChecked(page, 1532) == BST_CHECKED;
    resolution_mixed = IsDlgButtonChecked(page, 1531) == BST_CHECKED;
    angle_edit_shown = visible(page, 1268);
  });
  // Away and back again: the radios chosen anew.
  ovw::script_click(1196);
  ovw::script_click(1532);
  ovw::script_click(1527);
  ovw::script_click(1531);
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(angle_mixed);
  EXPECT_TRUE(resolution_mixed);
  EXPECT_FALSE(angle_edit_shown);
  const ac_object_properties pa = read(a), pb = read(b);
  EXPECT_EQ(pa.break_angle, 0.5);
  EXPECT_EQ(pb.break_angle, 0.25);
  EXPECT_EQ(pa.circle_resolution, 12);
  EXPECT_EQ(pb.circle_resolution, 40);
  EXPECT_EQ(pa.flags, 0x1u);
  EXPECT_EQ(pb.flags, 0x4u);
  EXPECT_EQ(pa.mapping.mapping_type, 1);
  EXPECT_EQ(pb.mapping.mapping_type, 2);
  acedSSFree(ss);
}

// A 3D solid alone: the surface controls are off and it is stored solid without 0x4 and 0x2; and
// one entity has every group written at OK, unchanged values included.
TEST_F(ObjectPropertiesSheet, ASolidIsForcedSolidAndOneEntityGetsEveryGroup) {
  ads_name s;
  solid(s);
  {
    ac_object_properties p = read(s);
    p.flags = 0x6;
    p.clear_mask = 0xffffffffu;
    ASSERT_EQ(host_set_object_properties(&p, s), 1);
  }
  select({s});
  bool enabled[3] = {true, true, true};
  ovw::script_look([&](HWND sheet) {
    static const int ids[3] = {1179, 1279, 1106};
    for (int i = 0; i < 3; ++i) enabled[i] = IsWindowEnabled(GetDlgItem(current_page(sheet), ids[i]));
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  for (bool on : enabled) EXPECT_FALSE(on);
  EXPECT_EQ(stored_int(s, 3000), 0x1);
  for (int key : {3010, 3011, 3012, 3021, 3023, 3024, 3028, 3040, 3041, 3042, 3050, 3051, 3052, 3053, 3054, 3055, 3056})
    EXPECT_TRUE(stored(s, key)) << key;
  acedSSFree(ss);
}

// The meshing page: 45 degrees stores its cosine; the resolution is held to 4..10000 and custom
// after default brings back the last one typed; a stored fine mesh opens on its radio.
TEST_F(ObjectPropertiesSheet, MeshingValuesAsTyped) {
  struct Case {
    const char16_t* typed;
    int stored;
  };
  for (const Case& c : {Case{u"3", 4}, Case{u"20000", 10000}, Case{u"24", 24}}) {
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    ads_name e;
    line(e, [](ac_object_properties& p) { p.meshing[2] = 0.25, p.meshing[1] = 0.00049; });
    select({e});
    bool fine = false;
    look_at(kMeshing, [&](HWND page) { fine = IsDlgButtonChecked(page, 1193) == BST_CHECKED; });
    ovw::script_click(1196);
    ovw::script_type(1268, u"45");
    ovw::script_click(1527);
    ovw::script_type(1528, c.typed);
    ovw::script_type(1268, u"45");  // the resolution edit loses the focus
    ovw::script_click(1246);
    ovw::script_click(1527);
    ovw::script_click(IDOK);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(fine);
    const ac_object_properties p = read(e);
    EXPECT_DOUBLE_EQ(p.break_angle, std::cos(0.785398163375));
    EXPECT_EQ(p.circle_resolution, c.stored);
    EXPECT_EQ(p.meshing[2], 0.25);
    EXPECT_EQ(p.meshing[1], 0.00049);
    acedSSFree(ss);
  }
}

// The mapping page: type 0 hides the placement; the plane entry follows the axis; scales not above
// zero become 0.000001; three picked points give an axis, offset and rotation from which the
// x axis comes back.
TEST_F(ObjectPropertiesSheet, MappingPlacementPlanesScalesAndThreePoints) {
  struct Axis {
    double z[3];
    LRESULT entry;
  };
  for (const Axis& c : {Axis{{0, 0, 1}, 0}, Axis{{0, 1, 0}, 1}, Axis{{1, 0, 0}, 2}, Axis{{0.6, 0.8, 0}, 3}}) {
    ads_name e;
    line(e, [&](ac_object_properties& p) {
      p.mapping.mapping_type = 1;
      std::memcpy(p.mapping.z_axis, c.z, sizeof c.z);
    });
    select({e});
    LRESULT entry = -1;
    look_at(kMapping, [&](HWND page) { entry = selected(page, 1354); });
    ovw::script_click(IDCANCEL);
    run();
    EXPECT_EQ(entry, c.entry) << c.z[0] << " " << c.z[1];
    acedSSFree(ss);
  }

  ads_name e;
  line(e);
  select({e});
  int shown_with_none = 0;
  look_at(kMapping, [&](HWND page) {
    static const int ids[] = {1352, 1354, 1356, 1355, 1009, 1011, 1353, 1358, 1357, 1359, 1360, 1361, 1362, 1363,
                              1364, 1374, 1029, 1375, 1030, 1376, 1031, 1351, 1365, 1366, 1367, 1368, 1469};
    for (int id : ids) shown_with_none += visible(page, id);
  });
  ovw::script_choose_index(1179, 1);
  ovw::script_click(1351);  // unlocked: each scale on its own
  ovw::script_type(1029, u"0");
  ovw::script_type(1030, u"-2");
  ovw::script_type(1031, u"3");
  ovw::script_type(1029, u"0");  // the last edit loses the focus
  cad_point(1, 1, 0);
  cad_point(1, 2, 1);
  cad_point(3, 3, 0);
  ovw::script_click(1469);
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(shown_with_none, 0);
  ac_object_properties p = read(e);
  EXPECT_EQ(p.mapping.mapping_type, 1);
  EXPECT_EQ(p.mapping.scale[0], 0.000001f);
  EXPECT_EQ(p.mapping.scale[1], 0.000001f);
  EXPECT_EQ(p.mapping.scale[2], 3.0f);
  EXPECT_EQ(p6(p.mapping.offset), "1 1 0");
  // x from the first to the third point; z = (third - first) x (second - first), normalized.
  const double r2 = 1 / std::sqrt(2.0), r3 = 1 / std::sqrt(3.0);
  const double picked_x[3] = {r2, r2, 0}, z[3] = {r3, -r3, r3};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.mapping.z_axis[i], z[i], 1e-12) << i;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.mapping.x_axis[i], picked_x[i], 1e-12) << i;
  p.mapping.x_axis[0] = p.mapping.x_axis[1] = p.mapping.x_axis[2] = 0;
  ASSERT_EQ(host_adjust_mapping_x_axis(&p), 1);
  // The rotation is kept as a float: the x axis comes back to its precision.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.mapping.x_axis[i], picked_x[i], 1e-6) << i;
  acedSSFree(ss);
}

// Self-luminance of type 1 shows the glow's luminance.
TEST_F(ObjectPropertiesSheet, SelfLuminanceShowsTheGlowInCandelaPerSquareMetre) {
  struct Case {
    float value;
    const char16_t* shown;
  };
  for (const Case& c : {Case{0, u"0 cd/m2"}, Case{0.5f, u"172.21 cd/m2"}, Case{1, u"30000 cd/m2"}}) {
    ads_name e;
    line(e, [&](ac_object_properties& p) { p.self_lum_type = 1, p.self_lum_value = c.value; });
    select({e});
    std::u16string shown;
    bool swatch = false;
    look_at(kLuminance, [&](HWND page) {
      shown = text_of(page, 1280);
      swatch = visible(page, 1275);
    });
    ovw::script_choose_index(1271, 2);  // type 2: no text, no swatch
    std::u16string after;
    ovw::script_look([&](HWND sheet) { after = text_of(current_page(sheet), 1280); });
    ovw::script_click(IDOK);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(swatch);
    EXPECT_EQ(after, u"");
    EXPECT_EQ(read(e).self_lum_type, 2);
    acedSSFree(ss);
  }
}

// A browser that answers more than the record's fields hold: what is stored is cut to 255.
TEST_F(ObjectPropertiesSheet, TheMaterialBrowsersLongAnswerIsCutToTheFields) {
  ac_install_material_browser([](WCHAR* name, WCHAR* library, HWND) {
    for (int i = 0; i < 600; ++i) name[i] = u'n', library[i] = u'l';
    name[600] = library[600] = 0;
    return 1;
  });
  ads_name e;
  line(e);
  select({e});
  ovw::script_choose_index(1249, 1);  // by entity, no name yet: the browser opens
  std::u16string shown;
  ovw::script_look([&](HWND sheet) { shown = text_of(current_page(sheet), 1257); });
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  const ac_object_properties p = read(e);
  EXPECT_EQ(p.material_assignment, OV4_MATERIAL_EXPLICIT);
  EXPECT_EQ(std::u16string(p.material_name), std::u16string(255, u'n'));
  EXPECT_EQ(std::u16string(p.material_library), std::u16string(255, u'l'));
  EXPECT_EQ(shown.substr(0, 3), u"lll");
  acedSSFree(ss);
}

// Dialog 8 selects with the user first; an empty selection opens nothing, a wave read with the
// entity goes when the sheet ends.
TEST_F(ObjectPropertiesSheet, DialogEightOpensTheSheetOnTheUsersSelection) {
  ads_name e;
  line(e, [](ac_object_properties& p) {
    p.flags = 0x20;
    p.waves = ac_new_wave();
  });
  ovw::CadAnswer pick;
  pick.kind = ovw::CadAnswer::Pick;
  pick.text = utf8_to_utf16(handle_of(e));
  ovw::script_cad_answer(pick);
  ovw::script_cad_answer(ovw::CadAnswer{});  // the selection ends
  ovw::script_click(1102);
  ovw::script_click(IDOK);
  EXPECT_EQ(ov4::host_parts().loop_dialog(8, nullptr), 1);
  EXPECT_EQ(stored_int(e, 3000), 0);
  EXPECT_TRUE(stored(e, 3110));
  // Nothing selected: no sheet.
  ovw::script_cad_answer(ovw::CadAnswer{});
  ovw::script_click(1102);
  EXPECT_EQ(ov4::host_parts().loop_dialog(8, nullptr), IDCANCEL);
  ovw::script_clear();
  // Other numbers go on.
  EXPECT_EQ(ov4::host_parts().loop_dialog(77, nullptr), IDCANCEL);
}

TEST_F(ObjectPropertiesSheet, PagesShowTheirTextsUnclipped) {
  // The core's string table (loaded for the suite) gives the texts of the core's controls on the
  // pages (the mapping's reference plane).
  ads_name e;
  line(e, [](ac_object_properties& p) {
    p.mapping.mapping_type = 1;
    p.self_lum_type = 1;
    p.material_assignment = OV4_MATERIAL_EXPLICIT;
  });
  select({e});
  const char* names[] = {"main", "meshing", "mapping", "self_luminance"};
  int looked[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (i == kMeshing) {
      on_page(kMeshing);
      ovw::script_click(1196);
      ovw::script_click(1527);
    }
    look_at(Page(i), [&, i](HWND page) {
      const std::string png = temp_path(std::string("object_properties_") + names[i] + ".png");
      looked[i] = check_dialog_look(page, png);
      std::fprintf(stderr, "page picture: %s\n", png.c_str());
    });
  }
  ovw::script_click(IDCANCEL);
  run();
  EXPECT_GT(looked[kMain], 12);
  EXPECT_GT(looked[kMeshing], 14);
  EXPECT_GT(looked[kMapping], 12);
  EXPECT_GT(looked[kLuminance], 3);
  acedSSFree(ss);
}

}  // namespace

// What tagged inserts become while the face file is read: plants and content objects through
// their renderers, and lights: placement and per-axis scales,
// light scale, light folders (switched off, dimmed, with a luminaire's second source), zone
// dimmers and the lighting-zone function, daylight portals by pass, dome markers and damaged
// photometric data.
#include "acad_test_util.h"
#include "acdocman.h"
#include "host_parts.h"
#include "host_strings.h"
#include "light_drawing.h"
#include "translate_pass.h"
#include "aced.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov4acad/binary_data.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/face_file.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/insert_objects.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/lights.h"
#include "ov4acad/model_load.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/xdata.h"
#include "ov4acad/zones.h"

#include <win32/text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace acadtest;
using ov4test::new_zone;

namespace {

const double kOrigin[3] = {0, 0, 0};
constexpr double kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

int count(const _OV3_LIGHT* chain) {
  int n = 0;
  for (; chain; chain = chain->Next) ++n;
  return n;
}

class InsertObjects : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ac_set_toolkit_request(1);
    top(1);
  }
  void TearDown() override {
    while (open.size()) {
      ac_close_insert(open.back());
      open.pop_back();
    }
    acutRelRb(ctx.entity_data);  // a refused or dome insert leaves its data with its parent
    ac_set_lights_pass(0);
    install_host_entity_validator(nullptr);
    install_host_apply_lighting_zone(nullptr);
    ac_install_insert_renderers(nullptr, nullptr);
    ac_free_module_zones();
    ac_module_zones()->flags = 0;
    ac_set_toolkit_request(0);
    LightDrawing::TearDown();
  }
  // The top of the lights pass at document scale s.
  void top(double s) {
    if (ctx.document) {
      acutRelRb(ctx.entity_data);
      ctx.entity_data = nullptr;
    }
    ASSERT_NO_FATAL_FAILURE(ov4test::start_pass(doc, ctx, s, 1));
    ac_set_lights_pass(1);
  }
  // A light with the given kind and flux, switched on and shown.
  static ac_light light(int type = OV3_LIGHT_SPHERICAL, float flux = 1000) {
    ac_light l;
    setup_default_light_params(&l);
    l.core.Type = type;
    l.core.Flags = OV3_LIGHT_ON | OV3_LIGHT_VISIBLE;
    l.core.BrightnessType = 2;
    l.core.Flux = flux;
    l.core.Elec = 100;
    return l;
  }
  // An insert of block `block` (made once, a line) at `at` with x scale sx, tagged and carrying the light.
  void insert(ads_name e, const ac_light* l, const WCHAR* block = u"LAMP", double sx = 1, const double* at = kOrigin) {
    ASSERT_NO_FATAL_FAILURE(define_block(block));
    resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, block, 10, at, 41, sx, 42, 1.0, 43, 1.0, RTNONE);
    ASSERT_EQ(acdbEntMake(i), RTNORM);
    acutRelRb(i);
    ASSERT_EQ(acdbEntLast(e), RTNORM);
    if (!l) return;
    ASSERT_EQ(tag_insert_as_light(e), 1);
    resbuf* chain = acdbEntGetX(e, RegappRb());
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(store_basic_light_info(l, chain), 1);
    ASSERT_EQ(acdbEntMod(chain), RTNORM);
    acutRelRb(chain);
  }
  // Opens the insert's level below `parent` as the face reader does at its 'U' record.
  ac_translate_ctx* enter(const ads_name e, ac_translate_ctx* parent, const double (&m)[4][4] = kIdentity,
                          int creation = 0) {
    ac_face_object_record r{};
    r.tag = 'U';
    r.name[0] = int32_t(e[0]);
    r.name[1] = int32_t(e[1]);
    ac_face_insert_ext x{};
    std::memcpy(x.xform, m, sizeof x.xform);
    ac_translate_ctx* c = ac_read_insert(&r, parent, &x, creation);
    if (c) open.push_back(c);
    return c;
  }
  // One light inserted at the top and entered: the document's first light afterwards (or null).
  _OV3_LIGHT* load(const ac_light& l, const WCHAR* block = u"LAMP") {
    ads_name e;
    insert(e, &l, block);
    enter(e, &ctx);
    return doc->lights;
  }

  ac_translate_ctx ctx{};
  std::vector<ac_translate_ctx*> open;
};

// The insert's x scale reaches the per-axis scales; the light is placed by the enclosing level's
// transform (model offset and document scale) with its axes turned and normalised.
TEST_F(InsertObjects, InsertScalesAndPlacementFollowTheModelMatrix) {
  top(0.001);
  ac_light l = light(OV3_LIGHT_AREA);
  l.core.Location[0] = 2000;
  l.core.Location[1] = 1000;
  l.core.Length = 0.4;
  l.core.Width = 0.2;
  ads_name e;
  insert(e, &l, u"LAMP", 2);
  const double m[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ac_translate_ctx* c = enter(e, &ctx, m);
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(c->scales[0], 0.002);
  EXPECT_DOUBLE_EQ(c->scales[1], 0.001);
  EXPECT_DOUBLE_EQ(c->scales[2], 0.001);
  EXPECT_EQ(c->depth, 1);
  const _OV3_LIGHT* made = doc->lights;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(c->own_light, made);
  EXPECT_TRUE(made->Flags & OV3_LIGHT_KEEP);
  EXPECT_NEAR(made->Location[0], 2000 * 0.001 - doc->origin[0], 1e-9);
  EXPECT_NEAR(made->Location[1], 1000 * 0.001 - doc->origin[1], 1e-9);
  EXPECT_NEAR(std::sqrt(made->AxisX[0] * made->AxisX[0] + made->AxisX[1] * made->AxisX[1] +
                        made->AxisX[2] * made->AxisX[2]),
              1.0, 1e-12);
  EXPECT_EQ(made->NumSides, 4);
  EXPECT_NEAR(made->Area, l.core.Length * l.core.Width, 1e-12);
  EXPECT_NEAR(made->V2[0] - made->V0[0], l.core.Length * made->AxisX[0] + l.core.Width * made->AxisY[0], 1e-12);
  EXPECT_EQ(doc->light_count, 1);
  ac_close_insert(c);
  open.clear();
  EXPECT_EQ(ctx.child, nullptr);
}

// Below 1 the light scale dims every power value; at or above 1 it changes nothing; at 0 the light
// is in no list (and, freed at once, nothing leaks under AddressSanitizer).
TEST_F(InsertObjects, LightScaleDimsBelowOneAndZeroLeavesTheLightOut) {
  const _OV3_LIGHT* reference = load(light());
  ASSERT_NE(reference, nullptr);
  const float flux = reference->Flux, intensity = reference->Intensity, elec = reference->Elec;
  ASSERT_GT(intensity, 0);
  const struct {
    float scale;
    double factor;  // < 0: no light
  } cases[] = {{0.5f, 0.5}, {2.0f, 1.0}, {1.0f, 1.0}, {0.0f, -1}};
  for (const auto& c : cases) {
    top(1);
    ctx.light_scale = c.scale;
    const int before = doc->light_count;
    ads_name e;
    insert(e, nullptr);
    ac_light l = light();
    insert(e, &l);
    _OV3_LIGHT* head = doc->lights;
    ac_translate_ctx* level = enter(e, &ctx);
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->light_scale, c.scale);
    if (c.factor < 0) {
      EXPECT_EQ(doc->lights, head) << c.scale;
      EXPECT_EQ(doc->light_count, before);
      EXPECT_EQ(level->own_light, nullptr);
      continue;
    }
    const _OV3_LIGHT* made = level->own_light;
    ASSERT_NE(made, nullptr) << c.scale;
    EXPECT_FLOAT_EQ(made->Flux, float(flux * c.factor)) << c.scale;
    EXPECT_FLOAT_EQ(made->Intensity, float(intensity * c.factor)) << c.scale;
    EXPECT_FLOAT_EQ(made->Elec, float(elec * c.factor)) << c.scale;
    EXPECT_EQ(doc->light_count, before + 1);
  }
}

// A folder goes into the document's list with its power sums zeroed, then summing its lights; a
// folder's rheostat dims what is inside; nothing inside a switched-off folder is created, though
// the folder's content is still read.
TEST_F(InsertObjects, FoldersHoldTheirLightsAndSwitchedOffFoldersCreateNothing) {
  ac_light folder = light(OV3_LIGHT_FOLDER);
  folder.core.Rheostat = 0.5f;
  ads_name f, inner;
  insert(f, &folder, u"FOLDER");
  ac_light lamp = light(OV3_LIGHT_SPHERICAL, 800);
  insert(inner, &lamp);
  ac_translate_ctx* level = enter(f, &ctx);
  ASSERT_NE(level, nullptr);
  _OV3_LIGHT* made = level->folder_light;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(doc->lights, made);
  EXPECT_FLOAT_EQ(level->light_scale, 0.5f);
  ac_translate_ctx* in = enter(inner, level);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(count(made->Child), 1);
  EXPECT_EQ(made->Child->Parent, made);
  EXPECT_FLOAT_EQ(made->Child->Flux, 400);
  EXPECT_FLOAT_EQ(made->Flux, 400);
  EXPECT_EQ(count(doc->lights), 1);
  EXPECT_EQ(doc->light_count, 1);  // the folder is not counted

  top(1);
  ac_light off = light(OV3_LIGHT_FOLDER);
  off.core.Flags = OV3_LIGHT_VISIBLE;
  ads_name g;
  insert(g, &off, u"FOLDER");
  _OV3_LIGHT* head = doc->lights;
  ac_translate_ctx* dark = enter(g, &ctx);
  ASSERT_NE(dark, nullptr);
  EXPECT_TRUE(dark->flags & OV4_CTX_LIGHTS_OFF);
  EXPECT_FALSE(dark->flags & OV4_CTX_NOT_MESHED);  // shown: its content is meshed
  ac_translate_ctx* under = enter(inner, dark);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->own_light, nullptr);
  EXPECT_EQ(doc->lights, head);
  EXPECT_EQ(doc->light_count, 1);
}

// Zones off: every dimmer is 1. Zones on: the light's zone dims it, an unknown zone takes zone 0's
// dimmer, an installed lighting-zone function is asked first (-1 falls back to the zone), and inside
// a folder neither applies.
TEST_F(InsertObjects, ZoneDimmersAndTheLightingZoneFunction) {
  ac_zone_list stored{1, 3, new_zone(u"A", 0, 0.5f, new_zone(u"B", 1, 0.25f, new_zone(u"C", 2, 0.75f)))};
  ASSERT_EQ(ac_store_lighting_zones(&stored), 1);
  free_zone_list(stored.zones);
  ASSERT_EQ(ac_read_module_zones(), 1);

  static double g_answer = -1;
  const struct {
    int zones_flags;
    int zone_id;
    bool function;
    double answer;
    float expected_scale;
  } cases[] = {
      {0, 1, false, 0, 1.0f},    {1, 1, false, 0, 0.25f},  {1, 2, false, 0, 0.75f}, {1, 9, false, 0, 0.5f},
      {1, 2, true, -1, 0.75f},   {1, 2, true, 0.125, 0.125f},
  };
  for (const auto& c : cases) {
    top(1);
    ac_module_zones()->flags = c.zones_flags;
    g_answer = c.answer;
    install_host_apply_lighting_zone(c.function ? +[](resbuf*) { return g_answer; } : nullptr);
    ac_light l = light();
    l.ZoneID = c.zone_id;
    ads_name e;
    insert(e, &l);
    ac_translate_ctx* level = enter(e, &ctx);
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->light_scale, c.expected_scale) << c.zone_id << " " << c.answer;
    EXPECT_FLOAT_EQ(level->zone_scale, c.expected_scale) << c.zone_id << " " << c.answer;
  }

  // Inside a folder the zone factor is 1 and the function is not asked.
  top(1);
  static int g_asked = 0;
  install_host_apply_lighting_zone([](resbuf*) {
    ++g_asked;
    return 0.125;
  });
  ac_module_zones()->flags = 1;
  ac_light folder = light(OV3_LIGHT_FOLDER);
  folder.ZoneID = 1;
  ads_name f, inner;
  insert(f, &folder, u"FOLDER");
  ac_light lamp = light();
  lamp.ZoneID = 1;
  insert(inner, &lamp);
  ac_translate_ctx* level = enter(f, &ctx);
  ASSERT_NE(level, nullptr);
  g_asked = 0;
  ac_translate_ctx* in = enter(inner, level);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(g_asked, 0);
  EXPECT_FLOAT_EQ(in->light_scale, level->light_scale);
}

// A daylight portal is made only in the lights pass of daylight mode 3, where it counts; in the
// geometry pass it opens its level and creates nothing.
TEST_F(InsertObjects, DaylightPortalsByPassAndMode) {
  const struct {
    int lights_pass;
    int daylight;
    bool made;
  } cases[] = {{1, 3, true}, {1, 0, false}, {0, 3, false}};
  for (const auto& c : cases) {
    top(1);
    ac_set_lights_pass(c.lights_pass);
    doc->daylight = c.daylight;
    ac_light portal = light(OV3_LIGHT_PORTAL);
    portal.core.Length = 2;
    portal.core.Width = 1;
    const int portals = ac_daylight_portal_count(), lights = doc->light_count;
    _OV3_LIGHT* head = doc->lights;
    ads_name e;
    insert(e, &portal, u"WINDOW");
    ac_translate_ctx* level = enter(e, &ctx);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(doc->lights != head, c.made) << c.lights_pass << c.daylight;
    EXPECT_EQ(ac_daylight_portal_count(), portals + (c.made ? 1 : 0));
    EXPECT_EQ(level->own_light, nullptr);
    EXPECT_EQ(doc->light_count, lights + (c.made ? 1 : 0));
  }
}

// Dome sources: the block "OV3_LT_DOMESOURCE" in any case; a refused insert or a parallel light
// also by "OV4_DOMELIGHTSOURCE". The custom-object pass creates no light.
TEST_F(InsertObjects, DomeMarkersAndTheCustomObjectPass) {
  ads_name e;
  ac_light sun = light(OV3_LIGHT_PARALLEL);
  insert(e, &sun, u"ov3_lt_domesource");
  ac_translate_ctx* a = enter(e, &ctx);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->dome_marker, 1);
  EXPECT_EQ(doc->lights, nullptr);

  insert(e, &sun, u"OV4_DOMELIGHTSOURCE");
  ac_translate_ctx* b = enter(e, &ctx, kIdentity, 1);
  EXPECT_EQ(b->dome_marker, 0);
  EXPECT_EQ(doc->lights, nullptr);
  ac_translate_ctx* c = enter(e, &ctx);
  EXPECT_EQ(c->dome_marker, 1);
  ASSERT_NE(doc->lights, nullptr);
  EXPECT_EQ(doc->lights->Type, OV3_LIGHT_PARALLEL);

  install_host_entity_validator([](resbuf*) { return 0; });
  const _OV3_LIGHT* head = doc->lights;
  ac_translate_ctx* d = enter(e, &ctx);
  EXPECT_EQ(d->dome_marker, 1);
  EXPECT_TRUE(d->flags & OV4_CTX_NOT_MESHED);
  EXPECT_EQ(doc->lights, head);
}

// A damaged photometric block leaves the light without a distribution; it is still created.
TEST_F(InsertObjects, DamagedPhotometricBlockGivesALightWithoutDistribution) {
  ac_light l = light();
  l.core.Distribution = OV3_DISTRIBUTION_GONIOMETRIC;
  ads_name e;
  insert(e, &l);
  const std::vector<BYTE> damaged(60, 0x7f);
  ASSERT_EQ(ac_write_binary_data_to_entity(e, u"OV3_IES", int32_t(damaged.size()), damaged.data()), 1);
  ac_translate_ctx* level = enter(e, &ctx);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->own_light, nullptr);
  EXPECT_EQ(level->own_light->Goniometry, nullptr);
}

// Plants and content objects go to their renderers, with the levels their contracts name; a plant
// takes precedence over a content key and a light tag, a content object over a light tag; the
// custom-object pass and a light-only insert ask neither.
struct Rendered {
  std::vector<std::string> calls;
  ac_translate_ctx* parent_seen = nullptr;
  ac_translate_ctx* own_seen = nullptr;
  uint32_t parent_flags = 0;
};
Rendered* g_rendered = nullptr;

TEST_F(InsertObjects, PlantsAndContentObjectsGoToTheirRenderers) {
  Rendered seen;
  g_rendered = &seen;
  ac_install_insert_renderers(
      [](resbuf*, ac_translate_ctx* c) {
        g_rendered->calls.push_back("plant");
        g_rendered->own_seen = c;
        return 1;
      },
      [](resbuf*, ac_translate_ctx* parent, ac_translate_ctx* own) {
        g_rendered->calls.push_back("content");
        g_rendered->parent_seen = parent;
        g_rendered->own_seen = own;
        g_rendered->parent_flags = parent->properties.flags;
        return 1;
      });
  ac_light lamp = light();
  const struct {
    const char* what;
    bool plant, content, lamp;
    int creation;
    const char* call;
    uint32_t flag;
  } cases[] = {
      {"plant", true, false, false, 0, "plant", OV4_CTX_PLANT},
      {"plant over content and light", true, true, true, 0, "plant", OV4_CTX_PLANT},
      {"content", false, true, false, 0, "content", OV4_CTX_NOT_MESHED},
      {"content over light", false, true, true, 0, "content", OV4_CTX_NOT_MESHED},
      {"custom-object pass", true, true, false, 1, "", 0},
      {"light", false, false, true, 0, "", 0},
  };
  for (const auto& c : cases) {
    top(1);
    seen = Rendered{};
    ads_name e;
    insert(e, c.lamp ? &lamp : nullptr);
    resbuf* chain = acdbEntGetX(e, RegappRb());
    ASSERT_NE(chain, nullptr);
    if (c.plant) ac_xd_set(3199, chain, acutBuildList(1070, short(1), RTNONE));
    if (c.content) ac_xd_set(8000, chain, acutBuildList(1070, short(0), RTNONE));
    ASSERT_EQ(acdbEntMod(chain), RTNORM);
    acutRelRb(chain);
    ac_object_properties props{};
    resbuf* data = acdbEntGetX(e, RegappRb());
    get_object_properties(&props, e, data, nullptr);
    acutRelRb(data);
    props.flags = OV4_OBJ_SOLID;
    ASSERT_EQ(host_set_object_properties(&props, e), 1);
    _OV3_LIGHT* head = doc->lights;
    ac_translate_ctx* level = enter(e, &ctx, kIdentity, c.creation);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(seen.calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.what;
    if (c.flag) {
      EXPECT_TRUE(level->flags & c.flag) << c.what;
      EXPECT_EQ(seen.own_seen, level) << c.what;
      EXPECT_EQ(doc->lights, head) << c.what;
    }
    if (std::string(c.call) == "content") {
      EXPECT_EQ(seen.parent_seen, &ctx);
      EXPECT_TRUE(seen.parent_flags & OV4_OBJ_SOLID) << "the enclosing level's properties are loaded";
    }
    if (std::string(c.what) == "light") EXPECT_NE(doc->lights, head);
  }
  g_rendered = nullptr;
}

}  // namespace

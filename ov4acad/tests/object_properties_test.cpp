// Object render properties in the drawing: reading with defaults and bad kinds, single and
// selection writes, the tri-state merge, the mapping x axis, light-block preparation and the wave
// and decal lists.
#include "acad_test_util.h"
#include "aced.h"
#include "acdocman.h"
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/geometry_utils.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/object_properties.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

using namespace acadtest;

namespace {

const double kPi = 3.14159265358979323846;

// Each test runs in a drawing of its own, made in SetUp and closed in TearDown, so stored data
// cannot leak from one test to the next. The helpers write and read entities by their ads_name. A
// failed ASSERT in a helper leaves only that helper, and the test body goes on.
class ObjectProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    // Extended data can be attached only under a registered application name, so without this the
    // entities made with xdata could not be created.
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    // The default wave name is looked up in the host strings, so they have to be there before a
    // list is read.
    ASSERT_TRUE(strings.load());
  }
  void TearDown() override {
    strings.release();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  // A line on a layer with a colour; xdata (taken) becomes its "Orvista3" data.
  void line(ads_name e, resbuf* xdata = nullptr, const char16_t* layer = u"Walls") {
    static const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, layer, 62, 5, 10, a, 11, b, 0);
    if (xdata) {
      resbuf* t = l;
      while (t->rbnext) t = t->rbnext;
      t->rbnext = acutBuildList(-3, 1001, u"Orvista3", 0);
      // The two new nodes are -3 and 1001, so the third link is the end of the chain and the
      // caller's items follow the application name. From here on xdata belongs to l and goes with
      // it in acutRelRb; the caller must not release it.
      t->rbnext->rbnext->rbnext = xdata;
    }
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    acdbEntLast(e);
  }
  // Appends a newly created 3D solid without giving it any shape; the tests need only an entity of
  // that class. Its name is fetched at once, while it is still the last entity.
  void solid(ads_name e) {
    AcDbEntity* s = AcDbEntity::cast(AcDb3dSolid::desc()->create());
    ASSERT_EQ(ac_append_to_model_space(s), 1);
    acdbEntLast(e);
  }
  // Reads the entity's properties in full (lists included) into a fresh record.
  int read(const ads_name e, ac_object_properties& p) {
    // The record is wiped, list pointers included, without freeing anything. Free or take over
    // p.waves and p.decals before reading into the same record again.
    std::memset(&p, 0, sizeof p);
    resbuf* data = acdbEntGetX(e, RegappRb());
    const int r = get_object_properties(&p, e, data, nullptr);
    acutRelRb(data);
    return r;
  }
  // The default of -999 is no value the tests store, so a missing key can be told from a stored 0.
  int stored_int(const ads_name e, int key, int dflt = -999) {
    resbuf* data = acdbEntGetX(e, RegappRb());
    int v = dflt;
    ac_xd_get_int(key, data, &v, dflt);
    acutRelRb(data);
    return v;
  }
  // Single values such as 3000 are found as items, lists such as 3110 as brace groups, so both
  // lookups are tried and one helper serves either sort of key.
  bool stored(const ads_name e, int key) {
    resbuf* data = acdbEntGetX(e, RegappRb());
    const bool found = ac_xd_find_item(key, data) || ac_xd_find_group(key, data);
    acutRelRb(data);
    return found;
  }
  ov4test::HostStrings strings;
  void select(std::initializer_list<const int64_t*> entities, ads_name ss) {
    ss[0] = ss[1] = 0;
    // The first entity is added to no set, which makes a new one; once ss[0] is set the others
    // join it. The caller frees the set with acedSSFree.
    for (const int64_t* e : entities) ASSERT_EQ(acedSSAdd(e, ss[0] ? ss : nullptr, ss), RTNORM);
  }
};

// Checks the values a caller gets when nothing is stored. -1 in the break angle, meshing and
// circle resolution means no value of the entity's own, as against a stored 0.
TEST_F(ObjectProperties, AnEntityWithoutDataReadsTheDefaultsAndA3dSolidIsSolid) {
  ads_name l, s;
  line(l);
  solid(s);
  ac_object_properties p;
  EXPECT_EQ(read(l, p), 2);
  EXPECT_EQ(p.flags, 0u);
  EXPECT_EQ(p.is_solid, 0);
  EXPECT_EQ(p.entity_bits, OV4_ENTITY_NOT_INSERT);
  EXPECT_EQ(p.material_assignment, OV4_MATERIAL_BY_LAYER);
  EXPECT_EQ(s8(p.material_library), "ORVISTA3");
  EXPECT_EQ(s8(p.material_name), "");
  EXPECT_EQ(s8(p.layer_name), "Walls");
  EXPECT_EQ(p.break_angle, -1.0);
  for (double m : p.meshing) EXPECT_EQ(m, -1.0);
  EXPECT_EQ(p.circle_resolution, -1);
  EXPECT_EQ(p.self_lum_type, 0);
  EXPECT_EQ(p.self_lum_colour[0] + p.self_lum_colour[1] + p.self_lum_colour[2], 3.0f);
  EXPECT_EQ(p.mapping.mapping_type, 0);
  EXPECT_EQ(p6(p.mapping.z_axis), "0 0 1");
  EXPECT_EQ(p6(p.mapping.x_axis), "1 0 -0");  // the standard x axis of the z axis: (z, 0, -x)
  EXPECT_EQ(p.mapping.scale[0] + p.mapping.scale[1] + p.mapping.scale[2], 3.0f);
  EXPECT_EQ(p.decals, nullptr);
  EXPECT_EQ(p.waves, nullptr);

  EXPECT_EQ(read(s, p), 2);
  EXPECT_EQ(p.flags, 1u);
  EXPECT_EQ(p.is_solid, 1);
  EXPECT_EQ(p.entity_bits, OV4_ENTITY_IS_SOLID | OV4_ENTITY_NOT_INSERT);
  // A write of 5 keeps bit 0 and so loses bit 2.
  p.flags = 5;
  // The stored flags become the old ones without the clear mask's bits, plus p.flags. For a plain
  // entity that would be 5 here; the solid rule then brings it down to 1.
  p.clear_mask = 0xFFFF;
  ASSERT_EQ(host_set_object_properties(&p, s), 1);
  EXPECT_EQ(stored_int(s, 3000), 1);
  // The write has left data on the solid, so the same read that returned 2 above now returns 1.
  EXPECT_EQ(read(s, p), 1);
  // An entity that is gone cannot be written.
  ads_name gone = {0, 0};
  EXPECT_EQ(host_set_object_properties(&p, gone), 0);
}

// Writes one full record, reads it into a second one, then writes an almost empty record over it
// to see which marks protect the stored values. Most numbers are exact in binary, so they can be
// compared with EXPECT_EQ.
TEST_F(ObjectProperties, ASingleWriteStoresWhatItsMarksAskForAndReadsBack) {
  ads_name e;
  line(e);
  ac_object_properties p;
  read(e, p);
  p.flags = 0x120;
  p.clear_mask = 0;
  p.material_changed = 1;
  p.material_assignment = OV4_MATERIAL_EXPLICIT;
  ac_copy_wstring(u"Eiche hell", p.material_name, 256);
  ac_copy_wstring(u"HOLZ", p.material_library, 256);
  p.break_angle = 0.5;
  p.meshing[1] = 2.5;
  p.meshing[2] = 3.5;
  // Bit i of the mask stands for meshing[i]: 0x4 writes meshing[2] and leaves out meshing[1],
  // whose 2.5 is therefore lost and reads back as -1.
  p.meshing_write_mask = 0x4;  // only 3024
  p.circle_resolution = 24;
  p.self_lum_changed = 1;
  p.self_lum_type = 2;
  p.self_lum_value = 150.5f;
  const float glow[3] = {1, 0.5f, 0.25f};
  std::memcpy(p.self_lum_colour, glow, sizeof glow);
  ac_mapping_block& m = p.mapping;
  m.mapping_type = 1;
  const double z[3] = {0, 1, 0}, off[3] = {1, 2, 3};
  std::memcpy(m.z_axis, z, sizeof z);
  std::memcpy(m.offset, off, sizeof off);
  m.scale[0] = 0, m.scale[1] = 2, m.scale[2] = 0;  // too small: raised when read
  m.rotation = 0.75f;
  // Has to follow the z axis and rotation, from which it works out the x axis. The write stores
  // that axis and the read takes the rotation from it; without this call the axis read earlier for
  // z 0 0 1 would be stored and the 0.75 would not come back.
  host_adjust_mapping_x_axis(&p);
  ASSERT_EQ(host_set_object_properties(&p, e), 1);

  ac_object_properties q;
  ASSERT_EQ(read(e, q), 1);
  EXPECT_EQ(q.flags, 0x120u);
  EXPECT_EQ(q.material_assignment, OV4_MATERIAL_EXPLICIT);
  EXPECT_EQ(s8(q.material_name), "Eiche hell");
  EXPECT_EQ(s8(q.material_library), "HOLZ");
  EXPECT_EQ(q.break_angle, 0.5);
  EXPECT_EQ(q.meshing[1], -1.0);  // not asked for
  EXPECT_EQ(q.meshing[2], 3.5);
  EXPECT_EQ(q.circle_resolution, 24);
  EXPECT_EQ(q.self_lum_type, 2);
  EXPECT_EQ(q.self_lum_value, 150.5f);
  EXPECT_EQ(std::memcmp(q.self_lum_colour, glow, sizeof glow), 0);
  EXPECT_EQ(q.mapping.mapping_type, 1);
  EXPECT_EQ(p6(q.mapping.z_axis), "0 1 0");
  EXPECT_EQ(p6(q.mapping.offset), "1 2 3");
  EXPECT_EQ(q.mapping.scale[0], 0.000001f);
  EXPECT_EQ(q.mapping.scale[1], 2.0f);
  EXPECT_EQ(q.mapping.scale[2], 0.000001f);
  // The stored x axis comes back as the rotation, the axis as the standard one.
  EXPECT_NEAR(q.mapping.rotation, 0.75, 1e-6);
  double sx[3], sy[3];
  ov_make_axes(z, sx, sy, 0.0001);
  EXPECT_EQ(p6(q.mapping.x_axis), p6(sx));
  // This marker tells the reader that the stored x axis carries the rotation; the next test shows
  // what happens without it.
  EXPECT_EQ(stored_int(e, 3056), 1);

  // Without the change marks and with every mixed bit the values stay as stored; the single-object
  // clear mask takes bits away.
  ac_object_properties r{};
  // Stored 0x120 without 0x100, plus the record's own flags 0, leaves 0x20.
  r.clear_mask = 0x100;
  // The record's own angle, resolution and mapping type are all 0, so a write that ignored these
  // marks would show as zeros in the checks below.
  r.break_angle_mixed = r.circle_resolution_mixed = r.mapping_mixed = 1;
  r.meshing_mixed = 1;
  // The mask asks for both meshing values, but the mixed mark takes precedence: meshing[2] stays
  // 3.5 and does not become 0.
  r.meshing_write_mask = 0x6;
  ASSERT_EQ(host_set_object_properties(&r, e), 1);
  ASSERT_EQ(read(e, q), 1);
  EXPECT_EQ(q.flags, 0x20u);
  EXPECT_EQ(s8(q.material_name), "Eiche hell");
  EXPECT_EQ(q.break_angle, 0.5);
  EXPECT_EQ(q.meshing[2], 3.5);
  EXPECT_EQ(q.circle_resolution, 24);
  EXPECT_EQ(q.self_lum_value, 150.5f);
  EXPECT_EQ(q.mapping.mapping_type, 1);
}

// Each case stores the z axis and a rotation of 0.25, then adds or leaves out the x axis and the
// marker. With both present the rotation is measured from the x axis and 0.25 is ignored: sx gives
// 0, sy a quarter turn. In the other cases 0.25 stands, and a missing x axis is filled with the
// standard one.
TEST_F(ObjectProperties, TheMappingXAxisTurnsIntoTheRotationOnlyWithTheMarker) {
  const double z[3] = {0.3, -0.4, 0.866};
  double sx[3], sy[3];
  ov_make_axes(z, sx, sy, 0.0001);
  const double odd[3] = {0.1, 0.2, 0.3};
  struct Case {
    const double* x_axis;  // stored 3055, or none
    bool marker;           // 3056
    double rotation;       // expected
    const double* x_read;  // expected x axis
  } cases[] = {
      {sx, true, 0, sx},
      {sy, true, kPi / 2, sx},
      {odd, false, 0.25, odd},  // stands as stored, with 3054's rotation
      {nullptr, true, 0.25, sx},
      {nullptr, false, 0.25, sx},
  };
  for (const Case& c : cases) {
    resbuf* x = acutBuildList(1070, 3051, 1013, z, 1070, 3054, 1040, 0.25, 0);
    // Each key is a 1070 item followed by its value, so two keys make four nodes and three links
    // lead to the last one, where the optional keys are attached.
    resbuf* t = x->rbnext->rbnext->rbnext;
    // After the append t moves on to the x axis value, the new end of the list, so that the marker
    // below lands behind it and does not cut it off.
    if (c.x_axis) t = t->rbnext = acutBuildList(1070, 3055, 1013, c.x_axis, 0), t = t->rbnext;
    if (c.marker) t->rbnext = acutBuildList(1070, 3056, 1070, 1, 0);
    ads_name e;
    line(e, x);
    ac_object_properties p;
    read(e, p);
    EXPECT_NEAR(p.mapping.rotation, c.rotation, 1e-6) << (c.x_axis ? p6(c.x_axis) : "none") << c.marker;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.mapping.x_axis[i], c.x_read[i], 1e-12);
  }
  // The x axis of a rotation: the standard x turned about z.
  ac_object_properties p{};
  std::memcpy(p.mapping.z_axis, z, sizeof z);
  p.mapping.rotation = float(kPi / 2);
  EXPECT_EQ(host_adjust_mapping_x_axis(&p), 1);
  // z is slightly short of a unit vector: 0.09 + 0.16 + 0.749956 = 0.999956, a length of about
  // 0.999978. Dividing sy by it makes up for that, as the gap of about 0.00002 is larger than the
  // tolerance of 0.000001.
  const double len = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.mapping.x_axis[i], sy[i] / len, 1e-6);
}

TEST_F(ObjectProperties, KeysOfAnotherKindCrossNumberKindsElseReadAsDefaults) {
  const double pt[3] = {4, 5, 6};
  // Numbers are converted between kinds: the real 33.9 is cut to 33, the long 4 is taken as it is
  // and the integer 2 becomes 2.0. A point for the resolution, an integer for the scales, a string
  // for the luminance and a real for the colour cannot be converted, so those four read as their
  // defaults.
  resbuf* x = acutBuildList(1070, 3000, 1040, 33.9, 1070, 3010, 1071, 4, 1070, 3021, 1070, 2, 1070, 3028, 1010, pt,
                            1070, 3053, 1070, 3, 1070, 3041, 1000, u"bright", 1070, 3042, 1040, 0.5, 0);
  ads_name e;
  line(e, x);
  ac_object_properties p;
  ASSERT_EQ(read(e, p), 1);
  EXPECT_EQ(p.flags, 33u);
  EXPECT_EQ(p.material_assignment, 4);
  EXPECT_EQ(p.break_angle, 2.0);
  EXPECT_EQ(p.circle_resolution, -1);
  EXPECT_EQ(p.mapping.scale[0] + p.mapping.scale[1] + p.mapping.scale[2], 3.0f);
  EXPECT_EQ(p.self_lum_value, 0.0f);
  EXPECT_EQ(p.self_lum_colour[0], 1.0f);
}

TEST_F(ObjectProperties, AMergedSelectionKeepsWhatDiffersAndItsWriteLeavesItAlone) {
  // Two entities that agree on bit 0 and differ in bit 5, in material name, break angle, meshing
  // and mapping; both carry a wave and a decal.
  ads_name a, b;
  line(a, nullptr);
  line(b, nullptr);
  ac_object_properties w;
  // The arrays a and b decay to pointers inside the tuples, so e refers to the entity names
  // themselves. Both tuples need the same element types, hence the u suffix on both flag values.
  for (auto [e, flags, name, angle, mesh, mapping] :
       {std::tuple{a, 0x21u, u"Eiche", 0.5, 1.0, 1}, std::tuple{b, 0x01u, u"Buche", 0.25, 2.0, 2}}) {
    // Reading first fills the fields the loop does not set with their defaults, so the write
    // changes nothing but the values listed above.
    read(e, w);
    w.flags = flags;
    w.material_changed = 1;
    w.material_assignment = OV4_MATERIAL_EXPLICIT;
    ac_copy_wstring(name, w.material_name, 256);
    w.break_angle = angle;
    w.meshing[1] = mesh;
    w.meshing_write_mask = 0x2;
    w.mapping.mapping_type = mapping;
    w.waves = ac_new_wave();
    w.decals = ac_new_decal();
    ASSERT_EQ(host_set_object_properties(&w, e), 1);
    // The write has put the lists' values into the drawing, while the lists still belong to the
    // test. They must go before the next turn, whose read wipes the pointers.
    ac_free_wave_list(w.waves);
    ov_free_decal_list(w.decals, 0);
  }
  ads_name ss;
  select({a, b}, ss);
  ac_object_properties m{};
  // The merge works on the set named in the record, so the name, the count and the several-objects
  // mark are all filled in before the call.
  ads_name_set(ss, m.selection);
  m.selection_count = 2;
  m.several_objects = 1;
  ASSERT_EQ(ac_get_merged_object_properties(&m), 1);
  EXPECT_EQ(m.flags, 0x21u);
  // The two entities differ in 0x21 ^ 0x01 = 0x20; bit 0 is set in both and so is not mixed. The
  // mask limits the check to the two bits this test uses.
  EXPECT_EQ(m.flags_mixed & 0x21u, 0x20u);
  EXPECT_EQ(m.entity_bits, OV4_ENTITY_NOT_INSERT);
  EXPECT_EQ(m.material_assignment, 0);  // explicit, with two names
  EXPECT_EQ(m.break_angle_mixed & 1, 1);
  EXPECT_EQ(m.meshing_mixed, 1);
  EXPECT_EQ(m.mapping_mixed & 1, 1);
  EXPECT_EQ(m.circle_resolution_mixed & 1, 0);
  // Neither entity has a resolution, and two equal defaults count as agreement, so -1 comes
  // through unmixed.
  EXPECT_EQ(m.circle_resolution, -1);
  EXPECT_EQ(m.self_lum_mixed & 1, 0);
  EXPECT_EQ(m.waves, nullptr);  // a merge builds no lists
  EXPECT_EQ(m.decals, nullptr);

  // The user switches bit 8 on for all and bit 0 off for all.
  m.flags = (m.flags | 0x100) & ~1u;
  // Flags are now 0x120 and mixed 0x21. Bit 8, set and not mixed, is switched on for both; bit 5,
  // set and mixed, stays as each has it; bit 0, clear and mixed, is switched off. So a goes from
  // 0x21 to 0x120 and b from 0x01 to 0x100.
  m.flags_mixed = (m.flags_mixed & ~0x100u) | 1;
  m.circle_resolution = 12;
  ASSERT_EQ(ac_set_object_properties_ss(&m), 1);
  EXPECT_EQ(stored_int(a, 3000), 0x120);
  EXPECT_EQ(stored_int(b, 3000), 0x100);
  EXPECT_EQ(stored_int(a, 3028), 12);
  EXPECT_EQ(stored_int(b, 3028), 12);
  ac_object_properties p;
  read(a, p);
  // The merged record has room for one value only, so these checks show that a's own name, angle,
  // meshing and mapping were not overwritten with it.
  EXPECT_EQ(s8(p.material_name), "Eiche");
  EXPECT_EQ(p.break_angle, 0.5);
  EXPECT_EQ(p.meshing[1], 1.0);
  EXPECT_EQ(p.mapping.mapping_type, 1);
  ASSERT_NE(p.waves, nullptr);  // several-objects writes leave the lists alone
  ASSERT_NE(p.decals, nullptr);
  ac_free_wave_list(p.waves);
  ov_free_decal_list(p.decals, 0);

  // A merge that agrees: one mapping type 0, written by the selection form, stores no axes.
  ac_object_properties n{};
  n.several_objects = 1;
  n.mapping.mapping_type = 0;
  // The zeros in this blank record must not be stored as an angle or resolution. mapping_mixed is
  // left 0, so the mapping type is the value that is written.
  n.break_angle_mixed = n.circle_resolution_mixed = 1;
  n.flags_mixed = ~0u;
  ads_name c;
  line(c);
  ads_name one;
  select({c}, one);
  ads_name_set(one, n.selection);
  n.selection_count = 1;
  ASSERT_EQ(ac_set_object_properties_ss(&n), 1);
  EXPECT_TRUE(stored(c, 3050));
  EXPECT_FALSE(stored(c, 3051));
  EXPECT_FALSE(stored(c, 3056));
  acedSSFree(one);
  acedSSFree(ss);
}

// A set with one entity gives the same result as reading that entity, 2 for one without data. A
// member that cannot be read makes the whole merge fail with 0.
TEST_F(ObjectProperties, AMergeOfOneIsItsReadAndOfNoneOrAnErasedEntityFails) {
  ads_name a, b;
  line(a);
  line(b);
  ads_name ss;
  select({a}, ss);
  ac_object_properties m{};
  ads_name_set(ss, m.selection);
  m.selection_count = 1;
  EXPECT_EQ(ac_get_merged_object_properties(&m), 2);
  EXPECT_EQ(s8(m.layer_name), "Walls");
  acedSSFree(ss);
  select({a, b}, ss);
  ads_name_set(ss, m.selection);
  // Erased only after it was added, so the set still names an entity that can no longer be read.
  acdbEntDel(b);
  EXPECT_EQ(ac_get_merged_object_properties(&m), 0);
  acedSSFree(ss);
  ac_object_properties none{};
  EXPECT_EQ(ac_get_merged_object_properties(&none), 0);
}

TEST_F(ObjectProperties, LightPreparationPutsTheGeometryOnLayerZeroByBlock) {
  resbuf* x = acutBuildList(1070, 3000, 1070, 1, 0);
  ads_name e, other;
  line(e, x);
  line(other);
  resbuf* l = acdbEntGet(e);
  // The handle is copied into a string of its own because the text in the list goes with acutRelRb
  // on the next line.
  const std::u16string handle = find_rb(l, 5)->resval.rstring;
  acutRelRb(l);
  ovw::CadAnswer pick;
  pick.kind = ovw::CadAnswer::Pick;
  pick.text = handle;
  // The answers are queued before the call, since the function prompts for the selection itself
  // and takes them in order: first the pick by handle, then the one that ends the selection.
  ovw::script_cad_answer(pick);
  ovw::CadAnswer enter;
  enter.kind = ovw::CadAnswer::Text;
  ovw::script_cad_answer(enter);
  ASSERT_EQ(ac_prepare_light_geometry_ss(), 1);
  // The bit already stored is kept and 0x2800 is added: 0x1 | 0x2800 = 0x2801.
  EXPECT_EQ(stored_int(e, 3000), 0x2801);
  EXPECT_EQ(stored_int(e, 3010), 2);
  l = acdbEntGet(e);
  EXPECT_EQ(s8(find_rb(l, 8)->resval.rstring), "0");
  EXPECT_EQ(find_rb(l, 62)->resval.rint, 0);  // by block
  acutRelRb(l);
  // The second line was not picked and still has no data, so the change is limited to the
  // selection.
  EXPECT_FALSE(stored(other, 3000));
  // Nothing selected.
  ovw::script_cad_answer(enter);
  EXPECT_EQ(ac_prepare_light_geometry_ss(), 0);
}

// Builds two waves, stores them in an entity's data list in memory, splices in a third, damaged
// one by hand and reads all three back through a transform. Nothing is written to the drawing.
TEST_F(ObjectProperties, WavesKeepTheirOrderShortFormsTakeDefaultsAndTransformsPlaceThem) {
  ovw::script_clear();
  auto* doc = static_cast<_OV3_DOCUMENT*>(std::calloc(1, sizeof(_OV3_DOCUMENT)));
  // A new wave takes its default wavelength from the main document's units: 0.3048 for 4 and 0.3
  // for 2. The units stay at 2 afterwards, which is why the short wave below also reads 0.3.
  acad_set_ac_main_doc(doc);
  doc->units = 4;
  ac_wave* w = ac_new_wave();
  EXPECT_EQ(w->wavelength, 0.3048);
  doc->units = 2;
  ac_wave* w2 = ac_new_wave();
  EXPECT_EQ(w2->wavelength, 0.3);
  EXPECT_EQ(w2->amplitude, 0.5f);
  EXPECT_EQ(w2->damping, 0.1f);
  EXPECT_EQ(w2->phase, 0.0f);
  // The field holds 256 characters with the terminator, so 300 are cut to 255.
  ac_copy_wstring(std::u16string(300, u'w').c_str(), w->name, 256);
  w->value = 7;
  w->location[0] = 1, w->location[1] = 2, w->location[2] = 3;
  w->wavelength = 0.25;
  w->amplitude = 0.75f;
  w->damping = 0.5f;
  w->phase = 1.5f;
  w->next = w2;
  ads_name e;
  line(e);
  resbuf* data = acdbEntGetX(e, RegappRb());
  ASSERT_EQ(ac_store_wave_list(w, data), 1);
  // A third sub-group that ends after its location, a stray item and a nested group.
  resbuf* g = ac_xd_find_group(3110, data)->rbnext->rbnext;
  const double at[3] = {9, 8, 7};
  // Its name is not chunks: the default name stays.
  resbuf* more = acutBuildList(1070, 99, 1002, u"{", 1000, u"x", 1070, 5, 1011, at, 1002, u"{", 1002, u"}", 1002,
                               u"}", 0);
  resbuf* tail = more;
  while (tail->rbnext) tail = tail->rbnext;
  // The rest of the list is tied to the new tail before g is redirected; the other way round the
  // stored waves would be lost.
  tail->rbnext = g->rbnext;
  g->rbnext = more;
  // A quarter turn about z and a shift: x, y, z goes to 10 - y, 20 + x, 30 + z. So 9 8 7 becomes 2
  // 29 37 and 1 2 3 becomes 8 21 33.
  const double m[3][4] = {{0, -1, 0, 10}, {1, 0, 0, 20}, {0, 0, 1, 30}};
  ac_wave* read = ac_read_wave_list(data, m);
  acutRelRb(data);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->next, nullptr);
  ASSERT_NE(read->next->next, nullptr);
  EXPECT_EQ(read->next->next->next, nullptr);
  // The short one first (it was put at the group's head).
  EXPECT_EQ(read->value, 5);
  EXPECT_EQ(p6(read->location), "2 29 37");
  EXPECT_EQ(read->wavelength, 0.3);
  EXPECT_EQ(read->amplitude, 0.5f);
  EXPECT_EQ(s8(read->name), s8(ac_text(3612)));
  const ac_wave* r1 = read->next;
  EXPECT_EQ(std::u16string(r1->name), std::u16string(255, u'w'));
  EXPECT_EQ(r1->value, 7);
  EXPECT_EQ(p6(r1->location), "8 21 33");
  EXPECT_EQ(r1->wavelength, 0.25);
  EXPECT_EQ(r1->amplitude, 0.75f);
  EXPECT_EQ(r1->damping, 0.5f);
  EXPECT_EQ(r1->phase, 1.5f);
  ac_free_wave_list(read);
  ac_free_wave_list(w);
  // The document is taken out of use before its memory is freed, so later code does not find a
  // dangling pointer.
  acad_set_ac_main_doc(nullptr);
  std::free(doc);
}


TEST_F(ObjectProperties, DecalsRoundTripInOrderAndTheirItemsStandInTheDrawingAsWritten) {
  _OV3_DECAL* a = ac_new_decal();
  _OV3_DECAL* b = ac_new_decal();
  ASSERT_TRUE(a && b);
  a->next = b;
  ac_copy_wstring(u"C:\\Bilder\\Schild.png", a->image_map->file_name, OV3_MAT_IMAGE_PATH_CHARS);
  // The two decals carry their path in different fields. The image map's name is used where there
  // is one and the picture's path otherwise; reading back fills the image map name in both cases.
  ac_copy_wstring(u"C:\\own.png", b->picture.path, OV3_IMAGE_PATH_CHARS);  // no image map name
  a->flags = 3;
  a->projection = OV3_DECAL_SPHERICAL;
  // The corners span 2 along x and 2 along z from the origin. The directions below agree with
  // them, N being U x V = 0 -1 0.
  const double o[3] = {1, 2, 3}, c1[3] = {3, 2, 3}, c2[3] = {1, 2, 5}, c3[3] = {3, 2, 5};
  std::memcpy(a->origin, o, sizeof o);
  std::memcpy(a->width_point, c1, sizeof c1);
  std::memcpy(a->height_point, c2, sizeof c2);
  std::memcpy(a->third_point, c3, sizeof c3);
  const double u[3] = {1, 0, 0}, v[3] = {0, 0, 1}, n[3] = {0, -1, 0};
  std::memcpy(a->U, u, sizeof u);
  std::memcpy(a->V, v, sizeof v);
  std::memcpy(a->N, n, sizeof n);
  a->azimuth_start = -1, a->altitude_start = -0.5, a->azimuth_stop = 1, a->altitude_stop = 0.5;
  a->height = 4, a->radius = 2;
  a->Strength = 0.5f, a->Bump = 0.25f, a->kDr = 0.75f, a->kDt = 0.125f, a->kt = 0.0625f, a->Ior = 1.5f;
  a->Atten = 0.2f, a->Luminance = 30, a->nSh = 12, a->kSh = 0.4f;
  a->ColorSh[1] = 0.5f;
  _OV3_MASK& mask = *a->image_map->mask;
  mask.type = 2;
  mask.flags = 1;
  mask.key_color[0] = 0.5f, mask.key_color[1] = 1, mask.key_color[2] = 0;
  mask.range = 0.3f;
  mask.blur = 0.05f;

  ac_object_properties p;
  ads_name e;
  line(e);
  read(e, p);
  // Set only after the read above, which would have wiped the pointer.
  p.decals = a;
  ASSERT_EQ(host_set_object_properties(&p, e), 1);
  ac_object_properties q;
  ASSERT_EQ(read(e, q), 1);
  ASSERT_NE(q.decals, nullptr);
  const _OV3_DECAL& r = *q.decals;
  ASSERT_NE(r.next, nullptr);
  EXPECT_EQ(s8(r.picture.path), "C:\\Bilder\\Schild.png");
  EXPECT_EQ(s8(r.image_map->file_name), "C:\\Bilder\\Schild.png");
  EXPECT_EQ(s8(r.next->image_map->file_name), "C:\\own.png");
  EXPECT_EQ(r.flags, 3);
  EXPECT_EQ(r.projection, OV3_DECAL_SPHERICAL);
  EXPECT_EQ(p6(r.origin) + " " + p6(r.width_point) + " " + p6(r.height_point) + " " + p6(r.third_point),
            "1 2 3 3 2 3 1 2 5 3 2 5");
  EXPECT_EQ(p6(r.U) + " " + p6(r.V) + " " + p6(r.N), "1 0 0 0 0 1 0 -1 0");
  EXPECT_EQ(r.azimuth_start, -1.0);
  EXPECT_EQ(r.altitude_stop, 0.5);
  EXPECT_EQ(r.height, 4.0);
  EXPECT_EQ(r.radius, 2.0);
  for (auto [got, want] : {std::pair{r.Strength, 0.5f}, {r.Bump, 0.25f}, {r.kDr, 0.75f}, {r.kDt, 0.125f},
                           {r.kt, 0.0625f}, {r.Ior, 1.5f}, {r.Atten, 0.2f}, {r.Luminance, 30.0f}, {r.nSh, 12.0f},
                           {r.kSh, 0.4f}, {r.ColorSh[1], 0.5f}, {r.ColorSh[0], 1.0f}})
    EXPECT_EQ(got, want);
  const _OV3_MASK& m = *r.image_map->mask;
  EXPECT_EQ(m.type, 2);
  EXPECT_EQ(m.flags, 1);
  EXPECT_EQ(m.range, 0.3f);
  EXPECT_EQ(m.blur, 0.05f);
  // The mask's bytes: colour^(1/2.2) x 255 and range x 255, rounded.
  EXPECT_EQ(m.key_bytes[0], int(std::pow(0.5, 0.45454545454545453) * 255 + 0.5));
  EXPECT_EQ(m.key_bytes[1], 255);
  EXPECT_EQ(m.key_bytes[2], 0);
  // 0.3 x 255 = 76.5, which rounds up to 77.
  EXPECT_EQ(m.range_byte, 77);
  ov_free_decal_list(q.decals, 0);

  // Saved as DXF, another program finds the sub-groups' items in the stored order.
  const std::string dxf = temp_path("decals.dxf");
  ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  resbuf* l = acdbEntGet(e);
  const std::string handle = s8(find_rb(l, 5)->resval.rstring);
  acutRelRb(l);
  int status = 0;
  const std::string codes =
      run(python() + " " + OV_TEST_DATA_DIR + "/xdata_codes.py " + dxf + " " + handle + " Orvista3 3100", &status);
  ASSERT_EQ(status, 0) << codes;
  const std::string one =
      "1002 1004 1070 1011 1011 1011 1011 1040 1040 1040 1040 1040 1040 1040 1040 1040 1070 1070 1010 1040 1040 "
      "1013 1013 1013 1070 1040 1040 1040 1040 1040 1040 1040 1010 1002 ";
  // Both decals give the same sequence though only the first had its values set, so items at their
  // defaults are written too and the position of each item is fixed.
  EXPECT_EQ(codes, one + one + "\n");
  // The record must not keep pointing at the list that is about to be freed. Freeing a takes b
  // with it through next.
  p.decals = nullptr;
  ov_free_decal_list(a, 0);
}

TEST_F(ObjectProperties, ShortDecalSubGroupsDeriveOrDefaultWhatTheyLack) {
  const double o[3] = {1, 1, 0}, c1[3] = {4, 1, 0}, c2[3] = {1, 1, 2}, c3[3] = {4, 1, 2};
  auto head = [&](resbuf* x) {
    // Items 1-21 of a decal named "d.png".
    ads_binary name{10, const_cast<char*>(reinterpret_cast<const char*>(u"d.png"))};
    return acutBuildList(1002, u"{", 1004, &name, 1070, 1, 1011, o, 1011, c1, 1011, c2, 1011, c3, 1040, -0.5, 1040,
                         -0.25, 1040, 1.0, 1040, 0.0, 1040, 1.0, 1040, 0.0, 1040, 0.0, 1040, 1.3, 1040, 0.0, 1070, 0,
                         1070, 0, 1010, c3, 1040, 0.1, 1040, 0.0, 0);
  };
  const double u[3] = {0, 1, 0}, v[3] = {0, 0, 1}, n[3] = {1, 0, 0};
  // Links b to the end of a and returns a, so calls can be nested: the inner one completes a
  // sub-group, the outer one adds it to the group.
  auto append = [](resbuf* a, resbuf* b) {
    resbuf* t = a;
    while (t->rbnext) t = t->rbnext;
    t->rbnext = b;
    return a;
  };
  resbuf* group = acutBuildList(1002, u"{", 1070, 3100, 0);
  // 1: items 1-21; 2: to 25 (cylindrical); 3: to 27; 4: only its name; 5: to 29 with a transform.
  append(group, append(head(nullptr), acutBuildList(1002, u"}", 0)));
  // Counting the opening brace as item 1, the three directions are items 22 to 24 and the
  // projection is item 25. The stops, items 26 and 27, come only in the next sub-group.
  append(group, append(head(nullptr), acutBuildList(1013, u, 1013, v, 1013, n, 1070, 1, 1002, u"}", 0)));
  append(group, append(head(nullptr), acutBuildList(1013, u, 1013, v, 1013, n, 1070, 2, 1040, 0.5, 1040, 0.25,
                                                    1002, u"}", 0)));
  ads_binary name{4, const_cast<char*>(reinterpret_cast<const char*>(u"xy"))};
  // The first closing brace ends the sub-group with the name, the second the whole group, so
  // nothing may be appended after this.
  append(group, acutBuildList(1002, u"{", 1004, &name, 1002, u"}", 1002, u"}", 0));
  ads_name e;
  line(e, group);
  resbuf* data = acdbEntGetX(e, RegappRb());
  _OV3_DECAL* d = ac_read_decal_list(data, nullptr);
  // Sends x, y, z to 10 - y, 2x, z. The factor 2 shows whether directions are made unit again: U 1
  // 0 0 becomes 0 2 0 and must read 0 1 0, while the origin 1 1 0 becomes 9 2 0.
  const double m[3][4] = {{0, -1, 0, 10}, {2, 0, 0, 0}, {0, 0, 1, 0}};
  _OV3_DECAL* placed = ac_read_decal_list(data, m);
  acutRelRb(data);
  ASSERT_TRUE(d && d->next && d->next->next && d->next->next->next);
  EXPECT_EQ(d->next->next->next->next, nullptr);
  // Items 1-21: axes from the corners, the normal their cross product, planar.
  EXPECT_EQ(s8(d->picture.path), "d.png");
  // From the corners: 4 1 0 less 1 1 0 gives U along x, 1 1 2 less 1 1 0 gives V along z, and U x
  // V is 0 -1 0.
  EXPECT_EQ(p6(d->U) + " " + p6(d->V) + " " + p6(d->N), "1 0 0 0 0 1 0 -1 0");
  EXPECT_EQ(d->projection, OV3_DECAL_PLANAR);
  EXPECT_EQ(d->azimuth_start, -0.5);
  EXPECT_EQ(d->azimuth_stop, 0.785398163375);
  // To 25: the stops of a short form; cylindrical: the height is the distance to the second corner.
  const _OV3_DECAL* d2 = d->next;
  EXPECT_EQ(p6(d2->N), "1 0 0");
  EXPECT_EQ(d2->azimuth_stop, 0.785398163375);
  EXPECT_EQ(d2->altitude_stop, 0.3926990816875);
  // The second corner 1 1 2 lies 2 from the origin 1 1 0.
  EXPECT_EQ(d2->height, 2.0);
  // To 27: height and radius 1.
  const _OV3_DECAL* d3 = d2->next;
  EXPECT_EQ(d3->azimuth_stop, 0.5);
  EXPECT_EQ(d3->altitude_stop, 0.25);
  // The corners are the same as in the decal before, 2 apart, yet the height is the fixed 1 and
  // not that distance.
  EXPECT_EQ(d3->height, 1.0);
  EXPECT_EQ(d3->radius, 1.0);
  // Only a name: every other item at its default.
  const _OV3_DECAL* d4 = d3->next;
  EXPECT_EQ(s8(d4->picture.path), "xy");
  EXPECT_EQ(d4->flags, 1);
  EXPECT_EQ(d4->Strength, 1.0f);
  EXPECT_EQ(d4->Ior, 1.3f);
  EXPECT_EQ(d4->image_map->mask->range_byte, 25);
  EXPECT_EQ(d4->ColorSh[2], 1.0f);
  // Placed: points by M p + t, directions by M d made unit.
  EXPECT_EQ(p6(placed->origin), "9 2 0");
  EXPECT_EQ(p6(placed->width_point), "9 8 0");
  EXPECT_EQ(p6(placed->U), "0 1 0");
  EXPECT_EQ(p6(placed->N), "1 0 0");
  ov_free_decal_list(placed, 0);
  ov_free_decal_list(d, 0);
}

}  // namespace

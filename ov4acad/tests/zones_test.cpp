// Lighting zones on the hidden block "OV3_ZONES": the default list of a drawing without zones and
// its store at first use, zones kept in their stored order through reads and stores, and the
// dimmer model loading takes for a light's zone.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "host_strings.h"
#include "keyed_entries.h"
#include "light_drawing.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov4acad/zones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace acadtest;
using ov4test::new_zone;

namespace {

class Zones : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ASSERT_TRUE(strings.load());
  }
  void TearDown() override {
    free_zone_list(list.zones);
    ac_free_module_zones();
    strings.release();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  // "name:id:dimmer" of each zone in list order.
  static std::string zones_text(const ac_zone* z) {
    std::string s;
    for (; z; z = z->next) s += s8(z->name) + ":" + std::to_string(z->id) + ":" + n6(z->dimmer) + " ";
    return s;
  }
  // The zone names as stored in the block's 7100 group, in stored order.
  static std::string stored_names() {
    ads_name rec;
    if (acdbTblObjName(u"BLOCK", u"OV3_ZONES", rec) != RTNORM) return "<none>";
    resbuf* chain = acdbEntGetX(rec, RegappRb());
    std::string s;
    for (const resbuf* r = ac_xd_find_group(7100, chain); r; r = r->rbnext)
      if (r->restype == 1002 && r->resval.rstring[0] == u'{' && r->rbnext && r->rbnext->restype == 1004) {
        WCHAR* text = ac_xd_join_chunks(r->rbnext);
        s += s8(text) + " ";
        ov_free(text);
      }
    acutRelRb(chain);
    return s;
  }

  ov4test::HostStrings strings;
  ac_zone_list list{};
};

TEST_F(Zones, ADrawingWithoutZonesReadsTheDefaultListAndItsFirstUseStoresIt) {
  EXPECT_EQ(host_get_lighting_zones(&list), 0);
  EXPECT_EQ(list.flags, 0);
  EXPECT_EQ(list.next_id, 1);
  EXPECT_EQ(zones_text(list.zones), "Main zone:0:1 ");
  EXPECT_EQ(stored_names(), "<none>");  // reading makes nothing

  ac_init_zones();
  EXPECT_EQ(ov4test::count_inserts(u"OV3_ZONES"), 1);
  EXPECT_EQ(stored_names(), "Main zone ");
  ads_name rec;
  ASSERT_EQ(acdbTblObjName(u"BLOCK", u"OV3_ZONES", rec), RTNORM);
  resbuf* chain = acdbEntGetX(rec, RegappRb());
  int next = -1, flags = -1;
  EXPECT_EQ(ac_xd_get_int(7000, chain, &next, -1), 1);
  EXPECT_EQ(ac_xd_get_int(7001, chain, &flags, -1), 1);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(flags, 0);
  acutRelRb(chain);
  // The render host's first read of a drawing is what calls it.
  ac_free_module_zones();
  ov4::reset_host_parts();
  ov4::host_parts().read_lighting_zones(nullptr);
  EXPECT_EQ(zones_text(ac_module_zones()->zones), "Main zone:0:1 ");
  // Now the drawing holds zones; a second first use stores nothing new.
  EXPECT_EQ(host_get_lighting_zones(&list), 1);
  EXPECT_EQ(zones_text(list.zones), "Main zone:0:1 ");
  ac_init_zones();
  EXPECT_EQ(ov4test::count_inserts(u"OV3_ZONES"), 1);
  EXPECT_EQ(zones_text(ac_module_zones()->zones), "Main zone:0:1 ");
}

TEST_F(Zones, ZonesReadAndStoredKeepTheirOrder) {
  ac_zone_list abc{1, 7, new_zone(u"A", 3, 0.5f, new_zone(u"B", 2, 0.25f, new_zone(u"C", 0, 0.75f)))};
  ASSERT_EQ(ac_store_lighting_zones(&abc), 1);
  free_zone_list(abc.zones);
  EXPECT_EQ(stored_names(), "A B C ");

  ASSERT_EQ(host_get_lighting_zones(&list), 1);
  EXPECT_EQ(zones_text(list.zones), "A:3:0.5 B:2:0.25 C:0:0.75 ");
  EXPECT_EQ(list.flags, 1);
  EXPECT_EQ(list.next_id, 7);
  // Stored back unchanged and read again, twice over: still A, B, C, and one insert.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(ac_store_lighting_zones(&list), 1);
    EXPECT_EQ(stored_names(), "A B C ");
    ASSERT_EQ(host_get_lighting_zones(&list), 1);
    EXPECT_EQ(zones_text(list.zones), "A:3:0.5 B:2:0.25 C:0:0.75 ");
  }
  EXPECT_EQ(ov4test::count_inserts(u"OV3_ZONES"), 1);

  ac_zone_list empty{1, 1, nullptr};
  EXPECT_EQ(ac_store_lighting_zones(&empty), 0);
}

TEST_F(Zones, LongNamesAreCutToTheField) {
  const std::u16string name(600, u'n');
  ac_zone* z = new_zone(u"", 4, 0.5f);
  name.copy(z->name, 511);  // the field holds at most 511 characters
  ac_zone_list one{1, 5, z};
  ASSERT_EQ(ac_store_lighting_zones(&one), 1);
  free_zone_list(one.zones);
  ASSERT_EQ(host_get_lighting_zones(&list), 1);
  EXPECT_EQ(std::u16string(list.zones->name), name.substr(0, 511));
}

TEST_F(Zones, TheDimmerOfALightsZone) {
  struct Case {
    int flags;
    bool with_zone0;
    int id;
    double dimmer;
  } cases[] = {
      {0, true, 2, 1.0},     // zones off: every light gets 1.0
      {1, true, 2, 0.25},    // its own zone
      {1, true, 0, 0.75},    // zone 0 itself, met after another
      {1, true, 9, 0.75},    // unknown zone: zone 0's dimmer
      {1, false, 9, 1.0},    // unknown without a zone 0
      {3, false, 3, 0.5},    // other flag bits do not matter
  };
  for (const Case& c : cases) {
    ac_zone* zones =
        new_zone(u"A", 3, 0.5f, new_zone(u"B", 2, 0.25f, c.with_zone0 ? new_zone(u"C", 0, 0.75f) : nullptr));
    ac_zone_list l{c.flags, 4, zones};
    ASSERT_EQ(ac_store_lighting_zones(&l), 1);
    free_zone_list(zones);
    ac_read_module_zones();
    EXPECT_DOUBLE_EQ(ac_zone_dimmer(c.id), c.dimmer) << c.flags << " " << c.id;
  }
  ac_free_module_zones();
  EXPECT_EQ(ac_module_zones()->zones, nullptr);
}

}  // namespace

// The selections of the two loading passes: shown layers only (names with wild-card characters
// selecting only their own entities), model space only, lights apart from the rest.
#include "acad_test_util.h"
#include <windows.h>
#include "aced.h"
#include "ov4acad/model_load.h"

#include <gtest/gtest.h>

#include <set>

using namespace acadtest;

namespace {

class ModelFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    // Extended data is accepted only under a registered application name, so this must precede any
    // face made with the light tag.
    ASSERT_EQ(acdbRegApp(u"OV3_LIGHT"), RTNORM);
  }
  // A failed ASSERT here returns from this helper only; the calling test goes on.
  void layer(const char16_t* name, bool frozen, bool off) {
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(db->getLayerTable(t, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    rec->setColorIndex(3);
    rec->setIsFrozen(frozen);
    rec->setIsOff(off);
    ASSERT_EQ(t->add(rec), Acad::eOk);
    // Once added, the record belongs to the database, so it is closed and not deleted.
    rec->close();
    t->close();
  }
  // A 3D face on the layer; its entity name's first word identifies it.
  int64_t face(const char16_t* layer, bool paper = false, bool light = false) {
    // Point c serves as both third and fourth corner, which makes the face a triangle.
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
    resbuf* l = light ? acutBuildList(RTDXF0, u"3DFACE", 8, layer, 67, paper ? 1 : 0, 10, a, 11, b, 12, c, 13, c, -3,
                                      1001, u"OV3_LIGHT", 1000, u"x", 0)
                      : acutBuildList(RTDXF0, u"3DFACE", 8, layer, 67, paper ? 1 : 0, 10, a, 11, b, 12, c, 13, c, 0);
    // EXPECT and not ASSERT, because gtest's fatal checks need a function returning void.
    EXPECT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    ads_name e;
    EXPECT_EQ(acdbEntLast(e), RTNORM);
    return e[0];
  }
  // Collects into a set, so the order of the selection doesn't matter; if the length call fails, n
  // stays 0 and the result is empty.
  static std::set<int64_t> members(const ads_name ss) {
    std::set<int64_t> out;
    int32_t n = 0;
    acedSSLength(ss, &n);
    for (int32_t i = 0; i < n; ++i) {
      ads_name e;
      if (acedSSName(ss, i, e) == RTNORM) out.insert(e[0]);
    }
    return out;
  }
  AcDbDatabase* db = nullptr;
};

TEST_F(ModelFilters, PassesSelectShownModelSpaceEntitiesAndWildCardNamesOnlyMatchThemselves) {
  layer(u"Wall*", false, false);
  layer(u"WallA", true, false);   // frozen: "Wall*" unescaped would take its entities
  layer(u"Wall[1]", false, true);  // off
  layer(u"Wall1", true, false);   // frozen: "Wall[1]" unescaped would match it
  const int64_t on_star = face(u"Wall*");
  face(u"WallA");
  face(u"Wall[1]");
  face(u"Wall1");
  face(u"0", true);
  const int64_t light = face(u"0", false, true);
  const int64_t plain = face(u"0");
  // Each character between A and b gains a backquote, the backquote itself and the comma included,
  // while letters pass unchanged.
  EXPECT_EQ(ac_escape_wildcards(u"A#@.*?~[]-,`b"), u"A`#`@`.`*`?`~`[`]`-`,``b");

  struct Case {
    const char* what;
    resbuf* (*filter)();
    std::set<int64_t> expected;
  };
  // The tagged face shares layer 0 with the plain one, so only the tag can separate the two cases.
  for (const Case& c : {Case{"geometry", ac_nonlight_filter, {on_star, plain}}, Case{"lights", ac_light_filter, {light}}}) {
    SCOPED_TRACE(c.what);
    // Zeroed so that the flag and pass_set checks below show what the selection itself wrote.
    ac_translate_ctx ctx{};
    resbuf* f = c.filter();
    ASSERT_EQ(ac_select_for_translation(&ctx, f, "_X"), RTNORM);
    acutRelRb(f);
    EXPECT_EQ(members(ctx.pipeline_set), c.expected);
    EXPECT_TRUE(ctx.flags & OV4_CTX_PIPELINE_SET);
    EXPECT_EQ(ctx.pass_set[0], 0);
    // Only the pipeline set is freed, since pass_set was just checked to be empty.
    acedSSFree(ctx.pipeline_set);
  }
}

TEST_F(ModelFilters, NothingOnAShownLayerFailsWithTheSelectionsStatus) {
  layer(u"Off", false, true);
  face(u"Off");
  ac_translate_ctx ctx{};
  resbuf* f = ac_nonlight_filter();
  EXPECT_EQ(ac_select_for_translation(&ctx, f, "_X"), RTERROR);
  acutRelRb(f);
  // The flag stays clear on failure, so there is no set to free here.
  EXPECT_FALSE(ctx.flags & OV4_CTX_PIPELINE_SET);
}

}  // namespace

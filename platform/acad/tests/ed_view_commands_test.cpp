// The editor's coordinate-system and view commands: UCS by Z axis, entity and axis turns; DVIEW's
// camera, lens, twist and clipping; VIEW keeping a perspective view; SETVAR; the current colour
// new entities take.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace acadtest;

namespace {

class ViewCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  static std::string point(const char16_t* name) {
    resbuf r{};
    EXPECT_EQ(acedGetVar(name, &r), RTNORM) << s8(name);
    // Rounded to 1e-9, a negative zero as 0.
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = std::round(r.resval.rpoint[i] * 1e9) / 1e9 + 0.0;
    return p6(p);
  }
  static double real(const char16_t* name) {
    resbuf r{};
    EXPECT_EQ(acedGetVar(name, &r), RTNORM) << s8(name);
    return r.resval.rreal;
  }
  static int integer(const char16_t* name) {
    resbuf r{};
    EXPECT_EQ(acedGetVar(name, &r), RTNORM) << s8(name);
    return r.resval.rint;
  }
  static int ucs(const char16_t* option, const char16_t* a = nullptr, const char16_t* b = nullptr) {
    return acedCommand(RTSTR, u"_.UCS", RTSTR, option, RTSTR, a ? a : u"", RTSTR, b ? b : u"", RTNONE);
  }
};

TEST_F(ViewCommands, UcsTakesAZAxisAnEntitysSystemAndTurnsAboutItsAxes) {
  // Z axis along world x through (1, 2, 3): X follows from Z as an entity's own system's does.
  ASSERT_EQ(ucs(u"_ZA", u"*1,2,3", u"*2,2,3"), RTNORM);
  EXPECT_EQ(point(u"UCSORG"), "1 2 3");
  EXPECT_EQ(point(u"UCSXDIR"), "0 1 0");
  EXPECT_EQ(point(u"UCSYDIR"), "0 0 1");
  ASSERT_EQ(ucs(u"_P"), RTNORM);
  EXPECT_EQ(integer(u"WORLDUCS"), 1);
  // The same Z axis twice gives no system.
  EXPECT_NE(ucs(u"_ZA", u"*1,2,3", u"*1,2,3"), RTNORM);

  // Turns about the current axes, in degrees.
  struct Turn {
    const char16_t* axis;
    const char* x;
    const char* y;
  } turns[] = {{u"_Z", "0 1 0", "-1 0 0"}, {u"_X", "1 0 0", "0 0 1"}, {u"_Y", "0 0 -1", "0 1 0"}};
  for (const Turn& t : turns) {
    ASSERT_EQ(ucs(t.axis, u"90"), RTNORM);
    EXPECT_EQ(point(u"UCSXDIR"), t.x) << s8(t.axis);
    EXPECT_EQ(point(u"UCSYDIR"), t.y) << s8(t.axis);
    ASSERT_EQ(ucs(u"_P"), RTNORM);
  }

  // An insert's system: its point, its extrusion and its rotation.
  const double at[3] = {0, 0, 4}, x[3] = {1, 0, 0};
  resbuf* def = acutBuildList(RTDXF0, u"BLOCK", 2, u"B", 70, 0, 10, at, RTNONE);
  ASSERT_EQ(acdbEntMake(def), RTNORM);
  acutRelRb(def);
  def = acutBuildList(RTDXF0, u"ENDBLK", RTNONE);
  ASSERT_EQ(acdbEntMake(def), RTNORM);
  acutRelRb(def);
  resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"B", 10, at, 50, 90.0, 210, x, RTNONE);
  ASSERT_EQ(acdbEntMake(ins), RTNORM);
  acutRelRb(ins);
  ads_name e;
  acdbEntLast(e);
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_E", RTENAME, e, RTNONE), RTNORM);
  EXPECT_EQ(point(u"UCSORG"), "4 0 0");
  EXPECT_EQ(point(u"UCSXDIR"), "0 0 1");  // the entity's own X (world y) turned by 90 degrees
  EXPECT_EQ(point(u"UCSYDIR"), "0 -1 0");
}

TEST_F(ViewCommands, InsertsInAUserSystemLieInItsPlaneAndTurnWithRotate) {
  const double origin[3] = {0, 0, 0};
  resbuf* def = acutBuildList(RTDXF0, u"BLOCK", 2, u"B", 70, 0, 10, origin, RTNONE);
  ASSERT_EQ(acdbEntMake(def), RTNORM);
  acutRelRb(def);
  def = acutBuildList(RTDXF0, u"ENDBLK", RTNONE);
  ASSERT_EQ(acdbEntMake(def), RTNORM);
  acutRelRb(def);
  ASSERT_EQ(ucs(u"_ZA", u"*0,0,0", u"*1,0,0"), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.INSERT", RTSTR, u"B", RTSTR, u"*5,6,7", RTSTR, u"", RTSTR, u"", RTNONE), RTNORM);
  ads_name e;
  acdbEntLast(e);
  ASSERT_EQ(ucs(u"_P"), RTNORM);
  resbuf* data = acdbEntGet(e);
  EXPECT_EQ(p6(find_rb(data, 210)->resval.rpoint), "1 0 0");
  acutRelRb(data);
  // Back in the world: the insert's world point stays where it was put.
  resbuf from{}, to{};
  from.restype = RTENAME;
  from.resval.rlname[0] = e[0], from.resval.rlname[1] = e[1];
  to.restype = RTSHORT;
  to.resval.rint = 0;
  data = acdbEntGet(e);
  double world[3];
  ASSERT_EQ(acedTrans(find_rb(data, 10)->resval.rpoint, &from, &to, 0, world), RTNORM);
  acutRelRb(data);
  EXPECT_EQ(p6(world), "5 6 7");
  // Turned by 90 degrees about the world z axis through the origin: its extrusion turns along.
  ASSERT_EQ(acedCommand(RTSTR, u"_.ROTATE", RTENAME, e, RTSTR, u"", RTSTR, u"0,0,0", RTSTR, u"90", RTNONE), RTNORM);
  data = acdbEntGet(e);
  const double* n = find_rb(data, 210)->resval.rpoint;
  EXPECT_NEAR(n[0], 0, 1e-12);
  EXPECT_NEAR(n[1], 1, 1e-12);
  ASSERT_EQ(acedTrans(find_rb(data, 10)->resval.rpoint, &from, &to, 0, world), RTNORM);
  acutRelRb(data);
  EXPECT_NEAR(world[0], -6, 1e-9);
  EXPECT_NEAR(world[1], 5, 1e-9);
  EXPECT_NEAR(world[2], 7, 1e-9);
}

TEST_F(ViewCommands, DviewSetsAPerspectiveCameraThatViewKeepsByName) {
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, u"1,2,3", RTSTR, u"1,-8,3", RTSTR, u"_D",
                        RTSTR, u"", RTSTR, u"_Z", RTSTR, u"35", RTSTR, u"_TW", RTSTR, u"30", RTSTR, u"", RTNONE),
            RTNORM);
  EXPECT_EQ(integer(u"VIEWMODE") & 1, 1);
  EXPECT_EQ(point(u"TARGET"), "1 2 3");
  EXPECT_EQ(point(u"VIEWDIR"), "0 -10 0");
  EXPECT_EQ(real(u"LENSLENGTH"), 35);
  EXPECT_NEAR(real(u"VIEWTWIST"), M_PI / 6, 1e-12);
  // A distance keeps the direction; camera and target at one point are refused.
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_D", RTSTR, u"4", RTSTR, u"", RTNONE), RTNORM);
  EXPECT_EQ(point(u"VIEWDIR"), "0 -4 0");
  EXPECT_NE(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, u"1,1,1", RTSTR, u"1,1,1", RTSTR, u"",
                        RTNONE),
            RTNORM);

  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_S", RTSTR, u"cam", RTNONE), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.PLAN", RTSTR, u"", RTNONE), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, u"0,0,0", RTSTR, u"0,0,1", RTSTR, u"_Z",
                        RTSTR, u"50", RTSTR, u"_TW", RTSTR, u"0", RTSTR, u"", RTNONE),
            RTNORM);
  EXPECT_EQ(integer(u"VIEWMODE") & 1, 0);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_R", RTSTR, u"cam", RTNONE), RTNORM);
  EXPECT_EQ(integer(u"VIEWMODE") & 1, 1);
  EXPECT_EQ(point(u"TARGET"), "1 2 3");
  EXPECT_EQ(point(u"VIEWDIR"), "0 -4 0");
  EXPECT_EQ(real(u"LENSLENGTH"), 35);
  EXPECT_NEAR(real(u"VIEWTWIST"), M_PI / 6, 1e-12);
  resbuf* rec = acdbTblSearch(u"VIEW", u"cam", 0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(find_rb(rec, 42)->resval.rreal, 35);
  acutRelRb(rec);

  // Clipping: front at a distance, back, and off.
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_CL", RTSTR, u"_F", RTSTR, u"2", RTSTR, u"_CL",
                        RTSTR, u"_B", RTSTR, u"-3", RTSTR, u"", RTNONE),
            RTNORM);
  EXPECT_EQ(integer(u"VIEWMODE") & (2 | 4 | 16), 2 | 4 | 16);
  EXPECT_EQ(real(u"FRONTZ"), 2);
  EXPECT_EQ(real(u"BACKZ"), -3);
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_CL", RTSTR, u"_O", RTSTR, u"", RTNONE), RTNORM);
  EXPECT_EQ(integer(u"VIEWMODE") & (2 | 4 | 16), 0);
  // The clipping distances are the view's, not to be set directly.
  resbuf v{};
  v.restype = RTREAL;
  v.resval.rreal = 1;
  EXPECT_NE(acedSetVar(u"FRONTZ", &v), RTNORM);
}

TEST_F(ViewCommands, SetvarReadsTheValueByTheVariablesKindAndNewEntitiesTakeTheCurrentColour) {
  struct Case {
    const char16_t* name;
    const char16_t* value;
    bool ok;
  } cases[] = {{u"USERI1", u"12", true},   {u"USERI1", u"1.5", false}, {u"USERR1", u"2.25", true},
               {u"USERS1", u"word", true}, {u"NOSUCH", u"1", false},   {u"CECOLOR", u"3", true},
               {u"CECOLOR", u"300", false}};
  for (const Case& c : cases)
    EXPECT_EQ(acedCommand(RTSTR, u"_.SETVAR", RTSTR, c.name, RTSTR, c.value, RTNONE) == RTNORM, c.ok) << s8(c.name);
  EXPECT_EQ(integer(u"USERI1"), 12);
  EXPECT_EQ(real(u"USERR1"), 2.25);

  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  auto colour_of_new_line = [&](resbuf* extra) {
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, RTNONE);
    l->rbnext->rbnext->rbnext = extra;
    EXPECT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    ads_name e;
    acdbEntLast(e);
    resbuf* data = acdbEntGet(e);
    const resbuf* c = find_rb(data, 62);
    const int colour = c ? c->resval.rint : 256;
    acutRelRb(data);
    return colour;
  };
  EXPECT_EQ(colour_of_new_line(nullptr), 3);
  EXPECT_EQ(colour_of_new_line(acutBuildList(62, 5, RTNONE)), 5);  // a colour of its own stays
  resbuf r{};
  ASSERT_EQ(acedGetVar(u"CECOLOR", &r), RTNORM);
  EXPECT_EQ(s8(r.resval.rstring), "3");
  acutDelString(r.resval.rstring);
  ASSERT_EQ(acedCommand(RTSTR, u"_.SETVAR", RTSTR, u"CECOLOR", RTSTR, u"BYLAYER", RTNONE), RTNORM);
  EXPECT_EQ(colour_of_new_line(nullptr), 256);
}

}  // namespace

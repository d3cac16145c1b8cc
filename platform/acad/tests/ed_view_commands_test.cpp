// The editor's coordinate-system and view commands: UCS by Z axis, entity and axis turns; DVIEW's
// camera, lens, twist and clipping; VIEW keeping a perspective view; SETVAR; the current colour
// new entities take.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>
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
  resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"B", 10, at, 50, M_PI / 2, 210, x, RTNONE);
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

// A drawing opens with the view of its "*Active" viewport: direction, target, centre (display
// coordinates, which the twist turns), height, lens, twist (degrees in the file) and perspective;
// the variables read it, the user system's way, and it is saved with the drawing as the view
// commands leave it.
TEST_F(ViewCommands, ADrawingOpensWithItsActiveViewportAndSavesTheViewItIsLeftWith) {
  const std::string path = acadtest::temp_path("vport.dxf");
  acadtest::write_file(path, acadtest::pairs(
      "0 SECTION|2 TABLES|0 TABLE|2 VPORT|70 1|0 VPORT|2 *ACTIVE|70 0|10 0.0|20 0.0|11 1.0|21 1.0|"
      "12 2.0|22 0.0|16 1.0|26 -2.0|36 1.0|17 5.0|27 5.0|37 1.0|40 8.0|41 1.5|42 35.0|51 0.0|71 1|"
      "0 ENDTAB|0 ENDSEC|0 SECTION|2 ENTITIES|0 LINE|8 0|10 0.0|20 0.0|30 0.0|11 10.0|21 4.0|31 3.0|"
      "0 ENDSEC|0 EOF"));
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(acadtest::wpath(path).c_str()), Acad::eOk);
  EXPECT_EQ(point(u"VIEWDIR"), "1 -2 1");
  EXPECT_EQ(point(u"TARGET"), "5 5 1");
  // Untwisted, the display's x axis is level: (2, 1, 0) / sqrt(5).
  EXPECT_EQ(point(u"VIEWCTR"), acadtest::p6(std::array<double, 3>{5 + 4 / std::sqrt(5.0), 5 + 2 / std::sqrt(5.0), 1}.data()));
  EXPECT_EQ(real(u"VIEWSIZE"), 8);
  EXPECT_EQ(real(u"LENSLENGTH"), 35);
  EXPECT_EQ(integer(u"VIEWMODE") & 1, 1);
  EXPECT_EQ(integer(u"PERSPECTIVE"), 1);
  // The same view in a user system turned a quarter about z reads in that system.
  ASSERT_EQ(ucs(u"_Z", u"90"), RTNORM);
  EXPECT_EQ(point(u"VIEWDIR"), "-2 -1 1");
  EXPECT_EQ(point(u"TARGET"), "5 -5 1");
  ASSERT_EQ(ucs(u"_W"), RTNORM);

  // Turned by a twist and zoomed, then saved: the file opens with that view.
  ASSERT_EQ(acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_TW", RTSTR, u"30", RTSTR, u"", RTNONE), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.ZOOM", RTSTR, u"2X", RTNONE), RTNORM);
  const std::string ctr = point(u"VIEWCTR");
  resbuf display{}, world{};
  display.restype = world.restype = RTSHORT;
  display.resval.rint = 2;
  world.resval.rint = 0;
  const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  double w[3];
  ASSERT_EQ(acedTrans(origin, &display, &world, 0, w), RTNORM);
  EXPECT_EQ(acadtest::p6(w), "5 5 1");  // the target is the display's origin
  ASSERT_EQ(acedTrans(x, &display, &world, 1, w), RTNORM);
  const double level[3] = {2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0};
  const double along = w[0] * level[0] + w[1] * level[1] + w[2] * level[2];
  EXPECT_NEAR(along, std::cos(M_PI / 6), 1e-12);  // the display's x axis turned by the twist
  const std::string saved = acadtest::temp_path("vport-saved.dxf");
  ASSERT_EQ(acedCommand(RTSTR, u"_.SAVEAS", RTSTR, acadtest::wpath(saved).c_str(), RTNONE), RTNORM);
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(acadtest::wpath(saved).c_str()), Acad::eOk);
  EXPECT_EQ(point(u"VIEWDIR"), "1 -2 1");
  EXPECT_EQ(point(u"TARGET"), "5 5 1");
  EXPECT_EQ(point(u"VIEWCTR"), ctr);
  EXPECT_EQ(real(u"VIEWSIZE"), 4);
  EXPECT_NEAR(real(u"VIEWTWIST"), M_PI / 6, 1e-12);
  EXPECT_EQ(real(u"LENSLENGTH"), 35);
  EXPECT_EQ(integer(u"PERSPECTIVE"), 1);
  const std::string text = acadtest::read_file(saved);
  EXPECT_NE(text.find(" 51\n30"), std::string::npos) << "the twist is filed in degrees";
}

// A drawing without a viewport or extents of its own is shown from above around its extents, which
// are made from what model space shows: blocks through their inserts, thick curves as walls,
// nothing of frozen layers; they follow later changes. ZOOM frames them again, a window, a centre
// or a factor of the view.
TEST_F(ViewCommands, ADrawingWithoutAViewShowsItsExtentsFromAboveAndZoomFramesThem) {
  const std::string path = acadtest::temp_path("plain.dxf");
  acadtest::write_file(path, acadtest::pairs(
      "0 SECTION|2 HEADER|9 $EXTMIN|10 1e20|20 1e20|30 1e20|9 $EXTMAX|10 -1e20|20 -1e20|30 -1e20|0 ENDSEC|"
      "0 SECTION|2 TABLES|0 TABLE|2 LAYER|70 1|0 LAYER|2 GONE|70 1|62 7|0 ENDTAB|0 ENDSEC|"
      "0 SECTION|2 BLOCKS|0 BLOCK|8 0|2 POST|70 0|10 0.0|20 0.0|30 0.0|"
      "0 LINE|8 0|10 0.0|20 0.0|30 0.0|11 0.0|21 0.0|31 1.0|0 ENDBLK|8 0|0 ENDSEC|"
      "0 SECTION|2 ENTITIES|"
      "0 3DFACE|8 0|10 0.0|20 0.0|30 0.0|11 10.0|21 0.0|31 0.0|12 10.0|22 4.0|32 0.0|13 10.0|23 4.0|33 0.0|"
      "0 CIRCLE|8 0|39 2.0|10 11.0|20 2.0|30 0.0|40 1.0|"
      "0 INSERT|8 0|2 POST|10 3.0|20 3.0|30 0.0|41 2.0|42 2.0|43 3.0|50 90.0|"
      "0 LINE|8 GONE|10 100.0|20 100.0|30 0.0|11 200.0|21 100.0|31 0.0|"
      "0 ENDSEC|0 EOF"));
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(acadtest::wpath(path).c_str()), Acad::eOk);
  EXPECT_EQ(point(u"EXTMIN"), "0 0 0");
  EXPECT_EQ(point(u"EXTMAX"), "12 4 3");
  EXPECT_EQ(point(u"VIEWDIR"), "0 0 1");
  EXPECT_EQ(point(u"VIEWCTR"), "6 2 0");
  EXPECT_EQ(real(u"VIEWSIZE"), 9);  // 12 wide on a screen of 4 to 3

  // The block's post made longer: the insert (three times as high) reaches higher.
  resbuf* post = acdbTblSearch(u"BLOCK", u"POST", 0);
  ASSERT_NE(post, nullptr);
  ads_name first;
  first[0] = acadtest::find_rb(post, -2)->resval.rlname[0];
  first[1] = acadtest::find_rb(post, -2)->resval.rlname[1];
  acutRelRb(post);
  resbuf* line = acdbEntGet(first);
  for (resbuf* rb = line; rb; rb = rb->rbnext)
    if (rb->restype == 11) rb->resval.rpoint[2] = 2;
  ASSERT_EQ(acdbEntMod(line), RTNORM);
  acutRelRb(line);
  EXPECT_EQ(point(u"EXTMAX"), "12 4 6");

  const struct {
    std::vector<const char16_t*> answers;
    const char* centre;
    double size;
  } zooms[] = {
      {{u"_W", u"0,0", u"4,2"}, "2 1 0", 3},
      {{u"5,5", u"6,9"}, "5.5 7 0", 4},
      {{u"_C", u"1,1,7", u"5"}, "1 1 0", 5},
      {{u"2X"}, "1 1 0", 2.5},
      {{u"_E"}, "6 2 0", 9},
  };
  for (const auto& z : zooms) {
    resbuf* args = acutBuildList(RTSTR, u"_.ZOOM", RTNONE);
    for (const char16_t* a : z.answers) {
      resbuf* t = args;
      while (t->rbnext) t = t->rbnext;
      t->rbnext = acutBuildList(RTSTR, a, RTNONE);
    }
    EXPECT_EQ(acedCmd(args), RTNORM) << acadtest::s8(z.answers[0]);
    acutRelRb(args);
    EXPECT_EQ(point(u"VIEWCTR"), z.centre) << acadtest::s8(z.answers[0]);
    EXPECT_EQ(real(u"VIEWSIZE"), z.size) << acadtest::s8(z.answers[0]);
  }
  // An array of posts spans its cells, four columns 3 apart and two rows 5 apart.
  const double corner[3] = {20, 0, 0};
  resbuf* array = acutBuildList(RTDXF0, u"INSERT", 2, u"POST", 10, corner, 70, 4, 71, 2, 44, 3.0, 45, 5.0, RTNONE);
  ASSERT_EQ(acdbEntMake(array), RTNORM);
  acutRelRb(array);
  EXPECT_EQ(point(u"EXTMAX"), "29 5 6");
  ads_name made;
  ASSERT_EQ(acdbEntLast(made), RTNORM);
  ASSERT_EQ(acdbEntDel(made), RTNORM);
  // A line far away widens the extents; erased, they come back.
  const double a[3] = {-20, 0, 0}, b[3] = {-20, 1, 0};
  resbuf* far = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, RTNONE);
  ASSERT_EQ(acdbEntMake(far), RTNORM);
  acutRelRb(far);
  EXPECT_EQ(point(u"EXTMIN"), "-20 0 0");
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  ASSERT_EQ(acdbEntDel(last), RTNORM);
  EXPECT_EQ(point(u"EXTMIN"), "0 0 0");
}

// A chain of blocks nested deeper than any stack holds (each inserting the next one step along x)
// is measured down to the drawing's bound of 256: the levels below add nothing.
TEST_F(ViewCommands, ExtentsOfBlocksNestedPastTheBoundStopAtIt) {
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  auto name = [](int k) { const std::string n = "C" + std::to_string(k); return std::u16string(n.begin(), n.end()); };
  constexpr int kLevels = 20000;
  for (int k = kLevels - 1; k >= 0; --k) {
    for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, name(k).c_str(), 70, 0, 10, o, RTNONE),
                         k + 1 < kLevels ? acutBuildList(RTDXF0, u"INSERT", 2, name(k + 1).c_str(), 10, x, RTNONE)
                                         : acutBuildList(RTDXF0, u"LINE", 10, o, 11, y, RTNONE),
                         acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
      ASSERT_EQ(acdbEntMake(part), RTNORM);
      acutRelRb(part);
    }
  }
  // Two lines in model space and the chain's first insert at the origin.
  for (resbuf* part : {acutBuildList(RTDXF0, u"LINE", 10, o, 11, y, RTNONE),
                       acutBuildList(RTDXF0, u"INSERT", 2, name(0).c_str(), 10, o, RTNONE)}) {
    ASSERT_EQ(acdbEntMake(part), RTNORM);
    acutRelRb(part);
  }
  EXPECT_EQ(point(u"EXTMIN"), "0 0 0");
  EXPECT_EQ(point(u"EXTMAX"), "0 1 0");
}

}  // namespace

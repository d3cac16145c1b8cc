// The utility layer against the CAD stand-in's editor: variable guards, picks answered by the
// scriptable user, the view and UCS guards, erasing on locked layers, inserts, mesh sizes and the
// bounded text copies.
#include "acad_test_util.h"
#include "aced.h"
#include "ed_internal.h"
#include "analysis_page.h"
#include "host_parts.h"
#include "host_strings.h"
#include "launcher_page.h"
#include "mesh_support.h"
#include "ov3/prim.h"
#include "ov3/strings.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/panorama_render.h"
#include "radiosity_run.h"
#include "rt_page.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

// What the host hooks record. The hooks are lambdas without captures, so their results live in
// globals, which SetUp clears for each test.
std::map<int, double> g_written;
std::vector<std::u16string> g_dialog_titles;

// Queues one point for the scripted user. Answers are used up in the order they were queued, so a
// test lines up all of them before it starts the pick.
void answer_point(double x, double y, double z) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Point;
  a.v[0] = x, a.v[1] = y, a.v[2] = z;
  ovw::script_cad_answer(a);
}
// Queues a number for a distance or angle prompt, in the units a user would type: 90 at an angle
// prompt is a quarter turn.
void answer_real(double v) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Real;
  a.v[0] = v;
  ovw::script_cad_answer(a);
}

// Reads the integer member whatever type came back, so it suits integer variables only. A failed
// read is reported and gives 0.
int get_int(const char16_t* name) {
  resbuf r{};
  EXPECT_EQ(acedGetVar(name, &r), RTNORM) << s8(name);
  return r.resval.rint;
}
// The value goes as a short, so it has to fit in 16 bits.
void set_int(const char16_t* name, int v) {
  resbuf r{};
  r.restype = RTSHORT;
  r.resval.rint = short(v);
  ASSERT_EQ(acedSetVar(name, &r), RTNORM) << s8(name);
}
// Gives the point as p6 text, so that tests can compare it with a plain literal.
std::string get_point(const char16_t* name) {
  resbuf r{};
  EXPECT_EQ(acedGetVar(name, &r), RTNORM);
  return p6(r.resval.rpoint);
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t count(const std::u16string& hay, const std::u16string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::u16string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

class CadUtil : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = curDoc();
    // Expected messages are taken from ac_text, so a failed load ends the setup here and the test
    // body is not run.
    ASSERT_TRUE(strings.load());
    ov4::reset_host_parts();
    g_written.clear();
    g_dialog_titles.clear();
    ov4::HostParts& p = ov4::host_parts();
    // The hooks are set after reset_host_parts, which would otherwise drop them again.
    p.set_doc_real = [](int key, double v) { g_written[key] = v; };
    // Answers OK without touching the height it is given, so a pick keeps its default height while
    // the title shows which dialog was asked for.
    p.height_dialog = [](const WCHAR* title, double*) {
      g_dialog_titles.push_back(title);
      return 1;
    };
  }
  void TearDown() override {
    // Puts the strings and host parts back, so hooks that a test installed do not reach the next
    // one.
    strings.release();
    ov4::reset_host_parts();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    // Drops answers a test left unused; otherwise the next test's first prompt would take them.
    ovw::script_clear();
  }
  // What was said after an earlier transcript length, which keeps older messages out of a count or
  // search.
  std::u16string said_since(size_t from) const { return doc->transcript().substr(from); }
  AcApDocument* doc = nullptr;
  ov4test::HostStrings strings;
};

TEST_F(CadUtil, SingleVariableGuardsKeepTheirOwnSlots) {
  set_int(u"OSMODE", 37);
  set_int(u"ORTHOMODE", 1);
  set_int(u"CMDECHO", 1);
  ac_set_osmode(0);
  EXPECT_EQ(get_int(u"OSMODE"), 0);
  // Whatever the ortho guard does meanwhile, the snap mode comes back.
  ac_set_orthomode(0);
  // The second setter overwrites the slot: ORTHOMODE starts at 1, the first call saves 1 and sets
  // 0, this one saves 0 and sets 1, and the restore then gives 0.
  ac_set_orthomode(1);
  ac_restore_orthomode();
  ac_set_cmdecho(0);
  // Restored while the CMDECHO guard is still open, so the guards need not be undone in reverse
  // order.
  ac_restore_osmode();
  EXPECT_EQ(get_int(u"OSMODE"), 37);
  EXPECT_EQ(get_int(u"ORTHOMODE"), 0);  // the slot holds the value before the last setter
  ac_restore_cmdecho();
  EXPECT_EQ(get_int(u"CMDECHO"), 1);
}

TEST_F(CadUtil, SnapshotForcesItsValuesAndRestoresEveryOneIncludingTheViewportByCommand) {
  // The starting values differ from those the snapshot forces, so both the forcing and the
  // restoring show. CVPORT is the exception: the snapshot records it but does not change it.
  set_int(u"WORLDVIEW", 0);
  set_int(u"REGENMODE", 0);
  set_int(u"UCSFOLLOW", 1);
  set_int(u"OSMODE", 5);
  set_int(u"EXPERT", 1);
  set_int(u"CVPORT", 3);
  // THICKNESS is a real variable, so it cannot go through set_int.
  resbuf t{};
  t.restype = RTREAL;
  t.resval.rreal = 2.5;
  ASSERT_EQ(acedSetVar(u"THICKNESS", &t), RTNORM);
  ac_save_sysvars();
  const std::vector<std::pair<const char16_t*, int>> forced = {
      {u"WORLDVIEW", 1}, {u"REGENMODE", 1}, {u"UCSFOLLOW", 0}, {u"OSMODE", 0}, {u"EXPERT", 4}, {u"CVPORT", 3}};
  for (auto& [name, v] : forced) EXPECT_EQ(get_int(name), v) << s8(name);
  resbuf r{};
  acedGetVar(u"THICKNESS", &r);
  EXPECT_EQ(r.resval.rreal, 0.0);
  // Moves to another viewport while the snapshot is held, so that the restore has to bring back 3.
  set_int(u"CVPORT", 2);
  ac_restore_sysvars();
  const std::vector<std::pair<const char16_t*, int>> restored = {
      {u"WORLDVIEW", 0}, {u"REGENMODE", 0}, {u"UCSFOLLOW", 1}, {u"OSMODE", 5}, {u"EXPERT", 1}, {u"CVPORT", 3}};
  for (auto& [name, v] : restored) EXPECT_EQ(get_int(name), v) << s8(name);
  acedGetVar(u"THICKNESS", &r);
  EXPECT_EQ(r.resval.rreal, 2.5);
}

TEST_F(CadUtil, LocationPicksTakeTheDefaultHeightOnlyAtZeroAndAnswerWorldPoints) {
  // A height of 0 counts as not given and becomes the default 2.5; the picked height 1 stays as it
  // is.
  struct Case {
    double z, expect;
  } cases[] = {{0, 2.5}, {1, 1}};
  for (const Case& c : cases) {
    ac_pick_request req{};
    req.default_height = 2.5;
    answer_point(3, 4, c.z);
    ASSERT_EQ(ac_pick_location(&req), 1);
    EXPECT_EQ(p6(req.point), "3 4 " + n6(c.expect));
  }
  // The height dialog was asked for once in each pick, also where the point had a height of its
  // own.
  EXPECT_EQ(g_dialog_titles, std::vector<std::u16string>(2, ac_text(2919)));
  // In a moved user system the rubber-band base is the world point and the answer is world too.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_O", RTSTR, u"*10,20,0", RTNONE), RTNORM);
  ac_pick_request req{};
  req.use_base_point = 1;
  req.default_height = 7;
  answer_point(1, 1, 0);
  // Just one point is queued, so the direction prompt gets no answer and the pick fails. The point
  // is already stored in world coordinates, (1,1) + (10,20) = (11,21), but its height is still 0.
  ASSERT_EQ(ac_pick_location_and_direction(&req), 0);  // nobody gives the direction
  EXPECT_EQ(p6(req.point), "11 21 0");
  answer_point(1, 1, 0);
  answer_real(90);  // typed as the drawing's angle units
  ASSERT_EQ(ac_pick_location_and_direction(&req), 1);
  // The default height 7 is applied once the direction has been given too.
  EXPECT_EQ(p6(req.point), "11 21 7");
  EXPECT_NEAR(req.angle, M_PI / 2, 1e-12);
  EXPECT_EQ(g_dialog_titles.back(), ac_text(2922));
  // A cancelled pick leaves the request as it was.
  EXPECT_EQ(ac_pick_point(&req), 0);
  // The queue is empty, so the pick counts as cancelled, and the request keeps the values of the
  // last successful one.
  EXPECT_EQ(p6(req.point), "11 21 7");
}

// A plane needs three points that are not on a line, and a direction needs two different points.
// The pick starts again from its first prompt until it has them, so the queued answers are
// consumed in groups of three and two.
TEST_F(CadUtil, DegeneratePlaneAndDirectionPicksAreRefusedAndAskedAgain) {
  const size_t from = doc->transcript().size();
  for (int i = 0; i < 3; ++i) answer_point(1, 1, 1);  // three equal points
  for (int i = 0; i < 3; ++i) answer_point(i, 0, 0);  // a line
  // The third group is accepted. The first length and the x axis come from the third point, 3
  // along X, and the second length from the second point, 2 along Y.
  answer_point(0, 0, 0), answer_point(0, 2, 0), answer_point(3, 0, 0);
  double pts[3][3], len[2], n[3], x[3], y[3];
  ASSERT_EQ(ac_pick_plane(u"A: ", u"B: ", u"C: ", pts, len, n, x, y), 1);
  const std::u16string said = said_since(from);
  // The two refusals have different messages and each is said once, while the first prompt appears
  // three times, once per round.
  EXPECT_EQ(count(said, std::u16string(u"\n") + ac_text(2916) + u"\n"), 1u);
  EXPECT_EQ(count(said, std::u16string(u"\n") + ac_text(2919) + u"\n"), 1u);
  EXPECT_EQ(count(said, u"A: "), 3u);
  EXPECT_EQ(len[0], 3);
  EXPECT_EQ(len[1], 2);
  // The order of the product sets the sign: (3,0,0) x (0,2,0) = (0,0,6), which becomes 0 0 1 at
  // unit length. The other order would point down.
  EXPECT_EQ(p6(n), "0 0 1");  // d2 x d1
  EXPECT_EQ(p6(x), "1 0 0");
  EXPECT_EQ(p6(y), "0 1 0");
  EXPECT_EQ(p6(pts[2]), "3 0 0");

  // The first pair is a single point and is refused; the second differs by (0,0,4), which is
  // returned at unit length.
  answer_point(5, 5, 5), answer_point(5, 5, 5), answer_point(5, 5, 5), answer_point(5, 5, 9);
  double d[3];
  ASSERT_EQ(ac_pick_direction(u"From: ", u"To: ", d), 1);
  EXPECT_EQ(p6(d), "0 0 1");
  EXPECT_EQ(count(said_since(from), u"From: "), 2u);
}

TEST_F(CadUtil, GuardsLeaveAPerspectiveViewForTheWorldPlanAndComeBack) {
  // Sets a user system whose X axis is world Y and whose Y axis is world Z, so a return to it can
  // be told from the world system.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_3", RTSTR, u"*0,0,0", RTSTR, u"*0,1,0", RTSTR, u"*0,0,1",
                        RTNONE),
            RTNORM);
  ovacad::DocState* d = ovacad::current_doc();
  d->viewDir = AcGeVector3d(1, 1, 1).normal();
  d->vars[u"VIEWMODE"] = ovacad::Group::integer(70, 1);  // a perspective view
  set_int(u"OSMODE", 9);
  // The direction is read back through the variable, so that before and after are compared in the
  // same text form.
  const std::string dir = get_point(u"VIEWDIR");
  const size_t from = doc->transcript().size();
  int removed = 0;
  // The hook cannot capture the local count, so it reaches it through a static pointer that is set
  // again on each run.
  static int* counter;
  counter = &removed;
  ov4::host_parts().remove_doc_image = [] { ++*counter; };

  // Mode 1 says a message, goes to the world system and its plan view, clears the perspective bit,
  // turns object snap off and has the document image removed once.
  ac_begin_cad_input(1);
  EXPECT_NE(said_since(from).find(ac_text(2700)), std::u16string::npos);
  EXPECT_EQ(get_int(u"WORLDUCS"), 1);
  EXPECT_EQ(get_point(u"VIEWDIR"), "0 0 1");
  EXPECT_EQ(get_int(u"VIEWMODE") & 1, 0);
  EXPECT_EQ(get_int(u"OSMODE"), 0);
  EXPECT_EQ(removed, 1);

  // The end call takes the same mode as the begin call and brings back direction, perspective,
  // user system and snap mode.
  ac_end_cad_input(1);
  EXPECT_EQ(get_point(u"VIEWDIR"), dir);
  EXPECT_EQ(get_int(u"VIEWMODE") & 1, 1);
  EXPECT_EQ(get_int(u"WORLDUCS"), 0);
  EXPECT_EQ(get_point(u"UCSXDIR"), "0 1 0");
  EXPECT_EQ(get_int(u"OSMODE"), 9);

  // Mode 0 in a perspective view leaves view and system alone.
  const size_t again = doc->transcript().size();
  ac_begin_cad_input(0);
  EXPECT_EQ(get_int(u"WORLDUCS"), 0);
  // The search starts at the later position, because the message of the first begin call is still
  // in the transcript.
  EXPECT_EQ(said_since(again).find(ac_text(2700)), std::u16string::npos);
  ac_end_cad_input(0);
}

TEST_F(CadUtil, AnEntityOnALockedLayerIsErasedAndTheLayerStaysLocked) {
  AcDbDatabase* db = doc->database();
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
  auto* rec = new AcDbLayerTableRecord;
  rec->setName(u"Walls");
  ASSERT_EQ(layers->add(rec), Acad::eOk);
  // Record and table were open for write and have to be closed before the layer calls below can
  // open them.
  rec->close();
  layers->close();
  ASSERT_EQ(ac_set_layer_locked(u"Walls", 1), 1);
  // Asked for in lower case on purpose: layer names are matched without regard to case.
  EXPECT_EQ(ac_layer_is_locked(u"walls"), 1);
  static const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"Walls", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  // The id is taken before the erase, because it is what the entity is opened by afterwards.
  ASSERT_EQ(ac_get_object_id(&id, e), 1);
  EXPECT_EQ(ac_delete_entity(e), 1);
  AcDbObject* o = nullptr;
  // The last argument allows erased objects to be opened; without it the open would fail and the
  // erased state could not be checked.
  ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForRead, true), Acad::eOk);
  EXPECT_TRUE(o->isErased());
  o->close();
  EXPECT_EQ(ac_layer_is_locked(u"Walls"), 1);
  EXPECT_EQ(ac_delete_entity(e), 0);  // its data can no longer be read
}

TEST_F(CadUtil, TaggedEntitiesSummariseWithTheirContentKeys) {
  // Extended data can be stored only under a registered application name, so both names are
  // registered before an entity carries them.
  acdbRegApp(u"Orvista3");
  acdbRegApp(u"OV3_VIEW_DEPENDENT_PLANE");
  static const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  // The list after -3 is extended data: the application name under 1001, then key and value pairs
  // under 1070, here key 8001 with value 1.
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"0", 62, 3, 10, a, 11, b, -3, 1001, u"Orvista3", 1070, 8001, 1070, 1,
                            0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  resbuf* s = ac_entity_summary(e, RegappRb());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->restype, -1);
  EXPECT_EQ(s->resval.rlname[0], e[0]);
  EXPECT_EQ(s8(find_rb(s, 0)->resval.rstring), "LINE");
  EXPECT_EQ(find_rb(s, 62)->resval.rint, 3);
  // The entity was made without group 60, so the summary has to supply the value 0 itself.
  EXPECT_EQ(find_rb(s, 60)->resval.rint, 0);
  EXPECT_EQ(ac_has_content_key(s), 0);
  EXPECT_EQ(ac_is_rpc(s), 0);  // 8001 alone is not content
  acutRelRb(s);
  // Content objects are tagged: key 8000 of 0 or more makes an entity content.
  ASSERT_EQ(ac_tag_view_dependent(e), 1);
  // Asks for one application's data only, so the pair stored under the other name is left out of
  // the summary.
  resbuf* tag = acutBuildList(RTSTR, u"OV3_VIEW_DEPENDENT_PLANE", 0);
  s = ac_entity_summary(e, tag);
  const resbuf* x = s;
  while (x && x->restype != -3) x = x->rbnext;
  std::string items;
  // Integers are shown with their values and other items by group alone, so the text gives both
  // the order and the key pair.
  for (; x; x = x->rbnext) items += std::to_string(x->restype) + (x->restype == 1070 ? "=" + std::to_string(x->resval.rint) : "") + " ";
  EXPECT_EQ(items, "-3 1001 1070=8000 1070=1 ");
  EXPECT_EQ(ac_has_content_key(s), 1);
  acutRelRb(s);
  acutRelRb(tag);
  // Here key 8000 stands beside 8001, and the entity counts as RPC. The first line had 8001 with
  // the same value but no 8000, and did not.
  l = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, -3, 1001, u"Orvista3", 1070, 8000, 1070, 0, 1070, 8001,
                    1070, 1, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  acdbEntLast(e);
  s = ac_entity_summary(e, RegappRb());
  EXPECT_EQ(ac_is_rpc(s), 1);
  acutRelRb(s);
}

TEST_F(CadUtil, InsertsGoThroughTheInsertCommandInWorldCoordinates) {
  // A drawing file whose model space becomes the block.
  const std::string file = temp_path("chair.dwg");
  {
    // acdbEntMake writes to the working database, so the part is made the working one while the
    // line is added and the drawing's own is put back after the save. Left in place, it would be
    // gone at the end of this block.
    AcDbDatabase part(true);
    AcDbDatabase* work = acdbHostApplicationServices()->workingDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(&part);
    static const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    ASSERT_EQ(part.saveAs(wpath(file).c_str()), Acad::eOk);
    acdbHostApplicationServices()->setWorkingDatabase(work);
  }
  // The user system's origin is moved to x = 100. If the insertion point were handed to the
  // command as it is, the block would land at 101.25 instead of 1.25.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_O", RTSTR, u"*100,0,0", RTNONE), RTNORM);
  const double at[3] = {1.25, 2.5, 3};
  ads_name e;
  ASSERT_EQ(ac_insert_block(u"CHAIR", wpath(file).c_str(), at, 2, 3, 4, 0, e), RTNORM);
  resbuf* l = acdbEntGet(e);
  EXPECT_EQ(s8(find_rb(l, 2)->resval.rstring), "CHAIR");
  EXPECT_EQ(p6(find_rb(l, 10)->resval.rpoint), "1.25 2.5 3");
  // Group 43 is the Z scale, the last of the three different factors 2, 3 and 4, so swapped
  // factors would show.
  EXPECT_EQ(find_rb(l, 43)->resval.rreal, 4.0);
  EXPECT_EQ(find_rb(l, 50)->resval.rreal, 0.0);
  acutRelRb(l);
  // With the pause the user gives the rotation; the block is known by then.
  answer_real(90);
  ASSERT_EQ(ac_insert_block(u"CHAIR", nullptr, at, 1, 1, 1, 1, e), RTNORM);
  l = acdbEntGet(e);
  EXPECT_NEAR(find_rb(l, 50)->resval.rreal, M_PI / 2, 1e-9);  // typed in degrees, listed in radians
  acutRelRb(l);
  // A drawing named without its extension is the ".dwg" file.
  const std::string bare = file.substr(0, file.size() - 4);
  // The block name is new, so the definition has to come from the file and not from the block
  // already in the drawing.
  ASSERT_EQ(ac_insert_block(u"CHAIR2", wpath(bare).c_str(), at, 1, 1, 1, 0, e), RTNORM);
  l = acdbEntGet(e);
  EXPECT_EQ(s8(find_rb(l, 2)->resval.rstring), "CHAIR2");
  acutRelRb(l);
}

TEST_F(CadUtil, MeshSizesFollowTheDrawingsExtentsFacetResolutionAndScale) {
  ovacad::DbImpl* db = ovacad::current_doc()->db->impl();
  // The box has edges 10, 20 and 5, and thus a surface of 2 x (200 + 100 + 50) = 700, the figure
  // the expected base size starts from.
  ovacad::set_file_extents(db, AcGePoint3d(1, 2, 3), AcGePoint3d(11, 22, 8));  // 10 x 20 x 5
  struct Case {
    double scale;
  } cases[] = {{1}, {0.5}};
  for (const Case& c : cases) {
    // Static, so that the hook, a lambda without captures, can read the scale of the current case.
    static double scale;
    scale = c.scale;
    ov4::host_parts().drawing_scale = [] { return scale; };
    double tol = 0;
    ASSERT_EQ(ac_compute_mesh_sizes(&tol), 1);
    EXPECT_NEAR(tol, 0.04, 1e-15);
    // At scale 1 this is about 3.416 and at 0.5 half of that, 1.708. The three sizes stored below
    // follow it, while the tolerance stays 0.04 at both scales.
    const double r = std::sqrt(700.0 / 60) * c.scale;
    EXPECT_NEAR(ac_base_mesh_size(), r, 1e-12);
    EXPECT_NEAR(g_written[1042], 0.04, 1e-15);
    EXPECT_NEAR(g_written[1210], 2 * r, 1e-12);
    EXPECT_NEAR(g_written[1211], 0.5 * r, 1e-12);
    EXPECT_NEAR(g_written[1212], 0.01 * r, 1e-12);
  }
  resbuf f{};
  f.restype = RTREAL;
  f.resval.rreal = 2;
  ASSERT_EQ(acedSetVar(u"FACETRES", &f), RTNORM);
  double tol = 0;
  ac_compute_mesh_sizes(&tol);
  // A higher facet resolution gives a finer tolerance: with FACETRES at 2 it falls from 0.04 to
  // 0.01.
  EXPECT_NEAR(tol, 0.01, 1e-15);
}

TEST_F(CadUtil, CopiesAndWidenedTextsStayInsideTheirBuffersAndAreTerminated) {
  WCHAR buf[6];
  // Filled with a marker, so that a write past the given size shows. With size 4 there is room for
  // three characters and the terminator, and the fifth place must keep its marker.
  for (WCHAR& c : buf) c = u'#';
  ac_copy_wstring(u"hello world", buf, 4);
  EXPECT_EQ(std::u16string(buf), u"hel");
  EXPECT_EQ(buf[4], u'#');
  ac_copy_wstring(u"hi", buf, 6);
  EXPECT_EQ(std::u16string(buf), u"hi");

  // An 8-bit prompt longer than the wrapper's buffer is cut, not left open.
  const std::string longPrompt(600, 'p');
  const size_t from = doc->transcript().size();
  answer_real(4.5);
  double v = 0;
  ASSERT_EQ(ac_get_dist(nullptr, longPrompt.c_str(), &v), RTNORM);
  EXPECT_EQ(v, 4.5);
  const std::u16string said = said_since(from);
  // Of the 600 characters 512 are shown, and the prompt still gets its answer.
  EXPECT_EQ(count(said, u"p"), 512u);
  EXPECT_EQ(ac_dist_to_f("12.5", 2, &v), RTNORM);
  EXPECT_EQ(v, 12.5);
  EXPECT_EQ(ac_compare_cwtext("abc", u"abc"), 0);
  EXPECT_LT(ac_compare_cwtext("abc", u"abd"), 0);
  // Compares equal although the first text is longer: what lies beyond 1024 characters is not
  // looked at.
  EXPECT_EQ(ac_compare_cwtext(std::string(2000, 'x').c_str(), std::u16string(1024, u'x').c_str()), 0);

  // Files are opened by their wide (Windows) names.
  const std::string path = temp_path("r\xc3\xa9sum\xc3\xa9.txt");
  FILE* f = ac_wfopen(wpath(path).c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  fputs("ok", f);
  fclose(f);
  EXPECT_EQ(read_file(path), "ok");
  EXPECT_EQ(ac_wfopen(wpath(temp_path("no/such/dir.txt")).c_str(), u"rb"), nullptr);

  // Distances as text in the drawing's units, and back.
  WCHAR text[256] = u"1'6\"";
  double dist = 0;
  // The record keeps the addresses of the number and the text, so changing the text below changes
  // what the next call reads.
  ac_distance_record rec{1, &dist, text, 2};
  // In architectural units 1'6" is 12 + 6 = 18 inches.
  set_int(u"LUNITS", 4);
  EXPECT_EQ(ac_distance_text(&rec), 1);
  EXPECT_EQ(dist, 18.0);
  ac_copy_wstring(u"nonsense", text, 256);
  EXPECT_EQ(ac_distance_text(&rec), 0);
  // A text that cannot be read sets the distance to 0 instead of leaving the earlier 18.
  EXPECT_EQ(dist, 0.0);
}

}  // namespace

namespace {

TEST_F(CadUtil, EntitiesAppendedToModelSpaceAreTestedAndDraggedAsARectangle) {
  AcDbEntity* solid = AcDbEntity::cast(AcDb3dSolid::desc()->create());
  ASSERT_NE(solid, nullptr);
  ASSERT_EQ(ac_append_to_model_space(solid), 1);
  ads_name e;
  acdbEntLast(e);
  EXPECT_EQ(ac_is_3d_solid(e), 1);
  static const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  acdbEntLast(e);
  EXPECT_EQ(ac_is_3d_solid(e), 0);
  // Filled with nines, so that a call which wrote nothing could not pass. The same is done for the
  // text below, whose failed call has to clear all six values.
  double box[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(ac_entity_extents(e, box), 1);
  EXPECT_EQ(p6(box) + " " + p6(box + 3), "0 0 0 1 1 0");
  resbuf* t = acutBuildList(RTDXF0, u"TEXT", 10, b, 40, 1.0, 1, u"x", 0);
  ASSERT_EQ(acdbEntMake(t), RTNORM);
  acutRelRb(t);
  ads_name text;
  acdbEntLast(text);
  std::fill(box, box + 6, 9.0);
  EXPECT_EQ(ac_entity_extents(text, box), 0);
  EXPECT_EQ(p6(box) + " " + p6(box + 3), "0 0 0 0 0 0");

  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_L", nullptr, nullptr, nullptr, ss), RTNORM);
  // Counted while the set is open. The drag frees the set it is given, so the count is one lower
  // afterwards and the test must not free it again.
  const int open = ovacad_open_selection_sets();
  ovacad_clear_drawn_vectors();
  answer_point(4, 3, 0);
  const double first[3] = {1, 1, 0};
  double to[3];
  ASSERT_EQ(ac_drag_rectangle(first, "Other corner: ", ss, to), RTNORM);
  EXPECT_EQ(p6(to), "4 3 0");
  EXPECT_EQ(ovacad_open_selection_sets(), open - 1);
  // Drawn once at the cursor, then drawn again (erased) when the drag ends.
  const auto& v = ovacad_drawn_vectors();
  // Four edges drawn twice. They run from the first corner along X, then Y, and back, so the
  // second four repeat the first and i % 4 picks the expected edge.
  ASSERT_EQ(v.size(), 8u);
  const char* edges[4][2] = {{"1 1 0", "4 1 0"}, {"4 1 0", "4 3 0"}, {"4 3 0", "1 3 0"}, {"1 3 0", "1 1 0"}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(p6(v[i].from), edges[i % 4][0]);
    EXPECT_EQ(p6(v[i].to), edges[i % 4][1]);
    // Colour -1 draws by inverting what is on the screen, which is why drawing the same lines
    // again removes them.
    EXPECT_EQ(v[i].color, -1);
  }
}

TEST_F(CadUtil, HeightDialogsShowTheFloorElevationInDrawingUnits) {
  static double floor;
  floor = 30;
  // Only key 1020 gives the floor; another key gives its own default, so reading the wrong one
  // would show in the text.
  ov4::host_parts().doc_real = [](int key, double dflt) { return key == 1020 ? floor : dflt; };
  set_int(u"LUNITS", 4);
  HWND dlg = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // The edit field is found by its control number 1233, so a bare window with one such child can
  // stand for the dialog.
  HWND item = CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 50, 20, dlg, HMENU(intptr_t(1233)), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  // A message other than the dialog's start is not handled: the answer is 0 and the field stays
  // empty.
  EXPECT_EQ(ac_show_floor_elevation(dlg, WM_COMMAND), 0);
  WCHAR text[64] = u"";
  GetWindowTextW(item, text, 64);
  EXPECT_EQ(std::u16string(text), u"");
  EXPECT_EQ(ac_show_floor_elevation(dlg, WM_INITDIALOG), 1);
  GetWindowTextW(item, text, 64);
  WCHAR expect[256];
  // -1 for mode and precision means the drawing's current units settings.
  acdbRToS(30, -1, -1, expect);
  EXPECT_EQ(std::u16string(text), expect);
  // The literal pins the result, 30 inches being 2 feet 6, since the comparison above would also
  // hold if both sides were formatted wrongly.
  EXPECT_EQ(std::u16string(text), u"2'-6\"");
  DestroyWindow(dlg);
}

}  // namespace

namespace {

// A viewer of the render host's own draws a document's model through its callbacks.
TEST(ModelDisplay, AViewerGetsEveryObjectThroughItsOwnCallbacks) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ASSERT_NE(doc, nullptr);
  // Eighteen numbers make two triangles of three points each, hence the two items expected below.
  ASSERT_EQ(ov_test_add_triangles(doc, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1}), 1);
  static std::vector<int> triangles, lines;
  triangles.clear();
  lines.clear();
  // Records the caller's number for an item of kind 3 and -1 for another kind, so a wrong kind
  // shows in the list. The comma makes the callback return 1.
  auto item = [](_OV3_DRAW_ITEM* d) { return triangles.push_back(d->kind == 3 ? d->user : -1), 1; };
  auto branch = [](_OV3_DRAW_ITEM* d) { return lines.push_back(d->user), 1; };
  // The last argument comes back in each item's user field, so 42 appears once per triangle.
  EXPECT_EQ(ac_display_model(doc, 0, item, branch, 42), 1);
  EXPECT_EQ(triangles, std::vector<int>({42, 42}));
  EXPECT_TRUE(lines.empty());  // no plants in this model
  // No document: nothing is drawn.
  triangles.clear();
  // A null document still answers 1; only the empty list shows that nothing was drawn.
  EXPECT_EQ(ac_display_model(nullptr, 0, item, branch, 42), 1);
  EXPECT_TRUE(triangles.empty());
  ov_close_document(doc);
}

}  // namespace

namespace {

// The window table: every part has entered its dialog of the dialog loop or its method pages, each
// found by its number or template; numbers no part entered find nothing; a part entered again
// replaces its entry, and a full table refuses.
TEST(WindowTable, EachDialogAndPageIsFoundByItsNumber) {
  ov4::reset_host_parts();
  ov4::HostParts& parts = ov4::host_parts();
  const std::pair<int, DLGPROC> pages[] = {{123, ac_rt_page_proc},
                                           {250, ac_launcher_page_proc},
                                           {251, ac_radiosity_page_proc},
                                           {252, ac_information_page_proc},
                                           {276, ac_lighting_analysis_page_proc},
                                           {319, ac_pan_render_page_proc}};
  for (const auto& [template_id, procedure] : pages)
    EXPECT_EQ(parts.page_procedure(template_id), procedure) << template_id;
  EXPECT_EQ(parts.page_procedure(294), nullptr);
  std::vector<int> dialogs;
  // Loop dialogs are the entries with an open function, pages those with a procedure. The numbers
  // are sorted, so the order of entry does not matter.
  for (const ov4::HostParts::WindowEntry& e : parts.windows)
    if (e.open) dialogs.push_back(e.loop_dialog);
  std::sort(dialogs.begin(), dialogs.end());
  EXPECT_EQ(dialogs, (std::vector<int>{1, 5, 7, 8, 9, 11}));
  // A number without a dialog answers as if the user had cancelled.
  EXPECT_EQ(parts.loop_dialog(4, nullptr), IDCANCEL);

  static int opened = 0;
  // Number 9 already has an entry, which this replaces. The counter shows that the new function is
  // the one called, once for each request.
  EXPECT_TRUE(ov4::enter_loop_dialog(parts, 9, [](HWND) { return ++opened; }));
  EXPECT_EQ(parts.loop_dialog(9, nullptr), 1);
  EXPECT_EQ(parts.loop_dialog(9, nullptr), 2);
  int free = 0;
  // An entry with neither function is free. Each new page number takes one of these, so after the
  // loop the table is full and the next number is refused.
  for (const ov4::HostParts::WindowEntry& e : parts.windows) free += !e.open && !e.procedure;
  for (int i = 0; i < free; ++i) EXPECT_TRUE(ov4::enter_method_page(parts, 1000 + i, ac_rt_page_proc)) << i;
  EXPECT_FALSE(ov4::enter_method_page(parts, 2000, ac_rt_page_proc));
  // Pages entered earlier are still found after the table was filled and an entry refused.
  EXPECT_EQ(parts.page_procedure(123), ac_rt_page_proc);
  // Brings the table back to its starting entries, so the added pages and the replaced dialog do
  // not reach later tests.
  ov4::reset_host_parts();
}

}  // namespace

// Cameras under the host's editing: grip drags answered by the scriptable user, snaps, stretching,
// ROTATE, COPY and its names, the walkabout camera's resistance to ERASE outside an undo, EXPLODE
// after a draw and LIST; and the whole of it once through the host program with a script.
#include "camera_test_util.h"

#include <acdocman.h>
#include <aced.h>
#include <acgirecord.h>
#include <win32/objbase.h>
#include <win32/user_script.h>

#include <cmath>
#include <fstream>
#include <map>

using namespace camtest;
using acadtest::n6;

namespace {

std::u16string ui_module_path() { return acadtest::wpath(bin_dir() + "/camera_ui/ov4_UI18.arx"); }

// Coordinates to six digits, what a turn leaves of a zero printed as 0.
std::string c6(double v) { return n6(std::fabs(v) < 1e-9 ? 0.0 : v); }
std::string pt(const AcGePoint3d& p) { return c6(p.x) + "," + c6(p.y) + "," + c6(p.z); }
std::string vec(const AcGeVector3d& v) { return c6(v.x) + "," + c6(v.y) + "," + c6(v.z); }

// Fixture for tests that issue commands in this process. It adds a current document and the UI
// plug-in to CameraModule. Cameras go in through add() or level(), which return a handle; that
// handle serves both as the pick typed into commands and as the key with() uses to open the camera
// afterwards.
class CameraEditing : public CameraModule {
 protected:
  void SetUp() override {
    CameraModule::SetUp();
    // Cameras draw nothing without the UI plug-in, and the explode test depends on a draw.
    ASSERT_TRUE(acrxLoadModule(ui_module_path().c_str(), false));
    // Commands and curDoc() work on the current document, so one must exist before a test starts.
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  }
  // The order matters: documents are closed first, so their cameras are gone before the modules
  // that implement them are unloaded.
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    // Script answers and regeneration viewports belong to the process, not the document. Left in
    // place, an unused answer would be taken by a prompt in the next test.
    ovw::script_clear();
    ovacad_set_regen_viewports({});
    acrxUnloadModule(ui_module_path().c_str());
    CameraModule::TearDown();
  }

  // Appends a camera to the current drawing; its handle.
  std::u16string add(ov4_OvCamera* c) {
    // The database owns the camera once it is appended. It is closed here so that commands and
    // with() can open it.
    AcDbBlockTable* bt = nullptr;
    AcDbObjectId ms, id;
    curDoc()->database()->getBlockTable(bt, AcDb::kForRead);
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    AcDbBlockTableRecord* btr = nullptr;
    EXPECT_EQ(acdbOpenObject(btr, ms, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(btr->appendAcDbEntity(id, c), Acad::eOk);
    c->close();
    btr->close();
    // A handle has 64 bits, at most 16 hexadecimal digits, plus the terminating zero.
    ACHAR h[17] = {};
    id.handle().getIntoAsciiBuffer(h);
    ids[h] = id;
    return h;
  }
  // The standard camera of these tests: the eye at the origin, the target 100 along x and a 60
  // degree lens. The arc's ends therefore lie 30 degrees either side, at (100 cos 30, ±100 sin 30)
  // = (86.6025, ±50).
  std::u16string level(const WCHAR* name = u"Hall", bool walkabout = false) {
    auto* c = new ov4_OvCamera(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), 60, AcGeVector3d(0, 0, 1), name, false);
    if (walkabout) c->setIsCurrentWalkaboutCamera(1);
    return add(c);
  }
  // Runs f on the camera opened for read (or write).
  template <class F>
  void with(const std::u16string& handle, F f, AcDb::OpenMode mode = AcDb::kForRead) {
    ov4_OvCamera* c = nullptr;
    // The last argument opens erased objects too, so a test can ask isErased() after ERASE.
    // ids.at() throws for a handle that add() did not record.
    ASSERT_EQ(acdbOpenObject(c, ids.at(handle), mode, true), Acad::eOk);
    f(c);
    c->close();
  }
  double angle(const std::u16string& h) {
    // Stays -1, which no test expects, if the camera cannot be opened.
    double a = -1;
    with(h, [&](ov4_OvCamera* c) { c->angle(a); });
    return a;
  }
  // The cameras of model space by name, in drawing order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    AcDbBlockTable* bt = nullptr;
    AcDbObjectId ms;
    curDoc()->database()->getBlockTable(bt, AcDb::kForRead);
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    AcDbBlockTableRecord* btr = nullptr;
    acdbOpenObject(btr, ms, AcDb::kForRead);
    for (AcDbObjectId id : btr->entityIds()) {
      ov4_OvCamera* c = nullptr;
      // Erased entities are not asked for here, unlike in with(), so they and anything that is not
      // a camera are passed over.
      if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) continue;
      WCHAR* n = nullptr;
      int walk = 0;
      c->Name(n);
      c->IsCurrentWalkaboutCamera(walk);
      out.push_back(owned(n) + (walk ? " (walkabout)" : ""));
      c->close();
    }
    btr->close();
    return out;
  }
  // Drags grips of one camera with GRIP_STRETCH. The answers are queued before the command starts,
  // in the order it asks: the entity, the grip numbers separated by commas, the new point. Grip 1
  // is the target, 2 the middle, 3 and 4 the ends of the arc.
  void drag(const std::u16string& handle, const WCHAR* grips, const AcGePoint3d& to) {
    ovw::CadAnswer pick, hot, point;
    pick.kind = ovw::CadAnswer::Pick, pick.text = handle;
    hot.kind = ovw::CadAnswer::Text, hot.text = grips;
    point.kind = ovw::CadAnswer::Point, point.v[0] = to.x, point.v[1] = to.y, point.v[2] = to.z;
    for (const auto& a : {pick, hot, point}) ovw::script_cad_answer(a);
    ASSERT_EQ(acedCommand(RTSTR, u"GRIP_STRETCH", RTNONE), RTNORM);
  }
  // Issues a command from a list of words, each passed as a string, with an empty word standing
  // for Enter. The argument list of acedCommand is fixed when compiled, so a result buffer chain
  // is built for acedCmd instead.
  int command(std::initializer_list<const WCHAR*> words) {
    // The head lives on the stack and only anchors the chain. Just the buffers after it are passed
    // on and released.
    resbuf head{}, *tail = &head;
    for (const WCHAR* w : words) {
      tail = tail->rbnext = acutNewRb(RTSTR);
      tail->resval.rstring = acutNewString(w);
    }
    const int r = acedCmd(head.rbnext);
    acutRelRb(head.rbnext);
    return r;
  }
  // Filled by add() alone, so copies made by commands are not in it and are checked through
  // names(). Each test gets a new fixture and starts with an empty map.
  std::map<std::u16string, AcDbObjectId> ids;
};

constexpr double kDeg = 3.14159265358979323846 / 180;

}  // namespace

TEST_F(CameraEditing, ArcGripsSetTheLensOnlyAloneAndOtherGripsKeepTheRoll) {
  // Grip 3 (the arc's start) dragged to a point seen at an angle from the view direction: the lens
  // spans twice that, between 15 and 120 degrees; a point off the arc's plane is brought into it.
  const struct {
    // Twice 45 gives 90; twice 5 is 10, raised to 15; twice 80 is 160, cut to 120. In the last
    // case the z of 40 must be dropped: 30 degrees in the plane gives 60, while counting the
    // height would give about 73.
    double degrees, z, want;
  } cases[] = {{45, 0, 90}, {5, 0, 15}, {80, 0, 120}, {30, 40, 60}};
  for (const auto& k : cases) {
    const std::u16string h = level();
    // The y coordinate is negative because grip 3 is the arc end at y = -50. A new camera for each
    // case keeps one drag from affecting the next.
    drag(h, u"3", AcGePoint3d(100 * std::cos(k.degrees * kDeg), -100 * std::sin(k.degrees * kDeg), k.z));
    EXPECT_NEAR(angle(h), k.want, 1e-9) << k.degrees;
  }
  // Both arc grips at once: nothing changes.
  const std::u16string both = level();
  // With grip 3 alone this point lies 45 degrees off the view direction and would set the lens to
  // 90.
  drag(both, u"3,4", AcGePoint3d(100, -100, 0));
  EXPECT_EQ(angle(both), 60);
  with(both, [](ov4_OvCamera* c) {
    AcGePoint3d e, t;
    c->camera(e), c->target(t);
    EXPECT_EQ(pt(e) + " " + pt(t), "0,0,0 100,0,0");
  });

  // The target grip of a rolled camera: the new direction keeps the roll.
  const std::u16string rolled = level();
  with(rolled, [](ov4_OvCamera* c) { c->setRotation(30); }, AcDb::kForWrite);
  // The new target changes the heading and the slope of the view, so the up vector has to be
  // worked out anew for the roll to stay at 30.
  drag(rolled, u"1", AcGePoint3d(50, 80, 20));
  with(rolled, [](ov4_OvCamera* c) {
    double roll = 0;
    AcGePoint3d t;
    c->rotation(roll), c->target(t);
    EXPECT_NEAR(roll, 30, 1e-9);
    EXPECT_EQ(pt(t), "50,80,20");
  });
  // The middle grip moves both points.
  const std::u16string mid = level();
  // The middle grip starts at (50,0,0), so the drag is 10 along x and both ends move by that.
  drag(mid, u"2", AcGePoint3d(60, 0, 0));
  with(mid, [](ov4_OvCamera* c) {
    AcGePoint3d e, t;
    c->camera(e), c->target(t);
    EXPECT_EQ(pt(e) + " " + pt(t), "10,0,0 110,0,0");
  });
  // STRETCH with a window round the eye only moves the eye.
  ASSERT_EQ(command({u"_.STRETCH", mid.c_str(), u"", u"5,-5", u"15,5", u"0,0", u"0,3"}), RTNORM);
  // The window from (5,-5) to (15,5) holds the eye at (10,0) but not the target at (110,0), so the
  // displacement of 3 in y reaches the eye alone.
  with(mid, [](ov4_OvCamera* c) {
    AcGePoint3d e, t;
    c->camera(e), c->target(t);
    EXPECT_EQ(pt(e) + " " + pt(t), "10,3,0 110,0,0");
  });
}

TEST_F(CameraEditing, GripsAndSnapsOnlyWhileShownForEditing) {
  const struct {
    const char* what;
    int visible, dormant, disabled;
    bool offered;
  } cases[] = {{"shown", 1, 0, 0, true}, {"dormant", 1, 1, 0, false}, {"invisible", 0, 0, 0, false},
               {"internally disabled", 1, 0, 1, true}};
  // The internally disabled camera is the odd one out: it is not drawn, yet it still offers grips
  // and snaps. Dormant and invisible cameras offer neither.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::u16string h = level();
    with(h, [&](ov4_OvCamera* c) { c->setVisible(k.visible), c->SetDormant(k.dormant), c->setInternallyDisabled(k.disabled); },
         AcDb::kForWrite);
    with(h, [&](ov4_OvCamera* c) {
      // The ids array here hides the fixture's map of the same name inside this lambda.
      AcGePoint3dArray grips, snaps, near;
      AcDbIntArray modes, ids;
      const Acad::ErrorStatus g = c->subGetGripPoints(grips, modes, ids);
      const Acad::ErrorStatus s = c->subGetOsnapPoints(AcDb::kOsModeEnd, 0, AcGePoint3d(), AcGePoint3d(),
                                                       AcGeMatrix3d(), snaps, ids);
      // The refusals differ: grips answer eNotApplicable, snaps eInvalidInput, and neither adds a
      // point. The return leaves only the lambda, so the loop goes on to the next case.
      if (!k.offered) {
        EXPECT_EQ(g, Acad::eNotApplicable);
        EXPECT_EQ(s, Acad::eInvalidInput);
        EXPECT_TRUE(grips.empty() && snaps.empty());
        return;
      }
      ASSERT_EQ(grips.size(), 5u);
      // Grip 2 is halfway between eye and target; grips 3 and 4 are the arc's ends, 100 from the
      // eye and 30 degrees either side.
      EXPECT_EQ(pt(grips[2]) + " " + pt(grips[3]) + " " + pt(grips[4]), "50,0,0 86.6025,-50,0 86.6025,50,0");
      ASSERT_EQ(snaps.size(), 4u);
      // Nearest offers the end points wherever the pick lies.
      c->subGetOsnapPoints(AcDb::kOsModeNear, 0, AcGePoint3d(7, 7, 7), AcGePoint3d(), AcGeMatrix3d(), near, ids);
      EXPECT_EQ(near, snaps);
      AcGePoint3dArray mid, cen, quad, other;
      c->subGetOsnapPoints(AcDb::kOsModeMid, 0, AcGePoint3d(), AcGePoint3d(), AcGeMatrix3d(), mid, ids);
      c->subGetOsnapPoints(AcDb::kOsModeCen, 0, AcGePoint3d(), AcGePoint3d(), AcGeMatrix3d(), cen, ids);
      c->subGetOsnapPoints(AcDb::kOsModeQuad, 0, AcGePoint3d(), AcGePoint3d(), AcGeMatrix3d(), quad, ids);
      // The midpoints belong to the edges from the eye to the arc's ends, half of (86.6025, ±50).
      // The centre snap is the eye, and the quadrant snap is the target.
      EXPECT_EQ(pt(mid[0]) + " " + pt(mid[1]) + " " + pt(cen[0]) + " " + pt(quad[0]),
                "43.3013,-25,0 43.3013,25,0 0,0,0 100,0,0");
      // A snap mode the camera does not serve gives the same error as a camera that is not shown.
      EXPECT_EQ(c->subGetOsnapPoints(AcDb::kOsModeIns, 0, AcGePoint3d(), AcGePoint3d(), AcGeMatrix3d(), other, ids),
                Acad::eInvalidInput);
      CLSID id{};
      EXPECT_EQ(c->subGetClassID(&id), Acad::eOk);
      EXPECT_EQ(id.Data1, 0x6AA50B1Bu);
      EXPECT_EQ(id.Data4[7], 0x1B);
    });
  }
}

TEST_F(CameraEditing, RotateKeepsTheUpVectorAndCopiesAreNamedOnce) {
  auto* c = new ov4_OvCamera(AcGePoint3d(0, 10, 0), AcGePoint3d(0, 100, 0), 45, AcGeVector3d(0, 0, 1), u"Hall", false);
  const std::u16string hall = add(c);
  // 90 degrees about the world x axis: the z axis of a coordinate system turned about y.
  ASSERT_EQ(command({u"_.UCS", u"_Y", u"90"}), RTNORM);
  // The asterisk marks the base point as world coordinates despite the turned system. Turning 90
  // degrees about world x takes (0,10,0) to (0,0,10) and (0,100,0) to (0,0,100). The up vector
  // would become (0,-1,0) if it turned along, but it stays (0,0,1), even though that is now the
  // view direction.
  ASSERT_EQ(command({u"_.ROTATE", hall.c_str(), u"", u"*0,0,0", u"90"}), RTNORM);
  with(hall, [](ov4_OvCamera* c) {
    AcGePoint3d e, t;
    AcGeVector3d up;
    c->camera(e), c->target(t), c->normal(up);
    EXPECT_EQ(pt(e) + " " + pt(t) + " " + vec(up), "0,0,10 0,0,100 0,0,1");
  });
  // Back to world coordinates, so the displacements given to COPY below run along the world axes.
  ASSERT_EQ(command({u"_.UCS", u"_W"}), RTNORM);

  const std::u16string walk = level(u"Walk", true);
  // Already starts with the prefix in other letter case, so its copy has to keep the name
  // unchanged.
  const std::u16string shout = level(u"COPY OF x");
  // With 95 characters, this name leaves no room for a prefix unless its end is cut.
  const std::u16string longName = level(std::u16string(95, u'n').c_str());
  ASSERT_EQ(command({u"_.COPY", hall.c_str(), walk.c_str(), shout.c_str(), longName.c_str(), u"", u"0,0", u"0,5"}),
            RTNORM);
  ASSERT_EQ(command({u"_.COPY", u"L", u"", u"0,0", u"0,5"}), RTNORM);  // the newest: the long name's copy
  const std::string n95(95, 'n');
  // Originals come first, then the copies in selection order. "Copy of " takes 8 characters, so 87
  // of the long name remain and the total stays 95. The final entry is a copy of a copy and gains
  // no second prefix. Walk's copy is not a walkabout camera.
  EXPECT_EQ(names(), (std::vector<std::string>{"Hall", "Walk (walkabout)", "COPY OF x", n95, "Copy of Hall",
                                               "Copy of Walk", "COPY OF x", "Copy of " + n95.substr(0, 87),
                                               "Copy of " + n95.substr(0, 87)}));
}

TEST_F(CameraEditing, TheWalkaboutCameraGoesOnlyRightAfterAnUndoRestoredIt) {
  const std::u16string walk = level(u"Walk", true);
  // The camera itself refuses, with an error code of its own, even when erased directly and not by
  // a command.
  with(walk, [](ov4_OvCamera* c) { EXPECT_EQ(int(c->erase(true)), 81); }, AcDb::kForWrite);
  // ERASE ends normally although the camera stays, so only reading the object back tells whether
  // it went.
  ASSERT_EQ(command({u"_.ERASE", walk.c_str(), u""}), RTNORM);
  with(walk, [](ov4_OvCamera* c) { EXPECT_FALSE(c->isErased()); });
  // The move exists only to be undone: the undo restores the camera's earlier state, and the ERASE
  // that follows is then let through.
  ASSERT_EQ(command({u"_.MOVE", walk.c_str(), u"", u"0,0", u"5,0"}), RTNORM);
  ASSERT_EQ(command({u"_.UNDO", u"1"}), RTNORM);
  ASSERT_EQ(command({u"_.ERASE", walk.c_str(), u""}), RTNORM);
  with(walk, [](ov4_OvCamera* c) { EXPECT_TRUE(c->isErased()); });
  // Undoing the erase brings the camera back, but this kind of undo does not open the way for
  // another ERASE, as the next command shows.
  ASSERT_EQ(command({u"_.UNDO", u"1"}), RTNORM);
  with(walk, [](ov4_OvCamera* c) { EXPECT_FALSE(c->isErased()); });
  // The flag went with that un-erasing: erasing again is refused.
  ASSERT_EQ(command({u"_.ERASE", walk.c_str(), u""}), RTNORM);
  with(walk, [](ov4_OvCamera* c) { EXPECT_FALSE(c->isErased()); });
  // Any other camera goes at once.
  const std::u16string hall = level();
  ASSERT_EQ(command({u"_.ERASE", hall.c_str(), u""}), RTNORM);
  with(hall, [](ov4_OvCamera* c) { EXPECT_TRUE(c->isErased()); });
}

TEST_F(CameraEditing, ExplodeGivesTheDrawnNodeAndListPrintsTheCamerasLines) {
  const std::u16string walk = level(u"Walk", true);
  ASSERT_EQ(acedCommand(RTSTR, u"_.LIST", RTSTR, walk.c_str(), RTSTR, u"", RTNONE), RTNORM);
  const std::string t = acadtest::s8(curDoc()->transcript().c_str());
  const std::string expected =
      "                   Camera: Walk\n"
      "                at point, X=   0.0000 Y=   0.0000 Z=   0.0000\n"
      "                   Target\n"
      "                at point, X= 100.0000 Y=   0.0000 Z=   0.0000\n"
      "                   Lens Angle: 60.000000\n"
      "\n                   **Walkabout Camera**\n";
  // The handle line is part of the search, so the camera's lines must follow it directly and in
  // this order.
  EXPECT_NE(t.find("Handle = " + acadtest::s8(walk.c_str()) + "\n" + expected), std::string::npos) << t;

  ovacad_set_regen_viewports({{2, AcGePoint2d(0, 0), AcGePoint2d(640, 300)}});
  // The walkabout camera stays where its pieces are added (it refuses to go); another one is replaced.
  const std::u16string hall = level();
  // The regeneration has to come before EXPLODE, because drawing is what sizes the node. A camera
  // that has not been drawn has a node radius of 2, not the 7.5 expected below.
  ASSERT_EQ(command({u"_.REGEN"}), RTNORM);
  ASSERT_EQ(command({u"_.EXPLODE", walk.c_str(), hall.c_str(), u""}), RTNORM);
  // The newest entity is a piece of the camera exploded last. Group 0 is the entity type, 40 the
  // radius and 10 the centre, here the eye. The viewport is 300 high, as in the display tests, and
  // the radius is the same 7.5 despite the different width.
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  resbuf* list = acdbEntGet(last);
  EXPECT_EQ(acadtest::value_text(acadtest::find_rb(list, 0)), "CIRCLE");
  EXPECT_EQ(acadtest::value_text(acadtest::find_rb(list, 40)), "7.5");
  EXPECT_EQ(acadtest::value_text(acadtest::find_rb(list, 10)), "0 0 0");
  acutRelRb(list);
  with(walk, [](ov4_OvCamera* c) { EXPECT_FALSE(c->isErased()); });
  with(hall, [](ov4_OvCamera* c) { EXPECT_TRUE(c->isErased()); });
}

// The host program with a person's answers: the grip drag, a copy, a refused erase and a listing,
// saved and read back.
TEST_F(CameraModule, InTheHostAScriptedUserDragsCopiesListsAndCannotEraseTheWalkaboutCamera) {
  // The editing happens in another process, so this test needs no document of its own and
  // exchanges everything through files.
  const std::string in = acadtest::temp_path("edit.dwg"), out = acadtest::temp_path("edited.dwg"),
                    answers = acadtest::temp_path("edit.answers"), script = acadtest::temp_path("edit.scr"),
                    transcript = acadtest::temp_path("edit.log");
  std::string hall, walk;
  {
    AcDbDatabase db;
    AcDbBlockTable* bt = nullptr;
    AcDbObjectId ms;
    db.getBlockTable(bt, AcDb::kForRead);
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    AcDbBlockTableRecord* btr = nullptr;
    ASSERT_EQ(acdbOpenObject(btr, ms, AcDb::kForWrite), Acad::eOk);
    for (int i = 0; i < 2; ++i) {
      auto* c = new ov4_OvCamera(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), 60, AcGeVector3d(0, 0, 1),
                                 i ? u"Walk" : u"Hall", false);
      // The loop index doubles as the flag: 0 for Hall, 1 for Walk.
      c->setIsCurrentWalkaboutCamera(i);
      AcDbObjectId id;
      ASSERT_EQ(btr->appendAcDbEntity(id, c), Acad::eOk);
      c->close();
      ACHAR h[17] = {};
      // Handles are stored in the drawing and stay the same when it is reopened, so the script and
      // the answers can name the cameras by them in the other process.
      id.handle().getIntoAsciiBuffer(h);
      (i ? walk : hall) = acadtest::s8(h);
    }
    btr->close();
    ASSERT_EQ(db.saveAs(acadtest::wpath(in).c_str()), Acad::eOk);
  }
  acadtest::write_file(answers, "pick " + hall + "\ntext 3\npoint 100,-100,0\n");
  // The drag comes last: prompts take what is typed on the command line before the person's answers.
  acadtest::write_file(script, "COPY " + hall + "  0,0 0,50\nERASE " + walk + " \nLIST " + walk + " \nGRIP_STRETCH\n");
  // In a script a space works like Enter. The two spaces after Hall's handle end the handle and
  // then the selection; for ERASE and LIST the space and the line end do the same. GRIP_STRETCH
  // has nothing typed after it and so takes the three answers: the pick, grip 3 and the point.
  int status = -1;
  const std::string ran = acadtest::run(bin_dir() + "/cadhost --preload " + module_host_path() + " --open " + in +
                                            " --load " + bin_dir() + "/camera_ui/ov4_UI18.arx --answers " + answers +
                                            " --script " + script + " --transcript " + transcript + " --save " + out +
                                            " --exit",
                                        &status);
  ASSERT_EQ(status, 0) << ran;
  const std::string log = acadtest::read_file(transcript);
  EXPECT_NE(log.find("Camera: Walk\n"), std::string::npos) << log;
  EXPECT_NE(log.find("**Walkabout Camera**"), std::string::npos) << log;

  // Read back in this process, where the fixture provides the camera class.
  AcDbDatabase db(false);
  ASSERT_EQ(db.readDwgFile(acadtest::wpath(out).c_str()), Acad::eOk);
  AcDbBlockTable* bt = nullptr;
  AcDbObjectId ms;
  db.getBlockTable(bt, AcDb::kForRead);
  bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
  bt->close();
  AcDbBlockTableRecord* btr = nullptr;
  ASSERT_EQ(acdbOpenObject(btr, ms, AcDb::kForRead), Acad::eOk);
  std::vector<std::string> seen;
  for (AcDbObjectId id : btr->entityIds()) {
    ov4_OvCamera* c = nullptr;
    if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) continue;
    WCHAR* n = nullptr;
    double a = 0;
    AcGePoint3d e;
    c->Name(n), c->angle(a), c->camera(e);
    seen.push_back(owned(n) + " " + n6(a) + " " + pt(e));
    c->close();
  }
  btr->close();
  // The point (100,-100) lies 45 degrees off the view, so Hall's lens is 90. Walk outlived ERASE
  // unchanged. The copy was made before the drag and so keeps 60, with its eye moved 50 in y.
  EXPECT_EQ(seen, (std::vector<std::string>{"Hall 90 0,0,0", "Walk 60 0,0,0", "Copy of Hall 60 0,50,0"}));
}

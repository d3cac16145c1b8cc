// Ground cover in a drawing open in the CAD stand-in with the render host's documents and the
// plug-in started: rectangles and triangles asked from the user, drawn outlines cut into triangles
// that stay one planting, and what is refused.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4PolylineJig.h>
#include <browser2/OV4Triangulator.h>

#include "core/core_state.h"
#include "ov3/plant.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <dbgroup.h>
#include <nkt/registry.h>
#include <win32/user_script.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Fixture for tests that place ground cover through the plug-in. SetUp builds a plant library with
// one ground-cover record, and the counting helpers let a test compare the drawing before and
// after a call, so that leftovers of a refused or cancelled planting show up.
class GroundCover : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    // A fatal failure in the base's SetUp returns from that function alone, so without this check
    // the rest would run on a fixture that is not set up.
    if (HasFatalFailure()) return;
    open();
    // The plug-in's texts by string id. Tests search the transcript for these exact words, such as
    // 50805 for a crossing outline, so a text changed here must be changed in the expectations
    // too.
    app_ = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{{333, u"New object"},
                                                    {345, u"Main zone"},
                                                    {50800, u"Outline Three"},
                                                    {50801, u"Opposite corner: "},
                                                    {50802, u"Outline"},
                                                    {50803, u"Three"},
                                                    {50805, u"Crosses itself."},
                                                    {50806, u"Has arcs."},
                                                    {50807, u"Too many corners."},
                                                    {50808, u"No triangles."},
                                                    {50809, u"First corner: "}},
        false);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host_ = g_pOV4->GetToolkitObject();
    ASSERT_NE(host_, nullptr);
    // The host hands out its document as a base type; the cast gives null for any other kind of
    // document, and the next line stops the test then. The fixture keeps the pointer without
    // deleting it.
    doc = dynamic_cast<COV4Doc*>(host_->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    acdbRegApp(u"OV3_PLANT");
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths",
                               u"UserLibraries", u"C:\\libs\\user");
    CreateDirectoryW(u"C:\\libs", nullptr);
    CreateDirectoryW(u"C:\\libs\\user", nullptr);
    u16cpy(ov_support_dir, u"C:\\libs\\user\\");
    u16cpy(ov_home_dir, u"C:\\home\\");
    // CREATE_ALWAYS replaces a library left from an earlier test. The record is named Moss in the
    // library Grow, the two names moss() looks up. The template is still the caller's after it has
    // been added, so it is freed here, and the file is closed before the host is used again.
    HANDLE file = ov_plantfile_open(u"C:\\libs\\user\\Grow.plib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    _OV3_PLANT* moss = pl_standard_groundcover_template();
    ov_plantfile_add_record(file, u"Moss", moss);
    ov_free_plant(moss);
    CloseHandle(file);
    host_->HoseCache();
  }
  void TearDown() override {
    ovw::script_clear();
    // These two paths are globals that outlive the fixture, so they are emptied for whatever test
    // comes next.
    ov_support_dir[0] = ov_home_dir[0] = 0;
    app_.reset();
    SceneObjects::TearDown();
  }
  // A plant of the ground-cover definition.
  std::unique_ptr<COV4PlantInstance> moss() {
    // Library and name have to be set before GetInfo, which needs them to find the record. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value, so a
    // failed lookup still returns the plant.
    auto plant = std::make_unique<COV4PlantInstance>(doc);
    plant->SetLibrary(u"Grow");
    plant->SetName(u"Moss");
    plant->SetInstanceName(u"Lawn");
    EXPECT_EQ(plant->GetInfo(), 1);
    EXPECT_TRUE(plant->IsGroundcover());
    return plant;
  }
  // Queues the user's input, one answer a line, and must be called before the code that prompts.
  // An ASSERT failing here leaves this helper but not the calling test.
  static void answers(const std::string& text) {
    std::string error;
    ASSERT_TRUE(ovacad_queue_answers(text, error)) << error;
  }
  // A polyline of the points (not in the drawing), closed.
  static std::unique_ptr<AcDbPolyline> outline(const std::vector<AcGePoint2d>& points, double bulge = 0) {
    auto pl = std::make_unique<AcDbPolyline>();
    // The bulge goes to the vertex with index 1 alone, so a nonzero value turns just the segment
    // from the second to the third point into an arc. With 0 the outline is straight throughout.
    for (unsigned i = 0; i < points.size(); ++i) pl->addVertexAt(i, points[i], i == 1 ? bulge : 0);
    pl->setClosed(true);
    return pl;
  }
  static size_t model_count() {
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, curDoc()->database()->currentSpaceId(), AcDb::kForRead), Acad::eOk);
    size_t n = 0;
    // Erased entities are left out of the count, so one that was appended and erased again leaves
    // the number as it was. The space counted is the drawing's current one.
    for (AcDbObjectId id : ms->entityIds()) n += !id.isErased();
    ms->close();
    return n;
  }
  static size_t group_count() {
    AcDbDictionary* groups = nullptr;
    EXPECT_EQ(ovacad_group_dictionary(curDoc()->database(), groups, AcDb::kForRead), Acad::eOk);
    const size_t n = groups->numEntries();
    // The dictionary is closed before returning, since an object left open for reading cannot be
    // opened for writing by the code under test.
    groups->close();
    return n;
  }
  static size_t anonymous_blocks() {
    AcDbBlockTable* table = nullptr;
    // Walks the block table and counts the records that are anonymous and not erased. Records that
    // cannot be opened are passed over, and those that were opened are closed in the same pass.
    EXPECT_EQ(curDoc()->database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableIterator* it = nullptr;
    table->newIterator(it);
    size_t n = 0;
    for (; !it->done(); it->step()) {
      AcDbSymbolTableRecord* rec = nullptr;
      if (it->getRecord(rec, AcDb::kForRead) != Acad::eOk) continue;
      n += AcDbBlockTableRecord::cast(rec)->isAnonymous() && !rec->isErased();
      rec->close();
    }
    // newIterator hands the iterator over to the caller, who has to delete it.
    delete it;
    table->close();
    return n;
  }
  static std::u16string transcript() { return curDoc()->transcript(); }

  COV4Doc* doc = nullptr;

 private:
  CMyOv3Toolkit* host_ = nullptr;
  std::unique_ptr<ov4test::AppObject> app_;
};

// Four corners give two triangles, with indexes 0 and 1. Index 2 is refused and must leave the
// caller's structure untouched, which is why the copy is compared byte by byte. A refused point
// count returns -1 and also drops the triangles found before.
TEST_F(GroundCover, TrianglesAreCollectedAndEnlargedAboutTheirOwnCentre) {
  COV4Triangulator t;
  ASSERT_EQ(t.SetNumPoints(4), 1);
  const double square[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  for (int i = 0; i < 4; ++i) t.SetPoint(i, square[i]);
  ASSERT_EQ(t.Triangulate(), 1);
  ASSERT_EQ(t.TriangleCount(), 2);
  OV4T_TRIANGLE out{};
  EXPECT_EQ(t.GetTriangleByIndex(1, out), 1);
  OV4T_TRIANGLE kept = out;
  EXPECT_EQ(t.GetTriangleByIndex(2, out), 0);
  EXPECT_EQ(std::memcmp(&out, &kept, sizeof out), 0);
  EXPECT_EQ(t.SetNumPoints(257), -1);
  EXPECT_EQ(t.TriangleCount(), 0);
  // Halfway between the first edge's midpoint (2, 0) and the third point (0, 4): (1, 2).
  AcGePoint3d p[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  // Each corner's distance from the centre (1, 2) is doubled: (4, 0) lies (3, -2) away, which
  // becomes (6, -4) and so (7, -2). The centre is not the centroid, which would be at (4/3, 4/3).
  COV4Triangulator::ScaleTriangle(p, 2);
  EXPECT_TRUE(p[0].isEqualTo({-1, -2, 0}));
  EXPECT_TRUE(p[1].isEqualTo({7, -2, 0}));
  EXPECT_TRUE(p[2].isEqualTo({-1, 6, 0}));
}

// In plan, a rectangle to the lower right or upper left is seen from below: turned up, with a
// negative tile size Y.
TEST_F(GroundCover, RectanglesSeenFromBelowAreTurnedUp) {
  struct Case {
    double corner[3];
    double sizeY;
  } cases[] = {{{4, 3, 0}, 3}, {{-4, -3, 0}, 3}, {{4, -3, 0}, -3}, {{-4, 3, 0}, -3}};
  for (const Case& c : cases) {
    // Gives a different number for each case, 43, -43, 37 and -37, so that a failure tells which
    // corner it was.
    SCOPED_TRACE(c.corner[0] * 10 + c.corner[1]);
    auto plant = moss();
    const double p0[3] = {0, 0, 0};
    EXPECT_EQ(plant->SetGroundcoverCoords(FALSE, p0, c.corner, nullptr), 1);
    // The tile type equals the number of corners: 4 for a rectangle here, 3 for the triangles cut
    // from an outline.
    EXPECT_EQ(plant->GroundcoverTileType(), 4);
    EXPECT_DOUBLE_EQ(plant->GroundcoverTileSizeX(), 4);
    EXPECT_DOUBLE_EQ(plant->GroundcoverTileSizeY(), c.sizeY);
    double x[3], y[3];
    plant->Axes(x, y);
    // Since size X stays 4, the corner (-4, 3) needs x = (-1, 0). An upright frame then has y =
    // (0, -1), and only a size Y of -3 reaches the corner.
    EXPECT_NEAR(x[0] * y[1] - x[1] * y[0], 1, 1e-12);  // x, y and up form a right-handed frame
  }
  // The rectangle asked from the user: first corner, then the opposite corner to the lower right.
  answers("point 1,1,0\npoint 5,-2,0\n");
  auto plant = moss();
  AcDbObjectId id;
  ASSERT_NE(plant->PickGroundcoverLocation(TRUE, &id, nullptr), 0);
  // From y = 1 to y = -2 is -3, the same sign as for a corner given directly. The block is placed
  // at the first corner picked.
  EXPECT_DOUBLE_EQ(plant->GroundcoverTileSizeY(), -3);
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(ref->position().isEqualTo({1, 1, 0}));
  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(block->isAnonymous());
  EXPECT_EQ(block->entityIds().size(), 4u);
  block->close();
  ref->close();
}

TEST_F(GroundCover, ADrawnSquareGivesTwoEnlargedTrianglesInOneGroup) {
  // The keyword turns the prompt for the opposite corner into an outline that starts at the first
  // point, (0, 0). The move shifts the cursor without adding a corner, and the empty text ends the
  // outline, leaving four corners.
  answers("point 0,0,0\nkeyword Outline\nmove 5,0,0\npoint 10,0,0\npoint 10,10,0\npoint 0,10,0\ntext \n");
  auto plant = moss();
  const size_t before = model_count();
  AcDbObjectId last;
  ASSERT_NE(plant->PickGroundcoverLocation(TRUE, &last, nullptr), 0);
  ASSERT_EQ(model_count(), before + 2);
  AcDbObjectIdArray members;
  ASSERT_TRUE(COV4PlantInstance::GetGroupMembers(last, members));
  ASSERT_EQ(members.size(), 2u);
  // The id handed back is that of the last triangle made, and the group lists the triangles in the
  // order they were made.
  EXPECT_EQ(members[1], last);
  EXPECT_EQ(group_count(), 1u);
  for (size_t i = 0; i < 2; ++i) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, members[i], AcDb::kForRead), Acad::eOk);
    resbuf* marker = e->xData(u"OV4_INVISIBLE_GROUNDCOVER");
    // Just the second triangle of the pair carries the marker, so the first stands for the
    // planting. Extended data starts with the application's name; the value follows in the next
    // node, a 16-bit integer (1070).
    EXPECT_EQ(marker != nullptr, i == 1);
    if (marker) {
      ASSERT_NE(marker->rbnext, nullptr);
      EXPECT_EQ(marker->rbnext->restype, 1070);
      EXPECT_EQ(marker->rbnext->resval.rint, 0);
    }
    // The list from xData belongs to the caller. For the first triangle the pointer is null here.
    acutRelRb(marker);
    // The plant's triangle is the drawn one 5 % larger about its centre; the outline is as drawn.
    const AcGePoint3d drawn = AcDbBlockReference::cast(e)->position();
    AcDbBlockTableRecord* block = nullptr;
    ASSERT_EQ(acdbOpenObject(block, AcDbBlockReference::cast(e)->blockTableRecord(), AcDb::kForRead), Acad::eOk);
    // The ids are copied out so that the block and the reference can be closed before the line is
    // opened and the plant is loaded.
    const AcDbObjectIdArray lines = block->entityIds();
    block->close();
    e->close();
    ASSERT_EQ(lines.size(), 3u);
    AcDbLine* firstEdge = nullptr;
    ASSERT_EQ(acdbOpenObject(firstEdge, lines[0], AcDb::kForRead), Acad::eOk);
    const double edge = firstEdge->startPoint().distanceTo(firstEdge->endPoint());
    firstEdge->close();
    COV4PlantInstance placed(doc);
    AcDbObjectId m = members[i];
    ASSERT_GT(placed.Load(&m), 0);
    EXPECT_EQ(placed.GroundcoverTileType(), 3);
    double at[3];
    placed.Location(at);
    const double side = std::hypot(placed.GroundcoverTriangleCoord(0, 0), placed.GroundcoverTriangleCoord(0, 1));
    // An edge drawn 10 long has to come back as 10.5 from the plant, while the line in the block
    // keeps 10.
    EXPECT_NEAR(side, 1.05 * edge, 1e-9);
    // Enlarging about the centre also moves the corners. For the triangle (0, 0), (10, 0), (10,
    // 10) the centre is (7.5, 5), so the corner (0, 0) moves by 5 % of 9.01, about 0.45, well over
    // the limit.
    EXPECT_GT(std::hypot(at[0] - drawn.x, at[1] - drawn.y), 0.1);
  }
  // An outside reader sees the group.
  const std::string dxf = std::string(ov_test_sandbox()) + "/cover.dxf";
  ASSERT_EQ(curDoc()->database()->dxfOut(ovw_windows_path(dxf).c_str()), Acad::eOk);
  int status = -1;
  // Needs Python 3 with the ezdxf package. It prints the first letter of each group's name and its
  // size; the asterisk shows that the group is an anonymous one.
  const std::string seen = ov_test_run("/usr/bin/python3 -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
                                       "print([(n[0], len(g)) for n,g in d.groups])\" " + dxf, &status);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_EQ(seen, "[('*', 2)]\n");
}

TEST_F(GroundCover, OutlinesThatCannotBeCoveredAddNothing) {
  std::vector<AcGePoint2d> many;
  // 255 points on a circle of radius 100. The last lies at 254 * 0.0245 = 6.22 radians, short of
  // the full turn of 6.28, so the outline does not run over its own start.
  for (int i = 0; i < 255; ++i) many.emplace_back(100 * std::cos(i * 0.0245), 100 * std::sin(i * 0.0245));
  many.push_back(many.front());  // the closing vertex repeated: 256 vertices
  std::vector<AcGePoint2d> fewer(many.begin(), many.begin() + 254);
  fewer.push_back(many.front());  // 255 with the repeat: accepted
  // Each refusal has its own message. The arc is the second segment, and in the crossing outline
  // the segments (0, 0)-(4, 4) and (4, 0)-(0, 4) meet at (2, 2).
  struct Case {
    const char* what;
    std::unique_ptr<AcDbPolyline> outline;
    const char16_t* message;
  } cases[] = {
      {"an arc", outline({{0, 0}, {4, 0}, {4, 4}}, 0.5), u"Has arcs."},
      {"crossing", outline({{0, 0}, {4, 4}, {4, 0}, {0, 4}}), u"Crosses itself."},
      {"256 corners", outline(many), u"Too many corners."},
      {"two corners", outline({{0, 0}, {4, 0}}), u"No triangles."},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plant = moss();
    const size_t before = model_count(), groups = group_count();
    AcDbObjectId out;
    EXPECT_EQ(plant->CreateGroundcoverFromPolyline(c.outline.get(), &out), 0);
    // The transcript still holds the output of the earlier cases. The search works because no two
    // cases share a message.
    EXPECT_NE(transcript().find(c.message), std::u16string::npos);
    EXPECT_TRUE(out.isNull());
    EXPECT_EQ(model_count(), before);
    EXPECT_EQ(group_count(), groups);
  }
  AcDbObjectId out;
  EXPECT_EQ(moss()->CreateGroundcoverFromPolyline(nullptr, &out), 0);
  auto accepted = outline(fewer);
  // The repeated closing vertex counts towards the limit: 255 vertices with it pass, 256 with it
  // do not.
  EXPECT_EQ(moss()->CreateGroundcoverFromPolyline(accepted.get(), &out), 1);
  // One triangle hands its own id back.
  auto single = outline({{0, 0}, {4, 0}, {0, 4}});
  AcDbObjectId one;
  ASSERT_EQ(moss()->CreateGroundcoverFromPolyline(single.get(), &one), 1);
  EXPECT_FALSE(one.isNull());
}

// Editing one triangle of a planting must reach its neighbours, but each has to keep its own
// place. The position of the first triangle is therefore noted before the last one is stored, and
// compared afterwards.
TEST_F(GroundCover, StoringOneTriangleCarriesItsSettingsToTheOthers) {
  auto plant = moss();
  auto square = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  AcDbObjectId last;
  ASSERT_EQ(plant->CreateGroundcoverFromPolyline(square.get(), &last), 1);
  AcDbObjectIdArray members;
  ASSERT_TRUE(COV4PlantInstance::GetGroupMembers(last, members));
  double before[3];
  {
    COV4PlantInstance first(doc);
    AcDbObjectId m = members[0];
    ASSERT_GT(first.Load(&m), 0);
    first.Location(before);
  }
  COV4PlantInstance edited(doc);
  ASSERT_GT(edited.Load(&last), 0);
  edited.SetSeason(2);
  edited.SetSeed(4321);
  // Storing the last triangle is the only write; no call names the first one, so the season and
  // seed read from it below arrived through the group.
  ASSERT_GT(edited.Store(&last, 0), 0);
  COV4PlantInstance first(doc);
  AcDbObjectId m = members[0];
  ASSERT_GT(first.Load(&m), 0);
  EXPECT_EQ(first.Season(), 2);
  EXPECT_EQ(first.Seed(), 4321);
  double after[3];
  first.Location(after);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(after[k], before[k]);

  // What is no ground-cover triangle of a group changes nothing.
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, members[0], AcDb::kForWrite), Acad::eOk);
  // An erased triangle is no longer accepted as a way into its group, although its id is still a
  // valid value. The calls below return false or 0 for it, and the null id gets the same answer.
  e->erase();
  e->close();
  AcDbObjectIdArray none;
  EXPECT_FALSE(COV4PlantInstance::GetGroupMembers(members[0], none));
  EXPECT_EQ(edited.UpdateGroundcoverGroup(members[0]), 0);
  AcDbObjectId erased = members[0];
  EXPECT_EQ(edited.TagAsInvisibleToPlantManager(&erased), 0);
  EXPECT_EQ(edited.UpdateGroundcoverGroup(AcDbObjectId()), 0);
}

// The plant dialog cancelled after an outline: every triangle, its block and the group go.
TEST_F(GroundCover, CancellingThePlantDialogTakesTheWholeOutlineAway) {
  const size_t entities = model_count(), blocks = anonymous_blocks(), groups = group_count();
  // A typed word is other input: it ends the outline.
  answers("point 0,0,0\nkeyword Outline\npoint 10,0,0\npoint 10,10,0\npoint 0,10,0\ntext Close\n");
  // Counts the triangles as they are appended. Without it the unchanged counts at the end would
  // also hold if nothing had been placed at all.
  struct Appended : AcDbDatabaseReactor {
    int triangles = 0;
    void objectAppended(const AcDbDatabase*, const AcDbObject* obj) override {
      triangles += AcDbBlockReference::cast(obj) != nullptr;
    }
  } appended;
  curDoc()->database()->addReactor(&appended);
  auto plant = moss();
  EXPECT_FALSE(plant->InsertGroundcover(nullptr));  // nobody confirms the dialog
  // The reactor lives on the stack, so the database must let go of it before the test returns.
  curDoc()->database()->removeReactor(&appended);
  EXPECT_EQ(appended.triangles, 2);
  EXPECT_EQ(model_count(), entities);
  EXPECT_EQ(anonymous_blocks(), blocks);
  EXPECT_EQ(group_count(), groups);
}

// The outline jig on its own, over the plan view of the drawing.
TEST_F(GroundCover, TheOutlineJigRefusesACrossingVertexAndGoesOnFromThePreviousOne) {
  // From (10,10) to (5,-5) the third segment would cross the first.
  answers("move 4,0,0\npoint 10,0,0\npoint 10,10,0\nmove 7,2,0\npoint 5,-5,0\npoint 0,10,0\ntext \n");
  const size_t before = model_count();
  // Remembers where the transcript ends, so that just the jig's own output is searched.
  const size_t told = curDoc()->transcript().size();
  COV4PolylineJig jig(AcGePoint3d(0, 0, 0), true);
  ASSERT_TRUE(jig.doIt());
  const std::u16string said = curDoc()->transcript().substr(told);
  const std::u16string refusal = u"Polyline self-intersects - can't triangulate\n";
  ASSERT_NE(said.find(refusal), std::u16string::npos) << std::string(said.begin(), said.end());
  // Searches again from one character past the first hit: moving the cursor about must not repeat
  // the refusal.
  EXPECT_EQ(said.find(refusal, said.find(refusal) + 1), std::u16string::npos);  // once
  EXPECT_EQ(model_count(), before + 1);  // appended, it is the drawing's

  const std::string dxf = std::string(ov_test_sandbox()) + "/outline.dxf";
  ASSERT_EQ(curDoc()->database()->dxfOut(ovw_windows_path(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen = ov_test_run(
      "/usr/bin/python3 -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
      "print([[(round(x),round(y)) for x,y in e.get_points('xy')] for e in d.modelspace().query('LWPOLYLINE')])\" " + dxf,
      &status);
  EXPECT_EQ(status, 0) << seen;
  // The segment from (10, 10) to (5, -5) would cut the first one at x = 6.67, so (5, -5) is
  // missing and (0, 10) follows (10, 10). Rounding hides small differences in the written
  // coordinates.
  EXPECT_EQ(seen, "[[(0, 0), (10, 0), (10, 10), (0, 10)]]\n");
}

// Three uses of the jig: ending before a second point leaves a polyline of one vertex in the
// drawing, Esc drops the polyline even after a point was placed, and sampling directly shows what
// counts as a change.
TEST_F(GroundCover, TheOutlineJigEndsAtOnceGivesUpOnEscAndTakesNoChangeForTheSamePoint) {
  const size_t before = model_count();
  {
    answers("text \n");
    COV4PolylineJig jig(AcGePoint3d(2, 3, 0), true);
    ASSERT_TRUE(jig.doIt());
    ASSERT_NE(jig.GetPolyline(), nullptr);
    EXPECT_EQ(jig.GetPolyline()->numVerts(), 1u);
  }
  EXPECT_EQ(model_count(), before + 1);
  {
    answers("point 10,0,0\nmove 10,10,0\ncancel\n");
    COV4PolylineJig jig(AcGePoint3d(0, 0, 0), true);
    EXPECT_FALSE(jig.doIt());
    EXPECT_EQ(jig.GetPolyline(), nullptr);
  }
  EXPECT_EQ(model_count(), before + 1);  // nothing more
  // The sampler is called without doIt, and each call takes one queued move. The second gives the
  // same point as the first and so reports no change; the third differs in y and counts again.
  answers("move 3,3,0\nmove 3,3,0\nmove 3,4,0\n");
  COV4PolylineJig jig(AcGePoint3d(0, 0, 0), false);
  EXPECT_EQ(jig.sampler(), AcEdJig::kNormal);
  EXPECT_EQ(jig.sampler(), AcEdJig::kNoChange);
  EXPECT_EQ(jig.sampler(), AcEdJig::kNormal);
  // The last sampled point is static, so it is shared by all jigs and holds the latest sample.
  EXPECT_TRUE(COV4PolylineJig::LastSampledPoint().isEqualTo(AcGePoint3d(3, 4, 0)));
  EXPECT_EQ(int(jig.userInputControls()), 0xEA0);
}

// Drawn in a view from the front, the outline lies upright in the view's plane through its first
// point: a pick off that plane is taken where the view shows it.
TEST_F(GroundCover, AnOutlineDrawnOffPlanLiesInTheViewsPlaneThroughItsFirstPoint) {
  // Sets the target to the origin and the camera to (0, -10, 0), so the view looks along positive
  // y. The plane's normal, which points back to the camera, is then (0, -1, 0).
  resbuf* view = acutBuildList(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RTSTR, u"0,0,0", RTSTR, u"0,-10,0",
                               RTSTR, u"", 0);
  ASSERT_EQ(acedCmd(view), RTNORM);
  acutRelRb(view);
  answers("point 10,0,5\npoint 10,3,10\ntext \n");
  COV4PolylineJig jig(AcGePoint3d(0, 0, 5), false);
  ASSERT_TRUE(jig.doIt());
  AcDbPolyline* outline = jig.GetPolyline();
  ASSERT_NE(outline, nullptr);
  EXPECT_TRUE(outline->normal().isEqualTo(AcGeVector3d(0, -1, 0), 1e-9));
  ASSERT_EQ(outline->numVerts(), 3u);
  // The plane goes through (0, 0, 5), so y is 0 on it. The pick (10, 3, 10) slides along the view
  // direction to (10, 0, 10), while x and z stay as picked.
  const AcGePoint3d expected[] = {{0, 0, 5}, {10, 0, 5}, {10, 0, 10}};
  for (unsigned i = 0; i < 3; ++i) {
    AcGePoint3d p;
    outline->getPointAt(i, p);
    EXPECT_TRUE(p.isEqualTo(expected[i], 1e-9)) << i << ": " << p.x << "," << p.y << "," << p.z;
  }
}

}  // namespace

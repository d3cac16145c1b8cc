// Lightweight polylines made in code read back as the drawing's readers and an outside reader see
// them.
#include "acad_test_util.h"

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

// Edits lightweight polylines vertex by vertex and checks counts, points, bulges and refused
// indices. One test appends its polyline to a database, compares what ezdxf reads from the DXF and
// then reopens the entity by id; the other keeps its polyline on the stack and never files it.
// Points go in as 2D pairs in the polyline's own plane but come back from getPointAt in 3D world
// coordinates, so elevation and normal change what is read.
TEST(CadPolylineEdits, VerticesGoWhereTheyAreAddedAndTheOutlineCloses) {
  AcDbDatabase db;
  auto* pl = new AcDbPolyline;
  ASSERT_EQ(pl->addVertexAt(0, AcGePoint2d(0, 0)), Acad::eOk);
  ASSERT_EQ(pl->addVertexAt(1, AcGePoint2d(4, 4), 0.5), Acad::eOk);
  // Inserting at 1 pushes (4, 4) to index 2, and its bulge of 0.5 must move along with it.
  ASSERT_EQ(pl->addVertexAt(1, AcGePoint2d(4, 0)), Acad::eOk);  // before (4, 4)
  EXPECT_EQ(pl->addVertexAt(9, AcGePoint2d(1, 1)), Acad::eInvalidIndex);
  ASSERT_EQ(pl->setClosed(true), Acad::eOk);
  ASSERT_EQ(pl->setElevation(2), Acad::eOk);
  ASSERT_EQ(pl->numVerts(), 3u);
  AcGePoint3d p;
  pl->getPointAt(1, p);
  EXPECT_TRUE(p.isEqualTo({4, 0, 2}));
  double bulge = 0;
  pl->getBulgeAt(2, bulge);
  EXPECT_EQ(bulge, 0.5);
  // Segment 2 is the closing one, from (4, 4) back to (0, 0), curved by the bulge at its start
  // vertex.
  EXPECT_EQ(pl->segType(2), AcDbPolyline::kArc);
  EXPECT_TRUE(pl->isClosed());
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.currentSpaceId(), AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  ASSERT_EQ(ms->appendAcDbEntity(id, pl), Acad::eOk);
  pl->close();
  ms->close();
  const std::string dxf = temp_path("made.dxf");
  ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen = run(python() + " -c \"import ezdxf,sys\np=ezdxf.readfile(sys.argv[1]).modelspace()[0]\n"
                               "print(p.closed, [tuple(round(v) for v in q[:2]) for q in p.get_points()])\" " + dxf,
                               &status);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_EQ(seen, "True [(0, 0), (4, 0), (4, 4)]\n");
  ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForWrite), Acad::eOk);
  pl->setClosed(false);
  EXPECT_FALSE(pl->isClosed());
  pl->close();
}

TEST(CadPolylineEdits, VerticesMoveAndGoAndTheOutlineTakesItsOwnExtrusion) {
  AcDbPolyline pl;
  for (unsigned i = 0; i < 4; ++i) ASSERT_EQ(pl.addVertexAt(i, AcGePoint2d(i, 0), i == 1 ? 0.5 : 0), Acad::eOk);
  // Leaves (0, 0), (2, 0) and (3, 0), so index 3, valid a moment ago, is now refused.
  ASSERT_EQ(pl.removeVertexAt(1), Acad::eOk);  // its bulge goes with it
  EXPECT_EQ(pl.removeVertexAt(3), Acad::eInvalidIndex);
  ASSERT_EQ(pl.setPointAt(2, AcGePoint2d(7, 8)), Acad::eOk);
  EXPECT_EQ(pl.setPointAt(3, AcGePoint2d(1, 1)), Acad::eInvalidIndex);
  ASSERT_EQ(pl.numVerts(), 3u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_NE(pl.segType(i), AcDbPolyline::kArc);
  AcGePoint3d p;
  pl.getPointAt(2, p);
  EXPECT_TRUE(p.isEqualTo({7, 8, 0}));

  // Standing on the world's X axis (the arbitrary-axis rule: own x along world y, own y along
  // world z): own (5, 6) at elevation 2 is the world's (2, 5, 6).
  EXPECT_EQ(pl.setNormal(AcGeVector3d(0, 0, 0)), Acad::eInvalidInput);
  ASSERT_EQ(pl.setNormal(AcGeVector3d(3, 0, 0)), Acad::eOk);
  // A normal of any length but zero is accepted and kept as a unit vector: (3, 0, 0) reads back as
  // (1, 0, 0).
  EXPECT_TRUE(pl.normal().isEqualTo(AcGeVector3d(1, 0, 0)));
  pl.setElevation(2);
  ASSERT_EQ(pl.setPointAt(0, AcGePoint2d(5, 6)), Acad::eOk);
  pl.getPointAt(0, p);
  EXPECT_TRUE(p.isEqualTo({2, 5, 6}));
}

}  // namespace

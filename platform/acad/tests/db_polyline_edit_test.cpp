// Lightweight polylines made in code read back as the drawing's readers and an outside reader see
// them.
#include "acad_test_util.h"

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

TEST(CadPolylineEdits, VerticesGoWhereTheyAreAddedAndTheOutlineCloses) {
  AcDbDatabase db;
  auto* pl = new AcDbPolyline;
  ASSERT_EQ(pl->addVertexAt(0, AcGePoint2d(0, 0)), Acad::eOk);
  ASSERT_EQ(pl->addVertexAt(1, AcGePoint2d(4, 4), 0.5), Acad::eOk);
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

}  // namespace

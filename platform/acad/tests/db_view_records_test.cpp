// A named view's camera survives both drawing files; points turn about an axis through a centre.
#include "acad_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace acadtest;

// Turns points about an axis, and sends two named views through a DWG and a DXF file. The view
// test fills one database with records that differ in direction, twist, lens, width and
// perspective, and saves it in both formats. It then loads each file into a fresh database and
// compares the fields, so nothing compared comes from the database that was saved.
TEST(CadGeometry, APointTurnsAboutALineThroughACentre) {
  AcGePoint3d p(2, 1, 5);
  // The offset from the centre is (1, 0, 5); a quarter turn about Z makes it (0, 1, 5), and adding
  // the centre back gives (1, 2, 5).
  p.rotateBy(M_PI / 2, AcGeVector3d(0, 0, 1), AcGePoint3d(1, 1, 0));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 2, 5), 1e-12)) << p.x << " " << p.y << " " << p.z;
  AcGePoint3d q(1, 0, 0);
  // Without a centre the turn is about the origin. A positive quarter turn about Y takes +X to -Z,
  // so the negative one ends on +Z.
  q.rotateBy(-M_PI / 2, AcGeVector3d(0, 1, 0));
  EXPECT_TRUE(q.isEqualTo(AcGePoint3d(0, 0, 1), 1e-12));
}

TEST(CadViews, ANamedViewsCameraTravelsThroughBothDrawingFiles) {
  const std::string dwg = temp_path("views.dwg"), dxf = temp_path("views.dxf");
  {
    AcDbDatabase db;
    AcDbViewTable* table = nullptr;
    ASSERT_EQ(db.getViewTable(table, AcDb::kForWrite), Acad::eOk);
    for (const char16_t* name : {u"Front", u"Plan"}) {
      auto* v = new AcDbViewTableRecord;
      v->setName(name);
      const bool front = name[0] == u'F';
      v->setTarget(AcGePoint3d(1, 2, 3));
      v->setViewDirection(AcGeVector3d(0, front ? -10 : 0, front ? 0 : 10));
      v->setViewTwist(front ? 0.25 : 0);
      v->setLensLength(front ? 35 : 50);
      v->setWidth(front ? 40 : 60);
      v->setHeight(30);
      v->setCenterPoint(AcGePoint2d(4, 5));
      v->setPerspectiveEnabled(front);
      AcDbObjectId id;
      ASSERT_EQ(table->add(id, v), Acad::eOk);
      v->close();
    }
    table->close();
    ASSERT_EQ(db.saveAs(wpath(dwg).c_str()), Acad::eOk);
    ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  }
  for (const std::string& path : {dwg, dxf}) {
    SCOPED_TRACE(path);
    // False leaves out the default drawing content, which reading a file into the database
    // requires.
    AcDbDatabase db(false);
    ASSERT_EQ(db.readDwgFile(wpath(path).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
    AcDbViewTable* table = nullptr;
    ASSERT_EQ(db.getViewTable(table, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* f = nullptr;
    AcDbSymbolTableRecord* p = nullptr;
    // Stored as Front and asked for as FRONT: the lookup ignores case.
    ASSERT_EQ(table->getAt(u"FRONT", f, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(table->getAt(u"Plan", p, AcDb::kForRead), Acad::eOk);
    table->close();
    AcDbViewTableRecord* front = AcDbViewTableRecord::cast(f);
    AcDbViewTableRecord* plan = AcDbViewTableRecord::cast(p);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(plan, nullptr);
    EXPECT_TRUE(front->target().isEqualTo(AcGePoint3d(1, 2, 3)));
    EXPECT_TRUE(front->viewDirection().isEqualTo(AcGeVector3d(0, -10, 0)));
    EXPECT_EQ(front->viewTwist(), 0.25);
    EXPECT_EQ(front->lensLength(), 35);
    EXPECT_EQ(front->width(), 40);
    EXPECT_EQ(front->height(), 30);
    EXPECT_EQ(front->centerPoint().x, 4);
    EXPECT_EQ(front->centerPoint().y, 5);
    EXPECT_TRUE(front->perspectiveEnabled());
    EXPECT_FALSE(front->isPaperspaceView());
    EXPECT_FALSE(plan->perspectiveEnabled());
    EXPECT_EQ(plan->lensLength(), 50);
    front->close();
    plan->close();
  }
}

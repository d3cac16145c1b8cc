// Splines through fit points: the curve an outside reader rebuilds from the same fit points and
// tangents, lengths, points and directions along it, entity lists and both file formats.
#include "acad_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace acadtest;

namespace {

// Makes splines from fit points and end tangents, then checks their control points against an
// outside reader, their length and position queries, and the copies read back from DXF and DWG.
// The fixture makes its own database the working one before each test, which entity-list creation
// depends on, since acdbEntMake takes no database. Splines passed to add belong to the database
// from then on and are reached by id; those never added are deleted by the test that made them.
class CadSplines : public ::testing::Test {
 protected:
  void SetUp() override { acdbHostApplicationServices()->setWorkingDatabase(&db); }
  AcDbDatabase db{true};

  AcDbObjectId add(AcDbSpline* s) {
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, db.currentSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, s), Acad::eOk);
    s->close();
    ms->close();
    return id;
  }
};

TEST_F(CadSplines, ControlPointsAreThoseAnOutsideReaderRebuildsFromTheFitPoints) {
  // A zero vector stands for an end without a given tangent.
  const AcGeVector3d none(0, 0, 0);
  add(new AcDbSpline({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 4, 1}}, none, none));
  add(new AcDbSpline({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 4, 1}}, {1, 0, 0}, {0, 1, 0}));
  // The smallest case: two fit points, with tangents alike in direction but not in length.
  add(new AcDbSpline({{0, 0, 0}, {10, 0, 0}}, {2, 0, 0}, {1, 0, 0}));
  add(new AcDbSpline({{0, 0, 0}, {10, 0, 0}, {10, 10, 5}}, none, none));
  add(new AcDbSpline({{5, 5, 0}, {8, 6, 0}, {9, 9, 0}, {6, 12, 0}, {2, 11, 0}, {1, 7, 0}}, {1, 0, 0}, {0, -1, 0}));
  const std::string dxf = temp_path("splines.dxf");
  ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen = ezdxf_script("spline_cv.py", dxf, &status);
  EXPECT_EQ(status, 0) << seen;
  // One line for each spline in the order added; the second number is the count of fit points plus
  // two, as 4 gives 6 and 2 gives 4.
  EXPECT_EQ(seen, "4 6 same\n4 6 same\n2 4 same\n3 5 same\n6 8 same\n");
}

TEST_F(CadSplines, AStraightSplineIsMeasuredAndWalkedEvenly) {
  // From (1, 1) to (7, 9) is (6, 8), of length 10, and both tangents point the same way, so the
  // curve is straight and evenly paced: distance 5 is the midpoint (4, 5) and distance 2.5 is
  // parameter 0.25.
  auto* s = new AcDbSpline({{1, 1, 0}, {7, 9, 0}}, {3, 4, 0}, {3, 4, 0});
  double end = 0, len = 0, u = 0;
  ASSERT_EQ(s->getEndParam(end), Acad::eOk);
  EXPECT_EQ(end, 1.0);
  ASSERT_EQ(s->getDistAtParam(end, len), Acad::eOk);
  EXPECT_NEAR(len, 10, 1e-9);
  AcGePoint3d p;
  ASSERT_EQ(s->getPointAtDist(5, p), Acad::eOk);
  EXPECT_NEAR(p.distanceTo({4, 5, 0}), 0, 1e-9);
  ASSERT_EQ(s->getParamAtDist(2.5, u), Acad::eOk);
  EXPECT_NEAR(u, 0.25, 1e-9);
  AcGeVector3d d;
  ASSERT_EQ(s->getFirstDeriv(u, d), Acad::eOk);
  // Only the direction is compared, (6, 8) / 10 = (0.6, 0.8), so the length of the derivative is
  // left open.
  EXPECT_NEAR((d.normal() - AcGeVector3d(0.6, 0.8, 0)).length(), 0, 1e-12);
  ASSERT_EQ(s->getFirstDeriv(AcGePoint3d(4, 5, 0), d), Acad::eOk);
  EXPECT_NEAR((d.normal() - AcGeVector3d(0.6, 0.8, 0)).length(), 0, 1e-9);
  ASSERT_EQ(s->getEndPoint(p), Acad::eOk);
  EXPECT_EQ(p, AcGePoint3d(7, 9, 0));
  // Just past the length of 10, and below past the end parameter of 1: both are refused, not
  // clamped to the end point.
  EXPECT_EQ(s->getPointAtDist(10.5, p), Acad::eInvalidInput);
  EXPECT_EQ(s->getPointAtParam(1.5, p), Acad::eInvalidInput);
  delete s;

  // A curved one: its length lies between the chord and the control polygon, and walking half of it
  // comes back to half.
  auto* c = new AcDbSpline({{0, 0, 0}, {4, 3, 0}, {8, 0, 0}}, {0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(c->getEndParam(end), Acad::eOk);
  ASSERT_EQ(c->getDistAtParam(end, len), Acad::eOk);
  // Through the middle fit point the chords measure 5 + 5 = 10, and a curve bending through the
  // three points must be longer.
  EXPECT_GT(len, 10);
  double polygon = 0;
  AcGePoint3d a, b;
  for (int i = 0; i + 1 < c->numControlPoints(); ++i) {
    c->getControlPointAt(i, a), c->getControlPointAt(i + 1, b);
    polygon += a.distanceTo(b);
  }
  EXPECT_LT(len, polygon);
  double half = 0;
  ASSERT_EQ(c->getParamAtDist(len / 2, u), Acad::eOk);
  ASSERT_EQ(c->getDistAtParam(u, half), Acad::eOk);
  EXPECT_NEAR(half, len / 2, 1e-9);
  ASSERT_EQ(c->getPointAtParam(u, p), Acad::eOk);
  EXPECT_NEAR(p.x, 4, 1e-9);  // symmetric about x = 4
  delete c;
}

TEST_F(CadSplines, EntityListsMakeSplinesThatKeepThroughBothFiles) {
  const double f0[3] = {0, 0, 0}, f1[3] = {5, 0, 0}, f2[3] = {5, 5, 2}, t0[3] = {1, 0, 0};
  // Codes and values alternate up to the closing 0. Points and vectors are passed as arrays of
  // three doubles, and 11 repeats once for each fit point, in order.
  resbuf* list = acutBuildList(RTDXF0, u"SPLINE", 62, 3, 70, 8, 71, 3, 44, 0.0, 12, t0, 11, f0, 11, f1, 11, f2, 0);
  ASSERT_EQ(acdbEntMake(list), RTNORM);
  acutRelRb(list);
  // One fit point makes no spline.
  resbuf* bad = acutBuildList(RTDXF0, u"SPLINE", 71, 3, 11, f0, 0);
  EXPECT_EQ(acdbEntMake(bad), RTERROR);
  acutRelRb(bad);
  // Asked for after the refused list, so this is the good spline only because the failed call
  // added no entity.
  const AcDbObjectId id = last_entity_id();
  const std::string dxf = temp_path("spline.dxf"), dwg = temp_path("spline.dwg");
  ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  ASSERT_EQ(db.saveAs(wpath(dwg).c_str()), Acad::eOk);
  AcDbSpline* s = nullptr;
  ASSERT_EQ(acdbOpenObject(s, id, AcDb::kForRead), Acad::eOk);
  AcGePoint3d want;
  // Taken from the original inside the curve, away from its ends, so the reread splines must match
  // in shape and not just in fit points.
  ASSERT_EQ(s->getPointAtParam(0.7, want), Acad::eOk);
  s->close();

  AcDbDatabase fromDxf(false, true), fromDwg(false, true);
  ASSERT_EQ(fromDxf.dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(fromDxf.lastErrorMessage());
  ASSERT_EQ(fromDwg.readDwgFile(wpath(dwg).c_str()), Acad::eOk) << s8(fromDwg.lastErrorMessage());
  for (AcDbDatabase* d : {&fromDxf, &fromDwg}) {
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, d->currentSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    ms->close();
    ASSERT_FALSE(it->done());
    AcDbSpline* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, it->current(), AcDb::kForRead), Acad::eOk);
    // The iterator is the caller's to delete, and is done with once the spline is open.
    delete it;
    EXPECT_EQ(r->numFitPoints(), 3);
    AcGePoint3d p;
    ASSERT_EQ(r->getFitPointAt(2, p), Acad::eOk);
    EXPECT_EQ(p, AcGePoint3d(5, 5, 2));
    ASSERT_EQ(r->getPointAtParam(0.7, p), Acad::eOk);
    // Both formats must rebuild the same curve, start tangent included.
    EXPECT_EQ(p, want);
    EXPECT_EQ(r->colorIndex(), 3);
    r->close();
  }
}

}  // namespace

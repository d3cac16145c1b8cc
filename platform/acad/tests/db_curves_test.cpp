// Straight segments as curves: sample points, crossings and overlaps under the global tolerance.
#include <gegeom.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
AcGeLineSeg3d seg(double x1, double y1, double x2, double y2, double z = 0) {
  return AcGeLineSeg3d(AcGePoint3d(x1, y1, z), AcGePoint3d(x2, y2, z));
}
}  // namespace

TEST(CadCurves, SegmentSamplesThroughTheCurveBase) {
  const AcGeLineSeg3d s(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 2, 6));
  const AcGeCurve3d& curve = s;
  std::vector<AcGePoint3d> pts;
  curve.getSamplePoints(3, pts);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_TRUE(pts[1].isEqualTo({2, 1, 3}));
  EXPECT_TRUE(pts[2].isEqualTo({4, 2, 6}));
  curve.getSamplePoints(0, pts);
  EXPECT_TRUE(pts.empty());
  const AcGeCircArc3d arc(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 1);
  static_cast<const AcGeCurve3d&>(arc).getSamplePoints(5, pts);
  EXPECT_EQ(pts.size(), 5u);
}

TEST(CadCurves, IntersectionsAndOverlaps) {
  struct Case {
    AcGeLineSeg3d a, b;
    bool intersect, overlap;
    AcGePoint3d at;
  } cases[] = {
      {seg(0, 0, 2, 2), seg(0, 2, 2, 0), true, false, {1, 1, 0}},           // crossing
      {seg(0, 0, 1, 0), seg(1, 0, 1, 1), true, false, {1, 0, 0}},           // meeting at an end
      {seg(0, 0, 1, 0), seg(2, -1, 2, 1), false, false, {}},                // the lines cross beyond the end
      {seg(0, 0, 1, 0, 0), seg(0.5, -1, 0.5, 1, 1), false, false, {}},      // skew: one passes above
      {seg(0, 0, 1, 0), seg(0, 1, 1, 1), false, false, {}},                 // parallel
      {seg(0, 0, 2, 0), seg(1, 0, 3, 0), false, true, {}},                  // along one another
      {seg(0, 0, 2, 0), seg(2, 0, 1, 0), false, true, {}},                  // folding back on itself
      {seg(0, 0, 1, 0), seg(1, 0, 2, 0), true, false, {1, 0, 0}},           // end to end on one line
      {seg(0, 0, 1, 0), seg(1 + 1e-11, 0, 2, 0), true, false, {1, 0, 0}},  // within the global tolerance
      {seg(0, 0, 1, 0), seg(1 + 1e-6, 0, 2, 0), false, false, {}},
  };
  for (const Case& c : cases) {
    AcGePoint3d p;
    EXPECT_EQ(c.a.intersectWith(c.b, p), c.intersect) << c.b.startPoint().x << "," << c.b.startPoint().y;
    if (c.intersect) EXPECT_TRUE(p.isEqualTo(c.at, 1e-9)) << p.x << "," << p.y;
    AcGeLinearEnt3d* shared = nullptr;
    EXPECT_EQ(c.a.overlap(c.b, shared), c.overlap) << c.b.startPoint().x;
    EXPECT_EQ(shared != nullptr, c.overlap);
    delete shared;
  }
  AcGeLinearEnt3d* shared = nullptr;
  ASSERT_TRUE(seg(0, 0, 4, 0).overlap(seg(3, 0, 1, 0), shared));
  std::unique_ptr<AcGeLinearEnt3d> keep(shared);
  const auto* part = dynamic_cast<AcGeLineSeg3d*>(shared);
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(part->startPoint().isEqualTo({1, 0, 0}));
  EXPECT_TRUE(part->endPoint().isEqualTo({3, 0, 0}));
  // A tighter global tolerance parts the touching ends.
  AcGeTol tight;
  tight.setEqualPoint(1e-13);
  AcGePoint3d p;
  EXPECT_FALSE(seg(0, 0, 1, 0).intersectWith(seg(1 + 1e-11, 0, 2, 0), p, tight));
}

// How the built-in entities draw themselves through the drawing protocol (recorded by a small
// graphics system of the test's own), the geometry pieces they use, entity colours and the
// database's current entity settings.
#include "acad_test_util.h"
#include "acgi.h"
#include "db_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace acadtest;

namespace {

// Records every call as a line of text; nested drawables are drawn at once.
class Recorder : public AcGiWorldDraw, public AcGiWorldGeometry, public AcGiDrawableTraits {
 public:
  std::vector<std::string> calls;
  std::vector<AcGePoint3d> lastPoints;
  std::vector<std::vector<AcGePoint3d>> shapes;  // the points of every polyline and polygon
  AcGiRegenType regen = kAcGiRenderCommand;
  std::vector<Adesk::Int32> lastFaces;
  AcGeMatrix3d lastPush;
  std::vector<AcGeMatrix3d> pushes;
  AcCmEntityColor color;
  AcDbObjectId layer, linetype, material;
  int lineWeightSet = 0;
  double thicknessSet = 0;
  Adesk::UInt8 flags = 0;

  // Traits.
  void setTrueColor(const AcCmEntityColor& c) override { color = c, log("color"); }
  void setLayer(AcDbObjectId id) override { layer = id, log("layer"); }
  void setLineType(AcDbObjectId id) override { linetype = id, log("linetype"); }
  void setLineWeight(int w) override { lineWeightSet = w, log("lineweight"); }
  void setLineTypeScale(double) override { log("ltscale"); }
  void setThickness(double t) override { thicknessSet = t, log("thickness"); }
  void setMaterial(AcDbObjectId id) override { material = id, log("material"); }
  void setLayerFlags(Adesk::UInt8 f) override { flags = f, log("layerflags"); }

  // Draw context.
  AcGiRegenType regenType() const override { return regen; }
  bool abort = false;  // what regenAbort answers
  Adesk::Boolean regenAbort() const override { return abort ? 1 : 0; }
  AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<Recorder&>(*this); }
  AcGiGeometry* rawGeometry() const override { return const_cast<Recorder*>(this); }
  Adesk::Boolean isDragging() const override { return 0; }
  double deviation(const AcGiDeviationType, const AcGePoint3d&) const override { return 1; }
  Adesk::UInt32 numberOfIsolines() const override { return 4; }
  AcGiContext* context() override { return nullptr; }
  AcGiWorldGeometry& geometry() const override { return const_cast<Recorder&>(*this); }

  // Geometry.
  void getModelToWorldTransform(AcGeMatrix3d&) const override {}
  void getWorldToModelTransform(AcGeMatrix3d&) const override {}
  Adesk::Boolean pushModelTransform(const AcGeMatrix3d& m) override {
    pushes.push_back(m);
    return lastPush = m, log("push"), 1;
  }
  Adesk::Boolean pushModelTransform(const AcGeVector3d&) override { return log("pushn"), 1; }
  Adesk::Boolean popModelTransform() override { return log("pop"), 1; }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint3d&) override { return {}; }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint2d&) override { return {}; }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint3d&) override { return {}; }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint2d&) override { return {}; }
  AcGeMatrix3d pushOrientationTransform(int) override { return {}; }
  Adesk::Boolean circle(const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean circle(const AcGePoint3d& c, double r, const AcGeVector3d& n) const override {
    return note("circle " + p6(&c.x) + " r" + n6(r) + " n" + p6(&n.x)), 0;
  }
  Adesk::Boolean circularArc(const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&, AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean circularArc(const AcGePoint3d& c, double r, const AcGeVector3d&, const AcGeVector3d& sv, double sweep,
                             AcGiArcType t) const override {
    return note("arc " + p6(&c.x) + " r" + n6(r) + " from " + p6(&sv.x) + " sweep " + n6(sweep) + " kind " +
                std::to_string(int(t))),
           0;
  }
  Adesk::Boolean polyline(const AcGiPolyline&) const override { return 0; }
  Adesk::Boolean polyPolyline(Adesk::UInt32, const AcGiPolyline*) const override { return 0; }
  Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* p, const AcGeVector3d* nrm, intptr_t) const override {
    self().lastPoints.assign(p, p + n);
    self().shapes.emplace_back(p, p + n);
    return note("polyline " + std::to_string(n) + (nrm ? " n" + p6(&nrm->x) : " no normal")), 0;
  }
  Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* p) const override {
    self().lastPoints.assign(p, p + n);
    self().shapes.emplace_back(p, p + n);
    return note("polygon " + std::to_string(n)), 0;
  }
  Adesk::Boolean polyPolygon(Adesk::UInt32, const Adesk::UInt32*, const AcGePoint3d*, const Adesk::UInt32*,
                             const AcGePoint3d*) const override {
    return 0;
  }
  Adesk::Boolean mesh(Adesk::UInt32 r, Adesk::UInt32 c, const AcGePoint3d* p, const AcGiEdgeData*,
                      const AcGiFaceData*, const AcGiVertexData*, bool) const override {
    self().lastPoints.assign(p, p + r * c);
    return note("mesh " + std::to_string(r) + "x" + std::to_string(c)), 1;
  }
  Adesk::Boolean shell(Adesk::UInt32 nv, const AcGePoint3d* p, Adesk::UInt32 fls, const Adesk::Int32* fl,
                       const AcGiEdgeData*, const AcGiFaceData*, const AcGiVertexData*, const resbuf*,
                       bool) const override {
    self().lastPoints.assign(p, p + nv);
    self().lastFaces.assign(fl, fl + fls);
    return note("shell " + std::to_string(nv)), 0;
  }
  Adesk::Boolean text(const AcGePoint3d& p, const AcGeVector3d&, const AcGeVector3d&, double, double, double,
                      const ACHAR* msg) const override {
    return note("text " + s8(msg) + " at " + p6(&p.x)), 0;
  }
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, const ACHAR*, Adesk::Int32,
                      Adesk::Boolean, const AcGiTextStyle&) const override {
    return 0;
  }
  Adesk::Boolean xline(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean ray(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean pline(const AcDbPolyline& pl, Adesk::UInt32 f, Adesk::UInt32 n) const override {
    return note("pline " + std::to_string(pl.numVerts()) + " " + std::to_string(f) + " " + std::to_string(n)), 0;
  }
  Adesk::Boolean draw(AcGiDrawable* d) const override {
    note("draw");
    const Adesk::UInt32 a = d->setAttributes(&self());
    self().calls.push_back("attributes " + std::to_string(a));
    d->worldDraw(&self());
    return 1;
  }
  Adesk::Boolean image(const AcGiImageBGRA32&, const AcGePoint3d&, const AcGeVector3d&,
                       const AcGeVector3d&) override {
    return 0;
  }
  Adesk::Boolean rowOfDots(int, const AcGePoint3d&, const AcGeVector3d&) const override { return 0; }
  Adesk::Boolean ellipticalArc(const AcGePoint3d&, const AcGeVector3d&, double, double, double, double, double,
                               AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean pushClipBoundary(const AcGePoint3d*, Adesk::UInt32) override { return 1; }
  void popClipBoundary() override {}
  Adesk::Boolean worldLine(const AcGePoint3d[2]) override { return 0; }
  Adesk::Boolean polypoint(Adesk::UInt32 n, const AcGePoint3d* p, const AcGeVector3d*, const intptr_t*) const override {
    self().lastPoints.assign(p, p + n);
    return note("points " + std::to_string(n)), 0;
  }
  Adesk::Boolean edge(Adesk::UInt32, const AcGePoint3d*) const override { return 1; }
  void setExtents(AcGePoint3d*) const override {}
  void startAttributesSegment() override {}

 private:
  Recorder& self() const { return const_cast<Recorder&>(*this); }
  void log(const char* s) { calls.push_back(s); }
  void note(const std::string& s) const { self().calls.push_back(s); }
};

class CadDrawing : public ::testing::Test {
 protected:
  void SetUp() override { acdbHostApplicationServices()->setWorkingDatabase(&db); }
  AcDbDatabase db{true};
  static void make(resbuf* l) {
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
  }
  // Draws the last entity made: its attribute flags and the calls it made.
  std::string drawLast(Recorder& r, Adesk::UInt32* attributes = nullptr) {
    const AcDbObjectId id = last_entity_id();
    AcDbEntity* ent = nullptr;
    EXPECT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForRead), Acad::eOk);
    if (!ent) return {};
    const Adesk::UInt32 a = ent->setAttributes(&r);
    if (attributes) *attributes = a;
    r.calls.clear();
    ent->worldDraw(&r);
    ent->close();
    std::string out;
    for (const std::string& c : r.calls) out += (out.empty() ? "" : "; ") + c;
    return out;
  }
};

TEST(CadGeometry, ArcSamplesAndVectors) {
  // Sample points run from start to end, both included.
  const AcGeCircArc3d arc(AcGePoint3d(1, 1, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(1, 0, 0), 2, 0, M_PI);
  std::vector<AcGePoint3d> pts;
  arc.getSamplePoints(5, pts);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_TRUE(pts[0].isEqualTo({3, 1, 0}));
  EXPECT_TRUE(pts[2].isEqualTo({1, 3, 0}));
  EXPECT_TRUE(pts[4].isEqualTo({-1, 1, 0}));
  arc.getSamplePoints(1, pts);
  EXPECT_EQ(pts.size(), 1u);
  // The circle through three points.
  const AcGeCircArc3d three(AcGePoint3d(2, 0, 5), AcGePoint3d(0, 2, 5), AcGePoint3d(-2, 0, 5));
  EXPECT_TRUE(three.center().isEqualTo({0, 0, 5}));
  EXPECT_NEAR(three.radius(), 2, 1e-12);
  EXPECT_NEAR(three.endAng() - three.startAng(), M_PI, 1e-12);
  EXPECT_TRUE(three.normal().isEqualTo({0, 0, 1}));
  // The arbitrary-axis rule, rotation and the inverse.
  EXPECT_TRUE(AcGeVector3d(0, 0, 1).perpVector().isEqualTo({1, 0, 0}));
  EXPECT_TRUE(AcGeVector3d(1, 0, 0).perpVector().isEqualTo({0, 1, 0}));
  AcGeVector3d v(1, 0, 0);
  v.rotateBy(M_PI / 2, AcGeVector3d(0, 0, 1));
  EXPECT_TRUE(v.isEqualTo({0, 1, 0}));
  const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(AcGeVector3d(0.3, -0.4, 0.8));
  EXPECT_TRUE(m.apply(AcGeVector3d(0, 0, 1)).isEqualTo(AcGeVector3d(0.3, -0.4, 0.8).normal()));
  AcGeMatrix3d t;
  t.setToTranslation({1, 2, 3});
  const AcGeMatrix3d mt = m * t;
  EXPECT_TRUE((mt.inverse() * (mt * AcGePoint3d(4, 5, 6))).isEqualTo({4, 5, 6}, 1e-12));
}

TEST(CadColors, IndexTrueAndByColours) {
  AcCmEntityColor c;
  c.setColorIndex(0);
  EXPECT_TRUE(c.isByBlock());
  c.setColorIndex(256);
  EXPECT_TRUE(c.isByLayer());
  EXPECT_EQ(c.colorIndex(), 256);
  c.setColorIndex(1);
  EXPECT_EQ(c.effectiveMethod(), AcCmEntityColor::kByACI);
  EXPECT_EQ(c.trueColor(), 0xFF0000u);
  c.setColor(0xC3000100u);  // an index colour of 256 stands for by layer
  EXPECT_EQ(c.effectiveMethod(), AcCmEntityColor::kByLayer);
  EXPECT_EQ(AcCmEntityColor::lookUpRGB(10), 0xFF0000u);
  EXPECT_EQ(AcCmEntityColor::lookUpRGB(11), 0xFF7F7Fu);
  EXPECT_EQ(AcCmEntityColor::lookUpRGB(250), 0x333333u);
  EXPECT_EQ(AcCmEntityColor(10, 20, 30).trueColor(), 0x0A141Eu);
}

// The palette answers in the window system's byte order, and every colour of it finds its way
// back to an index of the same colour; a colour between entries takes the nearest.
TEST(CadColors, PaletteLooksUpBothWays) {
  EXPECT_EQ(acedGetRGB(1), 0x0000FFul);   // red in the low byte
  EXPECT_EQ(acedGetRGB(5), 0xFF0000ul);   // blue in the high byte
  EXPECT_EQ(acedGetRGB(30), 0x007FFFul);  // hue 30 degrees at full level: (255, 127, 0)
  for (int out : {0, -1, 256}) EXPECT_EQ(acedGetRGB(out), 0ul) << out;
  for (int i = 1; i < 256; ++i) {
    const uint32_t c = AcCmEntityColor::lookUpRGB(i);
    EXPECT_EQ(acedGetRGB(i), (c >> 16) | (c & 0xFF00) | ((c & 0xFF) << 16)) << i;
    const int back = AcCmEntityColor::lookUpACI(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    EXPECT_EQ(AcCmEntityColor::lookUpRGB(back), c) << i;
    EXPECT_LE(back, i) << i;
  }
  const struct {
    uint8_t r, g, b;
    int index;
  } near[] = {{250, 5, 5, 1}, {130, 130, 130, 8}, {250, 250, 250, 7}, {0, 0, 0, 18}};  // 18: (38, 0, 0)
  for (const auto& n : near) EXPECT_EQ(AcCmEntityColor::lookUpACI(n.r, n.g, n.b), n.index) << int(n.r);
}

TEST_F(CadDrawing, EntitiesDrawTheirPrimitives) {
  Recorder r;
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {2, 2, 0}, n[3] = {0, 0, 1};
  make(acutBuildList(RTDXF0, u"3DFACE", 10, a, 11, b, 12, c, 13, c, 0));
  EXPECT_EQ(drawLast(r), "polygon 3");
  // A face without its fourth corner is the triangle of the other three.
  make(acutBuildList(RTDXF0, u"3DFACE", 10, b, 11, c, 12, a, 0));
  EXPECT_EQ(drawLast(r), "polygon 3");
  EXPECT_TRUE(r.lastPoints[2].isEqualTo({0, 0, 0}));
  make(acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 39, 2.0, 0));
  Adesk::UInt32 attr = 0;
  EXPECT_EQ(drawLast(r, &attr), "polyline 2 n0 0 1");
  EXPECT_EQ(attr, 1u);
  EXPECT_EQ(r.thicknessSet, 2);
  // A circle's centre is in object coordinates; the primitive takes world ones.
  const double ex[3] = {1, 0, 0}, cc[3] = {1, 2, 3};
  make(acutBuildList(RTDXF0, u"CIRCLE", 10, cc, 40, 4.0, 39, 1.5, 210, ex, 0));
  EXPECT_EQ(drawLast(r), "circle 3 1 2 r4 n1 0 0");
  EXPECT_EQ(r.thicknessSet, 1.5);
  make(acutBuildList(RTDXF0, u"ARC", 10, a, 40, 1.0, 50, 90.0, 51, 0.0, 210, n, 0));
  EXPECT_EQ(drawLast(r), "arc 0 0 0 r1 from 6.12323e-17 1 0 sweep 4.71239 kind 0");
  make(acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 3, 70, 1, 10, a, 10, b, 10, c, 0));
  EXPECT_EQ(drawLast(r), "pline 3 0 0");
}

// Widths: a flat lightweight polyline fills its wide segments as one shell (a quadrilateral a
// straight segment, its width going from the vertex's start to its end width), then hands itself
// to the polyline primitive; a thick one leaves the widths to that primitive.
TEST_F(CadDrawing, WidePolylinesFillTheirSegments) {
  Recorder r;
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {4, 4, 0};
  make(acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 3, 70, 0, 43, 1.0, 10, a, 40, 2.0, 41, 0.0, 10, b, 10, c, 0));
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, last_entity_id(), AcDb::kForRead), Acad::eOk);
  auto* pl = AcDbPolyline::cast(ent);
  ASSERT_NE(pl, nullptr);
  double w0 = -1, w1 = -1;
  EXPECT_EQ(pl->getWidthsAt(0, w0, w1), Acad::eOk);
  EXPECT_EQ(w0, 2.0);
  EXPECT_EQ(w1, 0.0);
  EXPECT_EQ(pl->getWidthsAt(1, w0, w1), Acad::eOk);  // none of its own: the constant width
  EXPECT_EQ(w0, 1.0);
  EXPECT_EQ(w1, 1.0);
  EXPECT_EQ(pl->getWidthsAt(3, w0, w1), Acad::eInvalidIndex);
  ent->close();
  EXPECT_EQ(drawLast(r), "shell 8; pline 3 0 0");
  EXPECT_EQ(r.lastFaces, (std::vector<Adesk::Int32>{4, 0, 1, 2, 3, 4, 4, 5, 6, 7}));
  const AcGePoint3d first[4] = {{0, 1, 0}, {4, 0, 0}, {4, 0, 0}, {0, -1, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(r.lastPoints[size_t(i)].isEqualTo(first[i])) << i;
  EXPECT_TRUE(r.lastPoints[4].isEqualTo({3.5, 0, 0}));
  // No width, or a thickness: no shell.
  make(acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 2, 70, 0, 10, a, 10, b, 0));
  EXPECT_EQ(drawLast(r), "pline 2 0 0");
  make(acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 2, 70, 0, 39, 2.0, 43, 1.0, 10, a, 10, b, 0));
  EXPECT_EQ(drawLast(r), "pline 2 0 0");
}

// A 2D polyline as ezdxf writes it: its vertices are 2D vertices with their bulges, widths (their
// own, else the polyline's defaults) and kinds, in object coordinates at the polyline's elevation;
// its flags say closed; a flat one fills its wide segments, its arcs in pieces.
TEST_F(CadDrawing, TwoDimensionalPolylineVertices) {
  const std::string file = temp_path("poly2d.dxf");
  const std::string script =
      "import ezdxf,sys\n"
      "d=ezdxf.new('R2010')\n"
      "p=d.modelspace().add_polyline2d([(0,0,0.5,0.5,0),(4,0,1,2,1),(4,4)],format='xyseb',close=True,"
      "dxfattribs={'default_start_width':3,'default_end_width':3,'elevation':(0,0,2)})\n"
      "p.vertices[2].dxf.flags=16\n"
      "d.saveas(sys.argv[1])\n";
  write_file(temp_path("poly2d.py"), script);
  int status = -1;
  const std::string out = run(python() + " " + temp_path("poly2d.py") + " " + file, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db.dxfIn(wpath(file).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, last_entity_id(), AcDb::kForRead), Acad::eOk);
  auto* pl = AcDb2dPolyline::cast(ent);
  ASSERT_NE(pl, nullptr);
  EXPECT_TRUE(pl->isClosed());
  EXPECT_EQ(pl->flags() & 1, 1);
  EXPECT_EQ(pl->elevation(), 2.0);
  struct Want {
    double x, y, w0, w1, bulge;
    AcDb::Vertex2dType type;
  } want[] = {{0, 0, 0.5, 0.5, 0, AcDb::k2dVertex}, {4, 0, 1, 2, 1, AcDb::k2dVertex},
              {4, 4, 3, 3, 0, AcDb::k2dSplineCtlVertex}};
  AcDbObjectIterator* it = pl->vertexIterator();
  size_t k = 0;
  for (it->start(); !it->done(); it->step(), ++k) {
    ASSERT_LT(k, 3u);
    AcDbEntity* ve = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ve, it->objectId(), AcDb::kForRead), Acad::eOk);
    auto* v = AcDb2dVertex::cast(ve);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(pl->vertexPosition(*v).isEqualTo({want[k].x, want[k].y, 2})) << k;
    EXPECT_EQ(v->startWidth(), want[k].w0) << k;
    EXPECT_EQ(v->endWidth(), want[k].w1) << k;
    EXPECT_EQ(v->bulge(), want[k].bulge) << k;
    EXPECT_EQ(v->vertexType(), want[k].type) << k;
    ve->close();
  }
  EXPECT_EQ(k, 3u);
  delete it;
  ent->close();
  Recorder r;
  const std::string calls = drawLast(r);
  // The control vertex is off the curve: the straight segment and the closing half circle in
  // pieces (deviation 1 at radius 2: 2 of them) make the shell; the polyline and the arc follow.
  EXPECT_EQ(calls.substr(0, 9), "shell 12;") << calls;
}

// Unbounded lines cross wherever they meet; segments only within both; parallel lines and lines
// passing each other in space never.
TEST(CadGeometry, LineIntersections) {
  const struct {
    double a[3], b[3], c[3], d[3];
    int teston, status;
    double at[3];
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 0, RTNORM, {3, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 1, RTNONE, {}},
      {{0, 0, 0}, {4, 0, 0}, {3, -1, 0}, {3, 1, 0}, 1, RTNORM, {3, 0, 0}},
      {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 2, 0}, 0, RTNONE, {}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 1}, 0, RTNONE, {}},
      {{0, 0, 5}, {1, 1, 5}, {2, 0, 5}, {1, 1, 5}, 0, RTNORM, {1, 1, 5}},
      {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, RTNONE, {}},
  };
  for (const auto& c : cases) {
    ads_point r = {-7, -7, -7};
    EXPECT_EQ(acdbInters(c.a, c.b, c.c, c.d, c.teston, r), c.status) << c.a[0] << " " << c.teston;
    if (c.status == RTNORM)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], c.at[k], 1e-12);
  }
}

TEST_F(CadDrawing, MeshesAndPolyfaces) {
  // Meshes as an outside program writes them: a 2 x 3 polygon mesh, a polyface of a triangle and a
  // quad sharing an edge, a mesh body, and a polyface one of whose face records names a vertex the
  // mesh lacks.
  const std::string file = temp_path("meshes.dxf");
  const std::string script =
      "import ezdxf,sys\n"
      "d=ezdxf.new('R2010')\n"
      "m=d.modelspace().add_polymesh(size=(2,3))\n"
      "for i in range(6): m.set_mesh_vertex((i//3,i%3),(i%3,i//3,0))\n"
      "f=d.modelspace().add_polyface()\n"
      "f.append_faces([[(0,0,0),(1,0,0),(1,1,0)],[(0,0,0),(1,1,0),(0,1,0),(0,0,1)]])\n"
      "b=d.modelspace().add_mesh()\n"
      "with b.edit_data() as e:\n"
      "  e.vertices=[(0,0,0),(2,0,0),(2,2,0),(0,2,0),(1,1,3)]\n"
      "  e.faces=[(0,1,4),(1,2,4),(2,3,4),(3,0,4)]\n"
      "g=d.modelspace().add_polyface()\n"
      "g.append_faces([[(0,0,0),(1,0,0),(1,1,0)],[(0,0,0),(1,1,0),(0,1,0)]])\n"
      "[v for v in g.vertices if v.is_face_record][0].dxf.vtx1=99\n"
      "d.saveas(sys.argv[1])\n";
  write_file(temp_path("meshes.py"), script);
  int status = -1;
  const std::string out = run(python() + " " + temp_path("meshes.py") + " " + file, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db.dxfIn(wpath(file).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  AcDbObjectId msId;
  bt->getAt(AcDbBlockTableRecord::kModelSpace, msId);
  bt->close();
  const AcDbObjectIdArray ids = AcDbBlockTableRecord::cast(msId.stub()->obj)->entityIds();
  ASSERT_EQ(ids.size(), 4u);
  Recorder r;
  std::vector<std::string> calls;
  std::vector<std::vector<Adesk::Int32>> faces;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    r.calls.clear();
    e->worldDraw(&r);
    e->close();
    calls.insert(calls.end(), r.calls.begin(), r.calls.end());
    faces.push_back(r.lastFaces);
    if (calls.size() == 1) EXPECT_TRUE(r.lastPoints[4].isEqualTo({1, 1, 0}));
    if (calls.size() == 3) EXPECT_TRUE(r.lastPoints[4].isEqualTo({1, 1, 3}));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"mesh 2x3", "shell 5", "shell 5", "shell 4"}));
  EXPECT_EQ(faces[1], (std::vector<Adesk::Int32>{3, 0, 1, 2, 4, 0, 2, 3, 4}));
  // The program-made mesh body: four triangles about its apex.
  EXPECT_EQ(faces[2], (std::vector<Adesk::Int32>{3, 0, 1, 4, 3, 1, 2, 4, 3, 2, 3, 4, 3, 3, 0, 4}));
  // The damaged record is left out; the other face still draws.
  EXPECT_EQ(faces[3], (std::vector<Adesk::Int32>{3, 0, 2, 3}));
}

TEST_F(CadDrawing, InsertsAndLayersReportThemselves) {
  AcDbLayerTable* t = nullptr;
  ASSERT_EQ(db.getLayerTable(t, AcDb::kForWrite), Acad::eOk);
  auto* ice = new AcDbLayerTableRecord;
  ice->setName(u"Ice");
  ice->setColorIndex(4);
  ice->setIsFrozen(true);
  ice->setIsOff(true);
  AcDbObjectId iceId;
  ASSERT_EQ(t->add(iceId, ice), Acad::eOk);
  ice->close();
  t->close();
  Recorder r;
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, iceId, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(rec->setAttributes(&r), 0u);
  rec->close();
  EXPECT_EQ(r.flags, kLayerOff | kLayerFrozen);
  EXPECT_EQ(r.color.colorIndex(), 4);
  AcDbObjectId zero;
  ASSERT_EQ(db.getLayerTable(t, AcDb::kForRead), Acad::eOk);
  t->getAt(u"0", zero);
  t->close();
  ASSERT_EQ(acdbOpenObject(rec, zero, AcDb::kForRead), Acad::eOk);
  rec->setAttributes(&r);
  rec->close();
  EXPECT_EQ(r.flags, kLayerZero);

  const double o[3] = {0, 0, 0}, at[3] = {5, 0, 0};
  make(acutBuildList(RTDXF0, u"BLOCK", 2, u"B", 70, 0, 10, o, 0));
  make(acutBuildList(RTDXF0, u"3DFACE", 62, 0, 10, o, 11, at, 12, at, 13, o, 0));
  make(acutBuildList(RTDXF0, u"ENDBLK", 0));
  make(acutBuildList(RTDXF0, u"INSERT", 2, u"B", 10, at, 62, 3, 0));
  Adesk::UInt32 attr = 0;
  EXPECT_EQ(drawLast(r, &attr), "push; draw; color; linetype; lineweight; ltscale; thickness; material; layer; "
                                "attributes 1; polygon 4; pop");
  EXPECT_EQ(attr, 1u | 4u);
  EXPECT_EQ(r.lastPush.entry[0][3], 5);
  // The child passed its own traits unresolved: by block and by layer as such.
  EXPECT_TRUE(r.color.isByBlock());
  EXPECT_EQ(r.linetype, db.byLayerLinetype());
  EXPECT_EQ(r.lineWeightSet, -1);
  make(acutBuildList(RTDXF0, u"INSERT", 2, u"B", 10, at, 60, 1, 0));
  drawLast(r, &attr);
  EXPECT_EQ(attr, 1u | 4u | 16u);
}

// Blocks nested deeper than any stack holds draw down to the drawing's bound, and a graphics
// system that asks to abort ends an array between its cells.
TEST_F(CadDrawing, DeepBlocksAndAbortedArrays) {
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  auto name = [](int k) { return u"N" + utf8_to_utf16(std::to_string(k)); };
  for (int k = 0; k < 300; ++k) {
    make(acutBuildList(RTDXF0, u"BLOCK", 2, name(k).c_str(), 70, 0, 10, o, 0));
    if (k == 0) make(acutBuildList(RTDXF0, u"3DFACE", 10, o, 11, x, 12, x, 13, o, 0));
    else make(acutBuildList(RTDXF0, u"INSERT", 2, name(k - 1).c_str(), 10, x, 0));
    make(acutBuildList(RTDXF0, u"ENDBLK", 0));
  }
  make(acutBuildList(RTDXF0, u"INSERT", 2, u"N299", 10, o, 0));
  Recorder r;
  const std::string calls = drawLast(r);
  EXPECT_EQ(r.pushes.size(), 256u);
  EXPECT_EQ(calls.find("polygon"), std::string::npos);

  make(acutBuildList(RTDXF0, u"INSERT", 2, u"N0", 10, o, 70, 3, 71, 3, 44, 1.0, 45, 1.0, 0));
  Recorder whole, aborted;
  aborted.abort = true;
  drawLast(whole);
  EXPECT_EQ(whole.pushes.size(), 9u);
  EXPECT_EQ(drawLast(aborted), "");
}

TEST_F(CadDrawing, CurrentEntitySettings) {
  EXPECT_TRUE(db.cecolor().isByLayer());
  EXPECT_EQ(db.celtype(), db.byLayerLinetype());
  EXPECT_NE(db.byLayerLinetype(), db.byBlockLinetype());
  EXPECT_EQ(db.celweight(), -1);
  EXPECT_EQ(db.celtscale(), 1);
  EXPECT_EQ(db.facetres(), 0.5);
  EXPECT_EQ(db.isolines(), 4);
  EXPECT_TRUE(db.byLayerMaterial().isNull());  // a drawing without materials
  AcCmEntityColor c(1, 2, 3);
  ASSERT_EQ(db.setCecolor(c), Acad::eOk);
  EXPECT_EQ(db.cecolor(), c);
}

TEST_F(CadDrawing, MaterialsOfAnOutsideDrawing) {
  const std::string file = temp_path("materials.dxf");
  const std::string script =
      "import ezdxf,sys\n"
      "d=ezdxf.new('R2010')\n"
      "m=d.materials.new('Brick')\n"
      "d.layers.add('Walls').dxf.material_handle=m.dxf.handle\n"
      "d.modelspace().add_3dface([(0,0,0),(1,0,0),(1,1,0)],dxfattribs={'layer':'Walls'})\n"
      "d.saveas(sys.argv[1])\n";
  write_file(temp_path("materials.py"), script);
  int status = -1;
  const std::string out = run(python() + " " + temp_path("materials.py") + " " + file, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db.dxfIn(wpath(file).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
  EXPECT_FALSE(db.byLayerMaterial().isNull());
  EXPECT_FALSE(db.byBlockMaterial().isNull());
  EXPECT_NE(db.byLayerMaterial(), db.byBlockMaterial());
  const AcDbObjectId id = last_entity_id();
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(ent->materialId(), db.byLayerMaterial());  // an entity that names none goes by layer
  AcDbLayerTableRecord* walls = nullptr;
  ASSERT_EQ(acdbOpenObject(walls, ent->layerId(), AcDb::kForRead), Acad::eOk);
  EXPECT_FALSE(walls->materialId().isNull());
  EXPECT_NE(walls->materialId(), db.byLayerMaterial());
  walls->close();
  ent->close();
}

}  // namespace

// Every built-in kind of an outside program's drawing draws itself by its own class; the kinds kept
// as modeler data draw nothing.
TEST_F(CadDrawing, EachBuiltInKindDrawsItself) {
  const std::string file = temp_path("kinds.dxf");
  write_file(temp_path("kinds.py"),
             "import ezdxf,sys\n"
             "d=ezdxf.new('R2010')\n"
             "b=d.blocks.new('B',base_point=(1,0,0))\n"
             "b.add_3dface([(0,0,0),(1,0,0),(1,1,0)])\n"
             "b.add_attdef('TAG',(0,0))\n"
             "m=d.modelspace()\n"
             "m.add_solid([(0,0),(2,0),(0,3),(2,3)],dxfattribs={'thickness':1})\n"
             "m.add_trace([(0,0),(2,0),(0,3),(2,4)])\n"
             "m.add_solid([(0,0),(2,0),(0,3)],dxfattribs={'extrusion':(0,0,-1)})\n"
             "f=m.add_3dface([(0,0,0),(1,0,0),(1,1,0),(0,1,0)])\n"
             "f.dxf.invisible=5\n"
             "m.add_polyline2d([(0,0,0),(4,0,1),(4,3,0),(0,3,0)],format='xyb',close=True,"
             "dxfattribs={'thickness':2,'elevation':(0,0,5)})\n"
             "m.add_polyline3d([(0,0,0),(1,0,1),(1,1,2)],close=True)\n"
             "g=m.add_polymesh(size=(3,3))\n"
             "for i in range(9): g.set_mesh_vertex((i//3,i%3),(i%3,i//3,0))\n"
             "g.close(False,True)\n"
             "m.add_point((1,2,3))\n"
             "m.add_text('hi',dxfattribs={'insert':(4,5)})\n"
             "r=m.add_blockref('B',(10,0,0),dxfattribs={'rotation':90})\n"
             "r.grid(size=(2,3),spacing=(5,7))\n"
             "i=m.add_blockref('B',(0,0,0))\n"
             "i.add_attrib('TAG','value',(3,3))\n"
             "h=m.add_hatch()\n"
             "h.paths.add_polyline_path([(0,0),(10,0),(10,10),(0,10)])\n"
             "h.paths.add_polyline_path([(4,4),(6,4),(5,6)])\n"
             "h=m.add_hatch()\n"
             "h.set_pattern_fill('ANSI31')\n"
             "e=h.paths.add_edge_path()\n"
             "e.add_line((0,0),(2,0))\n"
             "e.add_arc((2,1),1,-90,90)\n"
             "e.add_line((2,2),(0,2))\n"
             "e.add_line((0,2),(0,0))\n"
             "m.add_3dsolid()\n"
             "d.saveas(sys.argv[1])\n");
  int status = -1;
  const std::string out = run(python() + " " + temp_path("kinds.py") + " " + file, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db.dxfIn(wpath(file).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  AcDbObjectId msId;
  bt->getAt(AcDbBlockTableRecord::kModelSpace, msId);
  bt->close();
  // Each entity's class, its calls and the points of its polylines and polygons.
  Recorder r;
  std::vector<std::string> drawn;
  std::vector<AcGePoint3d> cells, meshPoints, shellPoints;
  std::vector<Adesk::Int32> shellFaces;
  for (const AcDbObjectId& id : AcDbBlockTableRecord::cast(msId.stub()->obj)->entityIds()) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    r.calls.clear();
    r.shapes.clear();
    r.pushes.clear();
    e->worldDraw(&r);
    std::string line = s8(e->isA()->name()) + ":";
    for (const std::string& c : r.calls) line += " " + c + ";";
    for (const auto& sh : r.shapes) {
      line += " [";
      for (const auto& p : sh) line += "(" + p6(&p.x) + ")";
      line += "]";
    }
    if (AcDbMInsertBlock::cast(e)) {
      // Each cell puts the block's base point where its row and column lie.
      for (const AcGeMatrix3d& m : r.pushes) cells.push_back(m * AcGePoint3d(1, 0, 0));
      line = "AcDbMInsertBlock: " + std::to_string(r.shapes.size()) + " faces";
    }
    if (AcDbPolygonMesh::cast(e)) meshPoints = r.lastPoints;
    if (AcDbHatch::cast(e) && shellFaces.empty()) shellPoints = r.lastPoints, shellFaces = r.lastFaces;
    drawn.push_back(line);
    e->close();
  }
  const std::vector<std::string> expect = {
      // Corners 1, 2, 4, 3; a thickness adds the top and the walls.
      "AcDbSolid: polygon 4; polygon 4; polyline 5 n0 0 1; [(0 0 0)(2 0 0)(2 3 0)(0 3 0)] "
      "[(0 0 1)(2 0 1)(2 3 1)(0 3 1)] [(0 0 0)(2 0 0)(2 3 0)(0 3 0)(0 0 0)]",
      "AcDbTrace: polygon 4; [(0 0 0)(2 0 0)(2 4 0)(0 3 0)]",
      // Three corners, in object coordinates of the downward normal.
      "AcDbSolid: polygon 3; [(0 0 0)(-2 0 0)(0 3 0)]",
      // Invisible edges do not make the surface smaller.
      "AcDbFace: polygon 4; [(0 0 0)(1 0 0)(1 1 0)(0 1 0)]",
      // At the elevation; the bulge of 1 a half circle; the closing segment.
      "AcDb2dPolyline: polyline 2 n0 0 1; arc 4 1.5 5 r1.5 from 0 -1.5 0 sweep 3.14159 kind 0; polyline 3 n0 0 1; "
      "[(0 0 5)(4 0 5)] [(4 3 5)(0 3 5)(0 0 5)]",
      "AcDb3dPolyline: polyline 4 no normal; [(0 0 0)(1 0 1)(1 1 2)(0 0 0)]",
      "AcDbPolygonMesh: mesh 3x4;",
      "AcDbPoint: points 1;",
      "AcDbText: text hi at 4 5 0;",
      "AcDbMInsertBlock: 6 faces",
      // The block's attribute definition is not drawn; the insert's own attribute is.
      "AcDbBlockReference: push; draw; color; linetype; lineweight; ltscale; thickness; material; layer; "
      "attributes 1; polygon 3; pop; draw; color; linetype; lineweight; ltscale; thickness; material; layer; "
      "attributes 1; text value at 3 3 0; [(0 0 0)(1 0 0)(1 1 0)]",
      "AcDbHatch: shell 7;",
      // A pattern gives lines only: the outline, its arc divided by the deviation (1 here).
      "AcDbHatch: polyline 6 no normal; [(0 0 0)(2 0 0)(3 1 0)(2 2 0)(0 2 0)(0 0 0)]",
      "AcDb3dSolid:",
  };
  EXPECT_EQ(drawn, expect);
  // Columns 7 apart along the insert's x axis, rows 5 apart along its y axis, turned by 90 degrees.
  const AcGePoint3d at[6] = {{10, 0, 0}, {10, 7, 0}, {10, 14, 0}, {5, 0, 0}, {5, 7, 0}, {5, 14, 0}};
  ASSERT_EQ(cells.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(cells[i].isEqualTo(at[i], 1e-12)) << i << ": " << p6(&cells[i].x);
  // Closed in N: each row's first vertex again after its last.
  ASSERT_EQ(meshPoints.size(), 12u);
  EXPECT_TRUE(meshPoints[3].isEqualTo(meshPoints[0]) && meshPoints[11].isEqualTo(meshPoints[8]));
  // The filled hatch: its outer path, the island as a hole.
  EXPECT_EQ(shellFaces, (std::vector<Adesk::Int32>{4, 0, 1, 2, 3, -3, 4, 5, 6}));
  EXPECT_TRUE(shellPoints[5].isEqualTo({6, 4, 0}));
  // Under a wire display the face shows its visible edges only (70 = 5 hides the first and third).
  AcDbEntity* face = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(face, AcDbBlockTableRecord::cast(msId.stub()->obj)->entityIds()[3], AcDb::kForRead),
            Acad::eOk);
  r.regen = kAcGiStandardDisplay;
  r.calls.clear();
  r.shapes.clear();
  face->worldDraw(&r);
  face->close();
  EXPECT_EQ(r.calls, (std::vector<std::string>{"polyline 2 no normal", "polyline 2 no normal"}));
  ASSERT_EQ(r.shapes.size(), 2u);
  EXPECT_TRUE(r.shapes[0][0].isEqualTo({1, 0, 0}) && r.shapes[1][0].isEqualTo({0, 1, 0}));
}

// An array insert stays one (its class, counts and spacings) and a face keeps its hidden edges
// through both files; an outside reader sees the array's 18 cells and the edges. A drawing file
// that kept a kind as its groups before the kind had a class opens with the class.
TEST_F(CadDrawing, ArraysAndHiddenEdgesKeepThroughBothFiles) {
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {1, 1, 0};
  make(acutBuildList(RTDXF0, u"BLOCK", 2, u"CHAIR", 70, 0, 10, o, 0));
  make(acutBuildList(RTDXF0, u"3DFACE", 10, o, 11, x, 12, y, 0));
  make(acutBuildList(RTDXF0, u"ENDBLK", 0));
  make(acutBuildList(RTDXF0, u"INSERT", 2, u"CHAIR", 10, o, 70, 6, 71, 3, 44, 1.5, 45, 2.5, 0));
  make(acutBuildList(RTDXF0, u"INSERT", 2, u"CHAIR", 10, x, 0));
  make(acutBuildList(RTDXF0, u"3DFACE", 10, o, 11, x, 12, y, 13, o, 70, 5, 0));
  auto check = [](AcDbDatabase& d, const char* how, bool withMesh = false) {
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(d.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbObjectId ms;
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    const AcDbObjectIdArray ids = AcDbBlockTableRecord::cast(ms.stub()->obj)->entityIds();
    ASSERT_EQ(ids.size(), withMesh ? 4u : 3u) << how;
    auto* array = AcDbMInsertBlock::cast(ids[0].stub()->obj);
    ASSERT_NE(array, nullptr) << how;
    EXPECT_EQ(array->columns(), 6) << how;
    EXPECT_EQ(array->rows(), 3) << how;
    EXPECT_EQ(array->columnSpacing(), 1.5) << how;
    EXPECT_EQ(array->rowSpacing(), 2.5) << how;
    EXPECT_EQ(ids[1].stub()->obj->isA(), AcDbBlockReference::desc()) << how;
    auto* face = AcDbFace::cast(ids[2].stub()->obj);
    ASSERT_NE(face, nullptr) << how;
    bool visible[4];
    for (uint16_t i = 0; i < 4; ++i) face->isEdgeVisibleAt(i, visible[i]);
    EXPECT_TRUE(!visible[0] && visible[1] && !visible[2] && visible[3]) << how;
    if (withMesh) EXPECT_NE(AcDbSubDMesh::cast(ids[3].stub()->obj), nullptr) << how;
  };
  check(db, "made");
  const std::string dxf = temp_path("arrays.dxf"), dwg = temp_path("arrays.dwg");
  ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  {
    // A mesh body as a drawing file of an earlier build kept it: an entity of its groups.
    auto* kept = new AcDbEntity;
    kept->impl()->builtin = true;
    kept->impl()->dxfName = "MESH";
    kept->impl()->data.push_back(ovacad::Group::integer(92, 0));
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.currentSpaceId(), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(ms->appendAcDbEntity(kept), Acad::eOk);
    kept->close();
    ms->close();
  }
  ASSERT_EQ(db.saveAs(wpath(dwg).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen = run(python() + " -c \"import ezdxf,sys\nm=ezdxf.readfile(sys.argv[1]).modelspace()\n"
                               "print(len(list(m[0].multi_insert())), m[1].mcount, m[2].dxf.invisible)\" " + dxf, &status);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_EQ(seen, "18 1 5\n");
  AcDbDatabase fromDxf(false, true), fromDwg(false, true);
  ASSERT_EQ(fromDxf.dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(fromDxf.lastErrorMessage());
  ASSERT_EQ(fromDwg.readDwgFile(wpath(dwg).c_str()), Acad::eOk) << s8(fromDwg.lastErrorMessage());
  check(fromDxf, "from DXF");
  check(fromDwg, "from the drawing file", true);
}

// A filled hatch's boundary follows its edges as an outside reader flattens them: bulges either
// way, an arc, a clockwise elliptic arc and a spline. Each path's area is the reader's within what
// the graphics system's deviation (1 here) allows along the path's length.
TEST_F(CadDrawing, HatchBoundariesFollowTheirEdges) {
  const std::string file = temp_path("hatch.dxf");
  write_file(temp_path("hatch.py"),
             "import ezdxf,sys\n"
             "from ezdxf import path\n"
             "d=ezdxf.new('R2010')\n"
             "h=d.modelspace().add_hatch()\n"
             "h.paths.add_polyline_path([(0,0,-0.3),(1000,0,0),(1000,1000,0),(0,1000,0.5)],is_closed=True)\n"
             "e=h.paths.add_edge_path()\n"
             "e.add_line((200,200),(400,200))\n"
             "e.add_arc((400,300),100,-90,90)\n"
             "e.add_ellipse((300,400),(100,0),0.5,180,360,ccw=False)\n"
             "e.add_spline(control_points=[(200,400),(150,350),(150,250),(200,200)],"
             "knot_values=[0,0,0,0,1,1,1,1],degree=3)\n"
             "d.saveas(sys.argv[1])\n"
             "for p in path.from_hatch(h):\n"
             "  v=list(p.flattening(0.01))[:-1]\n"
             "  print(abs(sum(a.x*b.y-b.x*a.y for a,b in zip(v,v[1:]+v[:1])))/2)\n");
  int status = -1;
  const std::string out = run(python() + " " + temp_path("hatch.py") + " " + file, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db.dxfIn(wpath(file).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
  Recorder r;
  const std::string drawn = drawLast(r);
  EXPECT_EQ(drawn, "shell " + std::to_string(r.lastPoints.size()));
  std::vector<double> ours, lengths;
  for (size_t i = 0; i < r.lastFaces.size();) {
    const size_t n = size_t(std::abs(r.lastFaces[i]));
    double twice = 0, length = 0;
    for (size_t k = 0; k < n; ++k) {
      const AcGePoint3d& a = r.lastPoints[size_t(r.lastFaces[i + 1 + k])];
      const AcGePoint3d& b = r.lastPoints[size_t(r.lastFaces[i + 1 + (k + 1) % n])];
      twice += a.x * b.y - b.x * a.y;
      length += a.distanceTo(b);
    }
    ours.push_back(std::fabs(twice) / 2);
    lengths.push_back(length);
    i += n + 1;
  }
  std::istringstream in(out);
  std::vector<double> theirs;
  for (double a; in >> a;) theirs.push_back(a);
  ASSERT_EQ(ours.size(), 2u);
  ASSERT_EQ(theirs.size(), 2u);
  EXPECT_LT(r.lastFaces[1 + size_t(r.lastFaces[0])], 0);  // the island is a hole of the outer path
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(ours[i], theirs[i], lengths[i] * 1.0) << i;
}

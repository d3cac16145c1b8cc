// COPYCLIP: the selected entities drawn through the drawing protocol as the current view shows them
// (their outlines projected on the view's plane) into an enhanced-metafile DC, the metafile then
// put on the clipboard as CF_ENHMETAFILE in place of what it held.
#include "ed_internal.h"

#include "acgi.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovacad {
namespace {

// Curves are drawn as this many segments a full turn.
constexpr int kCircleSegments = 64;
// The picture's longer side in logical units.
constexpr double kPictureUnits = 1000;

using Path = std::vector<AcGePoint2d>;

// Collects every primitive as a path on the view's plane; nested drawables under their transform.
class OutlineDraw : public AcGiWorldDraw, public AcGiWorldGeometry, public AcGiDrawableTraits, public AcGiContext {
 public:
  // The inverse of planeToWorld takes world points into the view's own axes: x and y lie in the
  // view's plane and z runs along the view direction, so polyline3 can project by dropping z.
  OutlineDraw(AcDbDatabase* db, const AcGeVector3d& viewDir)
      : m_db(db), m_toView(AcGeMatrix3d::planeToWorld(viewDir).inverse()) {
    // The identity at the bottom lets every primitive use m_stack.back() without a test;
    // popModelTransform never removes it.
    m_stack.push_back(AcGeMatrix3d());
  }
  // In view-plane coordinates, still in drawing units; polyline3 is the only writer, and each path
  // has at least two points.
  std::vector<Path> paths;

  // Serves both the selected entities and, through draw(), the drawables nested in them. It leaves
  // the transform stack alone, so a nested drawable comes out under whatever its parent has
  // pushed. The attributes come first because their flags decide whether worldDraw is called at
  // all.
  void drawEntity(AcGiDrawable* d) {
    if (!d) return;
    const Adesk::UInt32 flags = d->setAttributes(this);
    if (flags & kDrawableIsInvisible) return;
    d->worldDraw(this);
  }

  // Draw context.
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  Adesk::Boolean regenAbort() const override { return 0; }
  AcGiSubEntityTraits& subEntityTraits() const override { return self(); }
  AcGiGeometry* rawGeometry() const override { return &self(); }
  Adesk::Boolean isDragging() const override { return 0; }
  double deviation(const AcGiDeviationType, const AcGePoint3d&) const override { return 0; }
  Adesk::UInt32 numberOfIsolines() const override { return 4; }
  AcGiContext* context() override { return this; }
  AcGiWorldGeometry& geometry() const override { return self(); }

  // Context.
  Adesk::Boolean isPsOut() const override { return 0; }
  Adesk::Boolean isPlotGeneration() const override { return 0; }
  AcDbDatabase* database() const override { return m_db; }
  bool isBoundaryClipping() const override { return false; }

  // Transforms.
  void getModelToWorldTransform(AcGeMatrix3d& m) const override { m = m_stack.back(); }
  void getWorldToModelTransform(AcGeMatrix3d& m) const override { m = m_stack.back().inverse(); }
  Adesk::Boolean pushModelTransform(const AcGeMatrix3d& m) override {
    // Multiplying on the right applies the newest transform to a point first and the outer ones
    // after it, as nested blocks need.
    m_stack.push_back(m_stack.back() * m);
    return 1;
  }
  Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) override {
    return pushModelTransform(AcGeMatrix3d::planeToWorld(normal));
  }
  Adesk::Boolean popModelTransform() override {
    // A pop without a matching push leaves the bottom identity in place, so back() stays valid.
    if (m_stack.size() > 1) m_stack.pop_back();
    return 1;
  }
  // These pushes change nothing in the picture, but they still add a level so that the caller's
  // matching popModelTransform removes that level and not an outer transform.
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint3d&) override { return push_same(); }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint2d&) override { return push_same(); }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint3d&) override { return push_same(); }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint2d&) override { return push_same(); }
  AcGeMatrix3d pushOrientationTransform(int) override { return push_same(); }

  // Primitives.
  Adesk::Boolean circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const override {
    // The circle through three points.
    const AcGeVector3d a = p1 - p3, b = p2 - p3, n = a.crossProduct(b);
    // Zero when the three points lie on one line or coincide. No circle exists then and the
    // division below would fail, so the points are simply joined.
    const double nn = n.dotProduct(n);
    if (nn == 0) return polyline3(std::vector<AcGePoint3d>{p1, p2, p3});
    // The centre relative to p3. For p1 = (2,0,0), p2 = (0,2,0), p3 = (0,0,0): n = (0,0,4), nn =
    // 16, the cross product is (32,32,0), and times 0.5/16 it gives (1,1,0), with a radius of √2.
    const AcGeVector3d c = (b * a.dotProduct(a) - a * b.dotProduct(b)).crossProduct(n) * (0.5 / nn);
    return circle(p3 + c, c.length(), n.normal());
  }
  Adesk::Boolean circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) const override {
    const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(normal);
    return arc(center, radius, m.apply(AcGeVector3d(1, 0, 0)), m.apply(AcGeVector3d(0, 1, 0)), 2 * M_PI);
  }
  Adesk::Boolean circularArc(const AcGePoint3d& start, const AcGePoint3d& point, const AcGePoint3d& end,
                             AcGiArcType) const override {
    return polyline3(std::vector<AcGePoint3d>{start, point, end});
  }
  Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                             const AcGeVector3d& startVector, double sweep, AcGiArcType) const override {
    // Only the direction of startVector counts, since it is normalised. Taking y as normal × x
    // makes a positive sweep run counterclockwise when seen from the tip of the normal.
    const AcGeVector3d x = startVector.normal(), y = normal.normal().crossProduct(x);
    return arc(center, radius, x, y, sweep);
  }
  Adesk::Boolean polyline(const AcGiPolyline& p) const override { return polyline(p.points(), p.vertexList()); }
  Adesk::Boolean polyPolyline(Adesk::UInt32 count, const AcGiPolyline* lines) const override {
    for (Adesk::UInt32 i = 0; i < count; ++i) polyline(lines[i]);
    return 0;
  }
  Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* points, const AcGeVector3d* = nullptr,
                          intptr_t = -1) const override {
    return points ? polyline3(std::vector<AcGePoint3d>(points, points + n)) : 0;
  }
  Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* points) const override {
    if (!points || !n) return 0;
    std::vector<AcGePoint3d> v(points, points + n);
    // Repeating the first vertex closes the outline, as polyline3 draws open paths.
    v.push_back(points[0]);
    return polyline3(v);
  }
  Adesk::Boolean polyPolygon(Adesk::UInt32 count, const Adesk::UInt32* positions, const AcGePoint3d*,
                             const Adesk::UInt32* counts, const AcGePoint3d* points) const override {
    // Indexes counts across all the polygons, while points moves on past each loop. With positions
    // {2,1} and counts {4,3,5}, the first polygon takes loops of 4 and 3 points and the second one
    // of 5, starting at point 7.
    Adesk::UInt32 at = 0;
    for (Adesk::UInt32 i = 0; i < count && positions && counts; ++i) {
      for (Adesk::UInt32 k = 0; k < positions[i]; ++k) {
        polygon(counts[at], points);
        points += counts[at++];
      }
    }
    return 0;
  }
  Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 cols, const AcGePoint3d* points, const AcGiEdgeData*,
                      const AcGiFaceData*, const AcGiVertexData*, bool) const override {
    // The vertices are stored row by row, so a row is a contiguous run, while a column has to be
    // gathered with a stride of cols. With 3 rows and 4 columns, column 1 takes points 1, 5 and 9,
    // and the mesh gives 3 + 4 paths.
    for (Adesk::UInt32 r = 0; points && r < rows; ++r) polyline(cols, points + size_t(r) * cols);
    for (Adesk::UInt32 c = 0; points && c < cols; ++c) {
      std::vector<AcGePoint3d> column;
      for (Adesk::UInt32 r = 0; r < rows; ++r) column.push_back(points[size_t(r) * cols + c]);
      polyline3(column);
    }
    return 0;
  }
  Adesk::Boolean shell(Adesk::UInt32 nv, const AcGePoint3d* points, Adesk::UInt32 size, const Adesk::Int32* faces,
                       const AcGiEdgeData*, const AcGiFaceData*, const AcGiVertexData*, const resbuf*,
                       bool) const override {
    // Each face's outline; a face naming a vertex that is not there ends the list.
    for (Adesk::UInt32 i = 0; points && faces && i < size;) {
      // The list holds a count and then that many vertex indices, face after face. A negative
      // count marks a hole, whose outline is drawn like any other, hence the absolute value.
      const Adesk::UInt32 count = Adesk::UInt32(std::abs(faces[i++]));
      // i is already past the count and no greater than size, so the unsigned subtraction can't
      // wrap, and a count running beyond the list stops the loop before anything is read.
      if (count > size - i) break;
      std::vector<AcGePoint3d> face;
      for (Adesk::UInt32 k = 0; k < count; ++k) {
        const Adesk::Int32 v = faces[i + k];
        // Outlines of the faces before this one stay in paths.
        if (v < 0 || Adesk::UInt32(v) >= nv) return 0;
        face.push_back(points[v]);
      }
      i += count;
      polygon(Adesk::UInt32(face.size()), face.data());
    }
    return 0;
  }
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, double, double, double,
                      const ACHAR*) const override {
    return 0;
  }
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, const ACHAR*, Adesk::Int32,
                      Adesk::Boolean, const AcGiTextStyle&) const override {
    return 0;
  }
  Adesk::Boolean xline(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean ray(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean pline(const AcDbPolyline&, Adesk::UInt32, Adesk::UInt32) const override { return 0; }
  Adesk::Boolean draw(AcGiDrawable* d) const override {
    self().drawEntity(d);
    return 0;
  }
  Adesk::Boolean image(const AcGiImageBGRA32&, const AcGePoint3d&, const AcGeVector3d&,
                       const AcGeVector3d&) override {
    return 0;
  }
  Adesk::Boolean rowOfDots(int, const AcGePoint3d&, const AcGeVector3d&) const override { return 0; }
  Adesk::Boolean ellipticalArc(const AcGePoint3d& center, const AcGeVector3d& normal, double major, double minor,
                               double start, double end, double tilt, AcGiArcType) const override {
    const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(normal);
    const AcGeVector3d x0 = m.apply(AcGeVector3d(1, 0, 0)), y0 = m.apply(AcGeVector3d(0, 1, 0));
    // The tilt turns the major axis within the ellipse's plane; the minor axis follows at a right
    // angle to it.
    const AcGeVector3d x = x0 * std::cos(tilt) + y0 * std::sin(tilt), y = normal.normal().crossProduct(x);
    std::vector<AcGePoint3d> v;
    // An end at or before the start goes round through zero: from 3π/2 to π/2 the sweep is π,
    // drawn with 32 segments. Equal angles give the full ellipse.
    const double sweep = end > start ? end - start : end - start + 2 * M_PI;
    const int n = std::max(2, int(std::ceil(kCircleSegments * sweep / (2 * M_PI))));
    for (int i = 0; i <= n; ++i) {
      const double t = start + sweep * i / n;
      v.push_back(center + x * (major * std::cos(t)) + y * (minor * std::sin(t)));
    }
    return polyline3(v);
  }
  Adesk::Boolean pushClipBoundary(const AcGePoint3d*, Adesk::UInt32) override { return 0; }
  void popClipBoundary() override {}
  Adesk::Boolean worldLine(const AcGePoint3d points[2]) override { return polyline(2, points); }
  Adesk::Boolean polypoint(Adesk::UInt32, const AcGePoint3d*, const AcGeVector3d*, const intptr_t*) const override {
    return 0;
  }
  Adesk::Boolean edge(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }

  // World geometry.
  void setExtents(AcGePoint3d*) const override {}
  void startAttributesSegment() override {}

 private:
  // The protocol declares the primitives const, yet they add to paths and hand out non-const
  // interfaces. The cast is valid as long as the object itself isn't created const, as in
  // copy_to_clipboard.
  OutlineDraw& self() const { return const_cast<OutlineDraw&>(*this); }
  AcGeMatrix3d push_same() {
    m_stack.push_back(m_stack.back());
    return m_stack.back();
  }
  Adesk::Boolean arc(const AcGePoint3d& c, double r, const AcGeVector3d& x, const AcGeVector3d& y, double sweep) const {
    // Segments follow the size of the sweep, so a quarter turn gets 16, and a tiny arc still gets
    // 2. The sign is kept in t below, so a negative sweep runs the other way.
    const int n = std::max(2, int(std::ceil(kCircleSegments * std::fabs(sweep) / (2 * M_PI))));
    std::vector<AcGePoint3d> v;
    for (int i = 0; i <= n; ++i) {
      const double t = sweep * i / n;
      v.push_back(c + x * (r * std::cos(t)) + y * (r * std::sin(t)));
    }
    return polyline3(v);
  }
  // Every primitive that draws ends here. Points go from model to world by the top of the stack,
  // then into the view's axes, so the stack must be right at the time of the call. The 0 returned
  // tells the drawable to carry on.
  Adesk::Boolean polyline3(const std::vector<AcGePoint3d>& points) const {
    if (points.size() < 2) return 0;
    Path p;
    for (const AcGePoint3d& q : points) {
      const AcGePoint3d v = m_toView.apply(m_stack.back().apply(q));
      p.emplace_back(v.x, v.y);
    }
    self().paths.push_back(std::move(p));
    return 0;
  }

  AcDbDatabase* m_db;
  AcGeMatrix3d m_toView;
  // Each level holds the whole product down to world space, not just its own step.
  std::vector<AcGeMatrix3d> m_stack;
};

// The outlines into a new metafile: scaled so the longer side spans the picture, y downwards.
HENHMETAFILE record_metafile(const std::vector<Path>& paths) {
  // Starting from reversed infinities lets the first point set both bounds. With no paths the
  // extent is negative infinity and the scale falls back to 1.
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (const Path& p : paths)
    for (const AcGePoint2d& q : p) {
      lo[0] = std::min(lo[0], q.x), hi[0] = std::max(hi[0], q.x);
      lo[1] = std::min(lo[1], q.y), hi[1] = std::max(hi[1], q.y);
    }
  const double extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
  // One factor for both axes keeps the proportions: an outline 50 by 20 gets k = 20 and becomes
  // 1000 by 400. A zero extent would otherwise divide by zero.
  const double k = extent > 0 && std::isfinite(extent) ? kPictureUnits / extent : 1;
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  if (!dc) return nullptr;
  for (const Path& p : paths) {
    std::vector<POINT> pts;
    // Subtracting from the top edge turns y over, since the drawing's y points up and the
    // metafile's down; the upper left corner of the bounds lands on (0,0).
    for (const AcGePoint2d& q : p) pts.push_back({LONG(std::lround((q.x - lo[0]) * k)), LONG(std::lround((hi[1] - q.y) * k))});
    Polyline(dc, pts.data(), int(pts.size()));
  }
  // Closing also ends the DC; the caller owns the returned handle, which is null on failure.
  return CloseEnhMetaFile(dc);
}

}  // namespace

// The metafile is finished before the clipboard is opened, so a failure up to that point leaves
// the clipboard's contents as they were.
int copy_to_clipboard(const std::vector<Stub*>& objects) {
  DocState* d = current_doc();
  if (!d) return RTERROR;
  OutlineDraw draw(d->db.get(), d->viewDir);
  for (Stub* s : objects)
    if (s && s->obj && !s->obj->isErased()) draw.drawEntity(s->obj);
  HENHMETAFILE emf = record_metafile(draw.paths);
  if (!emf) return RTERROR;
  if (!OpenClipboard(nullptr)) {
    DeleteEnhMetaFile(emf);
    return RTERROR;
  }
  EmptyClipboard();
  const bool put = SetClipboardData(CF_ENHMETAFILE, emf) != nullptr;
  CloseClipboard();
  // After a successful SetClipboardData the system owns the metafile and it must not be deleted
  // here; after a failed one it is still ours to free.
  if (!put) DeleteEnhMetaFile(emf);
  return put ? RTNORM : RTERROR;
}

}  // namespace ovacad

// The pipeline's geometry primitives: which primitives give faces and how. Curves are divided by
// the display resolution, thick curves become walls, meshes quads, and shells (with holes) are
// triangulated by the GLU polygon tessellator.
#include "face_pipeline.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Each primitive here gathers points and face index lists in an AcReShellData and hands it to
// WriteShell. Circles and arcs are first sampled with a count from arcSegments, then mostly go on
// to the polyline overload that takes a point array, which builds the walls. Polygons and meshes
// fill the index lists themselves, while shells go through AcReShell, whose GLU callbacks append
// faces, and sometimes points, to the same data. The const drawing calls cast constness away
// because writing a shell changes the pipeline.
constexpr double kTwoPi = 6.283185307179586;

// One shell primitive call: the shell data, its tessellator and the first error met.
class AcReShell : public AcRePrimitive {
 public:
  // gluNewTess can return null; the object is then still usable, and build reports the failure as
  // error -1.
  AcReShell() : m_tess(gluNewTess()) {
    if (!m_tess) return;
    // GLU calls plain function pointers, so the callbacks are static members. The _DATA variants
    // hand back the pointer given to gluTessBeginPolygon, which is how they find their object. No
    // edge-flag callback is set, which leaves GLU free to send fans and strips as well as separate
    // triangles, so end handles three forms.
    gluTessCallback(m_tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&AcReShell::begin));
    gluTessCallback(m_tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&AcReShell::vertex));
    gluTessCallback(m_tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&AcReShell::end));
    gluTessCallback(m_tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&AcReShell::error));
    // Without a combine callback GLU reports an error as soon as contours cross, because it has no
    // way to create the crossing point.
    gluTessCallback(m_tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&AcReShell::combine));
  }
  ~AcReShell() override {
    if (m_tess) gluDeleteTess(m_tess);
  }
  // The tessellator is owned through a raw pointer, so a copy would delete it twice.
  AcReShell(const AcReShell&) = delete;
  AcReShell& operator=(const AcReShell&) = delete;

  // Walks the face list: per polygon a contour and the hole contours (negative counts) after it.
  void build(Adesk::UInt32 nv, Adesk::UInt32 size, const Adesk::Int32* list) {
    if (!m_tess) {
      m_error = -1;
      return;
    }
    // Widened to 64 bits so that neither the absolute value of the lowest 32-bit count nor pos + 1
    // + c can overflow.
    const int64_t P = nv, L = size;
    int64_t pos = 0;
    std::vector<double> coords;
    while (m_error == 0 && pos < L) {
      gluTessBeginPolygon(m_tess, this);
      bool more = true;
      // For the list 4,0,1,2,3,-3,4,5,6 the first pass takes four corners and moves pos to 5. The
      // -3 there keeps the loop going for a three-corner hole, and pos reaches 9, the end of the
      // list.
      while (more) {
        const int64_t c = std::llabs(int64_t(list[pos]));
        // A count that runs past the list ends the walk before an index is read; the polygon is
        // still closed below, keeping the GLU calls paired.
        if (pos + 1 + c > L) {
          m_error = -1;
          break;
        }
        gluTessBeginContour(m_tess);
        for (int64_t k = 0; k < c; ++k) {
          const int64_t idx = list[pos + 1 + k];
          if (idx < 0 || idx >= P) {
            // The walk goes on after a bad index so that the contour is closed properly; the outer
            // loop stops once this polygon is finished.
            m_error = -1;
            continue;
          }
          // The index itself travels as the vertex data, not a pointer to the point, so it stays
          // valid when combine makes the point array grow.
          gluTessVertex(m_tess, &data.points[size_t(idx)].x, reinterpret_cast<void*>(intptr_t(idx)));
        }
        gluTessEndContour(m_tess);
        // At least the count itself is stepped over, so an empty contour cannot hold the loop in
        // place.
        pos += 1 + c;
        more = pos < L && list[pos] < 0;
      }
      // The callbacks for this polygon have run by the time this returns, so the outer condition
      // sees an error raised by GLU.
      gluTessEndPolygon(m_tess);
    }
  }

  AcReShellData data;
  // Zero means no error, -1 a bad list or a missing tessellator, and other values are GLU's own
  // error code.
  int m_error = 0;

 private:
  static void begin(GLenum type, void* self) {
    auto* s = static_cast<AcReShell*>(self);
    s->m_type = type;
    s->m_group.clear();
  }
  static void vertex(void* vdata, void* self) {
    static_cast<AcReShell*>(self)->m_group.push_back(int32_t(reinterpret_cast<intptr_t>(vdata)));
  }
  // GLU sends a group as begin, its vertices, then end, so the indices can be turned into faces
  // here once the form and length are known.
  static void end(void* self) {
    auto* s = static_cast<AcReShell*>(self);
    const std::vector<int32_t>& g = s->m_group;
    AcReShellData& d = s->data;
    if (s->m_type == GL_TRIANGLE_FAN) {
      if (g.size() >= 3) {
        // A fan is kept as one face, centre first: 5,6,7,8 becomes a single four-corner face.
        // Fanning it again from its first vertex gives back the same triangles.
        d.indices.insert(d.indices.end(), g.begin(), g.end());
        d.faceSizes.push_back(int32_t(g.size()));
      }
    } else if (s->m_type == GL_TRIANGLES) {
      // Adding to i rather than subtracting from the size keeps an empty group from wrapping the
      // unsigned value; one or two leftover vertices are ignored.
      for (size_t i = 0; i + 2 < g.size(); i += 3) d.addFace({g[i], g[i + 1], g[i + 2]});
    } else if (s->m_type == GL_TRIANGLE_STRIP) {
      // Every other triangle swaps its first two corners so that all keep the strip's turn.
      for (size_t i = 0; i + 2 < g.size(); ++i) {
        // The strip 0,1,2,3 gives 0,1,2 and then 2,1,3.
        if (i % 2 == 0) d.addFace({g[i], g[i + 1], g[i + 2]});
        else d.addFace({g[i + 1], g[i], g[i + 2]});
      }
    }
    s->m_group.clear();
  }
  static void error(GLenum code, void* self) {
    auto* s = static_cast<AcReShell*>(self);
    // Later errors are often consequences of the first, so that one is kept, including a -1
    // already set by build.
    if (s->m_error == 0) s->m_error = int(code);
  }
  static void combine(GLdouble coords[3], void* vdata[4], GLfloat weight[4], void** out, void* self) {
    auto* s = static_cast<AcReShell*>(self);
    AcReShellData& d = s->data;
    // Taken before the point is appended, so it is the new point's own position. It lies past the
    // caller's vertices, which keeps the indices already handed out unchanged.
    const int32_t idx = int32_t(d.points.size());
    d.points.emplace_back(coords[0], coords[1], coords[2]);
    // Normals run parallel to points, so a new point needs an entry here too; a shell without
    // normals stays without them.
    if (!d.normals.empty()) {
      AcGeVector3d n;
      for (int i = 0; i < 4; ++i)
        if (vdata[i]) n = n + d.normals[size_t(reinterpret_cast<intptr_t>(vdata[i]))] * weight[i];
      d.normals.push_back(n.normal());
    }
    *out = reinterpret_cast<void*>(intptr_t(idx));
  }

  GLUtesselator* m_tess;
  // The form and indices of the group now being received, carried from begin to end.
  GLenum m_type = 0;
  std::vector<int32_t> m_group;
};

}  // namespace

// ---- Transforms ---------------------------------------------------------------------------------
Adesk::Boolean AcRePipeline::pushModelTransform(const AcGeMatrix3d& xform) {
  // The whole matrix is saved, so a pop restores it exactly, without inverting anything or
  // gathering rounding errors.
  m_modelStack.push_back(m_model);
  // Multiplying on the right applies the new transform to a point first and the enclosing ones
  // after it.
  m_model = m_model * xform;
  return 1;
}
Adesk::Boolean AcRePipeline::pushModelTransform(const AcGeVector3d& normal) {
  return pushModelTransform(AcGeMatrix3d::planeToWorld(normal));
}
Adesk::Boolean AcRePipeline::popModelTransform() {
  // A pop without a matching push leaves the current matrix alone and still returns 1.
  if (!m_modelStack.empty()) {
    m_model = m_modelStack.back();
    m_modelStack.pop_back();
  }
  return 1;
}

// ---- Curves -------------------------------------------------------------------------------------
int AcRePipeline::arcSegments(double r, double sweep) const {
  // The distance a chord may stray from the arc. With a scale of 10 it is 0.1; for radius 1,
  // acos(0.9) is about 0.451, and 6.283 / 0.451 * 0.86 truncates to 11. At 100 circle sides that
  // rounds down to 8, so a half circle gets 4.
  const double d = 1.0 / m_pixelScale[0];
  // Used when the radius is no larger than the tolerance, where the formula below would not apply.
  double n = 8;
  if (d < r) n = std::trunc(kTwoPi / std::acos((r - d) / r) * 0.86);
  double m = std::trunc(n * std::sqrt(double(m_circleSides) / 100.0));
  if (m > 128) m = 128;
  else m = std::floor(m / 4) * 4;
  // Written as a negated test so that NaN, which fails every comparison, also becomes zero.
  if (!(m > 0)) m = 0;
  // A 16-bit unsigned count: larger values wrap as the field does; no count for NaN or below 0.
  double count = std::trunc(m * sweep / kTwoPi);
  if (!(count >= 0)) return 0;
  // A count of 70000, for instance, leaves 4464.
  if (count >= 65536) count = std::fmod(count, 65536);
  return int(count);
}

Adesk::Boolean AcRePipeline::circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const {
  const AcGeCircArc3d arc(p1, p2, p3);
  return circle(arc.center(), arc.radius(), arc.normal());
}

Adesk::Boolean AcRePipeline::circle(const AcGePoint3d& c, double r, const AcGeVector3d& n) const {
  if (hidden()) return 0;
  const AcGeCircArc3d arc(c, n, r);
  AcReShellData s;
  arc.getSamplePoints(arcSegments(r, arc.endAng() - arc.startAng()), s.points);
  if (thickness() != 0) {
    if (s.points.empty()) return 0;
    // Walls join neighbours in the list, so the first point is repeated to get one from the last
    // sample back to the start.
    s.points.push_back(s.points.front());
    return polyline(Adesk::UInt32(s.points.size()), s.points.data(), &n, -1);
  }
  // Without thickness the circle is a filled face, which needs three corners; with fewer nothing
  // is written.
  if (s.points.size() < 3) return 0;
  s.normals.assign(s.points.size(), n);
  for (size_t i = 0; i < s.points.size(); ++i) s.indices.push_back(int32_t(i));
  s.faceSizes.push_back(int32_t(s.points.size()));
  const_cast<AcRePipeline*>(this)->WriteShell(s);
  return 0;
}

namespace {
// Samples a,b,c become a,b,c,centre,a for a sector and a,b,c,a for a chord; other types stay open.
// The centre has to go in before the repeated start, or the two radii would not be drawn.
void close_arc(std::vector<AcGePoint3d>& pts, const AcGePoint3d& centre, AcGiArcType type) {
  if (pts.empty()) return;
  if (type == kAcGiArcSector) {
    const AcGePoint3d first = pts.front();
    pts.push_back(centre);
    pts.push_back(first);
  } else if (type == kAcGiArcChord) {
    pts.push_back(pts.front());
  }
}
}  // namespace

Adesk::Boolean AcRePipeline::circularArc(const AcGePoint3d& s, const AcGePoint3d& p, const AcGePoint3d& e,
                                         AcGiArcType type) const {
  if (hidden()) return 0;
  const AcGeCircArc3d arc(s, p, e);
  std::vector<AcGePoint3d> pts;
  arc.getSamplePoints(arcSegments(arc.radius(), arc.endAng() - arc.startAng()), pts);
  close_arc(pts, arc.center(), type);
  const AcGeVector3d n = arc.normal();
  return polyline(Adesk::UInt32(pts.size()), pts.data(), &n, -1);
}

Adesk::Boolean AcRePipeline::circularArc(const AcGePoint3d& c, double r, const AcGeVector3d& n,
                                         const AcGeVector3d& sv, double sweep, AcGiArcType type) const {
  if (hidden()) return 0;
  // A clockwise sweep is the same arc counter-clockwise about the opposite normal.
  const AcGeCircArc3d arc(c, sweep < 0 ? -n : n, sv, r, 0, std::fabs(sweep));
  std::vector<AcGePoint3d> pts;
  arc.getSamplePoints(arcSegments(r, std::fabs(sweep)), pts);
  close_arc(pts, c, type);
  // The caller's normal is passed, not the flipped one, so the thickness rises on the same side
  // for both sweep directions.
  return polyline(Adesk::UInt32(pts.size()), pts.data(), &n, -1);
}

// ---- Polylines and polygons ---------------------------------------------------------------------
Adesk::Boolean AcRePipeline::polyline(const AcGiPolyline& pl) const {
  return polyline(pl.points(), pl.vertexList(), pl.normal(), pl.baseSubEntMarker());
}

Adesk::Boolean AcRePipeline::polyPolyline(Adesk::UInt32 count, const AcGiPolyline* pls) const {
  Adesk::Boolean r = 0;
  // The first nonzero result stops the run and is returned; an empty list gives 0.
  for (Adesk::UInt32 i = 0; i < count && r == 0; ++i) r = polyline(pls[i]);
  return r;
}

Adesk::Boolean AcRePipeline::polyline(Adesk::UInt32 n, const AcGePoint3d* pts, const AcGeVector3d* normal,
                                      intptr_t) const {
  if (hidden()) return 0;
  if (n < 2 || !pts) return 1;
  const double t = thickness();
  // Without a normal there is no direction to extrude in, and without thickness no wall; both
  // count as success.
  if (!normal || t == 0) return 0;
  const AcGeVector3d N = normal->normal();
  // The normal has unit length here, so the wall height is exactly the thickness, and a negative
  // one goes the opposite way.
  const AcGeVector3d T = N * t;
  AcReShellData s;
  // Segments do not share corners. Three points give M = 4: p0,p1,p1,p2 at 0 to 3 and their raised
  // copies at 4 to 7, making the quads 0,1,5,4 and 2,3,7,6.
  const size_t M = 2 * (size_t(n) - 1);
  s.points.reserve(2 * M);
  for (Adesk::UInt32 i = 0; i + 1 < n; ++i) {
    s.points.push_back(pts[i]);
    s.points.push_back(pts[i + 1]);
  }
  for (size_t i = 0; i < M; ++i) s.points.push_back(s.points[i] + T);
  s.normals.assign(s.points.size(), N);
  const int32_t m = int32_t(M);
  for (int32_t d = 0; d < m - 1; d += 2) s.addFace({d, d + 1, d + m + 1, d + m});
  const_cast<AcRePipeline*>(this)->WriteShell(s);
  return 0;
}

Adesk::Boolean AcRePipeline::polygon(Adesk::UInt32 n, const AcGePoint3d* pts) const {
  if (hidden()) return 0;
  if (n < 3 || !pts) return 1;
  AcReShellData s;
  s.points.assign(pts, pts + n);
  for (Adesk::UInt32 i = 0; i < n; ++i) s.indices.push_back(int32_t(i));
  s.faceSizes.push_back(int32_t(n));
  const_cast<AcRePipeline*>(this)->WriteShell(s);
  return 0;
}

Adesk::Boolean AcRePipeline::worldLine(const AcGePoint3d pts[2]) {
  AcGeMatrix3d toModel;
  getWorldToModelTransform(toModel);
  // The polyline overload works in model coordinates, so world points are brought back first.
  const AcGePoint3d p[2] = {toModel * pts[0], toModel * pts[1]};
  return polyline(2, p, nullptr, -1);
}

Adesk::Boolean AcRePipeline::polypoint(Adesk::UInt32 n, const AcGePoint3d* pts, const AcGeVector3d* normals,
                                       const intptr_t* markers) const {
  Adesk::Boolean first = 0;
  for (Adesk::UInt32 i = 0; i < n; ++i) {
    // A point is a segment with equal ends, so thickness turns it into a quad of zero width.
    const AcGePoint3d p[2] = {pts[i], pts[i]};
    const Adesk::Boolean r = polyline(2, p, normals ? &normals[i] : nullptr, markers ? markers[i] : -1);
    // Unlike polyPolyline, a failure does not stop the remaining points; the first nonzero result
    // is kept for the return.
    if (r && !first) first = r;
  }
  return first;
}

// ---- Meshes and shells --------------------------------------------------------------------------
Adesk::Boolean AcRePipeline::mesh(Adesk::UInt32 rows, Adesk::UInt32 cols, const AcGePoint3d* pts,
                                  const AcGiEdgeData*, const AcGiFaceData*, const AcGiVertexData* vd, bool) const {
  if (hidden()) return 0;
  if (rows < 2 || cols < 2 || !pts) return 1;
  // Multiplied in 64 bits, since 65536 by 65536 would wrap to 0 in 32. The limit below then
  // guarantees that vertex indices fit int32_t.
  const uint64_t total = uint64_t(rows) * cols;
  if (total > uint64_t(INT32_MAX)) return 1;
  AcReShellData s;
  s.points.assign(pts, pts + total);
  if (vd && vd->normals()) s.normals.assign(vd->normals(), vd->normals() + total);
  const int32_t C = int32_t(cols);
  // Points are stored row by row. Two rows of three give the quads 0,3,4,1 and 1,4,5,2.
  for (int32_t k = 0; k + 1 < int32_t(rows); ++k)
    for (int32_t l = 0; l + 1 < C; ++l) s.addFace({k * C + l, (k + 1) * C + l, (k + 1) * C + l + 1, k * C + l + 1});
  const_cast<AcRePipeline*>(this)->WriteShell(s);
  return 1;
}

Adesk::Boolean AcRePipeline::shell(Adesk::UInt32 nv, const AcGePoint3d* pts, Adesk::UInt32 fls,
                                   const Adesk::Int32* fl, const AcGiEdgeData*, const AcGiFaceData*,
                                   const AcGiVertexData* vd, const resbuf*, bool) const {
  if (hidden()) return 0;
  return const_cast<AcRePipeline*>(this)->shellPrimitive(nv, pts, fls, fl, vd);
}

int AcRePipeline::shellPrimitive(Adesk::UInt32 nv, const AcGePoint3d* pts, Adesk::UInt32 fls,
                                 const Adesk::Int32* fl, const AcGiVertexData* vd) {
  // A null array is accepted when its count is zero.
  if ((nv && !pts) || (fls && !fl)) return 1;
  AcReShell shell;
  // A copy is needed because combine may append points while the faces are built.
  shell.data.points.assign(pts, pts + nv);
  if (vd && vd->normals()) shell.data.normals.assign(vd->normals(), vd->normals() + nv);
  shell.build(nv, fls, fl);
  // One bad face or GLU error drops the whole shell, so a partly built one is not written.
  if (shell.m_error != 0) return 1;
  WriteShell(shell.data);
  return 0;
}

// ---- Lightweight polylines ----------------------------------------------------------------------
Adesk::Boolean AcRePipeline::pline(const AcDbPolyline& pl, Adesk::UInt32 from, Adesk::UInt32 num) const {
  if (hidden()) return 0;
  // Only a request for the whole polyline, with both range arguments zero, produces walls here.
  if (from != 0 || num != 0 || pl.thickness() == 0) return 0;
  return const_cast<AcRePipeline*>(this)->plinePrimitive(pl);
}

int AcRePipeline::plinePrimitive(const AcDbPolyline& pl) {
  const AcGeVector3d N = pl.normal();
  const unsigned nv = pl.numVerts();
  // A closed polyline has one more segment, from the last vertex to the first. The zero check
  // keeps nv - 1 from wrapping.
  const unsigned segs = pl.isClosed() ? nv : (nv ? nv - 1 : 0);
  std::vector<AcGePoint3d> pts, samples;
  for (unsigned i = 0; i < segs; ++i) {
    switch (pl.segType(i)) {
      case AcDbPolyline::kLine: {
        AcGePoint3d p;
        pl.getPointAt(i, p);
        // Just the start is added; the end arrives as the next segment's start or as the closing
        // point after the loop.
        pts.push_back(p);
        break;
      }
      case AcDbPolyline::kArc: {
        AcGeCircArc3d arc;
        pl.getArcSegAt(i, arc);
        arc.getSamplePoints(arcSegments(arc.radius(), arc.endAng() - arc.startAng()), samples);
        // An arc too flat for the display's resolution is its chord: its start point stays.
        if (samples.size() < 2) {
          AcGePoint3d p;
          pl.getPointAt(i, p);
          pts.push_back(p);
        } else {
          // The last sample is dropped because the next segment begins there; keeping it would add
          // a wall of zero width.
          pts.insert(pts.end(), samples.begin(), samples.end() - 1);
        }
        break;
      }
      case AcDbPolyline::kPoint: {
        AcGePoint3d p;
        pl.getStartPoint(p);
        const AcGePoint3d two[2] = {p, p};
        polyline(2, two, &N, -1);
        break;
      }
      default: break;
    }
  }
  AcGePoint3d last;
  // Supplies the end the loop left out: the start point again when closed, otherwise the end
  // point. A failed query adds nothing.
  if (pl.isClosed() ? pl.getStartPoint(last) == Acad::eOk : pl.getEndPoint(last) == Acad::eOk) pts.push_back(last);
  // The wall height is the pipeline's thickness(); the polyline's own thickness merely decided in
  // pline whether to come here.
  polyline(Adesk::UInt32(pts.size()), pts.data(), &N, -1);
  return 0;
}

// Points, vectors and transforms.
#include "gegeom.h"
#include "acdbads.h"

#include <algorithm>
#include <cstring>

// Supplies the vector, matrix and arc arithmetic of the drawing geometry, plus a line intersection
// test. Matrices act on column vectors, with the translation in the fourth column, so points are
// moved by it while vectors are only turned and scaled. The matrix setters start again from
// identity, overwrite the entries they need and return the matrix itself. Arcs hold a centre, a
// unit normal and an in-plane reference direction from which angles are measured, and sampling
// goes through the same point evaluation.
const AcGePoint3d AcGePoint3d::kOrigin(0, 0, 0);
const AcGeVector3d AcGeVector3d::kXAxis(1, 0, 0);
const AcGeVector3d AcGeVector3d::kYAxis(0, 1, 0);
const AcGeVector3d AcGeVector3d::kZAxis(0, 0, 1);
const AcGeVector3d AcGeVector3d::kIdentity(0, 0, 0);
const AcGeMatrix3d AcGeMatrix3d::kIdentity;

AcGeVector3d AcGeVector3d::perpVector() const {
  // The arbitrary-axis rule: a normal close to the world Z takes world Y, else world Z.
  const AcGeVector3d n = normal();
  // Both components must be small: n = (0, 0, 1) takes world Y, and Y x Z gives X. Crossing with
  // world Z there would give a zero or badly conditioned vector.
  const AcGeVector3d ref = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? kYAxis : kZAxis;
  return ref.crossProduct(n).normal();
}

AcGeVector3d& AcGeVector3d::rotateBy(double angle, const AcGeVector3d& axis) {
  AcGeMatrix3d m;
  m.setToRotation(angle, axis);
  return *this = m.apply(*this);
}

AcGePoint3d& AcGePoint3d::rotateBy(double angle, const AcGeVector3d& axis) {
  return rotateBy(angle, axis, AcGePoint3d());
}

AcGePoint3d& AcGePoint3d::rotateBy(double angle, const AcGeVector3d& axis, const AcGePoint3d& center) {
  // Only the offset from the centre is turned, so a point lying on the centre stays put.
  AcGeVector3d v = *this - center;
  v.rotateBy(angle, axis);
  return *this = center + v;
}

AcGeMatrix3d::AcGeMatrix3d() {
  std::memset(entry, 0, sizeof entry);
  for (int i = 0; i < 4; ++i) entry[i][i] = 1;
}

// The right-hand factor acts first: for affine matrices, (A * B) applied to p equals A applied to
// B applied to p.
AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
  AcGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  return r;
}

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
  *this = AcGeMatrix3d();
  entry[0][3] = v.x, entry[1][3] = v.y, entry[2][3] = v.z;
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(double sx, double sy, double sz) {
  *this = AcGeMatrix3d();
  entry[0][0] = sx, entry[1][1] = sy, entry[2][2] = sz;
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axisIn, const AcGePoint3d& c) {
  // The formula below holds only for a unit axis. Positive angles turn counter-clockwise seen from
  // the axis tip: 90 degrees about Z takes X to Y.
  const AcGeVector3d a = axisIn.normal();
  const double cs = std::cos(angle), sn = std::sin(angle), t = 1 - cs;
  *this = AcGeMatrix3d();
  entry[0][0] = t * a.x * a.x + cs, entry[0][1] = t * a.x * a.y - sn * a.z, entry[0][2] = t * a.x * a.z + sn * a.y;
  entry[1][0] = t * a.x * a.y + sn * a.z, entry[1][1] = t * a.y * a.y + cs, entry[1][2] = t * a.y * a.z - sn * a.x;
  entry[2][0] = t * a.x * a.z - sn * a.y, entry[2][1] = t * a.y * a.z + sn * a.x, entry[2][2] = t * a.z * a.z + cs;
  // Rotation about c: move c to the origin, rotate, move back.
  const AcGeVector3d rc = apply(AcGeVector3d(c.x, c.y, c.z));
  // The translation is c minus the rotated c, which keeps c fixed. For 90 degrees about Z and c =
  // (1, 0, 0), the rotated c is (0, 1, 0) and the translation is (1, -1, 0).
  entry[0][3] = c.x - rc.x, entry[1][3] = c.y - rc.y, entry[2][3] = c.z - rc.z;
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& o, const AcGeVector3d& x, const AcGeVector3d& y,
                                           const AcGeVector3d& z) {
  *this = AcGeMatrix3d();
  const AcGeVector3d* axes[3] = {&x, &y, &z};
  // The axes become columns, so the matrix takes local coordinates to world ones. They are stored
  // as given, neither normalised nor made perpendicular.
  for (int j = 0; j < 3; ++j) entry[0][j] = (*axes[j]).x, entry[1][j] = (*axes[j]).y, entry[2][j] = (*axes[j]).z;
  entry[0][3] = o.x, entry[1][3] = o.y, entry[2][3] = o.z;
  return *this;
}

AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGeVector3d& normal) {
  const AcGeVector3d n = normal.normal();
  // The order n x ax keeps the frame right-handed. A normal of (0, 0, 1) gives ax = X and ay = Y,
  // so the result is the identity.
  const AcGeVector3d ax = n.perpVector();
  const AcGeVector3d ay = n.crossProduct(ax).normal();
  AcGeMatrix3d m;
  m.setCoordSystem(AcGePoint3d(), ax, ay, n);
  return m;
}

AcGePoint3d AcGeMatrix3d::apply(const AcGePoint3d& p) const {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = entry[i][0] * p.x + entry[i][1] * p.y + entry[i][2] * p.z + entry[i][3];
  return {r[0], r[1], r[2]};
}
AcGeVector3d AcGeMatrix3d::apply(const AcGeVector3d& v) const {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = entry[i][0] * v.x + entry[i][1] * v.y + entry[i][2] * v.z;
  return {r[0], r[1], r[2]};
}

AcGeMatrix3d AcGeMatrix3d::inverse() const {
  // Gauss-Jordan on the 4x4 matrix with partial pivoting.
  double a[4][8];
  // The right half starts as the identity and receives the same row operations, so it holds the
  // inverse once the left half is reduced.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = entry[i][j], a[i][j + 4] = i == j ? 1 : 0;
  for (int c = 0; c < 4; ++c) {
    int piv = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    // The largest candidate being zero means the matrix is singular; the caller then gets the
    // identity, with no separate error signal.
    if (a[piv][c] == 0) return AcGeMatrix3d();
    if (piv != c)
      for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[piv][j]);
    // Copied first, because the loop overwrites a[c][c] with 1 on its way along the row.
    const double d = a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c && a[r][c] != 0) {
        const double f = a[r][c];
        for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
      }
  }
  AcGeMatrix3d m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.entry[i][j] = a[i][j + 4];
  return m;
}

// ---- Circular arcs ------------------------------------------------------------------------------
AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& c, const AcGeVector3d& n, double r)
    : m_center(c), m_normal(n.normal()), m_ref(n.perpVector()), m_radius(r) {}

AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& c, const AcGeVector3d& n, const AcGeVector3d& ref, double r,
                             double a0, double a1)
    : m_center(c), m_normal(n.normal()), m_radius(r), m_start(a0), m_end(a1) {
  // Only the part of the reference vector at right angles to the normal counts.
  const AcGeVector3d inPlane = ref - m_normal * ref.dotProduct(m_normal);
  // A reference that is zero or parallel to the normal leaves nothing in the plane, so the
  // arbitrary-axis direction stands in.
  m_ref = inPlane.length() > 0 ? inPlane.normal() : m_normal.perpVector();
}

AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) {
  const AcGeVector3d a = p2 - p1, b = p3 - p1;
  // This normal makes p1, p2, p3 run counter-clockwise around it, so the arc from p1 to p3 passes
  // through p2.
  const AcGeVector3d n = a.crossProduct(b);
  const double nn = n.dotProduct(n);
  if (nn == 0) {  // in line: no circle through them
    m_center = p1, m_radius = 0, m_end = 0;
    return;
  }
  // The circumcentre: p1 + (|a|^2 (b x n) + |b|^2 (n x a)) / (2 |n|^2).
  const AcGeVector3d off = (b.crossProduct(n) * a.dotProduct(a) + n.crossProduct(a) * b.dotProduct(b)) * (0.5 / nn);
  // For (1, 0, 0), (0, 1, 0), (-1, 0, 0), n is (0, 0, 2) and off is (-1, 0, 0), giving centre (0,
  // 0, 0) and radius 1.
  m_center = p1 + off;
  m_radius = off.length();
  m_normal = n.normal();
  m_ref = (p1 - m_center).normal();
  const AcGeVector3d ry = m_normal.crossProduct(m_ref);
  auto angle = [&](const AcGePoint3d& p) {
    const AcGeVector3d d = p - m_center;
    double t = std::atan2(d.dotProduct(ry), d.dotProduct(m_ref));
    // atan2 gives negative angles for the second half turn; -pi/2 becomes 3pi/2, so the end never
    // precedes the start at 0.
    return t < 0 ? t + 2 * M_PI : t;
  };
  m_start = 0;
  m_end = angle(p3);
  if (m_end == 0) m_end = 2 * M_PI;
}

AcGePoint3d AcGeCircArc3d::evalPoint(double t) const {
  const AcGeVector3d ry = m_normal.crossProduct(m_ref);
  return m_center + m_ref * (m_radius * std::cos(t)) + ry * (m_radius * std::sin(t));
}

void AcGeCircArc3d::getSamplePoints(int count, std::vector<AcGePoint3d>& points) const {
  points.clear();
  if (count <= 0) return;
  // Handled apart because the step below divides by count - 1.
  if (count == 1) {
    points.push_back(startPoint());
    return;
  }
  points.reserve(size_t(count));
  const double step = (m_end - m_start) / (count - 1);
  // The last point uses m_end itself, so rounding in the step cannot shift the arc's end. Five
  // points over 0 to pi are pi/4 apart.
  for (int i = 0; i < count; ++i) points.push_back(evalPoint(i == count - 1 ? m_end : m_start + step * i));
}

int acdbInters(const ads_point from1, const ads_point to1, const ads_point from2, const ads_point to2, int teston,
               ads_point result) {
  const AcGePoint3d a(from1[0], from1[1], from1[2]), c(from2[0], from2[1], from2[2]);
  const AcGeVector3d u = AcGePoint3d(to1[0], to1[1], to1[2]) - a, v = AcGePoint3d(to2[0], to2[1], to2[2]) - c;
  const AcGeVector3d w = a - c;
  // The closest points a + s u and c + t v; they must meet for a crossing.
  const double uu = u.dotProduct(u), uv = u.dotProduct(v), vv = v.dotProduct(v);
  const double uw = u.dotProduct(w), vw = v.dotProduct(w);
  const double den = uu * vv - uv * uv;
  // den is uu * vv times the squared sine of the angle between the lines, so the limit is relative
  // to their lengths. The negated tests also turn away NaN, and result stays untouched on RTNONE.
  if (!(uu > 0) || !(vv > 0) || !(den > 1e-12 * uu * vv)) return RTNONE;
  // For (0,0,0)-(4,0,0) and (1,-1,0)-(1,1,0), den is 64, s = 0.25 and t = 0.5, which meet at (1,
  // 0, 0).
  const double s = (uv * vw - vv * uw) / den, t = (uu * vw - uv * uw) / den;
  const AcGePoint3d p = a + u * s, q = c + v * t;
  const double scale = std::max({1.0, std::sqrt(uu), std::sqrt(vv), w.length()});
  // Lines in space can pass without touching; the permitted gap grows with the input size but is
  // at least 1e-9.
  if (!(p.distanceTo(q) <= 1e-9 * scale)) return RTNONE;
  // With teston nonzero the crossing must lie within both segments, ends included; with zero the
  // lines extend without limit.
  if (teston && (s < 0 || s > 1 || t < 0 || t > 1)) return RTNONE;
  result[0] = p.x, result[1] = p.y, result[2] = p.z;
  return RTNORM;
}

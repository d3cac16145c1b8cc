// Straight segments: their sample points, where two meet and where they run along one another.
#include "gegeom.h"

#include <algorithm>
#include <cmath>

AcGeTol AcGeContext::gTol;

void AcGeLineSeg3d::getSamplePoints(int count, std::vector<AcGePoint3d>& points) const {
  points.clear();
  if (count <= 0) return;
  points.reserve(size_t(count));
  if (count == 1) {
    points.push_back(m_start);
    return;
  }
  const AcGeVector3d d = m_end - m_start;
  for (int i = 0; i < count; ++i) points.push_back(i == count - 1 ? m_end : m_start + d * (double(i) / (count - 1)));
}

namespace {

// Where the point lies along a -> b, as a parameter (0 at a, 1 at b); the segment is not empty.
double param_along(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& p) {
  const AcGeVector3d u = b - a;
  return (p - a).dotProduct(u) / u.dotProduct(u);
}

double distance_to_segment(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& p) {
  const AcGeVector3d u = b - a;
  const double uu = u.dotProduct(u);
  if (!(uu > 0)) return p.distanceTo(a);
  const double t = std::clamp((p - a).dotProduct(u) / uu, 0.0, 1.0);
  return p.distanceTo(a + u * t);
}

// The part of segment c -> d that lies along segment a -> b, as parameters on a -> b clipped to
// [0, 1]; false when the two are not on one line. lo > hi when they do not reach one another.
bool collinear_span(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c, const AcGePoint3d& d,
                    const AcGeTol& tol, double& lo, double& hi) {
  const AcGeVector3d u = b - a, v = d - c;
  const double lu = u.length(), lv = v.length();
  if (lu <= tol.equalPoint()) return false;
  if (lv > tol.equalPoint() && u.crossProduct(v).length() > tol.equalVector() * lu * lv) return false;
  // Both ends of c -> d must lie on the line through a and b.
  for (const AcGePoint3d& p : {c, d}) {
    const double t = param_along(a, b, p);
    if ((a + u * t).distanceTo(p) > tol.equalPoint()) return false;
  }
  const double tc = param_along(a, b, c), td = param_along(a, b, d);
  lo = std::max(0.0, std::min(tc, td));
  hi = std::min(1.0, std::max(tc, td));
  // Ends within the point tolerance of one another count as touching.
  const double slack = tol.equalPoint() / lu;
  if (lo > hi && lo - hi <= slack) hi = lo;
  return true;
}

}  // namespace

bool AcGeLinearEnt3d::intersectWith(const AcGeLinearEnt3d& other, AcGePoint3d& point, const AcGeTol& tol) const {
  const AcGePoint3d &a = m_start, &b = m_end, &c = other.m_start, &d = other.m_end;
  const AcGeVector3d u = b - a, v = d - c;
  const double lu = u.length(), lv = v.length();
  const double eps = tol.equalPoint();
  // A segment of no length meets the other where it lies on it.
  if (lu <= eps || lv <= eps) {
    const AcGePoint3d& p = lu <= eps ? a : c;
    if (distance_to_segment(lu <= eps ? c : a, lu <= eps ? d : b, p) > eps) return false;
    point = p;
    return true;
  }
  double lo = 0, hi = 0;
  if (collinear_span(a, b, c, d, tol, lo, hi)) {
    // Along one another they meet in one point only when they just touch end to end.
    if (lo > hi || (hi - lo) * lu > eps) return false;
    point = a + u * lo;
    return true;
  }
  if (u.crossProduct(v).length() <= tol.equalVector() * lu * lv) return false;  // parallel, apart
  // The closest points a + s u and c + t v must meet within both segments.
  const AcGeVector3d w = a - c;
  const double uu = u.dotProduct(u), uv = u.dotProduct(v), vv = v.dotProduct(v);
  const double uw = u.dotProduct(w), vw = v.dotProduct(w);
  const double den = uu * vv - uv * uv;
  const double s = (uv * vw - vv * uw) / den, t = (uu * vw - uv * uw) / den;
  const double ss = std::clamp(s, 0.0, 1.0), tt = std::clamp(t, 0.0, 1.0);
  const AcGePoint3d p = a + u * ss, q = c + v * tt;
  if (std::fabs(s - ss) * lu > eps || std::fabs(t - tt) * lv > eps) return false;
  if (p.distanceTo(q) > eps) return false;
  point = p;
  return true;
}

bool AcGeLinearEnt3d::overlap(const AcGeLinearEnt3d& other, AcGeLinearEnt3d*& shared, const AcGeTol& tol) const {
  shared = nullptr;
  double lo = 0, hi = 0;
  if (!collinear_span(m_start, m_end, other.m_start, other.m_end, tol, lo, hi)) return false;
  const AcGeVector3d u = m_end - m_start;
  if (lo > hi || (hi - lo) * u.length() <= tol.equalPoint()) return false;
  shared = new AcGeLineSeg3d(m_start + u * lo, m_start + u * hi);
  return true;
}

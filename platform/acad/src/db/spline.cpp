// Splines: non-rational B-splines kept as their DXF groups (degree 71, knots 40, control points 10,
// fit points 11, end tangents 12 and 13, fit tolerance 44). A spline made from fit points gets its
// control points by global cubic interpolation through them: chord-length parameters scaled to
// 0..1, the inner parameters as knots, and the end derivatives given by the end tangents scaled to
// the total chord length (a missing tangent is estimated from the five-point rule over the nearest
// fit points), so that other programs that rebuild the curve from its fit points get the same one.
#include "db_internal.h"

#include <acgi.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovacad {
namespace {

using Pts = std::vector<AcGePoint3d>;

// Nothing an interpolation would be asked to solve comes near this; it bounds the dense solve.
constexpr size_t kMaxFitPoints = 4096;

AcGeVector3d as_vec(const AcGePoint3d& p) { return {p.x, p.y, p.z}; }

// The spline's definition read from its groups: degree, knots and control points.
struct Curve {
  int p = 3;
  std::vector<double> U;
  Pts P;
  bool valid() const {
    // Degrees beyond 25 are not splines any program makes.
    if (p < 1 || p > 25 || P.size() < size_t(p) + 1 || U.size() != P.size() + size_t(p) + 1) return false;
    for (size_t i = 1; i < U.size(); ++i)
      if (!(U[i] >= U[i - 1]) || !std::isfinite(U[i])) return false;
    return U[size_t(p)] < U[P.size()];
  }
  double first() const { return U[size_t(p)]; }
  double last() const { return U[P.size()]; }
};

Curve read_curve(const Groups& g) {
  Curve c;
  c.p = int(group_int(g, 71, 3));
  for (const Group& x : g) {
    if (x.code == 40) c.U.push_back(x.r());
    else if (x.code == 10) c.P.emplace_back(x.p()[0], x.p()[1], x.p()[2]);
  }
  return c;
}

Pts fit_points_of(const Groups& g) {
  Pts f;
  for (const Group& x : g)
    if (x.code == 11) f.emplace_back(x.p()[0], x.p()[1], x.p()[2]);
  return f;
}

// The span of the parameter: the last knot index k in p .. n-1 with U[k] <= u.
size_t find_span(const Curve& c, double u) {
  const size_t n = c.P.size();
  if (u >= c.U[n]) {
    size_t k = n - 1;
    while (k > size_t(c.p) && c.U[k] >= c.U[n]) --k;
    return k;
  }
  const auto it = std::upper_bound(c.U.begin() + c.p, c.U.begin() + long(n), u);
  return std::max(size_t(c.p), size_t(it - c.U.begin()) - 1);
}

// The non-zero basis functions of degree p at the span (N, p + 1 values) and those of degree p - 1
// (Nm, p values).
void basis(const Curve& c, size_t span, double u, std::vector<double>& N, std::vector<double>& Nm) {
  const int p = c.p;
  N.assign(size_t(p) + 1, 0.0);
  Nm.assign(size_t(p), 0.0);
  std::vector<double> left(size_t(p) + 1), right(size_t(p) + 1);
  N[0] = 1;
  for (int j = 1; j <= p; ++j) {
    if (j == p)
      for (int r = 0; r < p; ++r) Nm[size_t(r)] = N[size_t(r)];
    left[size_t(j)] = u - c.U[span + 1 - size_t(j)];
    right[size_t(j)] = c.U[span + size_t(j)] - u;
    double saved = 0;
    for (int r = 0; r < j; ++r) {
      const double d = right[size_t(r) + 1] + left[size_t(j - r)];
      const double t = d != 0 ? N[size_t(r)] / d : 0.0;
      N[size_t(r)] = saved + right[size_t(r) + 1] * t;
      saved = left[size_t(j - r)] * t;
    }
    N[size_t(j)] = saved;
  }
}

AcGePoint3d point_at(const Curve& c, double u) {
  u = std::clamp(u, c.first(), c.last());
  const size_t span = find_span(c, u);
  std::vector<double> N, Nm;
  basis(c, span, u, N, Nm);
  AcGePoint3d r(0, 0, 0);
  for (int k = 0; k <= c.p; ++k) {
    const AcGePoint3d& q = c.P[span - size_t(c.p) + size_t(k)];
    r.x += N[size_t(k)] * q.x, r.y += N[size_t(k)] * q.y, r.z += N[size_t(k)] * q.z;
  }
  return r;
}

AcGeVector3d deriv_at(const Curve& c, double u) {
  u = std::clamp(u, c.first(), c.last());
  const size_t span = find_span(c, u);
  std::vector<double> N, Nm;
  basis(c, span, u, N, Nm);
  AcGeVector3d d(0, 0, 0);
  for (int r = 0; r < c.p; ++r) {
    const size_t i = span - size_t(c.p) + size_t(r);
    const double w = c.U[i + size_t(c.p) + 1] - c.U[i + 1];
    if (w <= 0) continue;
    d = d + (c.P[i + 1] - c.P[i]) * (Nm[size_t(r)] * c.p / w);
  }
  return d;
}

// Arc length over [a, b] by 8-point Gauss-Legendre on four pieces.
double length_between(const Curve& c, double a, double b) {
  static const double x[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                              0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
  static const double w[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                              0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
  double sum = 0;
  const int pieces = 4;
  for (int k = 0; k < pieces; ++k) {
    const double lo = a + (b - a) * k / pieces, hi = a + (b - a) * (k + 1) / pieces;
    const double h = (hi - lo) / 2, m = (hi + lo) / 2;
    for (int i = 0; i < 8; ++i) sum += w[i] * h * deriv_at(c, m + h * x[i]).length();
  }
  return sum;
}

// The knot values bounding the spans the curve runs over.
std::vector<double> breaks(const Curve& c) {
  std::vector<double> b;
  for (size_t i = size_t(c.p); i <= c.P.size(); ++i)
    if (b.empty() || c.U[i] > b.back()) b.push_back(c.U[i]);
  return b;
}

double dist_at(const Curve& c, double u) {
  u = std::clamp(u, c.first(), c.last());
  double sum = 0;
  const std::vector<double> b = breaks(c);
  for (size_t i = 0; i + 1 < b.size() && b[i] < u; ++i) sum += length_between(c, b[i], std::min(u, b[i + 1]));
  return sum;
}

double param_at_dist(const Curve& c, double dist) {
  const std::vector<double> b = breaks(c);
  double sum = 0;
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    const double len = length_between(c, b[i], b[i + 1]);
    if (dist <= sum + len || i + 2 == b.size()) {
      // Inside this span: bisection on the length, then Newton on the speed.
      double lo = b[i], hi = b[i + 1];
      const double want = dist - sum;
      if (want <= 0) return lo;
      if (want >= len) return hi;
      double u = lo + (hi - lo) * want / len;
      for (int it = 0; it < 60; ++it) {
        const double f = length_between(c, b[i], u) - want;
        if (std::fabs(f) < 1e-12 * std::max(1.0, len)) break;
        if (f > 0) hi = u;
        else lo = u;
        const double speed = deriv_at(c, u).length();
        double next = speed > 0 ? u - f / speed : (lo + hi) / 2;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;
        u = next;
      }
      return u;
    }
    sum += len;
  }
  return c.last();
}

// Solves A x = b (A square, dense, row-major) for three right-hand sides at once; false when singular.
bool solve(std::vector<double>& A, Pts& b) {
  const size_t n = b.size();
  for (size_t col = 0; col < n; ++col) {
    size_t piv = col;
    for (size_t r = col + 1; r < n; ++r)
      if (std::fabs(A[r * n + col]) > std::fabs(A[piv * n + col])) piv = r;
    if (std::fabs(A[piv * n + col]) < 1e-300) return false;
    if (piv != col) {
      for (size_t k = 0; k < n; ++k) std::swap(A[col * n + k], A[piv * n + k]);
      std::swap(b[col], b[piv]);
    }
    for (size_t r = 0; r < n; ++r) {
      if (r == col || A[r * n + col] == 0) continue;
      const double f = A[r * n + col] / A[col * n + col];
      for (size_t k = col; k < n; ++k) A[r * n + k] -= f * A[col * n + k];
      b[r] = b[r] - as_vec(b[col]) * f;
    }
  }
  for (size_t r = 0; r < n; ++r) {
    const double d = A[r * n + r];
    b[r] = AcGePoint3d(b[r].x / d, b[r].y / d, b[r].z / d);
  }
  return true;
}

// The direction of the curve at the first (or, with atEnd, the last) fit point by the five-point
// rule over the neighbouring chords; the chord itself for two points.
AcGeVector3d estimated_tangent(const Pts& f, bool atEnd) {
  const size_t n = f.size();
  if (n < 3) return f[1] - f[0];
  // q[1 .. n-1] are the chords; the two beyond each end are extended linearly.
  std::vector<AcGeVector3d> q(n + 3);
  for (size_t k = 0; k + 1 < n; ++k) q[k + 1] = f[k + 1] - f[k];
  q[0] = q[1] * 2 - q[2];
  q[n] = q[n - 1] * 2 - q[n - 2];
  q[n + 1] = q[n] * 2 - q[n - 1];
  q[n + 2] = q[0] * 2 - q[1];  // the one before q[0]
  auto at = [&](long i) -> const AcGeVector3d& { return q[i < 0 ? n + 2 : size_t(i)]; };
  const long k = atEnd ? long(n) - 1 : 0;
  const double v1 = at(k - 1).crossProduct(at(k)).length();
  const double v2 = at(k + 1).crossProduct(at(k + 2)).length();
  const double a = v1 + v2 > 0 ? v1 / (v1 + v2) : 0.5;
  return at(k) * (1 - a) + at(k + 1) * a;
}

// Control points and knots of the cubic through the fit points; false when they do not make one.
bool interpolate(const Pts& f, AcGeVector3d t0, AcGeVector3d t1, Curve& out) {
  const size_t n = f.size() - 1;  // fit points Q0 .. Qn
  if (f.size() < 2 || f.size() > kMaxFitPoints) return false;
  std::vector<double> u(n + 1, 0.0);
  double total = 0;
  for (size_t k = 1; k <= n; ++k) u[k] = total += f[k].distanceTo(f[k - 1]);
  if (!(total > 0) || !std::isfinite(total)) return false;
  for (size_t k = 1; k <= n; ++k) {
    u[k] /= total;
    if (!(u[k] > u[k - 1])) return false;  // coincident fit points
  }
  u[n] = 1;
  if (t0.length() == 0) t0 = estimated_tangent(f, false);
  if (t1.length() == 0) t1 = estimated_tangent(f, true);
  if (t0.length() == 0 || t1.length() == 0) return false;
  const AcGeVector3d d0 = t0.normal() * total, d1 = t1.normal() * total;

  Curve c;
  c.p = 3;
  c.U.assign(4, 0.0);
  for (size_t k = 1; k < n; ++k) c.U.push_back(u[k]);
  c.U.insert(c.U.end(), 4, 1.0);
  const size_t m = n + 3;  // control points
  c.P.assign(m, AcGePoint3d());
  std::vector<double> A(m * m, 0.0);
  Pts b(m);
  auto row = [&](size_t r) { return &A[r * m]; };
  row(0)[0] = 1, b[0] = f[0];
  row(1)[0] = -1, row(1)[1] = 1, b[1] = AcGePoint3d(0, 0, 0) + d0 * (c.U[4] / 3);
  for (size_t k = 1; k < n; ++k) {
    const size_t span = find_span(c, u[k]);
    std::vector<double> N, Nm;
    basis(c, span, u[k], N, Nm);
    for (int r = 0; r <= 3; ++r) row(k + 1)[span - 3 + size_t(r)] = N[size_t(r)];
    b[k + 1] = f[k];
  }
  row(m - 2)[m - 2] = -1, row(m - 2)[m - 1] = 1, b[m - 2] = AcGePoint3d(0, 0, 0) + d1 * ((1 - c.U[m - 1]) / 3);
  row(m - 1)[m - 1] = 1, b[m - 1] = f[n];
  if (!solve(A, b)) return false;
  for (const AcGePoint3d& p : b)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  c.P = b;
  out = std::move(c);
  return true;
}

// Writes the curve's definition groups, keeping the fit data and everything else.
void write_curve(Groups& g, const Curve& c, size_t fitCount) {
  Groups out;
  for (const Group& x : g)
    if (x.code != 40 && x.code != 10 && !(x.code >= 70 && x.code <= 74) && x.code != 42 && x.code != 43) out.push_back(x);
  auto after_marker = [&]() {
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i].code == 100 && out[i].s() == "AcDbSpline") return i + 1;
    return out.size();
  };
  Groups head = {Group::integer(70, fitCount ? 8 | 1024 : 8), Group::integer(71, c.p),
                 Group::integer(72, int64_t(c.U.size())), Group::integer(73, int64_t(c.P.size())),
                 Group::integer(74, int64_t(fitCount)), Group::real(42, 1e-10), Group::real(43, 1e-10)};
  size_t at = after_marker();
  // The normal (210) stays first in the section.
  if (at < out.size() && out[at].code == 210) ++at;
  out.insert(out.begin() + long(at), head.begin(), head.end());
  // Knots and control points come before the fit points.
  size_t fit = out.size();
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i].code == 11) {
      fit = i;
      break;
    }
  Groups defs;
  for (double k : c.U) defs.push_back(Group::real(40, k));
  for (const AcGePoint3d& p : c.P) defs.push_back(Group::point(10, p.x, p.y, p.z));
  out.insert(out.begin() + long(fit), defs.begin(), defs.end());
  g = std::move(out);
}

Curve curve_of(const AcDbSpline* s) { return read_curve(s->impl()->data); }

}  // namespace

bool complete_spline(Groups& g) {
  Curve c = read_curve(g);
  if (!find_group(g, 10)) {
    const Pts f = fit_points_of(g);
    const Group* t0 = find_group(g, 12);
    const Group* t1 = find_group(g, 13);
    const AcGeVector3d a = t0 ? AcGeVector3d(t0->p()[0], t0->p()[1], t0->p()[2]) : AcGeVector3d(0, 0, 0);
    const AcGeVector3d b = t1 ? AcGeVector3d(t1->p()[0], t1->p()[1], t1->p()[2]) : AcGeVector3d(0, 0, 0);
    if (!interpolate(f, a, b, c)) return false;
    if (!find_group(g, 44)) g.push_back(Group::real(44, 0.0));
    write_curve(g, c, f.size());
    return true;
  }
  return c.valid();
}

}  // namespace ovacad

using namespace ovacad;

AcDbSpline::AcDbSpline(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent,
                       const AcGeVector3d& endTangent, int order, double fitTolerance)
    : AcDbSpline() {
  (void)order;  // splines through fit points are always cubic
  Groups& g = impl()->data;
  g.push_back(Group::real(44, fitTolerance));
  if (startTangent.length() > 0) g.push_back(Group::point(12, startTangent.x, startTangent.y, startTangent.z));
  if (endTangent.length() > 0) g.push_back(Group::point(13, endTangent.x, endTangent.y, endTangent.z));
  for (const AcGePoint3d& p : fitPoints) g.push_back(Group::point(11, p.x, p.y, p.z));
  complete_spline(g);
}

int AcDbSpline::degree() const { return int(group_int(impl()->data, 71, 3)); }
int AcDbSpline::numControlPoints() const { return int(curve_of(this).P.size()); }
int AcDbSpline::numFitPoints() const { return int(fit_points_of(impl()->data).size()); }

Acad::ErrorStatus AcDbSpline::getFitPointAt(int index, AcGePoint3d& point) const {
  const Pts f = fit_points_of(impl()->data);
  if (index < 0 || size_t(index) >= f.size()) return Acad::eInvalidIndex;
  point = f[size_t(index)];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getControlPointAt(int index, AcGePoint3d& point) const {
  const Curve c = curve_of(this);
  if (index < 0 || size_t(index) >= c.P.size()) return Acad::eInvalidIndex;
  point = c.P[size_t(index)];
  return Acad::eOk;
}

#define OVACAD_SPLINE_CURVE(c)            \
  const Curve c = curve_of(this);         \
  if (!c.valid()) return Acad::eNotApplicable

Acad::ErrorStatus AcDbSpline::getStartParam(double& param) const {
  OVACAD_SPLINE_CURVE(c);
  param = c.first();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getEndParam(double& param) const {
  OVACAD_SPLINE_CURVE(c);
  param = c.last();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getStartPoint(AcGePoint3d& point) const {
  OVACAD_SPLINE_CURVE(c);
  point = point_at(c, c.first());
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getEndPoint(AcGePoint3d& point) const {
  OVACAD_SPLINE_CURVE(c);
  point = point_at(c, c.last());
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getPointAtParam(double param, AcGePoint3d& point) const {
  OVACAD_SPLINE_CURVE(c);
  if (param < c.first() - 1e-12 || param > c.last() + 1e-12) return Acad::eInvalidInput;
  point = point_at(c, param);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getFirstDeriv(double param, AcGeVector3d& deriv) const {
  OVACAD_SPLINE_CURVE(c);
  if (param < c.first() - 1e-12 || param > c.last() + 1e-12) return Acad::eInvalidInput;
  deriv = deriv_at(c, param);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getFirstDeriv(const AcGePoint3d& point, AcGeVector3d& deriv) const {
  OVACAD_SPLINE_CURVE(c);
  // The nearest sample, then a few Newton steps on the distance.
  const int samples = int(std::min<size_t>(64 * c.P.size(), 4096));
  double best = c.first(), bestD = point_at(c, best).distanceTo(point);
  for (int i = 1; i <= samples; ++i) {
    const double u = c.first() + (c.last() - c.first()) * i / samples;
    const double d = point_at(c, u).distanceTo(point);
    if (d < bestD) best = u, bestD = d;
  }
  const double h = (c.last() - c.first()) / samples;
  for (int it = 0; it < 20; ++it) {
    const AcGeVector3d d1 = deriv_at(c, best);
    const double s = d1.dotProduct(d1);
    if (s <= 0) break;
    const double step = (point - point_at(c, best)).dotProduct(d1) / s;
    const double next = std::clamp(best + std::clamp(step, -h, h), c.first(), c.last());
    if (std::fabs(next - best) < 1e-15) break;
    best = next;
  }
  deriv = deriv_at(c, best);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getDistAtParam(double param, double& dist) const {
  OVACAD_SPLINE_CURVE(c);
  if (param < c.first() - 1e-12 || param > c.last() + 1e-12) return Acad::eInvalidInput;
  dist = dist_at(c, param);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getParamAtDist(double dist, double& param) const {
  OVACAD_SPLINE_CURVE(c);
  if (dist < 0 || dist > dist_at(c, c.last()) * (1 + 1e-9) + 1e-12) return Acad::eInvalidInput;
  param = param_at_dist(c, dist);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getPointAtDist(double dist, AcGePoint3d& point) const {
  double u = 0;
  if (const Acad::ErrorStatus es = getParamAtDist(dist, u); es != Acad::eOk) return es;
  return getPointAtParam(u, point);
}

#undef OVACAD_SPLINE_CURVE

bool AcDbSpline::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const Curve c = curve_of(this);
  if (!c.valid()) return true;
  // Eight chords a span.
  Pts pts;
  const std::vector<double> b = breaks(c);
  for (size_t i = 0; i + 1 < b.size(); ++i)
    for (int k = 0; k < 8; ++k) pts.push_back(point_at(c, b[i] + (b[i + 1] - b[i]) * k / 8));
  pts.push_back(point_at(c, c.last()));
  wd->geometry().polyline(uint32_t(pts.size()), pts.data(), nullptr, -1);
  return true;
}

#pragma once
// The few geometry values the database hands out: points, vectors and 4x4 transforms.
#include <cmath>
#include <vector>

class AcGeVector3d;
class AcGePoint2d {
 public:
  double x = 0, y = 0;
  AcGePoint2d() = default;
  AcGePoint2d(double ax, double ay) : x(ax), y(ay) {}
};
class AcGePoint3d {
 public:
  double x = 0, y = 0, z = 0;
  AcGePoint3d() = default;
  AcGePoint3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  static const AcGePoint3d kOrigin;
  AcGePoint3d operator+(const AcGeVector3d& v) const;
  AcGePoint3d operator-(const AcGeVector3d& v) const;
  AcGeVector3d operator-(const AcGePoint3d& p) const;
  double distanceTo(const AcGePoint3d& p) const;
  bool isEqualTo(const AcGePoint3d& p, double tol = 1e-10) const { return distanceTo(p) <= tol; }
  bool operator==(const AcGePoint3d& p) const { return x == p.x && y == p.y && z == p.z; }
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  // Turns the point by the angle, right-handed, about the line through the centre (the origin
  // without one) along the axis.
  AcGePoint3d& rotateBy(double angle, const AcGeVector3d& axis);
  AcGePoint3d& rotateBy(double angle, const AcGeVector3d& axis, const AcGePoint3d& center);
};

// Scale factors along x, y and z (a block reference's 41, 42 and 43).
class AcGeScale3d {
 public:
  double sx = 1, sy = 1, sz = 1;
  AcGeScale3d() = default;
  explicit AcGeScale3d(double factor) : sx(factor), sy(factor), sz(factor) {}
  AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
};

class AcGeVector3d {
 public:
  double x = 0, y = 0, z = 0;
  AcGeVector3d() = default;
  AcGeVector3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  static const AcGeVector3d kXAxis, kYAxis, kZAxis, kIdentity;
  AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  AcGeVector3d operator-() const { return {-x, -y, -z}; }
  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  AcGeVector3d crossProduct(const AcGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  AcGeVector3d normal() const {
    const double l = length();
    return l > 0 ? AcGeVector3d(x / l, y / l, z / l) : *this;
  }
  AcGeVector3d& normalize() { return *this = normal(); }
  // Any vector at right angles (the arbitrary-axis choice of the drawing's object coordinates).
  AcGeVector3d perpVector() const;
  // Rotates about an axis through the origin, counter-clockwise looking down the axis.
  AcGeVector3d& rotateBy(double angle, const AcGeVector3d& axis);
  bool isEqualTo(const AcGeVector3d& v, double tol = 1e-10) const { return (*this - v).length() <= tol; }
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

inline AcGePoint3d AcGePoint3d::operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
inline AcGePoint3d AcGePoint3d::operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
inline AcGeVector3d AcGePoint3d::operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
inline double AcGePoint3d::distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }

// Row-major 4x4, applied to column vectors: p' = M p.
class AcGeMatrix3d {
 public:
  double entry[4][4];
  AcGeMatrix3d();
  static const AcGeMatrix3d kIdentity;
  AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
  AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center = AcGePoint3d());
  AcGeMatrix3d& setToScaling(double sx, double sy, double sz);
  // The columns are the images of the axes, the last the image of the origin.
  AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis,
                               const AcGeVector3d& zAxis);
  // The transform that carries the first coordinate system onto the second: a point with
  // coordinates (a, b, c) in the first lands where (a, b, c) is in the second.
  AcGeMatrix3d& setToAlignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                   const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                   const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                   const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis);
  static AcGeMatrix3d alignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                    const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                    const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                    const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis);
  // The transform from an entity's object coordinates (normal as extrusion) to the world.
  static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal);
  // Into and out of a plane's own coordinates (its origin, its two axes and its normal).
  static AcGeMatrix3d worldToPlane(const class AcGePlane& plane);
  static AcGeMatrix3d planeToWorld(const class AcGePlane& plane);
  AcGePoint3d apply(const AcGePoint3d& p) const;
  AcGeVector3d apply(const AcGeVector3d& v) const;
  AcGeMatrix3d inverse() const;
};
inline AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p) { return m.apply(p); }
inline AcGeVector3d operator*(const AcGeMatrix3d& m, const AcGeVector3d& v) { return m.apply(v); }

// The tolerances of comparisons: points within equalPoint are one point; vectors within
// equalVector are one vector (and a vector no longer than it has no direction).
class AcGeTol {
 public:
  double equalPoint() const { return m_point; }
  double equalVector() const { return m_vector; }
  void setEqualPoint(double t) { m_point = t; }
  void setEqualVector(double t) { m_vector = t; }

 private:
  double m_point = 1e-10, m_vector = 1e-12;
};
// The global tolerance every comparison takes unless given another.
struct AcGeContext {
  static AcGeTol gTol;
};

// A bounded curve in space.
class AcGeCurve3d {
 public:
  virtual ~AcGeCurve3d() = default;
  // count points evenly spaced along the curve from its start to its end, both included (one
  // point: the start; none for a count below 1).
  virtual void getSamplePoints(int count, std::vector<AcGePoint3d>& points) const = 0;
};

// A curve along a straight line.
class AcGeLinearEnt3d : public AcGeCurve3d {
 public:
  // True when the two meet in exactly one point (which it gives); lines along one another do not
  // intersect, they overlap.
  bool intersectWith(const AcGeLinearEnt3d& other, AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  // True when the two run along one another over more than a point: the shared part is a new
  // entity the caller deletes.
  bool overlap(const AcGeLinearEnt3d& other, AcGeLinearEnt3d*& shared, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d pointOnLine() const { return m_start; }
  AcGeVector3d direction() const { return (m_end - m_start).normal(); }

 protected:
  AcGeLinearEnt3d() = default;
  AcGeLinearEnt3d(const AcGePoint3d& a, const AcGePoint3d& b) : m_start(a), m_end(b) {}
  AcGePoint3d m_start, m_end;
};

// The straight segment between two points.
class AcGeLineSeg3d : public AcGeLinearEnt3d {
 public:
  AcGeLineSeg3d() = default;
  AcGeLineSeg3d(const AcGePoint3d& start, const AcGePoint3d& end) : AcGeLinearEnt3d(start, end) {}
  AcGeLineSeg3d& set(const AcGePoint3d& start, const AcGePoint3d& end) {
    m_start = start, m_end = end;
    return *this;
  }
  AcGePoint3d startPoint() const { return m_start; }
  AcGePoint3d endPoint() const { return m_end; }
  double length() const { return m_start.distanceTo(m_end); }
  void getSamplePoints(int count, std::vector<AcGePoint3d>& points) const override;
};

// A circular arc in space: centre, normal, the reference vector from which angles are measured
// (at right angles to the normal), radius and the start and end angles, counter-clockwise about
// the normal. A full circle runs from 0 to 2 pi.
class AcGeCircArc3d : public AcGeCurve3d {
 public:
  AcGeCircArc3d() = default;
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec, double radius,
                double startAngle, double endAngle);
  // The arc from p1 through p2 to p3 (a degenerate arc of radius 0 when they are in line).
  AcGeCircArc3d(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3);
  AcGePoint3d center() const { return m_center; }
  AcGeVector3d normal() const { return m_normal; }
  AcGeVector3d refVec() const { return m_ref; }
  double radius() const { return m_radius; }
  double startAng() const { return m_start; }
  double endAng() const { return m_end; }
  AcGePoint3d evalPoint(double angle) const;
  AcGePoint3d startPoint() const { return evalPoint(m_start); }
  AcGePoint3d endPoint() const { return evalPoint(m_end); }
  // count points evenly spaced from the start to the end, both included (one point: the start).
  void getSamplePoints(int count, std::vector<AcGePoint3d>& points) const override;

 private:
  AcGePoint3d m_center;
  AcGeVector3d m_normal{0, 0, 1}, m_ref{1, 0, 0};
  double m_radius = 0, m_start = 0, m_end = 6.283185307179586;
};

// ---- Planes -----------------------------------------------------------------------------------
// A flat surface with a coordinate system of its own: an origin and two axes at right angles in
// it; its normal is their cross product.
class AcGePlanarEnt {
 public:
  virtual ~AcGePlanarEnt() = default;
  void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& axis1, AcGeVector3d& axis2) const {
    origin = m_origin;
    axis1 = m_u;
    axis2 = m_v;
  }
  AcGeVector3d normal() const { return m_u.crossProduct(m_v).normal(); }
  AcGePoint3d pointOnPlane() const { return m_origin; }

 protected:
  AcGePoint3d m_origin;
  AcGeVector3d m_u = AcGeVector3d(1, 0, 0), m_v = AcGeVector3d(0, 1, 0);
};

// An unbounded plane. Made from a point and a normal, its first axis is the normal's arbitrary
// perpendicular (perpVector) and the second completes a right-handed system with the normal.
class AcGePlane : public AcGePlanarEnt {
 public:
  AcGePlane() = default;
  AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal);
  AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis);
  // The signed distance of the point from the plane, along its normal.
  double signedDistanceTo(const AcGePoint3d& p) const { return (p - m_origin).dotProduct(normal()); }
};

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
  // The transform from an entity's object coordinates (normal as extrusion) to the world.
  static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal);
  AcGePoint3d apply(const AcGePoint3d& p) const;
  AcGeVector3d apply(const AcGeVector3d& v) const;
  AcGeMatrix3d inverse() const;
};
inline AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p) { return m.apply(p); }
inline AcGeVector3d operator*(const AcGeMatrix3d& m, const AcGeVector3d& v) { return m.apply(v); }

// A circular arc in space: centre, normal, the reference vector from which angles are measured
// (at right angles to the normal), radius and the start and end angles, counter-clockwise about
// the normal. A full circle runs from 0 to 2 pi.
class AcGeCircArc3d {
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
  void getSamplePoints(int count, std::vector<AcGePoint3d>& points) const;

 private:
  AcGePoint3d m_center;
  AcGeVector3d m_normal{0, 0, 1}, m_ref{1, 0, 0};
  double m_radius = 0, m_start = 0, m_end = 6.283185307179586;
};

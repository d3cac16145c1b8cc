#pragma once
// The few geometry values the database hands out: points, vectors and 4x4 transforms.
#include <cmath>

class AcGeVector3d;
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

// The camera's roll: the angle of its up vector about the view direction, measured from the
// upright position (the world z axis seen from the camera, or the y axis looking straight up or
// down).
#include "camera_trace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The host's global tolerance for equal vectors.
constexpr double kEqualVector = 1e-10;

AcGeVector3d upright_reference(const AcGeVector3d& dir) {
  const AcGeVector3d z(0, 0, 1);
  const double d = dir.dotProduct(z);
  if (std::fabs(d + 1) <= 1e-9 || std::fabs(d - 1) <= 1e-9) return AcGeVector3d(0, 1, 0);
  return z;
}

}  // namespace

Acad::ErrorStatus ov4_OvCamera::rotation(double& v) {
  OVCAM_TRACE("rotation");
  assertReadEnabled();
  AcGeVector3d n = m_normal.normal();
  const AcGeVector3d dir = (m_target - m_camera).normal();
  const AcGeVector3d ref = upright_reference(dir);
  AcGeVector3d up0 = dir.crossProduct(ref).crossProduct(dir);
  if (std::fabs(n.dotProduct(dir)) >= 1e-9) n = dir.crossProduct(n.crossProduct(dir));
  up0.normalize();

  if (n.isEqualTo(up0, kEqualVector)) {
    v = 0;
    return Acad::eOk;
  }
  const double c = n.dotProduct(up0);
  const AcGeVector3d x = n.crossProduct(up0).normal();
  if (x.length() == 0) {
    v = std::fabs(c - 1) <= 1e-6 ? 0.0 : std::fabs(c + 1) <= 1e-6 ? 180.0 : 0.0;
    return Acad::eOk;
  }
  const double q = std::clamp(c / (n.length() * up0.length()), -1.0, 1.0);
  if (std::fabs(q + 1) <= 1e-6) {
    v = 180.0;
    return Acad::eOk;
  }
  const double a = std::acos(q) * 180.0 / kPi;
  v = std::fabs(x.dotProduct(dir.normal()) + 1) <= 1e-6 ? 360.0 - a : a;
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::setRotation(double v) {
  OVCAM_TRACE("setRotation");
  assertWriteEnabled(true, true);
  const AcGeVector3d dir = (m_target - m_camera).normal();
  AcGeVector3d up0 = dir.crossProduct(upright_reference(dir)).crossProduct(dir);
  up0.rotateBy(-v * kPi / 180.0, dir);
  m_normal = up0.normal();
  return Acad::eOk;
}

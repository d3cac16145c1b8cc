// Planes and the transforms into and out of their own coordinates.
#include "gegeom.h"

AcGePlane::AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal) {
  const AcGeVector3d n = normal.normal();
  m_origin = origin;
  m_u = n.perpVector();
  m_v = n.crossProduct(m_u).normal();
}

AcGePlane::AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis) {
  m_origin = origin;
  m_u = uAxis.normal();
  // The second axis is taken at right angles to the first, in the plane the two span.
  const AcGeVector3d n = uAxis.crossProduct(vAxis).normal();
  m_v = n.crossProduct(m_u).normal();
}

AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGePlane& plane) {
  AcGePoint3d origin;
  AcGeVector3d u, v;
  plane.getCoordSystem(origin, u, v);
  AcGeMatrix3d m;
  m.setCoordSystem(origin, u, v, plane.normal());
  return m;
}

AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGePlane& plane) { return planeToWorld(plane).inverse(); }

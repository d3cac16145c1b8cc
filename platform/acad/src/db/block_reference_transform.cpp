// A block reference moved, turned or scaled as a whole: the transformed block transform taken apart
// into the reference's normal, position (in its object coordinates), rotation and scale factors.
#include "db_internal.h"
#include "dbmain.h"

#include <cmath>

using namespace ovacad;

Acad::ErrorStatus AcDbBlockReference::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  const AcGeMatrix3d t = xform * blockTransform();
  const AcGeVector3d x(t.entry[0][0], t.entry[1][0], t.entry[2][0]), y(t.entry[0][1], t.entry[1][1], t.entry[2][1]),
      z(t.entry[0][2], t.entry[1][2], t.entry[2][2]);
  const double sx = x.length(), sy = y.length(), sz = z.length();
  if (sx == 0 || sy == 0 || sz == 0) return Acad::eInvalidInput;
  // The block's own z axis becomes the normal; a transform that turns the axes left-handed would
  // need a negative factor, which the reference does not keep.
  const AcGeVector3d n = z * (1 / sz);
  if (x.crossProduct(y).dotProduct(n) <= 0) return Acad::eInvalidInput;
  AcGePoint3d base;
  AcDbObjectId bid = blockTableRecord();
  if (auto* btr = bid.isValid() ? AcDbBlockTableRecord::cast(bid.stub()->obj) : nullptr) base = btr->origin();
  const AcGeMatrix3d toObject = AcGeMatrix3d::planeToWorld(n).inverse();
  const AcGePoint3d at = toObject.apply(t.apply(base));
  const AcGeVector3d xo = toObject.apply(x);
  Groups& g = impl()->data;
  set_group(g, Group::point(10, at.x, at.y, at.z));
  set_group(g, Group::point(210, n.x, n.y, n.z));
  set_group(g, Group::real(50, std::atan2(xo.y, xo.x)));
  set_group(g, Group::real(41, sx));
  set_group(g, Group::real(42, sy));
  set_group(g, Group::real(43, sz));
  return Acad::eOk;
}

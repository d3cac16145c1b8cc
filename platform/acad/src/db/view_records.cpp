// The camera of a named view or a viewport, kept in the record's groups so that both drawing files
// carry it.
#include "db_internal.h"

using namespace ovacad;

namespace {
// Reads and writes the camera properties of view and viewport records straight in each record's
// group list, with no cached copy, so a setter's effect shows in the next getter. Each getter
// names the group code and, where it matters, the value used when the group is absent. The two
// classes use different codes for the same property: the target is 12 in a view but 17 in a
// viewport, where 12 is the centre. Code must therefore not be copied from one class to the other
// without changing its numbers.
constexpr int kPerspectiveBit = 1;  // of the view mode (71)
constexpr int kPaperspaceBit = 1;   // of the record's flags (70)
}  // namespace

AcGePoint3d AcDbViewTableRecord::target() const { return group_point(impl()->data, 12); }
void AcDbViewTableRecord::setTarget(const AcGePoint3d& p) { set_group(impl()->data, Group::point(12, p.x, p.y, p.z)); }
AcGeVector3d AcDbViewTableRecord::viewDirection() const {
  // A record with no direction group looks along the z axis, so callers do not get a zero vector
  // for a missing one.
  const AcGePoint3d d = group_point(impl()->data, 11, AcGePoint3d(0, 0, 1));
  return AcGeVector3d(d.x, d.y, d.z);
}
void AcDbViewTableRecord::setViewDirection(const AcGeVector3d& d) {
  set_group(impl()->data, Group::point(11, d.x, d.y, d.z));
}
double AcDbViewTableRecord::viewTwist() const { return group_real(impl()->data, 50, 0); }
void AcDbViewTableRecord::setViewTwist(double angle) { set_group(impl()->data, Group::real(50, angle)); }
double AcDbViewTableRecord::lensLength() const { return group_real(impl()->data, 42, 50); }
void AcDbViewTableRecord::setLensLength(double length) { set_group(impl()->data, Group::real(42, length)); }
double AcDbViewTableRecord::width() const { return group_real(impl()->data, 41, 0); }
void AcDbViewTableRecord::setWidth(double width) { set_group(impl()->data, Group::real(41, width)); }
double AcDbViewTableRecord::height() const { return group_real(impl()->data, 40, 0); }
void AcDbViewTableRecord::setHeight(double height) { set_group(impl()->data, Group::real(40, height)); }
AcGePoint2d AcDbViewTableRecord::centerPoint() const {
  const AcGePoint3d c = group_point(impl()->data, 10);
  return AcGePoint2d(c.x, c.y);
}
void AcDbViewTableRecord::setCenterPoint(const AcGePoint2d& c) {
  // The centre is two-dimensional: z goes in as 0 and the getter hands back only x and y.
  set_group(impl()->data, Group::point(10, c.x, c.y, 0, 2));
}
bool AcDbViewTableRecord::perspectiveEnabled() const { return group_int(impl()->data, 71, 0) & kPerspectiveBit; }
void AcDbViewTableRecord::setPerspectiveEnabled(bool on) {
  // The mode word holds other bits too, so it is read first and only the perspective bit changes:
  // mode 4 turned on becomes 5, and turned off again 4.
  const int64_t mode = group_int(impl()->data, 71, 0);
  set_group(impl()->data, Group::integer(71, on ? mode | kPerspectiveBit : mode & ~int64_t(kPerspectiveBit)));
}
bool AcDbViewTableRecord::isPaperspaceView() const { return group_int(impl()->data, 70, 0) & kPaperspaceBit; }
void AcDbViewTableRecord::setIsPaperspaceView(bool on) {
  // As with the view mode, the record's remaining flags must survive, so only the one bit is set
  // or cleared.
  const int64_t flags = group_int(impl()->data, 70, 0);
  set_group(impl()->data, Group::integer(70, on ? flags | kPaperspaceBit : flags & ~int64_t(kPaperspaceBit)));
}

// The twist is group 51 here, against 50 in a view record.
void AcDbViewportTableRecord::setViewTwist(double angle) { set_group(impl()->data, Group::real(51, angle)); }
void AcDbViewportTableRecord::setLensLength(double length) { set_group(impl()->data, Group::real(42, length)); }
AcGePoint3d AcDbViewportTableRecord::target() const { return group_point(impl()->data, 17); }
void AcDbViewportTableRecord::setTarget(const AcGePoint3d& p) {
  set_group(impl()->data, Group::point(17, p.x, p.y, p.z));
}
AcGeVector3d AcDbViewportTableRecord::viewDirection() const {
  const AcGePoint3d d = group_point(impl()->data, 16, AcGePoint3d(0, 0, 1));
  return AcGeVector3d(d.x, d.y, d.z);
}
void AcDbViewportTableRecord::setViewDirection(const AcGeVector3d& d) {
  set_group(impl()->data, Group::point(16, d.x, d.y, d.z));
}
double AcDbViewportTableRecord::height() const { return group_real(impl()->data, 40, 0); }
// The stored width is a ratio to the height, so changing the height scales the width as well. Set
// the height before the width: height 10 and width 20 store 2, and a later height of 5 makes the
// width 10.
void AcDbViewportTableRecord::setHeight(double height) { set_group(impl()->data, Group::real(40, height)); }
// Group 41 holds width divided by height; without it the ratio is 1 and the viewport is square.
double AcDbViewportTableRecord::width() const { return height() * group_real(impl()->data, 41, 1); }
void AcDbViewportTableRecord::setWidth(double width) {
  const double h = height();
  // With no positive height there is nothing to divide by, so the ratio falls back to 1 and the
  // given width is not kept.
  set_group(impl()->data, Group::real(41, h > 0 ? width / h : 1));
}
AcGePoint2d AcDbViewportTableRecord::centerPoint() const {
  const AcGePoint3d c = group_point(impl()->data, 12);
  return AcGePoint2d(c.x, c.y);
}
void AcDbViewportTableRecord::setCenterPoint(const AcGePoint2d& c) {
  set_group(impl()->data, Group::point(12, c.x, c.y, 0, 2));
}
bool AcDbViewportTableRecord::perspectiveEnabled() const {
  return group_int(impl()->data, 71, 0) & kPerspectiveBit;
}
void AcDbViewportTableRecord::setPerspectiveEnabled(bool on) {
  const int64_t mode = group_int(impl()->data, 71, 0);
  set_group(impl()->data, Group::integer(71, on ? mode | kPerspectiveBit : mode & ~int64_t(kPerspectiveBit)));
}

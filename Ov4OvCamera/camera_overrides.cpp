// How the host's editing acts on a camera: grips and stretching move the eye, the target or both,
// or widen the lens by its arc's end grips; snaps, moving and turning, exploding into a circle,
// copies named "Copy of ...", the walkabout camera's resistance to erasing, the listing, and the
// automation class that wraps a camera.
#include "camera_trace.h"

#include <aced.h>
#include <win32/objbase.h>
#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The copy's prefix, and the longest name that survives filing.
constexpr char16_t kCopyPrefix[] = u"Copy of ";
constexpr size_t kCopyPrefixLength = 8;
constexpr size_t kMaxFiledName = 95;
// Refuses erasing or un-erasing the walkabout camera outside an undo.
constexpr Acad::ErrorStatus kRefusedOutsideUndo = Acad::ErrorStatus(81);

AcGePoint3d midpoint(const AcGePoint3d& a, const AcGePoint3d& b) {
  return AcGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

}  // namespace

// ---- Copies -----------------------------------------------------------------------------------
void ov4_OvCamera::AddCopyPrefixToName(AcRxObject* copy) const {
  OVCAM_TRACE("AddCopyPrefixToName");
  auto* camera = ov4_OvCamera::cast(copy);
  if (!camera || !camera->m_name) return;
  if (u16len(camera->m_name) >= kCopyPrefixLength && u16nicmp(camera->m_name, kCopyPrefix, kCopyPrefixLength) == 0)
    return;
  // Cut to what filing keeps, so that the copy equals itself once the drawing is saved and opened.
  std::u16string name = std::u16string(kCopyPrefix) + camera->m_name;
  if (name.size() > kMaxFiledName) name.resize(kMaxFiledName);
  camera->setName(name.c_str());
}

AcRxObject* ov4_OvCamera::clone() const {
  OVCAM_TRACE("clone");
  AcRxObject* copy = AcDbEntity::clone();
  if (auto* camera = ov4_OvCamera::cast(copy); camera && m_IsCurrentWalkaboutCamera)
    camera->setIsCurrentWalkaboutCamera(0);
  AddCopyPrefixToName(copy);
  return copy;
}

Acad::ErrorStatus ov4_OvCamera::subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& mapping,
                                             bool isPrimary) const {
  OVCAM_TRACE("subDeepClone");
  const Acad::ErrorStatus es = AcDbEntity::subDeepClone(owner, clone, mapping, isPrimary);
  if (es != Acad::eOk) return es;
  if (auto* camera = ov4_OvCamera::cast(clone); camera && m_IsCurrentWalkaboutCamera)
    camera->setIsCurrentWalkaboutCamera(0);
  AddCopyPrefixToName(clone);
  return es;
}

// ---- Erasing, audit, proxy graphics, class id -------------------------------------------------
Acad::ErrorStatus ov4_OvCamera::subErase(bool erasing) {
  OVCAM_TRACE("subErase");
  assertReadEnabled();
  const Acad::ErrorStatus es = AcDbEntity::subErase(erasing);
  if (es != Acad::eOk) return es;
  if (m_IsCurrentWalkaboutCamera && !m_restoredByUndo) return kRefusedOutsideUndo;
  m_restoredByUndo = 0;
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::audit(AcDbAuditInfo* info) {
  OVCAM_TRACE("audit");
  return AcDbEntity::audit(info);
}

void ov4_OvCamera::saveAs(AcGiWorldDraw* mode, AcDb::SaveType st) {
  OVCAM_TRACE("saveAs");
  assertReadEnabled();
  AcDbEntity::saveAs(mode, st);
}

Acad::ErrorStatus ov4_OvCamera::subGetClassID(CLSID* clsid) const {
  OVCAM_TRACE("subGetClassID");
  assertReadEnabled();
  // The camera's automation wrapper.
  static const CLSID kWrapper = {0x6AA50B1B, 0x145C, 0x46FC, {0xA6, 0x50, 0x2C, 0x40, 0x30, 0x2D, 0x8E, 0x1B}};
  if (clsid) *clsid = kWrapper;
  return Acad::eOk;
}

// ---- Listing ----------------------------------------------------------------------------------
// The host's listing prints its common lines and then asks for these: asking it back from here
// would only come round again, so the camera adds its own lines and the host entity's sub-listing.
void ov4_OvCamera::subList() const {
  OVCAM_TRACE("subList");
  assertReadEnabled();
  acutPrintf(u"%19sCamera: %s\n", u"", m_name ? m_name : u"");
  acutPrintf(u"%16sat point, X=%9.16q0 Y=%9.16q0 Z=%9.16q0\n", u"", m_camera.x, m_camera.y, m_camera.z);
  acutPrintf(u"%19sTarget\n", u"");
  acutPrintf(u"%16sat point, X=%9.16q0 Y=%9.16q0 Z=%9.16q0\n", u"", m_target.x, m_target.y, m_target.z);
  acutPrintf(u"%19sLens Angle: %f\n", u"", m_angle);
  if (m_IsCurrentWalkaboutCamera) acutPrintf(u"\n%19s**Walkabout Camera**\n", u"");
  AcDbEntity::subList();
}

// ---- Snaps ------------------------------------------------------------------------------------
Acad::ErrorStatus ov4_OvCamera::subGetOsnapPoints(AcDb::OsnapMode osnapMode, intptr_t, const AcGePoint3d& pickPoint,
                                                  const AcGePoint3d&, const AcGeMatrix3d&,
                                                  AcGePoint3dArray& snapPoints, AcDbIntArray&) const {
  OVCAM_TRACE("subGetOsnapPoints");
  assertReadEnabled();
  if (!ShownForEditing()) return Acad::eInvalidInput;
  switch (osnapMode) {
    case AcDb::kOsModeEnd: return osnapEnd(pickPoint, snapPoints);
    case AcDb::kOsModeMid: return osnapMid(pickPoint, snapPoints);
    case AcDb::kOsModeCen: return osnapCen(pickPoint, snapPoints);
    case AcDb::kOsModeQuad: return osnapQuad(pickPoint, snapPoints);
    case AcDb::kOsModeNear: return osnapNear(pickPoint, snapPoints);
    default: return Acad::eInvalidInput;
  }
}

Acad::ErrorStatus ov4_OvCamera::osnapEnd(const AcGePoint3d&, AcGePoint3dArray& snapPoints) const {
  OVCAM_TRACE("osnapEnd");
  const AcGeCircArc3d arc = lensArc();
  snapPoints.push_back(m_camera);
  snapPoints.push_back(m_target);
  snapPoints.push_back(arc.startPoint());
  snapPoints.push_back(arc.endPoint());
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::osnapMid(const AcGePoint3d&, AcGePoint3dArray& snapPoints) const {
  OVCAM_TRACE("osnapMid");
  const AcGeCircArc3d arc = lensArc();
  snapPoints.push_back(midpoint(m_camera, arc.startPoint()));
  snapPoints.push_back(midpoint(m_camera, arc.endPoint()));
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::osnapCen(const AcGePoint3d&, AcGePoint3dArray& snapPoints) const {
  OVCAM_TRACE("osnapCen");
  snapPoints.push_back(m_camera);
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::osnapQuad(const AcGePoint3d&, AcGePoint3dArray& snapPoints) const {
  OVCAM_TRACE("osnapQuad");
  snapPoints.push_back(m_target);
  return Acad::eOk;
}

// The same four fixed points as the end snap, wherever the pick lies.
Acad::ErrorStatus ov4_OvCamera::osnapNear(const AcGePoint3d& pickPoint, AcGePoint3dArray& snapPoints) const {
  OVCAM_TRACE("osnapNear");
  return osnapEnd(pickPoint, snapPoints);
}

// ---- Moving and exploding ---------------------------------------------------------------------
// Only the two points move: the up vector and the lens stay as they were.
Acad::ErrorStatus ov4_OvCamera::subTransformBy(const AcGeMatrix3d& xform) {
  OVCAM_TRACE("subTransformBy");
  assertWriteEnabled(true, true);
  m_camera = xform.apply(m_camera);
  m_target = xform.apply(m_target);
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::subExplode(AcDbVoidPtrArray& entitySet) const {
  OVCAM_TRACE("subExplode");
  assertReadEnabled();
  entitySet.push_back(static_cast<AcRxObject*>(new AcDbCircle(m_camera, m_normal, m_nodeRadius)));
  return Acad::eOk;
}

// ---- Grips and stretching ---------------------------------------------------------------------
Acad::ErrorStatus ov4_OvCamera::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                                 AcDbIntArray& geomIds) const {
  OVCAM_TRACE("subGetGripPoints");
  if (!ShownForEditing()) return AcDbEntity::subGetGripPoints(gripPoints, osnapModes, geomIds);
  const AcGeCircArc3d arc = lensArc();
  gripPoints.push_back(m_camera);
  gripPoints.push_back(m_target);
  gripPoints.push_back(midpoint(m_camera, m_target));
  gripPoints.push_back(arc.startPoint());
  gripPoints.push_back(arc.endPoint());
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  OVCAM_TRACE("subMoveGripPointsAt");
  assertWriteEnabled(true, true);
  double roll = 0;
  rotation(roll);
  if (!ShownForEditing()) return AcDbEntity::subMoveGripPointsAt(indices, offset);
  for (int index : indices) {
    switch (index) {
      case 0: m_camera = m_camera + offset; break;
      case 1: m_target = m_target + offset; break;
      case 2:
        m_camera = m_camera + offset;
        m_target = m_target + offset;
        break;
      case 3:
      case 4:
        // A lens arc grip sets the angle only when it moves alone.
        if (indices.size() < 2) AdjustAngGrips(index == 3, offset);
        break;
      default: break;
    }
  }
  // The up vector follows the new view direction with the roll it had.
  setRotation(roll);
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::AdjustAngGrips(int useStart, const AcGeVector3d& offset) {
  OVCAM_TRACE("AdjustAngGrips");
  assertWriteEnabled(true, true);
  const AcGeCircArc3d arc = lensArc();
  AcGePoint3d g = (useStart ? arc.startPoint() : arc.endPoint()) + offset;
  const AcGeVector3d u = arc.normal().normal();
  const AcGePoint3d c = m_camera;
  const AcGeVector3d dir = (m_target - c).normal();
  const AcGeVector3d side = u.crossProduct(dir).normal();
  // The lens is widened in the arc's plane, reached along z: an up direction lying flat leaves
  // no way there.
  if (std::fabs(u.z) <= 0.0001) return Acad::eOk;
  g.z = c.z - ((g.x - c.x) * u.x + (g.y - c.y) * u.y) / u.z;
  const AcGeVector3d v = g - c;
  const double a = std::fabs(2 * std::atan2(v.dotProduct(side), v.dotProduct(dir)) * 180 / kPi);
  m_angle = std::clamp(a, 15.0, 120.0);
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  OVCAM_TRACE("subGetStretchPoints");
  if (!ShownForEditing()) return AcDbEntity::subGetStretchPoints(stretchPoints);
  AcDbIntArray modes, ids;
  return ov4_OvCamera::subGetGripPoints(stretchPoints, modes, ids);
}

Acad::ErrorStatus ov4_OvCamera::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  OVCAM_TRACE("subMoveStretchPointsAt");
  assertWriteEnabled(true, true);
  if (!ShownForEditing()) return AcDbEntity::subMoveStretchPointsAt(indices, offset);
  return subMoveGripPointsAt(indices, offset);
}

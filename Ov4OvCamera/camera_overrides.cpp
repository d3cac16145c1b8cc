// The host entity calls the camera overrides. Its drawing (a lens arc, frame and body in every
// viewport) and its editing (grips, snaps, copies, erasing, listing) are not part of this module
// yet: until they are, each answers as the host's entity does, so a camera in a drawing behaves
// as a plain entity in those respects while keeping the overrides' places in the class.
#include "camera_trace.h"


AcRxObject* ov4_OvCamera::clone() const {
  OVCAM_TRACE("clone");
  return AcDbEntity::clone();
}
bool ov4_OvCamera::subWorldDraw(AcGiWorldDraw* wd) {
  OVCAM_TRACE("subWorldDraw");
  return AcDbEntity::subWorldDraw(wd);
}
void ov4_OvCamera::subViewportDraw(AcGiViewportDraw* vd) {
  OVCAM_TRACE("subViewportDraw");
  AcDbEntity::subViewportDraw(vd);
}
Acad::ErrorStatus ov4_OvCamera::subErase(bool erasing) {
  OVCAM_TRACE("subErase");
  return AcDbEntity::subErase(erasing);
}
Acad::ErrorStatus ov4_OvCamera::audit(AcDbAuditInfo* info) {
  OVCAM_TRACE("audit");
  return AcDbEntity::audit(info);
}
Acad::ErrorStatus ov4_OvCamera::subGetClassID(CLSID* clsid) const {
  OVCAM_TRACE("subGetClassID");
  return AcDbEntity::subGetClassID(clsid);
}
Acad::ErrorStatus ov4_OvCamera::subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& mapping,
                                             bool isPrimary) const {
  OVCAM_TRACE("subDeepClone");
  return AcDbEntity::subDeepClone(owner, clone, mapping, isPrimary);
}
void ov4_OvCamera::saveAs(AcGiWorldDraw* mode, AcDb::SaveType st) {
  OVCAM_TRACE("saveAs");
  AcDbEntity::saveAs(mode, st);
}
void ov4_OvCamera::subList() const {
  OVCAM_TRACE("subList");
  AcDbEntity::subList();
}
Acad::ErrorStatus ov4_OvCamera::subGetOsnapPoints(AcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                                  const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                  const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                                  AcDbIntArray& geomIds) const {
  OVCAM_TRACE("subGetOsnapPoints");
  return AcDbEntity::subGetOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
}
Acad::ErrorStatus ov4_OvCamera::subTransformBy(const AcGeMatrix3d& xform) {
  OVCAM_TRACE("subTransformBy");
  return AcDbEntity::subTransformBy(xform);
}
Acad::ErrorStatus ov4_OvCamera::subExplode(AcDbVoidPtrArray& entitySet) const {
  OVCAM_TRACE("subExplode");
  return AcDbEntity::subExplode(entitySet);
}
Acad::ErrorStatus ov4_OvCamera::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                                 AcDbIntArray& geomIds) const {
  OVCAM_TRACE("subGetGripPoints");
  return AcDbEntity::subGetGripPoints(gripPoints, osnapModes, geomIds);
}
Acad::ErrorStatus ov4_OvCamera::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  OVCAM_TRACE("subMoveGripPointsAt");
  return AcDbEntity::subMoveGripPointsAt(indices, offset);
}
Acad::ErrorStatus ov4_OvCamera::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  OVCAM_TRACE("subGetStretchPoints");
  return AcDbEntity::subGetStretchPoints(stretchPoints);
}
Acad::ErrorStatus ov4_OvCamera::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  OVCAM_TRACE("subMoveStretchPointsAt");
  return AcDbEntity::subMoveStretchPointsAt(indices, offset);
}

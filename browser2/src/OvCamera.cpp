// Camera entities made from the render view, and what a new camera tells the drawing.
#include <browser2/OvCamera.h>

#include <browser2/AcadDocLock.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <aced.h>
#include <ov4_OvCamera.h>

namespace {

const WCHAR kCameraZoneApp[] = u"OV4_CAMERAZONE";

// The camera's zone in its extended data, {1001 application, 1000 zone name}, under a lock of the
// current drawing.
void put_in_zone(AcDbObjectId camera, const WCHAR* zone) {
  CAcadDocLock lock;
  if (lock.Failed()) return;
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, camera, AcDb::kForWrite) != Acad::eOk) return;
  acdbRegApp(kCameraZoneApp);
  resbuf* data = acutBuildList(1001, kCameraZoneApp, 1000, zone, 0);
  entity->setXData(data);
  acutRelRb(data);
  entity->close();
}

}  // namespace

int COvCamera::AddCameraFromOvView(COV4View* view, const WCHAR* name, AcDbObjectId& out, BOOL walkabout) {
  OV4_TRACE();
  // Without the camera module's class registered no camera entity can be made.
  if (!view || !g_pOV4 || !ov4_OvCamera::desc()) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  AcGePoint3d eye, target;
  AcGeVector3d up;
  view->GetCameraTargetAsAcGePoints(eye, target);
  view->GetRotationVectorAsAcGeVector(up);
  const double angle = radianToDegree(view->FOV());
  const CNKTString fallback = g_pOV4->GetOV4String(10604, false);
  auto* camera = new ov4_OvCamera(eye, target, angle, up, name ? name : fallback.Wide(), walkabout != FALSE);
  if (walkabout) camera->setIsCurrentWalkaboutCamera(1);
  if (!AddEntityToDwg(camera, out)) {
    delete camera;
    out = AcDbObjectId();
    return 0;
  }
  camera->close();
  SendNewCameraNotifications(out);
  g_pOV4->RegenerateCameraDisplay();
  return 1;
}

int COvCamera::SendNewCameraNotifications(AcDbObjectId camera) {
  OV4_TRACE();
  // Slot: the drawing's camera manager answers its current zone, records the camera and rebuilds
  // its tree; without one the camera goes to the default zone.
  if (g_pOV4) put_in_zone(camera, g_pOV4->GetOV4String(345, false).Wide());
  acedRedraw(nullptr, 0);
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnRaytraceSettingsChanged(curDoc());
  return 1;
}

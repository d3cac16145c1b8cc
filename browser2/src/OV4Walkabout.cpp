// The walkabout camera of the current drawing: found through the drawing's storage object, made
// from the drawing's render view when it is missing, and woken for the walkabout view.
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4View.h>
#include <browser2/OvCamera.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4View.h>
#include <browser2/OV4Walkabout.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <ov4_OvCamera.h>

namespace {

// A camera named by string 25000 is added from the drawing's render view (set from the stored
// walkabout view by then), flagged as the walkabout camera.
BOOL make_from_render_view(AcApDocument* doc, AcDbObjectId& camera) {
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  COV4View* view = manager && doc ? manager->GetViewForDocument(doc) : nullptr;
  if (!view) return FALSE;
  const CNKTString name = g_pOV4->GetOV4String(25000, false);
  return COvCamera().AddCameraFromOvView(view, name.Wide(), camera, TRUE) ? TRUE : FALSE;
}

OV4WalkaboutCameraMaker g_makeCamera = make_from_render_view;

// The object under the id open in the mode as a camera entity, else null (and nothing left open).
ov4_OvCamera* open_camera(AcDbObjectId id, AcDb::OpenMode mode) {
  AcDbObject* o = nullptr;
  if (id.isNull() || !id.isValid() || !ov4_OvCamera::desc() || acdbOpenAcDbObject(o, id, mode) != Acad::eOk)
    return nullptr;
  if (ov4_OvCamera* camera = ov4_OvCamera::cast(o)) return camera;
  o->close();
  return nullptr;
}

// The walkabout camera id the storage object holds (made when missing); null without storage, or
// when it cannot be opened for write and forWrite asks for that.
AcDbObjectId stored_walkabout_camera(bool forWrite) {
  AcDbObjectId id;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  if (!storage) return id;
  if (!forWrite || storage->upgradeOpen() == Acad::eOk) storage->GetWalkaboutCameraId(id);
  storage->close();
  return id;
}

}  // namespace

void OV4SetWalkaboutCameraMaker(OV4WalkaboutCameraMaker maker) { g_makeCamera = maker; }

BOOL COV4::IsWalkAboutCameraInDocument() {
  OV4_TRACE();
  // Only the camera the storage names counts: a camera flagged as walkabout camera elsewhere in
  // the drawing does not make the drawing's walkabout camera (decisions.md).
  ov4_OvCamera* camera = open_camera(stored_walkabout_camera(false), AcDb::kForRead);
  if (!camera) return FALSE;
  int flagged = 0;
  camera->IsCurrentWalkaboutCamera(flagged);
  camera->close();
  return flagged ? TRUE : FALSE;
}

BOOL COV4::CreateWalkaboutCamera() {
  OV4_TRACE();
  if (IsWalkAboutCameraInDocument()) return TRUE;
  // The drawing's view looks from the walkabout view the drawing stores, through the walkabout
  // camera's lens, whether or not a camera entity can be made from it: a rendering that no camera
  // places starts from there.
  if (COV4View* view = m_pDocumentManager ? m_pDocumentManager->GetViewForDocument(curDoc()) : nullptr) {
    view->GetStoredWalkAboutView();
    view->SetLensLength(30.0);
  }
  // No camera made: the drawing still has no walkabout camera, and the answer says so.
  AcDbObjectId id;
  if (!g_makeCamera || !g_makeCamera(curDoc(), id) || id.isNull()) return FALSE;
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  COV4DocumentStorage* storage = GetDocumentStorageObject(curDoc(), TRUE);
  if (!storage) return FALSE;
  const BOOL kept = storage->upgradeOpen() == Acad::eOk && storage->SetWalkaboutCameraId(id);
  storage->close();
  if (!kept) return FALSE;
  const DWORD visible = GetUserDWORDValue(u"WalkaboutCameraVisibleInNewDoc", 1);
  if (ov4_OvCamera* camera = open_camera(id, AcDb::kForWrite)) {
    camera->setVisible(visible ? 1 : 0);
    camera->close();
  }
  // Slot: the drawing's camera manager records the camera and rebuilds its tree at once.
  if (m_pEventSinkManager) m_pEventSinkManager->OnRaytraceSettingsChanged(curDoc());
  return TRUE;
}

BOOL COV4::WakeUpWalkaboutCamera() {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  if (!CreateWalkaboutCamera()) return FALSE;
  ov4_OvCamera* camera = open_camera(stored_walkabout_camera(true), AcDb::kForWrite);
  if (!camera) return FALSE;
  const bool awake = camera->WakeUp() == Acad::eOk;
  camera->close();
  return awake ? TRUE : FALSE;
}

// Camera entities: placed by a drag, made from the render view or a named view, turned into named
// views and the current view, and the walkabout flag; what a new camera tells the drawing.
#include <browser2/OvCamera.h>

#include <browser2/AcadDocLock.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4CameraPropertiesDlg.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4InsertHeightDLG.h>
#include <browser2/OV4Insertion.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <aced.h>
#include <ov4_OvCamera.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Makes camera entities, copies them to and from views, and keeps the walkabout flag. Placing one
// by hand runs two drags in a row, the first for the target and the second for the viewing angle.
// That path and the one from a render view both finish by giving the camera a zone, adding it to
// the camera manager and announcing the change. Named views are reached through a temporary render
// view of the current drawing. Angles are radians in the jig and in render views but degrees in
// the entity, so they are converted on the way.
const WCHAR* text(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false).Wide() : u""; }

// A temporary render view of the current drawing, deleted with its holder.
std::unique_ptr<COV4View> temp_view() {
  // Null without an application object, toolkit object or open drawing, so callers test the result
  // before use.
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* doc = host ? host->SpecificAcadDoc(curDoc()) : nullptr;
  if (!curDoc() || !doc) return nullptr;
  return std::make_unique<COV4View>(curDoc(), doc, u"Temp");
}

void settings_changed() {
  acedRedraw(nullptr, 0);
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnRaytraceSettingsChanged(curDoc());
}

void regenerate() {
  if (g_pOV4) g_pOV4->RegenerateCameraDisplay();
}

// The drawing's user coordinate system's z direction: its x direction across its y direction.
AcGeVector3d ucs_up() {
  resbuf x{}, y{};
  acedGetVar(u"UCSXDIR", &x);
  acedGetVar(u"UCSYDIR", &y);
  const AcGeVector3d ax(x.resval.rpoint[0], x.resval.rpoint[1], x.resval.rpoint[2]);
  const AcGeVector3d ay(y.resval.rpoint[0], y.resval.rpoint[1], y.resval.rpoint[2]);
  const AcGeVector3d up = ax.crossProduct(ay).normal();
  // With x (1,0,0) and y (0,1,0) the result is (0,0,1). If the variables could not be read the
  // vectors are zero and have no normal, so the world z axis is used.
  return up.length() > 0 ? up : AcGeVector3d::kZAxis;
}

// The last point each drag phase sampled, kept from one camera to the next.
AcGePoint3d g_lastSample[2];
// Tells a phase that has not sampled yet from one whose last point was the origin. Index 0 is the
// target drag, 1 the angle drag.
bool g_sampled[2] = {false, false};

}  // namespace

bool ov4_IsOvCamera(AcDbObjectId id) {
  if (id.isNull() || !id.isValid() || !ov4_OvCamera::desc()) return false;
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) return false;
  const bool camera = ov4_OvCamera::cast(obj) != nullptr;
  obj->close();
  return camera;
}

// ---- The drag -----------------------------------------------------------------------------------

COvCameraJig::COvCameraJig(const AcGePoint3d& location, const AcGeVector3d& up, const WCHAR* name)
    : m_location(location), m_up(up), m_dAngle(60.0 * M_PI / 180.0), m_name(name ? name : u"") {}

COvCameraJig::~COvCameraJig() = default;

// drag() calls this repeatedly, and m_iPromptCounter, set by DoJig, decides whether the pointer
// moves the target or opens the angle.
AcEdJig::DragStatus COvCameraJig::sampler() {
  setUserInputControls(UserInputControls(kNoZeroResponseAccepted | kNoNegativeResponseAccepted | kAccept3dCoordinates));
  AcGePoint3d p;
  const DragStatus status = acquirePoint(p);
  if (status != kNormal) return status;
  const int phase = m_iPromptCounter ? 1 : 0;
  // Reporting no change for a pointer at rest spares update() and a redraw.
  if (g_sampled[phase] && p.isEqualTo(g_lastSample[phase], AcGeContext::gTol.equalPoint())) return kNoChange;
  g_lastSample[phase] = p;
  g_sampled[phase] = true;
  if (phase == 0) {
    m_target = p;
  } else {
    const AcGeVector3d toTarget = m_target - m_location, toPointer = p - m_location;
    const double l = toTarget.length() * toPointer.length();
    // The pointer marks the edge of the view cone, so the full angle is twice that between the two
    // directions. From camera (0,0,0) with target (10,0,0), a pointer at (10,10,0) gives 100 /
    // 141.42 = 0.7071, so 45 degrees and a view angle of 90. The clamp keeps rounding from pushing
    // acos out of its range, and a zero length leaves the previous angle.
    if (l > 0) m_dAngle = 2 * std::acos(std::clamp(toTarget.dotProduct(toPointer) / l, -1.0, 1.0));
  }
  return kNormal;
}

Adesk::Boolean COvCameraJig::update() {
  if (!m_pCamera) return Adesk::kFalse;
  m_pCamera->setTarget(m_target);
  m_pCamera->setAngle(m_dAngle * 180.0 / M_PI);
  return Adesk::kTrue;
}

AcDbEntity* COvCameraJig::entity() const { return m_pCamera; }

BOOL COvCameraJig::DoJig(AcDbObjectId& out) {
  out = AcDbObjectId();
  if (!ov4_OvCamera::desc()) return FALSE;
  m_pCamera = new ov4_OvCamera(m_location, AcGePoint3d(), m_dAngle * 180.0 / M_PI, m_up, m_name.c_str(), false);
  m_pCamera->SetSelected(1);
  m_iPromptCounter = 0;
  setDispPrompt(text(50830));
  if (drag() != kNormal) {
    delete m_pCamera;
    m_pCamera = nullptr;
    return FALSE;
  }
  m_iPromptCounter = 1;
  setDispPrompt(text(50831));
  // Cancelling this second drag leaves out null, so the camera is dropped as a whole instead of
  // kept at the starting 60 degrees.
  if (drag() == kNormal) out = append();
  // Appended, the entity is the drawing's; otherwise it is still ours.
  if (out.isNull()) delete m_pCamera;
  m_pCamera = nullptr;
  return out.isNull() ? FALSE : TRUE;
}

// ---- Cameras ------------------------------------------------------------------------------------

int COvCamera::InsertCamera(const double* location) {
  OV4_TRACE();
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* doc = host ? host->SpecificAcadDoc(curDoc()) : nullptr;
  if (!doc) return 0;
  COV4ResourceOverride resources(true);
  CAcadGetParallelView parallel(FALSE);
  const AcGeVector3d up = ucs_up();
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  OV4FocusDrawingView();
  ads_point ucs;
  // A given location is in user coordinates like a picked point, as both are converted to world
  // coordinates below.
  if (location) {
    ucs[0] = location[0], ucs[1] = location[1], ucs[2] = location[2];
  } else if (acedGetPoint(nullptr, text(10584), ucs) != RTNORM) {
    return 0;
  }
  ads_point world;
  acdbUcs2Wcs(ucs, world, false);
  // The dialog can replace the height, with its own value or the current floor's. Cancelling it
  // keeps the height of the point, and the camera is still placed.
  if (!COV4InsertHeightDLG::GetDontShowElevation(2)) {
    BOOL picked = FALSE;
    double special = 0;
    if (OV4RunInsertHeightDialog(nullptr, 2, &picked, &special) == IDOK) {
      if (picked) world[2] = special;
      else OV4CurrentFloorZ(doc, doc->ViewSetupHeight(), world[2]);
    }
  }
  COvCameraJig jig(AcGePoint3d(world[0], world[1], world[2]), up, text(333));
  AcDbObjectId id;
  if (!jig.DoJig(id)) return 0;
  SendNewCameraNotifications(id);
  return 1;
}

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
  // On failure the entity is still ours and is deleted. On success it is closed first, so that the
  // zone and manager steps can open it by id.
  if (!AddEntityToDwg(camera, out)) {
    delete camera;
    out = AcDbObjectId();
    return 0;
  }
  camera->close();
  SendNewCameraNotifications(out);
  regenerate();
  return 1;
}

int COvCamera::AddCameraFromAcadNamedView(const WCHAR* name) {
  OV4_TRACE();
  int added = 0;
  // The view lives only inside this if, so it is gone before the display is regenerated, which
  // happens even when the view was not found.
  if (std::unique_ptr<COV4View> view = temp_view(); view && view->SetFromAcadView(name)) {
    AcDbObjectId id;
    added = AddCameraFromOvView(view.get(), name, id, FALSE);
  }
  regenerate();
  return added;
}

int COvCamera::SendNewCameraNotifications(AcDbObjectId camera) {
  OV4_TRACE();
  // The camera manager's current zone, else the default one.
  COV4CameraZones().SetZone(camera, nullptr);
  OV4AddToManager(OV4ManagerKind::Camera, camera);
  settings_changed();
  return 1;
}

int COvCamera::SetToNamedView(AcDbObjectId camera, const WCHAR* viewName) {
  OV4_TRACE();
  std::unique_ptr<COV4View> view = temp_view();
  // The view is read before the camera is opened, so an unknown view name leaves the camera
  // untouched.
  if (!view || !view->SetFromAcadView(viewName)) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  AcDbObject* obj = nullptr;
  if (camera.isNull() || acdbOpenAcDbObject(obj, camera, AcDb::kForWrite) != Acad::eOk) return 0;
  auto* cam = ov4_OvCamera::cast(obj);
  if (!cam) {
    obj->close();
    return 0;
  }
  AcGePoint3d eye, target;
  view->GetCameraTargetAsAcGePoints(eye, target);
  cam->setCamera(eye);
  cam->setTarget(target);
  cam->setAngle(radianToDegree(view->FOV()));
  cam->setRotation(radianToDegree(view->Rotation()));
  cam->close();
  if (COV4LibraryObjectManager* manager = OV4ObjectManagerFor(OV4ManagerKind::Camera, curDoc()))
    manager->SetDirtyFlag(1, TRUE, FALSE);
  settings_changed();
  return 1;
}

int COvCamera::SaveToNamedView(AcDbObjectId camera, const WCHAR* viewName) {
  OV4_TRACE();
  std::unique_ptr<COV4View> view = temp_view();
  if (!view || !view->SetFromCamera(camera)) return 0;
  return view->SaveToAcadNamedView(viewName) ? 1 : 0;
}

bool COvCamera::SetAcadViewFromCamera(const WCHAR* name) {
  OV4_TRACE();
  COV4LibraryObjectManager* manager = OV4ObjectManagerFor(OV4ManagerKind::Camera, curDoc());
  if (!manager || !name) return false;
  for (int i = 0; i < manager->GetObjectCount(); ++i) {
    const AcDbObjectId id = manager->GetObjectId(i);
    if (!id.isValid() || !ov4_IsOvCamera(id)) continue;
    ov4_OvCamera* cam = nullptr;
    if (acdbOpenObject(cam, id, AcDb::kForRead) != Acad::eOk) continue;
    WCHAR* camName = nullptr;
    cam->Name(camName);
    // Case counts here, unlike in the zone lookups, and the first camera of that name is used.
    const bool same = camName && u16cmp(camName, name) == 0;
    free(camName);
    if (!same) {
      cam->close();
      continue;
    }
    AcGePoint3d eye, target;
    double rotation = 0;
    cam->target(target);
    cam->camera(eye);
    cam->rotation(rotation);
    const double lens = cam->AngleToLens();
    // What the command needs has been copied out, so the camera is closed before AutoCAD runs it
    // and may open the entity itself.
    cam->close();
    const double distance = eye.distanceTo(target);
    const ads_point t = {target.x, target.y, target.z}, e = {eye.x, eye.y, eye.z};
    // DVIEW's Distance option turns perspective on, and Zoom then takes a lens length, so Distance
    // must come before Zoom. An eye at (0,0,0) and a target at (3,4,0) give a distance of 5.
    resbuf* args = acutBuildList(RTSTR, u"._dView", RTSTR, u"", RTSTR, u"_Points", RT3DPOINT, t, RT3DPOINT, e, RTSTR,
                                 u"_Distance", RTREAL, distance, RTSTR, u"_Twist", RTREAL, rotation, RTSTR, u"_Zoom",
                                 RTREAL, lens, RTSTR, u"", 0);
    acedCmd(args);
    acutRelRb(args);
    return true;
  }
  return false;
}

BOOL COvCamera::Edit(HWND parent, AcDbObjectId camera) {
  OV4_TRACE();
  int result = IDCANCEL;
  {
    // The inner block destroys the dialog and the resource override before the display is
    // regenerated, which happens after Cancel too.
    COV4ResourceOverride resources(true);
    COV4CameraPropertiesDlg dialog(camera, CWnd::FromHandle(parent));
    result = int(dialog.DoModal());
  }
  regenerate();
  return result == IDOK ? TRUE : FALSE;
}

int COvCamera::IsWalkaboutCamera(AcDbObjectId id) {
  if (id.isNull() || !id.isValid()) return 0;
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) return 0;
  int flag = 0;
  if (auto* cam = ov4_OvCamera::cast(obj)) cam->IsCurrentWalkaboutCamera(flag);
  obj->close();
  return flag;
}

int COvCamera::SetIsWalkaboutCamera(AcDbObjectId id, int flag) {
  if (id.isNull()) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, AcDb::kForWrite) != Acad::eOk) return 0;
  int done = 0;
  // The exact class match makes the static_cast valid; anything else, even a derived class, is
  // left alone and gives 0. Other cameras keep their own flags.
  if (obj->isA() == ov4_OvCamera::desc()) {
    static_cast<ov4_OvCamera*>(obj)->setIsCurrentWalkaboutCamera(flag);
    done = 1;
  }
  obj->close();
  return done;
}

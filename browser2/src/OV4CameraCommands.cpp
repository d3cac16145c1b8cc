// The camera, walkabout-camera and named-view commands: positions moved between camera entities,
// the walkabout camera, the host's current view and its named views; cameras picked, edited and
// duplicated; the walkabout camera shown, hidden and kept the only one of its kind.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CameraManager.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4NamedViewsDLG.h>
#include <browser2/OV4ObjectCommandServices.h>
#include <browser2/OV4SaveDrawingLibAsDlg.h>
#include <browser2/OV4View.h>
#include <browser2/OvCamera.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <aced.h>
#include <adscodes.h>
#include <ov4_OvCamera.h>
#include <rxmfcapi.h>
#include <win32/text.h>

#include <cstdlib>
#include <memory>

namespace {

AcApDocument* current() { return acDocManagerPtr()->curDocument(); }

// The leading newline moves the text off a line where a prompt may still stand; the trailing one
// lets whatever prints next start on a fresh line.
void print_framed(int id) { acutPrintf(u"\n%s\n", LPCWSTR(OV4Text(id))); }

// The walkabout camera's id the drawing's storage keeps; null without storage.
AcDbObjectId walkabout_camera_id() {
  AcDbObjectId id;
  if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(current(), TRUE) : nullptr) {
    id = storage->GetWalkaboutCameraId();
    // Closed at once: only the id leaves this function, so the storage is not held open while a
    // command prompts or writes.
    storage->close();
  }
  return id;
}

// Looks in list 6 of the docker manager, the kind number COV4CameraManager registers itself under.
// The result is null without the plug-in, the list or a current document, and dynamic_cast turns a
// record of another class into null as well, so callers need just one test.
COV4CameraManager* camera_manager() {
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  COV4ObjectManagerList* list = dockers ? dockers->GetObjectManagerList(6) : nullptr;
  return dynamic_cast<COV4CameraManager*>(list && current() ? list->GetRecordForDocument(current()) : nullptr);
}

// A camera entity picked (the pick-first set when it holds exactly one): FALSE, silently for no
// pick, with string 70900 for anything but a camera.
BOOL pick_camera(AcDbObjectId& out) {
  COV4ObjectCollection picked;
  if (!picked.SelectOne(TRUE) || picked.Count() < 1) return FALSE;
  out = picked.GetAt(0);
  if (out.isNull() || !out.isValid()) return FALSE;
  if (!ov4_IsOvCamera(out)) {
    print_framed(70900);
    return FALSE;
  }
  return TRUE;
}

// A camera chosen by its name: the cameras' list dialog, or a name typed; string 70903 when the
// drawing has no camera of that name.
BOOL camera_by_name(AcDbObjectId& out, CString& name) {
  if (IsInteractiveCommand()) {
    // The override and the dialog live in this branch only; both are gone before the manager is
    // searched.
    COV4ResourceOverride localized(true);
    if (OV4CommandDialogs().genericListDialog(2, nullptr, name) != IDOK) return FALSE;
  } else {
    COV4ScriptingMgr prompt;
    prompt.SetPrompt(OV4Text(70904));
    if (!prompt.GetString(name)) return FALSE;
  }
  COV4CameraManager* cameras = camera_manager();
  // The search ignores letter case and stops at the first listed camera that matches, so name may
  // still differ in case from the camera's own name when this returns.
  out = cameras ? cameras->GetIdFromCameraName(name) : AcDbObjectId();
  if (out.isNull() || !out.isValid()) {
    print_framed(70903);
    return FALSE;
  }
  return TRUE;
}

// A named view chosen in the named-views dialog or typed; the entry of the host's current view
// gives a null name when currentView is allowed.
BOOL named_view(BOOL allowNewName, CString& name, bool& isCurrent) {
  if (IsInteractiveCommand()) {
    COV4ResourceOverride localized(true);
    COV4NamedViewsDLG dialog(allowNewName, nullptr);
    if (dialog.DoModal() != IDOK) return FALSE;
    name = dialog.GetSelectedView();
  } else if (!PromptForNamedView(name)) {
    return FALSE;
  }
  // Compared without regard to case, so a typed entry counts as much as the row of the dialog. The
  // name keeps its text; callers that need null for the current view replace it themselves.
  isCurrent = name.CompareNoCase(OV4Text(10604)) == 0;
  return TRUE;
}

// A temporary position carrier of the current drawing.
struct TempView {
  COV4View view;
  TempView() : view(current(), OV4CurrentScene(), u"Temp") {}
};

// The frame of the commands that work on a picked camera: model space first, the floating panels
// dismissed while picking, then the camera picked (ok tells whether there is one).
struct PickedCamera {
  // The members are initialised in the order of their declaration, and the pick depends on it: id
  // must already be constructed when the initialiser of ok fills it. With ok declared above id,
  // the default construction of id would come after the pick. The panels object lives as long as
  // the struct, so it also spans the dialogs and prompts that follow the pick.
  bool modelSpace = (ov4_switchtomodel(), true);
  CTempDismissDockingPanels panels;
  AcDbObjectId id;
  bool ok = pick_camera(id) != FALSE;
};

// The camera's name (empty for none); the entity must be open for read.
CString camera_name(ov4_OvCamera* camera) {
  WCHAR* name = nullptr;
  camera->Name(name);
  // Name hands over a heap copy that belongs to this function: its text goes into the CString
  // first, then it is freed. Since free accepts null, a camera without a name needs no branch.
  CString out(name ? name : u"");
  free(name);
  return out;
}

}  // namespace

// Builds a perspective from two picked points. The temporary view starts from the walkabout
// camera, then gets the new eye, target, rotation and lens length, and goes back to that camera in
// the last step. Leaving either point dialog returns before the camera is written.
void ov4_ov4_PickPerspective() {
  OV4_TRACE();
  CTempDismissDockingPanels panels;
  CTempSwitchToModel model;
  // The three local objects are destroyed in reverse order on each return: this one first, then
  // the model space switch, then the panels.
  CAcadGetParallelView plan(TRUE);
  AcGePoint3d eye, target;
  if (!PickPointWithHeightDialog(2, 10584, eye)) return;
  if (!PickPointWithHeightDialog(2, 10585, target)) return;
  TempView temp;
  temp.view.SetFromWalkaboutCamera();
  temp.view.SetEyePoint(eye.x, eye.y, eye.z);
  temp.view.SetTarget(target.x, target.y, target.z);
  temp.view.SetRotation(0.0);
  temp.view.SetLensLength(35.0);
  temp.view.SetWalkaboutCameraToCurrentView();
}

// Hides the walkabout camera, zooms to the extents, shows it again, and then copies the resulting
// drawing view to it. The camera is opened for write twice because it has to be closed while the
// zoom command runs.
void ov4_resetwalkaboutcamera() {
  OV4_TRACE();
  if (!g_pOV4) return;
  ov4_switchtomodel();
  CAcadDocLock lock;
  if (lock.Failed()) return;
  const AcDbObjectId id = walkabout_camera_id();
  if (id.isNull() || !id.isValid()) return;
  ov4_OvCamera* camera = nullptr;
  if (acdbOpenObject(camera, id, AcDb::kForWrite) != Acad::eOk || !camera) return;
  int visible = 1;
  // A state that cannot be read counts as visible, so such a camera is hidden for the zoom and
  // shown again afterwards.
  if (camera->Visible(visible) != Acad::eOk) visible = 1;
  if (visible) camera->setVisible(0);
  // Left open for write, the camera would be locked against the zoom command, which has to go
  // through the drawing's entities.
  camera->close();
  // Zoomed to the drawing's extents without the camera among them.
  resbuf* zoom = acutBuildList(RTSTR, u"._zoom", RTSTR, u"_Extents", 0);
  acedCmd(zoom);
  // The list built by acutBuildList belongs to the caller and is released here whatever the
  // command returned.
  acutRelRb(zoom);
  camera = nullptr;
  if (acdbOpenObject(camera, id, AcDb::kForWrite) != Acad::eOk || !camera) {
    // The camera would stay hidden without a word otherwise (decisions.md).
    acutPrintf(u"\nFailed to open walkabout camera for write!\n");
    return;
  }
  // A camera that was hidden from the start stays hidden.
  if (visible) camera->setVisible(1);
  camera->close();
  if (COV4View* view = OV4CurrentView()) {
    // The view must take over the zoomed drawing view before it writes the walkabout camera; the
    // other way round the camera would get the position from before the zoom.
    view->SetFromAcadView(nullptr);
    view->SetWalkaboutCameraToCurrentView();
  }
}

void ov4_camerafromnamedview() {
  OV4_TRACE();
  if (!g_pOV4) return;
  PickedCamera picked;
  if (!picked.ok) return;
  const AcDbObjectId camera = picked.id;
  CString name;
  bool isCurrent = false;
  if (!named_view(FALSE, name, isCurrent)) return;
  // The current view is an entry of the dialog and not a stored name, so null is passed for it.
  if (!COvCamera().SetToNamedView(camera, isCurrent ? nullptr : LPCWSTR(name))) return;
  // Reached only when the view was applied. Kind 6 is the camera manager.
  OV4RebuildObjectPanel(6);
  acutPrintf(u"\n%s %s\n", LPCWSTR(OV4Text(10586)), LPCWSTR(name));
}

void ov4_savetoautocadview() {
  OV4_TRACE();
  if (!g_pOV4) return;
  PickedCamera picked;
  if (!picked.ok) return;
  const AcDbObjectId camera = picked.id;
  CString name;
  bool isCurrent = false;
  // TRUE allows a name that does not exist yet, because here the view is written;
  // ov4_camerafromnamedview reads one and passes FALSE.
  if (!named_view(TRUE, name, isCurrent)) return;
  if (COvCamera().SaveToNamedView(camera, name)) acutPrintf(u"\n%s %s\n", LPCWSTR(OV4Text(10587)), LPCWSTR(name));
}

// Gives the walkabout camera the position of the picked one. If the drawing has no walkabout
// camera, one is woken first, and the user is then asked question 5660, where a yes adds a further
// camera at the picked position.
void ov4_setaswalkaboutcamera() {
  OV4_TRACE();
  if (!g_pOV4) return;
  PickedCamera picked;
  if (!picked.ok) return;
  const AcDbObjectId camera = picked.id;
  const bool interactive = IsInteractiveCommand() != FALSE;
  bool created = false;
  const AcDbObjectId walkabout = walkabout_camera_id();
  if (walkabout.isNull() || !walkabout.isValid()) {
    if (!g_pOV4->WakeUpWalkaboutCamera()) {
      if (interactive) {
        CWnd* frame = acedGetAcadFrame();
        g_pOV4->MessageBoxW(frame ? frame->GetSafeHwnd() : nullptr, 5661, 14, MB_ICONERROR);
      } else {
        print_framed(5661);
      }
      return;
    }
    created = true;
  }
  TempView temp;
  // Read before the question and written in the last step, so the answer yes or no does not change
  // what the walkabout camera receives.
  temp.view.SetFromCamera(camera);
  if (created) {
    bool yes = false;
    if (interactive) {
      CWnd* frame = acedGetAcadFrame();
      yes = g_pOV4->MessageBoxW(frame ? frame->GetSafeHwnd() : nullptr, 5660, 14, MB_ICONQUESTION | MB_YESNO) == IDYES;
    } else {
      acutPrintf(u"\n");
      int option = -1;
      // Leaving the typed prompt ends the whole command before the position is written, whereas a
      // No only skips the added camera.
      if (!OV4AskOption(5660, {1, 2}, option)) return;
      // The option is the index into the list {1, 2}, not the string number, so 0 is string 1.
      yes = option == 0;
    }
    if (yes) {
      // A second carrier, so that nothing done to the view while the camera is added can reach
      // temp, which is still needed below.
      TempView copy;
      copy.view.SetFromCamera(camera);
      AcDbObjectId added;
      COvCamera().AddCameraFromOvView(&copy.view, OV4Text(333), added, FALSE);
    }
  }
  CTempSwitchToModel model;
  temp.view.SetWalkaboutCameraToCurrentView();
}

// Two cameras take part: the picked one is the target and is overwritten, the one chosen by name
// is the source and is only read from.
void ov4_setfromexistingcamera() {
  OV4_TRACE();
  if (!g_pOV4) return;
  PickedCamera picked;
  if (!picked.ok) return;
  const AcDbObjectId target = picked.id;
  AcDbObjectId source;
  CString name;
  if (!camera_by_name(source, name)) return;
  TempView temp;
  temp.view.SetFromCamera(source);
  temp.view.SetCameraToCurrentView(target);
}

void ov4_getautocadview() {
  OV4_TRACE();
  COV4View* view = OV4CurrentView();
  if (!view) return;
  CTempSwitchToModel model;
  view->SetFromAcadView(nullptr);
  view->SetWalkaboutCameraToCurrentView();
}

void ov4_settonamedview() {
  OV4_TRACE();
  COV4View* view = OV4CurrentView();
  if (!view) return;
  CTempSwitchToModel model;
  CString name;
  {
    COV4ResourceOverride localized(true);
    COV4NamedViewsDLG dialog(FALSE, nullptr);
    if (dialog.DoModal() != IDOK) return;
    // Copied out here because the dialog ends with this block, together with the resource
    // override, before the view is changed.
    name = dialog.GetSelectedView();
  }
  view->SetFromAcadView(name);
  view->SetWalkaboutCameraToCurrentView();
}

void ov4_setautocadviewfromcamera() {
  OV4_TRACE();
  if (!g_pOV4) return;
  CTempSwitchToModel model;
  CTempDismissDockingPanels panels;
  if (!IsInteractiveCommand()) acutPrintf(u"\n");
  AcDbObjectId camera;
  CString name;
  if (!camera_by_name(camera, name)) return;
  // The camera is found whatever the letter case typed; the view follows it by its own name.
  ov4_OvCamera* entity = nullptr;
  // If the camera cannot be opened, the name stays as typed or chosen and is used in that form.
  if (acdbOpenObject(entity, camera, AcDb::kForRead) == Acad::eOk && entity) {
    name = camera_name(entity);
    entity->close();
  }
  COvCamera().SetAcadViewFromCamera(name);
}

void ov4_editcamera() {
  OV4_TRACE();
  if (!g_pOV4) return;
  PickedCamera picked;
  if (!picked.ok) return;
  const AcDbObjectId camera = picked.id;
  CWnd* frame = acedGetAcadFrame();
  // Other listeners hear of the change only when Edit returns nonzero.
  if (COvCamera().Edit(frame ? frame->GetSafeHwnd() : nullptr, camera)) OV4RaiseSettingsChanged();
}

namespace {

// The picked camera takes the drawing's view with a point picked as its eye or its target.
void pick_camera_point(bool eye) {
  if (!g_pOV4) return;
  CTempDismissDockingPanels panels;
  CTempSwitchToModel model;
  std::unique_ptr<CAcadGetParallelView> plan;
  if (!eye) {
    // Made for the target only, but owned by the function's scope, so the object lasts through the
    // pick and the write to the camera instead of ending with this block.
    plan = std::make_unique<CAcadGetParallelView>(TRUE);
    ov4_switchtomodel();
  }
  AcDbObjectId camera;
  if (!pick_camera(camera)) return;
  acutPrintf(u"\n");
  COV4ScriptingMgr prompt;
  prompt.SetPrompt(OV4Text(eye ? 70905 : 70906));
  ads_point picked = {0, 0, 0};
  if (!prompt.GetPoint(nullptr, picked)) return;
  ads_point world = {0, 0, 0};
  // The prompt returns user coordinates, while the eye and target are set in world coordinates.
  // With a user system shifted to (10, 0, 0) and parallel axes, a picked (2, 3, 0) becomes (12, 3,
  // 0). The false marks a point; as a displacement it would miss the shift.
  acdbUcs2Wcs(picked, world, false);
  // This is the current view itself and not a TempView, so the view keeps the new point as well as
  // the camera.
  if (COV4View* view = OV4CurrentView()) {
    if (eye) view->SetEyePoint(world[0], world[1], world[2]);
    else view->SetTarget(world[0], world[1], world[2]);
    view->SetCameraToCurrentView(camera);
  }
  OV4RaiseSettingsChanged();
}

}  // namespace

void ov4_pickcameraeye() {
  OV4_TRACE();
  pick_camera_point(true);
}

void ov4_pickcameratarget() {
  OV4_TRACE();
  pick_camera_point(false);
}

void ov4_parallelview() {
  OV4_TRACE();
  // The object's constructor and destructor do all the work; nothing runs between them.
  CAcadGetParallelView plan(FALSE);
}

void ov4_duplicatewalkaboutcamera() {
  OV4_TRACE();
  if (!g_pOV4) return;
  CAcadDocLock lock;
  if (lock.Failed()) return;
  const AcDbObjectId id = walkabout_camera_id();
  if (id.isNull() || !id.isValid()) return;
  ov4_OvCamera* camera = nullptr;
  if (acdbOpenObject(camera, id, AcDb::kForWrite) != Acad::eOk || !camera) return;
  // The clone belongs to no database yet, so until AddEntityToDwg succeeds this function owns it.
  auto* copy = ov4_OvCamera::cast(camera->clone());
  bool added = false;
  if (copy) {
    AcDbObjectId copyId;
    AcApDocument* doc = current();
    added = doc && doc->database() && AddEntityToDwg(copy, copyId);
    if (!added) {
      // A clone that was not added has to be deleted; an added one belongs to the drawing and may
      // only be closed. Setting the pointer to null keeps the close below away from a deleted
      // object.
      delete copy;
      copy = nullptr;
    }
  }
  if (added && IsInteractiveCommand()) {
    COV4ResourceOverride localized(true);
    COV4SaveDrawingLibAsDlg dialog(acedGetAcadFrame());
    dialog.HideOption();
    dialog.SetName(camera_name(camera));
    // Without the dialog, or when it is cancelled, the copy keeps the name it was cloned with.
    if (dialog.DoModal() == IDOK) copy->setName(dialog.GetName());
  }
  if (copy) copy->close();
  camera->close();
  g_pOV4->RegenerateCameraDisplay();
}

void ov4_walkaboutcameravisibility() {
  OV4_TRACE();
  if (!g_pOV4) return;
  if (!g_pOV4->IsWalkAboutCameraInDocument()) {
    g_pOV4->CreateWalkaboutCamera();
    // Creation is judged by asking the document again, not by a result of the call.
    if (!g_pOV4->IsWalkAboutCameraInDocument()) {
      acutPrintf(u"\nFailed to create walkabout camera!\n");
      return;
    }
  }
  CAcadDocLock lock;
  if (lock.Failed()) return;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(current(), TRUE);
  if (!storage) return;
  const AcDbObjectId id = storage->GetWalkaboutCameraId();
  storage->close();
  AcDbEntity* entity = nullptr;
  // Opened for read at first, because the prompt may end without a change; write access is
  // requested only when there is something to apply.
  if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk || !entity) {
    acutPrintf(u"\nFailed to open walkabout camera!\n");
    return;
  }
  // The exact class is compared, which makes the static_cast below valid and also turns away
  // classes derived from ov4_OvCamera.
  if (entity->isA() != ov4_OvCamera::desc()) {
    entity->close();
    return;
  }
  auto* camera = static_cast<ov4_OvCamera*>(entity);
  int visible = 1;
  bool apply = true;
  if (IsInteractiveCommand()) {
    visible = 1;  // the dialog form shows the camera
  } else {
    int current = 1;
    if (camera->Visible(current) != Acad::eOk) current = 1;
    COV4ScriptingMgr prompt;
    for (int option : {30, 31, 32}) prompt.AddOption(OV4Text(option), OV4Text(option, true));
    CString question, list, text;
    question.Format(u"\n%s%s", LPCWSTR(OV4Text(current ? 70911 : 70910)), LPCWSTR(OV4Text(33)));
    prompt.GetOptionList(list);
    text.Format(u"%s %s: ", LPCWSTR(question), LPCWSTR(list));
    prompt.SetPrompt(text);
    int option = -1;
    apply = prompt.GetOption(option) != FALSE && option >= 0 && option <= 2;
    // The option is the position in the list above: 0 shows, 1 hides and 2 toggles. With a camera
    // now visible, option 2 gives 0; with a hidden one it gives 1.
    if (apply) visible = option == 0 ? 1 : option == 1 ? 0 : (current ? 0 : 1);
  }
  if (apply) {
    if (camera->upgradeOpen() != Acad::eOk) acutPrintf(u"\nFailed to open walkabout camera for write!\n");
    else camera->setVisible(visible);
  }
  camera->close();
  OV4RaiseSettingsChanged();
}

namespace {

// Called by ScanAcadDocument for an entity id, with the address of the id to keep in data. It
// returns TRUE on each path, also for entities that cannot be opened or are no cameras.
BOOL RemoveStrayWalkaboutCamera(AcDbObjectId id, DWORD_PTR data) {
  const AcDbObjectId& walkabout = *reinterpret_cast<const AcDbObjectId*>(data);
  if (id == walkabout) return TRUE;
  AcDbEntity* entity = nullptr;
  if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk || !entity) return TRUE;
  if (ov4_OvCamera* camera = ov4_OvCamera::cast(entity)) {
    // Starts at 0, so a camera whose flag cannot be read is left alone.
    int flagged = 0;
    camera->IsCurrentWalkaboutCamera(flagged);
    if (flagged && camera->upgradeOpen() == Acad::eOk) {
      // Cleared before the erasure, since an erased entity can be brought back with erase(false)
      // and would then return still flagged.
      camera->setIsCurrentWalkaboutCamera(0);
      camera->erase();
      Sleep(0);
    }
  }
  // An erased entity has to be closed like any other; the erasure takes effect with the close.
  entity->close();
  return TRUE;
}

}  // namespace

void ov4_removestraywalkaboutcameras() {
  OV4_TRACE();
  if (!g_pOV4) return;
  const AcDbObjectId walkabout = walkabout_camera_id();
  AcDbObjectId stoppedAt;
  // The callback reads the id through this address, so the local variable has to outlive the scan.
  ScanAcadDocument(current(), RemoveStrayWalkaboutCamera, reinterpret_cast<DWORD_PTR>(&walkabout), stoppedAt);
}

void ov4_CreateCameraFromNamedView() {
  OV4_TRACE();
  if (!g_pOV4) return;
  COV4ResourceOverride localized(true);
  COV4NamedViewsDLG dialog(FALSE, nullptr);
  dialog.SetMode(1);
  if (dialog.DoModal() != IDOK) return;
  const CString currentView = OV4Text(10604);
  CNKTString name;
  // The dialog object outlives DoModal, so its checked rows can still be walked here; each one
  // gives a camera of its own.
  for (BOOL more = dialog.GetFirstCheckedView(name); more; more = dialog.GetNextCheckedView(name)) {
    const bool isCurrent = CString(name.Wide()).CompareNoCase(currentView) == 0;
    COvCamera().AddCameraFromAcadNamedView(isCurrent ? nullptr : name.Wide());
  }
}

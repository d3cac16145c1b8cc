// The camera manager: the drawing's cameras under their camera zones.
#include <browser2/OV4CameraManager.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4ObjectZoneEditDlg.h>
#include <browser2/OvCamera.h>
#include <browser2/Utility.h>

#include "acdocman.h"
#include "ov4_OvCamera.h"

#include <cstdlib>
#include <iterator>
#include <string>

namespace {

// The context-menu items the camera manager adds.
constexpr int kNewFromView = 110;
// Each of these ids is used in three places: GetCustomContextMenuItems adds the item,
// OnEnableDisableControls greys or enables it, and the message map routes it. A new item needs all
// three.
constexpr int kSetFromNamedView = 111;
constexpr int kSaveToNamedView = 112;
constexpr int kSetAsWalkabout = 115;
constexpr int kSetFromCamera = 116;
constexpr int kEditWalkabout = 118;
constexpr int kSetCurrent = 315;

// The handlers of the camera commands in the command table.
constexpr int kSaveToAutocadViewCommand = 90057;
constexpr int kSetAsWalkaboutCommand = 90058;
constexpr int kSetFromExistingCameraCommand = 90059;
constexpr int kSetToNamedViewCommand = 90061;
constexpr int kEditCameraCommand = 90079;

// Compares the exact class and accepts null, so a true result is what makes the static_casts to
// ov4_OvCamera below valid.
bool IsCamera(const AcDbObject* object) { return object && object->isA() == ov4_OvCamera::desc(); }

// Judges the row by its type and id alone. The object is not opened, so it may still turn out to
// be erased or unreadable later.
bool IsCameraData(const COV4ObjectTreeData* data) {
  return data && !data->m_id.isNull() && data->m_id.isValid() && data->m_type == OV4_TREE_OBJECT;
}

COV4Docker* MakeManager(AcApDocument* doc) { return new COV4CameraManager(doc); }

// The returned enumeration stays the property of the manager, so a caller must neither delete it
// nor keep it longer than the manager.
IOV4CameraEnumeration* CamerasOf(AcApDocument* doc) {
  COV4CameraManager* m = OV4CameraManagerForDrawing(doc);
  return m ? m->Enumeration() : nullptr;
}

// The manager's listing as the document storage walks it: the name and id of each listed camera.
class CameraEnumeration : public IOV4CameraEnumeration {
 public:
  // The pointer is not owned. The manager holds this object in m_enumeration, so the two end
  // together.
  explicit CameraEnumeration(COV4CameraManager* m) : m_(m) {}
  void ResetObjectCounter() override { m_->ResetObjectCounter(); }
  bool GetNextObject(std::u16string& name, AcDbObjectId& id) override {
    WCHAR camera[OV4_TREE_TEXT_CHARS] = {}, zone[OV4_TREE_TEXT_CHARS] = {};
    int image = 0;
    COV4ObjectTreeData* data = nullptr;
    while (m_->GetNextObject(camera, zone, &image, &data)) {
      if (!data) continue;
      name = camera;
      id = data->m_id;
      // GetNextObject allocates the row data for its caller; once name and id are copied, it is
      // released here.
      delete data;
      return true;
    }
    return false;
  }

 private:
  COV4CameraManager* m_;
};

// Every listed camera of the manager: its id.
template <class Visit>
void ForEachCamera(COV4CameraManager* m, Visit visit) {
  // The manager has a single cursor, m_objectPosition, which this loop shares with
  // CameraEnumeration. Walks therefore cannot be nested: a visit that called GetIdFromCameraName
  // would restart and move the walk around it.
  WCHAR name[OV4_TREE_TEXT_CHARS], zone[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  m->ResetObjectCounter();
  for (;;) {
    name[0] = zone[0] = 0;
    data = nullptr;
    if (!m->GetNextObject(name, zone, &image, &data)) break;
    if (!data) continue;
    // Id and name are copied before the data is deleted. The camera is already closed again by
    // then, so a visit can open it in any mode.
    const AcDbObjectId id = data->m_id;
    const std::u16string camera = name;
    delete data;
    // A visit returns true to go on and false to stop, so a camera that fails to open should
    // return true, or the rest of the list is missed.
    if (!visit(id, camera)) break;
  }
}

void FlushGraphics() {
  if (AcTransactionManager* transactions = ov4_GetCurrentTransactionManager()) transactions->flushGraphics();
}

}  // namespace

// The lambda makes a new zones object for each call; GetNextObject uses one for a single lookup
// and drops it again.
const OV4ZoneKindRow kOV4CameraZoneRow = {OV4ZoneKind::Camera, [] { return std::unique_ptr<COV4ObjectZones>(new COV4CameraZones); },
                                          &COV4::AddMainCameraZone, false, false, 1, 3, false};

// The enumeration receives this while the manager is still under construction. That works because
// its constructor only stores the pointer.
COV4CameraManager::COV4CameraManager(AcApDocument* doc)
    : COV4SingleEditZoneManager(doc, kOV4CameraZoneRow), m_enumeration(std::make_unique<CameraEnumeration>(this)) {}

COV4CameraManager::~COV4CameraManager() = default;

// Installs the factory and the source of the camera listing. The number 6 must agree with the
// lookups in OV4CameraManagerForDrawing and with the commands that search for or rebuild this
// manager.
void COV4CameraManager::RegisterManagerKind() {
  COV4DockerManager::RegisterManagerKind(6, &MakeManager);
  OV4SetCameraManagerSource(&CamerasOf);
}

IOV4CameraEnumeration* COV4CameraManager::Enumeration() { return m_enumeration.get(); }

void COV4CameraManager::ShowHelp() { ShowHelpTopic(u"Managers/idh_manager_cameras"); }

BOOL COV4CameraManager::IsObjectThisType(const AcDbObject* object) { return IsCamera(object); }

// ---- Listing ------------------------------------------------------------------------------------

BOOL COV4CameraManager::GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) {
  // Moves the cursor on until it meets a camera that may be listed, passing over ids that fail to
  // open, other classes, internally disabled cameras and cameras inside blocks. If the cursor is
  // at 0 and only the third id qualifies, that camera is returned and the cursor is left at 3.
  // FALSE means the end of the list, with data set to null.
  if (data) *data = nullptr;
  if (image) *image = 1;
  while (m_objectPosition >= 0 && m_objectPosition < int(m_objects.size())) {
    // The cursor advances before any test, so an id that is skipped cannot be visited again in the
    // same walk.
    const AcDbObjectId id = m_objects[size_t(m_objectPosition++)];
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead) != Acad::eOk) continue;
    bool listed = false;
    if (IsCamera(o)) {
      auto* camera = static_cast<ov4_OvCamera*>(o);
      int disabled = 0;
      // With the 0 set above, a camera whose state cannot be read counts as enabled and is listed.
      camera->InternallyDisabled(disabled);
      if (!disabled && !IsObjectInBlock(o)) {
        WCHAR* text = nullptr;
        camera->Name(text);  // a copy, freed here
        OV4CopyTreeText(name, text);
        free(text);
        WCHAR zoneName[OV4_ZONE_NAME_CHARS] = {};
        m_row.makeZones()->GetZone(id, zoneName);
        OV4CopyTreeText(zone, zoneName);
        if (image) *image = 2;
        // Ownership passes to the caller, which deletes the data or keeps it with a row.
        if (data) *data = new COV4ObjectTreeData(id, zoneName, OV4_TREE_OBJECT);
        listed = true;
      }
    }
    // Closed before the return, so the caller can open the same camera for write.
    o->close();
    if (listed) return TRUE;
  }
  return FALSE;
}

BOOL COV4CameraManager::GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) {
  // The accepted range 0 to 4 matches the five columns of GetColumnInfo; a new column has to be
  // added in both places.
  if (!data || column < 0 || column > 4) return FALSE;
  AcDbObject* o = nullptr;
  if (acdbOpenAcDbObject(o, data->m_id, AcDb::kForRead) != Acad::eOk) return FALSE;
  if (!IsCamera(o)) {
    o->close();
    return FALSE;
  }
  auto* camera = static_cast<ov4_OvCamera*>(o);
  CString value;
  int flag = 0;
  switch (column) {
    case 0: {
      WCHAR* name = nullptr;
      camera->Name(name);
      // The text is copied into value before the name is freed, and a null name becomes an empty
      // cell.
      value = name ? name : u"";
      free(name);
      break;
    }
    case 1: value.Format(u"%.2f", camera->AngleToLens()); break;
    case 2: {
      double angle = 0;
      camera->angle(angle);
      // The d after the number is literal text, so an angle of 45 is shown as 45.00d.
      value.Format(u"%.2fd", angle);
      break;
    }
    case 3:
      camera->override(flag);
      value = Text(flag ? 1 : 2);
      break;
    // The range check at the top leaves only column 4 for this case.
    default: {
      int code = 0;
      camera->EnvironmentOverride(flag);
      camera->EnvironmentCode(code);
      CString environment;
      AcDbObjectId found;
      // An environment code that matches none of the drawing's environments shows as no override.
      CAcadDocSwitch use(GetAcadDocument());
      value = flag && GetEnvironmentStorageName(code, environment, found) ? environment : Text(2);
      break;
    }
  }
  o->close();
  OV4CopyTreeText(text, value);
  return TRUE;
}

int COV4CameraManager::GetObjectString(int index) {
  constexpr int kStrings[] = {10550, 380, 381, 10582, 10583, 0};
  // The closing 0 of the table equals the result for an index out of range, so index 5 and index 6
  // both give 0.
  return index >= 0 && index < int(std::size(kStrings)) ? kStrings[index] : 0;
}

BOOL COV4CameraManager::GetColumnInfo(int column, WCHAR* title, int* width) {
  return ColumnInfo({{10570, 140}, {10571, 40}, {10572, 40}, {10573, 30}, {10574, 100}}, column, title, width);
}

BOOL COV4CameraManager::CreateImageList() { return MakeImageList({103, 180, 117, 249}); }

CString COV4CameraManager::GetButtonCaption(int commandId, int* iconId, BOOL forButton) {
  return ButtonCaption({{IDC_OBJECT_NEW, u"NEWCAMERA", 150, 10560},
                        {IDC_OBJECT_DELETE, u"REMOVECAMERA", 163, 10561},
                        {IDC_OBJECT_PROPS, u"CAMERAPROPS", 230, 10562},
                        {IDC_OBJECTZONE_DELETE, u"REMOVEZONE", 177, 364},
                        {IDC_OBJECTZONE_NEW, u"NEWZONE", 156, 363}},
                       commandId, iconId, forButton);
}

// The first camera in list order whose name matches, ignoring case, ends the walk. A null id means
// that none matched.
AcDbObjectId COV4CameraManager::GetIdFromCameraName(const WCHAR* name) {
  AcDbObjectId found;
  const CString wanted = name ? name : u"";
  ForEachCamera(this, [&](AcDbObjectId id, const std::u16string& camera) {
    if (wanted.CompareNoCase(camera.c_str()) != 0) return true;
    found = id;
    return false;
  });
  return found;
}

// ---- The tree -----------------------------------------------------------------------------------

AcDbObjectId COV4CameraManager::StoredCamera(bool walkabout) {
  // Asks for the storage of the manager's own drawing, which need not be the current one. Without
  // the plug-in or a storage the result is a null id, so callers test for null before using it.
  COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(GetAcadDocument(), FALSE) : nullptr;
  if (!storage) return AcDbObjectId();
  const AcDbObjectId id = walkabout ? storage->GetWalkaboutCameraId() : storage->GetCurrentCameraId();
  storage->close();
  return id;
}

void COV4CameraManager::UpdateTreeItem(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return;
  if (data->m_type == OV4_TREE_ZONE) {
    // Zone rows are left to the base class; the bold state below concerns camera rows.
    COV4SingleEditZoneManager::UpdateTreeItem(item);
    return;
  }
  if (data->m_type != OV4_TREE_OBJECT) return;
  // The null test keeps a row without an id from matching a storage that has no current camera and
  // turning bold.
  const bool current = !data->m_id.isNull() && data->m_id == StoredCamera(false);
  // One argument sets and the other clears, and TLIS_BOLD goes into exactly one of them. The
  // camera that was current before thus loses its bold text when its row is updated.
  item->SetState(current ? TLIS_BOLD : 0, current ? 0 : TLIS_BOLD);
}

int COV4CameraManager::RenameItem(CTreeListItem*) {
  if (g_pOV4 && g_pOV4->GetEventSinkManager()) g_pOV4->GetEventSinkManager()->OnRaytraceSettingsChanged(GetAcadDocument());
  return 0;
}

BOOL COV4CameraManager::NewObject(CTreeListItem*) {
  // The underscore asks for the command's global name in a localised AutoCAD, the dot for the
  // built-in definition even if the name was redefined, and the trailing space ends the input as
  // Enter would.
  SendCommandToAcad(u"_.OV4_Camera ");
  return TRUE;
}

void COV4CameraManager::ShowCameraProperties(COV4ObjectTreeData* data) {
  if (data) RunCommandOnObjects(kEditCameraCommand, {data->m_id});
}

// A camera zone is edited by name and on state only. The dimmer is read because GetZoneData
// delivers it, but the dialog and SetZoneData both receive a fixed 1.0.
void COV4CameraManager::ShowZoneProperties(COV4ObjectTreeData* data) {
  double dimmer = 1.0;
  int on = 1;
  if (!GetZoneData(data, &dimmer, &on)) return;
  COV4ResourceOverride localized(true);
  COV4ObjectZoneEditDlg dialog(this, data->m_name, 1.0, on, this);
  dialog.SetAllowEnable(FALSE);
  if (dialog.DoModal() != IDOK) return;
  const CString zone = dialog.m_strName;
  // SetZoneData gets the old name inside data and the new one as its argument, so the row may take
  // the new name only afterwards, and only if the change succeeded.
  if (SetZoneData(data, zone, 1.0, dialog.m_bOn)) data->m_name = zone;
}

// ---- Context menu and buttons -------------------------------------------------------------------

void COV4CameraManager::GetCustomContextMenuItems(CMenu* menu) {
  if (!menu || !menu->GetSafeHmenu()) return;
  const HMENU m = menu->GetSafeHmenu();
  // Positions count from zero: this item goes below the menu's first entry and the next one
  // directly under it, while the others follow a separator at the end.
  InsertMenuW(m, 1, MF_BYPOSITION | MF_STRING, kNewFromView, Text(10567));
  InsertMenuW(m, 2, MF_BYPOSITION | MF_STRING, kEditWalkabout, Text(10576));
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  const std::pair<int, int> appended[] = {{kSetFromNamedView, 10565}, {kSaveToNamedView, 10566},
                                          {kSetAsWalkabout, 10568},   {kSetFromCamera, 10569},
                                          {kSetCurrent, 10575}};
  for (const auto& [id, text] : appended) AppendMenuW(m, MF_STRING, UINT_PTR(id), Text(text));
}

void COV4CameraManager::OnEnableDisableControls(COV4ObjectTreeData* data) {
  const bool camera = data && data->m_type == OV4_TREE_OBJECT;
  const bool walkabout = camera && COvCamera().IsWalkaboutCamera(data->m_id) != 0;
  const bool single = CountSelectedItems() == 1;
  // The button is only switched off here, for the walkabout camera; in other cases it keeps the
  // state it already had.
  if (walkabout)
    if (CWnd* button = GetDlgItem(IDC_OBJECT_DELETE)) button->EnableWindow(FALSE);
  const HMENU menu = ContextMenu();
  if (!menu) return;
  // With only the walkabout camera selected, editing it and making it current are enabled, while
  // setting it as walkabout camera is grey. With two cameras selected, making one current is grey
  // too, since that needs a single row.
  const std::pair<int, bool> states[] = {{kNewFromView, true},           {kEditWalkabout, walkabout},
                                         {kSetFromNamedView, camera},    {kSaveToNamedView, camera},
                                         {kSetFromCamera, camera},       {kSetAsWalkabout, camera && !walkabout},
                                         {kSetCurrent, camera && single}};
  for (const auto& [id, on] : states) EnableMenuItem(menu, UINT(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

AcDbObjectId COV4CameraManager::FirstSelectedCamera() {
  // Without a window the tree has no selection to ask for.
  if (!m_tree.m_hWnd) return AcDbObjectId();
  POSITION pos = m_tree.GetFirstSelectedItemPosition();
  COV4ObjectTreeData* data = pos ? ItemData(m_tree.GetNextSelectedItem(pos)) : nullptr;
  // Only the first selected row is examined. If that is a zone, the result is null even when a
  // camera is selected further down.
  return IsCameraData(data) ? data->m_id : AcDbObjectId();
}

void COV4CameraManager::RunOnFirstSelectedCamera(int commandId) {
  const AcDbObjectId id = FirstSelectedCamera();
  // With no camera selected, no command is started at all.
  if (!id.isNull()) RunCommandOnObjects(commandId, {id});
}

void COV4CameraManager::OnNewCameraFromView() { SendCommandToAcad(u"_.ov4_CreateCameraFromNamedView "); }

void COV4CameraManager::OnSetFromNamedView() {
  CAcadDocLock lock;
  if (!lock.Failed()) RunOnFirstSelectedCamera(kSetToNamedViewCommand);
}

void COV4CameraManager::OnSaveToNamedView() { RunOnFirstSelectedCamera(kSaveToAutocadViewCommand); }
void COV4CameraManager::OnSetAsWalkabout() { RunOnFirstSelectedCamera(kSetAsWalkaboutCommand); }
void COV4CameraManager::OnSetFromCamera() { RunOnFirstSelectedCamera(kSetFromExistingCameraCommand); }

void COV4CameraManager::OnEditWalkaboutCamera() {
  const AcDbObjectId walkabout = StoredCamera(true);
  if (!walkabout.isNull()) RunCommandOnObjects(kEditCameraCommand, {walkabout});
}

void COV4CameraManager::OnSetCurrentCamera() {
  const AcDbObjectId id = FirstSelectedCamera();
  AcApDocument* drawing = curDoc();
  if (id.isNull() || !g_pOV4 || !drawing) return;
  {
    // The lock has its own block so that the drawing is unlocked again before the list is marked
    // and the event sinks are called.
    CAcadDocLock lock(drawing);
    if (lock.Failed()) return;
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
    if (!storage) return;
    // Write access is requested only for the change itself, and the storage is closed below
    // whether or not it was granted.
    if (storage->upgradeOpen() == Acad::eOk) storage->SetCurrentCameraId(id);
    storage->close();
  }
  SetDirtyFlag(1, TRUE, FALSE);
  if (COV4EventSinkManager* sinks = g_pOV4->GetEventSinkManager()) sinks->OnRaytraceSettingsChanged(drawing);
}

void COV4CameraManager::RevertToWalkaboutIfNecessary(AcDbObjectId camera) {
  // The manager's own drawing: the erased camera need not be in the current one.
  AcApDocument* drawing = GetAcadDocument();
  if (!g_pOV4 || !drawing) return;
  CAcadDocLock lock(drawing);
  if (lock.Failed()) return;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  if (!storage) return;
  // The storage is upgraded only when the erased camera was the current one, so erasing any other
  // camera leaves it unmodified.
  if (storage->GetCurrentCameraId() == camera && storage->upgradeOpen() == Acad::eOk)
    storage->SetCurrentCameraId(storage->GetWalkaboutCameraId());
  storage->close();
}

// ---- Drawing events -----------------------------------------------------------------------------

void COV4CameraManager::OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) {
  // UpdateCameraSelection writes to cameras itself, and without the flag those writes would come
  // back here as changes to the drawing.
  if (m_bSelectionSync || !IsCamera(object)) return;
  // Moving in the walkabout view changes the camera again and again; those changes are not passed
  // on to the list.
  if (g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag()) return;
  if (IsObjectInBlock(const_cast<AcDbObject*>(object))) return;
  COV4SingleEditZoneManager::OnDatabaseChanged(db, object);
}

void COV4CameraManager::OnObjectDeleted(const AcDbDatabase*, const AcDbObject* object, int erased) {
  if (!IsCamera(object)) return;
  const AcDbObjectId id = object->objectId();
  // A zero means that an erasure was taken back, for example by undo. The camera returns to the
  // records, but it is not made the current one again.
  if (erased) {
    RevertToWalkaboutIfNecessary(id);
    RemoveObjectRecord(id);
  } else {
    AddObjectRecord(id);
  }
  SetDirtyFlag(1, TRUE, FALSE);
}

void COV4CameraManager::OnRaytraceSettingsChanged(AcApDocument*) { SetDirtyFlag(1, TRUE, FALSE); }

void COV4CameraManager::OnPickfirstModified() { MirrorPickfirst(0); }

void COV4CameraManager::UpdateCameraSelection() {
  // Stays set for the whole walk and the flush after it, because OnDatabaseChanged tests it.
  m_bSelectionSync = true;
  COV4ObjectCollection selection;
  selection.FromPickfirst(TRUE);
  ForEachCamera(this, [&](AcDbObjectId id, const std::u16string&) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead) != Acad::eOk) return true;
    if (IsCamera(o)) {
      auto* camera = static_cast<ov4_OvCamera*>(o);
      const int wanted = selection.Contains(id) ? 1 : 0;
      // Both sides are reduced to true or false before they are compared, so any nonzero value
      // counts as selected. Cameras already in the wanted state are neither locked nor opened for
      // write.
      if ((camera->Selected() != 0) != (wanted != 0)) {
        CAcadDocLock lock;
        if (!lock.Failed() && o->upgradeOpen() == Acad::eOk) {
          camera->SetSelected(wanted);
          // Marks the camera for redrawing; the flush after the walk then brings all the changes
          // to the screen together.
          camera->recordGraphicsModified(true);
        }
      }
    }
    o->close();
    return true;
  });
  FlushGraphics();
  m_bSelectionSync = false;
}

// ---- Cameras hidden while zooming ---------------------------------------------------------------

void COV4CameraManager::SetCamerasDormant(BOOL dormant) {
  CAcadDocLock lock;
  if (lock.Failed()) return;
  // Works through the listing, so internally disabled cameras and those inside blocks are not
  // touched.
  ForEachCamera(this, [&](AcDbObjectId id, const std::u16string&) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, id, AcDb::kForRead) != Acad::eOk) return true;
    // A camera that cannot be upgraded to write keeps its state, and the walk goes on to the next.
    if (IsCamera(o) && o->upgradeOpen() == Acad::eOk) {
      auto* camera = static_cast<ov4_OvCamera*>(o);
      camera->SetDormant(dormant ? 1 : 0);
      camera->recordGraphicsModified(true);
    }
    o->close();
    return true;
  });
  FlushGraphics();
}

void COV4CameraManager::OnCommandWillStart(const WCHAR* command) {
  // The whole name has to match, in any letter case; a longer name that merely contains zoom does
  // not count.
  if (CString(command ? command : u"").CompareNoCase(u"zoom") != 0) return;
  // Records that the cameras were put to sleep, which is the only thing OnCommandEnded looks at
  // before it wakes them.
  m_bZoom = true;
  SetCamerasDormant(TRUE);
}

// The command's name is not examined. The flag alone decides, which is why OnLazyTimer can call
// this with null.
void COV4CameraManager::OnCommandEnded(const WCHAR*) {
  if (!m_bZoom) return;
  SetCamerasDormant(FALSE);
  m_bZoom = false;
}

void COV4CameraManager::OnLazyTimer() {
  // A zoom ended by Escape raises no end of command; the timer runs only while no command is
  // active, so the cameras are woken here.
  if (m_bZoom) OnCommandEnded(nullptr);
  COV4SingleEditZoneManager::OnLazyTimer();
}

// The ids must be the ones given to the menu items; messages not listed here go on to the base
// class.
BEGIN_MESSAGE_MAP(COV4CameraManager, COV4SingleEditZoneManager)
  ON_COMMAND(kNewFromView, OnNewCameraFromView)
  ON_COMMAND(kSetFromNamedView, OnSetFromNamedView)
  ON_COMMAND(kSaveToNamedView, OnSaveToNamedView)
  ON_COMMAND(kSetAsWalkabout, OnSetAsWalkabout)
  ON_COMMAND(kSetFromCamera, OnSetFromCamera)
  ON_COMMAND(kSetCurrent, OnSetCurrentCamera)
  ON_COMMAND(kEditWalkabout, OnEditWalkaboutCamera)
END_MESSAGE_MAP()

COV4CameraManager* OV4CameraManagerForDrawing(AcApDocument* drawing) {
  COV4DockerManager* docker = drawing ? OV4GetDockerManager() : nullptr;
  // Null comes back for a null drawing, without a docker manager, or when the docker registered
  // under kind 6 is of another class, so callers test the result before use.
  return docker ? dynamic_cast<COV4CameraManager*>(docker->GetDockerForDocument(6, drawing, true)) : nullptr;
}

// The panel, layout, insertion, tag, object-page, dialog, content-check and transport commands,
// with the guards and services they share.
#include <browser2/OV4ObjectCommandServices.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ClippingPlane.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4FloorElevationsDLG.h>
#include <browser2/OV4ModelScaleDLG.h>
#include <browser2/OV4ObjectPropertiesDlg.h>
#include <browser2/OV4PaletteCallbacks.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OvCamera.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <aced.h>
#include <dbmain.h>
#include <nkt/registry.h>
#include <ov4acobjects/panorama.h>
#include <ov4_OvCamera.h>
#include <rxmfcapi.h>
#include <win32/text.h>

#include <string>

namespace {


// Runs the commands for panels, tags, insertion, object pages, dialogs and zip transport. Most are
// thin: they set up scoped guards (panels dismissed, model layout current, drawing locked), find
// the current drawing's scene or manager through g_pOV4, and hand the work to a helper class.
// Property sheets, dialogs, material assignment and zip writing go through the g_services table,
// whose entries can be replaced one by one. Locals are destroyed in reverse order, so the order in
// which a command declares its guards decides the order in which the host's state is put back.
void assign_material_by_object(BOOL commandLine) { AssignMaterialByObject(commandLine != FALSE); }
BOOL zipable_content(COV4ContentUsage* usage) { return usage && usage->IsZipableContent() ? TRUE : FALSE; }
BOOL write_zip_file(COV4ContentUsage* usage, const WCHAR* path) { return usage && usage->WriteZipFile(path) ? TRUE : FALSE; }
// Filled by position, so these functions must stay in the order in which OV4ObjectCommandServices
// declares its members.
constexpr OV4ObjectCommandServices kStanding = {OV4RunObjectPropertiesSheet, OV4RunFloorElevationsDialog,
                                                OV4RunModelScaleDialog,      assign_material_by_object,
                                                zipable_content,             write_zip_file};
// Starts as a copy of kStanding. Commands call through it without a null test, which holds because
// OV4SetObjectCommandServices skips null entries.
OV4ObjectCommandServices g_services = kStanding;

// Counts the CTempDismissDockingPanels objects alive. Only the step from 0 to 1 may dismiss panels
// and only the step back to 0 may restore them.
int g_dismissNesting = 0;

COV4DockerManager* dockers() { return g_pOV4 ? g_pOV4->GetDockerManager() : nullptr; }
AcApDocument* current() { return acDocManagerPtr()->curDocument(); }
// Null without the plug-in object, its toolkit or a current drawing.
COV4Doc* current_scene() {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  AcApDocument* doc = current();
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}

// The kind numbers are shared with current_zone: 3, 4, 5 and 7 open the light, plant, RPC and
// clipping plane panels here and pick the matching manager lists there.
void open_panel(int kind) {
  if (COV4DockerManager* manager = dockers()) manager->OpenDocker(kind, FALSE);
}

// The current zone of the current drawing's manager of the kind; empty without one.
std::u16string current_zone(int kind) {
  // GetCurrentZone is told no size and copies with OV4_TREE_TEXT_CHARS as its limit, so this
  // buffer must not be shorter than that. Zeroing it gives the empty result when no manager is
  // found.
  WCHAR zone[256] = {};
  COV4DockerManager* manager = dockers();
  COV4ObjectManagerList* list = manager ? manager->GetObjectManagerList(kind) : nullptr;
  AcApDocument* doc = current();
  // GetRecordForDocument makes a manager when the drawing has none yet. Such a manager has no
  // tree, so GetCurrentZone then answers with the default zone name rather than nothing.
  if (COV4ObjectManager* objects = list && doc ? list->GetRecordForDocument(doc) : nullptr) objects->GetCurrentZone(zone);
  return zone;
}

// The active layout is the model layout (names compared without regard to case).
bool on_model_layout() {
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return false;
  const WCHAR* active = layouts->findActiveLayout(true);
  return active && u16icmp(active, GetModelSpaceLayoutName()) == 0;
}

// The parent of the insertion dialogs: the parent of the host's drawing view.
CWnd* insertion_parent() {
  CWnd* view = acedGetAcadDwgView();
  CWnd* parent = view ? view->GetParent() : nullptr;
  return parent ? parent : acedGetAcadFrame();
}

// TRUE when the command was not started interactively. The helpers take it as an argument to
// choose their way of asking.
BOOL command_line() { return IsInteractiveCommand() ? FALSE : TRUE; }

}  // namespace

const OV4ObjectCommandServices& OV4ObjectServices() { return g_services; }

// Each call starts again from the standing functions, so replacements from an earlier call are
// lost unless given again. Null resets the whole table, and a null member keeps its standing
// function. The pointers are copied, so the caller's struct may go away afterwards.
void OV4SetObjectCommandServices(const OV4ObjectCommandServices* services) {
  g_services = kStanding;
  if (!services) return;
  if (services->objectPropertiesSheet) g_services.objectPropertiesSheet = services->objectPropertiesSheet;
  if (services->floorElevationsDialog) g_services.floorElevationsDialog = services->floorElevationsDialog;
  if (services->modelScaleDialog) g_services.modelScaleDialog = services->modelScaleDialog;
  if (services->assignMaterialByObject) g_services.assignMaterialByObject = services->assignMaterialByObject;
  if (services->isZipableContent) g_services.isZipableContent = services->isZipableContent;
  if (services->writeZipFile) g_services.writeZipFile = services->writeZipFile;
}

// ---- Guards ----

CTempDismissDockingPanels::CTempDismissDockingPanels() {
  // The count goes up for inner guards too, because each destructor takes one off.
  if (g_dismissNesting++ != 0) return;
  // With something already selected the panels stay up, and m_bDismissed is not set, so this guard
  // claims no dismissal.
  if (COV4ObjectCollection().ImpliedSelectionCount() >= 1) return;
  if (COV4DockerManager* manager = dockers()) {
    manager->DismissFloatingDockingPanels(TRUE);
    m_bDismissed = TRUE;
  }
}

// Restores only when the last guard goes and it was the one that dismissed. With two nested guards
// the count runs 1, 2, then 1 when the inner one ends (nothing happens) and 0 when the outer one
// ends (panels return).
CTempDismissDockingPanels::~CTempDismissDockingPanels() {
  const bool outermost = --g_dismissNesting == 0;
  if (outermost && m_bDismissed)
    if (COV4DockerManager* manager = dockers()) manager->RestoreDismissedDockingPanels(TRUE);
}

int CTempDismissDockingPanels::NestingCount() { return g_dismissNesting; }

// TRUE only when the sheet was closed with OK; a cancelled pick, an empty selection and a
// cancelled sheet all give FALSE.
BOOL ShowObjectPropertiesForSelection(int page) {
  OV4_TRACE();
  ov4_switchtomodel();
  COV4ObjectCollection selection;
  // The test uses a temporary collection, so the one filled below is still empty when the picking
  // starts.
  const BOOL preselected = COV4ObjectCollection().FromPickfirst(FALSE);
  // Pages 3 and 4 work on a single object, the other pages on a set.
  const BOOL picked = page == 3 || page == 4 ? selection.SelectOne(preselected) : selection.Select(preselected);
  if (!picked || selection.Count() < 1) return FALSE;
  std::vector<AcDbObjectId> objects;
  for (int i = 0; i < selection.Count(); ++i) objects.push_back(selection.GetAt(i));
  // Put in force only after the picking and held until the return, so it covers the whole life of
  // the sheet.
  COV4ResourceOverride localized(true);
  return g_services.objectPropertiesSheet(objects, page, acedGetAcadFrame()) == IDOK ? TRUE : FALSE;
}

// Walks the model space of the working database and runs FixSickCamera on each camera it can open
// for write. A failed lock or an active paper layout ends it with nothing changed. Each level that
// opens an object closes it again at the same level, so an early failure leaves nothing open.
void RepairModelSpaceCameras() {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed() || !on_model_layout()) return;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
  AcDbObjectId spaceId;
  AcDbBlockTableRecord* space = nullptr;
  if (table->getAt(u"*Model_Space", spaceId) == Acad::eOk && acdbOpenObject(space, spaceId, AcDb::kForRead) == Acad::eOk) {
    AcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it, true, true) == Acad::eOk) {
      for (; !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        // The loop still steps on continue, so an entity that cannot be opened is passed over
        // rather than tried again.
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
        if (ov4_OvCamera* camera = ov4_OvCamera::cast(entity)) {
          // Entities are opened for read and only cameras are upgraded, so other objects are never
          // opened for write. A refused upgrade leaves the camera as it is, and it is still closed
          // below.
          if (camera->upgradeOpen() == Acad::eOk) {
            camera->FixSickCamera();
            camera->recordGraphicsModified(true);
          }
        }
        entity->close();
      }
      delete it;
    }
    space->close();
  }
  table->close();
  // The repaired cameras are drawn at once.
  if (AcTransactionManager* transactions = ov4_GetCurrentTransactionManager()) transactions->flushGraphics();
}

// ---- Panels ----

void ov4_ov4_contentbrowser() { OV4_TRACE(); open_panel(0); }
void ov4_ov4_materialbrowser() { OV4_TRACE(); open_panel(1); }
void ov4_ov4_environmentbrowser() { OV4_TRACE(); open_panel(2); }
void ov4_ov4_lightbrowser() { OV4_TRACE(); open_panel(3); }
void ov4_ov4_plantbrowser() { OV4_TRACE(); open_panel(4); }
void ov4_ov4_rpcbrowser() { OV4_TRACE(); open_panel(5); }
void ov4_OV4_CAMERABROWSER() { OV4_TRACE(); open_panel(6); }
void ov4_ov4_clippingplanebrowser() { OV4_TRACE(); open_panel(7); }
void ov4_ov4_statistics() { OV4_TRACE(); open_panel(10); }
void ov4_ov4_start() { OV4_TRACE(); open_panel(11); }

void ov4_ov4() {
  OV4_TRACE();
  // Preset to 1 and read with 1 as the default, so the start panel opens unless the stored value
  // is 0.
  DWORD show = 1;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowStartManager", show, 1);
  if (show) ov4_ov4_start();
}

// Works whatever the nesting count says, and passes FALSE where the guard's own restore passes
// TRUE.
void ov4_ov4_restoreDockers() {
  OV4_TRACE();
  if (COV4DockerManager* manager = dockers()) manager->RestoreDismissedDockingPanels(FALSE);
}

void ov4_ov4_rp() {
  OV4_TRACE();
  AcApDocument* doc = current();
  if (!doc || !g_pOV4) return;
  COV4DocumentManager* manager = g_pOV4->GetDocumentManager();
  // Loading already ends on a suitable layout, so the explicit switch is needed only when no load
  // is due. Without a document manager no load is taken to be due. The panel opens last in every
  // case.
  if (manager && manager->IsLoadModelRequired(doc))
    ov4_ov4_loadmodel();  // ends on the walkabout layout
  else if (COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(doc))
    control->SwitchToRenderPreview();
  open_panel(9);
}

void ov4_cameraregen() {
  OV4_TRACE();
  RepairModelSpaceCameras();
}

// ---- Tags ----

void ov4_ov4_TagPlant() {
  OV4_TRACE();
  ov4_switchtomodel();
  CTempDismissDockingPanels panels;
  COV4PlantInstance(current_scene()).PickAndTag(nullptr, acedGetAcadFrame(), FALSE, command_line());
}

// Same call as for tagging, with TRUE as the third argument to remove tags. The command-line flag
// is fixed at FALSE here and does not follow the way the command was started.
void ov4_ov4_UntagPlant() {
  OV4_TRACE();
  ov4_switchtomodel();
  CTempDismissDockingPanels panels;
  COV4PlantInstance(current_scene()).PickAndTag(nullptr, acedGetAcadFrame(), TRUE, FALSE);
}

void ov4_ov4_TagLight() {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed()) return;
  COV4Light(current_scene()).PickAndTag(nullptr, 0, command_line() != FALSE);
}

void ov4_ov4_UntagLight() {
  OV4_TRACE();
  ov4_switchtomodel();
  CTempDismissDockingPanels panels;
  COV4Light(current_scene()).PickAndTag(nullptr, 1, false);
}

// ---- Insertion ----

namespace {

// The insertion frame: panels dismissed, model layout current, a plan view when asked for; released
// in reverse order.
struct InsertionFrame {
  CTempDismissDockingPanels panels;
  CTempSwitchToModel model;
  // Declared last, so the plan view is asked for once the model layout is current and is released
  // before the layout and the panels.
  CAcadGetParallelView plan{TRUE};
};

}  // namespace

void ov4_ov4_camera() {
  OV4_TRACE();
  InsertionFrame frame;
  COvCamera().InsertCamera(nullptr);
}

void ov4_ov4_plant() {
  OV4_TRACE();
  InsertionFrame frame;
  // Held as a copy, so a change of selection in the plant panel during the picking does not alter
  // the zone used.
  const std::u16string zone = current_zone(4);
  // The plug-in's module state is the process's one here: nothing to switch to.
  COV4PlantInstance(current_scene()).PickAndInsertPlant(zone.c_str(), insertion_parent(), command_line());
}

void ov4_ov4_light() {
  OV4_TRACE();
  InsertionFrame frame;
  const std::u16string zone = current_zone(3);
  COV4Light(current_scene()).PickAndInsert(zone.c_str(), insertion_parent(), command_line() != FALSE);
}

void ov4_ov4_rpc() {
  OV4_TRACE();
  // Taken before the frame and so released after it: view, layout and panels are put back while
  // the drawing is still locked. If it fails, the frame has not been built yet.
  CAcadDocLock lock;
  if (lock.Failed()) return;
  InsertionFrame frame;
  const std::u16string zone = current_zone(5);
  COV4RPCInstance(current_scene()).PickAndInsert(zone.c_str(), insertion_parent(), command_line());
}

void ov4_ov4_clippingplane() {
  InsertionFrame frame;
  const std::u16string zone = current_zone(7);
  COV4ClippingPlane(current_scene()).PickAndInsert(zone.c_str(), nullptr);
}

void ov4_ov4_panorama() {
  OV4_TRACE();
  InsertionFrame frame;
  COV4Doc* scene = current_scene();
  if (!scene) return;
  // Here the lock follows the frame, so it is released first. A missing scene or a failed lock
  // returns through the frame's destructors, which undo the switch.
  CAcadDocLock lock;
  if (lock.Failed()) return;
  CWnd* parent = insertion_parent();
  COv4AcPanorama(scene).UINewPanorama(parent ? parent->GetSafeHwnd() : nullptr);
}

// ---- Object pages and dialogs ----

void ov4_OV4_MAPPING() {
  OV4_TRACE();
  CTempDismissDockingPanels panels;
  ShowObjectPropertiesForSelection(2);
}

void ov4_OV4_DECALSANDWAVES() {
  OV4_TRACE();
  CTempDismissDockingPanels panels;
  // Page 3 makes the shared routine pick one object, unlike page 2 of the mapping command, which
  // accepts several.
  ShowObjectPropertiesForSelection(3);
}

void ov4_OV4_ASSIGNMATERIALBYOBJECT() {
  OV4_TRACE();
  CTempDismissDockingPanels panels;
  g_services.assignMaterialByObject(command_line());
}

void ov4_OV4_FLOORELEVATIONS() {
  OV4_TRACE();
  COV4ResourceOverride localized(true);
  ov4_switchtomodel();
  g_services.floorElevationsDialog(acedGetAcadFrame());
}

void ov4_OV4_MODELSCALE() {
  OV4_TRACE();
  COV4ResourceOverride localized(true);
  ov4_switchtomodel();
  // Only OK refreshes the property display; a cancelled dialog skips it.
  if (g_services.modelScaleDialog(acedGetAcadFrame(), -1, FALSE) == IDOK) OV4PropertyRefresh();
}

void ov4_ov4_contentcheck() {
  OV4_TRACE();
  // Runs the document-load handler again on the drawing that is already open.
  if (g_pOV4) g_pOV4->OnDocumentLoad(current());
}

// ---- Transport ----

void ov4_OV4_TRANSPORT() {
  OV4_TRACE();
  if (!g_pOV4) return;
  AcApDocument* doc = current();
  COV4ContentUsageList* usages = g_pOV4->GetContentUsageList();
  COV4ContentUsage* usage = usages && doc ? usages->GetUsageRecordForDocument(doc) : nullptr;
  if (!usage) return;
  // Tested before any path is asked for, so the user is not sent through a dialog for content that
  // cannot be zipped.
  if (!g_services.isZipableContent(usage)) {
    const std::u16string first = g_pOV4->GetOV4String(786, false).Wide();
    const std::u16string second = g_pOV4->GetOV4String(787, false).Wide();
    acutPrintf(u"\n%s\n%s\n", first.c_str(), second.c_str());
    return;
  }
  CString path;
  if (IsInteractiveCommand()) {
    COV4ResourceOverride localized(true);
    // MFC filter form: the shown text, a bar, the pattern, and a double bar to end the list.
    const CString filter = CString(g_pOV4->GetOV4String(35012, false).Wide()) + u" (*.zip)|*.zip||";
    COV4SSBaseFileDialog dialog(FALSE, u"zip", nullptr, 6, filter, acedGetAcadFrame());
    // m_ofn keeps only the pointer, so this string must live until DoModal returns.
    const std::u16string folder = doc->fileName() ? doc->fileName() : u"";
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName();
  } else {
    COV4ScriptingMgr prompt;
    prompt.SetPrompt(g_pOV4->GetOV4String(70800, false).Wide());
    // A cancelled prompt ends the command with nothing written, as cancelling the dialog does.
    if (!prompt.GetString(path)) return;
  }
  // A zip that cannot be written is said (decisions.md).
  if (!g_services.writeZipFile(usage, path)) acutPrintf(u"\nOrvista: %s could not be written.\n", LPCWSTR(path));
}

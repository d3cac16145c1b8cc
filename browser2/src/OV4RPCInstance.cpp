// The plug-in's content objects: insertion from items, files and typed names with the insertion
// height and the content-object zone.
#include <browser2/OV4RPCInstance.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Insertion.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OV4Sound.h>
#include <browser2/Utility.h>

#include <nkt/file_utils.h>
#include <rxmfcapi.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"

namespace {

// Places content objects in the drawing. Shell items and picked or typed files all come down to
// PathInsert, which reads the file once and then calls InsertRPC for each point. InsertRPC creates
// the entity, gives it its zone and registers it. The ui window handle decides along the way
// whether each new object is opened for editing.
CMyOv3Toolkit* toolkit() { return g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr; }

const WCHAR* text(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false).Wide() : u""; }

HWND main_window() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->m_hWnd : nullptr;
}

void print_missing(const WCHAR* file) {
  CString message;
  message.Format(text(70850), file ? file : u"");
  acutPrintf(u"\n%s\n", static_cast<const WCHAR*>(message));
}

}  // namespace

COV4RPCInstance::COV4RPCInstance(COV4Doc* doc) : COv4AcRpc(doc), m_pDoc(doc) {}

COV4RPCInstance::~COV4RPCInstance() = default;

void COV4RPCInstance::Insert(const ITEMIDLIST* item, const WCHAR* zone, const double* point, HWND ui) {
  CString file;
  if (!GetStringFromPidl(item, 0x8000, file)) return;
  PathInsert(file, zone, point, ui);
}

void COV4RPCInstance::PathInsert(const WCHAR* file, const WCHAR* zone, const double* point, HWND ui) {
  CMyOv3Toolkit* host = toolkit();
  // Without the toolkit or its document for the current drawing, nothing is inserted and nothing
  // is printed.
  if (!host || !host->SpecificAcadDoc(curDoc())) return;
  SetFileName(file);
  // An object whose file the toolkit cannot read would be placed without anything the renderer
  // can draw: the insertion stops here.
  if (Init() < 1) {
    print_missing(file);
    return;
  }
  CTempSwitchToModel model;
  CAcadGetParallelView parallel(FALSE);
  // With no fixed point this repeats until the user cancels a prompt or InsertRPC returns 0. A
  // given point ends it after one object.
  for (;;) {
    OV4FocusDrawingView();
    ads_point at;
    if (!OV4InsertionPoint(point, at)) return;
    if (!OV4InsertionElevation(1, ui, m_pDoc, 0, at[2])) return;
    if (!InsertRPC(zone, at, ui != nullptr)) return;
    if (point) return;
  }
}

int COV4RPCInstance::InsertRPC(const WCHAR* zone, const double* point, BOOL edit) {
  if (!point) return 0;
  ads_point world;
  const ads_point ucs = {point[0], point[1], point[2]};
  // The point arrives in user coordinates, while the entity's location is kept in world
  // coordinates.
  acdbUcs2Wcs(ucs, world, false);
  SetLocation(world);
  AcDbObjectId id;
  if (COv4AcRpc::Insert(&id) < 1) return 0;
  COV4RPCZones().SetZone(id, zone);
  // The entity already exists while it is being edited, so cancelling has to delete it again. The
  // pick button setting is put back before the result is looked at, so both outcomes restore it.
  if (edit) {
    CMyOv3Toolkit* host = toolkit();
    if (host) host->NoPickButton(1);
    const int result = Edit(main_window(), 0);
    if (host) host->NoPickButton(0);
    if (result < 1) {
      DeleteEntity(id);
      return 0;
    }
    Store(&id);
  }
  ads_name name;
  if (acdbGetAdsName(name, id) == Acad::eOk) acedRedraw(name, 1);
  COV4Sound().PlayOV4Sound(2);
  if (g_pOV4) g_pOV4->SetCurDwgContentDirty();
  OV4AddToManager(OV4ManagerKind::RPC, id);
  return 1;
}

int COV4RPCInstance::PickAndInsert(const WCHAR* zone, CWnd* parent, BOOL commandLine) {
  HWND ui = parent ? parent->m_hWnd : main_window();
  CString file;
  if (commandLine) {
    COV4ScriptingMgr prompt;
    prompt.SetPrompt(text(70851));
    if (!prompt.GetString(file)) return 0;
    // A null window makes PathInsert skip the edit dialog, which keeps the command line form free
    // of dialogs.
    ui = nullptr;
  } else {
    COV4ResourceOverride resources(TRUE);
    CPreviewFileDialog dialog(TRUE, u".rpc", nullptr, 6, u"RPC Files (*.rpc)|*.rpc||", parent);
    CString folder = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\";
    if (g_pOV4) folder += CNKTString(g_pOV4->GetNSEString(3)).Wide();
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return 0;
    file = dialog.GetPathName();
  }
  if (!file.IsEmpty() && NKTFileExists(file)) {
    PathInsert(file, zone, nullptr, ui);
    // The 1 means that the file was found and handed on; a cancelled insertion gives 1 as well.
    return 1;
  }
  print_missing(file);
  return 0;
}

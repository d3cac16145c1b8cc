// The object edit commands: the editor that fits a picked clipping plane, light, plant or content
// object, several lights or plants together, the object-properties sheet, the reset of the
// material assignment and the count of objects whose material is missing.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ClippingPlane.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4LightingManager.h>
#include <browser2/OV4ObjectCommandServices.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <ov4acobjects/object_properties.h>
#include <rxmfcapi.h>

#include <vector>

namespace {

AcApDocument* current() { return acDocManagerPtr()->curDocument(); }

CMyOv3Toolkit* toolkit() { return g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr; }

HWND frame_window() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->GetSafeHwnd() : nullptr;
}

void invalid_objects() { acutPrintf(u"Invalid object(s).\n"); }

// The objects selected (the pick-first set first); an empty list for a cancel.
std::vector<AcDbObjectId> selection() {
  COV4ObjectCollection selected;
  std::vector<AcDbObjectId> ids;
  if (!selected.Select(TRUE)) return ids;
  for (int i = 0; i < selected.Count(); ++i) ids.push_back(selected.GetAt(i));
  return ids;
}

// One object picked (the pick-first set when it holds exactly one); FALSE for none.
BOOL picked_object(AcDbObjectId& out) {
  COV4ObjectCollection picked;
  if (!picked.SelectOne(TRUE) || picked.Count() < 1) return FALSE;
  out = picked.GetAt(0);
  return !out.isNull() && out.isValid();
}

// The ids of the kinds, in selection order.
std::vector<AcDbObjectId> of_kinds(const std::vector<AcDbObjectId>& ids, int kind, int otherKind) {
  std::vector<AcDbObjectId> kept;
  for (const AcDbObjectId& id : ids) {
    const int k = GetEntityObjectKind(id);
    if (k == kind || k == otherKind) kept.push_back(id);
  }
  return kept;
}

}  // namespace

void ov4_objectproperties() {
  OV4_TRACE();
  CTempDismissDockingPanels panels;
  ShowObjectPropertiesForSelection(0);
}

void ov4_resetmaterialassignment() {
  OV4_TRACE();
  ov4_switchtomodel();
  CTempDismissDockingPanels panels;
  for (AcDbObjectId id : selection()) {
    COv4AcObjectProperties properties;
    if (properties.Load(&id) <= 0 || properties.MaterialAssignmentType() == 1) continue;
    properties.SetMaterialAssignmentType(1);
    properties.Store(&id);
  }
}

void ov4_editclippingplane() {
  OV4_TRACE();
  ov4_switchtomodel();
  CTempDismissDockingPanels panels;
  AcDbObjectId id;
  if (!picked_object(id)) return;
  if (GetEntityObjectKind(id) != 1) {
    invalid_objects();
    return;
  }
  COV4Doc* doc = OV4CurrentScene();
  if (!doc) return;
  COV4ClippingPlane plane(doc);
  if (plane.Load(&id) <= 0) {
    acutPrintf(u"Failed to load clipping plane.\n");
    return;
  }
  if (plane.Edit(nullptr)) plane.Store(&id);
}

void ov4_multiplelightedit() {
  OV4_TRACE();
  ov4_switchtomodel();
  CTempDismissDockingPanels panels;
  const std::vector<AcDbObjectId> selected = selection();
  const size_t n = selected.size();
  const std::vector<AcDbObjectId> lights = of_kinds(selected, 2, 3);
  if (lights.empty()) {
    invalid_objects();
    return;
  }
  if (n > 1) {
    OV4CommandDialogs().multipleLightEditDialog(lights, acedGetAcadFrame());
    return;
  }
  AcDbObjectId id = lights.front();
  COV4Light light(OV4CurrentScene());
  if (light.Load(&id) <= 0) return;
  CMyOv3Toolkit* host = toolkit();
  if (host && light.Type() != 2) host->NoPickButton(TRUE);
  light.Edit(frame_window());
  if (host) host->NoPickButton(FALSE);
  if (!light.IsNewId()) {
    light.Store(&id);
    return;
  }
  // The edit made the light a new entity: the panel lists it in place of the old one.
  AcDbObjectId newId = light.GetNewId();
  light.Store(&newId);
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  COV4ObjectManagerList* list = dockers ? dockers->GetObjectManagerList(3) : nullptr;
  if (auto* manager = dynamic_cast<COV4LightingManager*>(list && current() ? list->GetRecordForDocument(current()) : nullptr))
    manager->ReplaceObjectId(id, newId);
}

void ov4_multipleplantedit() {
  OV4_TRACE();
  ov4_switchtomodel();
  CTempDismissDockingPanels panels;
  const std::vector<AcDbObjectId> selected = selection();
  const size_t n = selected.size();
  const std::vector<AcDbObjectId> plants = of_kinds(selected, 4, 4);
  if (plants.empty()) {
    invalid_objects();
    return;
  }
  if (n > 1) {
    OV4CommandDialogs().multiplePlantEditDialog(plants, acedGetAcadFrame());
    return;
  }
  AcDbObjectId id = plants.front();
  COV4PlantInstance plant(OV4CurrentScene());
  // The definition is read again from its library: the dialog shows the library's plant.
  if (plant.Load(&id) <= 0 || plant.GetInfo() <= 0) {
    acutPrintf(u"\nFailed to load plant.\n");
    return;
  }
  int result = 0;
  {
    CTempToolkitRequest request;
    result = plant.Edit(frame_window());
  }
  if (result > 0) plant.Store(&id, 1);
}

void ov4_editrpc() {
  OV4_TRACE();
  ov4_switchtomodel();
  CTempDismissDockingPanels panels;
  AcDbObjectId id;
  if (!picked_object(id)) return;
  if (GetEntityObjectKind(id) != 5) {
    invalid_objects();
    return;
  }
  COV4RPCInstance rpc(OV4CurrentScene());
  if (rpc.Load(&id) <= 0) {
    acutPrintf(u"Failed to load RPC.\n");
    return;
  }
  int result = 0;
  {
    CTempToolkitRequest request;
    result = rpc.Edit(frame_window(), 0);
  }
  if (result > 0) rpc.Store(&id);
}

void ov4_missingmaterialcount() {
  OV4_TRACE();
  if (!g_pOV4 || !current()) return;
  COV4ContentUsage usage(current());
  const int count = usage.GetMissingObjectMaterialCount(true);
  CString message;
  message.Format(OV4Text(71000), count);
  acutPrintf(u"%s", LPCWSTR(message));
}

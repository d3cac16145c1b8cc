// The elevation and focus steps shared by the insertion of lights, plants and content objects.
#include <browser2/OV4Insertion.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4InsertHeightDLG.h>
#include <browser2/Utility.h>

#include <rxmfcapi.h>

#include "acdocman.h"
#include "aced.h"
#include "adscodes.h"

#include <vector>

namespace {

// Works out where an inserted object goes: OV4InsertionPoint gives its position and
// OV4InsertionElevation its height. The elevation comes from the floor picker when no window is
// given, and otherwise from the caller's own z, the insertion height dialog or the current floor.
// Floor levels are stored in metres and divided by the drawing's scale to give drawing units.
struct Floors {
  std::vector<double> upper, lower;
};

// Floor 1 is upper[0] and floor -1 is lower[0]; floor 0 and floors beyond the lists give 0.
double floor_elevation(int floor, void* user) {
  const Floors& f = *static_cast<const Floors*>(user);
  if (floor >= 1 && size_t(floor) <= f.upper.size()) return f.upper[size_t(floor - 1)];
  if (floor <= -1 && size_t(-floor) <= f.lower.size()) return f.lower[size_t(-floor - 1)];
  return 0;
}

COV4Doc* current_doc() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return host ? host->SpecificAcadDoc(curDoc()) : nullptr;
}

}  // namespace

void OV4FocusDrawingView() {
  if (CWnd* view = acedGetAcadDwgView(); view && view->m_hWnd) {
    ::SetActiveWindow(view->m_hWnd);
    ::SetFocus(view->m_hWnd);
  }
}

BOOL OV4CurrentFloorZ(COV4Doc* doc, double extraMetres, double& z) {
  // A zero scale would divide by zero below. On failure z keeps its value.
  if (!g_pOV4 || !doc || doc->OV4Scale() == 0) return FALSE;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  if (!storage) return FALSE;
  const double level = storage->GetCurrentFloorLevel();
  storage->close();
  // At 0.001 metres per unit, level 3 plus 0.5 extra gives 3500.
  z = (level + extraMetres) / doc->OV4Scale();
  return TRUE;
}

BOOL OV4PickFloorZ(double& z) {
  COV4Doc* doc = current_doc();
  if (!g_pOV4 || !doc) return FALSE;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  if (!storage) return FALSE;
  // The levels are copied: the storage is closed before the user is asked.
  Floors f;
  for (int i = 0; i < storage->GetUpperFloors(); ++i) f.upper.push_back(storage->GetUpperFloorLevel(i));
  for (int i = 0; i < storage->GetLowerFloors(); ++i) f.lower.push_back(storage->GetLowerFloorLevel(i));
  storage->close();
  COV4FloorLevels floors;
  floors.upperFloors = int(f.upper.size());
  floors.lowerFloors = int(f.lower.size());
  floors.elevation = floor_elevation;
  floors.user = &f;
  floors.metresPerUnit = doc->OV4Scale();
  return PickFloorElevation(floors, z);
}

BOOL OV4InsertionPoint(const double* worldPoint, double at[3]) {
  if (worldPoint) {
    const ads_point world = {worldPoint[0], worldPoint[1], worldPoint[2]};
    // Converted so that both branches give user coordinates, as acedGetPoint does; false marks a
    // position, not a displacement.
    acdbWcs2Ucs(world, at, false);
    return TRUE;
  }
  const WCHAR* prompt = g_pOV4 ? g_pOV4->GetOV4String(2000, false).Wide() : u"";
  return acedGetPoint(nullptr, prompt, at) == RTNORM;
}

BOOL OV4InsertionElevation(int kind, HWND window, COV4Doc* doc, double extraMetres, double& z) {
  if (!window) return OV4PickFloorZ(z);
  // A z other than 0 counts as already chosen and skips the dialog.
  if (COV4InsertHeightDLG::GetDontShowElevation(kind) || z != 0.0) return TRUE;
  BOOL picked = FALSE;
  double special = 0;
  // Cancelling still returns TRUE, with z left at 0.
  if (OV4RunInsertHeightDialog(CWnd::FromHandle(window), kind, &picked, &special) != IDOK) return TRUE;
  // A picked height is used as it is, without extraMetres.
  if (picked) z = special;
  else OV4CurrentFloorZ(doc, extraMetres, z);
  return TRUE;
}

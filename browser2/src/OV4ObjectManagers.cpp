// The library kinds' per-drawing managers as the rest of the plug-in reaches them.
#include <browser2/OV4ObjectManagers.h>

#include <browser2/OV4DockerManager.h>

#include "acdocman.h"

#include <map>
#include <memory>
#include <utility>

namespace {

// The records of a kind whose panel is not registered: what the insertion and content-usage code
// add is kept for the drawing, and there is no tree to list it in.
class COV4UnlistedKindManager : public COV4LibraryObjectManager {
 public:
  explicit COV4UnlistedKindManager(AcApDocument* doc) : COV4LibraryObjectManager(doc) {}
  // Whatever the name, the answer is the null id: this kind keeps no zones to look up.
  AcDbObjectId GetZoneIdFromName(const WCHAR*) override { return AcDbObjectId(); }
  BOOL IsObjectThisType(const AcDbObject*) override { return FALSE; }
  int OnClickItemColumn(CTreeListItem*, int) override { return 0; }
  // The enumeration calls return FALSE without touching the output buffers, so a caller has to
  // test the result before it reads a name, a count or the tree data.
  BOOL GetNextZone(WCHAR*, WCHAR*, int*, COV4ObjectTreeData**) override { return FALSE; }
  BOOL GetNextObject(WCHAR*, WCHAR*, int*, COV4ObjectTreeData**) override { return FALSE; }
  int GetObjectString(int) override { return 0; }
  BOOL Initialize() override { return FALSE; }
  BOOL GetColumnInfo(int, WCHAR*, int*) override { return FALSE; }
  BOOL GetObjectSubItem(COV4ObjectTreeData*, int, WCHAR*) override { return FALSE; }
  BOOL SetZone(CTreeListItem*, const WCHAR*) override { return FALSE; }
  BOOL GetZoneSubItem(COV4ObjectTreeData*, int, WCHAR*) override { return FALSE; }
  BOOL UpdateObjectsZoneName(const WCHAR*, const WCHAR*) override { return FALSE; }
  void FillZoneArray() override {}
  BOOL IsItemOn(CTreeListItem*) override { return FALSE; }
  BOOL SetItemOn(CTreeListItem*, BOOL) override { return FALSE; }
  BOOL IsZoneRecordValid(AcDbObjectId*) override { return FALSE; }
  BOOL CreateImageList() override { return FALSE; }
  void UpdateTreeItem(CTreeListItem*) override {}
  void DestroyTreeItem(CTreeListItem*) override {}
  int VetoLabelEdit(CTreeListItem*) override { return 0; }
  CString GetButtonCaption(int, int*, BOOL) override { return CString(); }
  CString GetItemIdentityString(CTreeListItem*) override { return CString(); }
  int OnDoubleClickTree(CTreeListItem*) override { return 0; }
  int OnRightClickTree(CTreeListItem*) override { return 0; }
  int RenameItem(CTreeListItem*) override { return 0; }
  int OnSelectionChangedTree(CTreeListItem*) override { return 0; }
  void OnRefresh() override {}
  BOOL NewZone(const WCHAR*) override { return FALSE; }
  BOOL NewObject(CTreeListItem*) override { return FALSE; }
  BOOL ShowProperties(CTreeListItem*) override { return FALSE; }
};

}  // namespace

// The result is the number GetDockerForDocument takes, 3 for Lighting up to 7 for ClippingPlane. A
// value outside the enumeration falls through the switch and gives -1.
int OV4DockerKind(OV4ManagerKind kind) {
  switch (kind) {
    case OV4ManagerKind::Lighting: return 3;
    case OV4ManagerKind::Planting: return 4;
    case OV4ManagerKind::RPC: return 5;
    case OV4ManagerKind::Camera: return 6;
    case OV4ManagerKind::ClippingPlane: return 7;
  }
  return -1;
}

// Asks the kind's panel first and falls back to a record-only manager, so a non-null drawing gets
// a manager either way. The dynamic_cast turns away a docker that is not a library object manager
// as well as a null one. The pointer stays owned by the panel or by the map below; callers must
// not delete it.
COV4LibraryObjectManager* OV4ObjectManagerFor(OV4ManagerKind kind, AcApDocument* drawing) {
  if (!drawing) return nullptr;
  if (COV4DockerManager* docker = OV4GetDockerManager())
    if (auto* m = dynamic_cast<COV4LibraryObjectManager*>(docker->GetDockerForDocument(OV4DockerKind(kind), drawing, true)))
      return m;
  static std::map<std::pair<AcApDocument*, int>, std::unique_ptr<COV4LibraryObjectManager>> unlisted;
  // The key pairs drawing and kind, so Lighting and Camera records of one drawing stay apart.
  // Indexing creates an empty pointer on the first request, which the next line fills; later
  // requests for the pair get the same manager with the records added so far.
  auto& m = unlisted[{drawing, int(kind)}];
  if (!m) m = std::make_unique<COV4UnlistedKindManager>(drawing);
  return m.get();
}

// The record goes to the manager of the current drawing, so the entity's drawing has to be current
// when this is called. With no current drawing the manager is null and nothing happens.
void OV4AddToManager(OV4ManagerKind kind, AcDbObjectId id) {
  if (COV4LibraryObjectManager* m = OV4ObjectManagerFor(kind, curDoc())) {
    m->AddObjectRecord(id);
    m->SetDirtyFlag(1, TRUE, FALSE);
  }
}

// Picks the manager just as OV4AddToManager does, so removing a record while another drawing is
// current does not reach the manager it was added to.
void OV4RemoveFromManager(OV4ManagerKind kind, AcDbObjectId id) {
  if (COV4LibraryObjectManager* m = OV4ObjectManagerFor(kind, curDoc())) {
    m->RemoveObjectRecord(id);
    m->SetDirtyFlag(1, TRUE, FALSE);
  }
}

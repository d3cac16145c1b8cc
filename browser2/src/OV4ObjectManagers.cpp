// The manager panels' per-drawing object lists.
#include <browser2/OV4ObjectManagers.h>

#include "acdocman.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

void COV4ObjectManager::SetDirtyFlag(int dirty, BOOL, BOOL) {
  m_iDirty = dirty;
  ++m_iDirtyRequests;
}

void COV4LibraryObjectManager::AddObjectRecord(AcDbObjectId id) {
  if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end()) m_ids.push_back(id);
}

void COV4LibraryObjectManager::RemoveObjectRecord(AcDbObjectId id) { std::erase(m_ids, id); }

AcDbObjectId COV4LibraryObjectManager::GetObjectId(int index) const {
  return index >= 0 && index < int(m_ids.size()) ? m_ids[size_t(index)] : AcDbObjectId();
}

COV4LibraryObjectManager* OV4ObjectManagerFor(OV4ManagerKind kind, AcApDocument* drawing) {
  // The docking-panel manager's per-kind lists take this place when the panels are there.
  if (!drawing) return nullptr;
  static std::map<std::pair<AcApDocument*, int>, std::unique_ptr<COV4LibraryObjectManager>> managers;
  auto& m = managers[{drawing, int(kind)}];
  if (!m) m = std::make_unique<COV4LibraryObjectManager>();
  return m.get();
}

void OV4AddToManager(OV4ManagerKind kind, AcDbObjectId id) {
  if (COV4LibraryObjectManager* m = OV4ObjectManagerFor(kind, curDoc())) {
    m->AddObjectRecord(id);
    m->SetDirtyFlag(1, TRUE, FALSE);
  }
}

void OV4RemoveFromManager(OV4ManagerKind kind, AcDbObjectId id) {
  if (COV4LibraryObjectManager* m = OV4ObjectManagerFor(kind, curDoc())) {
    m->RemoveObjectRecord(id);
    m->SetDirtyFlag(1, TRUE, FALSE);
  }
}

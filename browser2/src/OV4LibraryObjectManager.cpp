// The library object managers' records, their erasing, and the tree following the host's
// pickfirst set.
#include <browser2/OV4LibraryObjectManager.h>

#include <browser2/AcadDocLock.h>
#include <nkt/diagnostics.h>
#include <ov4_OvCamera.h>

#include "acdocman.h"

#include <algorithm>

// Holds the zone and object ids of one drawing, adds to them from database events, drops them when
// a deletion succeeds, and selects tree items to match the host's pickfirst set. When a manager is
// replaced, the old one dumps both lists into a shared store and the new one merges them into its
// own, so the dump must come before the restore. Selections made by code raise m_bSuppressPicking
// and then put back its former value.
IMPLEMENT_DYNAMIC(COV4LibraryObjectManager, COV4ObjectManager)

namespace {

// Shared by every manager of every kind, and used only inside one rebuild of a manager at a time.
struct RecordStore {
  std::vector<AcDbObjectId> zones;
  std::vector<AcDbObjectId> objects;
};
RecordStore& Store() {
  static RecordStore store;
  return store;
}

void AppendOnce(std::vector<AcDbObjectId>& ids, AcDbObjectId id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

bool HasXData(const AcDbObject* object, const WCHAR* app) {
  // xData hands over a buffer chain that the caller must release; null means the object has no
  // data under this application name.
  resbuf* data = object->xData(app);
  acutRelRb(data);
  return data != nullptr;
}

}  // namespace

COV4LibraryObjectManager::COV4LibraryObjectManager(AcApDocument* doc) : COV4ObjectManager(doc, nullptr) {}

COV4LibraryObjectManager::~COV4LibraryObjectManager() = default;

void COV4LibraryObjectManager::AddObjectRecord(AcDbObjectId id) { AppendOnce(m_objects, id); }

// Appends without a duplicate check, unlike AddObjectRecord; RemoveZoneRecord erases every copy of
// the id.
void COV4LibraryObjectManager::AddZoneRecord(AcDbObjectId id) { m_zones.push_back(id); }

void COV4LibraryObjectManager::RemoveZoneRecord(AcDbObjectId id) { std::erase(m_zones, id); }

void COV4LibraryObjectManager::RemoveObjectRecord(AcDbObjectId id) { std::erase(m_objects, id); }

void COV4LibraryObjectManager::ClearObjectStorage() {
  m_objects.clear();
  FillZoneArray();
}

AcDbObjectId COV4LibraryObjectManager::GetObjectId(int index) const {
  // An index out of range gives a null id, so a caller can test the result instead of the count.
  return index >= 0 && index < int(m_objects.size()) ? m_objects[size_t(index)] : AcDbObjectId();
}

AcDbObjectId COV4LibraryObjectManager::GetZoneId(int index) const {
  return index >= 0 && index < int(m_zones.size()) ? m_zones[size_t(index)] : AcDbObjectId();
}

BOOL COV4LibraryObjectManager::DumpZoneAndObjectDataToStore() {
  Store().zones = m_zones;
  Store().objects = m_objects;
  return TRUE;
}

BOOL COV4LibraryObjectManager::RestoreZoneAndObjectDataFromStore() {
  // The object records never hold an id twice, whatever the new manager found on its own.
  for (AcDbObjectId id : Store().zones) AppendOnce(m_zones, id);
  // The store is left filled, so a second restore adds nothing new.
  for (AcDbObjectId id : Store().objects) AppendOnce(m_objects, id);
  return TRUE;
}

BOOL COV4LibraryObjectManager::ResetZoneCounter() {
  m_zonePosition = 0;
  return TRUE;
}

BOOL COV4LibraryObjectManager::ResetObjectCounter() {
  m_objectPosition = 0;
  return TRUE;
}

BOOL COV4LibraryObjectManager::SelectTreeItemForId(const AcDbObjectId* id) {
  if (!id || m_bPicking || !m_tree.m_hWnd) return FALSE;
  // Every item in tree order, those inside collapsed zones too.
  m_searchId = *id;
  // The scan callback captures nothing, so the wanted id and the found item travel through
  // members; both are reset before leaving.
  m_pSearchResult = nullptr;
  m_tree.ScanTree(
      [](CTreeListItem* item, void* self) -> BOOL {
        auto* m = static_cast<COV4LibraryObjectManager*>(self);
        COV4ObjectTreeData* data = m->ItemData(item);
        // TRUE goes on to the next item, FALSE below stops at the first match.
        if (!data || data->m_id != m->m_searchId) return TRUE;
        m->m_pSearchResult = item;
        return FALSE;
      },
      this);
  CTreeListItem* found = m_pSearchResult;
  m_searchId = AcDbObjectId();
  m_pSearchResult = nullptr;
  if (!found) return FALSE;
  // The old value is saved rather than assumed FALSE, so a caller that has already raised the flag
  // finds it still raised.
  const BOOL suppressed = m_bSuppressPicking;
  m_bSuppressPicking = TRUE;
  m_tree.SelectItem(found, 0, FALSE);
  m_bSuppressPicking = suppressed;
  return TRUE;
}

void COV4LibraryObjectManager::MirrorPickfirst(int objectKind, int otherKind) {
  if (m_bPicking || !IsHighlightTreeItemsOn()) return;
  if (m_tree.m_hWnd) {
    const BOOL suppressed = m_bSuppressPicking;
    m_bSuppressPicking = TRUE;
    m_tree.ClearSelection();
    m_bSuppressPicking = suppressed;
  }
  m_storedSelection.clear();
  COV4ObjectCollection implied;
  implied.FromPickfirst(FALSE);
  // With nothing picked the tree stays cleared and is repainted at once.
  if (implied.Count() == 0) {
    if (m_tree.m_hWnd) {
      m_tree.Invalidate(TRUE);
      m_tree.UpdateWindow();
    }
    return;
  }
  for (int n = 0; n < implied.Count(); ++n) {
    AcDbObjectId id = implied.GetAt(n);
    const int kind = GetEntityObjectKind(id);
    // Items outside the two wanted kinds are skipped; a matching id that has no tree item has no
    // effect.
    if (kind == objectKind || kind == otherKind) SelectTreeItemForId(&id);
  }
}

BOOL COV4LibraryObjectManager::DeleteZone(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data || data->m_id.isNull() || !data->m_id.isValid() || data->m_type != OV4_TREE_ZONE) return FALSE;
  CAcadDocLock lock(GetAcadDocument());
  if (lock.Failed()) return FALSE;
  // Copied before the erase, so dropping the record below does not rely on the tree item's data.
  const AcDbObjectId id = data->m_id;
  // A zone record is no entity, which the entity deletion refuses: it is erased as an object.
  AcDbObject* record = nullptr;
  if (acdbOpenObject(record, id, AcDb::kForWrite) != Acad::eOk) return FALSE;
  // The result is kept until after close, because the record must be closed whether or not the
  // erase worked.
  const bool erased = record->erase() == Acad::eOk;
  record->close();
  if (!erased) return FALSE;
  RemoveZoneRecord(id);
  return TRUE;
}

BOOL COV4LibraryObjectManager::DeleteObject(AcDbObjectId id) {
  if (!DeleteEntity(id)) return FALSE;
  RemoveObjectRecord(id);
  return TRUE;
}

void COV4LibraryObjectManager::OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) {
  // Repeated change events for one object are harmless, since AddObjectRecord ignores an id it
  // already holds.
  if (object && IsObjectThisType(object) && !object->isErased()) AddObjectRecord(object->objectId());
  COV4ObjectManager::OnDatabaseChanged(db, object);
}

void COV4LibraryObjectManager::OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object) {
  if (!object || !IsObjectThisType(object)) return;
  AddObjectRecord(object->objectId());
  SetDirtyFlag(1, 0, 0);
  // Calls the event sink's handler directly, passing over COV4ObjectManager.
  IOV4EventSink::OnObjectAppended(db, object);
}

// Returns the first kind that matches, so the order of the tests matters: an object with both
// OV3_LIGHT and OV4_DOMESOURCE data is kind 2, not 3. An object that cannot be opened gives 6, the
// same as one that matches nothing.
int GetEntityObjectKind(AcDbObjectId id) {
  AcDbObject* object = nullptr;
  if (acdbOpenObject(object, id, AcDb::kForRead) != Acad::eOk) return 6;
  int kind = 6;
  // Compares the exact class, so an object of a derived class does not count as kind 0.
  if (ov4_OvCamera::desc() && object->isA() == ov4_OvCamera::desc()) kind = 0;
  else if (HasXData(object, u"OV3_PLANT")) kind = 4;
  else if (HasXData(object, u"OV3_LIGHT")) kind = 2;
  else if (HasXData(object, u"OV3_CLIP")) kind = 1;
  else if (HasXData(object, u"OV3_VIEW_DEPENDENT_PLANE")) kind = 5;
  else if (HasXData(object, u"OV4_DOMESOURCE")) kind = 3;
  object->close();
  return kind;
}

#pragma once
// The object managers of the drawing's library objects (lights, plants, content objects, cameras,
// clipping planes): the ids of the kind's zone records and of its objects, each object once, read
// in order by the kind's listing; the erasing of zones and objects; and the tree following the
// host's pickfirst set. A process-wide store carries the records over when a manager is rebuilt.
#include <browser2/OV4ObjectManager.h>

#include <vector>

class COV4LibraryObjectManager : public COV4ObjectManager {
  DECLARE_DYNAMIC(COV4LibraryObjectManager)
 public:
  explicit COV4LibraryObjectManager(AcApDocument* doc);
  ~COV4LibraryObjectManager() override;

  // Appends the id unless it is listed already.
  virtual void AddObjectRecord(AcDbObjectId id);
  // The zone record whose stored name is the name (any case); null when none.
  virtual AcDbObjectId GetZoneIdFromName(const WCHAR* zone) = 0;
  virtual BOOL IsObjectThisType(const AcDbObject* object) = 0;

  void AddZoneRecord(AcDbObjectId id);
  void RemoveZoneRecord(AcDbObjectId id);
  virtual void RemoveObjectRecord(AcDbObjectId id);
  // Empties the object records and reloads the zone records (the objects come back through
  // AddObjectRecord).
  virtual void ClearObjectStorage();
  int GetObjectCount() const { return int(m_objects.size()); }
  // Null at or past the end.
  AcDbObjectId GetObjectId(int index) const;
  int GetZoneCount() const { return int(m_zones.size()); }
  AcDbObjectId GetZoneId(int index) const;

  BOOL DumpZoneAndObjectDataToStore();
  BOOL RestoreZoneAndObjectDataFromStore();

  // Adds the first item carrying the id (collapsed items included) to the tree's selection without
  // sending the selection back to the host; FALSE when no item carries it.
  BOOL SelectTreeItemForId(const AcDbObjectId* id);
  // The host's pickfirst set mirrored in the tree: the items of the ids whose GetEntityObjectKind
  // is the kind's are selected. Each kind's OnPickfirstModified calls it with its object kind (and
  // a second one where the kind's objects are of two).
  void MirrorPickfirst(int objectKind, int otherKind = -1);

  BOOL ResetZoneCounter() override;
  BOOL ResetObjectCounter() override;
  BOOL DeleteZone(CTreeListItem* item) override;
  BOOL DeleteObject(AcDbObjectId id) override;

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object) override;

 protected:
  std::vector<AcDbObjectId> m_zones;
  std::vector<AcDbObjectId> m_objects;
  int m_zonePosition = 0;
  int m_objectPosition = 0;
};

// What a drawing object is: 0 camera entity, 1 clipping plane, 2 light, 3 dome light source,
// 4 plant, 5 view-dependent plane (a content object's carrier), 6 anything else (also an object
// that does not open).
int GetEntityObjectKind(AcDbObjectId id);

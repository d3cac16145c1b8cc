#pragma once
// The per-drawing object lists of the manager panels (lights, plants, content objects, cameras,
// clipping planes) as the insertion and tagging code uses them: an entity is added once or removed,
// and the panel is told that its tree is out of date. The panels' trees and zones come with the
// panels; until then a drawing's list keeps the ids and counts the rebuild requests.
#include <afxwin.h>

#include "dbmain.h"

#include <vector>

class AcApDocument;

class COV4ObjectManager {
 public:
  virtual ~COV4ObjectManager() = default;
  // Marks the tree out of date; with updateNow it is rebuilt at once when the panel is set up.
  virtual void SetDirtyFlag(int dirty, BOOL updateNow, BOOL quiet);
  int DirtyRequests() const { return m_iDirtyRequests; }
  int Dirty() const { return m_iDirty; }

 private:
  int m_iDirty = 0;
  int m_iDirtyRequests = 0;
};

class COV4LibraryObjectManager : public COV4ObjectManager {
 public:
  // Appends the id unless it is listed already.
  virtual void AddObjectRecord(AcDbObjectId id);
  // Removes every equal id.
  virtual void RemoveObjectRecord(AcDbObjectId id);
  // Empties the list (the content scan refills it).
  virtual void ClearObjectStorage() { m_ids.clear(); }
  int GetObjectCount() const { return int(m_ids.size()); }
  // Null past the end.
  AcDbObjectId GetObjectId(int index) const;

 private:
  std::vector<AcDbObjectId> m_ids;
};

enum class OV4ManagerKind { Lighting, Planting, RPC, Camera, ClippingPlane };

// The drawing's manager of the kind, made when missing; null for a null drawing.
COV4LibraryObjectManager* OV4ObjectManagerFor(OV4ManagerKind kind, AcApDocument* drawing);
// The current drawing's manager of the kind: the entity added or removed and the tree rebuilt.
void OV4AddToManager(OV4ManagerKind kind, AcDbObjectId id);
void OV4RemoveFromManager(OV4ManagerKind kind, AcDbObjectId id);

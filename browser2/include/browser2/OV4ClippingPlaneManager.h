#pragma once
// The clipping-plane manager (kind 7): one drawing's clipping planes under their zones, with an
// on/off column; a plane switched from that column or edited through the edit-clipping-plane
// command. It keeps a loaded copy of every plane it was given and hands copies of the planes that
// are on to the drawing's render view at every rebuild of its tree and before every model load,
// so that renderings clip by what the panel shows.
#include <browser2/OV4ZoneRecords.h>

#include <memory>
#include <vector>

class AcApDocument;
class COV4ClippingPlane;

// A plane known to the manager: its entity and the plane loaded from it, owned by the record.
struct OV4CLIPINFO {
  AcDbObjectId id;
  std::unique_ptr<COV4ClippingPlane> plane;
  OV4CLIPINFO(AcDbObjectId objectId, std::unique_ptr<COV4ClippingPlane> loaded);
  ~OV4CLIPINFO();
};

class COV4ClippingPlaneManager : public COV4SingleEditZoneManager {
 public:
  explicit COV4ClippingPlaneManager(AcApDocument* doc);
  ~COV4ClippingPlaneManager() override;

  // Registers the kind's factory with the docker manager.
  static void RegisterManagerKind();

  virtual void ShowClippingPlaneProperties(COV4ObjectTreeData* data);

  // The render view's planes made again: a copy of every known plane that is on, reloaded from
  // its entity first. Nothing without a render view.
  void UpdateCurrentView();

  // A clip-info record once per id (a plane that does not load still gets one), then the id.
  void AddObjectRecord(AcDbObjectId id) override;
  // The id's clip-info record freed wherever it stands, then the id.
  void RemoveObjectRecord(AcDbObjectId id) override;
  void ClearObjectStorage() override;
  // The clip-info records, in the order the planes were added.
  const std::vector<std::unique_ptr<OV4CLIPINFO>>& ClipInfo() const { return m_clipInfo; }

  void ShowHelp() override;
  BOOL GetNextZone(WCHAR* name, WCHAR* extra, int* image, COV4ObjectTreeData** data) override;
  BOOL GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) override;
  BOOL GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) override;
  int GetObjectString(int index) override;
  BOOL GetColumnInfo(int column, WCHAR* title, int* width) override;
  BOOL IsObjectOn(COV4ObjectTreeData* data) override;
  BOOL SetObjectOn(COV4ObjectTreeData* data, BOOL on) override;
  BOOL CreateImageList() override;
  CString GetButtonCaption(int commandId, int* iconId, BOOL forButton) override;
  CString GetItemIdentityString(CTreeListItem* item) override;
  BOOL NewObject(CTreeListItem* item) override;
  void ShowObjectProperties(COV4ObjectTreeData* data) override;
  BOOL IsObjectThisType(const AcDbObject* object) override;
  void OnPickfirstModified() override;

 private:
  std::vector<std::unique_ptr<OV4CLIPINFO>> m_clipInfo;
};

// The drawing's clipping-plane manager (made on first request while the docker manager lives), or
// null.
COV4ClippingPlaneManager* OV4ClippingPlaneManagerFor(AcApDocument* drawing);

#pragma once
// The camera manager (kind 6): one drawing's cameras under their camera zones, with lens, angle
// and the two override columns; the camera the drawing renders through shown in bold. From it
// cameras are made current, set from and saved to named views, made the walkabout camera and
// edited; the walkabout camera cannot be deleted from the panel. Camera zones are not switched
// in the tree.
#include <browser2/OV4ZoneRecords.h>

#include <memory>

class AcApDocument;
class IOV4CameraEnumeration;

class COV4CameraManager : public COV4SingleEditZoneManager {
  DECLARE_MESSAGE_MAP()
 public:
  explicit COV4CameraManager(AcApDocument* doc);
  ~COV4CameraManager() override;

  // Registers the kind's factory with the docker manager and answers the document storage's
  // questions about a drawing's cameras through it.
  static void RegisterManagerKind();

  virtual void ShowCameraProperties(COV4ObjectTreeData* data);
  // The zone edit dialog with its on box disabled.
  void ShowZoneProperties(COV4ObjectTreeData* data) override;

  // The first listed camera of the name (any case); null when none.
  AcDbObjectId GetIdFromCameraName(const WCHAR* name);
  // When the camera is the current camera of the manager's drawing, the walkabout camera becomes
  // current.
  void RevertToWalkaboutIfNecessary(AcDbObjectId camera);
  // The cameras' selected flags written to match the current drawing's pickfirst set.
  void UpdateCameraSelection();
  // Every listed camera's dormant flag set or cleared, under a lock of the current drawing.
  void SetCamerasDormant(BOOL dormant);
  bool Zooming() const { return m_bZoom; }
  // The manager's cameras as the document storage reads them.
  IOV4CameraEnumeration* Enumeration();

  void ShowHelp() override;
  BOOL GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) override;
  BOOL GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) override;
  BOOL GetZoneSubItem(COV4ObjectTreeData*, int, WCHAR*) override { return FALSE; }
  int GetObjectString(int index) override;
  BOOL GetColumnInfo(int column, WCHAR* title, int* width) override;
  // Cameras and camera zones are not switched in the tree.
  BOOL IsItemOn(CTreeListItem*) override { return TRUE; }
  BOOL SetItemOn(CTreeListItem*, BOOL) override { return TRUE; }
  BOOL IsObjectOn(COV4ObjectTreeData*) override { return TRUE; }
  BOOL SetObjectOn(COV4ObjectTreeData*, BOOL) override { return TRUE; }
  BOOL CreateImageList() override;
  CString GetButtonCaption(int commandId, int* iconId, BOOL forButton) override;
  CString GetItemIdentityString(CTreeListItem*) override { return CString(); }
  int RenameItem(CTreeListItem* item) override;
  void UpdateTreeItem(CTreeListItem* item) override;
  BOOL NewObject(CTreeListItem* item) override;
  void ShowObjectProperties(COV4ObjectTreeData* data) override { ShowCameraProperties(data); }
  BOOL IsObjectThisType(const AcDbObject* object) override;
  void GetCustomContextMenuItems(CMenu* menu) override;
  void OnEnableDisableControls(COV4ObjectTreeData* data) override;

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnObjectDeleted(const AcDbDatabase* db, const AcDbObject* object, int erased) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnCommandWillStart(const WCHAR* command) override;
  void OnCommandEnded(const WCHAR* command) override;
  void OnPickfirstModified() override;
  void OnLazyTimer() override;

 protected:
  void OnNewCameraFromView();
  void OnSetFromNamedView();
  void OnSaveToNamedView();
  void OnSetAsWalkabout();
  void OnSetFromCamera();
  void OnSetCurrentCamera();
  void OnEditWalkaboutCamera();

 private:
  // The first selected item's camera, or null.
  AcDbObjectId FirstSelectedCamera();
  // The first selected camera made the pickfirst set and the command's handler run.
  void RunOnFirstSelectedCamera(int commandId);
  // The drawing's current camera (else walkabout camera) from its document storage; null without one.
  AcDbObjectId StoredCamera(bool walkabout);

  bool m_bZoom = false;
  bool m_bSelectionSync = false;
  std::unique_ptr<IOV4CameraEnumeration> m_enumeration;
};

// The drawing's camera manager (made on first request while the docker manager lives), or null.
COV4CameraManager* OV4CameraManagerForDrawing(AcApDocument* drawing);

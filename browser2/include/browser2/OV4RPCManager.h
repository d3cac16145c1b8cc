#pragma once
// The content-object manager (kind 5): one drawing's content objects under their zones, with
// width, height and content-file columns; only zones are switched. Its object records are also the
// drawing's list of content objects that the content-usage record walks, including objects whose
// content does not load (those are left out of the tree).
#include <browser2/OV4ZoneRecords.h>

class AcApDocument;

class COV4RPCManager : public COV4SingleEditZoneManager {
 public:
  explicit COV4RPCManager(AcApDocument* doc);
  ~COV4RPCManager() override;

  // Registers the kind's factory with the docker manager.
  static void RegisterManagerKind();

  virtual void ShowRPCProperties(COV4ObjectTreeData* data);

  void ShowHelp() override;
  BOOL GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) override;
  BOOL GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) override;
  int GetObjectString(int index) override;
  BOOL GetColumnInfo(int column, WCHAR* title, int* width) override;
  // Content objects have no on/off of their own.
  BOOL IsObjectOn(COV4ObjectTreeData*) override { return FALSE; }
  BOOL SetObjectOn(COV4ObjectTreeData*, BOOL) override { return FALSE; }
  BOOL CreateImageList() override;
  CString GetButtonCaption(int commandId, int* iconId, BOOL forButton) override;
  CString GetItemIdentityString(CTreeListItem* item) override;
  BOOL NewObject(CTreeListItem* item) override;
  void ShowObjectProperties(COV4ObjectTreeData* data) override;
  BOOL IsObjectThisType(const AcDbObject* object) override;
  void OnPickfirstModified() override;
};

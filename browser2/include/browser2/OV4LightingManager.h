#pragma once
// The lighting manager (kind 3): one drawing's lights under their lighting zones, with on/off,
// dimmer, output and light type columns; lights switched from the on/off column and edited one or
// many at a time through the multiple-light edit command; tag, untag, load and save buttons. It
// also answers the rendering side whether the drawing holds a daylight source that is on.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4ZoneRecords.h>

#include <utility>
#include <vector>

class AcApDocument;
class COV4Doc;
class COV4Light;

// The extra buttons the manager makes at run time.
#define IDC_LIGHT_TAG 113
#define IDC_LIGHT_UNTAG 114
#define IDC_MANAGER_LOAD 2122
#define IDC_MANAGER_SAVE 2134

class COV4LightingManager : public COV4ZoneRecordManager {
  DECLARE_MESSAGE_MAP()
 public:
  explicit COV4LightingManager(AcApDocument* doc);
  ~COV4LightingManager() override;

  // Registers the kind's factory with the docker manager.
  static void RegisterManagerKind();

  virtual void ShowLightProperties(COV4ObjectTreeData* data);
  virtual void ShowMultipileLightProperties();

  // TRUE at the first light of type 7 (a daylight source) that is on.
  BOOL IsDaylightInDocument();
  // The first item carrying the old id carries the new one.
  void ReplaceObjectId(AcDbObjectId oldId, AcDbObjectId newId);
  // Refuses HDR image domes.
  void AddObjectRecord(AcDbObjectId id) override;

  // Without a panel nothing keeps the records current: the drawing is scanned again first.
  BOOL ResetObjectCounter() override;

  void ShowHelp() override;
  BOOL GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) override;
  BOOL GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) override;
  int GetObjectString(int index) override;
  BOOL Initialize() override;
  BOOL GetColumnInfo(int column, WCHAR* title, int* width) override;
  BOOL IsObjectOn(COV4ObjectTreeData* data) override;
  BOOL SetObjectOn(COV4ObjectTreeData* data, BOOL on) override;
  BOOL CreateImageList() override;
  CString GetButtonCaption(int commandId, int* iconId, BOOL forButton) override;
  CString GetItemIdentityString(CTreeListItem* item) override;
  void OnResizeWindow(int cx, int cy) override;
  BOOL NewObject(CTreeListItem* item) override;
  void ShowObjectProperties(COV4ObjectTreeData* data) override;
  void ShowMultipleObjectProperties() override;
  BOOL IsObjectThisType(const AcDbObject* object) override;

  // HDR image domes are never recorded, whichever notification offers them.
  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object) override;
  // A sky dome's marker erased or brought back takes the dome's generated lights with it.
  void OnObjectDeleted(const AcDbDatabase* db, const AcDbObject* object, int erased) override;
  void OnPickfirstModified() override;
  // Also lets the lights of a dome whose marker was erased or restored follow it.
  void OnLazyTimer() override;

 protected:
  void OnLightTag();
  void OnLightUntag();
  void OnLoadLighting();
  void OnSaveLighting();

  // Erases (or restores) the generated lights of the dome of the marker; FALSE when the marker
  // does not load as a dome.
  BOOL EraseDomeLightSources(AcDbObjectId marker, int erased);
  // The same for the lights the marker lists in its own data; FALSE when it lists none.
  BOOL EraseListedDomeLights(const AcDbObject* marker, int erased);

  // Markers erased or restored while open, whose lights follow at the next lazy tick.
  std::vector<std::pair<AcDbObjectId, int>> m_pendingDomes;
  COV4BitmapButton m_btnTag;
  COV4BitmapButton m_btnUntag;
  COV4BitmapButton m_btnLoad;
  COV4BitmapButton m_btnSave;
};

// The drawing's lighting manager (made on first request while the docker manager lives), or null.
COV4LightingManager* OV4LightingManagerFor(AcApDocument* drawing);


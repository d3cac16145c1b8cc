#pragma once
// The planting manager (kind 4): one drawing's plants under their plant zones, with on/off, level
// of detail and plant columns; plants switched from the on/off column and edited one or many at a
// time through the multiple-plant edit command; tag, untag, load and save buttons; and the
// drawing's season, chosen from a drop-down list, after which the model is loaded again.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4ZoneRecords.h>

class AcApDocument;
class COV4Doc;

#define IDC_PLANT_TAG 113
#define IDC_PLANT_UNTAG 114
#define IDC_PLANT_LOAD 2122
#define IDC_PLANT_SAVE 2134
#define IDC_COMBO_SEASON 255

class COV4PlantingManager : public COV4ZoneRecordManager {
  DECLARE_MESSAGE_MAP()
 public:
  explicit COV4PlantingManager(AcApDocument* doc);
  ~COV4PlantingManager() override;

  // Registers the kind's factory with the docker manager.
  static void RegisterManagerKind();

  virtual void ShowPlantProperties(COV4ObjectTreeData* data);
  virtual void ShowMultpilePlantProperties();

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

  void OnPickfirstModified() override;
  // The list follows a season changed elsewhere (a scheme file, another panel).
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;

  CComboBox& SeasonList() { return m_season; }

 protected:
  // The selected season becomes the drawing's, and the model is loaded again with it.
  void OnSelchangeComboSeason();
  void OnPlantTag();
  void OnPlantUntag();
  void OnLoadPlanting();
  void OnSavePlanting();

  CComboBox m_season;
  COV4BitmapButton m_btnTag;
  COV4BitmapButton m_btnUntag;
  COV4BitmapButton m_btnLoad;
  COV4BitmapButton m_btnSave;
};

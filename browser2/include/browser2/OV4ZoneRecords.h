#pragma once
// The zone records of the lighting, planting, content-object and clipping-plane managers: one set
// of rules for reading a kind's zone dictionary, listing its zones, creating, renaming, switching
// and editing a zone and moving objects into it. The kinds differ only in their row of the kind
// table (storage class and dictionary, membership class, main-zone writer, dimmer, zone images,
// the order of lock and open when a zone is written).
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4ZoneStorage.h>

#include <initializer_list>
#include <memory>
#include <vector>

class COV4;
class COV4Doc;

struct OV4ZoneKindRow {
  // The storage class and the dictionary ("OV4LIGHTINGZONESTORAGEDICT" ...).
  OV4ZoneKind kind;
  // The membership class, made for each use.
  std::unique_ptr<COV4ObjectZones> (*makeZones)();
  // Writes the kind's main zone into the current drawing's dictionary when it has no entry.
  void (COV4::*writeMainZone)();
  // The record keeps a dimmer (carried through reads and writes).
  bool carriesDimmer;
  // The dimmer is shown in column 2 of a zone row and taken from the zone edit dialog.
  bool showsDimmer;
  int imageOn;
  int imageOff;
  // The record is opened before the drawing is locked (else the lock is taken first).
  bool openBeforeLock;
};

extern const OV4ZoneKindRow kOV4LightingZoneRow;
extern const OV4ZoneKindRow kOV4PlantZoneRow;
extern const OV4ZoneKindRow kOV4RPCZoneRow;
extern const OV4ZoneKindRow kOV4ClippingPlaneZoneRow;

class COV4ZoneRecordManager : public COV4LibraryObjectManager {
 public:
  COV4ZoneRecordManager(AcApDocument* doc, const OV4ZoneKindRow& row);

  const OV4ZoneKindRow& ZoneRow() const { return m_row; }

  void FillZoneArray() override;
  BOOL IsZoneRecordValid(AcDbObjectId* id) override;
  AcDbObjectId GetZoneIdFromName(const WCHAR* name) override;
  BOOL GetNextZone(WCHAR* name, WCHAR* extra, int* image, COV4ObjectTreeData** data) override;
  BOOL GetZoneSubItem(COV4ObjectTreeData* data, int index, WCHAR* text) override;
  // dimmer and on start at 1; FALSE without a readable record.
  BOOL GetZoneData(COV4ObjectTreeData* data, double* dimmer, int* on);
  // Writes name, dimmer (kinds that carry it) and on flag; a rename in another case writes the
  // record and moves no object, a real rename moves every object of the old name first.
  BOOL SetZoneData(COV4ObjectTreeData* data, const WCHAR* name, double dimmer, int on);
  BOOL NewZone(const WCHAR* name) override;
  virtual void ShowZoneProperties(COV4ObjectTreeData* data);
  BOOL UpdateObjectsZoneName(const WCHAR* oldName, const WCHAR* newName) override;
  BOOL SetZone(CTreeListItem* item, const WCHAR* zone) override;
  void UpdateTreeItem(CTreeListItem* item) override;
  void OnRefresh() override;

  // ---- What the kinds' panels share beyond the zones ----
  // A zone item: its record's flag; an object item: the kind's own; anything else FALSE.
  BOOL IsItemOn(CTreeListItem* item) override;
  BOOL SetItemOn(CTreeListItem* item, BOOL on) override;
  virtual BOOL IsObjectOn(COV4ObjectTreeData* data) = 0;
  virtual BOOL SetObjectOn(COV4ObjectTreeData* data, BOOL on) = 0;
  // One zone selected: its properties; one object: the kind's editor of it; two or more items, all
  // objects: the kind's editor of them all; otherwise nothing.
  BOOL ShowProperties(CTreeListItem* item) override;
  virtual void ShowObjectProperties(COV4ObjectTreeData* data) = 0;
  virtual void ShowMultipleObjectProperties() = 0;
  int OnDoubleClickTree(CTreeListItem* item) override;
  void DestroyTreeItem(CTreeListItem* item) override;
  int OnClickItemColumn(CTreeListItem* item, int column) override { return 1; }
  int VetoLabelEdit(CTreeListItem* item) override { return 1; }
  int OnRightClickTree(CTreeListItem* item) override { return 1; }
  int RenameItem(CTreeListItem* item) override { return 0; }
  int OnSelectionChangedTree(CTreeListItem* item) override { return 0; }
  void OnEnableDisableControls(COV4ObjectTreeData* data) override;
  // An object of the kind changed: recorded unless erased, and the tree marked for a rebuild.
  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  // An object of the kind erased leaves the records, brought back by an undo enters them again.
  void OnObjectDeleted(const AcDbDatabase* db, const AcDbObject* object, int erased) override;

 protected:
  // The zone half of IsItemOn and SetItemOn.
  BOOL IsZoneItemOn(CTreeListItem* item);
  BOOL SetZoneItemOn(CTreeListItem* item, BOOL on);
  // A zone record of the kind opened in the mode; null when it does not open as one.
  AcDbObject* OpenZoneRecord(AcDbObjectId id, AcDb::OpenMode mode, Acad::ErrorStatus* status = nullptr);
  // The text of the plug-in's string.
  static CString Text(int id);
  // The render document of the manager's drawing (of the running toolkit); null while the drawing
  // is not initialised.
  COV4Doc* Document();

  // A button the manager adds at run time: caption "image|tooltip", its picture the icon library's
  // icon, or (icon 0) the plug-in's image of that name.
  struct ExtraButton {
    COV4BitmapButton* button;
    int id;
    const WCHAR* image;
    int tooltip;
    int icon;
  };
  void CreateExtraButtons(std::initializer_list<ExtraButton> buttons);
  // The kind's tables of the standard buttons, columns and images.
  struct ButtonRow {
    int id;
    const WCHAR* image;
    int icon;
    int text;
  };
  struct ColumnRow {
    int header;
    int width;
  };
  static CString ButtonCaption(std::initializer_list<ButtonRow> rows, int commandId, int* iconId, BOOL forButton);
  static BOOL ColumnInfo(std::initializer_list<ColumnRow> rows, int column, WCHAR* title, int* width);
  BOOL MakeImageList(std::initializer_list<int> icons);
  // The extra controls placed at y 8 (x, width from which each shows).
  struct ExtraPlace {
    int id;
    int x;
    int minWidth;
  };
  void PlaceExtras(std::initializer_list<ExtraPlace> places, int cx);
  // The ids of the selected items, in selection order.
  std::vector<AcDbObjectId> SelectedIds();
  // The ids made the drawing's pickfirst set (not mirrored back into the tree), then the handler of
  // the command table's id run directly.
  void RunCommandOnObjects(int commandId, const std::vector<AcDbObjectId>& ids);
  // The handler of the command table's id, run directly.
  static void RunTableCommand(int commandId);

  const OV4ZoneKindRow& m_row;
};

// The kinds whose objects are edited one at a time (content objects, clipping planes): the panel
// reads the zones and has the drawing scanned when it opens; properties act on the given item only
// and are disabled for the root and for any selection of two or more items.
class COV4SingleEditZoneManager : public COV4ZoneRecordManager {
 public:
  using COV4ZoneRecordManager::COV4ZoneRecordManager;
  BOOL Initialize() override;
  BOOL ShowProperties(CTreeListItem* item) override;
  void ShowMultipleObjectProperties() override {}
  void OnEnableDisableControls(COV4ObjectTreeData* data) override;
};

// Whether the object carries extended data of the application.
bool OV4HasXData(const AcDbObject* object, const WCHAR* app);

// Copies text into a buffer of OV4_TREE_TEXT_CHARS characters, cut to fit.
void OV4CopyTreeText(WCHAR* out, const WCHAR* text);

#pragma once
// The common panel of the object managers (lights, plants, content objects, cameras, clipping
// planes): a tree of one drawing's objects of one kind under their zones, the five standard
// buttons and their context menu, on/off clicks in the second column, objects dragged onto a
// zone, and a selection that travels between the tree and the host's pickfirst set. What a zone
// and an object are, where they are kept and how they are shown is asked of the derived kind.
#include <afxcmn.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Docker.h>
#include <browser2/ObjectTreeList.h>
#include <browser2/Utility.h>

#include "dbmain.h"

#include <vector>

class AcApDocument;

// The panel's template, its buttons (also the context menu's command ids) and its tree.
#define IDD_OV4_OBJECT_MANAGER 2751
#define IDC_OBJECT_NEW 2341
#define IDC_OBJECT_DELETE 2360
#define IDC_OBJECT_PROPS 2371
#define IDC_OBJECTZONE_DELETE 2391
#define IDC_OBJECTZONE_NEW 2401
#define IDC_OBJECT_TREE 2381

// The item types of the tree's data.
#define OV4_TREE_ZONE 1
#define OV4_TREE_OBJECT 2

// Names handed between the manager and its kind fit buffers of this many characters.
#define OV4_TREE_TEXT_CHARS 260

// What every zone and object item of the tree carries; the root item carries nothing.
class COV4ObjectTreeData {
 public:
  COV4ObjectTreeData() = default;
  COV4ObjectTreeData(AcDbObjectId id, const WCHAR* name, int type) : m_id(id), m_name(name), m_type(type) {}
  virtual ~COV4ObjectTreeData() = default;

  // A zone item: its zone record; an object item: its entity.
  AcDbObjectId m_id;
  // A zone item: the zone's name; an object item: the name of the zone it belongs to.
  CString m_name;
  int m_type = 0;
};

class COV4ObjectManager : public COV4Docker {
  DECLARE_DYNAMIC(COV4ObjectManager)
  DECLARE_MESSAGE_MAP()
 public:
  COV4ObjectManager(AcApDocument* doc, CWnd* parent);
  ~COV4ObjectManager() override;

  AcApDocument* GetAcadDocument() const { return m_pDocument; }
  // The two flags are accepted for the callers' sake and change nothing.
  void SetDirtyFlag(int dirty, BOOL, BOOL) { m_iDirty = dirty; }
  BOOL DirtyFlag() const { return m_iDirty != 0; }
  // Rebuilds a dirty tree; 0 when it was not dirty.
  BOOL UpdateObjectTree();
  // Appends the icon library's 16 x 16 icon to the image list (the call order fixes the indexes).
  BOOL LoadResIcon(UINT iconId);
  CTreeListItem* FindZone(const WCHAR* name);
  // TRUE (refused) for an empty name, one of 51 characters or more, or one a zone has already.
  BOOL VetoZoneName(const WCHAR* name, BOOL quiet);
  BOOL AreAllSelectedItemsObjects();
  void UpdateItemDisplay(CTreeListItem* item);
  void UpdateButtonDisplay();
  void UpdateAllTreeNodes();
  int CountSelectedItems();
  void PickSelectedItems();
  void StoreSelectedItems();
  void RestoreSelectedItems();
  void ClearTreeData();
  void AddZonesToTree();
  void AddObjectsToTree();
  void CreateContextMenu();
  void ShowContextMenu(int x, int y);
  // The user setting that lets the tree follow the host's pickfirst set, made with 1 when missing.
  static BOOL IsHighlightTreeItemsOn();

  CObjectTreeList& Tree() { return m_tree; }
  HMENU ContextMenu() const { return m_pContextMenu ? m_pContextMenu->GetSafeHmenu() : nullptr; }
  CTreeListItem* FirstSelectedItem();
  COV4ObjectTreeData* ItemData(CTreeListItem* item);
  const std::vector<AcDbObjectId>& StoredSelection() const { return m_storedSelection; }
  BOOL IsPicking() const { return m_bPicking; }

  // ---- What the kinds supply ----
  BOOL IsDocumentIndependent() override { return FALSE; }
  virtual int OnClickItemColumn(CTreeListItem* item, int column) = 0;
  virtual BOOL ResetZoneCounter() = 0;
  virtual BOOL ResetObjectCounter() = 0;
  virtual BOOL GetNextZone(WCHAR* name, WCHAR* extra, int* image, COV4ObjectTreeData** data) = 0;
  virtual BOOL GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) = 0;
  // 0 root text, 1 and 2 the delete-zone question, 3 and 4 the delete-object question, 5 the
  // dimmer's label (0: the kind has no dimmer).
  virtual int GetObjectString(int index) = 0;
  virtual BOOL Initialize() = 0;
  virtual void OnRenderingStarted();
  virtual void OnRenderingEnded();
  // The zone of the first selected item (an object's: its zone), else the main zone; always TRUE.
  virtual BOOL GetCurrentZone(WCHAR* out);
  virtual BOOL GetColumnInfo(int column, WCHAR* title, int* width) = 0;
  virtual BOOL GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) = 0;
  virtual BOOL SetZone(CTreeListItem* item, const WCHAR* zone) = 0;
  virtual BOOL GetZoneSubItem(COV4ObjectTreeData* data, int index, WCHAR* text) = 0;
  virtual BOOL UpdateObjectsZoneName(const WCHAR* oldName, const WCHAR* newName) = 0;
  virtual void FillZoneArray() = 0;
  virtual BOOL IsItemOn(CTreeListItem* item) = 0;
  virtual BOOL SetItemOn(CTreeListItem* item, BOOL on) = 0;
  virtual BOOL IsZoneRecordValid(AcDbObjectId* id) = 0;
  // Erases the entries that are not zone records of the kind; FALSE when any went.
  virtual BOOL ValidateZoneDictionary(const WCHAR* dictionary);
  virtual BOOL CreateImageList() = 0;
  virtual void UpdateTreeItem(CTreeListItem* item) = 0;
  virtual void DestroyTreeItem(CTreeListItem* item) = 0;
  virtual int VetoLabelEdit(CTreeListItem* item) = 0;
  // A button: "image|tooltip" and the icon; a menu item: its text alone.
  virtual CString GetButtonCaption(int commandId, int* iconId, BOOL forButton) = 0;
  virtual CString GetItemIdentityString(CTreeListItem* item) = 0;
  virtual int OnDoubleClickTree(CTreeListItem* item) = 0;
  virtual int OnRightClickTree(CTreeListItem* item) = 0;
  virtual int RenameItem(CTreeListItem* item) = 0;
  virtual int OnSelectionChangedTree(CTreeListItem* item) = 0;
  virtual void OnRefresh() = 0;
  virtual void OnResizeWindow(int cx, int cy);
  virtual void OnEnableDisableControls(COV4ObjectTreeData* data);
  virtual void GetCustomContextMenuItems(CMenu* menu);
  virtual BOOL NewZone(const WCHAR* name) = 0;
  virtual BOOL DeleteZone(CTreeListItem* item) = 0;
  virtual BOOL NewObject(CTreeListItem* item) = 0;
  virtual BOOL DeleteObject(AcDbObjectId id) = 0;
  virtual BOOL ShowProperties(CTreeListItem* item) = 0;
  virtual BOOL ShowObjectsInBlocks();

  // ---- Notifications ----
  void OnLazyTimer() override;

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  int OnCreate(LPCREATESTRUCTW create);
  void OnSize(UINT type, int cx, int cy);
  void OnContextMenu(CWnd* window, CPoint point);
  void OnObjectNew();
  void OnObjectDelete();
  void OnObjectProps();
  void OnObjectzoneDelete();
  void OnObjectzoneNew();

  // The tree's notifications.
  LRESULT OnKeydownObjectTree(NMHDR* hdr);
  LRESULT OnClickObjectTree();
  LRESULT OnDblclkObjectTree();
  LRESULT OnRclickObjectTree();
  LRESULT OnSelchangedObjectTree();
  LRESULT OnBeginDrag();
  LRESULT OnDragOver(NMHDR* hdr);
  LRESULT OnDrop(NMHDR* hdr);

  COV4BitmapButton m_btnNewObject;
  COV4BitmapButton m_btnDeleteObject;
  COV4BitmapButton m_btnProperties;
  COV4BitmapButton m_btnDeleteZone;
  COV4BitmapButton m_btnNewZone;
  CObjectTreeList m_tree;
  CImageList m_imageList;
  int m_iDirty = 1;
  CTreeListItem* m_pDropTarget = nullptr;
  BOOL m_bSuppressPicking = FALSE;
  BOOL m_bPicking = FALSE;
  COV4ObjectCollection m_collection;
  std::vector<AcDbObjectId> m_storedSelection;
  AcDbObjectId m_searchId;
  CTreeListItem* m_pSearchResult = nullptr;
  int m_iSelectedCount = 0;
  CMenu* m_pContextMenu = nullptr;
  AcApDocument* m_pDocument = nullptr;

 private:
  void EnableAll(BOOL enable);
};

// The managers of one kind, one per open drawing; the list owns them.
class COV4ObjectManagerList {
 public:
  COV4ObjectManagerList() = default;
  virtual ~COV4ObjectManagerList();
  COV4ObjectManagerList(const COV4ObjectManagerList&) = delete;
  COV4ObjectManagerList& operator=(const COV4ObjectManagerList&) = delete;

  // A new manager of the list's kind for the drawing (no window yet); null when the kind has none.
  virtual COV4ObjectManager* GetNewManagerObject(AcApDocument* doc) = 0;

  // The drawing's manager, made on first use.
  COV4ObjectManager* GetRecordForDocument(AcApDocument* doc);
  // The drawing's manager when there is one; nothing is made.
  COV4ObjectManager* FindRecordForDocument(AcApDocument* doc) const;
  void RemoveRecordForDocument(AcApDocument* doc);
  void RemoveAllRecords();
  void HideAllManagers();
  int GetCount() const { return int(m_managers.size()); }
  COV4ObjectManager* GetAt(int index) const { return m_managers[size_t(index)]; }

 private:
  static void Delete(COV4ObjectManager* manager);
  std::vector<COV4ObjectManager*> m_managers;
};

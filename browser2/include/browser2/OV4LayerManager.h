#pragma once
// The materials-by-layer panel (manager kind 1): one panel for all drawings that lists the layers
// of the current drawing, or the colour indexes 1 to 254, with the material each is given, and
// lets the user assign a material from the content libraries (by the library dialog or by
// dropping an item from the content browser on a row), remove it, edit it, and filter the layers.
// The assignments live in the drawing: by layer through the render document, by colour index
// through the previous version's interface. The list follows the drawing lazily: events only mark
// it for a rebuild, which its 500 ms timer does while the panel is shown.
#include <browser2/OV4Docker.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4LayerManagerDropTarget.h>
#include <nkt/wide_string.h>

#define OV4_LAYER_MANAGER_TEMPLATE 2142

class COV4Material;

class COV4LayerManager : public COV4Docker {
  DECLARE_MESSAGE_MAP()
 public:
  enum ControlId {
    kAssign = 2161, kEditMaterial = 2164, kRemove = 2131, kLoad = 2162, kSave = 2163, kTypeCombo = 8091,
    kFilter = 2143, kList = 2000
  };
  // The context menu's commands.
  enum MenuCommand { kMenuAssign = 1, kMenuEdit = 2, kMenuRemove = 3 };
  // The content-library namespace's Edit command of an item's context menu.
  static constexpr UINT kNamespaceEditCommand = 32780;

  explicit COV4LayerManager(CWnd* parent = nullptr);
  ~COV4LayerManager() override;
  static COV4Docker* Make(AcApDocument* document);
  static void RegisterManagerKind();

  // Made from the localized resource library's template unless a module was given.
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  BOOL DestroyWindow() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void ShowHelp() override;
  BOOL IsDocumentIndependent() override { return TRUE; }

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnDocumentChange(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;

  void SetRefreshFlag(int flag) { m_nRefresh = flag; }
  int GetRefreshFlag() const { return m_nRefresh; }
  const CNKTString& GetLayerFilter() const { return m_strLayerFilter; }
  BOOL GetShowHiddenLayers() const { return m_bShowHidden; }
  CListCtrl& List() { return m_list; }
  CComboBox& TypeCombo() { return m_combo; }

  // ---- The list ----
  void UpdateLayerList();
  // A row for the layer (by name) or the colour index (no name); with update, an existing row is
  // reused, and left alone when its material is still the assigned one.
  void AddLayerToList(const WCHAR* layer, int colour, BOOL update);
  void ClearLayerList();
  // The row whose first column names the layer, or the colour index as three digits; -1 for none.
  int GetItemForLayerName(const WCHAR* layer, int colour);
  int GetSwatchImageIndexFromLayerName(const WCHAR* text);
  static COLORREF GetContrastingColor(COLORREF colour);
  int GetNumberOfSelectedItems();
  BOOL GetExistingMaterialForSelectedItems(CString& out);
  // The material a row holds (null for none).
  COV4Material* GetRowMaterial(int row);

  // ---- Assigning ----
  void AssignMaterialToLayer();
  // Assigns the library item to the row's layer or colour index; no item removes the material.
  void SetItemToMaterial(int row, LPCITEMIDLIST item);
  void RemoveMaterialFromSelectedLayers();

  // ---- Dropping ----
  void HighlightItemUnderPoint(POINT screen);
  void ClearHighlights();
  BOOL IsPointOnItem(POINT screen);
  BOOL SetItemFromDrop(POINT screen, LPCITEMIDLIST item);

  // ---- Mode and enabling ----
  void PopulateTypeCombo();
  BOOL IsByLayer();
  void SetHeaderName();
  void EnableDisableControls();

  // ---- Commands ----
  void OnLayermanAssign();
  void OnLayermanRemove();
  void OnLayermanEditmaterial();
  void OnLayermanFilter();
  void OnLayermanLoad();
  void OnLayermanSave();
  void OnSelchangeComboType();

 protected:
  int OnCreate(LPCREATESTRUCTW create);
  void OnSize(UINT type, int cx, int cy);
  void OnShowWindow(BOOL show, UINT status);
  BOOL OnEraseBkgnd(CDC* dc) { return COV4Dialog::OnEraseBkgnd(dc); }
  void OnContextMenu(CWnd*, CPoint) {}
  void OnTimer(UINT_PTR id);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnCustomDraw(NMHDR* hdr, LRESULT* result);
  void OnDblclkList1(NMHDR* hdr, LRESULT* result);
  void OnRclickList1(NMHDR* hdr, LRESULT* result);
  void OnItemchangedList1(NMHDR* hdr, LRESULT* result);
  void OnItemclickList1(NMHDR* hdr, LRESULT* result);

 private:
  // Reads the filter and the show-hidden flag from the drawing's storage, when it has one.
  void ReadFilterFromStorage(AcApDocument* doc);
  void SortTextItems();
  std::vector<int> SelectedRows();
  int RowAtScreenPoint(POINT screen, UINT* flags);

  COV4BitmapButton m_assign, m_edit, m_remove, m_load, m_save, m_filter;
  CComboBox m_combo;
  CListCtrl m_list;
  HIMAGELIST m_images = nullptr;
  int m_nSortColumn = 0;
  BOOL m_bSortAscending = TRUE;
  BOOL m_bHasSelection = FALSE;
  CNKTString m_strLayerFilter = CNKTString(u"*");
  BOOL m_bShowHidden = FALSE;
  COV4LayerManagerDropTarget m_dropTarget;
  int m_nRefresh = 1;
};

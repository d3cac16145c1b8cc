#pragma once
// Image-to-material conversion: the context-menu command the shell offers for image files, and the
// dialog that turns each chosen image into a new material with one image map, lets the user check,
// size and edit them, and saves the checked ones into a material library.
#include <nkt/resizing_dialog.h>

#include <win32/com_object.h>
#include <win32/oleauto.h>
#include <win32/shobjidl.h>

#include <afxwin.h>

#include <memory>
#include <string>
#include <vector>

class COv3Material;
class COv3MaterialPreview;

// The units of the tile sizes: metres per unit by index (millimetre, centimetre, metre, inch, foot).
inline constexpr int kImageUnitCount = 5;
// factor[from] / factor[to]; 1 when either index is outside 0 to 4.
double ConvertImageUnits(int from, int to);
// The tile text of a value in a unit ("%g mm", "%g cm", "%g m", "%g\"", "%g'").
std::u16string FormatTileText(double value, int unit);

class CImageToMaterialProgressDlg : public CDialog {
 public:
  CImageToMaterialProgressDlg() = default;
  BOOL OnInitDialog() override;
};

class CImageToMaterialDlg : public CNKTResizingDialog {
  DECLARE_MESSAGE_MAP()
 public:
  CImageToMaterialDlg(const std::vector<std::u16string>& images, CWnd* parent);
  ~CImageToMaterialDlg() override;

  BOOL OnInitDialog() override;
  void OnPreInitResizing() override;
  void ArrangeControls(BOOL record) override;
  BOOL DestroyWindow() override;
  void OnOK() override;

  double ConvertUnits(int from, int to) const { return ConvertImageUnits(from, to); }
  std::u16string GetTileText(int row, int column);
  void UpdateItemTileSize(int row, BOOL all);
  void SetTileSizeBoxFromList(double width, double height);
  void EnableTileSizeGroup(BOOL enable);
  int GetCheckCount();
  void CreateMaterialList();
  COv3Material* CreateMaterialDefinition(const std::u16string& path, const std::u16string& title);
  void UpdateSelectedMaterials(double width, double height);
  void UpdateMaterialPreview();
  void ClearMaterialPreview();
  void ClearMaterialList();
  BOOL GetSingleLocation(WCHAR* library, WCHAR* path);
  BOOL GetMultipleLocation(WCHAR* library, WCHAR* path);

  const WCHAR* GetResultLibrary() const { return m_resultLibrary; }
  const WCHAR* GetResultName() const { return m_resultName; }
  int GetUnit() const { return m_unit; }
  CListCtrl& GetList() { return m_list; }
  COv3Material* GetRowMaterial(int row) { return reinterpret_cast<COv3Material*>(m_list.GetItemData(row)); }
  static BOOL IsRowChecked(CListCtrl& list, int row);
  static void SetRowChecked(CListCtrl& list, int row, BOOL checked);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnSelchangeCombounits();
  void OnKillfocusEdit3();
  void OnKillfocusEdit4();
  void OnItemchangedList2(NMHDR* header, LRESULT* result);
  void OnItemRangeChanged(NMHDR* header, LRESULT* result);
  void OnButton2();
  void OnDblclkList2(NMHDR* header, LRESULT* result);

 private:
  void edit_changed(bool width);
  std::vector<int> selected_rows();

  const std::vector<std::u16string>& m_images;
  double m_tileWidth = 1.0;
  double m_tileHeight = 1.0;
  int m_keepProportions = 1;
  int m_unit = 2;
  WCHAR m_resultLibrary[MAX_PATH] = {};
  WCHAR m_resultName[MAX_PATH] = {};
  CListCtrl m_list;
  // The preview of the one selected row; it goes before its row's material, and with the dialog.
  std::unique_ptr<COv3MaterialPreview> m_preview;
};

extern const IID IID_IOV4ImageCtxExt;

// The handler's own dispatch interface; it adds no members.
struct IOV4ImageCtxExt : IDispatch {
 protected:
  ~IOV4ImageCtxExt() = default;
};

class COV4ImageCtxExt final : public ovw::ComObject<IShellExtInit, IContextMenu, IOV4ImageCtxExt> {
 public:
  COV4ImageCtxExt();

  // IOV4ImageCtxExt
  HRESULT GetTypeInfoCount(UINT* count) override;
  // IShellExtInit: keeps the dropped files whose extension is an image's.
  HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY key) override;
  // IContextMenu
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override;
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) override;
  HRESULT GetCommandString(UINT_PTR command, UINT type, UINT* reserved, LPSTR name, UINT size) override;

  const std::vector<std::u16string>& GetImageFiles() const { return m_images; }
  HBITMAP GetMenuBitmap() const { return m_menuBitmap; }

 private:
  ~COV4ImageCtxExt() override;
  void* interface_of(REFIID iid) override;

  HBITMAP m_menuBitmap = nullptr;
  std::vector<std::u16string> m_images;
};

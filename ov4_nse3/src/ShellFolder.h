#pragma once
// The shell folder of the content-library namespace: the junction below My Computer, each root
// folder, library and folder inside a library. It lists, names, compares, describes and parses its
// children and hands out their objects. The roots of the file-system content (objects, RPC content,
// images, favourites) bind to the file system's own folders.
#include "PidlMgr.h"

#include <win32/shlobj.h>
#include <win32/shobjidl.h>
#include <windows.h>

#include <atomic>
#include <string>

struct IShellView;
struct IShellBrowser;

// What the folder is shown in: 3 before it has made its view, 1 in its own view.
enum OV4VIEWTYPE : int { OV4VT_CABINET = 1, OV4VT_NONE = 3 };

// The class of the junction and of every folder object.
extern const CLSID CLSID_Ov4Nse3Junction;

class CMyShellFolder final : public IShellFolder2, public IPersistFolder2, public IShellIcon, public IShellDetails {
 public:
  CMyShellFolder();  // one reference

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IPersistFolder2
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT Initialize(LPCITEMIDLIST list) override;
  HRESULT GetCurFolder(LPITEMIDLIST* list) override;

  // IShellFolder
  HRESULT ParseDisplayName(HWND owner, IBindCtx* context, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list,
                           ULONG* attributes) override;
  HRESULT EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** items) override;
  HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx* context, REFIID iid, void** object) override;
  HRESULT BindToStorage(LPCITEMIDLIST list, IBindCtx* context, REFIID iid, void** object) override;
  HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) override;
  HRESULT CreateViewObject(HWND owner, REFIID iid, void** object) override;
  HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, SFGAOF* inOut) override;
  HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* items, REFIID iid, UINT* reserved, void** object) override;
  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) override;
  HRESULT SetNameOf(HWND owner, LPCITEMIDLIST item, LPCWSTR name, DWORD flags, LPITEMIDLIST* out) override;

  // IShellIcon: icons come from the items' icon objects.
  HRESULT GetIconOf(LPCITEMIDLIST item, UINT flags, int* index) override;

  // IShellFolder2 and IShellDetails
  HRESULT GetDefaultSearchGUID(GUID* guid) override;
  HRESULT EnumSearches(IEnumExtraSearch** searches) override;
  HRESULT GetDefaultColumn(DWORD reserved, ULONG* sort, ULONG* display) override;
  HRESULT GetDefaultColumnState(UINT column, SHCOLSTATEF* state) override;
  HRESULT GetDetailsEx(LPCITEMIDLIST item, const SHCOLUMNID* property, VARIANT* value) override;
  HRESULT GetDetailsOf(LPCITEMIDLIST item, UINT column, SHELLDETAILS* details) override;
  HRESULT MapColumnToSCID(UINT column, SHCOLUMNID* property) override;
  HRESULT ColumnClick(UINT column) override;

  // The relative list given by the folder that made this one (copied), and the child name its
  // enumerations are limited to (none: null).
  HRESULT Init(LPCITEMIDLIST relative, const WCHAR* filter = nullptr);
  LPCITEMIDLIST GetPidl() const { return m_absolute; }
  int GetCurrentViewType() const { return m_viewType; }
  HWND GetOwnerWindow() const { return m_owner; }
  IShellView* GetShellView() const { return m_view; }
  IShellBrowser* GetShellBrowser() const { return m_browser; }
  BOOL IsInCommonDialog() const { return m_inCommonDialog; }
  // Asks the owner window (or the last cabinet window) for its browser, once: a browser that is also
  // a common dialog's marks this folder as shown in one.
  void SetCommDlg();

  // The one-shot flag a parse with STGM_CREATE sets for the next parsing name of any folder.
  static bool CreateFlagSet();

 private:
  ~CMyShellFolder();
  HRESULT bind_special(LPCITEMIDLIST list, REFIID iid, void** object);
  bool has_subfolder(LPCITEMIDLIST item);
  std::u16string column_text(LPCITEMIDLIST item, UINT column);
  bool has_column4() const;
  HRESULT parse_name(HWND owner, IBindCtx* context, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list, ULONG* attributes,
                     bool modern);
  HRESULT display_name(LPCITEMIDLIST item, DWORD flags, std::u16string& out, bool modern);

  std::atomic<LONG> m_references{1};
  CPidlMgr m_pidls;
  LPITEMIDLIST m_absolute = nullptr;
  LPITEMIDLIST m_relative = nullptr;
  HWND m_owner = nullptr;
  IShellBrowser* m_browser = nullptr;  // not counted: the browser window answers for it
  BOOL m_inCommonDialog = FALSE;
  int m_viewType = OV4VT_NONE;
  bool m_filtered = false;
  std::u16string m_filter;
  // The view holds this folder; the folder keeps the view uncounted, as the window showing the view
  // (whose menus use it) outlives neither.
  IShellView* m_view = nullptr;
};

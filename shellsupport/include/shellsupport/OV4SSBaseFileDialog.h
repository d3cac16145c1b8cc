#pragma once
// The class library's file dialog with a way into the shell objects of the running common dialog:
// its shell browser, the active view's folder view, a data object of the selected (or all) items
// and the absolute list of the first selected item.
#include <shellsupport/OV4ShellSupport.h>

#include <afxdlgs.h>
#include <win32/shobjidl.h>

class OV4SS_EXPORT COV4SSBaseFileDialog : public CFileDialog {
  DECLARE_DYNAMIC(COV4SSBaseFileDialog)

 public:
  COV4SSBaseFileDialog(BOOL open, const WCHAR* defExt = nullptr, const WCHAR* fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const WCHAR* filter = nullptr,
                       CWnd* parent = nullptr);
  ~COV4SSBaseFileDialog() override;

  // S_OK with *out a data object (the caller's) of the selected items, or of all items in view;
  // E_FAIL without a browser, a view or items.
  virtual HRESULT GetSelectionObject(IDataObject** out, BOOL selectionOnly);
  // A new absolute list (the caller frees it) of the first item of the data object's "Shell IDList
  // Array"; null when it has no such block, the block names no item or does not hold its lists.
  virtual ITEMIDLIST* GetSelectionPidl(IDataObject* data);
  // The common dialog's browser, borrowed (not counted); null while the dialog has no window.
  virtual IShellBrowser* GetBrowserInterface();
  virtual HRESULT GetFolderViewObject(IFolderView** out);

  // 0 Windows 95, 2 Windows 98, 4 another 9x, 1 NT 4, 3 Windows 2000, 5 Windows XP, 6 anything else.
  static int GetOSVer();
};

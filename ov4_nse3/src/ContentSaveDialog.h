#pragma once
// The extension's own 8-bit file dialog with a way into the running common dialog's shell objects,
// and the content save dialog on it: the user picks a folder or an existing item of the content
// namespace and types a name; the dialog turns that into the parse name of the place to save at.
#include "NseHelpers.h"

#include <afxdlgs_ansi.h>
#include <win32/shobjidl.h>

#include <memory>
#include <string>

// The shell support library exports a wide dialog of the same name: this one stays inside the
// extension, so that neither module's calls reach the other's class.
class __attribute__((visibility("hidden"))) COV4SSBaseFileDialog : public CFileDialogA {
 public:
  COV4SSBaseFileDialog(BOOL open, LPCSTR defExt = nullptr, LPCSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                       CWnd* parent = nullptr);

  // S_OK with *out a data object (the caller's) of the selected items, or of all items in view;
  // E_FAIL without a browser, a view or items.
  virtual HRESULT GetSelectionObject(IDataObject** out, BOOL selectionOnly);
  // A new absolute list (the caller frees it) of the first item of the data object's "Shell IDList
  // Array"; null when there is none. The block is the view's: it is checked against its size.
  virtual ITEMIDLIST* GetSelectionPidl(IDataObject* data);
  // The common dialog's browser, borrowed; null while the dialog has no window.
  virtual IShellBrowser* GetBrowserInterface();
  virtual HRESULT GetFolderViewObject(IFolderView** out);

  // 0 Windows 95, 2 Windows 98, 4 another 9x, 1 NT 4, 3 Windows 2000, 5 Windows XP, 6 anything else.
  static int GetOSVer();
};

class __attribute__((visibility("hidden"))) COV4ContentSaveFileDialog : public COV4SSBaseFileDialog {
 public:
  // A save dialog over the content folders; "IEISupport" is 0 while the dialog exists.
  COV4ContentSaveFileDialog(const char* fileName, CWnd* parent);
  ~COV4ContentSaveFileDialog() override;

  // The parse name of the place chosen (8-bit): the remembered item's own parse name when the user
  // kept an existing item's name, else its folder's followed by a backslash and the typed name
  // without extension. Empty without a remembered item.
  std::string GetSavedLocation();
  // The remembered item: the item last selected, else the folder last shown (the dialog's).
  LPCITEMIDLIST GetRememberedItem() const { return m_remembered; }

  // Turns `text`, the remembered item's parse name, into the place to save at.
  void BuildSavedPath(std::string& text);

 protected:
  BOOL OnInitDialog() override;
  void OnFileNameChange() override;
  void OnFolderChange() override;
  BOOL OnFileNameOK() override;

 private:
  void remember(LPITEMIDLIST list);
  bool remembered_is_folder() const;
  LPITEMIDLIST m_remembered = nullptr;
};

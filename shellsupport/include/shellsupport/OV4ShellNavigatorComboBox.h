#pragma once
// The location combo box: where a shell folder lies, in the manner of an address list. The desktop
// first, then the chain of folders down to the current folder, each one step deeper and shown with
// its small icon; dropped down, the desktop's folders and the computer's folders join in their
// places. Picking an entry makes its folder the current folder; the parent learns of it by the
// combo box's own CBN_SELCHANGE.
#include <shellsupport/OV4ShellSupport.h>

#include <afxcomboex.h>
#include <afxstr.h>
#include <win32/shlobj.h>

class OV4SS_EXPORT COV4ShellNavigatorComboBox : public CComboBoxEx {
  DECLARE_MESSAGE_MAP()

 public:
  COV4ShellNavigatorComboBox();
  ~COV4ShellNavigatorComboBox() override;
  COV4ShellNavigatorComboBox(const COV4ShellNavigatorComboBox&) = delete;
  COV4ShellNavigatorComboBox& operator=(const COV4ShellNavigatorComboBox&) = delete;

  using CComboBoxEx::Create;
  BOOL Create(const RECT& rect, CWnd* parent, UINT id);
  // Keeps a copy of the folder (null: none) and lists its path.
  void SetCurrentFolder(const ITEMIDLIST* folder);
  // The current folder, owned by the control; null when none is set.
  const ITEMIDLIST* GetCurrentFolder() const { return m_pidlCurrent; }

  // The order code of a desktop item by its parsing name: the documents folder 1, the computer 2,
  // the network places 3, the recycle bin 4, the browser 5, the control panel 6, anything else 20.
  int GetCodeFromCLSID(const WCHAR* parsingName) const;
  // 0 when both lists are null or every level of a matches b, 1 otherwise.
  int CompareFQPidls(const ITEMIDLIST* a, const ITEMIDLIST* b);

 protected:
  void PreSubclassWindow() override;
  BOOL OnDropDown();
  BOOL OnSelChange();
  void OnDestroy();

  void CreateList(BOOL pathOnly);
  void AddPathToCurrentLocation(IShellFolder* desktop);
  void AddFolderContents(IShellFolder* folder, const ITEMIDLIST* parent);
  // Where item (a child of folder, whose absolute list is parent) goes at indentation indent: -1
  // when it is listed already.
  int FindItemPosition(int indent, const ITEMIDLIST* item, IShellFolder* folder, const ITEMIDLIST* parent);
  int CompareDesktopItems(const ITEMIDLIST* a, const ITEMIDLIST* b, IShellFolder* desktop);
  int GetImageIndex(const ITEMIDLIST* item, IShellFolder* folder);
  void PrintShellPidl(const ITEMIDLIST* item, IShellFolder* folder);

 private:
  void ClearListData();
  int InsertFolder(int at, int indent, const ITEMIDLIST* item, IShellFolder* folder, ITEMIDLIST* absolute);
  int EntryIndent(int at) const;

  HIMAGELIST m_images = nullptr;
  ITEMIDLIST* m_pidlCurrent = nullptr;
  int m_indent = 0;  // the depth being filled while the list is built
  CString m_documentsPath;
};

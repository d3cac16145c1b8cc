#pragma once
// The content-library file dialog with the plug-in's texts, rooted in the content namespace at the
// content type's folder. The item the user picks is his answer to the file dialog: its path below
// that folder (library, folders, item), which the dialog turns into the namespace's item list.
#include <afxwin.h>
#include <ov4_nse3/ItemData.h>

class COV4LocalizedFileDialog {
 public:
  COV4LocalizedFileDialog(BOOL open, int contentType, const WCHAR* initialFolder, CWnd* parent, const WCHAR* title);
  virtual ~COV4LocalizedFileDialog();
  COV4LocalizedFileDialog(const COV4LocalizedFileDialog&) = delete;
  COV4LocalizedFileDialog& operator=(const COV4LocalizedFileDialog&) = delete;

  // IDOK when an item was chosen, IDCANCEL otherwise.
  INT_PTR DoModal();
  // The chosen item's list from the namespace root, owned by the dialog; null before a choice.
  LPCITEMIDLIST GetPidl() const { return m_pidl; }

 private:
  int m_contentType;
  LPITEMIDLIST m_pidl = nullptr;
};

#pragma once
// The file dialog of the shell support library: the window layer's open or save dialog with the
// class library's file-dialog arguments. The filter is the class library's text, "|" between the
// texts and "||" at its end; the dialog's structure is open to the caller before DoModal (its
// initial folder and filter index) and after it (the filter the user chose).
#include <afxwin.h>
#include <win32/commdlg.h>

#include <string>

class COV4SSBaseFileDialog {
 public:
  COV4SSBaseFileDialog(BOOL open, const WCHAR* defaultExtension, const WCHAR* fileName, DWORD flags,
                       const WCHAR* filter, CWnd* parent);
  virtual ~COV4SSBaseFileDialog() = default;
  COV4SSBaseFileDialog(const COV4SSBaseFileDialog&) = delete;
  COV4SSBaseFileDialog& operator=(const COV4SSBaseFileDialog&) = delete;

  // IDOK when a file was chosen, IDCANCEL otherwise.
  virtual INT_PTR DoModal();
  // The chosen file's path; empty before a choice.
  CString GetPathName() const;

  OPENFILENAMEW m_ofn{};

 private:
  BOOL m_open;
  std::u16string m_filter;     // the texts ended by zeros, as the window layer reads them
  std::u16string m_extension;  // without its dot
  WCHAR m_file[4096] = {};     // a path of any length the platform allows
};

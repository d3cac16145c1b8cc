#pragma once
// Prints the rows of a report list on the printer the user chooses: the column titles and the
// cells' texts in the columns' widths, as many rows a page as fit, a header line (its text, the
// date and time) and a footer line (its text and the page number) on every page.
#include <afxwin.h>

class CNKTListCtrlPrinter {
 public:
  CNKTListCtrlPrinter(CListCtrl* list, DWORD flags = 0);
  void SetHeaderText(const WCHAR* text) { m_header = text ? text : u""; }
  void SetFooterText(const WCHAR* text) { m_footer = text ? text : u""; }
  // The print dialog first; the number of pages printed, 0 when the user cancelled or the printer
  // refused the document.
  int Print(CWnd* parent);

 private:
  CListCtrl* m_pList;
  DWORD m_flags;
  CString m_header;
  CString m_footer;
};

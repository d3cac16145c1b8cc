#pragma once
// Prints a report list: its column headings and every row on as many pages as needed, the date
// and time, a title and the page number at the top of each page and a footer text at the bottom.
// Columns that do not fit across a page are printed in groups, one after the other, each group led
// by the first column again; page numbers run on over the groups.
#include <browser2/GPrintUnit.h>

class CNKTListCtrlPrinter : public GPrintJob {
 public:
  // silent: print on the default printer without a dialog.
  CNKTListCtrlPrinter(CListCtrl* list, int silent);
  void SetTitle(const WCHAR* text) { m_strTitle = text ? text : u""; }
  void SetFooter(const WCHAR* text) { m_strFooter = text ? text : u""; }
  int GetColumnCount() const { return m_nColumns; }

  CPrintDialog* GetPrintDialog() override;
  void PrintPages() override;
  // Prints one group of columns (first to last, inclusive) as a data page.
  virtual void PrintGroup(int first, int last);

  // The widest group of columns, in the list's screen pixels, for the page's content width.
  int GroupWidth() const;

  CListCtrl* m_pList;
  int m_nColumns = 0;
  int m_bSilent;
  CString m_strTitle, m_strFooter;
  CString m_strPage = u"Page";
};

// All rows of a list for one group of columns (first to last, inclusive), led by column 0.
class CListCtrlDataPage : public GPrintUnit {
 public:
  CListCtrlDataPage(CNKTListCtrlPrinter* job, CListCtrl* list, int first, int last);

  int Print() override;
  void LayoutColumns() override;
  void CreateFonts() override;
  void InitMetrics() override;
  void StartPage() override;
  void PrintHeadings() override;
  void PrintFooter() override;
  void PrintHeader() override;

 private:
  int TextHeight(CFont& font);
  CNKTListCtrlPrinter* m_pPrinter;
  CListCtrl* m_pList;
  int m_first, m_last;
  CFont m_headingFont, m_bodyFont, m_headerFont, m_footerFont;
};

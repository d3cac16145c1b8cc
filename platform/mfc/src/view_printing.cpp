// The framework's printing of a view: the print dialog, the spooler document and the page loop.
#include <afxprintview.h>

// Prints a view page by page. OnFilePrint takes the printer DC from the print information, opens a
// spooler document and, for each page, calls OnPrepareDC, StartPage, OnPrint and EndPage.
// OnBeginPrinting and OnEndPrinting bracket the job even when the document cannot be started.
IMPLEMENT_DYNAMIC(CPrintingView, CView)

BEGIN_MESSAGE_MAP(CPrintingView, CView)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

void CPrintingView::OnPrepareDC(CDC* dc, void* info) {
  CView::OnPrepareDC(dc, info);
  auto* print = static_cast<CPrintInfo*>(info);
  // With the maximum left at 0xFFFF, page 1 sets the flag to TRUE and page 2 sets it to FALSE, so
  // one page is printed unless an override sets the flag again afterwards.
  if (print && dc && dc->IsPrinting() && print->GetMaxPage() == 0xFFFF)
    print->m_bContinuePrinting = print->m_nCurPage == 1;
}

BOOL CPrintingView::DoPreparePrinting(CPrintInfo* info) {
  CWinApp* app = AfxGetApp();
  if (!info || !app) return FALSE;
  if (app->DoPrintDialog(info->m_pPD) != IDOK) return FALSE;
  return info->m_pPD->GetPrinterDC() != nullptr;
}

void CPrintingView::OnFilePrint() {
  CPrintInfo info;
  if (!OnPreparePrinting(&info)) return;
  HDC printer = info.m_pPD->GetPrinterDC();
  if (!printer) return;
  info.m_pPD->m_pd.hDC = nullptr;  // the DC below owns it now
  CDC dc;
  dc.Attach(printer);
  dc.m_bPrinting = TRUE;
  const CString title = GetDocument() ? GetDocument()->GetTitle() : CString();
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = title.GetString();
  OnBeginPrinting(&dc, &info);
  if (StartDocW(printer, &doc) <= 0) {
    OnEndPrinting(&dc, &info);
    dc.DeleteDC();
    return;
  }
  bool everyPage = true;
  for (UINT page = info.GetFromPage(); page <= info.GetToPage(); ++page) {
    info.m_nCurPage = page;
    OnPrepareDC(&dc, &info);
    // Tested before StartPage, so stopping here does not put out a blank sheet.
    if (!info.m_bContinuePrinting) break;
    if (StartPage(printer) <= 0) {
      everyPage = false;
      break;
    }
    info.m_rectDraw = CRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    OnPrint(&dc, &info);
    if (EndPage(printer) <= 0) {
      everyPage = false;
      break;
    }
  }
  OnEndPrinting(&dc, &info);
  // An early stop through m_bContinuePrinting still counts as success; a failed StartPage or
  // EndPage discards the job.
  if (everyPage) EndDoc(printer);
  else AbortDoc(printer);
  dc.DeleteDC();
}

// A report list on paper: the columns scaled from the list's pixels to the page's width, the titles
// underlined, the rows below, a header and a footer line on every page.
#include <browser2/NKTListCtrlPrinter.h>

#include <afxdlgs.h>
#include <win32/gdi.h>
#include <win32/kernel.h>
#include <win32/winnls.h>

#include <algorithm>
#include <cstdint>
#include <vector>

CNKTListCtrlPrinter::CNKTListCtrlPrinter(CListCtrl* list, DWORD flags) : m_pList(list), m_flags(flags) {}

namespace {

int scaled(int value, int numerator, int denominator) {
  return int(int64_t(value) * numerator / (denominator ? denominator : 1));
}

void text_in(HDC dc, int left, int top, int right, int bottom, const WCHAR* text, UINT align = DT_LEFT) {
  RECT cell{left, top, right, bottom};
  DrawTextW(dc, text, -1, &cell, align | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS);
}

}  // namespace

int CNKTListCtrlPrinter::Print(CWnd* parent) {
  if (!m_pList || !m_pList->m_hWnd) return 0;
  CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE, parent);
  if (dialog.DoModal() != IDOK) return 0;
  HDC printer = dialog.GetPrinterDC();
  if (!printer) return 0;

  const int pageWidth = GetDeviceCaps(printer, HORZRES);
  const int pageHeight = GetDeviceCaps(printer, VERTRES);
  const int dpi = std::max(1, GetDeviceCaps(printer, LOGPIXELSY));
  const int margin = dpi / 2;
  // Ten-point text: a line is its height and a third.
  LOGFONTW font{};
  font.lfHeight = -scaled(10, dpi, 72);
  lstrcpynW(font.lfFaceName, u"Arial", LF_FACESIZE);
  HFONT face = CreateFontIndirectW(&font);
  HGDIOBJ previous = SelectObject(printer, face);
  TEXTMETRICW metrics{};
  GetTextMetricsW(printer, &metrics);
  const int line = std::max(1, int(metrics.tmHeight) * 4 / 3);

  // Column edges: the list's widths stretched to the printable width.
  std::vector<int> widths;
  for (int c = 0;; ++c) {
    LVCOLUMNW info{};
    info.mask = LVCF_WIDTH;
    if (!m_pList->GetColumn(c, &info)) break;
    widths.push_back(std::max(0, int(info.cx)));
  }
  const int listWidth = std::max(1, [&] {
    int total = 0;
    for (int w : widths) total += w;
    return total;
  }());
  const int usable = pageWidth - 2 * margin;
  std::vector<int> edges{margin};
  for (int w : widths) edges.push_back(edges.back() + scaled(w, usable, listWidth));

  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR date[64] = {}, time[64] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 64);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 64);
  const CString stamp = CString(date) + u" " + time;

  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = m_header.IsEmpty() ? u"List" : LPCWSTR(m_header);
  int pages = 0;
  if (StartDocW(printer, &doc) > 0) {
    const int rows = m_pList->GetItemCount();
    const int top = margin + 2 * line;          // below the header line and a blank
    const int bottom = pageHeight - margin - 2 * line;  // above the footer line
    const int perPage = std::max(1, (bottom - top) / line - 1);  // the titles take a line
    bool ok = true;
    for (int first = 0; ok && (first < rows || (rows == 0 && pages == 0)); first += perPage) {
      StartPage(printer);
      SelectObject(printer, face);
      text_in(printer, margin, margin, pageWidth - margin, margin + line, m_header);
      text_in(printer, margin, margin, pageWidth - margin, margin + line, stamp, DT_RIGHT);
      int y = top;
      for (size_t c = 0; c < widths.size(); ++c) {
        LVCOLUMNW info{};
        WCHAR title[260] = {};
        info.mask = LVCF_TEXT;
        info.pszText = title;
        info.cchTextMax = 260;
        m_pList->GetColumn(int(c), &info);
        text_in(printer, edges[c], y, edges[c + 1] - dpi / 20, y + line, title);
      }
      MoveToEx(printer, margin, y + line - 1, nullptr);
      LineTo(printer, pageWidth - margin, y + line - 1);
      y += line;
      for (int row = first; row < rows && row < first + perPage; ++row, y += line)
        for (size_t c = 0; c < widths.size(); ++c)
          text_in(printer, edges[c], y, edges[c + 1] - dpi / 20, y + line, m_pList->GetItemText(row, int(c)));
      ++pages;
      WCHAR number[32] = {};
      wsprintfW(number, u"%d", pages);
      text_in(printer, margin, pageHeight - margin - line, pageWidth - margin, pageHeight - margin, m_footer);
      text_in(printer, margin, pageHeight - margin - line, pageWidth - margin, pageHeight - margin, number, DT_RIGHT);
      ok = EndPage(printer) > 0;
    }
    if (ok) EndDoc(printer);
    else AbortDoc(printer);
    if (!ok) pages = 0;
  }
  SelectObject(printer, previous);
  DeleteObject(face);
  DeleteDC(printer);
  return pages;
}

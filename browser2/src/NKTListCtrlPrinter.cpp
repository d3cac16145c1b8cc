// The report list on paper: column groups as wide as a page allows, each printed as a data page.
#include <browser2/NKTListCtrlPrinter.h>

#include <win32/gdi.h>
#include <win32/kernel.h>
#include <win32/winnls.h>

#include <algorithm>
#include <cstdint>

namespace {

// Splits a list control's columns into groups and prints each group as its own pass over the whole
// list. The job object counts the columns when built, PrintPages picks the groups by comparing
// screen pixel widths with GroupWidth, and PrintGroup hands each range to a CListCtrlDataPage.
// That page object lays out column 0 plus its range and writes one row per item, reading the text
// from the live control as it goes. The control's window must therefore stay valid, with its
// columns unchanged, from construction until printing ends.
constexpr int kTextMax = 400;

int column_width(CListCtrl* list, int column) {
  LVCOLUMNW info{};
  info.mask = LVCF_WIDTH;
  return list->GetColumn(column, &info) ? std::max(0, int(info.cx)) : 0;
}

// The buffer starts zeroed, so a column the control refuses gives an empty heading.
CString column_heading(CListCtrl* list, int column) {
  WCHAR text[kTextMax + 1] = {};
  LVCOLUMNW info{};
  info.mask = LVCF_TEXT;
  info.pszText = text;
  info.cchTextMax = kTextMax;
  list->GetColumn(column, &info);
  return text;
}

}  // namespace

// Counts the columns by asking for one index after another until the control refuses. Without a
// control or a window nothing is counted, and PrintPages returns at once.
CNKTListCtrlPrinter::CNKTListCtrlPrinter(CListCtrl* list, int silent) : m_pList(list), m_bSilent(silent) {
  if (!list || !list->m_hWnd) return;
  for (;; ++m_nColumns) {
    LVCOLUMNW info{};
    info.mask = LVCF_WIDTH;
    if (!list->GetColumn(m_nColumns, &info)) break;
  }
}

// A silent job selects the default printer and returns null, so a caller must accept having no
// dialog.
CPrintDialog* CNKTListCtrlPrinter::GetPrintDialog() {
  if (m_bSilent) {
    UseDefaultPrinter();
    return nullptr;
  }
  return GPrintJob::GetPrintDialog();
}

int CNKTListCtrlPrinter::GroupWidth() const {
  // The list's screen: pixels per centimetre from its resolution and size. A screen that reports
  // no size is taken at its logical resolution.
  double perCm = 96 / 2.54;
  if (CDC* screen = m_pList->GetDC()) {
    const int pixels = screen->GetDeviceCaps(HORZRES), millimetres = screen->GetDeviceCaps(HORZSIZE);
    if (millimetres > 0) perCm = 10.0 * pixels / millimetres;
    else if (screen->GetDeviceCaps(LOGPIXELSX) > 0) perCm = screen->GetDeviceCaps(LOGPIXELSX) / 2.54;
    m_pList->ReleaseDC(screen);
  }
  // The content width counts 100 units to the centimetre. A width of 1900 is 19 cm; at 96 / 2.54
  // pixels per centimetre that is about 718 pixels, and dividing by 1.5 gives a limit of 478.
  return int(m_rectContent.Width() / 100.0 * perCm / 1.5);
}

void CNKTListCtrlPrinter::PrintPages() {
  if (!m_pList || !m_pList->m_hWnd || m_nColumns < 2) return;
  const int limit = GroupWidth();
  const int first = column_width(m_pList, 0);
  int running = first, groupStart = 1;
  for (int i = 1; i < m_nColumns; ++i) {
    const int width = column_width(m_pList, i);
    // The column that would pass the limit closes the group and is still printed in it; the last
    // column closes whatever is open. With a limit of 500 and widths 100, 200, 150, 100 and 120,
    // the sum runs 300, 450, 550, so columns 1 to 3 form one group and column 4 the next.
    if (running + width > limit || i == m_nColumns - 1) {
      PrintGroup(groupStart, i);
      groupStart = i + 1;
      // Column 0 is printed again in the next group, so its width counts there too.
      running = first;
    } else {
      running += width;
    }
  }
}

void CNKTListCtrlPrinter::PrintGroup(int first, int last) {
  CListCtrlDataPage page(this, m_pList, first, last);
  page.Print();
}

CListCtrlDataPage::CListCtrlDataPage(CNKTListCtrlPrinter* job, CListCtrl* list, int first, int last)
    : GPrintUnit(job), m_pPrinter(job), m_pList(list), m_first(first), m_last(last) {}

void CListCtrlDataPage::CreateFonts() {
  CDC* dc = m_pJob->m_pDC;
  const int dpi = std::max(1, dc->GetDeviceCaps(LOGPIXELSY));
  LOGFONTW heading{};
  // Font heights here are in tenths of a point, 720 to the inch, and adding 360 rounds: 600 dpi
  // gives 75. The minus sign asks GDI for character height rather than cell height.
  heading.lfHeight = -((90 * dpi + 360) / 720);  // 9 points
  heading.lfWeight = FW_BOLD;
  heading.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(heading.lfFaceName, u"Arial", LF_FACESIZE);
  m_headingFont.CreateFontIndirect(&heading);
  m_bodyFont.CreatePointFont(90, u"Arial", dc);
  m_headerFont.CreatePointFont(110, u"Garamond", dc);
  m_footerFont.CreatePointFont(90, u"Garamond", dc);
}

int CListCtrlDataPage::TextHeight(CFont& font) {
  GSelectGdiObject select(m_pJob->m_pDC, font.m_hObject);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(m_pJob->m_pDC->m_hAttribDC ? m_pJob->m_pDC->m_hAttribDC : m_pJob->m_pDC->m_hDC, &metrics);
  return int(metrics.tmHeight);
}

// Measures with the fonts made by CreateFonts, so it must run after that.
void CListCtrlDataPage::InitMetrics() {
  m_headerLine = TextHeight(m_headerFont);
  m_headerZone = 2 * m_headerLine;
  m_footerLine = TextHeight(m_footerFont);
  m_footerZone = 2 * m_footerLine;
  m_bodyLine = TextHeight(m_bodyFont);
  m_headingHeight = m_bodyLine;
  ComputeContentRect();
}

void CListCtrlDataPage::LayoutColumns() {
  int total = column_width(m_pList, 0);
  for (int c = m_first; c <= m_last; ++c) total += column_width(m_pList, c);
  // Widths become fractions of the group's total: 100, 200 and 100 give 0.25, 0.5 and 0.25. If the
  // total is zero the shares are 0, which avoids a division by zero.
  auto share = [&](int c) { return total > 0 ? double(column_width(m_pList, c)) / total : 0.0; };
  int index = 0;
  AddColumn(index++, column_heading(m_pList, 0), share(0));
  for (int c = m_first; c <= m_last; ++c) AddColumn(index++, column_heading(m_pList, c), share(c));
  GPrintUnit::LayoutColumns();
}

void CListCtrlDataPage::StartPage() {
  GPrintUnit::StartPage();
  {
    GSelectGdiObject heading(m_pJob->m_pDC, m_headingFont.m_hObject);
    PrintHeadings();
  }
  m_pJob->m_pDC->SelectObject(&m_bodyFont);
}

void CListCtrlDataPage::PrintHeadings() {
  if (m_inHeadings) return;
  GPrintUnit::PrintHeadings();
  // A rule under the headings across the content.
  m_pJob->m_pDC->MoveTo(m_rectContent.left, m_pos.y);
  m_pJob->m_pDC->LineTo(m_rectContent.right, m_pos.y);
  m_pos.y += 10;
}

int CListCtrlDataPage::Print() {
  GPrintUnit::Print();
  StartPage();
  const int items = m_pList->GetItemCount();
  for (int item = 0; item < items; ++item) {
    // Room is asked for before the row's first cell, so that a page change falls between rows and
    // not inside one.
    EnsureRoom(kBodyLine);
    int column = 0;
    PrintColumnText(column++, m_pList->GetItemText(item, 0).Left(kTextMax), 0);
    // Page columns are numbered from 0 within the group, unlike list columns: for a group of 4 to
    // 6, list column 4 goes to page column 1.
    for (int c = m_first; c <= m_last; ++c) PrintColumnText(column++, m_pList->GetItemText(item, c).Left(kTextMax), 0);
    EndRow();
  }
  EndPage();
  return 0;
}

void CListCtrlDataPage::PrintHeader() {
  GSelectGdiObject select(m_pJob->m_pDC, m_headerFont.m_hObject);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR date[80] = {}, time[80] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, date, 80);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 80);
  CString page;
  page.Format(u"%s %d", LPCWSTR(m_pPrinter->m_strPage), int(m_pJob->m_pInfo->m_nPhysicalPage));
  const CString line = CString(date) + u" " + time + u"\x1F" + m_pPrinter->m_strTitle + u"\x1E" + page;
  PrintHeaderLine(line);
}

void CListCtrlDataPage::PrintFooter() {
  GSelectGdiObject select(m_pJob->m_pDC, m_footerFont.m_hObject);
  PrintFooterLine(CString(u"\x1F") + m_pPrinter->m_strFooter);
}

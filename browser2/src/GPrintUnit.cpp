// The print unit: pages, headings, cells and text lines with control characters.
#include <browser2/GPrintUnit.h>

#include <win32/gdi.h>

#include <algorithm>

// Lays out and draws report pages on the DC of a GPrintJob, whose m_rectDraw must be computed
// beforehand. Columns are kept by row in m_rows, and m_currentRow picks the row in use. Cells of
// one line are all drawn at m_pos.y while m_rowHeight gathers the tallest; EndRow then moves down
// by that height. EnsureRoom closes the page and opens the next when a line does not fit, which
// also runs the footer and header. Header and footer text is split by the parser into aligned
// segments before it is drawn.
const std::vector<GPrintColumn> GPrintUnit::s_none;

// There is at least one segment, even for null text. A mark closes the current segment and its
// effect goes to the one that follows: "A", 0x1F, "B" gives "A" at the left and "B" centred. A
// doubled mark is plain text, so two newlines in a row add one newline character and break no
// line.
std::vector<GPrintTextLineParser::Segment> GPrintTextLineParser::Parse(const WCHAR* text) {
  std::vector<Segment> out(1);
  if (!text) return out;
  Segment next;  // what the following segment will be
  for (const WCHAR* p = text; *p; ++p) {
    const WCHAR c = *p;
    const bool control = c == 0x1F || c == 0x1E || c == 0x1C || c == u'\n';
    if (!control) {
      out.back().text += c;
      continue;
    }
    if (p[1] == c) {  // doubled: the character itself
      out.back().text += c;
      ++p;
      continue;
    }
    if (c == 0x1F) next.align = kCentre;
    else if (c == 0x1E) next.align = kRight;
    else if (c == 0x1C) next.dots = true;
    else next.newLine = true;
    out.push_back(next);
    next = Segment{};
    // Several marks in a row make one segment: a segment still empty takes the later marks too.
    while (p[1] && (p[1] == 0x1F || p[1] == 0x1E || p[1] == 0x1C || p[1] == u'\n') && p[2] != p[1]) {
      // The marks 0x1F, 0x1C before "Total" give one segment, centred and with dots. The loop
      // stops before a doubled character, because the outer loop has to read that pair as text.
      ++p;
      Segment& s = out.back();
      if (*p == 0x1F) s.align = kCentre;
      else if (*p == 0x1E) s.align = kRight;
      else if (*p == 0x1C) s.dots = true;
      else s.newLine = true;
    }
  }
  return out;
}

GPrintUnit::GPrintUnit(GPrintJob* job) : m_pJob(job) {}

int GPrintUnit::Print() {
  CreateFonts();
  InitMetrics();
  LayoutColumns();
  return 0;
}

// Works from the job's drawing area in logical units. PrintHeaderLine and PrintFooterLine later
// draw in the zones taken off here, above and below m_rectContent.
void GPrintUnit::ComputeContentRect() {
  CRect r = m_pJob->m_pInfo->m_rectDraw;
  r.top += m_headerZone;
  r.bottom -= m_footerZone;
  r.left += m_leftMargin;
  r.right -= m_rightMargin;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  m_rectContent = r;
}

// The width is fixed at the time of the call, so ComputeContentRect has to run first: a share of
// 0.25 of 2000 units gives 500. A negative index inserts at the front, one past the end appends,
// and rows up to the one asked for are created.
void GPrintUnit::AddColumn(int index, const WCHAR* heading, double share, int row) {
  if (row < 0) return;
  if (size_t(row) >= m_rows.size()) m_rows.resize(size_t(row) + 1);
  std::vector<GPrintColumn>& columns = m_rows[size_t(row)];
  GPrintColumn column;
  column.heading = heading ? heading : u"";
  column.share = share;
  column.width = int(m_rectContent.Width() * share);
  column.flags = kRightGap;
  const size_t at = index < 0 ? 0 : std::min(size_t(index), columns.size());
  columns.insert(columns.begin() + long(at), column);
}

// Sets the left edges that AddColumn leaves open, so it must run after the last column is added.
// From a left edge of 100, widths of 500 and 300 start at 100 and 600.
void GPrintUnit::LayoutColumns() {
  for (std::vector<GPrintColumn>& columns : m_rows) {
    int left = m_rectContent.left;
    for (GPrintColumn& column : columns) {
      column.left = left;
      left += column.width;
    }
  }
  m_currentRow = 0;
}

void GPrintUnit::StartPage() {
  m_pJob->m_flags |= GPrintJob::kInPage;
  m_pos = CPoint(m_rectContent.left, m_rectContent.top);
  ::StartPage(m_pJob->m_pDC->m_hDC);
  PrintHeader();
}

void GPrintUnit::EndPage() {
  m_pJob->m_flags &= ~GPrintJob::kInPage;
  // The footer has to be drawn before the system call ends the page, and before the page number
  // goes up, so that it still sees the number of its own page.
  PrintFooter();
  ::EndPage(m_pJob->m_pDC->m_hDC);
  ++m_pJob->m_pInfo->m_nPhysicalPage;
}

// Returns 1 when it moved to a new page, else 0. kBodyLine and kHeadingLine stand for the measured
// heights. An exact fit stays: position 900 plus 100 with the bottom at 1000 breaks nothing.
int GPrintUnit::EnsureRoom(int height) {
  if (height == kBodyLine) height = m_bodyLine;
  else if (height == kHeadingLine) height = m_headingHeight;
  if (m_pos.y + height <= m_rectContent.bottom) return 0;
  EndPage();
  StartPage();
  return 1;
}

CRect GPrintUnit::CellOf(const GPrintColumn& column, int height) const {
  CRect cell(column.left, m_pos.y, column.left + column.width, m_pos.y + height);
  // Leaves 1.5 percent of the width free so that neighbouring texts do not touch: a column of 400
  // gives up 6.
  if (column.flags & kRightGap) cell.right -= int(column.width * 0.015);
  if (cell.right < cell.left) cell.right = cell.left;
  return cell;
}

void GPrintUnit::PrintColumnText(int column, const WCHAR* text, UINT flags) {
  if (m_rows.empty() || column < 0 || size_t(column) >= m_rows[size_t(m_currentRow)].size()) return;
  CRect cell = CellOf(m_rows[size_t(m_currentRow)][size_t(column)], m_bodyLine);
  m_rowHeight = std::max(m_rowHeight, DrawColumnText(cell, text, flags));
}

int GPrintUnit::DrawColumnText(CRect& cell, const WCHAR* text, UINT flags) {
  return m_pJob->m_pDC->DrawText(text ? text : u"", -1, &cell, flags);
}

void GPrintUnit::EndRow() {
  m_pos.y += m_rowHeight;
  m_pos.x = m_rectContent.left;
  m_rowHeight = 0;
}

void GPrintUnit::PrintHeadings() {
  // EnsureRoom below can start a page, and StartPage calls PrintHeader. The flag stops a header
  // that prints the headings itself from coming back in here.
  if (m_inHeadings) return;
  m_inHeadings = true;
  EnsureRoom(kHeadingLine);
  if (size_t(m_currentRow) < m_rows.size())
    for (GPrintColumn& column : m_rows[size_t(m_currentRow)]) {
      CRect cell = CellOf(column, m_headingHeight);
      DrawHeading(column, cell);
    }
  m_rowHeight = m_headingHeight;
  EndRow();
  m_inHeadings = false;
}

void GPrintUnit::DrawHeading(GPrintColumn& column, CRect& cell) {
  OnDrawHeading(column, cell, FALSE);
  // The cutting works on a copy, so the column keeps its full heading for other pages.
  // OnDrawHeading is called before the text with FALSE and after it with TRUE.
  std::u16string text = LPCWSTR(column.heading);
  // Cut from the end until it fits; a cell too narrow for any of it gets none.
  while (!text.empty() && m_pJob->m_pDC->GetTextExtent(text.c_str(), int(text.size())).cx > cell.Width()) text.pop_back();
  m_pJob->m_pDC->DrawText(text.c_str(), int(text.size()), &cell, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  OnDrawHeading(column, cell, TRUE);
}

void GPrintUnit::PrintHeaderLine(const WCHAR* text) {
  const CRect band(m_rectContent.left, m_rectContent.top - m_headerZone, m_rectContent.right,
                   m_rectContent.top - m_headerZone + m_headerLine);
  PrintTextLine(text, band, m_headerLine);
}

void GPrintUnit::PrintFooterLine(const WCHAR* text) {
  const CRect band(m_rectContent.left, m_rectContent.bottom, m_rectContent.right, m_rectContent.bottom + m_footerLine);
  PrintTextLine(text, band, m_footerLine);
}

void GPrintUnit::PrintTextLine(const WCHAR* text, const CRect& band, int lineHeight) {
  CDC* dc = m_pJob->m_pDC;
  const UINT format = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX;
  int top = band.top, previousEnd = band.left;
  for (const GPrintTextLineParser::Segment& segment : GPrintTextLineParser::Parse(text)) {
    if (segment.newLine) {
      top += lineHeight;
      previousEnd = band.left;
    }
    const int width = segment.text.empty() ? 0 : int(dc->GetTextExtent(segment.text.c_str(), int(segment.text.size())).cx);
    int start = band.left, shown = width;
    if (segment.align == GPrintTextLineParser::kCentre) {
      // In a band from 0 to 1000, text 200 wide starts at 400. Text wider than the band would
      // start left of it and is held at the left edge.
      start = std::max(int(band.left), int(band.left + (band.Width() - width) / 2));
    } else if (segment.align == GPrintTextLineParser::kRight) {
      shown = std::min(width, int(band.Width()));
      start = band.right - shown;
    }
    if (segment.dots && start > previousEnd) {
      const SIZE dot = dc->GetTextExtent(u".", 1);
      if (dot.cx > 0) {
        // The division rounds down so that the dots end before the text: a gap of 395 with dots 10
        // wide takes 39. The gap runs from the end of the previous segment on the same line.
        const std::u16string dots(size_t((start - previousEnd) / dot.cx), u'.');
        CRect gap(previousEnd, top, start, top + lineHeight);
        dc->DrawText(dots.c_str(), int(dots.size()), &gap, format);
      }
    }
    if (!segment.text.empty()) {
      CRect cell(start, top, std::max(start + shown, start), top + lineHeight);
      if (segment.align == GPrintTextLineParser::kLeft) cell.right = std::max(int(band.right), start + shown);
      dc->DrawText(segment.text.c_str(), int(segment.text.size()), &cell, format);
    }
    previousEnd = start + shown;
  }
}

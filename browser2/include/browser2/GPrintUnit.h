#pragma once
// One printable unit of a print job: page geometry, a header and a footer line on every page, a
// row of column headings repeated on every page and rows of cells placed in those columns, with
// page breaks where a row no longer fits.
#include <browser2/GPrintJob.h>

#include <string>
#include <vector>

// A text line cut at its control characters: 0x1F centres the following segment, 0x1E aligns it
// right, 0x1C fills the gap before it with dots, a line feed starts a new line; a doubled control
// character stands for itself. The first segment is left-aligned.
class GPrintTextLineParser {
 public:
  enum Align { kLeft, kCentre, kRight };
  struct Segment {
    std::u16string text;
    Align align = kLeft;
    bool dots = false;     // dots fill the gap from the previous segment's end
    bool newLine = false;  // the segment starts a new line
  };
  static std::vector<Segment> Parse(const WCHAR* text);
};

struct GPrintColumn {
  CString heading;
  double share = 0;  // of the content width
  int width = 0;     // device units
  int left = 0;
  DWORD flags = 0;
};

class GPrintUnit : public CObject {
 public:
  static constexpr DWORD kRightGap = 0x2;  // the cell keeps 1.5% of its column's width free on the right
  static constexpr int kBodyLine = -2, kHeadingLine = -1;

  explicit GPrintUnit(GPrintJob* job);
  ~GPrintUnit() override = default;

  virtual int Print();
  virtual void LayoutColumns();
  virtual void CreateFonts() {}
  virtual void InitMetrics() {}
  virtual void AddColumn(int index, const WCHAR* heading, double share, int row = 0);
  virtual void StartPage();
  virtual void EndPage();
  virtual int EnsureRoom(int height);  // 1 when a new page was started
  virtual void EndRow();
  virtual void PrintColumnText(int column, const WCHAR* text, UINT flags);
  virtual int DrawColumnText(CRect& cell, const WCHAR* text, UINT flags);
  virtual void PrintHeadings();
  virtual void DrawHeading(GPrintColumn& column, CRect& cell);
  virtual void OnDrawHeading(GPrintColumn&, CRect&, BOOL /*after*/) {}
  virtual void PrintFooter() {}
  virtual void PrintHeader() {}
  virtual void ComputeContentRect();
  virtual void PrintTextLine(const WCHAR* text, const CRect& band, int lineHeight);

  void PrintHeaderLine(const WCHAR* text);
  void PrintFooterLine(const WCHAR* text);
  const std::vector<GPrintColumn>& Columns() const { return m_rows.empty() ? s_none : m_rows.front(); }
  CPoint Position() const { return m_pos; }

 protected:
  CRect CellOf(const GPrintColumn& column, int height) const;

  GPrintJob* m_pJob;
  CRect m_rectContent;
  CPoint m_pos;  // where the next row starts
  int m_rowHeight = 0, m_headingHeight = 0;
  int m_headerZone = 0, m_footerZone = 0, m_leftMargin = 0, m_rightMargin = 0;
  int m_headerLine = 0, m_footerLine = 0, m_bodyLine = 0;
  std::vector<std::vector<GPrintColumn>> m_rows;  // heading rows, each of columns
  int m_currentRow = 0;
  bool m_inHeadings = false;

 private:
  static const std::vector<GPrintColumn> s_none;
};

// A self-drawn group box: an etched frame half a line below the top, and the caption on the
// parent's static background, so both stay right on a painted dialog.
#include <nkt/section_controls.h>

void CNKTGroupBox::OnPaint() {
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  CString text;
  GetWindowText(text);
  const bool empty = text.IsEmpty();
  CString caption;
  caption.Format(u" %s ", text.GetString());
  CFont* font = GetFont();
  CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
  // An empty caption is measured as "A" for its height and takes no width.
  SIZE size = empty ? dc.GetTextExtent(u"A", 1) : dc.GetTextExtent(caption, caption.GetLength());
  if (empty) size.cx = 0;

  CRect frame(r.left, r.top + size.cy / 2, r.right, r.bottom);
  dc.DrawEdge(&frame, EDGE_ETCHED, BF_ADJUST | BF_RECT);

  if (!empty) {
    HWND parent = ::GetParent(m_hWnd);
    auto brush = reinterpret_cast<HBRUSH>(parent ? ::SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                                                                    reinterpret_cast<LPARAM>(m_hWnd))
                                                 : 0);
    CRect area(r.left + 7, r.top, r.left + 7 + size.cx, r.top + size.cy + 2);
    ::FillRect(dc.m_hDC, &area, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    dc.DrawState(CPoint(area.left, area.top), CSize(size.cx, size.cy), caption, IsWindowEnabled() ? DSS_NORMAL : DSS_DISABLED,
                 TRUE, caption.GetLength());
  }
  if (oldFont) dc.SelectObject(oldFont);
}

void CNKTGroupBox::OnEnable(BOOL enable) {
  CButton::OnEnable(enable);
  Invalidate(TRUE);
}

BEGIN_MESSAGE_MAP(CNKTGroupBox, CButton)
  ON_WM_PAINT()
  ON_WM_ENABLE()
  ON_MESSAGE(WM_NKT_GROUPBOX_PROBE, OnProbe)
END_MESSAGE_MAP()

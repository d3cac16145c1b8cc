// The progress bar with its text: the control paints the bar, the text goes over it.
#include <browser2/TextProgressCtrl.h>
#include <win32/commctrl.h>

void CTextProgressCtrl::OnPaint() {
  Default();
  CString text;
  GetWindowText(text);
  if (text.IsEmpty()) return;
  CRect area;
  GetClientRect(&area);
  CClientDC dc(this);
  dc.SetBkMode(TRANSPARENT);
  HGDIOBJ old = ::SelectObject(dc.m_hDC, GetStockObject(DEFAULT_GUI_FONT));
  dc.DrawText(text, text.GetLength(), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(dc.m_hDC, old);
}

LRESULT CTextProgressCtrl::OnSetText(WPARAM, LPARAM) {
  const LRESULT result = Default();
  Invalidate(TRUE);  // the text is part of the picture
  return result;
}

BEGIN_MESSAGE_MAP(CTextProgressCtrl, CWnd)
  ON_WM_PAINT()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

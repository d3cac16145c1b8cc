// The title bar of an expanding section: a tab with the title and a double chevron showing the
// expanded state; it reports focus and clicks to the holder.
#include <nkt/section_controls.h>

namespace {
const WCHAR kHeaderClass[] = u"NKTSectionHeader";
}

BOOL CNKTSectionHeader::Create(const WCHAR* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  WNDCLASSW known;
  // Registering a class name twice in one module fails, so the first header registers it and later
  // ones find it here.
  if (!GetClassInfoW(AfxGetInstanceHandle(), kHeaderClass, &known)) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    // MFC puts its own window procedure in place while CreateEx runs, so the class needs no more
    // than the default one.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kHeaderClass;
    if (!RegisterClassW(&wc)) return FALSE;
  }
  return CreateEx(0, kHeaderClass, text, style, rect, parent, id);
}

// Changes the header's own state and look without telling the parent; the toggle message is sent
// from OnLButtonDown. Before the window exists the state is just stored for the first paint.
void CNKTSectionHeader::SetExpanded(BOOL expanded) {
  m_bExpanded = expanded != 0;
  if (m_hWnd) Invalidate(TRUE);
}

void CNKTSectionHeader::SetHighlightColor(COLORREF color, BOOL redraw) {
  m_highlight = color;
  redraw_if(redraw);
}

void CNKTSectionHeader::SetNormalColor(COLORREF color, BOOL redraw) {
  m_normal = color;
  redraw_if(redraw);
}

void CNKTSectionHeader::SetBackgroundColor(COLORREF color, BOOL redraw) {
  m_background = color;
  redraw_if(redraw);
}

void CNKTSectionHeader::SetBold(BOOL bold, BOOL redraw) {
  m_bBold = bold != 0;
  redraw_if(redraw);
}

// The parent is asked each time by control ID, and nothing but an answer of 1 counts. A header
// without a parent is not a stretch header.
bool CNKTSectionHeader::is_stretch() const {
  HWND parent = ::GetParent(m_hWnd);
  return parent && ::SendMessageW(parent, WM_NKT_SECTION_IS_STRETCH, WPARAM(GetDlgCtrlID()), 0) == 1;
}

void CNKTSectionHeader::OnPaint() {
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  const int l = r.left, t = r.top, rr = r.right, b = r.bottom;
  dc.FillSolidRect(&r, m_background);

  // A stretch header can light up while m_bExpanded is false, because a click never toggles it.
  const bool lit = IsWindowEnabled() && (m_bFocused || m_bActive) && (m_bExpanded || is_stretch());
  CBrush tab(lit ? m_highlight : m_normal);
  HGDIOBJ oldBrush = ::SelectObject(dc.m_hDC, tab.m_hObject);
  HGDIOBJ oldPen = ::SelectObject(dc.m_hDC, GetStockObject(NULL_PEN));
  // The two top corners are cut off by 5 pixels; the null pen keeps the polygon free of an
  // outline.
  const POINT shape[6] = {{l, b}, {l, t + 5}, {l + 5, t}, {rr - 5, t}, {rr, t + 5}, {rr, b}};
  dc.Polygon(shape, 6);

  // The double chevron, pointing down when collapsed and up when expanded.
  CPen white(PS_SOLID, 1, RGB(255, 255, 255));
  ::SelectObject(dc.m_hDC, white.m_hObject);
  const int x = rr - 19;
  // Collapsed, the strokes start at t + 5 and t + 10 and dip 3 pixels down. Expanded, they start
  // at t + 12 and t + 7 and rise 3 pixels, so both forms fill about the same band.
  const int y = m_bExpanded ? t + 12 : t + 5;
  const int d = m_bExpanded ? -1 : 1;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      // i picks the upper or lower chevron; j draws it again one pixel to the right, which makes
      // the stroke two pixels wide.
      const int y0 = y + 5 * i * d;
      dc.MoveTo(x + j, y0);
      dc.LineTo(x + j + 3, y0 + 3 * d);
      dc.LineTo(x + j + 7, y0 - d);
    }
  dc.SetPixel(x, y + 4 * d, RGB(255, 255, 255));
  dc.SetPixel(x + 7, y + 4 * d, RGB(255, 255, 255));

  // The title.
  CFont base;
  base.CreatePointFont(80, u"MS Sans Serif");
  LOGFONTW lf{};
  base.GetLogFont(&lf);
  // This replaces the height that came with the 8-point base font, which serves to supply the face
  // and the other attributes.
  lf.lfHeight = 18;
  lf.lfWeight = m_bBold ? FW_BOLD : lf.lfWeight;
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* oldFont = dc.SelectObject(&font);
  CString text;
  GetWindowText(text);
  CRect caption(l + 14, t + 1, rr - 20, b + 1);
  dc.SetTextColor(RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(text, text.GetLength(), &caption, DT_END_ELLIPSIS | DT_SINGLELINE);
  // The old font, pen and brush go back before the local ones are destroyed, since GDI does not
  // delete an object still selected into a DC.
  if (oldFont) dc.SelectObject(oldFont);
  ::SelectObject(dc.m_hDC, oldPen);
  ::SelectObject(dc.m_hDC, oldBrush);
}

void CNKTSectionHeader::OnLButtonDown(UINT flags, CPoint point) {
  // Taking the focus runs OnSetFocus first, so the parent gets the activate message before any
  // toggle message.
  SetFocus();
  // The stretch section's header only takes the focus.
  if (is_stretch()) return;
  // The state flips before the message goes out, so a parent that looks at the header while
  // handling the toggle finds the new state.
  SetExpanded(!m_bExpanded);
  if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, WM_NKT_SECTION_TOGGLE, WPARAM(GetDlgCtrlID()), 0);
  CWnd::OnLButtonDown(flags, point);
}

void CNKTSectionHeader::OnSetFocus(CWnd* old) {
  CWnd::OnSetFocus(old);
  m_bFocused = true;
  Invalidate(TRUE);
  // The focus messages carry window handles, this header's and the other window's or null, whereas
  // the toggle message carries the control ID.
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, WM_NKT_SECTION_ACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(old ? old->m_hWnd : nullptr));
}

void CNKTSectionHeader::OnKillFocus(CWnd* next) {
  CWnd::OnKillFocus(next);
  m_bFocused = false;
  Invalidate(TRUE);
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, WM_NKT_SECTION_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(next ? next->m_hWnd : nullptr));
}

BEGIN_MESSAGE_MAP(CNKTSectionHeader, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

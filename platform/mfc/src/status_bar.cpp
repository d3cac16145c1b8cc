// The frame's status bar.
#include <afxext.h>

#include <algorithm>

// Draws a row of text panes along the bottom of a frame. SetIndicators fills m_panes from string
// resources, SetPaneText changes one pane, and GetItemRect works out the rectangles afresh from
// the current texts and window width, so no layout is stored. OnPaint takes its text from
// GetShownText, which blanks a lock-key pane while the key is off; the stored and the shown text
// can therefore differ.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {
// Returns 0 for a pane tied to no lock key, which GetShownText reads as "show the text as it is".
int key_of(UINT id) {
  switch (id) {
    case ID_INDICATOR_CAPS: return VK_CAPITAL;
    case ID_INDICATOR_NUM: return VK_NUMLOCK;
    case ID_INDICATOR_SCRL: return VK_SCROLL;
    default: return 0;
  }
}
constexpr int kBarHeight = 20;
constexpr int kPanePadding = 8;
}  // namespace

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (!parent || !parent->m_hWnd) return FALSE;
  // The alignment bits are remembered in m_dwStyle but taken off the style that the window itself
  // is created with.
  m_dwStyle = style & 0xFFFF0000;
  m_dwStyle |= style & CBRS_ALIGN_ANY;
  CRect client;
  parent->GetClientRect(&client);
  LPCWSTR cls = AfxRegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1)));
  if (!CreateEx(0, cls, u"", (style & ~DWORD(CBRS_ALIGN_ANY)) | WS_CHILD,
                CRect(0, client.bottom - kBarHeight, client.right, client.bottom), parent, id))
    return FALSE;
  m_bFloating = FALSE;
  m_nDockSide = AFX_IDW_DOCKBAR_BOTTOM;
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  m_panes.clear();
  for (int i = 0; i < count; ++i) {
    Pane pane{ids[i], CString()};
    if (ids[i] != ID_SEPARATOR) {
      WCHAR text[256] = {};
      // String resources are stored in blocks of 16, so string 100 lies in block 100 / 16 + 1 = 7.
      // The module holding that block is tried first, then the program's own resources.
      if (LoadStringW(AfxFindResourceHandle(MAKEINTRESOURCEW(ids[i] / 16 + 1), RT_STRING), ids[i], text, 256) <= 0 &&
          LoadStringW(AfxGetResourceHandle(), ids[i], text, 256) <= 0)
        return FALSE;
      pane.text = text;
    }
    m_panes.push_back(pane);
  }
  Invalidate();
  return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_panes[size_t(i)].id == id) return i;
  return -1;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const {
  *rect = RECT{0, 0, 0, 0};
  if (index < 0 || index >= GetCount() || !m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // The fixed panes from the right edge inwards; the first pane takes the rest.
  HDC dc = ::GetDC(m_hWnd);
  // Must be the font OnPaint draws with, or the measured widths would not fit the text.
  HGDIOBJ old = ::SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int right = client.right;
  std::vector<RECT> rects(m_panes.size());
  for (int i = GetCount() - 1; i >= 1; --i) {
    SIZE size{};
    const CString& text = m_panes[size_t(i)].text;
    GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    // In a bar 300 wide, a last text 32 wide gives w = 40 and a pane from 260 to 300. The next
    // pane to the left then ends at 258, leaving a gap of 2.
    const int w = size.cx + kPanePadding;
    rects[size_t(i)] = RECT{right - w, client.top + 2, right, client.bottom};
    right -= w + 2;
  }
  // The index check above ensures there is a first pane. The max keeps its width from going
  // negative when the other panes overfill the bar.
  rects[0] = RECT{client.left, client.top + 2, std::max(client.left, right), client.bottom};
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  *rect = rects[size_t(index)];
}

CString CStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? m_panes[size_t(index)].text : CString();
}

BOOL CStatusBar::SetPaneText(int index, LPCWSTR text, BOOL update) {
  if (index < 0 || index >= GetCount()) return FALSE;
  m_panes[size_t(index)].text = text ? text : u"";
  if (update && m_hWnd) {
    RECT r;
    GetItemRect(index, &r);
    InvalidateRect(&r, TRUE);
  }
  return TRUE;
}

CString CStatusBar::GetShownText(int index) const {
  if (index < 0 || index >= GetCount()) return CString();
  const int key = key_of(m_panes[size_t(index)].id);
  // The low bit of GetKeyState is the toggle state, so the pane shows while the lock is on, not
  // while the key is held down.
  if (key && !(GetKeyState(key) & 1)) return CString();
  return m_panes[size_t(index)].text;
}

void CStatusBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = dc.SelectStockObject(DEFAULT_GUI_FONT);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < GetCount(); ++i) {
    CRect r;
    GetItemRect(i, &r);
    if (i > 0) dc.Draw3dRect(&r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    CString text = GetShownText(i);
    r.DeflateRect(3, 1);
    dc.DrawText(text, text.GetLength(), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  ::SelectObject(dc.m_hDC, old);
}

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

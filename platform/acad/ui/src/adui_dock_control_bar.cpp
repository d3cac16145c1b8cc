// The host's docking bar: its right-click menu, its commands and its face.
#include <adui.h>

IMPLEMENT_DYNCREATE(CAdUiDockControlBar, CControlBar)
IMPLEMENT_DYNCREATE(CAcUiDockControlBar, CAdUiDockControlBar)

BOOL CAdUiDockControlBar::Create(CWnd* frame, LPCWSTR title, UINT id, DWORD style) {
  if (!frame || !frame->m_hWnd) return FALSE;
  m_dwStyle = style;
  return CreateEx(0, nullptr, title, style | WS_CHILD, CRect(0, 0, 200, 300), frame, id);
}

int CAdUiDockControlBar::OnCreate(LPCREATESTRUCTW cs) {
  if (CControlBar::OnCreate(cs) == -1) return -1;
  return CreateControlBar(cs) ? 0 : -1;
}

BOOL CAdUiDockControlBar::CreateControlBar(LPCREATESTRUCTW) { return TRUE; }

BOOL CAdUiDockControlBar::CanFrameworkTakeFocus() { return TRUE; }

void CAdUiDockControlBar::PaintControlBar(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  ::FillRect(dc->m_hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
}

BOOL CAdUiDockControlBar::OnEraseBkgnd(CDC* dc) {
  PaintControlBar(dc);
  return TRUE;
}

BOOL CAdUiDockControlBar::AddCustomMenuItems(LPARAM) { return TRUE; }

void CAdUiDockControlBar::OnContextMenu(CWnd*, CPoint point) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING | (m_bAllowDocking ? MF_CHECKED : 0), ID_ADUI_ALLOWDOCK, u"Allow Docking");
  AppendMenuW(menu, MF_STRING, ID_ADUI_HIDEBAR, u"Hide");
  // A menu handle is pointer-sized here and travels whole in the LPARAM.
  AddCustomMenuItems(reinterpret_cast<LPARAM>(menu));
  const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  if (command) SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

BOOL CAdUiDockControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_ADUI_ALLOWDOCK:
      m_bAllowDocking = !m_bAllowDocking;
      return TRUE;
    case ID_ADUI_HIDEBAR:
      ShowWindow(SW_HIDE);
      return TRUE;
  }
  if (CControlBar::OnCommand(wParam, lParam)) return TRUE;
  // What the bar does not handle is its frame's command.
  HWND frame = ::GetParent(m_hWnd);
  if (!frame) return FALSE;
  ::SendMessageW(frame, WM_COMMAND, wParam, lParam);
  return TRUE;
}

void CAdUiDockControlBar::OnClose() {
  // Closing a bar hides it; the frame keeps it for the next show.
  ShowWindow(SW_HIDE);
}

void CAdUiDockControlBar::OnShowWindow(BOOL show, UINT status) {
  CControlBar::OnShowWindow(show, status);
  if (HWND frame = ::GetParent(m_hWnd)) ::InvalidateRect(frame, nullptr, TRUE);
}

void CAdUiDockControlBar::OnNcLButtonUp(UINT hit, CPoint point) { CControlBar::OnNcLButtonUp(hit, point); }

LRESULT CAdUiDockControlBar::OnFloatStatus(WPARAM, LPARAM) { return IsFloating() ? 1 : 0; }

BEGIN_MESSAGE_MAP(CAdUiDockControlBar, CControlBar)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_CONTEXTMENU()
  ON_WM_CLOSE()
  ON_WM_SHOWWINDOW()
  ON_WM_NCLBUTTONUP()
  ON_MESSAGE(WM_FLOATSTATUS, OnFloatStatus)
END_MESSAGE_MAP()

// The window wrapper: a window handle made elsewhere.
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CWnd, CObject)

BOOL CWnd::Attach(HWND window) {
  if (m_hWnd || !window) return FALSE;
  m_hWnd = window;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  m_hWnd = nullptr;
  return window;
}

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

// The holder's scroll bar: a drag resting on one of its arrow buttons scrolls the holder a line.
#include <nkt/section_controls.h>

// Both ways a window gets attached, subclassing and creation, come through here; the HasWindow
// test turns a second call into a no-op, so the target is registered once.
void CNKTScrollBar::bind_drop_target() {
  if (m_dropTarget.HasWindow()) return;
  m_dropTarget.SetWindow(this);
  m_dropTarget.Register(this);
}

void CNKTScrollBar::PreSubclassWindow() {
  bind_drop_target();
  CScrollBar::PreSubclassWindow();
}

int CNKTScrollBar::OnCreate(LPCREATESTRUCTW cs) {
  int result = CScrollBar::OnCreate(cs);
  if (result != -1) bind_drop_target();
  return result;
}

LRESULT CNKTScrollBar::OnDragOver(WPARAM info, LPARAM) {
  // While a wait is running, further drag messages must not restart the timer or its tick count,
  // or the third tick would never come.
  if (info && !m_bHovering) {
    m_bHovering = true;
    m_nHoverTicks = 0;
    SetTimer(kHoverTimer, 100, nullptr);
  }
  return 0;  // DROPEFFECT_NONE: nothing is dropped on a scroll bar
}

void CNKTScrollBar::OnTimer(UINT_PTR id) {
  if (id == kHoverTimer) {
    POINT cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(&client);
    auto stop = [this] {
      m_bHovering = false;
      KillTimer(kHoverTimer);
    };
    if (!client.PtInRect(cursor)) {
      stop();
    } else if (++m_nHoverTicks > 2) {
      // Acts on the third tick, about 300 ms into the hover. With a client height of 200 and
      // arrows of 17, y below 17 scrolls up and y above 183 scrolls down.
      const int arrow = GetSystemMetrics(SM_CYVSCROLL);
      HWND parent = ::GetParent(m_hWnd);
      if (parent && cursor.y < arrow)
        ::SendMessageW(parent, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(m_hWnd));
      else if (parent && cursor.y > client.Height() - arrow)
        ::SendMessageW(parent, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(m_hWnd));
      // Clearing m_bHovering lets the next drag message start a new wait, so a resting drag keeps
      // scrolling line by line.
      stop();
    }
  }
  CScrollBar::OnTimer(id);
}

BEGIN_MESSAGE_MAP(CNKTScrollBar, CScrollBar)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_MESSAGE(WM_NKT_DROPTARGET_DRAGOVER, OnDragOver)
END_MESSAGE_MAP()

// The drop target's floating text.
#include <browser2/OV4DropTooltip.h>

#include <browser2/OV4.h>
#include <win32/commctrl.h>
#include <win32/text.h>
#include <win32/tooltip_tracking.h>

// Drives one tracking tooltip window by hand: the setters compare with the last stored place,
// state or text and message the control only on a change. Create must come first, as the messages
// go to its window, which the destructor destroys.
COV4DropTooltip::~COV4DropTooltip() {
  if (m_hWnd) DestroyWindow(m_hWnd);
}

// The window handle and id 0 identify the tool, so every message must carry the same pair that
// Create registered.
TOOLINFOW COV4DropTooltip::Tool() {
  TOOLINFOW tool{};
  // The record without its trailing reserved field (44 bytes where pointers have 32 bits).
  tool.cbSize = sizeof(TOOLINFOW);
  tool.uFlags = TTF_TRACK;
  tool.hwnd = m_hWnd;
  tool.uId = 0;
  tool.hinst = OV4ModuleHandle();
  tool.lpszText = const_cast<LPWSTR>(m_strText.Wide());
  return tool;
}

bool COV4DropTooltip::Create() {
  OV4_TRACE();
  // A repeated call also returns false, but keeps the existing window.
  if (m_hWnd) return false;
  m_hWnd = CreateWindowExW(0, TOOLTIPS_CLASSW, u"OV4DropTooltip", WS_POPUP, m_x, m_y, 10, 10, nullptr, nullptr,
                           OV4ModuleHandle(), nullptr);
  if (!m_hWnd) return false;
  TOOLINFOW tool = Tool();
  SendMessageW(m_hWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  return true;
}

void COV4DropTooltip::SetPosition(POINT screen) {
  if (screen.x == m_x && screen.y == m_y) return;
  // Each coordinate travels as 16 bits: x 300, y 200 becomes 0x00C8012C.
  SendMessageW(m_hWnd, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
  m_x = screen.x;
  m_y = screen.y;
}

void COV4DropTooltip::Activate(bool active) {
  if (BYTE(active) == m_bActive) return;
  // Read before the message and restored after it, so keyboard input stays where it was.
  HWND focus = GetFocus();
  TOOLINFOW tool = Tool();
  SendMessageW(m_hWnd, TTM_TRACKACTIVATE, WPARAM(active), reinterpret_cast<LPARAM>(&tool));
  SetFocus(focus);
  m_bActive = BYTE(active);
}

void COV4DropTooltip::SetText(const CNKTString& text) {
  if (lstrcmpW(text.Wide(), m_strText.Wide()) == 0) return;
  TOOLINFOW tool = Tool();
  // Tool() still points at the old text here, since m_strText changes last.
  tool.lpszText = const_cast<LPWSTR>(text.Wide());
  SendMessageW(m_hWnd, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  m_strText = text;
}

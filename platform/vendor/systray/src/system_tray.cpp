// The tray-icon kit over the notification area.
#include <SystemTray.h>

#include <win32/menu_defaults.h>
#include <win32/text.h>

#include <cstring>

namespace {

// Copies up to 127 characters and then a zero, so a longer tip is cut and a null one becomes
// empty.
void copy_tip(WCHAR (&to)[128], LPCWSTR tip) {
  size_t n = 0;
  for (; tip && tip[n] && n < 127; ++n) to[n] = tip[n];
  to[n] = 0;
}

}  // namespace

CSystemTray::~CSystemTray() { RemoveIcon(); }

BOOL CSystemTray::Create(CWnd* parent, UINT callbackMessage, LPCWSTR tip, HICON icon, UINT id) {
  if (!parent || !::IsWindow(parent->GetSafeHwnd())) return FALSE;
  // The old icon must go while m_data still holds its window and id, because the reset below
  // forgets them.
  RemoveIcon();
  m_data = NOTIFYICONDATAW{};
  m_data.cbSize = sizeof m_data;
  m_data.hWnd = parent->GetSafeHwnd();
  m_data.uID = id;
  m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_data.uCallbackMessage = callbackMessage;
  m_data.hIcon = icon;
  copy_tip(m_data.szTip, tip);
  m_visible = Shell_NotifyIconW(NIM_ADD, &m_data);
  return m_visible;
}

BOOL CSystemTray::SetTooltipText(LPCWSTR tip) {
  copy_tip(m_data.szTip, tip);
  if (!m_visible) return TRUE;  // shown when the icon is added again
  // The change goes out in a copy, so m_data keeps its full flags while the area is told to update
  // the tip alone.
  NOTIFYICONDATAW change = m_data;
  change.uFlags = NIF_TIP;
  return Shell_NotifyIconW(NIM_MODIFY, &change);
}

CString CSystemTray::GetTooltipText() const { return CString(m_data.szTip); }

BOOL CSystemTray::SetIcon(HICON icon) {
  m_data.hIcon = icon;
  if (!m_visible) return TRUE;
  NOTIFYICONDATAW change = m_data;
  change.uFlags = NIF_ICON;
  return Shell_NotifyIconW(NIM_MODIFY, &change);
}

void CSystemTray::RemoveIcon() {
  if (!m_visible) return;
  NOTIFYICONDATAW gone = m_data;
  gone.uFlags = 0;
  Shell_NotifyIconW(NIM_DELETE, &gone);
  // m_data is left as it was, which lets AddIcon show the same icon, tip and menu id again.
  m_visible = FALSE;
}

BOOL CSystemTray::AddIcon() {
  // An icon already shown gives TRUE without a second add; without a window from Create the result
  // is FALSE.
  if (m_visible || !m_data.hWnd) return m_visible;
  m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_visible = Shell_NotifyIconW(NIM_ADD, &m_data);
  return m_visible;
}

BOOL CSystemTray::SetMenuDefaultItem(UINT item, BOOL byPosition) {
  // The item must be in the menu the icon opens.
  HMENU menu = ::LoadMenuW(nullptr, MAKEINTRESOURCEW(m_data.uID));
  if (!menu) return FALSE;
  HMENU sub = ::GetSubMenu(menu, 0);
  const BOOL ok = sub && ::SetMenuDefaultItem(sub, item, byPosition);
  ::DestroyMenu(menu);
  if (!ok) return FALSE;
  // Stored only once the item was found, so a failed call keeps the earlier default. The menu
  // checked here is destroyed, and OnTrayNotification sets the default anew on the one it loads.
  m_defaultItem = item;
  m_defaultByPosition = byPosition;
  return TRUE;
}

LRESULT CSystemTray::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
  // Before Create the id is 0 and would match a wParam of 0, so the window is tested too.
  if (UINT(wParam) != m_data.uID || !m_data.hWnd) return 0;
  const UINT mouse = UINT(lParam);
  // Other mouse messages belong to this icon but need no menu, so they return 1 before one is
  // loaded.
  if (mouse != WM_RBUTTONUP && mouse != WM_LBUTTONDBLCLK) return 1;
  HMENU menu = ::LoadMenuW(nullptr, MAKEINTRESOURCEW(m_data.uID));
  if (!menu) return 0;
  HMENU sub = ::GetSubMenu(menu, 0);
  if (!sub) {
    ::DestroyMenu(menu);
    return 0;
  }
  ::SetMenuDefaultItem(sub, m_defaultItem, m_defaultByPosition);
  const HWND owner = m_data.hWnd;
  if (mouse == WM_RBUTTONUP) {
    CustomizeMenu(sub);
    POINT at{};
    ::GetCursorPos(&at);
    // The window comes to the front first, or the menu would not close when the person clicks
    // elsewhere; the pick arrives as the window's command.
    ::SetForegroundWindow(owner);
    ::TrackPopupMenu(sub, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
    ::PostMessageW(owner, WM_NULL, 0, 0);
  } else {
    // FALSE asks for the command id even when the default was set by position: the initial 0 and
    // TRUE pick the first item, and its id is sent. UINT(-1) means no default, and nothing is
    // sent.
    const UINT command = ::GetMenuDefaultItem(sub, FALSE, 0);
    ::SetForegroundWindow(owner);
    if (command != UINT(-1)) ::SendMessageW(owner, WM_COMMAND, WPARAM(command), 0);
  }
  ::DestroyMenu(menu);
  return 1;
}

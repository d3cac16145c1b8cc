// The notification area: the process's list of icons, and the person's pointer over them.
#include "win32/notify_icon.h"

#include "win32/text.h"
#include "win32/user.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_lock;
std::vector<ovw::TrayIcon>& icons() {
  static auto* list = new std::vector<ovw::TrayIcon>;
  return *list;
}

std::vector<ovw::TrayIcon>::iterator find_icon(HWND owner, UINT id) {
  return std::find_if(icons().begin(), icons().end(), [&](const ovw::TrayIcon& t) { return t.owner == owner && t.id == id; });
}

void apply(ovw::TrayIcon& icon, const NOTIFYICONDATAW& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
  if (data.uFlags & NIF_TIP) {
    // The tip is at most 127 characters and its terminator, whatever the caller put there.
    size_t n = 0;
    while (n < 127 && data.szTip[n]) ++n;
    icon.tip.assign(data.szTip, n);
  }
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  if (!data) return FALSE;
  std::lock_guard<std::mutex> hold(g_lock);
  auto found = find_icon(data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      if (found != icons().end() || !IsWindow(data->hWnd)) return FALSE;
      ovw::TrayIcon icon;
      icon.owner = data->hWnd;
      icon.id = data->uID;
      apply(icon, *data);
      icons().push_back(icon);
      return TRUE;
    }
    case NIM_MODIFY:
      if (found == icons().end()) return FALSE;
      apply(*found, *data);
      return TRUE;
    case NIM_DELETE:
      if (found == icons().end()) return FALSE;
      icons().erase(found);
      return TRUE;
    default:
      return FALSE;
  }
}

std::vector<ovw::TrayIcon> ovw::tray_icons() {
  std::lock_guard<std::mutex> hold(g_lock);
  // An icon whose window is gone is taken away, as the shell does when it next looks.
  auto& list = icons();
  list.erase(std::remove_if(list.begin(), list.end(), [](const TrayIcon& t) { return !IsWindow(t.owner); }), list.end());
  return list;
}

POINT ovw::tray_point() { return POINT{1900, 1060}; }

bool ovw::script_tray(HWND owner, UINT id, UINT mouseMessage) {
  UINT callback = 0;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = find_icon(owner, id);
    if (found == icons().end() || !found->callbackMessage) return false;
    callback = found->callbackMessage;
  }
  const POINT at = tray_point();
  SetCursorPos(at.x, at.y);
  return PostMessageW(owner, callback, WPARAM(id), LPARAM(mouseMessage)) != FALSE;
}

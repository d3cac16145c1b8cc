#pragma once
// Icons in the notification area. The area is a list the process keeps: an icon belongs to a window
// and an id, shows a picture and a tip, and tells its window of the pointer over it by the window's
// callback message (wParam the icon's id, lParam the mouse message), posted as the shell does. The
// scriptable user points at an icon, clicks or double-clicks it with script_tray; tests read the
// list with tray_icons.
#include "types.h"

#include <string>
#include <vector>

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

// Adds (FALSE when the window and id have an icon already, or the window is not there), modifies or
// deletes (FALSE when there is no such icon) the icon of hWnd and uID; uFlags says which fields count.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

namespace ovw {

struct TrayIcon {
  HWND owner = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;  // 0: the icon tells its window nothing
  HICON icon = nullptr;
  std::u16string tip;
};
// The icons in the order they were added.
std::vector<TrayIcon> tray_icons();
// The person moves the pointer over the icon (WM_MOUSEMOVE), clicks it (WM_LBUTTONUP, WM_RBUTTONUP)
// or double-clicks it (WM_LBUTTONDBLCLK): the icon's window is posted its callback message, after
// the pointer was put at the icon. FALSE when there is no such icon or it has no callback.
bool script_tray(HWND owner, UINT id, UINT mouseMessage);
// The screen point where the icons sit (the pointer goes there for a tray action).
POINT tray_point();

}  // namespace ovw

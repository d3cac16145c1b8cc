// A top-level window's placement.
#include "user_internal.h"
#include "win32/window_placement.h"
#include "win32/user.h"

// Reports or applies a window's show state together with its normal rectangle. Both ways demand an
// exact length field and a live window; a minimised or maximised window's normal rectangle is read
// from its saved restore rectangle.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  if (!placement || placement->length != sizeof(WINDOWPLACEMENT) || !IsWindow(window)) return FALSE;
  placement->flags = 0;
  placement->showCmd = IsIconic(window) ? SW_SHOWMINIMIZED : IsZoomed(window) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  GetWindowRect(window, &placement->rcNormalPosition);
  // A minimised or maximised window's normal position is where it goes back to when restored.
  if (placement->showCmd != SW_SHOWNORMAL) {
    ovw::user::WmGuard g(ovw::user::wm_lock());
    if (auto w = ovw::user::get_window(window)) placement->rcNormalPosition = w->restoreRect;
  }
  return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
  if (!placement || placement->length != sizeof(WINDOWPLACEMENT) || !IsWindow(window)) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  // ShowWindow saves the rectangle to go back to just when it leaves the normal state. Restoring
  // first makes the move below set that normal rectangle before the new state is applied.
  if (IsIconic(window) || IsZoomed(window)) ShowWindow(window, SW_RESTORE);
  MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  ShowWindow(window, int(placement->showCmd));
  return TRUE;
}

// Placing the core's windows: over the host, beside another window, on top of the host.
#include "core/core_state.h"
#include "ov3/dialogs.h"

namespace {

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

}  // namespace

OV3_API BOOL ov_center_window(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  int width = width_of(rect), height = height_of(rect);
  int screen_x = GetSystemMetrics(SM_CXSCREEN), screen_y = GetSystemMetrics(SM_CYSCREEN);
  // Without a host window to centre over, the screen is the frame.
  RECT frame{0, 0, screen_x, screen_y};
  HWND host = ov_host_hwnd();
  if (host && IsWindow(host)) GetWindowRect(host, &frame);
  int x = frame.left + (width_of(frame) - width) / 2;
  int y = frame.top + (height_of(frame) - height) / 2;
  // The right and bottom edges are pulled in first and the left and top last, so a window larger
  // than the screen keeps its caption reachable: width 2000 on a 1920 screen gives x = -80, then
  // 0.
  if (x + width > screen_x) x = screen_x - width;
  if (y + height > screen_y) y = screen_y - height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return MoveWindow(window, x, y, width, height, TRUE);
}

// The right edges coincide and the vertical centres match: a reference from 100 to 500 and a
// height of 200 give y = 300 - 100 = 200. The result is not limited to the screen.
OV3_API BOOL ov_align_window_right(HWND window, HWND reference) {
  RECT rect, ref;
  GetWindowRect(window, &rect);
  GetWindowRect(reference, &ref);
  int width = width_of(rect), height = height_of(rect);
  int x = ref.right - width;
  int y = ((ref.top + ref.bottom) >> 1) - (height >> 1);
  return MoveWindow(window, x, y, width, height, TRUE);
}

// One caption height down and to the right leaves the caption of a window at the old place
// visible.
OV3_API BOOL ov_cascade_window(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  int step = GetSystemMetrics(SM_CYCAPTION);
  return MoveWindow(window, rect.left + step, rect.top + step, width_of(rect), height_of(rect), TRUE);
}

OV3_API int ov_center_tab_page(HWND tab, HWND page) {
  RECT area, rect;
  GetClientRect(tab, &area);
  // With FALSE the whole client area is turned into the part that a page may fill, without the
  // tabs.
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  GetWindowRect(page, &rect);
  int x = area.left + (area.right - width_of(rect)) / 2;
  int y = area.top + 25;
  SetWindowPos(page, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return 1;
}

OV3_API int ov_put_window_on_top_of_host(HWND window) {
  // A host working in the background keeps the front; so does any program the user is in.
  if (ov_host_is_background()) return 0;
  HWND foreground = GetForegroundWindow();
  HWND host = ov_host_hwnd();
  HWND frame = ov_host_hwnd_parent();
  // The foreground window may be the host, its parent or a child of either; null handles are ruled
  // out before they are compared.
  bool host_in_front = foreground && ((host && (foreground == host || IsChild(host, foreground))) ||
                                      (frame && (foreground == frame || IsChild(frame, foreground))));
  if (!host_in_front) return 0;
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
  return 1;
}

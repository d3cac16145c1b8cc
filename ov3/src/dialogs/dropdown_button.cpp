// Centred icons, and buttons that carry the drop-down arrow over their own drawing.
#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"

namespace {

// All drop-down buttons are push buttons of the same class, so one remembered procedure serves.
WNDPROC g_button_procedure = nullptr;
HICON g_arrow = nullptr;

LRESULT dropdown_procedure(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = CallWindowProcW(g_button_procedure, button, message, wparam, lparam);
  switch (message) {
    case WM_PAINT:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      // The button has just painted itself (pressed or released): the arrow goes back on top.
      HDC dc = GetDC(button);
      DrawIcon(dc, 0, 0, g_arrow);
      ReleaseDC(button, dc);
      return 1;
    }
  }
  return result;
}

}  // namespace

OV3_API int ov_center_icon(HDC dc, const RECT* rect, HICON icon) {
  return DrawIcon(dc, (rect->right - 31) >> 1, (rect->bottom - 31) >> 1, icon);
}

OV3_API int ov_init_dropdown_button(HWND button) {
  if (!g_arrow) g_arrow = LoadIconW(ov_resource_module, MAKEINTRESOURCEW(IDI_OV_DROPDOWN));
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dropdown_procedure)));
  // A button made a drop-down twice must not remember the drop-down procedure as its own: it
  // would then call itself forever.
  if (previous && previous != dropdown_procedure) g_button_procedure = previous;
  return 1;
}

OV3_API int ov_release_dropdown_button(HWND button) {
  if (!button || !g_button_procedure) return 0;
  // The remembered procedure is shared by every drop-down button, so it says nothing about this
  // one: a button that is not a drop-down has nothing to restore, and setting the remembered
  // procedure on it would drop whatever procedure it has now.
  if (GetWindowLongPtrW(button, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(dropdown_procedure)) return 0;
  SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_button_procedure));
  InvalidateRect(button, nullptr, TRUE);
  return 1;
}

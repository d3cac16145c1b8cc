// Colour swatches and edit boxes that keep the Enter and Tab keys.
#include "image/gamma.h"
#include "ov3/dialogs.h"
#include "dialogs/colour_controls_internal.h"

namespace {

// The procedure the first subclassed edit had; every later edit box is of the same class.
WNDPROC g_edit_procedure = nullptr;

BYTE display_byte(float component) { return ov_display_byte(component); }

// Handles Enter and Tab itself and passes the rest to the saved edit procedure, so
// ov_init_edit_box must have stored that before this runs.
LRESULT edit_box_procedure(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Claims every key, so the dialog manager neither presses its default button on Enter nor
      // moves on at Tab; the WM_CHAR case does that work instead.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (wparam == VK_RETURN) return 0;
      break;
    case WM_CHAR:
      if (wparam == VK_RETURN) {
        SetFocus(GetParent(edit));
        return 1;
      }
      if (wparam == VK_TAB) {
        HWND parent = GetParent(edit);
        SetFocus(GetNextDlgTabItem(parent, edit, FALSE));
        return 1;
      }
      break;
  }
  return CallWindowProcW(g_edit_procedure, edit, message, wparam, lparam);
}

}  // namespace

OV3_API int ov_draw_swatch(HWND window, HDC dc, const float* color) {
  RECT client;
  GetClientRect(window, &client);
  HGDIOBJ previous_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, client.left + 5, client.top + 5, client.right - 5, client.bottom - 5);
  SelectObject(dc, previous_brush);
  HBRUSH fill = CreateSolidBrush(PALETTERGB(display_byte(color[0]), display_byte(color[1]), display_byte(color[2])));
  // One pixel inside the outline, so the fill leaves the border standing: in a client area 40 wide
  // the outline spans columns 5 to 34 and the fill 6 to 33.
  RECT inside{client.left + 6, client.top + 6, client.right - 6, client.bottom - 6};
  FillRect(dc, &inside, fill);
  DeleteObject(fill);
  return 1;
}

OV3_API int ov_init_edit_box(HWND edit) {
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_box_procedure)));
  // Kept once only: subclassing the same box again returns edit_box_procedure as the previous one,
  // and storing that would make it call itself without end.
  if (!g_edit_procedure) g_edit_procedure = previous;
  return 1;
}

// The notification box shown while the core waits, and the name prompt.
#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"
#include "ov3/sys_calls.h"

namespace {

// The text arrives with WM_INITDIALOG and is copied into the control, so the caller's string need
// only last until the box is created.
INT_PTR notify_box_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_INITDIALOG) return FALSE;
  ov_center_window(box);
  ov_init_window_text(box, nullptr);
  SetDlgItemTextW(box, IDC_OV_NOTIFY_TEXT, reinterpret_cast<const WCHAR*>(lparam));
  return TRUE;
}

// The caller's buffer pointer is kept in DWLP_USER; it is still null for messages that come before
// WM_INITDIALOG has stored it.
void copy_name(HWND dialog) {
  WCHAR* name = reinterpret_cast<WCHAR*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (name) GetDlgItemTextW(dialog, IDC_OV_NAME_EDIT, name, OV3_NAME_CHARS);
}

INT_PTR name_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      HWND edit = GetDlgItem(dialog, IDC_OV_NAME_EDIT);
      // One character less than the buffer holds, which leaves room for the closing zero.
      SendMessageW(edit, EM_LIMITTEXT, OV3_NAME_CHARS - 1, 0);
      SetWindowTextW(edit, reinterpret_cast<const WCHAR*>(lparam));
      SetFocus(edit);
      SendMessageW(edit, EM_SETSEL, 0, -1);
      // FALSE keeps the focus set above; TRUE would let the dialog manager choose the control.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_OV_NAME_EDIT:
          if (HIWORD(wparam) == EN_KILLFOCUS) copy_name(dialog);
          return TRUE;
        case IDOK:
          // Enter confirms without the edit losing the focus: the name is taken here as well.
          copy_name(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

OV3_API HWND ov_create_notify_box(HWND parent, const WCHAR* text) {
  return ov_CreateDialogParam(ov_resource_module, IDD_OV_NOTIFY_BOX, parent, notify_box_procedure,
                              reinterpret_cast<LPARAM>(text));
}

// The box is modeless, so it is destroyed directly, which Windows allows only on the thread that
// created it.
OV3_API BOOL ov_close_notify_box(HWND box) { return DestroyWindow(box); }

// The name goes in and comes back through one buffer, which must hold OV3_NAME_CHARS characters.
// An empty one starts with the default name.
OV3_API INT_PTR ui_get_name_dialog(HWND parent, int unused, WCHAR* name) {
  if (!name[0]) lstrcpynW(name, ov_get_message(nullptr, IDS_OV_DEFAULT_NAME), OV3_NAME_CHARS);
  return ov_DialogBoxParam(ov_resource_module, IDD_OV_NAME, parent, name_dialog_procedure,
                           reinterpret_cast<LPARAM>(name));
}

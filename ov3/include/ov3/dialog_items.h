#pragma once
// Enabling and showing one control of a dialog by its id, and enabling a command of its menu: the
// calls every dialog and page of the core and of its hosts makes, in one place. A dialog without that
// control is left as it is.
#include <windows.h>

namespace ov_items {

inline void enable(HWND dialog, int id, bool on) {
  if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

inline void show(HWND dialog, int id, bool on) {
  if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, on ? SW_SHOW : SW_HIDE);
}

// A command of the dialog's menu bar; a dialog without a menu is left as it is.
inline void enable_menu(HWND dialog, UINT id, bool on) {
  if (HMENU menu = GetMenu(dialog)) EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

}  // namespace ov_items

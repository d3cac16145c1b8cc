#pragma once
// Rows of the render host's report list views: one appended with its first column's text and its
// parameter, and a later column's text of a row.
#include <windows.h>

#include <win32/commctrl.h>

namespace ov4 {

// The new row's index, or -1 when the list refused it.
inline int list_append_row(HWND list, const WCHAR* text, LPARAM data) {
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.iItem = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  it.pszText = const_cast<WCHAR*>(text);
  it.lParam = data;
  return int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

inline void list_set_cell(HWND list, int row, int column, const WCHAR* text) {
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = const_cast<WCHAR*>(text);
  SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&it));
}

}  // namespace ov4

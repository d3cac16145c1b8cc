// List boxes, combo boxes and tabs with UTF-16 text on every system: on Windows 9x the texts pass
// through the ANSI code page.
#include <string>

#include "ov3/dialogs.h"
#include "ov3/sys.h"
#include "sys/narrow.h"

namespace {

// Returned texts come back through the narrow buffer on Windows 9x.
void narrow_back(WCHAR* text, int chars) {
  // On NT the text stays exactly as the control gave it. With no room for even a terminator there
  // is nothing to rewrite either, so the buffer is not touched.
  if (ov_get_os_version() == OV_OS_NT || chars <= 0) return;
  std::u16string back = ov_narrow_round_trip(text, 512);
  // The copy ends with a terminator inside the given size: with chars at 10, at most 9 characters
  // and the zero are written.
  lstrcpynW(text, back.c_str(), chars);
}

// Inserting and setting a tab both pass through here. The caller's item is const, so on Windows 9x
// a copy is changed and sent instead; a null item goes to the control as it is.
LRESULT send_tab_item(HWND tab, UINT message, int index, const TCITEMW* item) {
  if (!item || ov_get_os_version() == OV_OS_NT)
    return SendMessageW(tab, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
  TCITEMW narrow = *item;
  OvTextArg text((item->mask & TCIF_TEXT) ? item->pszText : nullptr, 512);
  // pszText means something only when the mask has TCIF_TEXT, so without that bit it is neither
  // read nor replaced. The converted text has to live until SendMessageW returns, which is why it
  // is a local of this function.
  if (item->mask & TCIF_TEXT) narrow.pszText = const_cast<LPWSTR>(text.get());
  // In a tab item -1 stands for no image.
  narrow.iImage = -1;
  return SendMessageW(tab, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&narrow));
}

}  // namespace

OV3_API LRESULT ov_add_list_box_item(HWND list, const WCHAR* text) {
  OvTextArg t(text, 512);
  return SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.get()));
}

OV3_API LRESULT ov_list_box_select_string(HWND list, const WCHAR* text) {
  OvTextArg t(text, 512);
  // Starting at -1 searches the list from its first item. The control matches on the beginning of
  // an item, so a shorter text can select a longer entry.
  return SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.get()));
}

OV3_API LRESULT ov_list_box_get_text(HWND list, int index, WCHAR* buffer, int buffer_chars) {
  // The control copies a whole item; read it whole and hand out what the caller's buffer holds.
  LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0 || !buffer || buffer_chars <= 0) return length < 0 ? length : LB_ERR;
  // The reported length leaves out the terminator: an item of 5 characters needs 6.
  std::u16string item(static_cast<size_t>(length) + 1, u'\0');
  LRESULT got = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
  if (got < 0) return got;
  lstrcpynW(buffer, item.c_str(), buffer_chars);
  narrow_back(buffer, buffer_chars);
  // The length is that of the text handed out, after cutting and conversion: an item of 20
  // characters read into a buffer of 8 gives at most 7.
  return lstrlenW(buffer);
}

OV3_API LRESULT ov_add_combo_box_item(HWND combo, const WCHAR* text) {
  OvTextArg t(text, 512);
  return SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.get()));
}

OV3_API LRESULT ov_combo_box_select_string(HWND combo, const WCHAR* text) {
  OvTextArg t(text, 512);
  return SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.get()));
}

// No size is passed, so the caller's buffer must hold 512 characters, terminator included; longer
// items are cut to 511.
OV3_API LRESULT ov_combo_box_get_string(HWND combo, int index, WCHAR* buffer) {
  LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0 || !buffer) return length < 0 ? length : CB_ERR;
  std::u16string item(static_cast<size_t>(length) + 1, u'\0');
  LRESULT got = SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
  if (got < 0) return got;
  lstrcpynW(buffer, item.c_str(), 512);
  narrow_back(buffer, 512);
  return lstrlenW(buffer);
}

OV3_API LRESULT ov_insert_tab(HWND tab, int index, const TCITEMW* item) {
  return send_tab_item(tab, TCM_INSERTITEMW, index, item);
}

OV3_API LRESULT ov_set_tab(HWND tab, int index, const TCITEMW* item) {
  return send_tab_item(tab, TCM_SETITEMW, index, item);
}

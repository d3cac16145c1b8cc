// Tree views and list views with UTF-16 text on every system: on Windows 9x the texts pass through
// the ANSI code page.
#include <string>

#include "ov3/dialogs.h"
#include "ov3/sys.h"
#include "sys/narrow.h"

namespace {

// The text an item is given: the owner-callback marker stays as it is.
class ItemText {
 public:
  // The callback marker is a special pointer value, not a string, so the converter gets null in
  // its place and callback_ remembers to hand the marker back.
  ItemText(const WCHAR* text, int buffer_bytes)
      : arg_(text == LPSTR_TEXTCALLBACKW ? nullptr : text, buffer_bytes), callback_(text == LPSTR_TEXTCALLBACKW) {}
  // The pointer belongs to arg_, so the ItemText has to outlive the message that uses it. The cast
  // is there because the item structures want a writable pointer.
  LPWSTR get() const { return callback_ ? LPSTR_TEXTCALLBACKW : const_cast<LPWSTR>(arg_.get()); }

 private:
  OvTextArg arg_;
  bool callback_;
};

HTREEITEM insert_tree_item(HWND tree, const WCHAR* text, HTREEITEM parent, LPARAM data, UINT state, int sorted,
                           const int* image) {
  ItemText t(text, 256);
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = sorted ? TVI_SORT : TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  ins.item.pszText = t.get();
  ins.item.lParam = data;
  ins.item.state = state;
  // Only the bits set in state are touched; a state of 0 changes none.
  ins.item.stateMask = state;
  // Null means no picture at all, which differs from image 0, a valid index into the image list.
  if (image) {
    ins.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The same picture serves for the selected and the unselected item.
    ins.item.iImage = ins.item.iSelectedImage = *image;
  }
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Items whose mask carries text get it in the system's form; the rest pass unchanged.
template <class Item>
LRESULT send_list_record(HWND list, UINT message, WPARAM wparam, const Item* record, UINT text_flag) {
  if (!record || !(record->mask & text_flag) || ov_get_os_version() == OV_OS_NT)
    return SendMessageW(list, message, wparam, reinterpret_cast<LPARAM>(record));
  // A copy takes the converted text, so the caller's const record keeps its own pointer.
  Item narrow = *record;
  ItemText t(record->pszText, 512);
  narrow.pszText = t.get();
  return SendMessageW(list, message, wparam, reinterpret_cast<LPARAM>(&narrow));
}

}  // namespace

OV3_API HTREEITEM ov_insert_tree_item(HWND tree, const WCHAR* text, HTREEITEM parent, LPARAM data, UINT state,
                                      int sorted) {
  return insert_tree_item(tree, text, parent, data, state, sorted, nullptr);
}

OV3_API HTREEITEM ov_insert_tree_item_w_image(HWND tree, const WCHAR* text, HTREEITEM parent, LPARAM data,
                                              UINT state, int sorted, int image) {
  return insert_tree_item(tree, text, parent, data, state, sorted, &image);
}

// Mode 2 selects and focuses the item and leaves its drop highlight alone. Otherwise only the drop
// highlight changes: 0 clears it and other values set it.
OV3_API LRESULT ov_hilite_tree_item(HWND tree, HTREEITEM item, int mode) {
  TVITEMW it{};
  it.mask = TVIF_STATE;
  it.hItem = item;
  if (mode == 2) {
    it.state = it.stateMask = TVIS_SELECTED | TVIS_FOCUSED;
  } else {
    it.stateMask = TVIS_DROPHILITED;
    it.state = mode ? TVIS_DROPHILITED : 0;
  }
  return SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
}

// The result is 1 even when the item cannot be read; the data is then the 0 that the cleared
// record started with.
OV3_API int ov_get_tree_data(HWND tree, HTREEITEM item, LPARAM* data) {
  TVITEMW it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  if (data) *data = it.lParam;
  return 1;
}

OV3_API int ov_get_tree_text_and_data(HWND tree, HTREEITEM item, WCHAR* buffer, int buffer_bytes, LPARAM* data) {
  // The size comes in bytes, so 11 bytes give room for 5 characters, terminator included. Without
  // a usable buffer only the data is asked for.
  int chars = buffer_bytes / int(sizeof(WCHAR));
  TVITEMW it{};
  it.mask = TVIF_PARAM | (buffer && chars > 0 ? TVIF_TEXT : 0);
  it.hItem = item;
  it.pszText = buffer;
  it.cchTextMax = chars;
  // Leaves an empty string rather than old contents if the control writes nothing.
  if (buffer && chars > 0) buffer[0] = 0;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  if (buffer && chars > 0 && ov_get_os_version() != OV_OS_NT) {
    std::u16string back = ov_narrow_round_trip(buffer, 256);
    // Cuts the text to chars - 1 characters and terminates it, as the converted text may be longer
    // than the buffer.
    lstrcpynW(buffer, back.c_str(), chars);
  }
  if (data) *data = it.lParam;
  return 1;
}

OV3_API LRESULT ov_insert_listview_column(HWND list, int index, const LVCOLUMNW* column) {
  return send_list_record(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), column, LVCF_TEXT);
}

OV3_API LRESULT ov_insert_listview_item(HWND list, const LVITEMW* item) {
  return send_list_record(list, LVM_INSERTITEMW, 0, item, LVIF_TEXT);
}

OV3_API LRESULT ov_set_listview_item(HWND list, const LVITEMW* item) {
  return send_list_record(list, LVM_SETITEMW, 0, item, LVIF_TEXT);
}

// Writes the selected indexes in the order the control reports them and returns how many, at most
// capacity. A full array therefore does not tell whether more are selected.
OV3_API int ov_get_listview_selected_items(HWND list, int capacity, int* indexes) {
  if (capacity <= 0 || !indexes) return 0;
  int found = 0;
  for (int i = -1; found < capacity;) {
    // The search starts after the index passed in, so -1 begins at the top. With items 2 and 5
    // selected and room for 3, i goes 2, 5, -1 and the result is 2.
    i = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
    if (i < 0) break;
    indexes[found++] = i;
  }
  return found;
}

OV3_API LPARAM ov_listview_get_item_data(HWND list, int index) {
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = index;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return it.lParam;
}

OV3_API int ov_listview_select_single_item(HWND list, int index) {
  LVITEMW it{};
  it.stateMask = LVIS_SELECTED;
  // Item -1 addresses all items, and a zero state under the selected mask deselects them. This has
  // to come first, or it would undo the new selection.
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
  // A negative index just clears the selection; ov_listview_seek relies on this when it finds
  // nothing.
  if (index >= 0) {
    it.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
  }
  return 1;
}

OV3_API int ov_listview_seek(HWND list, const WCHAR* text) {
  OvTextArg t(text, 256);
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = t.get();
  // LVFI_STRING matches the whole item text, searched from the top. Null text counts as not found,
  // so it also clears the selection and returns -1.
  int index = text ? static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(&find)))
                   : -1;
  ov_listview_select_single_item(list, index);
  return index;
}

#pragma once
// The toolbox every dialog of the core shares: texts from the string table, the one dialog font,
// window placement, list, combo and tab calls with UTF-16 text, colour swatches, edit boxes that
// keep Enter and Tab, numbers through the host, DIB sections for previews, the notification box,
// the name prompt, and the progress window with its bar.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/colour.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

// ---- Texts and the dialog font ------------------------------------------------------------------
// A text "^^NNNN..." is a key: its number selects a text of the table (the main table when the
// table is null; "???" for an empty slot). The destination of ov_get_string_from_table holds
// OV3_KEYED_TEXT_CHARS characters; longer texts are cut. 1 when a key was replaced, 0 when copied.
#define OV3_KEYED_TEXT_CHARS 1024
OV3_API int ov_get_string_from_table(_OV3_STRING_TABLE table, const WCHAR* source, WCHAR* destination);
// Makes the dialog font on first use, then replaces the keyed texts of the window, its children and
// its menu and gives every child the font. Returns the menu's result (0 without a menu).
OV3_API int ov_init_window_text(HWND window, _OV3_STRING_TABLE table);
// Replaces the keyed texts of every item of the menu and its pop-ups; 0 for no menu.
OV3_API int ov_set_menu_text(HMENU menu, _OV3_STRING_TABLE table);
OV3_API HFONT ov_get_window_font(void);
OV3_API HFONT ov_set_DC_font(HDC dc);

// ---- Placement ------------------------------------------------------------------------------------
OV3_API BOOL ov_center_window(HWND window);
OV3_API BOOL ov_align_window_right(HWND window, HWND reference);
OV3_API BOOL ov_cascade_window(HWND window);
OV3_API int ov_center_tab_page(HWND tab, HWND page);
OV3_API int ov_put_window_on_top_of_host(HWND window);

// ---- Property-sheet pages -----------------------------------------------------------------------------
// Pages of an open sheet: made from the dialogs' page records (ov3/sys_calls.h) and added with
// PSM_ADDPAGE; their handles go to pages_out. At most OV3_MAX_SHEET_PAGES with keyed titles.
typedef _OV3_PROP_PAGE _OV3_SHEET_PAGE;
OV3_API int ov_add_prop_sheet_pages(const _OV3_SHEET_PAGE* pages, int count, HWND sheet, HPROPSHEETPAGE* pages_out);
OV3_API int ov_add_prop_sheet_pages_ex(const _OV3_SHEET_PAGE* pages, int count, HWND sheet,
                                       HPROPSHEETPAGE* pages_out, _OV3_STRING_TABLE table);
OV3_API int ov_delete_prop_sheet_pages(HWND sheet, int count, HPROPSHEETPAGE* pages);

// ---- Lists, combo boxes and tabs -------------------------------------------------------------------
OV3_API LRESULT ov_add_list_box_item(HWND list, const WCHAR* text);
OV3_API LRESULT ov_list_box_select_string(HWND list, const WCHAR* text);
// The buffer holds buffer_chars characters; a longer item is cut.
OV3_API LRESULT ov_list_box_get_text(HWND list, int index, WCHAR* buffer, int buffer_chars);
OV3_API LRESULT ov_add_combo_box_item(HWND combo, const WCHAR* text);
OV3_API LRESULT ov_combo_box_select_string(HWND combo, const WCHAR* text);
// The buffer holds at least 512 characters; a longer item is cut.
OV3_API LRESULT ov_combo_box_get_string(HWND combo, int index, WCHAR* buffer);
OV3_API LRESULT ov_insert_tab(HWND tab, int index, const TCITEMW* item);
OV3_API LRESULT ov_set_tab(HWND tab, int index, const TCITEMW* item);

// ---- Drawing and controls ---------------------------------------------------------------------------
// A colour swatch inside the window's client area; colour is linear red, green, blue in 0..1.
OV3_API int ov_draw_swatch(HWND window, HDC dc, const float* color);
OV3_API int ov_init_edit_box(HWND edit);

// A DIB section for previews: 8 bits with the 6 x 6 x 6 palette on screens of 14 bits or fewer,
// else 24 bits. depth_class is 8, 15 or 24; rows are padded to 4 bytes.
OV3_API HBITMAP ov_make_dib_section(void** bits, int* stride, int* depth_class, int width, int height);
OV3_API int ov_clear_dib_section(void* bits, int stride, int depth_class, int width, int height);

// Distances as text through the host; the first argument is not read.
OV3_API int scalar_out(int unused, double value, WCHAR* text, int format);
OV3_API double scalar_in(int unused, const WCHAR* text);
// "hh:mm:ss"; the buffer holds at least 16 characters.
OV3_API int ov_format_time(int seconds, WCHAR* buffer);

// ---- Small dialogs -----------------------------------------------------------------------------------
OV3_API HWND ov_create_notify_box(HWND parent, const WCHAR* text);
OV3_API BOOL ov_close_notify_box(HWND box);
// Asks for a name in a buffer of at least OV3_NAME_CHARS characters; 1 after OK, 0 after Cancel.
#define OV3_NAME_CHARS 125
OV3_API INT_PTR ui_get_name_dialog(HWND parent, int unused, WCHAR* name);

// ---- Progress window and progress bar ------------------------------------------------------------------
// The bar: fraction done, the text centred on it, its control and the control's client rectangle.
typedef struct _OV3_PROGRESS_BAR {
  double fraction;
  WCHAR text[64];
  HWND window;
  RECT rect;
  DWORD reserved;
} _OV3_PROGRESS_BAR;

// States of the progress record.
#define OV3_PROGRESS_STARTED 0
#define OV3_PROGRESS_SHOWN 1
#define OV3_PROGRESS_DONE 2
#define OV3_PROGRESS_CANCELLED (-1)

// Shared by the worker and the dialog's thread. The worker writes the texts and the fraction and
// reads the state; the dialog's thread writes the state and the dialog window, each as one whole
// word. The record belongs to the worker and must outlive the dialog's thread.
typedef struct _OV3_PROGRESS {
  LONG state;
  HWND dialog;
  WCHAR caption[256];
  WCHAR line1[256];
  WCHAR line2[256];
  WCHAR line3[256];
  _OV3_PROGRESS_BAR bar;
  HWND parent;
} _OV3_PROGRESS;

// Starts the dialog on a thread of its own and returns 1 once it is up, 0 when it could not be
// made. The caller clears the dialog word first.
OV3_API int ov_progress_window(_OV3_PROGRESS* progress);
// Runs the dialog on the calling thread; its result (1 after OK, 0 after Cancel).
OV3_API INT_PTR ov_progress_thread(_OV3_PROGRESS* progress);
OV3_API INT_PTR ov_create_progress_window(_OV3_PROGRESS* progress, HWND parent);
// The worker's update: closes the dialog for states 2 and -1, else shows the record.
OV3_API int ov_set_progress_window(_OV3_PROGRESS* progress);
OV3_API int ov_init_progress_bar(_OV3_PROGRESS_BAR* bar);
OV3_API int ov_set_progress_bar(HWND control, _OV3_PROGRESS_BAR* bar, HDC dc);
OV3_API int ov_progress_bar_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int control_id);

// ---- Tree views and list views ---------------------------------------------------------------------
// A new item under parent (TVI_ROOT for the top), with its text (at most 255 characters on Windows
// 9x, or LPSTR_TEXTCALLBACKW to ask the owner), data and state (also the state mask); sorted when
// `sorted` is nonzero, else last.
OV3_API HTREEITEM ov_insert_tree_item(HWND tree, const WCHAR* text, HTREEITEM parent, LPARAM data, UINT state,
                                      int sorted);
// As above; `image` serves as the item's image and its selected image.
OV3_API HTREEITEM ov_insert_tree_item_w_image(HWND tree, const WCHAR* text, HTREEITEM parent, LPARAM data,
                                              UINT state, int sorted, int image);
// Mode 2 marks the item selected and focused; any other mode sets (nonzero) or clears (0) its drop
// highlight.
OV3_API LRESULT ov_hilite_tree_item(HWND tree, HTREEITEM item, int mode);
// The item's data into *data (which may be null); 1.
OV3_API int ov_get_tree_data(HWND tree, HTREEITEM item, LPARAM* data);
// The item's text into a buffer of buffer_bytes bytes, and its data into *data when not null; 1.
OV3_API int ov_get_tree_text_and_data(HWND tree, HTREEITEM item, WCHAR* buffer, int buffer_bytes, LPARAM* data);
OV3_API LRESULT ov_insert_listview_column(HWND list, int index, const LVCOLUMNW* column);
OV3_API LRESULT ov_insert_listview_item(HWND list, const LVITEMW* item);
OV3_API LRESULT ov_set_listview_item(HWND list, const LVITEMW* item);
// The indexes of the selected items, at most `capacity` of them; their number.
OV3_API int ov_get_listview_selected_items(HWND list, int capacity, int* indexes);
OV3_API LPARAM ov_listview_get_item_data(HWND list, int index);
// Selects the item alone (index -1 clears the selection); 1.
OV3_API int ov_listview_select_single_item(HWND list, int index);
// Selects alone the first item whose text equals `text` (case aside) and returns its index; with
// none, clears the selection and returns -1.
OV3_API int ov_listview_seek(HWND list, const WCHAR* text);

// ---- Icons and drop-down buttons --------------------------------------------------------------------
// Draws a 32-pixel icon centred in a rectangle that starts at (0, 0); what DrawIcon returns.
OV3_API int ov_center_icon(HDC dc, const RECT* rect, HICON icon);
// Makes a button show the drop-down arrow over whatever it draws itself; 1.
OV3_API int ov_init_dropdown_button(HWND button);
// Gives the button back its own procedure and redraws it; 0 for no button or nothing to restore.
OV3_API int ov_release_dropdown_button(HWND button);

// ---- Content objects ---------------------------------------------------------------------------------
// Asks for a content file (buffer of 256 characters, in and out): a file the content bridge cannot
// read is refused with a warning and the dialog opens again. 1 when a file was chosen, 0 cancelled.
OV3_API int ov_get_rpc_filename(HWND owner, WCHAR* file);
// Edits a content object of file version 4 or older: its file (found along the search paths; the
// path buffer holds 256 characters, in and out), a preview of it, and its width and height in model
// units. The file shows by its base name with name_only, else by its full path. 1 after OK, 0 after
// Cancel, or the version (above 4) of a file browsed to, whose editor the caller runs instead; a
// nonzero result writes the file's full path, width and height back.
OV3_API int ov_edit_rpc_ex(HWND parent, struct _OV3_DOCUMENT* document, WCHAR* path, double* width, double* height,
                           int name_only);
OV3_API int ov_edit_rpc(HWND parent, struct _OV3_DOCUMENT* document, WCHAR* path, double* width, double* height);
// The version-3 editor's entry: nothing to do. 1.
OV3_API int ov_edit_rpc3(void);
// The process-wide options of the edit dialog; bit 0x1: a file browsed to gives its own size (on
// when the program starts).
OV3_API unsigned* ov_rpc_dialog_options(void);

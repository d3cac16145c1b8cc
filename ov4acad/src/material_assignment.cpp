// The material assignment dialog (116): the drawing's layers, or the 255 colour numbers, each with
// the material assigned to it; assignments made and cleared in memory and written to the drawing
// when the dialog ends with OK. Also the colour-material table's refreshes from the drawing.
#include "host_parts.h"
#include "list_rows.h"
#include "render_windows.h"
#include "doc_materials.h"
#include "ov3/dialogs.h"
#include "ov3/material.h"
#include "ov3/material_browser.h"
#include "ov3/memory.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/materials.h"
#include "ov4acad/settings_files.h"
#include "ov4acad/units.h"

#include "acdbads.h"

#include <win32/commctrl.h>
#include <win32/messagebox.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first number is the dialog template, the numbers from kOpenFile to kPatternLabel are its
// controls, and those from kByColourText on are texts fetched with ac_text.
enum : int {
  kTemplate = 116,
  kOpenFile = 118,
  kSaveFile = 119,
  kAssign = 1114,
  kClear = 1115,
  kList = 1116,
  kPick = 1148,
  kMode = 1178,
  kPattern = 1470,
  kShowHidden = 1471,
  kFilter = 1476,
  kPatternLabel = 1477,
  kByColourText = 7013,
  kByLayerText = 7014,
  kColourTitle = 7015,
  kMaterialTitle = 1645,
  kLayerTitle = 1646,
  kNotStored = 7190,
  kCaption = 7191,
};
// The edit control is limited to kPatternUnits - 1 characters when the dialog starts, so a pattern
// and its terminator fit g_state.pattern.
constexpr int kPatternUnits = 512;  // 511 characters and the terminator
constexpr int kNameUnits = 512;     // the library browser's buffers
constexpr int kLibraryUnits = 260;
constexpr int kPickedUnits = 256;   // request 201's buffer
// Bits of an entry's flags: kChanged is set on each layer or colour whose assignment is made or
// cleared here, kHidden is tested when the layer rows are filtered.
constexpr uint32_t kChanged = 0x1;
constexpr uint32_t kHidden = 0x2;
const WCHAR kDefault[] = u"**default**";

// What the dialog keeps between openings while the render host is loaded.
struct DialogState {
  int mode = 0;        // 0 by layer, 1 by colour
  // The column compared when sorting, 0 for the name and 1 for the assignment; direction is 1 for
  // ascending and -1 for descending and multiplies the comparison's result.
  int sort_column = 0;
  int direction = 1;
  bool show_hidden = true;
  bool filter = false;
  WCHAR pattern[kPatternUnits] = u"*";
  // Indexed by mode first and column second, so each mode keeps its own pair of widths.
  int widths[2][2] = {{175, 512}, {50, 512}};
};
DialogState g_state;
// Kept up to date by the list's item-changed notices and set back to 0 by fill_list; Assign and
// Clear are enabled while it is above 0.
int g_selected = 0;  // rows selected in the open dialog

// Converts a narrow string, giving an empty text for null. The buffer has one unit per byte plus
// one, and the last unit is set to 0 so that the result ends even if the conversion filled the
// buffer.
std::u16string wide(const char* s) {
  std::vector<WCHAR> w(s ? std::strlen(s) + 1 : 1, 0);
  if (s) ov_mbstowcs(s, w.data(), int(w.size() * sizeof(WCHAR)));
  w.back() = 0;
  return w.data();
}

// A missing or empty name, or a null library, shows as the default text. Otherwise the two are
// joined, so library "LIB" and name "Oak" give "LIB\Oak".
std::u16string assignment_text(const WCHAR* name, const WCHAR* library) {
  if (!name || !*name || !library) return kDefault;
  return std::u16string(library) + u"\\" + name;
}

// The row's name and assignment texts, by the item data of the current mode.
std::u16string row_name(LPARAM data) {
  // The item data carries no type of its own: it is a colour cell in mode 1 and a layer node in
  // mode 0. Rows of one mode must therefore not be read after the mode has changed.
  if (g_state.mode == 1) {
    auto* cell = reinterpret_cast<const ac_material_assignment*>(data);
    return wide(cell->name);
  }
  return wide(reinterpret_cast<const ac_settings_layer*>(data)->layer_name);
}
std::u16string row_assignment(LPARAM data) {
  if (g_state.mode == 1) {
    auto* cell = reinterpret_cast<const ac_material_assignment*>(data);
    return assignment_text(cell->material_name, cell->library);
  }
  auto* node = reinterpret_cast<const ac_settings_layer*>(data);
  return assignment_text(node->material_name, node->library);
}

// The list hands over the two rows' item data, not their indexes, so the texts are built again
// from the entries themselves. A less-than result gives -1, which a direction of -1 turns into 1
// and so reverses the order.
int CALLBACK compare_rows(LPARAM a, LPARAM b, LPARAM) {
  const std::u16string x = g_state.sort_column == 0 ? row_name(a) : row_assignment(a);
  const std::u16string y = g_state.sort_column == 0 ? row_name(b) : row_assignment(b);
  const int r = CompareStringW(LOCALE_USER_DEFAULT, 0, x.c_str(), -1, y.c_str(), -1);
  const int sign = r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
  return sign * g_state.direction;
}

HWND list_of(HWND dialog) { return GetDlgItem(dialog, kList); }

// The assignment goes into the second column only if the row was inserted, since a refused row has
// index -1.
void add_row(HWND list, LPARAM data) {
  const std::u16string name = row_name(data);
  const int row = ov4::list_append_row(list, name.c_str(), data);
  if (row >= 0) ov4::list_set_cell(list, row, 1, row_assignment(data).c_str());
}

void enable_assign(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, kAssign), g_selected > 0);
  EnableWindow(GetDlgItem(dialog, kClear), g_selected > 0);
}

void sort_list(HWND dialog) {
  SendMessageW(list_of(dialog), LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&compare_rows));
}

// The pattern counts only while the filter box is on. A layer that passes it is still left out
// when it has the hidden flag and hidden layers are not shown.
bool layer_listed(const ac_settings_layer* n) {
  if (g_state.filter && acutWcMatch(wide(n->layer_name).c_str(), g_state.pattern) != RTNORM) return false;
  return g_state.show_hidden || !(n->flags & kHidden);
}

// Builds the rows anew from the entries in memory without reading the drawing, so assignments not
// yet stored stay visible. The new rows start unselected, hence the counter goes to 0 and the
// buttons are disabled.
void fill_list(HWND dialog) {
  HWND list = list_of(dialog);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  if (g_state.mode == 1) {
    ac_material_assignment* table = ac_module_colour_table();
    // The colour number is the table index; cell 0 gets no row.
    for (int c = 1; c <= 255; ++c) add_row(list, reinterpret_cast<LPARAM>(&table[c]));
  } else {
    for (ac_settings_layer* n = ac_settings_layers(); n; n = n->next)
      if (layer_listed(n)) add_row(list, reinterpret_cast<LPARAM>(n));
  }
  sort_list(dialog);
  g_selected = 0;
  enable_assign(dialog);
}

void store_widths(HWND dialog) {
  for (int c = 0; c < 2; ++c) {
    const int w = int(SendMessageW(list_of(dialog), LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
    // A width of 0, which the list also answers on failure, leaves the remembered width as it was.
    if (w > 0) g_state.widths[g_state.mode][c] = w;
  }
}

void set_up_columns(HWND dialog) {
  HWND list = list_of(dialog);
  // Column 1 goes first because deleting column 0 would move it to index 0. On the first call
  // there are no columns yet and both messages simply fail.
  SendMessageW(list, LVM_DELETECOLUMN, 1, 0);
  SendMessageW(list, LVM_DELETECOLUMN, 0, 0);
  const int titles[2] = {g_state.mode == 1 ? kColourTitle : kLayerTitle, kMaterialTitle};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = g_state.widths[g_state.mode][c];
    col.pszText = const_cast<LPWSTR>(ac_text(titles[c]));
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&col));
  }
}

void show_layer_controls(HWND dialog) {
  for (int id : {kPattern, kPatternLabel, kFilter, kShowHidden, kPick})
    ShowWindow(GetDlgItem(dialog, id), g_state.mode == 1 ? SW_HIDE : SW_SHOW);
}

void enable_pattern(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, kPattern), g_state.filter);
  EnableWindow(GetDlgItem(dialog, kPatternLabel), g_state.filter);
}

// The drawing's layers into the layer list, its colour table into the module's table; every colour
// gets its number text.
void read_lists() {
  ac_material_assignment* table = ac_module_colour_table();
  for (int c = 1; c <= 255; ++c) {
    // A number text is made once and then kept with the module's table. Three digits and the
    // terminator fill the 4 bytes: colour 7 becomes "007", so sorting by text also sorts by
    // number.
    if (table[c].name) continue;
    table[c].name = static_cast<char*>(ov_malloc(4));
    if (table[c].name) std::snprintf(table[c].name, 4, "%.3i", c);
  }
  // The nodes of the earlier list are released here, so rows that point to them must be filled
  // again before they are read.
  ac_free_settings_layers();
  ac_host_request(200, reinterpret_cast<void*>(&ac_collect_layer_for_settings));
  ac_host_request(1301, table);
}

// The field owns its text: the old one is freed and a copy is stored, with null standing for
// empty. The new text must not point into the field, as it is read after the free.
void replace(WCHAR*& field, const WCHAR* text) {
  ov_free(field);
  field = text && *text ? ov4::dup_wide(text) : nullptr;
}

// 1114 (assign from the library browser) and 1115 (clear) over the selected rows.
void assign(HWND dialog, bool clear) {
  HWND list = list_of(dialog);
  const int count = int(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
  if (count <= 0) return;
  // Clearing leaves both buffers empty, so replace() stores null in each selected entry and its
  // row shows the default text.
  WCHAR name[kNameUnits] = u"", library[kLibraryUnits] = u"";
  if (!clear) {
    // With a single row selected the browser opens on that row's present assignment; with several
    // it opens with empty names.
    if (count == 1) {
      LVITEMW it{};
      it.mask = LVIF_PARAM;
      it.iItem = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
      const WCHAR* n = nullptr;
      const WCHAR* l = nullptr;
      if (g_state.mode == 1) {
        auto* cell = reinterpret_cast<ac_material_assignment*>(it.lParam);
        n = cell->material_name;
        l = cell->library;
      } else {
        auto* node = reinterpret_cast<ac_settings_layer*>(it.lParam);
        n = node->material_name;
        l = node->library;
      }
      if (n) lstrcpynW(name, n, kNameUnits);
      if (l) lstrcpynW(library, l, kLibraryUnits);
      u16upr(library);
    }
    // Leaving the browser without a choice returns here, before any entry has been touched.
    if (!ov_browse_material(dialog, name, library)) return;
    u16upr(library);
  }
  // The search starts from -1, before the first row, and each found row is the start of the next
  // search until the list answers -1. Nothing is sorted inside the loop, so the indexes stay
  // valid.
  for (int row = -1; (row = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    if (g_state.mode == 1) {
      auto* cell = reinterpret_cast<ac_material_assignment*>(it.lParam);
      cell->flags |= int32_t(kChanged);
      replace(cell->material_name, name);
      replace(cell->library, library);
    } else {
      auto* node = reinterpret_cast<ac_settings_layer*>(it.lParam);
      node->flags |= kChanged;
      replace(node->material_name, name);
      replace(node->library, library);
    }
    ov4::list_set_cell(list, row, 1, row_assignment(it.lParam).c_str());
  }
}

// 1148: the user picks an entity in the drawing; its layer's row is selected and scrolled to.
void pick_layer(HWND dialog) {
  // The dialog is hidden and the control window enabled while the user picks. Afterwards the CAD
  // window and the control window are disabled again, whether or not the pick succeeded, so that
  // the dialog is once more the window to answer.
  HWND control = ov4::control_window_handle();
  if (control) EnableWindow(control, TRUE);
  ShowWindow(dialog, SW_HIDE);
  WCHAR picked[kPickedUnits] = u"";
  const int ok = ac_host_request(201, picked);
  if (HWND cad = ov4::cad_main_window()) EnableWindow(cad, FALSE);
  ShowWindow(dialog, SW_SHOW);
  if (control) EnableWindow(control, FALSE);
  if (!ok) return;
  // Filling the list again drops the earlier selection, so the picked layer ends up as the only
  // selected row. If the filter or the hidden setting leaves that layer out, no row matches and
  // nothing is selected.
  fill_list(dialog);
  HWND list = list_of(dialog);
  const int rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    if (row_name(it.lParam) != picked) continue;
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED;
    // This raises the list's item-changed notice, through which notify() counts the row and
    // enables the buttons.
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&state));
    // The left member tells the list which rectangle is wanted before the message overwrites it.
    RECT item{LVIR_BOUNDS, 0, 0, 0}, client{};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    GetClientRect(list, &client);
    // A row reaching below the visible area is scrolled up by the excess: a bottom of 340 in a
    // client area of 300 scrolls by 40 pixels.
    if (item.top > client.bottom || item.bottom > client.bottom)
      SendMessageW(list, LVM_SCROLL, 0, LPARAM(item.bottom - client.bottom));
    break;
  }
}

void change_mode(HWND dialog) {
  const int chosen = int(SendDlgItemMessageW(dialog, kMode, CB_GETCURSEL, 0, 0));
  // No selection answers -1, and choosing the current mode again would only lose the selected
  // rows.
  if (chosen < 0 || chosen == g_state.mode) return;
  // The widths must be stored before the mode changes, as they are filed under it. The rows are
  // filled last, when mode and columns agree.
  store_widths(dialog);
  g_state.mode = chosen;
  show_layer_controls(dialog);
  set_up_columns(dialog);
  fill_list(dialog);
}

void take_pattern(HWND dialog) {
  WCHAR text[kPatternUnits] = u"";
  GetDlgItemTextW(dialog, kPattern, text, kPatternUnits);
  u16upr(text);
  // An emptied field goes back to "*", which matches every name, and the field shows it too.
  if (!text[0]) {
    lstrcpynW(text, u"*", kPatternUnits);
    SetDlgItemTextW(dialog, kPattern, text);
  }
  lstrcpynW(g_state.pattern, text, kPatternUnits);
  fill_list(dialog);
}

void start(HWND dialog) {
  ov_init_window_text(dialog, ov4::string_table());
  ov_center_window(dialog);
  enable_pattern(dialog);
  HWND list = list_of(dialog);
  read_lists();
  // Without this style the selected rows would lose their highlight as soon as the focus moves to
  // a button.
  SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_SHOWSELALWAYS);
  set_up_columns(dialog);
  fill_list(dialog);
  SendDlgItemMessageW(dialog, kMode, CB_RESETCONTENT, 0, 0);
  // The order of the two entries matters: the combo box index is used directly as the mode, 0 by
  // layer and 1 by colour.
  SendDlgItemMessageW(dialog, kMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(kByLayerText)));
  SendDlgItemMessageW(dialog, kMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(kByColourText)));
  SendDlgItemMessageW(dialog, kMode, CB_SETCURSEL, WPARAM(g_state.mode), 0);
  show_layer_controls(dialog);
  CheckDlgButton(dialog, kShowHidden, g_state.show_hidden ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kFilter, g_state.filter ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageW(dialog, kPattern, EM_LIMITTEXT, kPatternUnits - 1, 0);
  SetDlgItemTextW(dialog, kPattern, g_state.pattern);
}

BOOL notify(HWND dialog, const NMHDR* hdr) {
  if (hdr->idFrom != UINT_PTR(kList)) return FALSE;
  const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
  switch (hdr->code) {
    case LVN_COLUMNCLICK:
      // A click on the column already sorted by turns the order round; a click on the other one
      // starts ascending.
      if (nm->iSubItem == g_state.sort_column) {
        g_state.direction = -g_state.direction;
      } else {
        g_state.sort_column = nm->iSubItem == 1 ? 1 : 0;
        g_state.direction = 1;
      }
      sort_list(dialog);
      return TRUE;
    case NM_DBLCLK: assign(dialog, false); return TRUE;
    case LVN_ITEMCHANGED:
      // Only a change of the selected bit counts. The exclusive or is zero for it when just the
      // focus moved, so such a notice leaves the counter alone.
      if ((nm->uChanged & LVIF_STATE) && ((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED)) {
        g_selected += (nm->uNewState & LVIS_SELECTED) ? 1 : -1;
        if (g_selected < 0) g_selected = 0;
        enable_assign(dialog);
      }
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: start(dialog); return TRUE;
    case WM_NOTIFY: return notify(dialog, reinterpret_cast<const NMHDR*>(lp));
    case WM_COMMAND: break;
    default: return FALSE;
  }
  const int id = LOWORD(wp);
  switch (id) {
    case IDOK:
    case IDCANCEL:
    case 3:
      // Widths are kept on every way out, cancelling included; only IDOK ends with 1 and leads to
      // storing.
      store_widths(dialog);
      EndDialog(dialog, id == IDOK ? 1 : 0);
      return TRUE;
    case 9: ov_help(g_state.mode == 1 ? 202 : 200); return TRUE;
    case kOpenFile:
      // The calls with 1 and 0 form a pair around the file operation and must stay balanced. The
      // list is filled afterwards so that the rows show the entries as they stand after opening.
      ac_hold_material_lists(1);
      ac_open_materials_file(dialog);
      ac_hold_material_lists(0);
      fill_list(dialog);
      return TRUE;
    case kSaveFile:
      ac_hold_material_lists(1);
      ac_save_materials_file(dialog);
      ac_hold_material_lists(0);
      return TRUE;
    case kAssign: assign(dialog, false); return TRUE;
    case kClear: assign(dialog, true); return TRUE;
    case kPick:
      if (g_state.mode == 0) pick_layer(dialog);
      return TRUE;
    case kMode:
      if (HIWORD(wp) == CBN_SELCHANGE) change_mode(dialog);
      return TRUE;
    case kShowHidden:
    case kFilter:
      // Either box brings both states up to date, then the pattern field follows the filter box
      // and the rows are chosen again.
      g_state.show_hidden = IsDlgButtonChecked(dialog, kShowHidden) == BST_CHECKED;
      g_state.filter = IsDlgButtonChecked(dialog, kFilter) == BST_CHECKED;
      enable_pattern(dialog);
      fill_list(dialog);
      return TRUE;
    case kPattern:
      // The pattern is taken when the field loses the focus, so the list is not rebuilt at each
      // keystroke.
      if (HIWORD(wp) == EN_KILLFOCUS) take_pattern(dialog);
      return TRUE;
  }
  return FALSE;
}

// Dialog 5 of the dialog loop; other numbers go on to the entry found.

}  // namespace

int ac_material_assignment_dialog(HWND parent) {
  ov_set_bitmap_ui_not_cached(1);
  const INT_PTR ended =
      DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kTemplate), parent, dialog_proc, 0);
  // Only 1 means OK; cancelling gives 0 and a dialog that could not be created gives -1, and
  // neither stores anything.
  int result = ended == 1 ? 1 : 0;
  if (result) {
    // Both stores are tried; when either fails the user hears of it, and the colour table stays in
    // memory with its changes for another try.
    const int layers = ac_send_layer_assignments(ac_settings_layers());
    const int colours = ac_host_request(1300, ac_module_colour_table());
    if (!layers || !colours) MessageBoxW(parent, ac_text(kNotStored), ac_text(kCaption), MB_OK | MB_ICONWARNING);
  }
  // The layer nodes are freed on both paths, but only after they have been sent; the rows that
  // pointed to them went with the dialog.
  ac_free_settings_layers();
  return result;
}

// The module's colour table is read from the drawing before the colour materials are built, and
// the build's result is returned.
int ac_update_color_materials(void) {
  ac_host_request(1301, ac_module_colour_table());
  return ac_build_color_materials();
}

// Layers are loaded first, one callback request for the drawing, then the colours; the returned
// result is that of the colour part.
int ac_reload_layer_and_color_materials(void) {
  ac_host_request(200, reinterpret_cast<void*>(&ac_load_layer_material));
  return ac_update_color_materials();
}

void ov4::install_material_assignment(HostParts& parts) {
  enter_loop_dialog(parts, 5, ac_material_assignment_dialog);
}

// The search paths and options sheet: the core's three path lists (general search, library search,
// output) edited in memory on the Paths page, the radiosity warning switch on the General page, and
// everything stored when the user confirms. The kind shown last is shown again at the next opening.
#include "ov4acad/search_paths_dialog.h"

#include "host_parts.h"

#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/memory.h"
#include "ov3/search_paths.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/units.h"

#include <win32/registry.h>
#include <win32/shlobj.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPathsTemplate = 302, kGeneralTemplate = 1579, kEditTemplate = 180;
constexpr int kKindCombo = 1179, kList = 1290, kAdd = 1291, kEdit = 1147, kRemove = 1115, kUp = 1149, kDown = 1150;
constexpr int kWarningBox = 1180, kPathEdit = 1438;
constexpr int kSheetTitle = 4503, kBrowseTitle = 4505, kNotSavedCaption = 4506, kNotSavedText = 4507;
constexpr int kPathsHelp = 108, kGeneralHelp = 1400;
// Counts the terminator, so a path typed or browsed here keeps at most 255 characters.
constexpr int kPathChars = 256;

const WCHAR kMiscKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";
const WCHAR kWarningValue[] = u"WARNING_RADIOSITY";

struct KindRow {
  int kind;
  const WCHAR* key;
};
// A row's place is also its index in the kind combo, both when the combo is filled and when a
// selection is turned back into a kind. A new row needs the two bounds of 3 in paths_page raised
// as well.
constexpr KindRow kKinds[] = {
    {OV_SEARCH_PATH_SEARCH, u"^^4528General Search"},
    {OV_SEARCH_PATH_LIBRARY, u"^^4529Library Search"},
    {OV_SEARCH_PATH_OUTPUT, u"^^4530Output"},
};

// The kind shown, kept for the whole process.
int g_current_kind = OV_SEARCH_PATH_SEARCH;

// The working copy of one opening: nothing in it reaches the core or the registry until the user
// confirms. The lists own their nodes, while editing is only a second head pointer to the list of
// the kind shown, so the two disagree after a change of head until store_list runs.
struct SheetState {
  _OV3_SEARCH_PATH* lists[4] = {};  // by kind, 1 to 3
  _OV3_SEARCH_PATH* editing = nullptr;
  unsigned warning = 1;
  // Carries the text both into and out of the path-edit dialog.
  WCHAR buffer[kPathChars] = {};
};
SheetState g;

using ov_items::enable;

// ---- List helpers ---------------------------------------------------------------------------------

_OV3_SEARCH_PATH* new_node(const WCHAR* directory, int flags) {
  // The node has to come zeroed: next is not set here, and append takes it for the end of the
  // list.
  auto* node = static_cast<_OV3_SEARCH_PATH*>(ov_calloc(1, sizeof(_OV3_SEARCH_PATH)));
  if (!node) return nullptr;
  node->flags = flags;
  node->directory = ov_dupestring(directory);
  return node;
}

// Walks the links rather than the nodes, so an empty list needs no case of its own: tail then
// still points at g.editing and the node becomes the head.
void append(_OV3_SEARCH_PATH* node) {
  _OV3_SEARCH_PATH** tail = &g.editing;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
}

// Removing the first node rewrites g.editing itself. The list box still holds the freed pointer as
// item data afterwards, so the caller has to go on to store_list and fill.
void unlink_and_free(_OV3_SEARCH_PATH* node) {
  for (_OV3_SEARCH_PATH** at = &g.editing; *at; at = &(*at)->next) {
    if (*at != node) continue;
    *at = node->next;
    ov_free(node->directory);
    ov_free(node);
    return;
  }
}

void take_list(int kind) { g.editing = g.lists[kind]; }
// Has to follow each change that can move the head, while g_current_kind still names the list
// edited. Otherwise lists would keep an old head, possibly a freed one, for the save.
void store_list() { g.lists[g_current_kind] = g.editing; }

// Swaps the node with its successor.
void swap_with_next(_OV3_SEARCH_PATH* node) {
  // With A, B, C and node A: A is linked to C, B to A, and the link that led to A now leads to B,
  // giving B, A, C. The last node has no successor and stays where it is.
  for (_OV3_SEARCH_PATH** at = &g.editing; *at; at = &(*at)->next) {
    if (*at != node) continue;
    _OV3_SEARCH_PATH* next = node->next;
    if (!next) return;
    node->next = next->next;
    next->next = node;
    *at = next;
    return;
  }
}

// Null for the first node, which is how a move up from the top comes to nothing.
_OV3_SEARCH_PATH* predecessor(_OV3_SEARCH_PATH* node) {
  for (_OV3_SEARCH_PATH* n = g.editing; n; n = n->next)
    if (n->next == node) return n;
  return nullptr;
}

// A path as the lists keep it: without a trailing backslash.
void drop_trailing_backslash(WCHAR* path) {
  // "C:\work\" becomes "C:\work"; an empty path is left alone, since there is no last character to
  // look at.
  const int length = lstrlenW(path);
  if (length > 0 && path[length - 1] == u'\\') path[length - 1] = 0;
}

bool network_path(const WCHAR* path) { return path[0] == u'\\' && path[1] == u'\\'; }

// ---- Registry switch ------------------------------------------------------------------------------

void load_switch() {
  // The warning counts as on when the key or the value is missing or cannot be read.
  g.warning = 1;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  BYTE bytes[512] = {};
  // Goes in as the capacity of the buffer and comes back as the number of bytes stored, which
  // bounds the parsing. A value longer than 512 bytes fails the query and leaves the default.
  DWORD size = sizeof bytes, type = 0;
  if (RegQueryValueExW(key, kWarningValue, nullptr, &type, bytes, &size) == ERROR_SUCCESS) g.warning = ov4::search_switch_value(bytes, size);
  RegCloseKey(key);
}

bool save_switch() {
  HKEY key;
  WCHAR key_class[] = u"REG_SZ";
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, key_class, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  WCHAR text[16];
  u16snprintf(text, 16, u"%i", int(g.warning));
  // The registry wants bytes with the terminator counted: "1" gives (1 + 1) * 2 = 4.
  const DWORD bytes = DWORD((lstrlenW(text) + 1) * sizeof(WCHAR));
  const LONG written = RegSetValueExW(key, kWarningValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

// ---- Paths page -----------------------------------------------------------------------------------

_OV3_SEARCH_PATH* selected(HWND page) {
  // The item data is the node pointer put there by fill, so it holds only as long as the box is
  // refilled after each change to the list.
  const LRESULT index = SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return nullptr;
  return reinterpret_cast<_OV3_SEARCH_PATH*>(SendDlgItemMessageW(page, kList, LB_GETITEMDATA, WPARAM(index), 0));
}

void fill(HWND page) {
  HWND list = GetDlgItem(page, kList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (_OV3_SEARCH_PATH* n = g.editing; n; n = n->next) {
    // The box reports where it put the string, and the node is attached at that index rather than
    // at a counted one.
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->directory ? n->directory : u""));
    SendMessageW(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(n));
  }
  // Emptying the box dropped the selection, and these buttons act on a selected entry;
  // selection_changed enables them again.
  for (int id : {kEdit, kRemove, kUp, kDown}) enable(page, id, false);
  // The output list takes a single folder, so Add is closed while it has one.
  enable(page, kAdd, !(g_current_kind == OV_SEARCH_PATH_OUTPUT && g.editing));
}

// The folder the user adds, or false when none: the folder browser, or the path-edit dialog where
// the shell has none.
bool choose_folder(HWND page, WCHAR* path) {
  path[0] = 0;
  // The low byte of GetVersion is the major Windows version; the folder browser is used from
  // version 4 on.
  if (LOBYTE(LOWORD(GetVersion())) < 4) {
    if (ac_edit_path_dialog(page) != IDOK) return false;
    lstrcpynW(path, g.buffer, kPathChars);
    return path[0] && !network_path(path);
  }
  BROWSEINFOW info{};
  WCHAR display[MAX_PATH] = {};
  info.hwndOwner = page;
  info.pszDisplayName = display;
  info.lpszTitle = ac_text(kBrowseTitle);
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (!chosen) return false;
  WCHAR full[MAX_PATH] = {};
  const BOOL has_path = SHGetPathFromIDListW(chosen, full);
  // The shell allocated the item list and the caller has to free it, whether or not it led to a
  // path.
  CoTaskMemFree(chosen);
  if (!has_path || !full[0] || network_path(full)) return false;
  lstrcpynW(path, full, kPathChars);
  return true;
}

void add(HWND page) {
  WCHAR path[kPathChars];
  if (!choose_folder(page, path)) return;
  drop_trailing_backslash(path);
  // Only general search folders are added with the recurse flag.
  _OV3_SEARCH_PATH* node = new_node(path, g_current_kind == OV_SEARCH_PATH_SEARCH ? OV_SEARCH_PATH_RECURSE : 0);
  if (!node) return;
  append(node);
  store_list();
  fill(page);
}

void edit(HWND page) {
  _OV3_SEARCH_PATH* node = selected(page);
  if (!node) return;
  // The dialog shows and returns g.buffer. Cancel or an empty text leaves the entry as it was. The
  // node itself stays in place, so the head cannot change and store_list is not needed.
  lstrcpynW(g.buffer, node->directory ? node->directory : u"", kPathChars);
  if (ac_edit_path_dialog(page) == IDOK && g.buffer[0]) {
    ov_free(node->directory);
    node->directory = ov_dupestring(g.buffer);
  }
  fill(page);
}

void selection_changed(HWND page) {
  _OV3_SEARCH_PATH* node = selected(page);
  if (!node) return;
  enable(page, kEdit, true);
  enable(page, kRemove, true);
  // The order can be changed in the two search lists only; the first entry cannot go up, nor the
  // last one down.
  if (g_current_kind == OV_SEARCH_PATH_SEARCH || g_current_kind == OV_SEARCH_PATH_LIBRARY) {
    enable(page, kUp, node != g.editing);
    enable(page, kDown, node->next != nullptr);
  }
}

void move(HWND page, bool up) {
  _OV3_SEARCH_PATH* node = selected(page);
  if (!node) return;
  if (up) {
    // Moving a node up is the same as swapping the one before it with its successor.
    if (_OV3_SEARCH_PATH* before = predecessor(node)) swap_with_next(before);
  } else {
    swap_with_next(node);
  }
  store_list();
  fill(page);
}

INT_PTR CALLBACK paths_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kPathsHelp)) return TRUE;
  if (message == WM_INITDIALOG) {
    ov_center_window(GetParent(page));
    ov_init_window_text(page, ov4::string_table());
    HWND combo = GetDlgItem(page, kKindCombo);
    int row = 0;
    for (int i = 0; i < 3; ++i) {
      WCHAR text[OV3_KEYED_TEXT_CHARS];
      ov_get_string_from_table(ov4::string_table(), kKinds[i].key, text);
      ov_add_combo_box_item(combo, text);
      if (kKinds[i].kind == g_current_kind) row = i;
    }
    SendMessageW(combo, CB_SETCURSEL, WPARAM(row), 0);
    take_list(g_current_kind);
    fill(page);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  switch (id) {
    case kKindCombo:
      if (code == CBN_SELCHANGE) {
        const LRESULT row = SendDlgItemMessageW(page, kKindCombo, CB_GETCURSEL, 0, 0);
        if (row >= 0 && row < 3) {
          // Nothing is stored on a switch, because each change to a list was stored when it was
          // made. The kind is set before fill, which reads it to decide on the Add button.
          g_current_kind = kKinds[row].kind;
          take_list(g_current_kind);
          fill(page);
        }
      }
      return TRUE;
    case kList:
      if (code == LBN_SELCHANGE) selection_changed(page);
      return TRUE;
    case kAdd:
      if (code == BN_CLICKED) add(page);
      return TRUE;
    case kEdit:
      if (code == BN_CLICKED) edit(page);
      return TRUE;
    case kRemove:
      if (code == BN_CLICKED) {
        if (_OV3_SEARCH_PATH* node = selected(page)) {
          unlink_and_free(node);
          store_list();
          fill(page);
        }
      }
      return TRUE;
    case kUp:
    case kDown:
      if (code == BN_CLICKED) move(page, id == kUp);
      return TRUE;
  }
  return FALSE;
}

// ---- General page ---------------------------------------------------------------------------------

INT_PTR CALLBACK general_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kGeneralHelp)) return TRUE;
  if (toggle_msg_handler(page, message, wparam, lparam, kWarningBox, &g.warning, 1)) return TRUE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, ov4::string_table());
    return TRUE;
  }
  return FALSE;
}

// ---- Path-edit dialog -----------------------------------------------------------------------------

INT_PTR CALLBACK path_edit_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ov_center_window(dialog);
    ov_init_window_text(dialog, ov4::string_table());
    // Leaves room for the terminator in g.buffer: 255 + 1 = 256.
    SendDlgItemMessageW(dialog, kPathEdit, EM_LIMITTEXT, kPathChars - 1, 0);
    SetDlgItemTextW(dialog, kPathEdit, g.buffer);
    return TRUE;
  }
  // The trailing backslash goes when the text is taken, not while it is typed: a folder is typed
  // through its backslashes.
  auto take = [dialog] {
    GetDlgItemTextW(dialog, kPathEdit, g.buffer, kPathChars);
    drop_trailing_backslash(g.buffer);
    SetDlgItemTextW(dialog, kPathEdit, g.buffer);
  };
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  // This changes g.buffer even if the user then cancels, so a caller has to test the dialog's
  // result before using the text.
  if (id == kPathEdit && HIWORD(wparam) == EN_KILLFOCUS) {
    take();
    return TRUE;
  }
  if (id == IDOK || id == IDCANCEL) {
    // Enter can press OK while the edit box keeps the focus, so the text is taken here as well.
    if (id == IDOK) take();
    EndDialog(dialog, id);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int ac_edit_path_dialog(HWND parent) {
  return int(DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kEditTemplate), parent, path_edit_proc, 0));
}

int ac_search_paths_dialog(HWND parent) {
  g = SheetState{};
  ov_get_search_path(&g.lists[OV_SEARCH_PATH_SEARCH]);
  ov_get_search_path_ex(&g.lists[OV_SEARCH_PATH_LIBRARY], OV_SEARCH_PATH_LIBRARY);
  ov_get_search_path_ex(&g.lists[OV_SEARCH_PATH_OUTPUT], OV_SEARCH_PATH_OUTPUT);
  load_switch();
  // The pages hold the address of this variable, not its value; it is set again at each opening.
  static HINSTANCE resources;
  resources = ov4::resource_module();
  const _OV3_PROP_PAGE pages[2] = {
      {u"^^4502Paths ", paths_page, &resources, kPathsTemplate, 0},
      {u"^^4510General ", general_page, &resources, kGeneralTemplate, 0},
  };
  const INT_PTR result = ov_PropertySheetEx(pages, 2, parent, ac_text(kSheetTitle), PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW,
                                            0, ov4::string_table());
  if (result > 0) {
    ov_save_search_path(g.lists[OV_SEARCH_PATH_SEARCH]);
    ov_save_search_path_ex(g.lists[OV_SEARCH_PATH_LIBRARY], OV_SEARCH_PATH_LIBRARY);
    ov_save_search_path_ex(g.lists[OV_SEARCH_PATH_OUTPUT], OV_SEARCH_PATH_OUTPUT);
    // The switch lives with the machine's settings, which the user may not be allowed to change:
    // the user is told rather than left believing it was kept.
    if (!save_switch()) MessageBoxW(parent, ac_text(kNotSavedText), ac_text(kNotSavedCaption), MB_OK | MB_ICONEXCLAMATION);
  }
  // The lists are released after confirm and cancel alike, and g is then reset so that no freed
  // head remains in it.
  for (int kind = 1; kind <= 3; ++kind) ov_free_search_path(g.lists[kind]);
  g = SheetState{};
  return int(result);
}

int ac_search_path_kind(void) { return g_current_kind; }

// Reads the stored text as a decimal number: "0" gives 0, "12x" gives 12, and text without a
// leading number gives 1, the warning on.
unsigned ov4::search_switch_value(const BYTE* bytes, size_t size) {
  WCHAR text[257] = {};
  // At most 512 bytes fill 256 of the 257 zeroed characters, so the text ends in a zero even if
  // the registry data does not.
  if (bytes && size) std::memcpy(text, bytes, std::min<size_t>(size, 512));
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  const bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  if (*p < u'0' || *p > u'9') return 1;
  long long value = 0;
  // The bound on value ends the loop before a long row of digits could overflow the 64-bit sum.
  for (; *p >= u'0' && *p <= u'9' && value < 0x7FFFFFFF; ++p) value = value * 10 + (*p - u'0');
  return unsigned(int(negative ? -value : value));
}

void ov4::install_search_paths_dialog(HostParts& parts) {
  parts.search_paths_dialog = [](HWND window) { ac_search_paths_dialog(window); };
}

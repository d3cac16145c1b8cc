// The lighting library dialog: every lighting library in the split view, and up to eight preview
// slots holding the luminaires chosen lately, each drawn from its metafile picture. Libraries,
// folders and records are made, copied by dragging, renamed in place, deleted and packed. The
// browser's state and the slots live for the process.
#include "ov3/dialog_items.h"
#include "ov3/lighting_library.h"

#include <string>
#include <vector>

#include "core/core_state.h"
#include "dialogs/library_dialogs.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"
#include "ov3/control_handlers.h"
#include "ov3/document.h"
#include "ov3/library_browser.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/material_browser.h"
#include "ov3/memory.h"
#include "ov3/save_dialogs.h"
#include "ov3/search_paths.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <win32/commctrl.h>
#include <win32/commdlg.h>
#include <win32/text.h>

namespace {

// Slots the dialog shows with its full template. It also sizes the slot array, so every loop
// bounded by the current count stays inside it.
constexpr int kMaxSlots = 8;
// Slots shown by the small template, used when the screen is too low for the full one. Slots past
// this count keep their records but are neither drawn nor clickable.
constexpr int kShortSlots = 3;
constexpr int kHelpTopic = 2000;

// One preview button's content. The slot owns the record and its distribution; key and library
// together identify where the record came from and are what slot_for compares to find a record
// already shown.
struct Slot {
  bool used = false;
  _OV3_LUMINAIRE* record = nullptr;
  WCHAR key[OV3_LIB_KEY_CHARS] = {};
  WCHAR library[OV3_LIB_NAME_CHARS] = {};
};

struct Library {
  _OV3_LIB_BROWSER state{};
  Slot slots[kMaxSlots];
  int current = 0;
  // Set at each opening of the dialog to the number of slots its template has; the slot index
  // arithmetic wraps at this number, not at the array size.
  int count = kMaxSlots;
  bool first_choice = true;  // the first record chosen in the process goes to the current slot
  bool choosing = false;     // a selection the dialog makes itself
};
Library g;

// Done once per process, recognised by the extension still being null, so later openings keep the
// browser's place.
void set_up_state() {
  _OV3_LIB_BROWSER& s = g.state;
  s.extension = u".llib";
  s.tree_id = IDC_OV_LIB_TREE;
  s.path_id = IDC_OV_LIGHTLIB_PATH;
  s.list_id = IDC_OV_LIGHTLIB_LIST;
}

// The distribution is freed separately and first, since freeing the luminaire leaves it alone and
// the pointer to it would be lost. The used flag, key and library stay as they are, so a caller
// has to refill the slot or reset it.
void release(Slot& slot) {
  if (slot.record) {
    ov_free_goniometry(slot.record->distribution);
    ov_free_luminaire(slot.record);
  }
  slot.record = nullptr;
}

// The state with nothing selected: making a new light is possible, while everything that needs a
// record or a folder is disabled until tree_selected or list_selected enables it.
void reset_menus(HWND dialog) {
  for (UINT id : {UINT(IDM_OV_LIGHT_EDIT), UINT(IDM_OV_LIGHT_DELETE), UINT(IDM_OV_DELETE_FOLDER), UINT(IDM_OV_NEW_FOLDER)})
    ov_items::enable_menu(dialog, id, false);
  ov_items::enable_menu(dialog, IDM_OV_LIGHT_NEW, true);
}

void repaint_slot(HWND dialog, int slot) {
  InvalidateRect(GetDlgItem(dialog, IDC_OV_LIGHTLIB_SLOT_FIRST + slot), nullptr, FALSE);
}

// The slot a record chosen in the list goes to: the one holding it already, else the first free one
// after the current slot, else the one after the current slot.
int slot_for(const WCHAR* key, const WCHAR* library) {
  if (g.first_choice) {
    g.first_choice = false;
    return g.current;
  }
  for (int i = 0; i < g.count; ++i) {
    const Slot& s = g.slots[i];
    if (s.used && s.record && u16cmp(s.key, key) == 0 && u16cmp(s.library, library) == 0) return i;
  }
  // Counting up to and including the slot count makes the current slot the last one tried, so it
  // is taken if it is the sole free one.
  for (int step = 1; step <= g.count; ++step) {
    const int i = (g.current + step) % g.count;
    if (!g.slots[i].used) return i;
  }
  return (g.current + 1) % g.count;
}

// ---- Browser callbacks ------------------------------------------------------------------------------
int tree_selected(HWND dialog, HWND, HTREEITEM, _OV3_LIB_FOLDER* node) {
  const bool root = node && (node->flags & OV3_LIB_FOLDER_ROOT);
  ov_items::enable_menu(dialog, IDM_OV_DELETE_LIBRARY, root);
  ov_items::enable_menu(dialog, IDM_OV_PACK_LIBRARY, root);
  ov_items::enable_menu(dialog, IDM_OV_LIGHT_EDIT, false);
  ov_items::enable_menu(dialog, IDM_OV_LIGHT_DELETE, false);
  ov_items::enable_menu(dialog, IDM_OV_DELETE_FOLDER, node && !root);
  ov_items::enable_menu(dialog, IDM_OV_NEW_FOLDER, true);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  return 1;
}

// Exactly one selected record is loaded into a slot; several can only be deleted together, and
// none leaves both record commands disabled. A return of 0 means the record could not be loaded,
// and in that case the slots are unchanged.
int list_selected(HWND dialog, HWND, _OV3_LIB_ITEM*, int count, int programmatic) {
  if (count != 1) {
    ov_items::enable_menu(dialog, IDM_OV_LIGHT_EDIT, false);
    ov_items::enable_menu(dialog, IDM_OV_LIGHT_DELETE, count >= 2);
    return 1;
  }
  ov_items::enable_menu(dialog, IDM_OV_LIGHT_EDIT, true);
  ov_items::enable_menu(dialog, IDM_OV_LIGHT_DELETE, true);
  // Selections made by code stop here. Without this, slot_clicked highlighting its record in the
  // list would read that record again and could move it to another slot.
  if (programmatic || g.choosing) return 1;
  _OV3_LIB_BROWSER& s = g.state;
  if (!s.current_library || !ov_libsplit_get_key(&s)) return 0;
  HANDLE file = ov_lightfile_open(s.current_library->path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Read completely before any slot is touched, so that a missing or unreadable record leaves the
  // previous preview in place. From here on the record belongs to the slot.
  _OV3_LUMINAIRE* record = ov_lightfile_read_record(file, s.key);
  CloseHandle(file);
  if (!record) return 0;
  const int previous = g.current;
  const int i = slot_for(s.key, s.library_name);
  Slot& slot = g.slots[i];
  // The target may be the slot that already shows this record; the old copy is then replaced by
  // the one just read.
  release(slot);
  slot.used = true;
  slot.record = record;
  lstrcpynW(slot.key, s.key, OV3_LIB_KEY_CHARS);
  lstrcpynW(slot.library, s.library_name, OV3_LIB_NAME_CHARS);
  g.current = i;
  // Both buttons are repainted because the sunken edge moves from the previous slot to the new
  // one.
  repaint_slot(dialog, previous);
  repaint_slot(dialog, i);
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
  return 1;
}

// Adapts the translation call to the copy callback's argument order, where each key follows its
// own file handle.
DWORD copy_light(HANDLE from, const WCHAR* key, HANDLE to, const WCHAR* to_key) {
  return DWORD(ov_translate_light_record(from, to, key, to_key));
}

// What the shared library functions need to treat lights: the record kind, how to open a file, how
// to copy a record, and the message texts. Renaming, dropping and deleting all pass this same
// table.
const OvRecordKind kLights{OV_LIB_LIGHTS, ov_lightfile_open, copy_light, IDS_OV_LIGHT_DELETE_RECORD,
                           IDS_OV_LIGHT_DELETE_RECORDS, IDS_OV_LIGHT_DELETE_CAPTION, IDS_OV_DELETE_FOLDER_TEXT,
                           IDS_OV_DELETE_LIBRARY_TEXT};

// Renamed in place: refused when the library holds the new key already, cannot be opened, or no
// record is current. The record is written under its new key before the old one goes, so a failed
// write keeps it; the current slot follows the new key.
int record_renamed(HWND, _OV3_LIB_BROWSER* state, _OV3_LIB_ITEM* item, const WCHAR* name) {
  Slot& slot = g.slots[g.current];
  if (!slot.used || !slot.record) return 0;
  std::u16string new_key, library;
  if (!ov_lib_rename_record(state, item, name, kLights, nullptr, &new_key, &library)) return 0;
  lstrcpynW(slot.key, new_key.c_str(), OV3_LIB_KEY_CHARS);
  lstrcpynW(slot.library, library.c_str(), OV3_LIB_NAME_CHARS);
  return 1;
}

// Records dragged onto a folder of the tree are copied into it. Asked about a record the folder
// holds: 1 replaces it, 2 replaces it and every later one without asking, 0 skips it.
int records_dropped(HWND dialog, _OV3_LIB_BROWSER* state) { return ov_lib_drop_records(dialog, state, kLights, 0); }

// ---- The luminaire definition editor ----------------------------------------------------------------------
constexpr int kEditorHelpTopic = 2100;
constexpr int kModelTitle = 3307, kModelFilter = 3308, kPictureTitle = 3309, kPictureFilter = 3310;
constexpr int kNoMaterial = 3824;
constexpr int kTextChars = 260;  // the model and picture names, terminator included

// State of the running editor, kept outside the dialog procedure. The record has to be set before
// the dialog opens, as the procedure uses it from its first message on.
struct Editor {
  _OV3_LUMINAIRE* record = nullptr;  // the edit record
  WCHAR model_extension[32] = {};
  WCHAR model_folder[MAX_PATH] = {};    // where the browse buttons start; remembered between runs
  WCHAR picture_folder[MAX_PATH] = {};
};
Editor g_editor;
// Nonzero makes the editor's OK save the definition before closing; zero makes it close at once
// with result 1.
int g_interactive_save = 1;

// The document's model-to-core scale: the size factor a new definition starts with.
float document_scale() {
  const _OV3_DOCUMENT* document = ov_host_get_current_doc();
  return document && document->scale > 0 ? float(document->scale) : 1.0f;
}

// The buffer has room for the given number of characters whatever the text's length. A null text
// gives an empty string, a longer one is cut to fit with its terminator, and null comes back only
// when the allocation fails.
WCHAR* copy_text(const WCHAR* text, int chars) {
  WCHAR* copy = static_cast<WCHAR*>(ov_calloc(chars, int(sizeof(WCHAR))));
  if (copy && text) lstrcpynW(copy, text, chars);
  return copy;
}

// The old text is freed before the new one is copied, so the replacement must not point into the
// text being replaced.
void replace_text(WCHAR*& text, const WCHAR* with, int chars) {
  ov_free(text);
  text = copy_text(with, chars);
}

// A copy with texts of its own; the distribution is shared, as a luminaire never frees it.
_OV3_LUMINAIRE* copy_luminaire(const _OV3_LUMINAIRE* from) {
  auto* copy = static_cast<_OV3_LUMINAIRE*>(ov_calloc(1, int(sizeof(_OV3_LUMINAIRE))));
  if (!copy) return nullptr;
  *copy = *from;
  // The struct assignment left these four pointing at the source's texts. Each gets its own buffer
  // so that either luminaire can be freed or edited without affecting the other. The key and
  // library pointers remain shared.
  copy->model = copy_text(from->model, kTextChars);
  copy->image = copy_text(from->image, kTextChars);
  copy->material = copy_text(from->material, 512);
  copy->material_library = copy_text(from->material_library, kTextChars);
  return copy;
}

// Shows the library and material joined by a backslash, or a message when the material is null or
// empty. The buffer covers the longest library and material names plus the separator.
void show_editor_material(HWND dialog) {
  const _OV3_LUMINAIRE* r = g_editor.record;
  if (!r->material || !r->material[0]) {
    SetDlgItemTextW(dialog, 1380, ov_get_message(nullptr, kNoMaterial));
    return;
  }
  WCHAR text[kTextChars + 512 + 2];
  u16snprintf(text, int(std::size(text)), u"%s\\%s", r->material_library ? r->material_library : u"", r->material);
  SetDlgItemTextW(dialog, 1380, text);
}

// A file chosen in the open dialog: its base name (no folder, no extension) goes into the text
// and its folder is remembered.
void browse_file(HWND dialog, int title, int filter_text, const std::u16string& pattern, const WCHAR* default_extension,
                 WCHAR* folder, WCHAR*& text, int text_id) {
  // The open dialog expects label and pattern each ended by a null and the list ended by one more.
  // The nulls are appended as single characters because a string literal would stop at the first.
  std::u16string filter = ov_get_message(nullptr, filter_text);
  filter += u'\0';
  filter += pattern;
  filter += u'\0';
  filter += u'\0';
  WCHAR path[MAX_PATH] = {};
  OPENFILENAMEW dialog_data{};
  dialog_data.lStructSize = sizeof dialog_data;
  dialog_data.hwndOwner = dialog;
  dialog_data.lpstrFilter = filter.c_str();
  dialog_data.lpstrFile = path;
  dialog_data.nMaxFile = MAX_PATH;
  dialog_data.lpstrInitialDir = folder;
  dialog_data.lpstrTitle = ov_get_message(nullptr, title);
  dialog_data.lpstrDefExt = default_extension;
  dialog_data.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // A cancelled dialog leaves the folder, the text and the control as they were.
  if (!ov_GetOpenFileName(&dialog_data)) return;
  const std::u16string chosen = path;
  const size_t slash = chosen.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? chosen : chosen.substr(slash + 1);
  const size_t dot = name.find_last_of(u'.');
  // Only the last extension is cut, and a name that merely starts with a dot stays whole. Choosing
  // "D:\art\spot.a.emf" stores the text "spot.a" and the folder "D:\art\", trailing backslash
  // included.
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  if (slash != std::u16string::npos) lstrcpynW(folder, chosen.substr(0, slash + 1).c_str(), MAX_PATH);
  replace_text(text, name.c_str(), kTextChars);
  SetDlgItemTextW(dialog, text_id, text);
}

// Edits the record directly as the controls change; nothing is collected at OK. Undoing on Cancel
// is therefore left to the backup run_editor holds.
INT_PTR CALLBACK editor_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_LUMINAIRE* r = g_editor.record;
  if (message == WM_INITDIALOG) {
    ov_center_window(dialog);
    ov_init_window_text(dialog, nullptr);
    SetDlgItemTextW(dialog, 1509, r->model ? r->model : u"");
    SetDlgItemTextW(dialog, 1510, r->image ? r->image : u"");
    show_editor_material(dialog);
  }
  // WM_INITDIALOG passes through the number and toggle handlers as well, which is why its TRUE is
  // returned only after them.
  int size[2] = {1156, 1155};
  if (float_msg_handler_ex(dialog, message, wparam, lparam, size, &r->scale, 0.000001, 1e12, 0.001, 5)) return TRUE;
  auto* flags = reinterpret_cast<unsigned*>(&r->flags);
  if (toggle_msg_handler(dialog, message, wparam, lparam, 1507, flags, OV3_LUMINAIRE_UPSIDE_DOWN)) return TRUE;
  if (toggle_msg_handler(dialog, message, wparam, lparam, 1097, flags, OV3_LUMINAIRE_AIMED)) return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || HIWORD(wparam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wparam)) {
    case 1508:
      browse_file(dialog, kModelTitle, kModelFilter, std::u16string(u"*.") + g_editor.model_extension, nullptr,
                  g_editor.model_folder, r->model, 1509);
      return TRUE;
    case 1511:
      browse_file(dialog, kPictureTitle, kPictureFilter, u"*.emf", u"emf", g_editor.picture_folder, r->image, 1510);
      return TRUE;
    case 1513: {
      WCHAR name[512], library[OV3_LIB_NAME_CHARS];
      lstrcpynW(name, r->material ? r->material : u"", 512);
      lstrcpynW(library, r->material_library ? r->material_library : u"", kTextChars);
      // The browser works on local copies, so the record changes only after a confirmed choice
      // with a nonempty material name. Name and library are then replaced together.
      if (ov_browse_material(dialog, name, library) && name[0]) {
        replace_text(r->material, name, 512);
        replace_text(r->material_library, library, kTextChars);
        show_editor_material(dialog);
      }
      return TRUE;
    }
    case IDOK: {
      int result = 1;
      // Saved first when asked to; a save that did not happen keeps the editor open.
      if (g_interactive_save && !(result = ov_ui_save_light(dialog, r))) return TRUE;
      EndDialog(dialog, result);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_OV_HELP_BUTTON: ov_help(kEditorHelpTopic); return TRUE;
    default: return FALSE;
  }
}

// The editor on *record with a backup taken first: after OK the edited record stays, after Cancel
// the backup takes its place and the edited one goes. The save dialog's place is the library's
// file found by the library search, under key.
int run_editor(HWND parent, _OV3_LUMINAIRE** record, const WCHAR* library, const WCHAR* key) {
  _OV3_LUMINAIRE* backup = copy_luminaire(*record);
  if (!backup) return 0;
  // Put back after the dialog closes, so an editor already running around this call gets its own
  // record again.
  _OV3_LUMINAIRE* previous = g_editor.record;
  g_editor.record = *record;
  _OV3_LIB_BROWSER* save = ov_light_save_state();
  lstrcpynW(save->library_name, library ? library : u"", OV3_LIB_NAME_CHARS);
  lstrcpynW(save->key, key ? key : u"", OV3_LIB_KEY_CHARS);
  WCHAR path[MAX_PATH] = {};
  // Without a library name, or when the search finds no file, the save dialog starts with an empty
  // path.
  if (!library || !library[0] || !ov_libfile_search_ex(library, u".llib", ov_libfile_take_first, path, 1)) path[0] = 0;
  lstrcpynW(save->library_path, path, OV3_LIB_PATH_CHARS);
  g_editor.model_extension[0] = 0;
  ov_host_get_model_extension(g_editor.model_extension);
  // Set only while still empty, so a folder picked with a browse button remains the starting point
  // at the next opening.
  if (!g_editor.model_folder[0]) u16snprintf(g_editor.model_folder, MAX_PATH, u"%slights\\", ov_support_dir);
  if (!g_editor.picture_folder[0]) u16snprintf(g_editor.picture_folder, MAX_PATH, u"%slights\\", ov_support_dir);
  const INT_PTR result = ov_DialogBoxParam(ov_resource_module, IDD_OV_LUMINAIRE_EDITOR, parent, editor_procedure, 0);
  g_editor.record = previous;
  // Zero from Cancel and a negative result from a dialog that could not open both lead to the
  // backup being restored.
  if (result > 0) {
    ov_free_luminaire(backup);
    return int(result);
  }
  ov_free_luminaire(*record);
  *record = backup;
  return 0;
}

// The editor from the dialog: on the current slot's record (edit) or on a new one; after OK the
// record is the current slot's and the dialog takes the place it was saved to.
void edit_from_dialog(HWND dialog, bool edit) {
  Slot& slot = g.slots[g.current];
  _OV3_LUMINAIRE* record = nullptr;
  std::u16string library = u"USER", key;
  if (edit) {
    if (!slot.used || !slot.record) return;
    record = slot.record;
    library = slot.library;
    key = slot.key;
  } else {
    record = static_cast<_OV3_LUMINAIRE*>(ov_calloc(1, int(sizeof(_OV3_LUMINAIRE))));
    if (!record) return;
    record->scale = document_scale();
  }
  // The pointer as it was before editing, used below to tell whether the slot already owns the
  // record.
  _OV3_LUMINAIRE* held = record;
  const int result = run_editor(dialog, &record, library.c_str(), key.c_str());
  // Needed before the result is looked at: after Cancel the slot's old pointer has been freed.
  if (edit) slot.record = record;  // the backup after Cancel
  if (!result) {
    if (!edit) ov_free_luminaire(record);
    return;
  }
  // For a new record the slot still holds a different luminaire, which is released now. For an
  // edited one the pointers match, and releasing would free the very record being kept.
  if (slot.record != held) release(slot);
  slot.used = true;
  slot.record = record;
  const _OV3_LIB_BROWSER* save = ov_light_save_state();
  // The browser's library, key and path are filled in before ov_libsplit_init runs, which takes
  // its place from this state.
  lstrcpynW(g.state.library_name, save->library_name, OV3_LIB_NAME_CHARS);
  lstrcpynW(g.state.key, save->key, OV3_LIB_KEY_CHARS);
  lstrcpynW(g.state.library_path, save->library_path, OV3_LIB_PATH_CHARS);
  lstrcpynW(slot.key, save->key, OV3_LIB_KEY_CHARS);
  lstrcpynW(slot.library, save->library_name, OV3_LIB_NAME_CHARS);
  // The record borrows the slot's own buffers, which stay at the same address for the process. A
  // later rename that writes into them is seen through the record too.
  record->key = slot.key;
  record->library = slot.library;
  ov_libsplit_init(dialog, &g.state);
  repaint_slot(dialog, g.current);
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

// ---- Commands -----------------------------------------------------------------------------------------
void slot_clicked(HWND dialog, int i) {
  if (i < 0 || i >= g.count || !g.slots[i].used || i == g.current) return;
  const int previous = g.current;
  g.current = i;
  repaint_slot(dialog, previous);
  repaint_slot(dialog, i);
  g.choosing = true;
  _OV3_LIB_FOLDER* found = ov_libsplit_select_key(dialog, &g.state, g.slots[i].key, g.slots[i].library);
  g.choosing = false;
  // The record is not in the browser, for instance after its library was deleted, so the list must
  // not go on showing another record as chosen. Index -1 with an empty state clears selection and
  // focus on all items at once.
  if (!found) {
    g.state.current_item = nullptr;
    HWND list = GetDlgItem(dialog, IDC_OV_LIGHTLIB_LIST);
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
  }
}

void delete_records(HWND dialog) { ov_lib_delete_records(dialog, &g.state, kLights, reset_menus); }

void delete_folder(HWND dialog) {
  _OV3_LIB_FOLDER* folder = g.state.current_folder;
  // The library root is refused here as well, since removing it is delete_library's work and asks
  // a different question.
  if (!folder || !folder->flags || (folder->flags & OV3_LIB_FOLDER_ROOT) || !g.state.current_library) return;
  if (ov_MessageBox(dialog, ov_get_message(nullptr, IDS_OV_DELETE_FOLDER_TEXT),
                    ov_get_message(nullptr, IDS_OV_DELETE_FOLDER_CAPTION), MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
  if (!ov_lib_folder_key(folder, key, library, 0)) return;
  ov_libfile_delete_folder(g.state.current_library->path, key);
  // The key is cleared before the browser is built again, so it does not look for a place inside
  // what was just deleted. The slots keep their own copies of records and are not affected.
  g.state.key[0] = 0;
  ov_libsplit_init(dialog, &g.state);
  reset_menus(dialog);
}

void delete_library(HWND dialog) {
  if (!g.state.current_library || !g.state.current_folder || !(g.state.current_folder->flags & OV3_LIB_FOLDER_ROOT))
    return;
  if (ov_MessageBox(dialog, ov_get_message(nullptr, IDS_OV_DELETE_LIBRARY_TEXT),
                    ov_get_message(nullptr, IDS_OV_DELETE_LIBRARY_CAPTION), MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  ov_DeleteFile(g.state.current_library->path);
  g.state.key[0] = 0;
  ov_libsplit_init(dialog, &g.state);
  reset_menus(dialog);
}

void prepare_record_menu(HMENU popup) {
  const UINT one = g.state.selected == 1 ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(popup, IDM_OV_LIGHT_EDIT, MF_BYCOMMAND | one);
  EnableMenuItem(popup, IDM_OV_LIGHT_DELETE, MF_BYCOMMAND | one);
}

// A new folder needs some current folder, root included; deleting needs one that is not the root.
void prepare_folder_menu(HMENU popup) {
  _OV3_LIB_FOLDER* f = g.state.current_folder;
  const bool root = f && (f->flags & OV3_LIB_FOLDER_ROOT);
  EnableMenuItem(popup, IDM_OV_DELETE_FOLDER, MF_BYCOMMAND | (f && !root ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, IDM_OV_NEW_FOLDER, MF_BYCOMMAND | (f ? MF_ENABLED : MF_GRAYED));
}

// The slot's picture, "lights\<second text>.emf" of the support folder, played keeping its aspect
// ratio inside the button; the edge sunken for the current slot.
void draw_slot(const DRAWITEMSTRUCT* item) {
  const int i = int(item->CtlID) - IDC_OV_LIGHTLIB_SLOT_FIRST;
  if (i < 0 || i >= g.count) return;
  const Slot& slot = g.slots[i];
  RECT r = item->rcItem;
  HENHMETAFILE picture = nullptr;
  if (slot.used && slot.record && slot.record->image && slot.record->image[0]) {
    WCHAR name[MAX_PATH], path[MAX_PATH];
    u16snprintf(name, MAX_PATH, u"lights\\%s.emf", slot.record->image);
    // A picture not found by the search is tried in the support folder. If it cannot be loaded
    // from there either, the button shows just its face and edge.
    if (!ov_findfile(nullptr, name, path)) u16snprintf(path, MAX_PATH, u"%s%s", ov_support_dir, name);
    picture = ov_GetEnhMetaFile(path);
  }
  FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (picture) {
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(picture, sizeof header, &header);
    // The bounds of a metafile include their right and bottom edges, hence the added 1.
    const int pw = header.rclBounds.right - header.rclBounds.left + 1;
    const int ph = header.rclBounds.bottom - header.rclBounds.top + 1;
    const RECT inside{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    const int bw = inside.right - inside.left, bh = inside.bottom - inside.top;
    if (pw > 0 && ph > 0 && bw > 0 && bh > 0) {
      // Fits the width first, then the height if that overflows. In a 94 by 74 area a 200 by 100
      // picture becomes 94 by 47, placed 13 below the top; a 100 by 100 one would be 94 high, so
      // it becomes 74 by 74, placed 10 from the left.
      int vw = bw, vh = int(double(bw) * ph / pw);
      if (vh > bh) {
        vh = bh;
        vw = int(double(bh) * pw / ph);
      }
      // The mapping set for the picture has to be undone before DrawEdge, whose rectangle is in
      // the button's own coordinates.
      const int saved = SaveDC(item->hDC);
      SetMapMode(item->hDC, MM_ANISOTROPIC);
      SetWindowOrgEx(item->hDC, header.rclBounds.left, header.rclBounds.top, nullptr);
      SetWindowExtEx(item->hDC, pw, ph, nullptr);
      SetViewportOrgEx(item->hDC, inside.left + (bw - vw) / 2, inside.top + (bh - vh) / 2, nullptr);
      SetViewportExtEx(item->hDC, vw, vh, nullptr);
      RECT bounds{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right, header.rclBounds.bottom};
      PlayEnhMetaFile(item->hDC, picture, &bounds);
      RestoreDC(item->hDC, saved);
    }
    DeleteEnhMetaFile(picture);
  }
  DrawEdge(item->hDC, &r, i == g.current ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void context_menu(HWND dialog, HWND on, LPARAM at) {
  if (on == GetDlgItem(dialog, IDC_OV_LIGHTLIB_LIST)) ov_lib_show_menu(dialog, IDM_OV_LIGHTLIB_RECORD, at, prepare_record_menu);
  else if (on == GetDlgItem(dialog, IDC_OV_LIB_TREE)) ov_lib_show_menu(dialog, IDM_OV_LIGHTLIB_FOLDER, at, prepare_folder_menu);
}

INT_PTR CALLBACK library_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ov_center_window(dialog);
    ov_init_window_text(dialog, nullptr);
    // Done before the browser starts, so that menu states set by its selection callbacks while it
    // fills are not overwritten.
    reset_menus(dialog);
    ov_libsplit_message_handler(dialog, message, wparam, lparam, &g.state);
    // Comes last because tree_selected disables OK. A slot filled in an earlier opening can thus
    // be accepted again right away.
    EnableWindow(GetDlgItem(dialog, IDOK), g.slots[g.current].used);
    return TRUE;
  }
  // The browser sees each later message first; what it handles does not reach the switch.
  if (ov_libsplit_message_handler(dialog, message, wparam, lparam, &g.state)) return TRUE;
  switch (message) {
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      if (int(item->CtlID) < IDC_OV_LIGHTLIB_SLOT_FIRST || int(item->CtlID) >= IDC_OV_LIGHTLIB_SLOT_FIRST + g.count)
        return FALSE;
      draw_slot(item);
      return TRUE;
    }
    case WM_CONTEXTMENU: context_menu(dialog, reinterpret_cast<HWND>(wparam), lparam); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id >= IDC_OV_LIGHTLIB_SLOT_FIRST && id < IDC_OV_LIGHTLIB_SLOT_FIRST + g.count) {
        slot_clicked(dialog, id - IDC_OV_LIGHTLIB_SLOT_FIRST);
        return TRUE;
      }
      switch (id) {
        case IDOK:
          if (code) return TRUE;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
        case 3: EndDialog(dialog, 0); return TRUE;
        case IDC_OV_HELP_BUTTON: ov_help(kHelpTopic); return TRUE;
        case IDM_OV_NEW_LIBRARY: ov_lib_new_library(dialog, &g.state, OV_LIB_LIGHTS); return TRUE;
        case IDM_OV_LIGHT_NEW: edit_from_dialog(dialog, false); return TRUE;
        case IDM_OV_LIGHT_EDIT: edit_from_dialog(dialog, true); return TRUE;
        case IDM_OV_LIGHT_DELETE: delete_records(dialog); return TRUE;
        case IDM_OV_NEW_FOLDER: ov_lib_new_folder(dialog, &g.state, OV_LIB_LIGHTS); return TRUE;
        case IDM_OV_DELETE_FOLDER: delete_folder(dialog); return TRUE;
        case IDM_OV_DELETE_LIBRARY: delete_library(dialog); return TRUE;
        case IDM_OV_PACK_LIBRARY:
          if (g.state.current_library) ov_pack_lightlib(dialog, g.state.current_library->path);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

// Returns the current slot's luminaire, or null after Cancel or when it names no model. The slot
// remains the owner, so the caller must not free it, and the pointer holds only until that slot is
// refilled, edited or released.
OV3_API _OV3_LUMINAIRE* ov_lighting_library(int, int, HWND parent) {
  if (!g.state.extension) set_up_state();
  g.state.on_tree_select = tree_selected;
  g.state.on_list_select = list_selected;
  g.state.on_rename = record_renamed;
  g.state.on_drop = records_dropped;
  const int button = ov_host.host_get_button_height ? ov_host.host_get_button_height() : 0;
  // Scales a height of 550 by the host's button height over 26. A height of 40 gives 846, which
  // picks the small dialog on a 768 line screen and the full one on 1080 lines. Without a host
  // callback the full dialog is used.
  const bool short_screen = button > 0 && button * 550 / 26 > GetSystemMetrics(SM_CYSCREEN);
  g.count = short_screen ? kShortSlots : kMaxSlots;
  // A slot chosen in the full dialog may not exist in the small one.
  if (g.current >= g.count) g.current = 0;
  const INT_PTR result = ov_DialogBoxParam(ov_resource_module, short_screen ? IDD_OV_LIGHTLIB_SMALL : IDD_OV_LIGHTLIB,
                                           parent, library_procedure, 0);
  if (result != 1) return nullptr;
  Slot& slot = g.slots[g.current];
  if (!slot.used || !slot.record || !slot.record->model || !slot.record->model[0]) return nullptr;
  slot.record->key = slot.key;
  slot.record->library = slot.library;
  return slot.record;
}

// The texts are copied without a length limit, so the caller's buffers must hold OV3_LIB_KEY_CHARS
// and OV3_LIB_NAME_CHARS characters. After Cancel they are not written.
OV3_API int ov_luminaire_library(WCHAR* key, WCHAR* library, HWND parent) {
  _OV3_LUMINAIRE* chosen = ov_lighting_library(0, 0, parent);
  if (!chosen) return 0;
  u16cpy(key, chosen->key);
  u16cpy(library, chosen->library);
  return 1;
}

// Goes over the whole slot array, not just the slots last shown. Luminaires returned earlier by
// ov_lighting_library become invalid. The browser's folder, library and item pointers are cleared
// along with the tree; the dialog can be opened again afterwards.
OV3_API int ov_term_lighting_library(void) {
  for (Slot& slot : g.slots) {
    release(slot);
    slot = Slot{};
  }
  g.current = 0;
  g.first_choice = true;
  _OV3_LIB_BROWSER& s = g.state;
  ov_libtree_free(s.libraries);
  s.libraries = nullptr;
  s.current_library = nullptr;
  s.current_folder = nullptr;
  s.current_item = nullptr;
  return 1;
}

OV3_API int ov_edit_luminaire_def(HWND parent, _OV3_LUMINAIRE** record, WCHAR* library, WCHAR* key) {
  if (!record || !*record) return 0;
  // A definition without a size takes the document's scale; one with a size keeps it.
  if (!((*record)->scale > 1e-10f)) (*record)->scale = document_scale();
  const int result = run_editor(parent, record, library, key);
  if (result) {
    // Where the interactive save put it.
    const _OV3_LIB_BROWSER* save = ov_light_save_state();
    // Either pointer may be null. Otherwise up to MAX_PATH characters go to the library and
    // OV3_LIB_KEY_CHARS to the key, terminators included. After Cancel both keep what the caller
    // passed.
    if (library) lstrcpynW(library, save->library_name, MAX_PATH);
    if (key) lstrcpynW(key, save->key, OV3_LIB_KEY_CHARS);
  }
  return result;
}

// Applies to the editor opened from the library dialog as well as to ov_edit_luminaire_def, and
// stays in force until the next call.
OV3_API int ov_set_lightlib_interactive_save(int flag) {
  g_interactive_save = flag;
  return 1;
}

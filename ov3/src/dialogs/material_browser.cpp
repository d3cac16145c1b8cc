// The material library browser: the libraries in the split view, the selected material rendered
// large, and a row of kept slots in which the user holds materials to compare. Materials are
// created and edited (through the material editor), copied by dragging, renamed, deleted; folders
// and libraries are made and deleted, and a library packed. The browser's state, its slots and its
// materials live from the first opening to the core's shut-down.
#include "ov3/dialog_items.h"
#include "ov3/material_browser.h"

#include <string>
#include <vector>

#include "core/core_state.h"
#include "dialogs/library_dialogs.h"
#include "dialogs/resource_ids.h"
#include "image/temp_bitmaps.h"
#include "ov3/bitmap.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/material.h"
#include "ov3/material_editor.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/preview_instance.h"
#include "ov3/previewer.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

namespace {

// Sizes the slot array whichever template opens. Loops over the open dialog go to g_slot_count
// instead, while the shut-down goes through the whole array.
constexpr int kMaxSlots = 12;
constexpr int kTempBitmapLimit = 10;   // more read while browsing: they are let go

// Kept between openings: it holds the key and library the view starts from, and on OK it carries
// the chosen names back to ov_material_library.
_OV3_LIB_BROWSER g_state;
_OV3_LIB_BROWSER g_save_state;  // the material editor's save
// Owned here and replaced under g_kept's lock. The selection slot holds a separate copy, so each
// of the two is freed on its own.
_OV3_MATERIAL* g_current = nullptr;  // the one selected record, as read
_OV3_PREVIEW_INSTANCE g_selection;   // one slot on 1051: a copy of the current material
_OV3_PREVIEW_SLOT g_selection_slot[1];
_OV3_PREVIEW_INSTANCE g_kept;        // the kept slots on 1039..1050
_OV3_PREVIEW_SLOT g_kept_slots[kMaxSlots];
bool g_set_up = false;
int g_slot_count = kMaxSlots;  // slots the open template shows
int g_command_slot = -1;       // the kept slot a menu or double click names
int g_flat_copy = 0;
HWND g_dialog = nullptr;
OV3_MATERIAL_BROWSER_FN g_installed = nullptr;

void lock(_OV3_PREVIEW_INSTANCE& inst) { ov_preview_lock(&inst); }
void unlock(_OV3_PREVIEW_INSTANCE& inst) { ov_preview_unlock(&inst); }

// Frees a material as the instance's materials are freed (with bitmap caching off when the instance
// loads without it). The caller holds the instance's lock when the material is shown.
void free_as(const _OV3_PREVIEW_INSTANCE& inst, _OV3_MATERIAL* material) {
  if (!material) return;
  // The caching setting is shared with other code, so it is saved, changed only around the free
  // and then put back as it was.
  const int saved = ov_bitmap_ui_not_cached();
  if (inst.bitmaps_not_cached) ov_set_bitmap_ui_not_cached(1);
  free_material(material);
  ov_set_bitmap_ui_not_cached(saved);
}

_OV3_PREVIEW_SLOT& selection() { return g_selection_slot[0]; }
// Bit 1 of the flags says that the slot holds a material. A name is needed as well, because the
// selection can be started from a current material that has no record name yet.
bool has_selection() { return (selection().flags & 1) && selection().material_name[0]; }

void invalidate_kept(int slot) {
  // Out-of-range numbers are ignored, so callers can pass g_kept.current even when it is -1.
  if (slot >= 0 && slot < g_slot_count && g_kept_slots[slot].window) InvalidateRect(g_kept_slots[slot].window, nullptr, FALSE);
}

// Menus as they are when nothing is selected in the list.
void reset_menus(HWND dialog) {
  ov_items::enable_menu(dialog, IDM_OV_MAT_EDIT, false);
  ov_items::enable_menu(dialog, IDM_OV_MAT_DELETE, false);
  ov_items::enable_menu(dialog, IDM_OV_DELETE_FOLDER, false);
  ov_items::enable_menu(dialog, IDM_OV_NEW_FOLDER, false);
  ov_items::enable_menu(dialog, IDM_OV_MAT_NEW_FROM, true);
}

// The record a kept slot or the selection names is not found: no record is current.
void lose_record(HWND dialog) {
  // g_current is left alone, which is why a new material can still be made from it while editing
  // and deleting are turned off.
  g_state.current_item = nullptr;
  ov_items::enable_menu(dialog, IDM_OV_MAT_EDIT, false);
  ov_items::enable_menu(dialog, IDM_OV_MAT_DELETE, false);
  ov_items::enable_menu(dialog, IDM_OV_MAT_NEW_FROM, true);
  ov_listview_select_single_item(GetDlgItem(dialog, IDC_OV_MATLIB_LIST), -1);
}

bool select_in_view(HWND dialog, const WCHAR* key, const WCHAR* library) {
  // The view can report success and still leave no item current; both have to hold before the
  // record counts as found.
  if (!ov_libsplit_select_key(dialog, &g_state, key, library) || !g_state.current_item) {
    lose_record(dialog);
    return false;
  }
  return true;
}

void go_to_selection(HWND dialog) {
  const _OV3_PREVIEW_SLOT& s = selection();
  if (!has_selection()) return;
  // When the view already stands on this record, nothing is selected again.
  if (u16cmp(s.material_name, g_state.key) == 0 && u16cmp(s.library_name, g_state.library_name) == 0) return;
  select_in_view(dialog, s.material_name, s.library_name);
}

// Fills an empty kept slot with a copy of the selection.
void fill_from_selection(int slot) {
  // The slot must be empty on entry, since root is overwritten without being freed. If the copy
  // fails the flag stays clear and the slot remains empty.
  _OV3_PREVIEW_SLOT& k = g_kept_slots[slot];
  lock(g_kept);
  // root and edited share one copy, so freeing root frees both; the two pointers have to be set
  // and cleared together.
  k.root = k.edited = dupe_material(selection().root);
  if (k.root) {
    lstrcpynW(k.material_name, selection().material_name, 1024);
    lstrcpynW(k.library_name, selection().library_name, 260);
    k.flags |= 1;
  }
  unlock(g_kept);
  // Signalled after the unlock, when material, names and flag already agree.
  SetPreviewEvent(&g_kept);
}

void empty_slot(int slot) {
  if (slot < 0 || slot >= g_slot_count) return;
  _OV3_PREVIEW_SLOT& k = g_kept_slots[slot];
  // The material is freed and its pointers cleared under one lock, so a preview pass that takes
  // the lock cannot meet a freed material.
  lock(g_kept);
  free_as(g_kept, k.root);
  k.root = k.edited = nullptr;
  k.flags &= ~1u;
  k.material_name[0] = 0;
  k.library_name[0] = 0;
  if (g_kept.current == slot) g_kept.current = -1;
  unlock(g_kept);
  invalidate_kept(slot);
}

// A click on a kept slot's control, as the person's click would reach the dialog.
void click_slot(HWND dialog, int slot) {
  // Sent rather than posted, so the click has been handled when this returns. Callers that want a
  // slot filled again empty it first, as a click on a filled slot goes to its record instead.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_OV_MATLIB_SLOT_FIRST + slot, BN_CLICKED),
               reinterpret_cast<LPARAM>(g_kept_slots[slot].window));
}

// ---- Callbacks of the split view and of the kept slots --------------------------------------------

int kept_slot_changed(int slot, void*) {
  // The callback gets no window, only the slot number, so the dialog comes from g_dialog.
  HWND dialog = g_dialog;
  if (slot < 0 || slot >= g_slot_count) return 0;
  // The previous slot is redrawn after current has moved, so that it is painted as no longer
  // current.
  const int previous = g_kept.current;
  g_kept.current = slot;
  invalidate_kept(previous);
  _OV3_PREVIEW_SLOT& k = g_kept_slots[slot];
  // A filled slot takes the view to its record; an empty one takes a copy of the selection. When
  // both are empty the slot just becomes the current one.
  if (k.flags & 1) {
    select_in_view(dialog, k.material_name, k.library_name);
  } else if (selection().flags & 1) {
    fill_from_selection(slot);
  }
  invalidate_kept(slot);
  return 1;
}

int list_selected(HWND dialog, HWND, _OV3_LIB_ITEM*, int count, int) {
  // Without exactly one record there is nothing to read, and the current material and selection
  // stay as they were. With 0 selected all three commands go off; with 3 selected only deleting is
  // on.
  if (count != 1) {
    ov_items::enable_menu(dialog, IDM_OV_MAT_EDIT, false);
    ov_items::enable_menu(dialog, IDM_OV_MAT_NEW_FROM, false);
    ov_items::enable_menu(dialog, IDM_OV_MAT_DELETE, count >= 2);
    return 1;
  }
  ov_items::enable_menu(dialog, IDM_OV_MAT_EDIT, true);
  ov_items::enable_menu(dialog, IDM_OV_MAT_NEW_FROM, true);
  ov_items::enable_menu(dialog, IDM_OV_MAT_DELETE, true);
  // The old record goes before the new one is read. If the library or the record cannot be read,
  // g_current stays null while the selection slot keeps what it showed before.
  lock(g_kept);
  free_as(g_kept, g_current);
  g_current = nullptr;
  unlock(g_kept);
  if (!g_state.current_library) return 0;
  HANDLE file = ov_matfile_open(g_state.current_library->path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Getting the key has to succeed before g_state.key is used to read the record. The file is
  // closed whether or not the read worked.
  _OV3_MATERIAL* read = ov_libsplit_get_key(&g_state) ? ov_matfile_read_record(file, g_state.key) : nullptr;
  CloseHandle(file);
  if (!read) return 0;
  // The file is read outside the lock, which is held just long enough to store the pointer.
  lock(g_kept);
  g_current = read;
  unlock(g_kept);
  _OV3_PREVIEW_SLOT& s = selection();
  lock(g_selection);
  free_as(g_selection, s.root);
  // The slot gets a copy of its own, because g_current belongs to another lock and can be freed or
  // handed to the editor while the selection is still shown.
  s.root = s.edited = dupe_material(g_current);
  lstrcpynW(s.material_name, g_state.key, 1024);
  lstrcpynW(s.library_name, g_state.library_name, 260);
  // A failed copy clears the flag, so has_selection says no even though the names have just been
  // written.
  if (s.root) s.flags |= 1;
  else s.flags &= ~1u;
  unlock(g_selection);
  SetPreviewEvent(&g_selection);
  InvalidateRect(GetDlgItem(dialog, IDC_OV_MATLIB_SELECTION), nullptr, FALSE);
  // The kept slot that holds this record is drawn as the current one.
  const int previous = g_kept.current;
  g_kept.current = -1;
  // Name and library must both match, since two libraries can hold records of the same name. The
  // first match wins: if slots 2 and 5 hold the record, slot 2 becomes current.
  for (int i = 0; i < g_slot_count; ++i) {
    const _OV3_PREVIEW_SLOT& k = g_kept_slots[i];
    if ((k.flags & 1) && u16cmp(k.material_name, g_state.key) == 0 && u16cmp(k.library_name, g_state.library_name) == 0) {
      g_kept.current = i;
      break;
    }
  }
  // Both slots are redrawn when the mark moves; -1 on either side is ignored by invalidate_kept.
  if (previous != g_kept.current) {
    invalidate_kept(previous);
    invalidate_kept(g_kept.current);
  }
  return 1;
}

int tree_selected(HWND dialog, HWND, HTREEITEM, _OV3_LIB_FOLDER* node) {
  const bool folder = node && node->flags;
  // A root node is a library itself: it can be deleted or packed as a library but not as a folder.
  // Nodes below it are the other way round.
  const bool root = folder && (node->flags & OV3_LIB_FOLDER_ROOT);
  if (folder) {
    ov_items::enable_menu(dialog, IDM_OV_DELETE_LIBRARY, root);
    ov_items::enable_menu(dialog, IDM_OV_PACK_LIBRARY, root);
  }
  // Choosing a node turns the record commands off until list_selected reports a single record
  // again.
  ov_items::enable_menu(dialog, IDM_OV_MAT_EDIT, false);
  ov_items::enable_menu(dialog, IDM_OV_MAT_NEW_FROM, false);
  ov_items::enable_menu(dialog, IDM_OV_MAT_DELETE, false);
  ov_items::enable_menu(dialog, IDM_OV_DELETE_FOLDER, folder && !root);
  ov_items::enable_menu(dialog, IDM_OV_NEW_FOLDER, true);
  return 1;
}

DWORD copy_material(HANDLE from, const WCHAR* key, HANDLE to, const WCHAR* to_key) {
  _OV3_MATERIAL* material = ov_matfile_read_record(from, key);
  // A record that cannot be read gives 0, and nothing is added to the target.
  const DWORD written = material ? ov_matfile_add_record(to, to_key, material) : 0;
  free_material(material);
  return written;
}

// What the shared library dialogs need in order to work on materials: how to open a library, how
// to copy one record, and the texts for their questions.
const OvRecordKind kMaterials{OV_LIB_MATERIALS, ov_matfile_open, copy_material, IDS_OV_DELETE_RECORD_TEXT,
                              IDS_OV_DELETE_RECORDS_TEXT, IDS_OV_DELETE_RECORDS_CAPTION, IDS_OV_DELETE_FOLDER_TEXT,
                              IDS_OV_DELETE_LIBRARY_TEXT};

// Records dragged from the list and released over a folder of the tree are copied into it.
int records_dropped(HWND dialog, _OV3_LIB_BROWSER* state) {
  return ov_lib_drop_records(dialog, state, kMaterials, g_flat_copy);
}

// A record of the list renamed in place; the slots that showed it follow it.
int record_renamed(HWND, _OV3_LIB_BROWSER* state, _OV3_LIB_ITEM* item, const WCHAR* name) {
  std::u16string old_key, new_key, library;
  // The rename is done in the library first; if that fails, no slot is touched and 0 is returned.
  if (!ov_lib_rename_record(state, item, name, kMaterials, &old_key, &new_key, &library)) return 0;
  auto follow = [&](_OV3_PREVIEW_INSTANCE& inst, _OV3_PREVIEW_SLOT& s) {
    // Compared with the old key and the library, so a material of the same name from another
    // library keeps its name. Only the name changes; the material in the slot is still the right
    // one.
    if (!(s.flags & 1) || old_key != s.material_name || library != s.library_name) return;
    lock(inst);
    lstrcpynW(s.material_name, new_key.c_str(), 1024);
    unlock(inst);
  };
  if (g_kept.current >= 0) follow(g_kept, g_kept_slots[g_kept.current]);
  follow(g_selection, selection());
  return 1;
}

// ---- Commands --------------------------------------------------------------------------------------

void run_editor(HWND dialog, const WCHAR* path, const WCHAR* library, const WCHAR* key) {
  // Working copies, because the caller may pass g_state's own strings and the editor gets these
  // buffers to change. They are copied back only when the editor reports success, so a cancelled
  // edit leaves the state's names alone.
  WCHAR p[OV3_LIB_PATH_CHARS], l[OV3_LIB_NAME_CHARS], k[OV3_LIB_KEY_CHARS];
  lstrcpynW(p, path, OV3_LIB_PATH_CHARS);
  lstrcpynW(l, library, OV3_LIB_NAME_CHARS);
  lstrcpynW(k, key, OV3_LIB_KEY_CHARS);
  // The browser does not count as running while the editor is open, and does again afterwards
  // whatever the outcome.
  ov_set_material_browser_running(0);
  // The address of g_current is passed, so the editor can put another material in its place.
  const int ok = ov_edit_material(dialog, &g_current, p, l, k);
  ov_set_material_browser_running(1);
  if (ok) {
    u16cpy(g_state.library_path, p);
    u16cpy(g_state.library_name, l);
    u16cpy(g_state.key, k);
  }
  // The view is filled again after a cancelled edit too, and selects from whatever key g_state
  // holds by then.
  ov_libsplit_init(dialog, &g_state);
  // Kept slots showing the record edited take it again from the selection.
  for (int i = g_slot_count - 1; i >= 0; --i) {
    const _OV3_PREVIEW_SLOT& s = g_kept_slots[i];
    if (!(s.flags & 1) || u16cmp(s.material_name, g_state.key) != 0 || u16cmp(s.library_name, g_state.library_name) != 0)
      continue;
    g_command_slot = i;
    // The order matters: once the slot is empty, the click leads to kept_slot_changed, which
    // copies the selection in. Clicked while still filled, it would keep its old material.
    empty_slot(i);
    click_slot(dialog, i);
  }
}

void delete_records(HWND dialog) { ov_lib_delete_records(dialog, &g_state, kMaterials, reset_menus); }

void delete_folder(HWND dialog) {
  // The menus go back to their unselected state only when a folder was really deleted.
  if (ov_lib_delete_folder(dialog, &g_state, kMaterials)) reset_menus(dialog);
}

void delete_library(HWND dialog) {
  if (ov_lib_delete_library(dialog, &g_state, kMaterials)) reset_menus(dialog);
}

void close_previews() {
  // Done before EndDialog, while the slot controls still exist. The materials stay in their slots
  // for the next opening.
  ClosePreviewInstance(&g_kept);
  ClosePreviewInstance(&g_selection);
}

void show_menu(HWND dialog, int id, LPARAM at, void (*prepare)(HMENU)) { ov_lib_show_menu(dialog, id, at, prepare); }

void prepare_record_menu(HMENU popup) {
  // Each command of this menu works on a single record, so with none or several selected all of
  // them are grayed.
  const UINT one = g_state.selected == 1 ? MF_ENABLED : MF_GRAYED;
  for (UINT id : {UINT(IDM_OV_MAT_EDIT), UINT(IDM_OV_MAT_NEW_FROM), UINT(IDM_OV_MAT_DELETE), UINT(IDOK)})
    EnableMenuItem(popup, id, MF_BYCOMMAND | one);
}

void prepare_folder_menu(HMENU popup) {
  // A new folder can be made in a library or in a folder. Deleting a folder needs a node below the
  // root, while deleting or packing a library needs the root itself.
  _OV3_LIB_FOLDER* f = g_state.current_folder;
  const bool root = f && (f->flags & OV3_LIB_FOLDER_ROOT);
  EnableMenuItem(popup, IDM_OV_DELETE_FOLDER, MF_BYCOMMAND | (f && !root ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, IDM_OV_NEW_FOLDER, MF_BYCOMMAND | (f ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, IDM_OV_DELETE_LIBRARY, MF_BYCOMMAND | (root ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, IDM_OV_PACK_LIBRARY, MF_BYCOMMAND | (root ? MF_ENABLED : MF_GRAYED));
  CheckMenuItem(popup, IDM_OV_FLAT_COPY, MF_BYCOMMAND | (g_flat_copy ? MF_CHECKED : MF_UNCHECKED));
}

int kept_slot_of(HWND window) {
  // The test for a null window keeps a null argument from matching a slot that has no control.
  for (int i = 0; i < g_slot_count; ++i)
    if (g_kept_slots[i].window && g_kept_slots[i].window == window) return i;
  return -1;
}

void context_menu(HWND dialog, HWND on, LPARAM at) {
  if (on == GetDlgItem(dialog, IDC_OV_MATLIB_SELECTION)) {
    if (!has_selection()) return;
    // The record menu acts on the record selected in the view, so the view is taken to the shown
    // material before the menu opens.
    go_to_selection(dialog);
    show_menu(dialog, IDM_OV_MATLIB_RECORD, at, prepare_record_menu);
  } else if (int slot = kept_slot_of(on); slot >= 0) {
    if (!(g_kept_slots[slot].flags & 1)) return;
    // The menu's commands carry no slot number; they find the slot through g_command_slot.
    g_command_slot = slot;
    show_menu(dialog, IDM_OV_MATLIB_SLOT, at, nullptr);
  } else if (on == GetDlgItem(dialog, IDC_OV_MATLIB_LIST)) {
    show_menu(dialog, IDM_OV_MATLIB_RECORD, at, prepare_record_menu);
  } else if (on == GetDlgItem(dialog, IDC_OV_LIB_TREE)) {
    show_menu(dialog, IDM_OV_MATLIB_FOLDER, at, prepare_folder_menu);
  }
}

void init_dialog(HWND dialog) {
  g_dialog = dialog;
  // Wired up once for all openings. Doing it again would reset g_kept.current, while the slots'
  // materials are meant to last from one opening to the next.
  if (!g_set_up) {
    g_selection.slots = g_selection_slot;
    g_selection.count = 1;
    g_selection.current = 0;
    g_selection_slot[0].control_id = IDC_OV_MATLIB_SELECTION;
    g_kept.slots = g_kept_slots;
    g_kept.count = kMaxSlots;
    g_kept.current = -1;
    g_kept.slot_changed = kept_slot_changed;
    for (int i = 0; i < kMaxSlots; ++i) g_kept_slots[i].control_id = IDC_OV_MATLIB_SLOT_FIRST + i;
    g_set_up = true;
  }
  g_kept.owner = g_selection.owner = dialog;
  g_kept.data = g_selection.data = dialog;
  // Slots the small template does not have are not looked for.
  g_kept.count = g_slot_count;
  // Noted at opening because free_as later frees the instance's materials under the same setting.
  g_kept.bitmaps_not_cached = g_selection.bitmaps_not_cached = ov_bitmap_ui_not_cached() ? 1 : 0;
  // The windows belong to this opening of the dialog, so the handles of the last one have to be
  // replaced.
  for (int i = 0; i < g_slot_count; ++i) g_kept_slots[i].window = GetDlgItem(dialog, IDC_OV_MATLIB_SLOT_FIRST + i);
  selection().window = GetDlgItem(dialog, IDC_OV_MATLIB_SELECTION);
  InitPreviewInstance(dialog, &g_kept, nullptr);
  // An empty selection starts with a copy of the current material, if there is one; a selection
  // kept from the last opening is left in place.
  _OV3_MATERIAL* start = (selection().flags & 1) ? nullptr : dupe_material(g_current);
  InitPreviewInstance(dialog, &g_selection, start);
  // If the slot did not take the copy, it still belongs to this function and is freed here.
  if (start && selection().root != start) free_material(start);
  SetPreviewEvent(&g_selection);
  ov_center_window(dialog);
  ov_init_window_text(dialog, nullptr);
  ov_set_menu_text(GetMenu(dialog), nullptr);
  CheckMenuItem(GetMenu(dialog), IDM_OV_FLAT_COPY, MF_BYCOMMAND | (g_flat_copy ? MF_CHECKED : MF_UNCHECKED));
}

INT_PTR CALLBACK browser_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The preview instances must be ready before the split view fills itself, because selecting
    // the state's key leads to list_selected, which writes to the selection slot and its control.
    init_dialog(dialog);
    // The split view fills itself here, selecting the state's key.
    ov_libsplit_message_handler(dialog, message, wparam, lparam, &g_state);
    return TRUE;
  }
  // Code 0 is a plain click. It is not used up here: the view is brought to the material first,
  // and then the handlers below still get the message.
  if (message == WM_COMMAND && LOWORD(wparam) == IDC_OV_MATLIB_SELECTION && HIWORD(wparam) == 0) go_to_selection(dialog);
  // Split view, kept slots and selection are asked in this order, and the first that handles the
  // message ends it. The commands below see just what these three leave over.
  if (ov_libsplit_message_handler(dialog, message, wparam, lparam, &g_state)) return TRUE;
  if (ov_preview_slot_message_handler(&g_kept, dialog, message, wparam, lparam)) return TRUE;
  if (ov_preview_slot_message_handler(&g_selection, dialog, message, wparam, lparam)) return TRUE;
  switch (message) {
    case WM_CONTEXTMENU: context_menu(dialog, reinterpret_cast<HWND>(wparam), lparam); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (code == BN_DOUBLECLICKED) {
        // Control numbers follow the slots: the first slot's number plus 3 gives slot 3. Other
        // controls fall outside the range.
        const int slot = id - IDC_OV_MATLIB_SLOT_FIRST;
        if (slot >= 0 && slot < g_slot_count && (g_kept_slots[slot].flags & 1)) {
          g_command_slot = slot;
          SendMessageW(dialog, WM_COMMAND, IDM_OV_SLOT_USE, 0);
        } else if (id == IDC_OV_MATLIB_SELECTION) {
          SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
        return TRUE;
      }
      switch (id) {
        case IDOK:
          // Notifications other than a click, such as a focus change, must not close the dialog.
          if (code) return TRUE;
          // The answer is the material shown in the selection, copied to g_state, where
          // ov_material_library reads it after the dialog has gone.
          u16cpy(g_state.key, selection().material_name);
          lstrcpynW(g_state.library_name, selection().library_name, OV3_LIB_NAME_CHARS);
          close_previews();
          // Asked after the previews are closed, so closing them must leave the slot's flags and
          // name in place.
          EndDialog(dialog, has_selection() ? 1 : 0);
          return TRUE;
        case IDCANCEL:
          close_previews();
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_OV_HELP_BUTTON: ov_help(OV3_MATLIB_HELP_TOPIC); return TRUE;
        case IDM_OV_SLOT_USE:
          // g_command_slot may be -1, or may date from an opening with more slots; then the names
          // in g_state stay as they are.
          if (g_command_slot >= 0 && g_command_slot < g_slot_count) {
            lstrcpynW(g_state.key, g_kept_slots[g_command_slot].material_name, OV3_LIB_KEY_CHARS);
            lstrcpynW(g_state.library_name, g_kept_slots[g_command_slot].library_name, OV3_LIB_NAME_CHARS);
          }
          close_previews();
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDM_OV_NEW_LIBRARY: ov_lib_new_library(dialog, &g_state, OV_LIB_MATERIALS); return TRUE;
        case IDM_OV_MAT_NEW: {
          _OV3_MATERIAL* fresh = ov_new_default_material();
          if (!fresh) return TRUE;
          lock(g_kept);
          // The default material takes the place of the current one, which is freed first; from
          // here on g_current owns it.
          free_as(g_kept, g_current);
          g_current = fresh;
          unlock(g_kept);
          run_editor(dialog, u"", u"USER", u"");
          return TRUE;
        }
        // As for a new material, but g_current is kept, so the editor starts from what was last
        // selected. The empty key leaves the old record's name out of it.
        case IDM_OV_MAT_NEW_FROM: run_editor(dialog, u"", u"USER", u""); return TRUE;
        case IDM_OV_MAT_EDIT:
          // Editing needs a record to write back to: without an open library or a key the command
          // does nothing.
          if (!g_state.current_library || !ov_libsplit_get_key(&g_state)) return TRUE;
          run_editor(dialog, g_state.current_library->path, g_state.library_name, g_state.key);
          return TRUE;
        case IDM_OV_MAT_DELETE: delete_records(dialog); return TRUE;
        case IDM_OV_NEW_FOLDER: ov_lib_new_folder(dialog, &g_state, OV_LIB_MATERIALS); return TRUE;
        case IDM_OV_DELETE_FOLDER: delete_folder(dialog); return TRUE;
        case IDM_OV_FLAT_COPY:
          g_flat_copy = !g_flat_copy;
          // Only the menu bar is updated here; the folder menu takes its check mark from
          // g_flat_copy each time it opens.
          CheckMenuItem(GetMenu(dialog), IDM_OV_FLAT_COPY, MF_BYCOMMAND | (g_flat_copy ? MF_CHECKED : MF_UNCHECKED));
          return TRUE;
        case IDM_OV_DELETE_LIBRARY: delete_library(dialog); return TRUE;
        case IDM_OV_SLOT_EMPTY: empty_slot(g_command_slot); return TRUE;
        case IDM_OV_SLOT_REPLACE:
          if (g_command_slot < 0 || g_command_slot >= g_slot_count) return TRUE;
          // Emptying comes first so that the click finds an empty slot and fills it with the
          // selection.
          empty_slot(g_command_slot);
          click_slot(dialog, g_command_slot);
          return TRUE;
        case IDM_OV_PACK_LIBRARY:
          if (g_state.current_library) ov_libfile_pack(g_state.current_library->path, u"MATERIAL", ov_matfile_copy_record, dialog);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

OV3_API int ov_material_library(WCHAR* name, WCHAR* library, HWND parent) {
  // Without a document the previews size their labels by their own unit system.
  ov_set_mat_doc(ov_host_get_current_doc());
  g_state.extension = u".mlib";
  g_state.tree_id = IDC_OV_LIB_TREE;
  g_state.path_id = IDC_OV_MATLIB_PATH;
  g_state.list_id = IDC_OV_MATLIB_LIST;
  g_state.on_tree_select = tree_selected;
  g_state.on_list_select = list_selected;
  g_state.on_rename = record_renamed;
  g_state.on_drop = records_dropped;
  // Without a name the key of the last opening stays, so the browser opens where it was left.
  if (name && name[0]) {
    lstrcpynW(g_state.key, name, OV3_LIB_KEY_CHARS);
    lstrcpynW(g_state.library_name, library ? library : u"", OV3_LIB_NAME_CHARS);
  }
  // A screen 800 pixels wide gets the small template with 2 slots, one of 801 the full one with
  // 12. The count has to be set before the dialog opens, as init_dialog looks up that many
  // controls.
  const bool narrow = GetSystemMetrics(SM_CXSCREEN) < 801;
  g_slot_count = narrow ? 2 : kMaxSlots;
  ov_set_material_browser_running(1);
  // Switched on only around the dialog, so that bitmaps read while browsing are the ones that may
  // be let go below.
  ov_use_temp_bitmap_list(1);
  INT_PTR result =
      ov_DialogBoxParam(ov_resource_module, narrow ? IDD_OV_MATLIB_SMALL : IDD_OV_MATLIB, parent, browser_procedure, 0);
  ov_use_temp_bitmap_list(0);
  ov_set_material_browser_running(0);
  g_dialog = nullptr;
  // No pass runs any more once each lock has been had.
  lock(g_kept);
  unlock(g_kept);
  lock(g_selection);
  unlock(g_selection);
  // Carries out drawing calls still batched on this thread before bitmaps may be freed.
  GdiFlush();
  // Ten bitmaps are kept; the eleventh sets off the release. The materials that may hold them are
  // freed before the bitmaps themselves.
  if (ov_temp_bitmap_count() > kTempBitmapLimit) {
    // The pictures go; the kept slots load theirs again at the next start, and the selection and
    // the current material, which may hold the pictures that went, are read again when chosen.
    lock(g_kept);
    free_as(g_kept, g_current);
    g_current = nullptr;
    unlock(g_kept);
    lock(g_selection);
    free_as(g_selection, selection().root);
    selection().root = selection().edited = nullptr;
    selection().flags &= ~1u;
    unlock(g_selection);
    ov_free_temp_bitmaps();
    ov_set_preview_reload(1);
  }
  // 2 means that a record was chosen and the names were written: name must hold OV3_LIB_KEY_CHARS
  // characters and library MAX_PATH, and either may be null. In other cases both are emptied;
  // cancelling gives 0, while OK without a current folder or item still gives 1.
  if (result > 0 && g_state.current_folder && g_state.current_item) {
    if (name) lstrcpynW(name, g_state.key, OV3_LIB_KEY_CHARS);
    if (library) lstrcpynW(library, g_state.library_name, MAX_PATH);
    return 2;
  }
  if (name) name[0] = 0;
  if (library) library[0] = 0;
  return result > 0 ? int(result) : 0;
}

OV3_API int ov_install_material_browser(OV3_MATERIAL_BROWSER_FN browser) {
  // Installing null brings the built-in browser back, as ov_browse_material tests this pointer on
  // each call.
  g_installed = browser;
  return 1;
}

OV3_API int ov_browse_material(HWND parent, WCHAR* name, WCHAR* library) {
  if (g_installed) {
    _OV3_DOCUMENT* document = ov_host_get_current_doc();
    // The installed browser gets the host's own document, or null when none is open.
    return g_installed(document ? document->host_document : nullptr, parent, name, library);
  }
  return ov_material_library(name, library, parent);
}

OV3_API int ov_term_material_ui(void) {
  // Goes through all 12 slots whatever g_slot_count says: the last opening may have shown 2 while
  // an earlier one filled more.
  for (_OV3_PREVIEW_SLOT& s : g_kept_slots) {
    free_as(g_kept, s.root);
    s.root = s.edited = nullptr;
    s.flags &= ~1u;
  }
  g_kept.current = -1;
  free_as(g_kept, g_current);
  g_current = nullptr;
  free_as(g_selection, selection().root);
  selection().root = selection().edited = nullptr;
  selection().flags &= ~1u;
  for (_OV3_PREVIEW_INSTANCE* inst : {&g_kept, &g_selection}) {
    ClosePreviewInstance(inst);
    // Counted by array size for the same reason, since g_kept.count follows the last template. The
    // slots pointer is null if the browser was not opened.
    for (int i = 0; i < (inst == &g_kept ? kMaxSlots : 1); ++i) {
      if (inst->slots && inst->slots[i].image) DeleteObject(inst->slots[i].image);
      // Cleared so that a second call finds no image to delete.
      if (inst->slots) inst->slots[i].image = nullptr, inst->slots[i].image_bits = nullptr;
    }
    ov_term_previewer(&inst->engine);
    // The engine is gone, so the instance no longer counts as prepared.
    inst->prepared = 0;
  }
  for (_OV3_LIB_BROWSER* s : {&g_state, &g_save_state}) {
    // The current library, folder and item may point into the freed tree, so they are cleared
    // along with it. Key and library name are plain text and stay.
    ov_libtree_free(s->libraries);
    s->libraries = nullptr;
    s->current_library = nullptr;
    s->current_folder = nullptr;
    s->current_item = nullptr;
  }
  return 1;
}

// Kept apart from the browser's own state, so that choosing where to save does not move the
// browser's selection.
OV3_API _OV3_LIB_BROWSER* ov_material_save_state(void) { return &g_save_state; }

// Both instances are static, so the pointer stays good for the life of the module, whether or not
// the dialog is open.
OV3_API _OV3_PREVIEW_INSTANCE* ov_material_browser_preview(int kept) { return kept ? &g_kept : &g_selection; }

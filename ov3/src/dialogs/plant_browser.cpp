// The plant library browser: the plant libraries in the split view, and a row of slots in which the
// plant previewer draws the plants picked, each slot with its own season. Plants are made from the
// standard templates and edited in the plant editor; records are copied by dragging, renamed and
// deleted; folders and libraries are made and deleted, and a library packed. The slots and their
// plants live from the first opening to the core's shut-down.
#include <algorithm>
#include <string>

#include "core/core_state.h"
#include "dialogs/library_dialogs.h"
#include "dialogs/plant_dialogs.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialog_items.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/plant.h"
#include "ov3/plant_editor.h"
#include "ov3/plant_previewer.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

namespace {

constexpr int kMaxSlots = 9, kSmallSlots = 2;
constexpr int kHelpTopic = 650;
// Control ids of the slot windows in slot order. They are not consecutive, so slots are found by
// searching and not by subtracting a base.
constexpr int kSlotWindows[kMaxSlots] = {1415, 1416, 1417, 1418, 1423, 1425, 1427, 1429, 1431};
constexpr int kSlotSeasons = 1391;  // 1391..1399
// One value for each season from 0 to 6, copied into the leaf of the seasonal tree template.
constexpr float kSeasonalPresence[7] = {0.3f, 0.8f, 1.0f, 1.0f, 1.0f, 0.75f, 0.0f};

// kHolds says that the slot has a plant, kDrawn that its picture shows that plant as it is now.
// Clearing kDrawn and repainting is the way to have a plant drawn again.
enum SlotFlag : unsigned { kCurrent = 1, kHolds = 2, kDrawn = 4 };

struct Slot {
  unsigned flags = 0;
  int window_id = 0;
  int season = 3;
  int combo_id = 0;
  _OV3_PLANT* plant = nullptr;  // owned
  // Library and key name the record the plant was read from. They are used to recognise a plant
  // that is already shown and to select its record again.
  WCHAR library[256] = {};
  WCHAR key[512] = {};
  OvPlantPicture picture;
  double height = 0.0;
  int passes = 0;
};

// Keeps its contents between openings, so the browser can come back to the record it last showed.
_OV3_LIB_BROWSER g_state;
Slot g_slots[kMaxSlots];
int g_slot_count = kMaxSlots;
int g_current = 0;
// The season given to the next plant picked from the list. It follows the last slot chosen and the
// last season set in a slot.
int g_season = 3;
bool g_set_up = false;
bool g_first_selection = true;
bool g_editor_open = false;
HWND g_dialog = nullptr;
_OV3_DOCUMENT* g_document = nullptr;

// Copies by reading the record into memory and adding it to the target file under the new key.
// Returns 0 if the record could not be read, otherwise what the add returns; the temporary plant
// is freed here.
DWORD copy_plant(HANDLE from, const WCHAR* key, HANDLE to, const WCHAR* to_key) {
  _OV3_PLANT* plant = ov_plantfile_read_record(from, key);
  const DWORD written = plant ? ov_plantfile_add_record(to, to_key, plant) : 0;
  free_plant(plant);
  return written;
}

// The plant versions of open and copy, handed to the shared library routines that drop, rename and
// delete records.
const OvRecordKind kPlants{OV_LIB_PLANTS, ov_plantfile_open, copy_plant, 3098, 3099, 3100, 3096, 3097};

// Clamped to the seven seasons the browser knows. Without a document the season is 3, the same
// default a fresh slot has.
int document_season() { return g_document ? std::clamp(g_document->season, 0, 6) : 3; }

// The clamp keeps the index within the slots in use, whose number depends on the screen width.
Slot& current() { return g_slots[std::clamp(g_current, 0, g_slot_count - 1)]; }

// Only marks the window for painting; the drawing happens later in draw_slot. Numbers outside the
// slots in use are ignored, so -1 may be passed.
void repaint(HWND dialog, int slot) {
  if (slot >= 0 && slot < g_slot_count) InvalidateRect(GetDlgItem(dialog, g_slots[slot].window_id), nullptr, FALSE);
}

// The state without a selected record. Creating from the current plant stays enabled, since that
// command falls back to the standard tree when the slot is empty.
void reset_menus(HWND dialog) {
  for (UINT id : {UINT(IDM_OV_PLANT_REDRAW), UINT(IDM_OV_MAT_EDIT), UINT(IDM_OV_MAT_DELETE), UINT(IDM_OV_DELETE_FOLDER),
                  UINT(IDM_OV_NEW_FOLDER)})
    ov_items::enable_menu(dialog, id, false);
  ov_items::enable_menu(dialog, IDM_OV_PLANT_NEW_FROM, true);
}

// An empty slot gets a disabled combo with no row selected, although its season field still holds
// a value.
void show_season(HWND dialog, const Slot& s) {
  HWND combo = GetDlgItem(dialog, s.combo_id);
  EnableWindow(combo, (s.flags & kHolds) != 0);
  SendMessageW(combo, CB_SETCURSEL, (s.flags & kHolds) ? WPARAM(s.season) : WPARAM(-1), 0);
}

// Moves the current mark and repaints only the slot that lost it. The caller must repaint the new
// one. If the slot is already current nothing is changed.
void make_current(HWND dialog, int slot) {
  if (slot == g_current) return;
  const int previous = g_current;
  g_slots[previous].flags &= ~unsigned(kCurrent);
  g_current = slot;
  g_slots[slot].flags |= kCurrent;
  repaint(dialog, previous);
}

// ---- Drawing ---------------------------------------------------------------------------------------

// The previewer grows the slot's plant in the slot's season and draws it into the slot's picture;
// the generation is waited for, the ray trace may finish after.
void draw_plant(HWND dialog, Slot& s) {
  HWND window = GetDlgItem(dialog, s.window_id);
  const OvPlantPicture& p = s.picture;
  // The slot must hold a plant here; both callers check that first.
  ov_pre_draw_plant(s.plant, window, p.bitmap, p.bits, p.row_gap(), p.bits_per_pixel(), s.season);
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  ov_plant_previewer_draw_and_wait(OV3_PLANT_PREVIEW_OUTLINE | OV3_PLANT_PREVIEW_RAYTRACE);
  SetCursor(old);
  // From now on painting copies the finished picture and does not grow the plant again.
  s.flags |= kDrawn;
  ++s.passes;
  s.height = ov_plant_previewer_height();
}

void draw_slot(HWND dialog, Slot& s, const DRAWITEMSTRUCT& item) {
  // While the editor runs, the slots are not painted. run_editor points the previewer back at the
  // slot and repaints it afterwards.
  if (g_editor_open) return;
  // A ray trace may still be writing into a slot's bitmap, so painting waits for it before the
  // bitmap is read.
  ov_plant_previewer_wait_idle();
  if ((s.flags & kDrawn) && s.picture.bitmap) {
    // The plant lock is held for the whole copy, up to the point where the temporary DC is gone.
    enter_plant_cs();
    HDC memory = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(memory, s.picture.bitmap);
    BitBlt(item.hDC, 0, 0, s.picture.width, s.picture.height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    leave_plant_cs();
  } else if ((s.flags & kHolds) && s.plant) {
    // Plants are drawn on demand: picking one only clears kDrawn, and the paint that follows does
    // the work.
    draw_plant(dialog, s);
  }
  RECT rc = item.rcItem;
  // An empty slot has its middle filled by the edge call. For a slot with a plant that would paint
  // over the picture, so only the border is drawn.
  DrawEdge(item.hDC, &rc, (s.flags & kCurrent) ? EDGE_SUNKEN : EDGE_RAISED,
           (s.flags & kHolds) ? BF_RECT : BF_RECT | BF_MIDDLE);
}

// ---- The split view's callbacks ------------------------------------------------------------------

int receiving_slot(int programmatic) {
  // The first selection after start-up goes to slot 0, whatever the other rules say.
  if (g_first_selection) {
    g_first_selection = false;
    return 0;
  }
  // A selection made by the program concerns the plant already current, so it stays in that slot.
  if (programmatic) return g_current;
  for (int i = 0; i < g_slot_count; ++i) {
    const Slot& s = g_slots[i];
    // The same record in the same season is shown again in its slot. In another season it does not
    // match, so one plant can stand side by side in several seasons.
    if ((s.flags & kHolds) && s.season == g_season && u16cmp(s.key, g_state.key) == 0 &&
        u16cmp(s.library, g_state.library_name) == 0)
      return i;
  }
  // Looks for an empty slot, starting after the current one and going round. With 9 slots and slot
  // 7 current the order is 8, 0, 1 and so on, with 7 itself last.
  for (int step = 1; step <= g_slot_count; ++step) {
    const int i = (g_current + step) % g_slot_count;
    if (!(g_slots[i].flags & kHolds)) return i;
  }
  // With all slots full the one after the current is reused, so repeated picks replace the plants
  // in turn; after slot 8 of 9 comes slot 0.
  const int next = (g_current + 1) % g_slot_count;
  g_slots[next].flags &= ~unsigned(kDrawn);
  return next;
}

int list_selected(HWND dialog, HWND, _OV3_LIB_ITEM*, int count, int programmatic) {
  // With no record or several selected the slots stay as they are. Only deleting works on several
  // records at once.
  if (count != 1) {
    ov_items::enable_menu(dialog, IDM_OV_MAT_EDIT, false);
    ov_items::enable_menu(dialog, IDM_OV_PLANT_REDRAW, false);
    ov_items::enable_menu(dialog, IDM_OV_PLANT_NEW_FROM, true);
    ov_items::enable_menu(dialog, IDM_OV_MAT_DELETE, count >= 2);
    return 1;
  }
  for (UINT id : {UINT(IDM_OV_MAT_EDIT), UINT(IDM_OV_PLANT_REDRAW), UINT(IDM_OV_PLANT_NEW_FROM), UINT(IDM_OV_MAT_DELETE)})
    ov_items::enable_menu(dialog, id, true);
  if (!g_state.current_library) return 0;
  HANDLE file = ov_plantfile_open(g_state.current_library->path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Fills in the key and library name of the selected record. This has to come before
  // receiving_slot, which compares the slots with them.
  if (!ov_libsplit_get_key(&g_state)) {
    CloseHandle(file);
    return 0;
  }
  const int slot = receiving_slot(programmatic);
  make_current(dialog, slot);
  // make_current does nothing if the slot was already current, so the mark is set here for that
  // case as well.
  g_slots[slot].flags |= kCurrent;
  Slot& s = g_slots[slot];
  // The slot owns its plant, so the old one is freed before the pointer is replaced.
  free_plant(s.plant);
  s.plant = ov_plantfile_read_record(file, g_state.key);
  CloseHandle(file);
  s.flags &= ~unsigned(kDrawn);
  // If the record cannot be read the slot becomes empty, and show_season then disables its combo.
  if (s.plant) s.flags |= kHolds;
  else s.flags &= ~unsigned(kHolds);
  s.season = g_season;
  lstrcpynW(s.key, g_state.key, 512);
  lstrcpynW(s.library, g_state.library_name, 256);
  show_season(dialog, s);
  repaint(dialog, slot);
  return 1;
}

// A node without flags is no folder and leaves the library and folder commands unchanged. A root
// stands for a whole library, which can be deleted or packed but not removed as a folder.
int tree_selected(HWND dialog, HWND, HTREEITEM, _OV3_LIB_FOLDER* node) {
  const bool folder = node && node->flags;
  const bool root = folder && (node->flags & OV3_LIB_FOLDER_ROOT);
  if (root) {
    ov_items::enable_menu(dialog, IDM_OV_DELETE_LIBRARY, true);
    ov_items::enable_menu(dialog, IDM_OV_PACK_LIBRARY, true);
    ov_items::enable_menu(dialog, IDM_OV_PLANTLIB_FOLDER_ITEM, false);
    ov_items::enable_menu(dialog, IDM_OV_DELETE_FOLDER, false);
  } else if (folder) {
    ov_items::enable_menu(dialog, IDM_OV_DELETE_LIBRARY, false);
    ov_items::enable_menu(dialog, IDM_OV_PACK_LIBRARY, false);
    ov_items::enable_menu(dialog, IDM_OV_PLANTLIB_FOLDER_ITEM, true);
    ov_items::enable_menu(dialog, IDM_OV_DELETE_FOLDER, true);
  }
  // Choosing a folder leaves no record chosen, so the record commands go off until one is picked
  // in the list.
  for (UINT id : {UINT(IDM_OV_MAT_EDIT), UINT(IDM_OV_PLANT_REDRAW), UINT(IDM_OV_PLANT_NEW_FROM), UINT(IDM_OV_MAT_DELETE)})
    ov_items::enable_menu(dialog, id, false);
  ov_items::enable_menu(dialog, IDM_OV_NEW_FOLDER, true);
  return 1;
}

int records_dropped(HWND dialog, _OV3_LIB_BROWSER* state) { return ov_lib_drop_records(dialog, state, kPlants, 0); }

// The record is written under its new name from the library; the current slot follows it.
int record_renamed(HWND, _OV3_LIB_BROWSER* state, _OV3_LIB_ITEM* item, const WCHAR* name) {
  std::u16string old_key, new_key, library;
  if (!ov_lib_rename_record(state, item, name, kPlants, &old_key, &new_key, &library)) return 0;
  Slot& s = current();
  // The slot is compared with the old key and library, the names it was filled under. A slot
  // showing some other record keeps its names.
  if ((s.flags & kHolds) && old_key == s.key && library == s.library) {
    lstrcpynW(s.key, new_key.c_str(), 512);
    lstrcpynW(s.library, state->library_name, 256);
  }
  return 1;
}

// ---- Slots ------------------------------------------------------------------------------------------

int slot_of_window(HWND dialog, HWND window) {
  // GetDlgItem gives null for a control that does not exist, so a null window is ruled out first;
  // otherwise it would match such a slot.
  for (int i = 0; i < g_slot_count; ++i)
    if (window && GetDlgItem(dialog, g_slots[i].window_id) == window) return i;
  return -1;
}

int slot_of_id(int id, bool combo) {
  for (int i = 0; i < g_slot_count; ++i)
    if ((combo ? g_slots[i].combo_id : g_slots[i].window_id) == id) return i;
  return -1;
}

void choose_slot(HWND dialog, int slot) {
  Slot& s = g_slots[slot];
  // Empty slots cannot become current by a click, and choosing the current slot again does
  // nothing.
  if (slot == g_current || !(s.flags & kHolds)) return;
  make_current(dialog, slot);
  // Set before the record is selected below. If that selection comes back through list_selected as
  // the program's own, it lands in this slot and keeps this season.
  g_season = s.season;
  repaint(dialog, slot);
  // The handler takes a pointer, so it is given a copy and the slot's own height stays as it was
  // measured.
  double height = s.height;
  scalar_msg_handler_ex(dialog, WM_INITDIALOG, 0, 0, 1230, &height, 1.0, 0.0, 10000.0);
  // The record may not be found in the libraries. Then the list is left without a selection and
  // editing and deleting are switched off, while creating from the slot's plant remains possible.
  if (!ov_libsplit_select_key(dialog, &g_state, s.key, s.library)) {
    g_state.current_item = nullptr;
    ov_items::enable_menu(dialog, IDM_OV_MAT_EDIT, false);
    ov_items::enable_menu(dialog, IDM_OV_MAT_DELETE, false);
    ov_items::enable_menu(dialog, IDM_OV_PLANT_NEW_FROM, true);
    ov_listview_select_single_item(GetDlgItem(dialog, g_state.list_id), -1);
  }
}

// ---- Commands ---------------------------------------------------------------------------------------

// The editor runs on the current slot's plant (which the slot keeps, edited or not).
void run_editor(HWND dialog, const WCHAR* path, const WCHAR* library, const WCHAR* key) {
  Slot& s = current();
  if (!s.plant) return;
  // The editor can change these names, and the arguments may point straight into g_state. Working
  // on copies keeps g_state as it was unless the editor ends with success.
  WCHAR p[OV3_LIB_PATH_CHARS], l[OV3_LIB_NAME_CHARS], k[OV3_LIB_KEY_CHARS];
  lstrcpynW(p, path, OV3_LIB_PATH_CHARS);
  lstrcpynW(l, library, OV3_LIB_NAME_CHARS);
  lstrcpynW(k, key, OV3_LIB_KEY_CHARS);
  ov_plant_previewer_set_season(s.season);
  g_editor_open = true;
  // The plant is passed by the address of the slot's pointer, so the slot keeps whatever the
  // editor leaves there.
  const int ok = ov_edit_plant(dialog, &s.plant, p, l, k);
  g_editor_open = false;
  s.flags |= kHolds;
  // The previewer is handed back to this dialog and aimed at the slot's window and bitmap again.
  ov_plant_previewer_set_editor(dialog);
  const OvPlantPicture& picture = s.picture;
  HWND window = GetDlgItem(dialog, s.window_id);
  ov_plant_previewer_set_outline_target(window, picture.bitmap);
  ov_plant_previewer_set_raytrace_target(window, picture.bitmap, picture.bits, picture.row_gap(), picture.bits_per_pixel());
  // On success the slot and the browser both take over the names the plant was saved under, and
  // the picture is marked out of date.
  if (ok) {
    u16cpy(g_state.library_path, p);
    u16cpy(g_state.key, k);
    u16cpy(g_state.library_name, l);
    lstrcpynW(s.key, k, 512);
    lstrcpynW(s.library, l, 256);
    s.flags &= ~unsigned(kDrawn);
  }
  // The tree pointers are dropped before the split view is set up again. The path, key and library
  // name in g_state stay, so the record is still known by name.
  g_state.current_library = nullptr;
  g_state.current_folder = nullptr;
  g_state.current_item = nullptr;
  ov_libsplit_init(dialog, &g_state);
  repaint(dialog, g_current);
}

// Depth first: a component that is itself a part is returned at once, otherwise its part chain is
// searched, then its branch chain, then the next sibling. Null if there is none.
_OV3_PLANT_COMPONENT* first_leaf(_OV3_PLANT_COMPONENT* c) {
  for (; c; c = c->next) {
    if (c->flags & OV3_PLANT_PART) return c;
    if (_OV3_PLANT_COMPONENT* leaf = first_leaf(c->part)) return leaf;
    if (_OV3_PLANT_COMPONENT* leaf = first_leaf(c->branch)) return leaf;
  }
  return nullptr;
}

// A new plant from a template goes into the current slot and to the editor.
void new_plant(HWND dialog, _OV3_PLANT* plant) {
  if (!plant) return;
  Slot& s = current();
  // Takes ownership of the new plant and frees the old one. A caller that copies the slot's plant
  // must have finished the copy before calling.
  free_plant(s.plant);
  s.plant = plant;
  s.flags |= kHolds;
  s.flags &= ~unsigned(kDrawn);
  show_season(dialog, s);
  // A new plant has no file or key yet, so both are empty and USER is passed as the library name.
  run_editor(dialog, u"", u"USER", u"");
}

_OV3_PLANT* template_for(int command) {
  switch (command) {
    case IDM_OV_PLANT_NEW_TREE: return pl_standard_tree_template();
    case IDM_OV_PLANT_NEW_SEASONAL_TREE: {
      _OV3_PLANT* p = pl_standard_tree_template();
      // A template that could not be made, or one without a leaf, is returned unchanged.
      if (_OV3_PLANT_COMPONENT* leaf = p ? first_leaf(p->root) : nullptr)
        std::copy_n(kSeasonalPresence, 7, leaf->season_presence);
      return p;
    }
    case IDM_OV_PLANT_NEW_CREEPER: return pl_standard_creeper_template();
    case IDM_OV_PLANT_NEW_SEASONAL_CREEPER: return ov_seasonal_creeper_template();
    case IDM_OV_PLANT_NEW_GROUNDCOVER: return pl_standard_groundcover_template();
    case IDM_OV_PLANT_NEW_SEASONAL_GROUNDCOVER: return ov_seasonal_groundcover_template();
  }
  // An unknown command gives null, which new_plant ignores.
  return nullptr;
}

// Exactly one selected record enables the commands; with none or several they are all greyed.
void prepare_record_menu(HMENU popup) {
  const UINT one = g_state.selected == 1 ? MF_ENABLED : MF_GRAYED;
  for (UINT id : {UINT(IDM_OV_PLANT_REDRAW), UINT(IDM_OV_MAT_EDIT), UINT(IDM_OV_PLANT_NEW_FROM), UINT(IDM_OV_MAT_DELETE)})
    EnableMenuItem(popup, id, MF_BYCOMMAND | one);
}

// No test is needed here, since context_menu returns before showing the menu for an empty slot.
void prepare_slot_menu(HMENU popup) {
  // The slot was chosen first: it is the current one.
  for (UINT id : {UINT(IDM_OV_PLANT_REDRAW), UINT(IDM_OV_MAT_EDIT), UINT(IDM_OV_PLANT_NEW_FROM), UINT(IDM_OV_MAT_DELETE)})
    EnableMenuItem(popup, id, MF_BYCOMMAND | MF_ENABLED);
}

// The folder menu the material browser shows too, without the flat copy plants do not have.
void prepare_folder_menu(HMENU popup) {
  _OV3_LIB_FOLDER* f = g_state.current_folder;
  const bool root = f && (f->flags & OV3_LIB_FOLDER_ROOT);
  DeleteMenu(popup, IDM_OV_FLAT_COPY, MF_BYCOMMAND);
  // Once the flat copy is gone a separator may be left at the end. Its id is 0, which is how it is
  // recognised and removed.
  const int last = GetMenuItemCount(popup) - 1;
  if (last >= 0 && GetMenuItemID(popup, last) == 0) DeleteMenu(popup, UINT(last), MF_BYPOSITION);
  // The root cannot be deleted as a folder, but a new folder can be made below it.
  EnableMenuItem(popup, IDM_OV_DELETE_FOLDER, MF_BYCOMMAND | (f && f->flags && !root ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, IDM_OV_NEW_FOLDER, MF_BYCOMMAND | (f && f->flags ? MF_ENABLED : MF_GRAYED));
}

void context_menu(HWND dialog, HWND on, LPARAM at) {
  if (int slot = slot_of_window(dialog, on); slot >= 0) {
    if (!(g_slots[slot].flags & kHolds)) return;
    // The slot becomes current before the menu opens, because the menu's commands act on the
    // current slot.
    choose_slot(dialog, slot);
    ov_lib_show_menu(dialog, IDM_OV_PLANTLIB_RECORD, at, prepare_slot_menu);
  } else if (on == GetDlgItem(dialog, g_state.list_id)) {
    ov_lib_show_menu(dialog, IDM_OV_PLANTLIB_RECORD, at, prepare_record_menu);
  } else if (on == GetDlgItem(dialog, g_state.tree_id)) {
    ov_lib_show_menu(dialog, IDM_OV_MATLIB_FOLDER, at, prepare_folder_menu);
  }
}

void init_dialog(HWND dialog) {
  g_dialog = dialog;
  ov_center_window(dialog);
  ov_init_window_text(dialog, nullptr);
  ov_set_menu_text(GetMenu(dialog), nullptr);
  ov_plant_previewer_set_editor(dialog);
  init_plant_previewer(g_document);
  // Done once and kept until ov_term_plant_ui. All nine slots are prepared even if the dialog
  // shows two, so a later opening with more slots finds them ready.
  if (!g_set_up) {
    OvPlantPicture first;
    RECT rc{};
    GetClientRect(GetDlgItem(dialog, kSlotWindows[0]), &rc);
    for (int i = 0; i < kMaxSlots; ++i) {
      Slot& s = g_slots[i];
      s.window_id = kSlotWindows[i];
      s.combo_id = kSlotSeasons + i;
      s.season = document_season();
      // Every slot's picture has the first slot window's size.
      s.picture.bitmap = ov_make_dib_section(&s.picture.bits, &s.picture.stride, &s.picture.depth, rc.right, rc.bottom);
      s.picture.width = rc.right;
      s.picture.height = rc.bottom;
    }
    g_current = 0;
    g_slots[0].flags |= kCurrent;
    g_set_up = true;
  }
  for (int i = 0; i < g_slot_count; ++i) {
    Slot& s = g_slots[i];
    ov_init_season_popdown(GetDlgItem(dialog, s.combo_id), s.season, 0);
    // Empty slots take the document's present season at each opening; a slot with a plant keeps
    // the season it was given.
    if (!(s.flags & kHolds)) s.season = document_season();
    show_season(dialog, s);
  }
  reset_menus(dialog);
}

INT_PTR CALLBACK browser_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The slots must have their ids and pictures before the split view starts, since a record it
    // selects is put into a slot.
    init_dialog(dialog);
    ov_libsplit_message_handler(dialog, message, wparam, lparam, &g_state);
    return TRUE;
  }
  if (ov_libsplit_message_handler(dialog, message, wparam, lparam, &g_state)) return TRUE;
  switch (message) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      const int slot = slot_of_id(int(item->CtlID), false);
      if (slot < 0) return FALSE;
      // Only a request to draw the whole control counts; changes of focus or selection are
      // accepted without drawing.
      if (item->itemAction & ODA_DRAWENTIRE) draw_slot(dialog, g_slots[slot], *item);
      return TRUE;
    }
    case WM_CONTEXTMENU: context_menu(dialog, reinterpret_cast<HWND>(wparam), lparam); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (int slot = slot_of_id(id, false); slot >= 0) {
        if (code == BN_CLICKED) choose_slot(dialog, slot);
        return TRUE;
      }
      if (int slot = slot_of_id(id, true); slot >= 0) {
        if (code != CBN_SELCHANGE) return FALSE;
        const int season = int(SendMessageW(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
        if (season < 0) return TRUE;
        // The season applies to this slot and also to the plants picked next. The plant itself
        // stays, but clearing kDrawn makes the repaint grow it in the new season.
        g_season = g_slots[slot].season = season;
        g_slots[slot].flags &= ~unsigned(kDrawn);
        repaint(dialog, slot);
        return TRUE;
      }
      switch (id) {
        case IDOK:
          if (code) return TRUE;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_OV_HELP_BUTTON: ov_help(kHelpTopic); return TRUE;
        case IDM_OV_NEW_LIBRARY: ov_lib_new_library(dialog, &g_state, OV_LIB_PLANTS); return TRUE;
        case IDM_OV_MAT_EDIT:
          if (!g_state.current_library) return TRUE;
          run_editor(dialog, g_state.current_library->path, g_state.library_name, g_state.key);
          return TRUE;
        case IDM_OV_PLANT_NEW_TREE:
        case IDM_OV_PLANT_NEW_SEASONAL_TREE:
        case IDM_OV_PLANT_NEW_CREEPER:
        case IDM_OV_PLANT_NEW_SEASONAL_CREEPER:
        case IDM_OV_PLANT_NEW_GROUNDCOVER:
        case IDM_OV_PLANT_NEW_SEASONAL_GROUNDCOVER: new_plant(dialog, template_for(id)); return TRUE;
        case IDM_OV_PLANT_NEW_FROM: {
          const Slot& s = current();
          // The argument is built in full before new_plant frees the slot's plant, so copying from
          // the current slot works.
          new_plant(dialog, s.plant ? ov_dupe_plant_def(s.plant, nullptr, nullptr) : pl_standard_tree_template());
          return TRUE;
        }
        case IDM_OV_MAT_DELETE: ov_lib_delete_records(dialog, &g_state, kPlants, reset_menus); return TRUE;
        case IDM_OV_NEW_FOLDER: ov_lib_new_folder(dialog, &g_state, OV_LIB_PLANTS); return TRUE;
        case IDM_OV_DELETE_FOLDER: ov_lib_delete_folder(dialog, &g_state, kPlants); return TRUE;
        case IDM_OV_DELETE_LIBRARY:
          if (ov_lib_delete_library(dialog, &g_state, kPlants)) reset_menus(dialog);
          return TRUE;
        case IDM_OV_PACK_LIBRARY:
          if (g_state.current_library) ov_pack_plantlib(dialog, g_state.current_library->path);
          return TRUE;
        case IDM_OV_PLANT_REDRAW: {
          Slot& s = current();
          if (!(s.flags & kHolds) || !s.plant) return TRUE;
          // Draws at once instead of asking for a repaint, which would only copy the finished
          // picture again.
          draw_plant(dialog, s);
          return TRUE;
        }
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

OV3_API int ov_plant_library(WCHAR* name, WCHAR* library, HWND parent) {
  g_season = ov_plant_previewer_season();
  g_state.extension = u".plib";
  g_state.tree_id = IDC_OV_LIB_TREE;
  g_state.path_id = IDC_OV_MATLIB_PATH;
  g_state.list_id = IDC_OV_MATLIB_LIST;
  g_state.on_tree_select = tree_selected;
  g_state.on_list_select = list_selected;
  g_state.on_rename = record_renamed;
  g_state.on_drop = records_dropped;
  g_document = ov_host_get_current_doc();
  // A given name becomes the starting record. Without one, g_state still holds the key from the
  // last opening.
  if (name && name[0]) {
    lstrcpynW(g_state.key, name, OV3_LIB_KEY_CHARS);
    lstrcpynW(g_state.library_name, library ? library : u"", OV3_LIB_NAME_CHARS);
  }
  // Screens narrower than 801 pixels get the small dialog with two slots.
  const bool narrow = GetSystemMetrics(SM_CXSCREEN) < 801;
  g_slot_count = narrow ? kSmallSlots : kMaxSlots;
  // The current slot may lie beyond the smaller row, for example slot 5 when only 0 and 1 are
  // shown. Slot 0 then takes over, and the hidden slots keep their plants.
  if (g_current >= g_slot_count) {
    g_slots[g_current].flags &= ~unsigned(kCurrent);
    g_current = 0;
    g_slots[0].flags |= kCurrent;
  }
  const INT_PTR result =
      ov_DialogBoxParam(ov_resource_module, narrow ? IDD_OV_PLANTLIB_SMALL : IDD_OV_PLANTLIB, parent, browser_procedure, 0);
  g_dialog = nullptr;
  ov_plant_previewer_set_editor(nullptr);
  // The answer is 0 for cancel or a dialog that did not open, 1 for OK without a usable record and
  // 2 when name and library were filled in.
  int answer = result > 0 ? int(result) : 0;
  if (result > 0 && g_state.current_folder && g_state.current_item && ov_libsplit_get_key(&g_state)) {
    if (name) lstrcpynW(name, g_state.key, OV3_LIB_KEY_CHARS);
    // The caller's library buffer must hold 256 characters, and the name buffer OV3_LIB_KEY_CHARS.
    if (library) lstrcpynW(library, g_state.library_name, 256);
    answer = 2;
  } else {
    // Unless a record is returned both buffers are emptied, after cancel too. A caller that wants
    // its old names back must keep its own copy.
    if (name) name[0] = 0;
    if (library) library[0] = 0;
  }
  term_plant_previewer();
  return answer;
}

OV3_API int ov_term_plant_ui(void) {
  // The previewer lets go of its plant before the slots free theirs.
  ov_plant_previewer_set_plant(nullptr, nullptr);
  for (Slot& s : g_slots) {
    free_plant(s.plant);
    s.picture.release();
    // The plant and the picture are released first, because this assignment overwrites the
    // pointers to them.
    s = Slot{};
  }
  g_set_up = false;
  // Puts the start-up state back, so a later opening builds the pictures anew and places its first
  // plant in slot 0.
  g_first_selection = true;
  g_current = 0;
  ov_libtree_free(g_state.libraries);
  // The tree has been freed, so these pointers are cleared along with it and the next opening does
  // not start from old nodes.
  g_state.libraries = nullptr;
  g_state.current_library = nullptr;
  g_state.current_folder = nullptr;
  g_state.current_item = nullptr;
  ov_plant_editor_release();
  return 1;
}

// Accepts all nine slots, including those a small dialog does not show. The plant in the view
// still belongs to the slot and may be replaced at the next pick, so it must be neither freed nor
// kept. Returns 0 for a bad index or a null view.
OV3_API int ov_plant_library_slot(int index, _OV3_PLANT_SLOT_VIEW* view) {
  if (index < 0 || index >= kMaxSlots || !view) return 0;
  const Slot& s = g_slots[index];
  *view = {s.flags, s.season, s.passes, s.key, s.library, s.plant};
  return 1;
}

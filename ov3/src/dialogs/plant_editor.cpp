// The core's plant editor: the definition's tree of components, its sizes and season, the outline
// and ray-traced views that the plant previewer draws beside them with the generation's statistics,
// and the buttons that add, edit and delete components. OK can save the plant through the save
// dialog; Cancel gives back the definition as it was.
#include "ov3/plant_editor.h"

#include <algorithm>
#include <vector>

#include "core/core_state.h"
#include "dialogs/plant_dialogs.h"
#include "dialogs/resource_ids.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/plant_previewer.h"
#include "ov3/save_dialogs.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "win32/commctrl.h"

namespace {

constexpr int kHelpTopic = 602;
constexpr int kSeasonTexts = 4680;  // the extra entry, then the seven seasons
constexpr int kTreeTexts = 7000;    // tree, segment, flower, third leaf type, leaf, creeper, groundcover
constexpr int kWidthText = 4783, kLengthText = 4782;
// Hidden for a groundcover. Two of these, 1499 and 1034, are also hidden for a plant that is
// neither groundcover nor creeper, so only a creeper keeps the whole set.
constexpr int kGroundcoverHidden[] = {1032, 1033, 1497, 1498, 1499, 1034, 1231, 1500};

// The values are indexes into g_images, so their order must match the five bitmaps that
// init_image_list loads in sequence.
enum TreeImage { kImagePlant, kImageSegment, kImageLeaf, kImageFlower, kImageThird };

// State of the single open editor. A non-null plant marks it as open, and ov_edit_plant refuses to
// start while it is set.
struct Editor {
  HWND dialog = nullptr;
  // Edited in place. ov_plant_editor_replace can swap it while a component sheet runs, so read it
  // again after a sheet instead of keeping a copy of the pointer.
  _OV3_PLANT* plant = nullptr;
  // Points into the plant's own lists; null when the tree's root item is selected.
  _OV3_PLANT_COMPONENT* selected = nullptr;
  // Components deleted while the selection still named them: freed once it has left them.
  std::vector<_OV3_PLANT_COMPONENT*> deleted;
  _OV3_DOCUMENT* document = nullptr;
  double preview_diameter = 0.2;
  // Not reset by ov_edit_plant, so the choice carries over to the next opening.
  unsigned draw_leaves = 1;
};
Editor g_editor;

// Statics that live on between openings.
OvPlantPicture g_views[2];  // outline, ray trace
HIMAGELIST g_images = nullptr;
HMENU g_add_menu = nullptr;
WCHAR g_leaf_folder[MAX_PATH] = {};
// Nonzero sends OK through the save dialog first; zero lets OK close the editor directly.
int g_interactive_save = 1;

bool is_groundcover() { return g_editor.plant && (g_editor.plant->flags & 0x4); }
bool is_creeper() { return g_editor.plant && (g_editor.plant->flags & 0x2); }
// Tells the entries of a part list (leaves, flowers, the third type) from segments; null counts as
// neither.
bool is_leaf(const _OV3_PLANT_COMPONENT* c) { return c && (c->flags & OV3_PLANT_PART); }

using ov_items::show;
using ov_items::enable;

// Hands over the current definition and selection before asking for both views, because the
// previewer draws from copies and would otherwise show the state before the edit.
void request() {
  ov_plant_previewer_set_plant(g_editor.plant, g_editor.selected);
  ov_SetTreePreviewEvent(0, OV3_PLANT_PREVIEW_OUTLINE | OV3_PLANT_PREVIEW_RAYTRACE);
}

void free_deleted() {
  for (_OV3_PLANT_COMPONENT* c : g_editor.deleted) ov_free_plant_component(c);
  g_editor.deleted.clear();
}

// ---- Component tree ---------------------------------------------------------------------------------

void insert_leaves(HWND tree, _OV3_PLANT_COMPONENT* first, HTREEITEM parent, int depth) {
  int i = 0;
  for (_OV3_PLANT_COMPONENT* c = first; c; c = c->next, ++i) {
    // A part_kind other than 1 or 2 is labelled and drawn as a leaf.
    int text = kTreeTexts + 4, image = kImageLeaf;
    if (c->part_kind == 1) text = kTreeTexts + 2, image = kImageFlower;
    else if (c->part_kind == 2) text = kTreeTexts + 3, image = kImageThird;
    WCHAR label[OV3_KEYED_TEXT_CHARS + 32];
    u16snprintf(label, OV3_KEYED_TEXT_CHARS + 32, u"%s %i:%i", ov_get_message(nullptr, text), depth, i);
    // The item carries the component's address, which selection_changed gets back. The tree must
    // therefore be rebuilt whenever components are removed or the definition is replaced.
    ov_insert_tree_item_w_image(tree, label, parent, reinterpret_cast<LPARAM>(c), 0, 0, image);
  }
}

// Recurses through the branches, numbering each list from 0 at its depth. The first top segment is
// 0:0, the second segment on its branch list is 1:1, and the first leaf on that one is 2:0.
void insert_segments(HWND tree, _OV3_PLANT_COMPONENT* first, HTREEITEM parent, int depth) {
  int i = 0;
  for (_OV3_PLANT_COMPONENT* c = first; c; c = c->next, ++i) {
    WCHAR label[OV3_KEYED_TEXT_CHARS + 32];
    u16snprintf(label, OV3_KEYED_TEXT_CHARS + 32, u"%s %i:%i", ov_get_message(nullptr, kTreeTexts + 1), depth, i);
    HTREEITEM item = ov_insert_tree_item_w_image(tree, label, parent, reinterpret_cast<LPARAM>(c), 0, 0, kImageSegment);
    insert_segments(tree, c->branch, item, depth + 1);
    insert_leaves(tree, c->part, item, depth + 1);
    // Expanding comes after the children are inserted, since a tree view does not expand an item
    // that has none.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  }
}

void build_tree(HWND dialog) {
  HWND tree = GetDlgItem(dialog, IDC_OV_PLANT_TREE);
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const int text = is_creeper() ? kTreeTexts + 5 : is_groundcover() ? kTreeTexts + 6 : kTreeTexts;
  // The root item holds 0 instead of a component, so selecting it means that nothing in the plant
  // is selected.
  HTREEITEM root = ov_insert_tree_item_w_image(tree, ov_get_message(nullptr, text), TVI_ROOT, 0, 0, 0, kImagePlant);
  // A groundcover keeps its leaves directly in the root list; other plants keep segments there.
  if (is_groundcover())
    insert_leaves(tree, g_editor.plant->root, root, 0);
  else
    insert_segments(tree, g_editor.plant->root, root, 0);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  // The buttons stay off until the next selection change enables those that fit the chosen item.
  for (int id : {IDC_OV_PLANT_ADD, IDC_OV_PLANT_EDIT, IDC_OV_PLANT_DELETE}) enable(dialog, id, false);
}

void selection_changed(HWND dialog, _OV3_PLANT_COMPONENT* c) {
  g_editor.selected = c;
  // The previewer gets the new selection before free_deleted runs, so it is no longer set to a
  // component that is about to be freed.
  ov_plant_previewer_set_plant(g_editor.plant, c);
  free_deleted();
  enable(dialog, IDC_OV_PLANT_EDIT, c != nullptr);
  // A top segment has no parent and cannot be deleted; in a groundcover, parts without a parent
  // can.
  enable(dialog, IDC_OV_PLANT_DELETE, c && (c->parent || is_groundcover()));
  // Also enabled for the root item, where a plant takes a new top segment and a groundcover a new
  // leaf.
  enable(dialog, IDC_OV_PLANT_ADD, !is_leaf(c));
  request();
}

// ---- Adding and deleting ----------------------------------------------------------------------------

void append(_OV3_PLANT_COMPONENT** list, _OV3_PLANT_COMPONENT* c) {
  while (*list) list = &(*list)->next;
  *list = c;
}

// Walks the links themselves rather than the components, so removing the first entry needs no
// special case. A component that is not in the list leaves it unchanged.
void unlink(_OV3_PLANT_COMPONENT** list, _OV3_PLANT_COMPONENT* c) {
  for (; *list; list = &(*list)->next)
    if (*list == c) {
      *list = c->next;
      // Cuts the component off from its former siblings; whatever hangs on its own branch and part
      // lists stays with it.
      c->next = nullptr;
      return;
    }
}

// The sheet's result is not needed here, because add_component rebuilds the tree whether it was
// accepted or cancelled.
void run_sheet(HWND dialog) {
  ov_plant_component_sheet(dialog);
  SetFocus(dialog);
}

void add_component(HWND dialog, int command) {
  _OV3_PLANT* plant = g_editor.plant;
  _OV3_PLANT_COMPONENT* parent = g_editor.selected;
  if (command == IDM_OV_PLANT_SEGMENT) {
    // Segments cannot go into a groundcover or under a leaf.
    if (is_groundcover() || is_leaf(parent)) return;
    _OV3_PLANT_COMPONENT* c = ov_new_plant_component();
    if (!c) return;
    c->plant = plant;
    c->parent = parent;
    // With no selection the new segment joins the plant's top list; otherwise it becomes a branch
    // of the selected one.
    append(parent ? &parent->branch : &plant->root, c);
    g_editor.selected = c;
  } else {
    // A leaf needs a selected segment to sit on, except in a groundcover, where the selection is
    // ignored and the leaf joins the root list.
    if (!is_groundcover() && (!parent || is_leaf(parent))) return;
    _OV3_PLANT_COMPONENT* c = command == IDM_OV_PLANT_LEAF     ? ov_new_leaf_component()
                              : command == IDM_OV_PLANT_FLOWER ? ov_new_flower_component()
                                                               : ov_new_leaf_component_no_bitmap();
    if (!c) return;
    c->plant = plant;
    if (is_groundcover()) {
      append(&plant->root, c);
    } else {
      c->parent = parent;
      append(&parent->part, c);
    }
    // Selected before the sheet opens, so that ov_plant_editor_selected names the new component
    // while the sheet runs.
    g_editor.selected = c;
  }
  request();
  run_sheet(dialog);
  build_tree(dialog);
}

void delete_component(HWND dialog) {
  _OV3_PLANT_COMPONENT* c = g_editor.selected;
  if (!c) return;
  _OV3_PLANT_COMPONENT* parent = c->parent;
  // The kind of component decides which of the parent's lists holds it; a part without a parent is
  // in the plant's root list.
  if (is_leaf(c))
    unlink(parent ? &parent->part : &g_editor.plant->root, c);
  else if (parent)
    unlink(&parent->branch, c);
  else
    return;
  // Only unlinked for now: the selection still points to it. selection_changed frees it later, or
  // ov_edit_plant does once the dialog has closed.
  g_editor.deleted.push_back(c);
  build_tree(dialog);
}

void show_add_menu(HWND dialog) {
  if (!g_add_menu) g_add_menu = LoadMenuW(ov_resource_module, MAKEINTRESOURCEW(IDM_OV_PLANT_ADD));
  if (!g_add_menu) return;
  HMENU popup = GetSubMenu(g_add_menu, 0);
  ov_set_menu_text(popup, nullptr);
  // Set at each showing, because the loaded menu is kept between openings and the next plant may
  // be of another kind.
  EnableMenuItem(popup, IDM_OV_PLANT_SEGMENT, MF_BYCOMMAND | (is_groundcover() ? MF_GRAYED : MF_ENABLED));
  RECT rc{};
  GetWindowRect(GetDlgItem(dialog, IDC_OV_PLANT_ADD), &rc);
  // The choice comes back to the dialog as a WM_COMMAND, which leads to add_component.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, rc.left, rc.bottom, 0, dialog, nullptr);
}

// ---- The dialog -------------------------------------------------------------------------------------

void init_views(HWND dialog) {
  HWND outline = GetDlgItem(dialog, IDC_OV_PLANT_OUTLINE), rt = GetDlgItem(dialog, IDC_OV_PLANT_RAYTRACE);
  g_views[0].make(outline);
  g_views[1].make(rt);
  // The bitmaps survive from an earlier opening, but the controls are new windows each time, so
  // the targets are always set again.
  ov_plant_previewer_set_outline_target(outline, g_views[0].bitmap);
  // The gap is the unused bytes at a row's end. With 3 bytes a pixel, a row of 101 pixels fills
  // 303 bytes, so a stride of 304 leaves a gap of 1.
  ov_plant_previewer_set_raytrace_target(rt, g_views[1].bitmap, g_views[1].bits, g_views[1].row_gap(),
                                         g_views[1].bits_per_pixel());
}

void init_image_list(HWND dialog) {
  if (!g_images) {
    g_images = ImageList_Create(16, 16, ILC_COLOR24, 5, 0);
    for (int i = 0; i < 5 && g_images; ++i) {
      HBITMAP picture = LoadBitmapW(ov_resource_module, MAKEINTRESOURCEW(IDB_OV_PLANT_TREE_FIRST + i));
      ImageList_Add(g_images, picture, nullptr);
      // The image list keeps its own copy of the picture, so the loaded bitmap can be deleted.
      if (picture) DeleteObject(picture);
    }
  }
  SendMessageW(GetDlgItem(dialog, IDC_OV_PLANT_TREE), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(g_images));
}

void init_dialog(HWND dialog) {
  g_editor.dialog = dialog;
  if (is_groundcover()) {
    for (int id : kGroundcoverHidden) show(dialog, id, false);
  } else if (!is_creeper()) {
    show(dialog, 1499, false);
    show(dialog, 1034, false);
  }
  init_views(dialog);
  ov_center_window(dialog);
  ov_init_window_text(dialog, nullptr);
  // The height's label names what the height measures: a groundcover's width, a creeper's length.
  if (is_groundcover()) ov_SetWindowText(GetDlgItem(dialog, 1494), ov_get_message(nullptr, kWidthText));
  else if (is_creeper()) ov_SetWindowText(GetDlgItem(dialog, 1494), ov_get_message(nullptr, kLengthText));
  ov_init_dropdown_button(GetDlgItem(dialog, IDC_OV_PLANT_ADD));
  ov_init_season_popdown(GetDlgItem(dialog, IDC_OV_PLANT_SEASON), ov_plant_previewer_season(), 0);
  init_image_list(dialog);
  build_tree(dialog);
  ov_plant_previewer_set_editor(dialog);
  request();
}

// The definition's values, in the order the bindings are tried; 1 when one handled the message.
int bindings(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Fetched at every message, since a sheet may have replaced the definition since the last one.
  _OV3_PLANT* p = g_editor.plant;
  if (toggle_msg_handler(dialog, message, wparam, lparam, 1464, reinterpret_cast<unsigned*>(&p->flags), 0x1)) return 1;
  if (string_msg_handler(dialog, message, wparam, lparam, 1426, p->botanical_name, int(sizeof p->botanical_name)))
    return 1;
  if (is_creeper() && scalar_msg_handler_ex(dialog, message, wparam, lparam, 1034, &p->creeper_offset, 1.0, 0.0, 1e12))
    return 1;
  // The fields show diameters while the definition stores radii: a min_radius of 0.05 appears as
  // 0.1, and an entry of 0.3 is stored as 0.15. The locals are written back only when their
  // handler reports a change.
  double smallest = 2.0 * p->min_radius, largest = 2.0 * p->max_radius;
  if (scalar_msg_handler_ex(dialog, message, wparam, lparam, 1032, &smallest, 1.0, 0.0001, largest)) {
    p->min_radius = smallest / 2.0;
    request();
    return 1;
  }
  // Each diameter is a limit for the other, so the smallest is meant to stay at or below the
  // largest.
  if (scalar_msg_handler_ex(dialog, message, wparam, lparam, 1033, &largest, 1.0, smallest, 4.0)) {
    p->max_radius = largest / 2.0;
    request();
    return 1;
  }
  if (scalar_msg_handler_ex(dialog, message, wparam, lparam, 1231, &g_editor.preview_diameter, 1.0, smallest, largest)) {
    ov_plant_previewer_set_diameter(g_editor.preview_diameter);
    request();
    return 1;
  }
  if (toggle_msg_handler(dialog, message, wparam, lparam, 1410, &g_editor.draw_leaves, 1)) {
    ov_plant_previewer_set_draw_leaves(int(g_editor.draw_leaves & 1));
    request();
    return 1;
  }
  return 0;
}

// Detaches the previewer before the window goes away, then closes with 1 for OK or 0 for Cancel.
void end(HWND dialog, int result) {
  ov_plant_previewer_set_editor(nullptr);
  g_editor.dialog = nullptr;
  EndDialog(dialog, result);
}

INT_PTR CALLBACK editor_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init_dialog(dialog);
    bindings(dialog, message, wparam, lparam);
    return TRUE;
  }
  if (!g_editor.plant) return FALSE;
  // The bound fields see each message first; one they handle does not reach the switch below.
  if (bindings(dialog, message, wparam, lparam)) return TRUE;
  switch (message) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlID != IDC_OV_PLANT_OUTLINE && item->CtlID != IDC_OV_PLANT_RAYTRACE) return FALSE;
      // Changes of focus or selection alone need no new picture.
      if (!(item->itemAction & ODA_DRAWENTIRE)) return TRUE;
      // Lets work in progress finish before both views are requested again.
      ov_plant_previewer_wait_idle();
      request();
      RECT rc = item->rcItem;
      DrawEdge(item->hDC, &rc, EDGE_SUNKEN, BF_RECT);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom != IDC_OV_PLANT_TREE || header->code != TVN_SELCHANGEDW) return FALSE;
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lparam);
      selection_changed(dialog, reinterpret_cast<_OV3_PLANT_COMPONENT*>(change->itemNew.lParam));
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      switch (id) {
        case IDC_OV_PLANT_ADD:
          if (code == BN_CLICKED) show_add_menu(dialog);
          return TRUE;
        case IDM_OV_PLANT_SEGMENT:
        case IDM_OV_PLANT_LEAF:
        case IDM_OV_PLANT_FLOWER:
        case IDM_OV_PLANT_LEAF_NO_BITMAP: add_component(dialog, id); return TRUE;
        case IDC_OV_PLANT_EDIT:
          if (!g_editor.selected) return TRUE;
          // A cancelled sheet puts back a copy of the definition: the tree names the copy's components.
          if (!ov_plant_component_sheet(dialog)) build_tree(dialog);
          SetFocus(dialog);
          return TRUE;
        case IDC_OV_PLANT_DELETE: delete_component(dialog); return TRUE;
        case IDC_OV_PLANT_SEASON:
          if (code != CBN_SELCHANGE) return FALSE;
          // The list was filled without the extra entry, so its index is the season number itself.
          ov_plant_previewer_set_season(int(SendMessageW(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0)));
          request();
          return TRUE;
        case IDOK:
          // If the save dialog does not report success, the editor stays open with the edits
          // intact.
          if (g_interactive_save && !ov_ui_save_plant(dialog, g_editor.plant)) return TRUE;
          end(dialog, 1);
          return TRUE;
        case IDCANCEL: end(dialog, 0); return TRUE;
        case IDC_OV_HELP_BUTTON: ov_help(kHelpTopic); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

HWND ov_plant_editor_window() { return g_editor.dialog; }

// Edits *plant in place and keeps a duplicate for Cancel. Either way *plant may hold another
// address afterwards, so callers must drop older pointers into the definition. Returns 1 after OK,
// and 0 after Cancel or when the editor could not start.
OV3_API int ov_edit_plant(HWND parent, _OV3_PLANT** plant, WCHAR* library_path, WCHAR* library_name, WCHAR* plant_name) {
  if (!plant || !*plant || g_editor.plant) return 0;
  _OV3_PLANT* backup = ov_dupe_plant_def(*plant, nullptr, nullptr);
  if (!backup) return 0;
  g_editor.plant = *plant;
  g_editor.selected = nullptr;
  // The previewer is shared, so its present targets are remembered here and put back at the end.
  _OV3_PLANT_PREVIEW_TARGETS saved{};
  ov_plant_previewer_get_targets(&saved);
  ov_plant_previewer_set_plant(*plant, nullptr);
  // The two radii add up to the mean diameter, and the preview starts at 80 percent of it, capped
  // at 0.3. Radii of 0.05 and 0.1 give 0.12; radii of 0.2 and 0.3 would give 0.4 and are cut to
  // 0.3.
  g_editor.preview_diameter = std::min(0.8 * ((*plant)->min_radius + (*plant)->max_radius), 0.3);
  ov_plant_previewer_set_diameter(g_editor.preview_diameter);
  g_editor.document = ov_host_get_current_doc();
  const size_t n = u16len(ov_support_dir);
  // A backslash is added only when the folder's text is not empty and does not already end in one.
  const bool slash = n == 0 || ov_support_dir[n - 1] == u'\\';
  u16snprintf(g_leaf_folder, MAX_PATH, u"%s%splants\\opacity\\", ov_support_dir, slash ? u"" : u"\\");
  _OV3_LIB_BROWSER* save = ov_plant_save_state();
  lstrcpynW(save->library_path, library_path ? library_path : u"", OV3_LIB_PATH_CHARS);
  lstrcpynW(save->library_name, library_name ? library_name : u"", OV3_LIB_NAME_CHARS);
  lstrcpynW(save->key, plant_name ? plant_name : u"", OV3_LIB_KEY_CHARS);

  const INT_PTR result = ov_DialogBoxParam(ov_resource_module, IDD_OV_PLANT_EDITOR, parent, editor_procedure, 0);

  // Repeats what end does, which covers a dialog that finished without passing through it.
  ov_plant_previewer_set_editor(nullptr);
  g_editor.dialog = nullptr;
  // Deleted components are no longer linked into the plant, so free_plant would not find them
  // there.
  free_deleted();
  if (result == 1) {
    *plant = g_editor.plant;
    // The save dialog's fields go back to the caller only after OK. Each buffer passed in must
    // have room for the full character count of its field.
    if (library_path) lstrcpynW(library_path, save->library_path, OV3_LIB_PATH_CHARS);
    if (library_name) lstrcpynW(library_name, save->library_name, OV3_LIB_NAME_CHARS);
    if (plant_name) lstrcpynW(plant_name, save->key, OV3_LIB_KEY_CHARS);
    free_plant(backup);
  } else {
    // The previewer draws from copies: the edited definition can go at once.
    ov_plant_previewer_set_plant(nullptr, nullptr);
    free_plant(g_editor.plant);
    *plant = backup;
  }
  // Clearing this lets the editor be opened again.
  g_editor.plant = nullptr;
  g_editor.selected = nullptr;
  ov_plant_previewer_set_plant(*plant, nullptr);
  ov_plant_previewer_put_targets(&saved);
  return result == 1 ? 1 : 0;
}

// Fills the list with seven seasons, numbered from 0. With the extra entry in front, every index
// moves up by one: season 2 becomes index 3, and a selection of -1 picks the extra entry.
OV3_API int ov_init_season_popdown(HWND combo, int selection, int with_extra) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (with_extra) {
    ov_add_combo_box_item(combo, ov_get_message(nullptr, kSeasonTexts));
    ++selection;
  }
  for (int i = 1; i <= 7; ++i) ov_add_combo_box_item(combo, ov_get_message(nullptr, kSeasonTexts + i));
  SendMessageW(combo, CB_SETCURSEL, WPARAM(selection), 0);
  return 1;
}

OV3_API int ov_set_plantlib_interactive_save(int flag) {
  g_interactive_save = flag;
  return flag;
}

OV3_API _OV3_PLANT* ov_plant_editor_plant(void) { return g_editor.plant; }
OV3_API _OV3_PLANT_COMPONENT* ov_plant_editor_selected(void) { return g_editor.selected; }

// Changes pointers only: the previous definition is not freed and the tree is not rebuilt here.
// The selected component must belong to the new plant or be null.
OV3_API int ov_plant_editor_replace(_OV3_PLANT* plant, _OV3_PLANT_COMPONENT* selected) {
  g_editor.plant = plant;
  g_editor.selected = selected;
  ov_plant_previewer_set_plant(plant, selected);
  return 1;
}

// The text lives in a static buffer that each ov_edit_plant call rewrites; before the first call
// it is empty.
OV3_API const WCHAR* ov_plant_leaf_bitmap_folder(void) { return g_leaf_folder; }

// The editor's pictures; the browser frees its own.
void ov_plant_editor_release() {
  // Releasing also resets each picture, so the next opening makes it afresh, as it does the image
  // list and menu once their handles are null.
  for (OvPlantPicture& v : g_views) v.release();
  if (g_images) ImageList_Destroy(g_images);
  g_images = nullptr;
  if (g_add_menu) DestroyMenu(g_add_menu);
  g_add_menu = nullptr;
}

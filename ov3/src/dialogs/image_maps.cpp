// A material's image maps: the list on the material editor's page (add, edit, remove, each undone
// by Cancel) and the four-page sheet that edits one image map while the editor's preview follows.
#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "dialogs/image_panel.h"
#include "dialogs/material_pages.h"
#include "dialogs/resource_ids.h"
#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/preview_instance.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "win32/commctrl.h"

namespace {

// The narrow tree-view notifications carry the same record up to the item's data.
constexpr UINT kSelChangedA = TVN_FIRST - 2;
constexpr UINT kSelChangedW = TVN_FIRST - 51;
constexpr UINT kItemExpandedA = TVN_FIRST - 6;
constexpr UINT kItemExpandedW = TVN_FIRST - 55;

constexpr int kSheetCaption = 2309;
// PSH_NOAPPLYNOW removes the Apply button, so the sheet ends in OK or Cancel, the two outcomes
// that add_map and edit_map tell apart.
constexpr int kSheetFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
constexpr int kAddedRange = 25;  // of 255: a new image map's colour-key range, 0.1 rounded up

// Main page.
constexpr int kTileWidth = 1111, kTileHeight = 1023, kTileLock = 1257;
constexpr int kStrength = 1318, kStrengthSpin = 1317, kRelief = 1319, kReliefSpin = 1316;
constexpr int kMirror = 1320, kFitHeight = 1377;
// Orientation page.
constexpr int kOriginX = 1264, kOriginY = 1265, kOriginZ = 1266;
constexpr int kPlaneCombo = 1354, kNormalText = 1356, kAngle = 1209, kAngleSpin = 1012;
// Advanced page: check boxes and their flag bits, then the channel radio buttons.
constexpr struct {
  int id;
  // These bits are 1, 2, 3, 7 and 8 and so stay clear of bits 4 to 6, which hold the channel
  // choice.
  unsigned bit;
} kAdvancedChecks[] = {{1323, 1u << 3}, {1321, 1u << 1}, {1322, 1u << 2}, {1325, 1u << 7}, {1324, 1u << 8}};
constexpr int kChannelRadios[4] = {1488, 1489, 1490, 1491};
// Bits 4, 5 and 6. The first radio button means none of them, and the other three set 0x10, 0x20
// and 0x40.
constexpr unsigned kChannelBits = 0x70;

// Filled from outside through ov_mat_editor_link; the sheet uses its window to place itself beside
// the editor.
_OV3_MAT_EDITOR_LINK g_link{};
// Points into the material's list and does not own the image map. Whatever frees or replaces that
// list has to clear it or set it anew.
_OV3_MAT_IMAGE* g_current = nullptr;  // the image map the list has selected and the sheet edits
_OV3_DOCUMENT* g_units_document = nullptr;  // drawing units of the sheet; none: core units
// The two control records live at file scope because the handlers need the same record from one
// message to the next. The main page fills both on WM_INITDIALOG, the plane record for the
// orientation page's use.
_OV3_SCALE_CONTROL g_tile{};
_OV3_REF_PLANE g_plane{};

// When the image maps own their pictures, a backup of the list holds its own copies, so that
// undoing and dropping it never frees a picture the other list still shows.
void free_maps(_OV3_MAT_IMAGE* first, bool own_pictures) {
  while (first) {
    // The link is read first, since the image map is gone after the free.
    _OV3_MAT_IMAGE* next = first->next;
    ov_free_mat_image(first, own_pictures);
    first = next;
  }
}

// A copy of the list; a null for an empty list, and also when memory ran out (then *complete is
// false and nothing half-made is kept).
_OV3_MAT_IMAGE* copy_maps(const _OV3_MAT_IMAGE* first, bool own_pictures, bool* complete) {
  _OV3_MAT_IMAGE* head = nullptr;
  // Points at the link to be filled next: first head itself, then the next field of the latest
  // copy. This keeps the order of the list without a special case for its first entry.
  _OV3_MAT_IMAGE** tail = &head;
  *complete = true;
  for (; first; first = first->next) {
    _OV3_MAT_IMAGE* copy = ov_dupe_mat_image_ex(first, own_pictures);
    if (!copy) {
      // What was copied so far is freed with the same own_pictures as it was copied with; a
      // different value would leak pictures or free shared ones.
      free_maps(head, own_pictures);
      *complete = false;
      return nullptr;
    }
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

// The list becomes the backup again (the edited list is freed), under the preview's lock.
void restore_maps(_OV3_MATERIAL* material, _OV3_MAT_IMAGE* backup, bool own_pictures) {
  ov_mat_lock();
  _OV3_MAT_IMAGE* edited = material->ImageList;
  // The material gets the backup before the edited list is freed, so its list pointer does not
  // lead to freed image maps. The material now owns the backup, and the caller must not free it.
  material->ImageList = backup;
  // The selected image map belonged to the edited list and is about to be freed.
  g_current = nullptr;
  free_maps(edited, own_pictures);
  ov_mat_unlock();
  // The redraw is asked for after the lock is released.
  ov_mat_redraw();
}

// Width, height and their inverses change together: a width of 4 stores an inverse of 0.25. Both
// sizes must be other than zero.
void store_tile(_OV3_MAT_IMAGE* image) {
  image->tile_width = g_tile.values[0];
  image->tile_height = g_tile.values[1];
  image->inverse_tile_width = 1.0 / image->tile_width;
  image->inverse_tile_height = 1.0 / image->tile_height;
}

void rebuild_matrix(_OV3_MAT_IMAGE* image) {
  // The matrix is derived from axis, origin and rotation, so it has to be rebuilt after a change
  // to one of them. The rotation goes in with its sign reversed.
  ov_build_matrix(image->axis, image->origin, -double(image->rotation), image->matrix);
}

// Besides running its own controls, this page sets up the state that the orientation page shares:
// the drawing units and the plane record. Changes go straight into the selected image map, and
// Cancel is handled outside by the backup list.
INT_PTR CALLBACK main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MAT_IMAGE* image = g_current;
  if (!image) return FALSE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, nullptr);
    if (g_link.window) ov_align_window_right(GetParent(page), g_link.window);
    g_units_document = ov_host_get_current_doc();
    g_tile = _OV3_SCALE_CONTROL{};
    // The tile sizes are copied into the control record and come back through store_tile, which
    // also renews the inverses.
    g_tile.document = g_units_document;
    g_tile.count = 2;
    g_tile.edit_ids[0] = kTileWidth;
    g_tile.edit_ids[1] = kTileHeight;
    g_tile.values[0] = image->tile_width;
    g_tile.values[1] = image->tile_height;
    g_tile.lock_id = kTileLock;
    g_tile.locked = 1;
    // A plane needs a normal: a zero one means the plan's, any other is the user's and kept.
    if (image->axis[0] == 0 && image->axis[1] == 0 && image->axis[2] == 0) image->axis[2] = 1;
    g_plane = _OV3_REF_PLANE{};
    g_plane.combo_id = kPlaneCombo;
    g_plane.normal_id = kNormalText;
    // Normal and angle are pointers into the image map itself, so the plane handler edits it in
    // place; the record is valid for this image map alone.
    g_plane.normal = image->axis;
    g_plane.angle_ids[0] = kAngle;
    g_plane.angle_ids[1] = kAngleSpin;
    g_plane.angle = &image->rotation;
  }
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 220)) return TRUE;
  int changed = scale_control_msg_handler(page, message, wparam, lparam, &g_tile);
  if (changed) {
    // A negative result also counts as handled but brings no new sizes, so just a positive one is
    // stored.
    if (changed > 0) store_tile(image);
    ov_mat_redraw();
    return TRUE;
  }
  int strength_ids[2] = {kStrength, kStrengthSpin};
  int relief_ids[2] = {kRelief, kReliefSpin};
  auto* flags = reinterpret_cast<unsigned*>(&image->flags);
  if (float_msg_handler(page, message, wparam, lparam, strength_ids, &image->strength, 0.0, 1.0) ||
      float_msg_handler(page, message, wparam, lparam, relief_ids, &image->relief, -1.0, 1.0) ||
      toggle_msg_handler(page, message, wparam, lparam, kMirror, flags, OV3_IMAGE_MIRROR)) {
    ov_mat_redraw();
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kFitHeight) {
    const _OV3_BITMAP* bitmap = image->bitmap;
    if (bitmap && bitmap->width > 0) {
      // Gives the tile the proportions of the picture while keeping its width. A picture of 400 by
      // 100 pixels on a tile 8 wide makes the height 100 / 400 * 8 = 2. The test for a positive
      // width above guards the division.
      g_tile.values[1] = double(bitmap->height) / bitmap->width * g_tile.values[0];
      store_tile(image);
      scale_control_msg_handler(page, WM_INITDIALOG, 0, 0, &g_tile);  // shows the values again
      ov_mat_redraw();
    }
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

INT_PTR CALLBACK map_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) ov_init_window_text(page, nullptr);
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 221)) return TRUE;
  if (ov_image_panel_message(page, message, wparam, lparam, ov_bitmap_dialog_panel())) {
    // The panel also claims messages that change nothing in the picture, so the preview is redrawn
    // for commands alone.
    if (message == WM_COMMAND) ov_mat_redraw();
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

// Relies on the main page having handled its WM_INITDIALOG, which fills g_plane and
// g_units_document.
INT_PTR CALLBACK orientation_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MAT_IMAGE* image = g_current;
  if (!image) return FALSE;
  if (message == WM_INITDIALOG) ov_init_window_text(page, nullptr);
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 222)) return TRUE;
  int origin_ids[3] = {kOriginX, kOriginY, kOriginZ};
  // The document's inverse scale is handed to the point handler as the conversion factor; without
  // a document it is 1 and the origin is shown as stored.
  const double factor = g_units_document ? g_units_document->inverse_scale : 1.0;
  if (point_msg_handler_ex(page, message, wparam, lparam, origin_ids, image->origin, factor) ||
      ov_ref_plane_message_handler(page, message, wparam, lparam, &g_plane)) {
    // The handlers write the origin, axis and angle but not the matrix made from them, so it is
    // rebuilt before the preview is drawn.
    rebuild_matrix(image);
    ov_mat_redraw();
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

INT_PTR CALLBACK advanced_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MAT_IMAGE* image = g_current;
  if (!image) return FALSE;
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 223)) return TRUE;
  auto* flags = reinterpret_cast<unsigned*>(&image->flags);
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, nullptr);
    // If more than one channel bit is set, the highest wins: 0x60 selects the last button. No bit
    // selects the first.
    const int checked = (*flags & 0x40) ? 3 : (*flags & 0x20) ? 2 : (*flags & 0x10) ? 1 : 0;
    CheckRadioButton(page, kChannelRadios[0], kChannelRadios[3], kChannelRadios[checked]);
  }
  for (const auto& check : kAdvancedChecks)
    if (toggle_msg_handler(page, message, wparam, lparam, check.id, flags, check.bit)) {
      ov_mat_redraw();
      return TRUE;
    }
  if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED)
    for (int i = 0; i < 4; ++i)
      if (LOWORD(wparam) == kChannelRadios[i]) {
        *flags = (*flags & ~kChannelBits) | (i ? 0x10u << (i - 1) : 0u);
        ov_mat_redraw();
        return TRUE;
      }
  return message == WM_INITDIALOG;
}

// Needs a selected image map. The result is positive for OK; both callers treat anything else, a
// failure to open included, as Cancel.
INT_PTR run_sheet(HWND parent) {
  ov_reset_bitmap_dialog_panel(g_current);
  _OV3_IMAGE_PANEL* panel = ov_bitmap_dialog_panel();
  // The path is set after the reset, so that the panel starts out with the file of the selected
  // image map.
  lstrcpynW(panel->file.path, g_current->file_name, OV3_IMAGE_PATH_CHARS);
  const _OV3_PROP_PAGE pages[4] = {
      {u"^^2300Main", main_page, &ov_resource_module, IDD_OV_IMAGE_MAP_MAIN, 0},
      {u"^^2320Map", map_page, &ov_resource_module, IDD_OV_IMAGE_MAP_MAP, 0},
      {u"^^900Orientation", orientation_page, &ov_resource_module, IDD_OV_IMAGE_MAP_ORIENTATION, 0},
      {u"^^2340Advanced", advanced_page, &ov_resource_module, IDD_OV_IMAGE_MAP_ADVANCED, 0},
  };
  const _OV3_STRING_TABLE table = ov_main_string_table();
  const INT_PTR result =
      ov_PropertySheetEx(pages, 4, parent, ov_get_message(table, kSheetCaption), kSheetFlags, 0, table);
  // The document is borrowed for the time of the sheet and is fetched again when the main page
  // next starts.
  g_units_document = nullptr;
  return result;
}

// Builds the tree anew from the material's list, with the address of each image map as the item's
// data. The selection survives if its image map is still in the list; otherwise nothing is
// selected and Edit and Remove are switched off.
void fill_tree(HWND dialog, const _OV3_MATERIAL* material) {
  HWND tree = GetDlgItem(dialog, IDC_OV_MAPS_TREE);
  _OV3_MAT_IMAGE* current = g_current;  // emptying the tree reports a selection of nothing
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  HTREEITEM selected = nullptr;
  for (_OV3_MAT_IMAGE* image = material->ImageList; image; image = image->next) {
    HTREEITEM item = ov_insert_tree_item(tree, image->file_name, TVI_ROOT, reinterpret_cast<LPARAM>(image), 0, 0);
    if (image == current) selected = item;
  }
  // Set again here because the notifications sent while the tree was emptied may have cleared it.
  g_current = selected ? current : nullptr;
  if (selected) ov_hilite_tree_item(tree, selected, 2);
  EnableWindow(GetDlgItem(dialog, IDC_OV_MAPS_EDIT), g_current != nullptr);
  EnableWindow(GetDlgItem(dialog, IDC_OV_MAPS_REMOVE), g_current != nullptr);
}

// Appends a new image map, asks for its picture and opens the sheet on it. The backup is made
// before anything changes, and each way out either frees it or gives it back to the material, so
// it is dealt with exactly once.
void add_map(HWND dialog, _OV3_MATERIAL* material) {
  const bool own = ov_dialog_owns_pictures();
  bool complete = false;
  _OV3_MAT_IMAGE* backup = copy_maps(material->ImageList, own, &complete);
  _OV3_MAT_IMAGE* added = complete ? ov_new_mat_image() : nullptr;
  if (!added) {
    // A failed copy has returned null, so this frees something only when the copy worked and the
    // new image map could not be made.
    free_maps(backup, own);
    return;
  }
  // The preview's lock is held just while the list is changed and not while a dialog waits for the
  // user.
  ov_mat_lock();
  _OV3_MAT_IMAGE** tail = &material->ImageList;
  while (*tail) tail = &(*tail)->next;
  *tail = added;
  g_current = added;
  ov_mat_unlock();
  _OV3_IMAGE_FILE& file = ov_bitmap_dialog_panel()->file;
  file.path[0] = 0;
  _OV3_BITMAP* picture = nullptr;
  if (!ov_ui_select_bitmap(dialog, &file, &picture, ov_dialog_bitmap_list()) || !picture) {
    // No picture was chosen: the list with the empty image map is freed and the backup takes its
    // place.
    restore_maps(material, backup, own);
    return;
  }
  ov_mat_lock();
  added->bitmap = picture;
  lstrcpynW(added->file_name, file.path, OV3_MAT_IMAGE_PATH_CHARS);
  if (picture->width > 0) {
    // The height follows the picture's proportions: with a tile width of 1 and a picture of 200 by
    // 100 the height is 0.5. The inverse is renewed with it.
    added->tile_height = added->tile_width * picture->height / picture->width;
    added->inverse_tile_height = 1.0 / added->tile_height;
  }
  if (added->mask) {
    added->mask->range = 0.1f;
    // The byte form of the range must agree with the float above: 0.1 * 255 is 25.5, kept as 25.
    added->mask->range_byte = kAddedRange;
  }
  ov_mat_unlock();
  if (run_sheet(dialog) > 0) free_maps(backup, own);
  else restore_maps(material, backup, own);
}

// The sheet works on the material's own list and the copy is the one set aside, so g_current stays
// valid while the sheet is open. Without a complete backup Cancel could not be honoured, so the
// sheet is not opened.
void edit_map(HWND dialog, _OV3_MATERIAL* material) {
  if (!g_current) return;
  const bool own = ov_dialog_owns_pictures();
  bool complete = false;
  _OV3_MAT_IMAGE* backup = copy_maps(material->ImageList, own, &complete);
  if (!complete) return;
  if (run_sheet(dialog) > 0) free_maps(backup, own);
  else restore_maps(material, backup, own);
}

void remove_map(_OV3_MATERIAL* material) {
  if (!g_current) return;
  ov_mat_lock();
  // Walks over the links rather than the image maps, so removing the first entry needs no special
  // case.
  for (_OV3_MAT_IMAGE** link = &material->ImageList; *link; link = &(*link)->next)
    if (*link == g_current) {
      *link = g_current->next;
      // The image map is freed after its successor has been linked in, and the loop ends at once,
      // because link->next would now belong to another entry.
      ov_free_mat_image(g_current, ov_dialog_owns_pictures());
      break;
    }
  // Also keeps fill_tree, which runs next, from comparing the list with a freed address.
  g_current = nullptr;
  ov_mat_unlock();
  ov_mat_redraw();
}

}  // namespace

OV3_API _OV3_MAT_EDITOR_LINK* ov_mat_editor_link(void) { return &g_link; }

// Returns 1 for what it has handled and 0 for the rest, WM_INITDIALOG among it, so the caller can
// go on with its own set-up. The material must be the same one the tree was filled from, since the
// items hold addresses of its image maps.
OV3_API int ov_image_map_list_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                          _OV3_MATERIAL* material) {
  if (!material) return 0;
  switch (message) {
    case WM_INITDIALOG:
      g_current = nullptr;
      fill_tree(dialog, material);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (!header || int(header->idFrom) != IDC_OV_MAPS_TREE) return 0;
      // Claimed without doing anything: the image maps are all inserted at the root, so there is
      // no branch to follow.
      if (header->code == kItemExpandedA || header->code == kItemExpandedW) return 1;
      if (header->code != kSelChangedA && header->code != kSelChangedW) return 0;
      // When the selection goes to nothing the data is null, which clears g_current and switches
      // both buttons off.
      g_current = reinterpret_cast<_OV3_MAT_IMAGE*>(reinterpret_cast<const NMTREEVIEWW*>(lparam)->itemNew.lParam);
      EnableWindow(GetDlgItem(dialog, IDC_OV_MAPS_EDIT), g_current != nullptr);
      EnableWindow(GetDlgItem(dialog, IDC_OV_MAPS_REMOVE), g_current != nullptr);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_OV_MAPS_ADD: add_map(dialog, material); break;
        case IDC_OV_MAPS_EDIT: edit_map(dialog, material); break;
        case IDC_OV_MAPS_REMOVE: remove_map(material); break;
        default: return 0;
      }
      // The tree is refilled after each of the three commands, also a cancelled one: restoring the
      // backup replaces the image maps, and the old items would still hold the freed addresses.
      fill_tree(dialog, material);
      return 1;
  }
  return 0;
}

// The decal sheet: the decal's picture and mask, how strongly it shows and where the host places
// it, and the finish it gives the surface.
#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "dialogs/image_panel.h"
#include "dialogs/material_pages.h"
#include "dialogs/resource_ids.h"
#include "ov3/bitmap.h"
#include "ov3/colour_controls.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/decal.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/material.h"
#include "ov3/material_editor.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "win32/commctrl.h"

namespace {

// Runs a modal property sheet of three pages over one decal and either keeps the edits or puts the
// old values back. ov_edit_decal saves the record, prepares the image panel inside it and
// publishes the decal through g_decal, which the page procedures read because they get no pointer
// of their own. The pages write straight into the decal while the sheet is up, so cancelling means
// restoring the saved copy. The chosen picture is the exception: it waits in the panel and reaches
// the decal only when the sheet is accepted.
constexpr int kCaption = 2500;
constexpr int kProjectionTexts[3] = {2511, 2512, 2513};  // planar (and any other), cylindrical, spherical

_OV3_DECAL* g_decal = nullptr;
int g_hide_adjust = 0;

INT_PTR CALLBACK map_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The page is a child of the sheet, so the parent is the window to centre; this page is the
    // first in the sheet's list.
    ov_center_window(GetParent(page));
    ov_init_window_text(page, nullptr);
  }
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 410)) return TRUE;
  if (g_decal && ov_image_panel_message(page, message, wparam, lparam, &g_decal->panel)) return TRUE;
  return message == WM_INITDIALOG;
}

// Hides the sheet and its owner while the host's adjust call runs, then shows them again, the
// sheet first. The call gets the live decal, so what the host changes there is also undone by a
// cancel.
void adjust(HWND page) {
  HWND sheet = GetParent(page);
  HWND owner = GetWindow(sheet, GW_OWNER);
  if (owner) ShowWindow(owner, SW_HIDE);
  ShowWindow(sheet, SW_HIDE);
  ov_host_adjust_decal(g_decal);
  ShowWindow(sheet, SW_SHOW);
  if (owner) ShowWindow(owner, SW_SHOW);
}

INT_PTR CALLBACK settings_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_DECAL* d = g_decal;
  // Messages that come while no decal is being edited are left unhandled, since everything below
  // dereferences the pointer.
  if (!d) return FALSE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, nullptr);
    // Values other than 1 and 2 fall back to index 0, which keeps the array access in range: a
    // projection of 7 shows text 2511.
    const int projection = d->projection == 1 || d->projection == 2 ? d->projection : 0;
    SetDlgItemTextW(page, IDC_OV_DECAL_PROJECTION, ov_get_message(ov_main_string_table(), kProjectionTexts[projection]));
    // The button and the projection text appear together, and only when the host offers an adjust
    // call and has not asked for the button to be hidden.
    const bool adjustable = !g_hide_adjust && ov_host_has_adjust_decal();
    ov_items::show(page, IDC_OV_DECAL_ADJUST, adjustable);
    ov_items::show(page, IDC_OV_DECAL_PROJECTION, adjustable);
  }
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 411)) return TRUE;
  int strength_ids[2] = {1318, 1317}, bump_ids[2] = {1319, 1316};
  // The handlers are tried in turn and the first one that takes the message ends the chain; each
  // works directly on a field of the decal.
  if (toggle_msg_handler(page, message, wparam, lparam, 1505, reinterpret_cast<unsigned*>(&d->flags),
                         OV3_DECAL_TWO_SIDED) ||
      float_msg_handler(page, message, wparam, lparam, strength_ids, &d->Strength, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, bump_ids, &d->Bump, -1, 1))
    return TRUE;
  if (message == WM_COMMAND && LOWORD(wparam) == IDC_OV_DECAL_ADJUST && HIWORD(wparam) == BN_CLICKED) {
    adjust(page);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

INT_PTR CALLBACK finish_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_DECAL* d = g_decal;
  if (!d) return FALSE;
  if (message == WM_INITDIALOG) ov_init_window_text(page, nullptr);
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 412)) return TRUE;
  if (color_swatch_message_handler(page, message, wparam, lparam, 1544, d->ColorSh, 0)) return TRUE;
  if (message == WM_COMMAND && LOWORD(wparam) == 1544 && HIWORD(wparam) == BN_CLICKED) {
    // The picker takes an array of colour pointers; here it holds just the one, so the choice
    // lands in the decal's own colour.
    float* colours[1] = {d->ColorSh};
    ov_mat_pick_colour(page, 1544, colours, 1, nullptr);
    return TRUE;
  }
  int reflection_ids[2] = {1038, 1037}, kt_ids[2] = {1041, 1040}, kdt_ids[2] = {1021, 1042};
  int highlight_ids[2] = {1542, 1463}, sharpness_ids[2] = {1539, 1462};
  // The reflection is shown as the share that stays: sqrt(1 - kDr).
  float s = std::sqrt(std::max(0.0f, 1 - d->kDr));
  if (track_edit_handler(page, message, wparam, lparam, &s, reflection_ids)) {
    // Inverts the square root above. A kDr of 0.75 is shown as 0.5; entering 0.8 stores 1 - 0.64 =
    // 0.36. The write happens only when the handler took the message, so merely showing the page
    // does not disturb kDr through rounding.
    d->kDr = 1 - s * s;
    return TRUE;
  }
  if (toggle_msg_handler(page, message, wparam, lparam, 1236, reinterpret_cast<unsigned*>(&d->flags),
                         OV3_DECAL_SPECULAR_COLOR) ||
      track_edit_handler(page, message, wparam, lparam, &d->kt, kt_ids) ||
      track_edit_handler(page, message, wparam, lparam, &d->kDt, kdt_ids) ||
      float_msg_handler_ex(page, message, wparam, lparam, highlight_ids, &d->kSh, 0, 2, 0.05, 2) ||
      float_msg_handler_ex(page, message, wparam, lparam, sharpness_ids, &d->nSh, 0, 301, 1, 2) ||
      ov_luminance_binding(page, message, wparam, lparam, &d->Luminance))
    return TRUE;
  return message == WM_INITDIALOG;
}

}  // namespace

// The setting outlives a single sheet and is read when the settings page initialises, so it has to
// be set before that page is created.
OV3_API int ov_no_decal_adjust_button(int hide) {
  g_hide_adjust = hide;
  return 1;
}

OV3_API int ov_edit_decal(HWND parent, _OV3_DECAL* decal) {
  if (!decal) return 0;
  // Cancel gives back the record and what the panel changes of its image map.
  const _OV3_DECAL before = *decal;
  // Held separately because the mask, file name and bitmap live outside the decal record, where
  // the copy in before does not reach them.
  _OV3_MAT_IMAGE* image = decal->image_map;
  _OV3_MASK mask_before{};
  WCHAR* name_before = nullptr;
  if (image) {
    if (image->mask) mask_before = *image->mask;
    // The size is in bytes, while the copy below counts characters. Without this memory the sheet
    // still opens, but a cancel then leaves the file name as it is.
    name_before = static_cast<WCHAR*>(ov_malloc(sizeof image->file_name));
    if (name_before) std::copy_n(image->file_name, OV3_MAT_IMAGE_PATH_CHARS, name_before);
  }
  _OV3_IMAGE_PANEL& panel = decal->panel;
  panel = _OV3_IMAGE_PANEL{};
  ov_reset_image_panel(&panel, image);
  panel.flags |= 1;
  // The panel starts from the decal's present picture, so accepting the sheet without choosing
  // another stores the same one again.
  panel.file = decal->picture;
  _OV3_BITMAP* bitmap_before = image ? image->bitmap : nullptr;

  const _OV3_PROP_PAGE pages[3] = {
      {u"^^2320Map", map_page, &ov_resource_module, IDD_OV_IMAGE_MAP_MAP, 0},
      {u"^^2501Settings", settings_page, &ov_resource_module, IDD_OV_DECAL_SETTINGS, 0},
      {u"^^2520Finish", finish_page, &ov_resource_module, IDD_OV_DECAL_FINISH, 0},
  };
  // Set just before the sheet runs and cleared right after it, so the page procedures see a decal
  // only during that time.
  g_decal = decal;
  const _OV3_STRING_TABLE table = ov_main_string_table();
  const INT_PTR result = ov_PropertySheetEx(pages, 3, parent, ov_get_message(table, kCaption),
                                            PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW, 0, table);
  g_decal = nullptr;
  if (panel.preview) DeleteObject(panel.preview);
  // Taken out before the panel is overwritten or cleared below.
  const _OV3_IMAGE_FILE chosen = panel.file;
  if (result == 1) {
    decal->picture = chosen;
  } else {
    const _OV3_IMAGE_PANEL kept = decal->panel;
    *decal = before;
    decal->panel = kept;
    if (image) {
      if (image->mask) *image->mask = mask_before;
      if (name_before) std::copy_n(name_before, OV3_MAT_IMAGE_PATH_CHARS, image->file_name);
      // A picture read for a choice that was cancelled is read again from the kept name when needed.
      if (image->bitmap != bitmap_before) {
        // The bitmap is freed only if the dialogs own their pictures; the image map's pointer is
        // dropped in either case.
        if (ov_dialog_owns_pictures()) ov_free_bitmap(image->bitmap);
        image->bitmap = nullptr;
      }
    }
  }
  ov_free(name_before);
  // The panel is emptied after both outcomes, so the decal does not keep the handle of the preview
  // deleted above.
  decal->panel = _OV3_IMAGE_PANEL{};
  return result == 1 ? 1 : 0;
}

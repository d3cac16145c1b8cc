// A material's bumps on the material editor's Bumps and Maps page: the list, a menu that adds a
// rubble, sandpaper or pyramid bump, and the two-page sheet that edits one (each undone by Cancel).
#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "dialogs/material_pages.h"
#include "dialogs/resource_ids.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "win32/commctrl.h"

namespace {

constexpr int kSheetFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
constexpr unsigned kPyramidFlag = 0x2;

// A kind of bump: its procedure, the text of its name and of its sheet's caption, its size factor.
struct BumpKind {
  int command;
  OV3_BUMP_PROC procedure;
  int name, caption;
  // The starting Frequency on all three axes. The Main page shows the reciprocal, so 64 appears as
  // a size of 1 / 64 = 0.015625.
  double size_factor;
  unsigned flags;
};
// Each bump is named by its own procedure's text (Rubble 671, Sandpaper 672), as libraries name them.
const BumpKind kBumpKinds[] = {
    {IDM_OV_SANDPAPER, ov_bump_sandpaper, 672, 669, 128, 0},
    {IDM_OV_RUBBLE, ov_bump_rubble, 671, 668, 64, 0},
    {IDM_OV_PYRAMID, ov_bump_pyramid, 673, 670, 16, kPyramidFlag},
};

_OV3_BUMP* g_current = nullptr;  // the tree's selection, the bump the sheet edits
HMENU g_menu = nullptr;
_OV3_SCALE_CONTROL g_sizes{};
double g_units = 1;  // the document's inverse scale, taken by the Main page

// The matrix is derived from axis, origin and rotation, so code that changes one of these has to
// call this before the bump is used again. The rotation goes in negated.
void rebuild_matrix(_OV3_BUMP& bump) {
  ov_build_matrix(bump.axis, bump.origin, -double(bump.rotation), bump.matrix);
}

INT_PTR CALLBACK main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_BUMP* bump = g_current;
  if (!bump) return FALSE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, nullptr);
    if (HWND editor = ov_mat_editor_window()) ov_align_window_right(GetParent(page), editor);
    _OV3_DOCUMENT* document = ov_host_get_current_doc();  // none: core units
    g_units = document ? document->inverse_scale : 1;
    g_sizes = _OV3_SCALE_CONTROL{0, document, 3, {1111, 1023, 1024}, {}, 1257, 1};
    // The page edits sizes while the bump stores frequencies: 128 is shown as 0.0078125, and an
    // edited size is inverted again on its way back.
    for (int i = 0; i < 3; ++i) g_sizes.values[i] = 1 / bump->Frequency[i];
  }
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 230)) return TRUE;
  // The handlers work on the copy passed to the lambda, not on the bump itself, and the lambda's
  // result tells whether the copy was changed.
  const int changed = ov_edit_under_lock(bump, [&](_OV3_BUMP& copy) {
    const int r = scale_control_msg_handler(page, message, wparam, lparam, &g_sizes);
    if (r > 0)
      for (int i = 0; i < 3; ++i) copy.Frequency[i] = 1 / g_sizes.values[i];
    // A negative result also ends the edit here, but without taking the sizes over into the
    // frequencies.
    if (r) return r;
    int height_ids[2] = {1286, 1287};
    // The track handler edits a float, so the amplitude passes through a local and is stored back
    // only when the handler reports a change.
    float height = float(copy.amplitude);
    if (track_edit_handler(page, message, wparam, lparam, &height, height_ids)) {
      copy.amplitude = height;
      return 1;
    }
    return 0;
  });
  if (changed) {
    ov_mat_redraw();
    return TRUE;
  }
  // TRUE for WM_INITDIALOG lets the dialog manager place the initial keyboard focus.
  return message == WM_INITDIALOG;
}

INT_PTR CALLBACK orientation_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_BUMP* bump = g_current;
  if (!bump) return FALSE;
  if (message == WM_INITDIALOG) ov_init_window_text(page, nullptr);
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 231)) return TRUE;
  const int changed = ov_edit_under_lock(bump, [&](_OV3_BUMP& copy) {
    _OV3_REF_PLANE plane{0, 1354, 1356, copy.axis, {1209, 1012}, &copy.rotation};  // points into this copy
    int origin_ids[3] = {1264, 1265, 1266};
    // The plane handler sees only the messages that the point handler answered with 0. Origins are
    // converted with g_units, which main_page sets when it is initialised.
    if (point_msg_handler_ex(page, message, wparam, lparam, origin_ids, copy.origin, g_units) ||
        ov_ref_plane_message_handler(page, message, wparam, lparam, &plane)) {
      // Rebuilt within the same edit, so the copy does not carry a new axis, origin or rotation
      // beside an old matrix.
      rebuild_matrix(copy);
      return 1;
    }
    return 0;
  });
  if (changed) {
    ov_mat_redraw();
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

int caption_of(const _OV3_BUMP& bump) {
  for (const BumpKind& kind : kBumpKinds)
    if (kind.procedure == bump.procedure) return kind.caption;
  // A procedure that is not in the table gets the caption of the second row, rubble, so reordering
  // kBumpKinds would change this fallback.
  return kBumpKinds[1].caption;
}

// Both page procedures find their bump through g_current and do nothing while it is null, so it is
// set before the sheet opens. Callers take a result above 0 as OK and anything else, failure
// included, as Cancel.
INT_PTR run_sheet(HWND parent, _OV3_BUMP* bump) {
  g_current = bump;
  const _OV3_PROP_PAGE pages[2] = {
      {u"^^766Main", main_page, &ov_resource_module, IDD_OV_BUMP_MAIN, 0},
      {u"^^767Orientation", orientation_page, &ov_resource_module, IDD_OV_MAT_ORIENTATION, 0},
  };
  const _OV3_STRING_TABLE table = ov_main_string_table();
  return ov_PropertySheetEx(pages, 2, parent, ov_get_message(table, caption_of(*bump)), kSheetFlags, 0, table);
}

void enable_buttons(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, IDC_OV_BUMPS_EDIT), g_current != nullptr);
  EnableWindow(GetDlgItem(dialog, IDC_OV_BUMPS_REMOVE), g_current != nullptr);
}

// Each tree item carries the address of its bump. After a record is freed or replaced the tree has
// to be refilled, or a later selection would bring back a dead pointer.
void fill_tree(HWND dialog, _OV3_BUMP* list) {
  HWND tree = GetDlgItem(dialog, IDC_OV_BUMPS_TREE);
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  for (_OV3_BUMP* b = list; b; b = b->next)
    ov_insert_tree_item(tree, b->name, TVI_ROOT, reinterpret_cast<LPARAM>(b), 0, 0);
}

// The link that points at the bump: the head or its predecessor's next.
_OV3_BUMP** link_of(_OV3_BUMP** list, const _OV3_BUMP* bump) {
  for (_OV3_BUMP** link = list; *link; link = &(*link)->next)
    if (*link == bump) return link;
  return nullptr;
}

// Unlinking and freeing happen under one lock, so a thread that walks the list under the same lock
// cannot be standing on the record. A bump that is not on the list is just freed.
void unlink_and_free(_OV3_BUMP** list, _OV3_BUMP* bump) {
  ov_mat_lock();
  if (_OV3_BUMP** link = link_of(list, bump)) *link = bump->next;
  ov_free(bump);
  ov_mat_unlock();
}

// The record comes zeroed, so its next link, origin and rotation need no setting here. The bump
// joins the list before its sheet opens, which lets the preview show the edits, and Cancel takes
// it out again.
void add_bump(HWND dialog, _OV3_BUMP** list, const BumpKind& kind) {
  auto* bump = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
  if (!bump) return;
  bump->procedure = kind.procedure;
  bump->flags = int(kind.flags);
  const WCHAR* name = ov_get_message(ov_main_string_table(), kind.name);
  lstrcpynW(bump->name, name ? name : u"", OV3_BUMP_NAME_CHARS);
  std::fill_n(bump->Frequency, 3, kind.size_factor);
  bump->amplitude = 0.75;
  bump->axis[2] = 1;
  ov_build_rt_matrix(bump->axis, 0, bump->matrix);
  // Appended before the preview is woken: the thread sees the list whole or without it.
  ov_mat_lock();
  // Starting from the address of the head makes an empty list no special case: the loop stops at
  // once and the head itself is filled.
  _OV3_BUMP** tail = list;
  while (*tail) tail = &(*tail)->next;
  *tail = bump;
  ov_mat_unlock();
  ov_mat_redraw();
  if (run_sheet(GetAncestor(dialog, GA_ROOT), bump) <= 0) {
    unlink_and_free(list, bump);
    // The record has just been freed, so the pointer to it must go before the buttons are updated
    // from it.
    g_current = nullptr;
  }
  fill_tree(dialog, *list);
  enable_buttons(dialog);
  ov_mat_redraw();
}

// The sheet edits the listed bump directly, and the copy made beforehand is what Cancel puts back.
// The copy is taken before the matrix is rebuilt, so Cancel restores the old matrix as well.
void edit_bump(HWND dialog, _OV3_BUMP** list) {
  _OV3_BUMP* bump = g_current;
  if (!bump) return;
  auto* undo = static_cast<_OV3_BUMP*>(ov_malloc(sizeof(_OV3_BUMP)));
  if (!undo) return;
  *undo = *bump;  // the record is plain values but for its link: a copy by its fields
  ov_mat_lock();
  rebuild_matrix(*bump);
  ov_mat_unlock();
  if (run_sheet(GetAncestor(dialog, GA_ROOT), bump) > 0) {
    ov_free(undo);
  } else {
    // The copy takes the edited bump's place, so the list keeps its order.
    ov_mat_lock();
    if (_OV3_BUMP** link = link_of(list, bump)) *link = undo;
    // The link is taken from the bump as it is now, not from the time of the copy, so the rest of
    // the list stays attached.
    undo->next = bump->next;
    ov_free(bump);
    g_current = undo;
    ov_mat_unlock();
  }
  fill_tree(dialog, *list);
  // The refilled tree holds new items, so Edit and Remove stay disabled until the user selects one
  // of them.
  g_current = nullptr;
  enable_buttons(dialog);
  ov_mat_redraw();
}

void remove_bump(HWND dialog, _OV3_BUMP** list) {
  if (!g_current) return;
  unlink_and_free(list, g_current);
  g_current = nullptr;
  fill_tree(dialog, *list);
  enable_buttons(dialog);
  ov_mat_redraw();
}

// The menu is loaded and given its texts on first use, then kept for later calls. TPM_RETURNCMD
// makes TrackPopupMenu return the chosen id directly, so no WM_COMMAND arrives for it.
void show_menu(HWND dialog, _OV3_BUMP** list) {
  if (!g_menu) {
    g_menu = LoadMenuW(ov_resource_module, MAKEINTRESOURCEW(IDM_OV_BUMPS));
    if (!g_menu) return;
    ov_set_menu_text(GetSubMenu(g_menu, 0), nullptr);
  }
  RECT rc;
  GetWindowRect(GetDlgItem(dialog, IDC_OV_BUMPS_ADD), &rc);
  const int command = TrackPopupMenu(GetSubMenu(g_menu, 0), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_LEFTBUTTON, rc.left,
                                     rc.bottom, 0, dialog, nullptr);
  for (const BumpKind& kind : kBumpKinds)
    if (kind.command == command) add_bump(dialog, list, kind);
}

}  // namespace

int ov_bump_list_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, _OV3_BUMP** list) {
  switch (message) {
    case WM_INITDIALOG:
      ov_init_dropdown_button(GetDlgItem(dialog, IDC_OV_BUMPS_ADD));
      // The selection is shared by the whole file and may still point at a bump from an earlier
      // dialog.
      g_current = nullptr;
      fill_tree(dialog, *list);
      enable_buttons(dialog);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom != IDC_OV_BUMPS_TREE) return 0;
      if (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGEDA) {
        // The wide and ANSI notifications have the same layout up to and including lParam, so one
        // cast serves both.
        g_current = reinterpret_cast<_OV3_BUMP*>(reinterpret_cast<const NMTREEVIEWW*>(lparam)->itemNew.lParam);
        enable_buttons(dialog);
        return 1;
      }
      return header->code == TVN_ITEMEXPANDEDW || header->code == TVN_ITEMEXPANDEDA;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) return 0;
      switch (LOWORD(wparam)) {
        case IDC_OV_BUMPS_ADD: show_menu(dialog, list); return 1;
        case IDC_OV_BUMPS_EDIT: edit_bump(dialog, list); return 1;
        case IDC_OV_BUMPS_REMOVE: remove_bump(dialog, list); return 1;
      }
      return 0;
  }
  return 0;
}

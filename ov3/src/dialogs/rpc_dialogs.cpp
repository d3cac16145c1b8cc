// Content objects in the core's dialogs: choosing a content file (the open dialog takes only files
// the content bridge can read) and editing an older content object's file and size.
#include "core/core_state.h"
#include "dialogs/image_panel.h"
#include "dialogs/resource_ids.h"
#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/rpc_content.h"
#include "ov3/search_paths.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <cstring>
#include <string>

namespace {
enum { kTitle = 7060, kFilter = 7061, kRefused = 7100, kRefusedCaption = 7101 };
}

// Asks again until the content bridge can read the chosen file or the user gives up. On entry the
// buffer holds the proposed file; it is written only on success and must have room for 256
// characters.
OV3_API int ov_get_rpc_filename(HWND owner, WCHAR* file) {
  if (!file) return 0;
  // The filter: its text, then the pattern, each ended by a zero, and a final zero.
  std::u16string filter = ov_get_message(nullptr, kFilter);
  // The zeros are added as single characters, since appending a literal would stop at its first
  // zero.
  filter += char16_t(0);
  filter += u"*.rpc";
  filter += char16_t(0);
  filter += char16_t(0);
  for (;;) {
    WCHAR chosen[256];
    // Each round starts from the caller's file again, so a refused choice is not proposed a second
    // time.
    lstrcpynW(chosen, file, 256);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = 256;
    dialog.lpstrTitle = ov_get_message(nullptr, kTitle);
    dialog.Flags = OFN_LONGNAMES | OFN_HIDEREADONLY;
    if (!ov_GetOpenFileName(&dialog)) return 0;
    int32_t info[OV3_RPC_INFO_WORDS] = {};
    // The information itself is not used here; only whether it could be read matters.
    if (ov_rpc_get_info(chosen, info)) {
      lstrcpynW(file, chosen, 256);
      return 1;
    }
    MessageBoxW(owner, ov_get_message(nullptr, kRefused), ov_get_message(nullptr, kRefusedCaption),
                MB_OK | MB_ICONWARNING);
  }
}

// ---- The edit dialog of older content objects ------------------------------------------------------
namespace {

constexpr int kEditHelp = 2200;
constexpr double kInch = 0.0254;
constexpr double kSmallest = 0.000001, kLargest = 1e12;
constexpr int kPathChars = 256;

// Bit 0 means that browsing takes the sizes from the file. It is kept from one dialog to the next
// and can be reached from outside through ov_rpc_dialog_options.
unsigned g_options = 0x1;

// One dialog at a time: its document, the file's full path, the sizes, how the file shows, and the
// preview read from the content bridge at the first paint, painted by the image panel's painter.
struct RpcEdit {
  _OV3_DOCUMENT* document = nullptr;
  WCHAR path[MAX_PATH] = {};
  double width = 0, height = 0;
  int name_only = 0;
  // Separate from the bitmap pointer, because a fetch may yield no bitmap: it is then not tried
  // again at every paint.
  bool fetched = false;
  _OV3_MAT_IMAGE image{};
  _OV3_IMAGE_PANEL panel{};
};
RpcEdit g_edit;

// Falls back to 1.0 without a document or with a scale that is not positive, so sizes are not
// multiplied by zero.
double reciprocal_scale() {
  const _OV3_DOCUMENT* d = g_edit.document;
  return d && d->inverse_scale > 0 ? d->inverse_scale : 1.0;
}

// The pointer is cleared with the bitmap, so a second call frees nothing, and the panel is reset
// to the emptied image so that it does not go on painting a freed bitmap.
void release_preview() {
  if (g_edit.image.bitmap) ov_free_bitmap(g_edit.image.bitmap);
  g_edit.image.bitmap = nullptr;
  g_edit.fetched = false;
  ov_reset_image_panel(&g_edit.panel, &g_edit.image);
}

// With name_only, "C:\trees\oak.v2.rpc" shows as "oak.v2". The folder goes first, so that a dot in
// a folder's name is not taken for the extension. Only the shown text is shortened, not the path.
void show_file(HWND dialog) {
  std::u16string shown = g_edit.path;
  if (g_edit.name_only) {
    const size_t slash = shown.find_last_of(u"\\/");
    if (slash != std::u16string::npos) shown.erase(0, slash + 1);
    const size_t dot = shown.rfind(u'.');
    if (dot != std::u16string::npos) shown.erase(dot);
  }
  SetDlgItemTextW(dialog, IDC_OV_RPC_FILE, shown.c_str());
}

int size_field(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, double* value) {
  int ids[2] = {id, 0};
  return double_msg_handler_ex(dialog, message, wparam, lparam, ids, value, kSmallest, kLargest, 0.0, 3);
}

// Gives the two fields WM_INITDIALOG again, so that they take up the sizes just changed in g_edit.
void show_sizes(HWND dialog) {
  size_field(dialog, WM_INITDIALOG, 0, 0, IDC_OV_RPC_WIDTH, &g_edit.width);
  size_field(dialog, WM_INITDIALOG, 0, 0, IDC_OV_RPC_HEIGHT, &g_edit.height);
}

// Another file: a newer one ends the dialog with its version; else the file and its preview show,
// and with the size-from-file box the sizes become the file's own.
void browse(HWND dialog) {
  WCHAR chosen[kPathChars];
  lstrcpynW(chosen, g_edit.path, kPathChars);
  if (!ov_get_rpc_filename(dialog, chosen)) return;
  lstrcpynW(g_edit.path, chosen, MAX_PATH);
  const int version = ov_rpc_get_file_version(g_edit.path);
  // The version becomes the dialog's result. Being 5 or more, it cannot be mistaken for the 1 of
  // OK or the 0 of Cancel. The path is already replaced at this point, so the caller gets the new
  // file, while the sizes are still the former ones.
  if (version > 4) {
    EndDialog(dialog, version);
    return;
  }
  show_file(dialog);
  // Must come before the repaint: with fetched cleared, the next WM_DRAWITEM reads the new file's
  // preview.
  release_preview();
  InvalidateRect(GetDlgItem(dialog, IDC_OV_PANEL_PREVIEW), nullptr, TRUE);
  if (!(g_options & 0x1)) return;
  int32_t info[OV3_RPC_INFO_WORDS] = {};
  const double r = reciprocal_scale();
  if (ov_rpc_get_info(g_edit.path, info)) {
    double w = 0, h = 0;
    // Each size is a double lying across two of the 32-bit words, so it is copied out as bytes,
    // not read through a cast pointer.
    std::memcpy(&w, info + OV3_RPC_INFO_WIDTH, sizeof w);
    std::memcpy(&h, info + OV3_RPC_INFO_HEIGHT, sizeof h);
    // The file's sizes are in inches: 100 becomes 2.54, and with an inverse scale of 2 the field
    // shows 5.08.
    g_edit.width = w * kInch * r;
    g_edit.height = h * kInch * r;
  } else {
    // A file that tells no size gets 1 by 1, scaled in the same way.
    g_edit.width = g_edit.height = r;
  }
  show_sizes(dialog);
}

INT_PTR edit_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DRAWITEM && int(wparam) == IDC_OV_PANEL_PREVIEW) {
    if (!g_edit.fetched) {
      // Set before the fetch, whatever comes of it.
      g_edit.fetched = true;
      g_edit.image.bitmap = ov_rpc_get_preview_image(0, g_edit.path);
    }
    return bitmap_msg_handler_ex(dialog, message, wparam, lparam, IDC_OV_PANEL_PREVIEW, &g_edit.panel);
  }
  // The field and box handlers see WM_INITDIALOG too, and the case below runs only if they all
  // return 0 for it.
  if (size_field(dialog, message, wparam, lparam, IDC_OV_RPC_WIDTH, &g_edit.width) ||
      size_field(dialog, message, wparam, lparam, IDC_OV_RPC_HEIGHT, &g_edit.height))
    return TRUE;
  if (toggle_msg_handler(dialog, message, wparam, lparam, IDC_OV_RPC_SIZE_FROM_FILE, &g_options, 0x1)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      show_file(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_OV_RPC_BROWSE:
          browse(dialog);
          return TRUE;
        case IDOK:
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_OV_HELP_BUTTON:
          ov_help(kEditHelp);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

OV3_API unsigned* ov_rpc_dialog_options(void) { return &g_options; }

// Path, width and height are both input and output, and are written only for a positive result;
// path must hold 256 characters. Returns 0 when cancelled, 1 for OK, or the version of a newer
// file picked while browsing, which another dialog would have to edit.
OV3_API int ov_edit_rpc_ex(HWND parent, _OV3_DOCUMENT* document, WCHAR* path, double* width, double* height,
                           int name_only) {
  if (!path || !width || !height) return 0;
  g_edit.document = document;
  // A file that the search does not find is still shown, under the path as given.
  if (!ov_findfile(nullptr, path, g_edit.path)) lstrcpynW(g_edit.path, path, MAX_PATH);
  g_edit.width = *width;
  g_edit.height = *height;
  g_edit.name_only = name_only;
  // g_edit is reused by each dialog, so what the last one left is cleared before the first paint.
  g_edit.image = _OV3_MAT_IMAGE{};
  g_edit.fetched = false;
  ov_reset_image_panel(&g_edit.panel, &g_edit.image);
  const INT_PTR result = ov_DialogBoxParam(ov_resource_module, IDD_OV_RPC_EDIT, parent, edit_procedure, 0);
  // The preview belongs to this dialog and is freed on every way out of it; the panel is then
  // detached from the image.
  release_preview();
  ov_reset_image_panel(&g_edit.panel, nullptr);
  // Cancel and a dialog that failed with a negative result both leave the caller's values as they
  // were.
  if (result <= 0) return 0;
  lstrcpynW(path, g_edit.path, kPathChars);
  *width = g_edit.width;
  *height = g_edit.height;
  return int(result);
}

OV3_API int ov_edit_rpc(HWND parent, _OV3_DOCUMENT* document, WCHAR* path, double* width, double* height) {
  return ov_edit_rpc_ex(parent, document, path, width, height, 0);
}

OV3_API int ov_edit_rpc3(void) { return 1; }

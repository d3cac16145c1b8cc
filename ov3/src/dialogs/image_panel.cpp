// The image panel: a picture reduced into a preview with its mask painted in, the mask controls,
// the eyedropper that takes the key colour from the picture, and Browse; and the bitmap dialog that
// shows the panel on an image map.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/core_state.h"
#include "dialogs/image_panel.h"
#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "image/temp_bitmaps.h"
#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/colour.h"
#include "ov3/colour_controls.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/preview_instance.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

namespace {

// The preview's caption is built from this message: show_size puts the translated word first and
// then the width and height in pixels.
constexpr int kSizeText = 2329;
constexpr int kMaskTypeTexts = 2331;  // none, colour key, alpha channel
constexpr int kBitmapHelp = 500;

// One panel lasts for the whole process, so its preview bitmap outlives a dialog and is freed only
// when ov_reset_image_panel runs on it again.
_OV3_IMAGE_PANEL g_dialog_panel;  // the bitmap dialog's, and the image-map sheet's Map page's
// Holds the preview colour last accepted in the picker, as red, green and blue from 0 to 255.
// Every panel reset starts from it, so a choice carries over to the next dialog.
int g_last_preview_bytes[3] = {0, 255, 0};
// Nonzero while the eyedropper is held down; clicks on the preview then pick the key colour. It is
// one flag for all panels, so WM_INITDIALOG clears it to keep an earlier dialog's state out of a
// new one.
int g_eyedropper = 0;
HICON g_eyedropper_icon = nullptr;
_OV3_IMAGE_PANEL* g_picking = nullptr;  // the panel whose colour a picker is editing
HWND g_picking_dialog = nullptr;

// These controls matter only to a colour key, so update_mask_controls shows or hides them as one
// group.
const int kKeyControls[] = {IDC_OV_PANEL_KEY_SWATCH, IDC_OV_PANEL_RANGE_LABEL, IDC_OV_PANEL_RANGE,
                            IDC_OV_PANEL_RANGE_SPIN, IDC_OV_PANEL_BLUR_LABEL, IDC_OV_PANEL_BLUR,
                            IDC_OV_PANEL_BLUR_SPIN,  IDC_OV_PANEL_EYEDROPPER};

using ov_items::show;

// Only marks the control as stale. The drawing happens later, when WM_DRAWITEM reaches
// paint_preview, so several calls in a row cost one paint.
void redraw_preview(HWND dialog) { InvalidateRect(GetDlgItem(dialog, IDC_OV_PANEL_PREVIEW), nullptr, FALSE); }

// "Size: 640 x 480", or nothing without a picture.
void show_size(HWND dialog, const _OV3_BITMAP* bitmap) {
  WCHAR text[OV3_KEYED_TEXT_CHARS + 32] = {};
  if (bitmap) u16snprintf(text, OV3_KEYED_TEXT_CHARS + 32, u"%s %i x %i", ov_get_message(nullptr, kSizeText),
                          bitmap->width, bitmap->height);
  ov_SetWindowText(GetDlgItem(dialog, IDC_OV_PANEL_SIZE), text);
}

// The path, scrolled to its end so that the file's name is in view.
void show_path(HWND dialog, const WCHAR* path) {
  HWND edit = GetDlgItem(dialog, IDC_OV_PANEL_PATH);
  ov_SetWindowText(edit, path);
  const int length = lstrlenW(path);
  SendMessageW(edit, EM_SETSEL, WPARAM(length), LPARAM(length));
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

// Null stands both for a panel without an image map and for an image map without a mask, so
// callers need a single test.
_OV3_MASK* mask_of(const _OV3_IMAGE_PANEL* panel) { return panel->image ? panel->image->mask : nullptr; }
_OV3_BITMAP* bitmap_of(const _OV3_IMAGE_PANEL* panel) { return panel->image ? panel->image->bitmap : nullptr; }

// Brings the controls into line with the mask. It must run after every change of mask type,
// picture or Show mask flag, because visibility is worked out nowhere else.
void update_mask_controls(HWND dialog, _OV3_IMAGE_PANEL* panel) {
  _OV3_MASK* mask = mask_of(panel);
  const bool usable = mask && bitmap_of(panel);
  // A mask needs a picture to act on. The type is reset in the image map itself, not merely in the
  // combo box, so it stays none when a picture is chosen later.
  if (mask && !usable) mask->type = OV3_MASK_NONE;
  EnableWindow(GetDlgItem(dialog, IDC_OV_PANEL_MASK_TYPE), usable);
  const int type = mask ? mask->type : OV3_MASK_NONE;
  const bool masked = type == OV3_MASK_COLOR_KEY || type == OV3_MASK_ALPHA;
  // The index follows the order of the three texts added at WM_INITDIALOG. Setting it by message
  // sends no CBN_SELCHANGE, so this does not lead back into the type handler.
  SendMessageW(GetDlgItem(dialog, IDC_OV_PANEL_MASK_TYPE), CB_SETCURSEL,
               WPARAM(type == OV3_MASK_COLOR_KEY ? 1 : type == OV3_MASK_ALPHA ? 2 : 0), 0);
  for (int id : {IDC_OV_PANEL_CUT_OUT, IDC_OV_PANEL_INVERT, IDC_OV_PANEL_SHOW_MASK}) show(dialog, id, masked);
  show(dialog, IDC_OV_PANEL_PREVIEW_SWATCH, masked && (panel->flags & 1));
  for (int id : kKeyControls) show(dialog, id, type == OV3_MASK_COLOR_KEY);
}

// Builds the reduced picture in an off-screen bitmap of the control's size, then copies only the
// part the picture covers. The mask is mixed in pixel by pixel on the way, so the source picture
// is never altered.
void paint_preview(HWND dialog, _OV3_IMAGE_PANEL* panel, const DRAWITEMSTRUCT& item) {
  HWND control = item.hwndItem;
  RECT frame = item.rcItem;
  DrawEdge(item.hDC, &frame, EDGE_SUNKEN, BF_RECT);
  RECT client;
  GetClientRect(control, &client);
  const int cw = client.right, ch = client.bottom;
  if (cw <= 0 || ch <= 0) return;
  // Made at the first paint and reused afterwards. Its size is fixed by the control at that
  // moment, which is why ov_reset_image_panel drops it before another dialog uses the panel.
  if (!panel->preview)
    panel->preview = ov_make_dib_section(&panel->preview_bits, &panel->preview_stride, &panel->preview_depth, cw, ch);
  if (!panel->preview || !panel->preview_bits) return;
  ov_clear_dib_section(panel->preview_bits, panel->preview_stride, panel->preview_depth, cw, ch);
  const _OV3_BITMAP* bitmap = bitmap_of(panel);
  int rw = 0, rh = 0;
  if (bitmap && bitmap->pixels && bitmap->width > 0 && bitmap->height > 0) {
    // The smallest whole divisor at which both sides fit, found by rounding up. For 640 x 480 in a
    // 200 x 150 control, 839 / 200 and 629 / 150 both give 4, so the preview is 160 x 120. The
    // floor of 1 keeps small pictures at their own size.
    const int c = std::max({1, (bitmap->width + cw - 1) / cw, (bitmap->height + ch - 1) / ch});
    // Kept for pick_key_colour, which needs the same divisor to turn a pointer position back into
    // a picture position.
    panel->factor = c;
    rw = std::min(bitmap->width / c, cw);
    rh = std::min(bitmap->height / c, ch);
    const _OV3_MASK* mask = mask_of(panel);
    const bool paint_mask = mask && mask->type != OV3_MASK_NONE && (panel->flags & 1);
    const int n = bitmap->bytes_per_pixel;
    auto* bits = static_cast<BYTE*>(panel->preview_bits);
    for (int j = 0; j < rh; ++j) {
      // Both the picture and the preview bitmap are stored bottom row first, but the preview is
      // anchored at the top. With a control 150 high and rh 120, picture row 0 gives t = 119 and
      // goes to bitmap row 30, while the last one gives t = 0 and goes to row 149.
      const int t = rh - 1 - j;  // from the top: the picture's rows run from the bottom
      BYTE* row = bits + size_t(ch - 1 - t) * size_t(panel->preview_stride);
      for (int i = 0; i < rw; ++i) {
        // Takes every c-th pixel without averaging. The 64-bit arithmetic keeps the offset from
        // overflowing on large pictures.
        const BYTE* p = bitmap->pixels + (int64_t(j) * c * bitmap->width + int64_t(i) * c) * n;
        // Pictures with fewer than three channels are shown as grey by repeating the first one.
        BYTE rgb[3] = {p[0], n >= 3 ? p[1] : p[0], n >= 3 ? p[2] : p[0]};
        if (paint_mask) {
          // The share of the preview colour in this pixel: 0 leaves the picture as it is, 1 covers
          // it completely.
          float u = 0.0f;
          if (mask->type == OV3_MASK_ALPHA) {
            // Transparent pixels are the covered ones: alpha 255 gives 0, alpha 64 gives about
            // 0.749, and over a channel value of 100 a preview value of 255 then yields 216.
            // Without an alpha channel nothing is covered, unless Invert turns that into
            // everything.
            u = n == 4 ? 1.0f - p[3] / 255.0f : 0.0f;
            if (mask->flags & OV3_MASK_INVERT) u = 1.0f - u;
          } else {
            ov_image_mask_value(mask, rgb, &u);
          }
          if (u != 0.0f)
            for (int k = 0; k < 3; ++k) rgb[k] = BYTE(u * panel->preview_bytes[k] + (1.0f - u) * rgb[k]);
        }
        // At depth 8 a pixel is a single dithered palette index. At the other depths it takes
        // three bytes, and for 15 the values are first dithered to five bits and shifted back up,
        // so 31 becomes 248.
        if (panel->preview_depth == 8) {
          row[i] = BYTE(dither(i, t, rgb[0], rgb[1], rgb[2]));
        } else {
          if (panel->preview_depth == 15) {
            int r5, g5, b5;
            dither16(i, t, rgb[0], rgb[1], rgb[2], &r5, &g5, &b5);
            rgb[0] = BYTE(r5 << 3), rgb[1] = BYTE(g5 << 3), rgb[2] = BYTE(b5 << 3);
          }
          // A DIB stores its channels as blue, green, red, the reverse of the picture's order.
          row[3 * i] = rgb[2], row[3 * i + 1] = rgb[1], row[3 * i + 2] = rgb[0];
        }
      }
    }
  }
  // Besides a missing picture this catches very narrow ones: 1000 x 2 in a 200 x 150 control has
  // the divisor 5, which leaves a height of 0.
  if (rw <= 0 || rh <= 0) return;
  // The palette has to be selected and realized before the copy, or an 8-bit display would map the
  // indices through the wrong colours.
  HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr);
  HPALETTE old_palette = palette ? SelectPalette(item.hDC, palette, FALSE) : nullptr;
  if (palette) RealizePalette(item.hDC);
  if (HDC memory = CreateCompatibleDC(item.hDC)) {
    HGDIOBJ old = SelectObject(memory, panel->preview);
    BitBlt(item.hDC, 0, 0, rw, rh, memory, 0, 0, SRCCOPY);
    // The former bitmap goes back first, so the preview is no longer selected in any context and
    // can later be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  if (old_palette) SelectPalette(item.hDC, old_palette, FALSE);
}

// The pixel under the pointer becomes the key colour; beside or below the picture it is black.
void pick_key_colour(HWND dialog, _OV3_IMAGE_PANEL* panel) {
  _OV3_MASK* mask = mask_of(panel);
  const _OV3_BITMAP* bitmap = bitmap_of(panel);
  // A factor of 0 means that nothing has been painted since the reset, so there is no scale to
  // convert the pointer position with.
  if (!mask || !bitmap || panel->factor <= 0) return;
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(GetDlgItem(dialog, IDC_OV_PANEL_PREVIEW), &at);
  const double c = panel->factor;
  // Scales up by the divisor and flips y, since the pointer counts from the top and the picture's
  // rows from the bottom. With a height of 480 and the divisor 4, a click at y = 10 gives (120 -
  // 10) * 4 = 440.
  const int xy[2] = {int(c * at.x), int((int(bitmap->height / c) - at.y) * c)};
  BYTE pixel[4] = {0, 0, 0, 0};
  if (ov_sample_image_map(bitmap, xy, pixel) < 0) std::memset(pixel, 0, sizeof pixel);
  else if (bitmap->bytes_per_pixel < 3) pixel[1] = pixel[2] = pixel[0];
  // The key is held twice, as display bytes and as gamma-converted floats. Both must change
  // together, or the swatch, which is given the floats, and the byte form would disagree.
  for (int k = 0; k < 3; ++k) {
    mask->key_bytes[k] = pixel[k];
    mask->key_color[k] = ov_display_gamma_256[pixel[k]];
  }
  InvalidateRect(GetDlgItem(dialog, IDC_OV_PANEL_KEY_SWATCH), nullptr, FALSE);
  redraw_preview(dialog);
}

// Called through the request, by pick_colour itself when the choice is accepted. The request does
// not name the panel, so it is found through g_picking.
void preview_colour_changed(INT_PTR, _OV3_COLOR_REQUEST* request) {
  if (!g_picking) return;
  std::copy_n(request->rgb, 3, g_picking->preview_color);
  BYTE bytes[3];
  ov_gamma_lookup_color_bytes(request->rgb, bytes);
  std::copy_n(bytes, 3, g_picking->preview_bytes);
  InvalidateRect(GetDlgItem(g_picking_dialog, IDC_OV_PANEL_PREVIEW_SWATCH), nullptr, FALSE);
  redraw_preview(g_picking_dialog);
}

// Does for the key colour what preview_colour_changed does for the preview colour, but writes into
// the image map's mask, so there must be one.
void key_colour_changed(INT_PTR, _OV3_COLOR_REQUEST* request) {
  _OV3_MASK* mask = g_picking ? mask_of(g_picking) : nullptr;
  if (!mask) return;
  std::copy_n(request->rgb, 3, mask->key_color);
  BYTE bytes[3];
  ov_gamma_lookup_color_bytes(request->rgb, bytes);
  std::copy_n(bytes, 3, mask->key_bytes);
  InvalidateRect(GetDlgItem(g_picking_dialog, IDC_OV_PANEL_KEY_SWATCH), nullptr, FALSE);
  redraw_preview(g_picking_dialog);
}

// Opens the picker beside the dialog on one of the panel's colours; Cancel puts the colour back.
void pick_colour(HWND dialog, _OV3_IMAGE_PANEL* panel, bool key) {
  _OV3_MASK* mask = mask_of(panel);
  if (key && !mask) return;
  RECT rc;
  GetWindowRect(dialog, &rc);
  _OV3_COLOR_REQUEST request{};
  // Pointing at the chosen colour's two forms lets one body save, edit and restore either the key
  // or the preview colour.
  float* colour = key ? mask->key_color : panel->preview_color;
  int* bytes = key ? mask->key_bytes : panel->preview_bytes;
  std::copy_n(colour, 3, request.rgb);
  // The picker is placed 165 to the right of the dialog and off its middle. For a dialog from y =
  // 100 to 500 that is 425 for the key colour and 225 for the preview colour.
  request.x = rc.right + 165;
  request.y = (rc.top + rc.bottom) / 2 + (key ? 125 : -75);
  request.callback = key ? key_colour_changed : preview_colour_changed;
  // The callbacks write straight into the panel or mask, so the former values must be saved before
  // the picker opens.
  float old_colour[3];
  int old_bytes[3];
  std::copy_n(colour, 3, old_colour);
  std::copy_n(bytes, 3, old_bytes);
  g_picking = panel;
  g_picking_dialog = dialog;
  const int taken = ov_color_picker(dialog, &request);
  // The final colour is sent through the callback once more, so floats, bytes and swatch agree
  // with the accepted choice. This has to happen while g_picking is still set, since the callback
  // does nothing without it.
  if (taken > 0) {
    request.callback(0, &request);
    if (!key) std::copy_n(panel->preview_bytes, 3, g_last_preview_bytes);
  } else {
    std::copy_n(old_colour, 3, colour);
    std::copy_n(old_bytes, 3, bytes);
  }
  g_picking = nullptr;
  g_picking_dialog = nullptr;
  InvalidateRect(GetDlgItem(dialog, key ? IDC_OV_PANEL_KEY_SWATCH : IDC_OV_PANEL_PREVIEW_SWATCH), nullptr, FALSE);
  redraw_preview(dialog);
}

void browse(HWND dialog, _OV3_IMAGE_PANEL* panel) {
  _OV3_MAT_IMAGE* image = panel->image;
  if (!image) return;
  _OV3_BITMAP* previous = image->bitmap;
  _OV3_BITMAP* chosen = nullptr;
  // A refused or cancelled choice leaves the picture, the texts and the mask controls untouched.
  if (!ov_ui_select_bitmap(dialog, &panel->file, &chosen, ov_dialog_bitmap_list())) return;
  image->bitmap = chosen;
  // The former picture is freed only when no list holds it, and not when the same one was chosen
  // again. The image map already points at the new picture by then.
  if (ov_dialog_owns_pictures() && previous && previous != chosen) ov_free_bitmap(previous);
  show_size(dialog, chosen);
  show_path(dialog, panel->file.path);
  lstrcpynW(image->file_name, panel->file.path, OV3_MAT_IMAGE_PATH_CHARS);
  // A first picture makes the mask type available, so the controls have to be worked out again.
  update_mask_controls(dialog, panel);
  redraw_preview(dialog);
}

}  // namespace

OV3_API int bitmap_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int preview_id,
                                  _OV3_IMAGE_PANEL* panel) {
  if (!panel) return 0;
  if (message == WM_INITDIALOG) {
    _OV3_MAT_IMAGE* image = panel->image;
    // The picture is read only when the image map has a path but no bitmap yet. A copy of the
    // request is passed, which keeps the panel's own file record out of the reader's hands.
    if (image && !image->bitmap && panel->file.path[0]) {
      _OV3_IMAGE_FILE request = panel->file;
      image->bitmap = ov_read_bitmap(&request, ov_dialog_bitmap_list());
    }
    show_size(dialog, bitmap_of(panel));
    show_path(dialog, panel->file.path);
    return 0;
  }
  if (message == WM_DRAWITEM && int(wparam) == preview_id) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    // Changes of focus or selection alone need no new picture. The message still counts as
    // handled.
    if (item->itemAction & ODA_DRAWENTIRE) paint_preview(dialog, panel, *item);
    return 1;
  }
  return 0;
}

// Offers each message to the shared handlers in turn and stops at the first that takes it. What
// remains is WM_COMMAND, where the picture, mask type and pickers are dealt with. WM_INITDIALOG
// passes through most of the body, so each control handler can set itself up.
INT_PTR ov_image_panel_message(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, _OV3_IMAGE_PANEL* panel) {
  if (bitmap_msg_handler_ex(dialog, message, wparam, lparam, IDC_OV_PANEL_PREVIEW, panel)) return 1;
  _OV3_MASK* mask = mask_of(panel);
  if (message == WM_INITDIALOG) {
    HWND types = GetDlgItem(dialog, IDC_OV_PANEL_MASK_TYPE);
    // The texts must be in place before update_mask_controls selects one of them.
    SendMessageW(types, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 3; ++i) ov_add_combo_box_item(types, ov_get_message(nullptr, kMaskTypeTexts + i));
    g_eyedropper = 0;
    update_mask_controls(dialog, panel);
  }
  if (color_swatch_message_handler(dialog, message, wparam, lparam, IDC_OV_PANEL_PREVIEW_SWATCH, panel->preview_color, 1))
    return 1;
  if (mask) {
    if (color_swatch_message_handler(dialog, message, wparam, lparam, IDC_OV_PANEL_KEY_SWATCH, mask->key_color, 0))
      return 1;
    int range_ids[2] = {IDC_OV_PANEL_RANGE, IDC_OV_PANEL_RANGE_SPIN};
    if (float_msg_handler(dialog, message, wparam, lparam, range_ids, &mask->range, 0.0, 1.0)) {
      // The byte form is derived from the float and cut, not rounded: 0.5 becomes 127. It has to
      // be renewed whenever the range changes.
      mask->range_byte = int(mask->range * 255.0f);
      redraw_preview(dialog);
      return 1;
    }
    int blur_ids[2] = {IDC_OV_PANEL_BLUR, IDC_OV_PANEL_BLUR_SPIN};
    if (float_msg_handler(dialog, message, wparam, lparam, blur_ids, &mask->blur, 0.0, 1.0)) {
      redraw_preview(dialog);
      return 1;
    }
    auto* flags = reinterpret_cast<unsigned*>(&mask->flags);
    if (toggle_msg_handler(dialog, message, wparam, lparam, IDC_OV_PANEL_INVERT, flags, OV3_MASK_INVERT) ||
        toggle_msg_handler(dialog, message, wparam, lparam, IDC_OV_PANEL_CUT_OUT, flags, OV3_MASK_CUT_OUT)) {
      redraw_preview(dialog);
      return 1;
    }
  }
  // This flag belongs to the panel, not to the mask, so it alters only what the preview shows and
  // works without a mask.
  if (toggle_msg_handler(dialog, message, wparam, lparam, IDC_OV_PANEL_SHOW_MASK, &panel->flags, 1)) {
    update_mask_controls(dialog, panel);
    redraw_preview(dialog);
    return 1;
  }
  // The result is not used, so that the message can go on. The button's drawing is claimed on the
  // next line and its click in the switch below.
  locked_icon_button_msg_handler(dialog, message, wparam, lparam, IDC_OV_PANEL_EYEDROPPER, IDI_OV_EYEDROPPER,
                                 &g_eyedropper_icon, &g_eyedropper);
  if (message == WM_DRAWITEM && int(wparam) == IDC_OV_PANEL_EYEDROPPER) return 1;
  if (message == WM_SETCURSOR && g_eyedropper &&
      reinterpret_cast<HWND>(wparam) == GetDlgItem(dialog, IDC_OV_PANEL_PREVIEW)) {
    SetCursor(LoadCursorW(ov_resource_module, MAKEINTRESOURCEW(IDC_OV_EYEDROPPER_CURSOR)));
    // For WM_SETCURSOR the dialog procedure's return value only says that the message was handled.
    // The TRUE stored here is the real answer, and it stops the default cursor from being set
    // again.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int id = LOWORD(wparam);
  switch (id) {
    case IDC_OV_PANEL_PREVIEW:
      if (g_eyedropper && HIWORD(wparam) == BN_CLICKED) pick_key_colour(dialog, panel);
      return 1;
    case IDC_OV_PANEL_MASK_TYPE:
      if (HIWORD(wparam) != CBN_SELCHANGE || !mask) return 0;
      switch (SendMessageW(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0)) {
        case 1: mask->type = OV3_MASK_COLOR_KEY; break;
        case 2: mask->type = OV3_MASK_ALPHA; break;
        default:
          mask->type = OV3_MASK_NONE;
          // Without a mask the eyedropper button is hidden, so it is released here; the user could
          // not do it any more.
          if (g_eyedropper) {
            g_eyedropper = 0;
            InvalidateRect(GetDlgItem(dialog, IDC_OV_PANEL_EYEDROPPER), nullptr, FALSE);
          }
          break;
      }
      update_mask_controls(dialog, panel);
      redraw_preview(dialog);
      return 1;
    case IDC_OV_PANEL_BROWSE:
      browse(dialog, panel);
      return 1;
    case IDC_OV_PANEL_PREVIEW_SWATCH:
      pick_colour(dialog, panel, false);
      return 1;
    case IDC_OV_PANEL_KEY_SWATCH:
      pick_colour(dialog, panel, true);
      return 1;
    case IDC_OV_PANEL_EYEDROPPER:
      return 1;
  }
  return 0;
}

// Null tells the readers that no document list is to hold the picture. ov_dialog_owns_pictures
// builds on this to decide who frees it.
_OV3_BITMAP** ov_dialog_bitmap_list() {
  _OV3_DOCUMENT* document = ov_get_mat_doc();
  if (ov_toolkit_host && document && !ov_bitmap_ui_not_cached()) return &document->material_bitmaps;
  return nullptr;
}

bool ov_dialog_owns_pictures() {
  // When bitmaps are not cached the answer is true whatever the temporary list says. When they
  // are, either list being in use makes it false, and browse then leaves the old picture alone.
  return (!ov_dialog_bitmap_list() && !ov_temp_bitmap_list_in_use()) || ov_bitmap_ui_not_cached();
}

_OV3_IMAGE_PANEL* ov_bitmap_dialog_panel() { return &g_dialog_panel; }

void ov_reset_bitmap_dialog_panel(_OV3_MAT_IMAGE* image) { ov_reset_image_panel(&g_dialog_panel, image); }

// The target must have been zeroed or used before, because its preview handle is deleted if set.
// Its flags and file are left as they are, so Show mask keeps its setting and callers fill in the
// path themselves.
void ov_reset_image_panel(_OV3_IMAGE_PANEL* target, _OV3_MAT_IMAGE* image) {
  _OV3_IMAGE_PANEL& panel = *target;
  if (panel.preview) DeleteObject(panel.preview);
  panel.preview = nullptr;
  panel.preview_bits = nullptr;
  // Blocks pick_key_colour until the next paint has worked out a new divisor.
  panel.factor = 0;
  panel.image = image;
  for (int k = 0; k < 3; ++k) panel.preview_bytes[k] = g_last_preview_bytes[k];
  const BYTE bytes[3] = {BYTE(panel.preview_bytes[0]), BYTE(panel.preview_bytes[1]), BYTE(panel.preview_bytes[2])};
  // For the preview colour the bytes are the source and the floats follow. For the key below it is
  // the other way round, since the image map's floats count.
  ov_display_gamma_inverse(bytes, panel.preview_color);
  if (image && image->mask) {
    BYTE key[3];
    ov_gamma_lookup_color_bytes(image->mask->key_color, key);
    for (int k = 0; k < 3; ++k) image->mask->key_bytes[k] = key[k];
  }
}

namespace {

INT_PTR CALLBACK bitmap_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // The panel sees every message first. It lets WM_INITDIALOG through unhandled, so the dialog can
  // still centre itself and translate its texts.
  if (ov_image_panel_message(dialog, message, wparam, lparam, &g_dialog_panel)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_OV_HELP_BUTTON: ov_help(kBitmapHelp); return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

// The path is both input and output and needs room for OV3_IMAGE_PATH_CHARS characters. It is
// written only after OK; the picture and mask settings go into the image map as soon as they are
// changed.
OV3_API int ov_bitmap_dialog(HWND parent, WCHAR* path, _OV3_MAT_IMAGE* image) {
  if (!path) return 0;
  ov_reset_bitmap_dialog_panel(image);
  lstrcpynW(g_dialog_panel.file.path, path, OV3_IMAGE_PATH_CHARS);
  const INT_PTR result =
      ov_DialogBoxParam(ov_resource_module, IDD_OV_BITMAP, parent, bitmap_dialog_procedure, 0);
  if (result != 1) return 0;
  lstrcpynW(path, g_dialog_panel.file.path, OV3_IMAGE_PATH_CHARS);
  return 1;
}

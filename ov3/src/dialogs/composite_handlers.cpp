// Composite controls: a trackbar with its edit box, owner-drawn lock and icon buttons, edit boxes
// scaled together under a lock, the legend's auto-repeating buttons and the reference-plane chooser.
#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <algorithm>
#include <cmath>

// Runs small groups of dialog controls, each through a handler that a dialog procedure calls with
// the message, its own data and the control ids. A handler picks out the messages for its ids,
// changes the caller's value and brings the linked controls into line; its result tells the caller
// what happened, and the codes differ between handlers. The track edit, scale, legend and
// reference-plane handlers must also see WM_INITDIALOG, where they fill or subclass their
// controls. The scale handler builds on the lock button's, and the reference plane's on the angle
// handler. Icons and the legend's owner are shared by the whole process.
int ov_track_edit_suppress = 0;

namespace {

// Loaded when first needed and then kept for every dialog.
HICON g_locked_icon = nullptr, g_unlocked_icon = nullptr;
HICON g_toggle_move_icon = nullptr, g_toggle_dolly_icon = nullptr;
WNDPROC g_legend_button_procedure = nullptr;
// Written by each call of ov_legend_message_handler and read by the subclassed buttons, which have
// no other way to find their owner. The last legend to receive a message therefore decides where
// commands go.
HWND g_legend_owner = nullptr;
int g_legend_refocus = 0;
constexpr UINT_PTR kLegendTimer = 999;

double clamp(double v, double lo, double hi) { return v > hi ? hi : v < lo ? lo : v; }

// The format must take exactly one double.
void set_text(HWND window, const WCHAR* format, double value) {
  WCHAR text[64];
  u16snprintf(text, 64, format, value);
  ov_SetWindowText(window, text);
}

HICON load_icon(int id) { return LoadIconW(ov_resource_module, MAKEINTRESOURCEW(id)); }

// The edge and face are drawn even when there is no icon, so the button still shows its state.
void draw_icon_button(const DRAWITEMSTRUCT& item, bool sunken, HICON icon, bool centred) {
  RECT r = item.rcItem;
  DrawEdge(item.hDC, &r, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
  if (!icon) return;
  if (centred) ov_center_icon(item.hDC, &item.rcItem, icon);
  else DrawIcon(item.hDC, item.rcItem.left, item.rcItem.top, icon);
}

// The legend's motion toggle applies to a document whose render window offers it and whose
// current render view is the first. Without the host's document callback there is none.
_OV3_DOCUMENT* legend_document() {
  _OV3_DOCUMENT* doc = ov_host_get_current_doc();
  if (!doc || !(doc->view_flags & 1) || doc->current_view != 0) return nullptr;
  return doc;
}

// Makes a button repeat while it is held: the press starts a timer, and each tick sends the owner
// a WM_COMMAND as if the button had been clicked.
LRESULT CALLBACK legend_button(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
  auto refocus = [] {
    if (g_legend_refocus && g_legend_owner) SetFocus(g_legend_owner);
  };
  switch (message) {
    case WM_LBUTTONDOWN:
      SetTimer(button, kLegendTimer, 10, nullptr);
      break;
    case WM_TIMER:
      if (wparam == kLegendTimer) {
        // A tick that finds a display still pending is dropped while the timer runs on, so
        // commands do not pile up faster than the views are drawn.
        if (!ov_is_display_pending()) {
          // The modifier travels in the high word, where a button normally puts its notification
          // code: 0x8000 for Shift, 0x4000 for Ctrl, Shift winning when both are down. With
          // neither it is 0, which equals BN_CLICKED.
          WORD modifier = (GetKeyState(VK_SHIFT) & 0x8000) ? 0x8000 : (GetKeyState(VK_CONTROL) & 0x8000) ? 0x4000 : 0;
          SendMessageW(g_legend_owner, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), modifier),
                       reinterpret_cast<LPARAM>(button));
        }
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      KillTimer(button, kLegendTimer);
      refocus();
      // The button took the capture when the press was passed on to it. Since it does not see the
      // release, the capture has to be given up here.
      ReleaseCapture();
      return 0;  // the button never sees its own release: the repeats stand for the click
    case WM_RBUTTONUP:
      KillTimer(button, kLegendTimer);
      SendMessageW(g_legend_owner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), lparam);
      refocus();
      return 0;  // the owner has been asked: the button's own release would ask a second time
    // Another window can take the capture without a button release, for example when a command
    // opens a message box. Without this the timer would go on sending commands.
    case WM_CAPTURECHANGED:
      KillTimer(button, kLegendTimer);
      refocus();
      break;
  }
  return CallWindowProcW(g_legend_button_procedure, button, message, wparam, lparam);
}

void show_normal(HWND dialog, const _OV3_REF_PLANE& plane) {
  WCHAR text[128];
  u16snprintf(text, 128, u"%.4f %.4f %.4f", plane.normal[0], plane.normal[1], plane.normal[2]);
  ov_SetWindowText(GetDlgItem(dialog, plane.normal_id), text);
}

// The direction counts: 0, 0, -1 does not match 0, 0, 1. Each component may be off by 1e-6.
bool near_axis(const double* n, double x, double y, double z) {
  return std::fabs(n[0] - x) <= 1e-6 && std::fabs(n[1] - y) <= 1e-6 && std::fabs(n[2] - z) <= 1e-6;
}

}  // namespace

// ---- Track edit --------------------------------------------------------------------------------------

OV3_API int ov_init_track_edit(HWND dialog, float* value, int* ids, double min, double max) {
  // `ids[0]` is the edit box and `ids[1]` the trackbar, in all the track edit functions.
  HWND bar = GetDlgItem(dialog, ids[1]);
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10000));
  SendMessageW(bar, TBM_SETTICFREQ, 1000, 0);
  // The bar's own steps are set to zero because track_edit_handler_ex moves the position by 100
  // itself; otherwise both moves would add up.
  SendMessageW(bar, TBM_SETLINESIZE, 0, 0);
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 0);
  set_text(GetDlgItem(dialog, ids[0]), u"%.3f", *value);
  // The range is mapped to 10000 positions, and the 0.5 rounds to the nearest: 2.5 between 0 and
  // 10 gives 2500. `max` must differ from `min`.
  SendMessageW(bar, TBM_SETPOS, TRUE, LPARAM(int((*value - min) / (max - min) * 10000 + 0.5)));
  return 1;
}

// The inverse mapping: position 2500 between 0 and 10 gives 2.5. The edit box may be null, but the
// bar may not, and the position is used without a range check.
OV3_API int set_track_edit(HWND bar, HWND edit, int position, float* value, double min, double max) {
  *value = float(min + (max - min) * position * 0.0001);
  if (edit) set_text(edit, u"%.3f", *value);
  SendMessageW(bar, TBM_SETPOS, TRUE, position);
  return 1;
}

OV3_API int read_track_edit(HWND edit, HWND bar, float* value, double min, double max) {
  WCHAR text[256] = {};
  ov_GetWindowText(edit, text, int(sizeof text));
  *value = float(clamp(u16tod(text, nullptr), min, max));
  // The text is written back so that the box shows the value really taken: 12 typed for a range of
  // 0 to 10 becomes 10.000.
  set_text(edit, u"%.3f", *value);
  // A caller can set ov_track_edit_suppress to take the typed value without moving the bar.
  if (!ov_track_edit_suppress) SendMessageW(bar, TBM_SETPOS, TRUE, LPARAM(int((*value - min) / (max - min) * 10000)));
  return 1;
}

OV3_API int track_edit_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, float* value, int* ids,
                                  double min, double max) {
  // Returns 0 after setting up, so the dialog goes on with its own initialisation.
  if (message == WM_INITDIALOG) {
    ov_init_track_edit(dialog, value, ids, min, max);
    return 0;
  }
  // The text is read when the focus leaves the box, not at each key, so a half-typed number is not
  // clamped.
  if (message == WM_COMMAND && int(LOWORD(wparam)) == ids[0] && HIWORD(wparam) == EN_KILLFOCUS)
    return read_track_edit(reinterpret_cast<HWND>(lparam), GetDlgItem(dialog, ids[1]), value, min, max);
  // Every trackbar in the dialog sends WM_HSCROLL, so the sender's handle has to tell them apart.
  if (message != WM_HSCROLL || !lparam || reinterpret_cast<HWND>(lparam) != GetDlgItem(dialog, ids[1])) return 0;
  HWND bar = reinterpret_cast<HWND>(lparam);
  int position = int(SendMessageW(bar, TBM_GETPOS, 0, 0));
  switch (LOWORD(wparam)) {
    case TB_LINEUP:
    // A step is one hundredth of the range and stops at the ends: 9950 plus 100 gives 10000.
    case TB_PAGEUP: position = std::max(0, position - 100); break;
    case TB_LINEDOWN:
    case TB_PAGEDOWN: position = std::min(10000, position + 100); break;
    case TB_THUMBPOSITION:
    // The high word holds a position only for these two codes; the others start from the
    // TBM_GETPOS answer.
    case TB_THUMBTRACK: position = HIWORD(wparam); break;
    default: return 0;
  }
  return set_track_edit(bar, GetDlgItem(dialog, ids[0]), position, value, min, max);
}

OV3_API int track_edit_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, float* value, int* ids) {
  return track_edit_handler_ex(dialog, message, wparam, lparam, value, ids, 0.0, 1.0);
}

// ---- Lock and icon buttons ----------------------------------------------------------------------------

OV3_API int lock_button_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, unsigned* locked) {
  // Bit 0 of `*locked` is the lock. The command below flips that bit alone, so any other bits the
  // caller keeps there survive.
  if (message == WM_DRAWITEM && int(wparam) == id) {
    if (!g_locked_icon) g_locked_icon = load_icon(IDI_OV_LOCKED);
    if (!g_unlocked_icon) g_unlocked_icon = load_icon(IDI_OV_UNLOCKED);
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
    // The face is filled first, or the previous icon would show through the transparent parts of
    // the new one.
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (HICON icon = (*locked & 1) ? g_locked_icon : g_unlocked_icon)
      DrawIcon(item->hDC, item->rcItem.left, item->rcItem.top, icon);
    return 1;
  }
  if (message == WM_COMMAND && int(LOWORD(wparam)) == id) {
    *locked ^= 1;
    InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
    return 1;
  }
  return 0;
}

// A button that stays down: it is drawn sunken while `*state` is not zero, whatever the mouse
// does. The icon is loaded at the first draw into the caller's handle, which must start as null
// and outlive the button's draws.
OV3_API int locked_icon_button_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id,
                                           int icon_id, HICON* icon, int* state) {
  if (message == WM_DRAWITEM && int(wparam) == id) {
    if (!*icon) *icon = load_icon(icon_id);
    draw_icon_button(*reinterpret_cast<DRAWITEMSTRUCT*>(lparam), *state != 0, *icon, false);
    return 1;
  }
  if (message == WM_COMMAND && int(LOWORD(wparam)) == id) {
    *state ^= 1;
    InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
    return 0;  // the caller still sees the command
  }
  return 0;
}

// Only draws, sunken while the button is held; clicks are left to the dialog.
OV3_API int icon_button_msg_handler(HWND, UINT message, WPARAM wparam, LPARAM lparam, int id, int icon_id,
                                    HICON* icon) {
  if (message != WM_DRAWITEM || int(wparam) != id) return 0;
  if (!*icon) *icon = load_icon(icon_id);
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
  draw_icon_button(*item, (item->itemState & ODS_SELECTED) != 0, *icon, false);
  return 1;
}

// ---- Scale control ---------------------------------------------------------------------------------------

OV3_API int scale_control_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                      _OV3_SCALE_CONTROL* control) {
  // The result -1 stands for the lock button's own drawing and clicks, so the caller can tell them
  // from 1, which means the values changed.
  if (control->lock_id && lock_button_msg_handler(dialog, message, wparam, lparam, control->lock_id, &control->locked))
    return -1;
  const int count = std::clamp(control->count, 0, 3);
  // Values are stored in core units and shown in drawing units. With a scale of 2 and an inverse
  // of 0.5, a stored 4 shows as 2.0000, and 3 typed is stored as 6. Without a document both are
  // the same.
  const double to_drawing = control->document ? control->document->inverse_scale : 1.0;
  const double to_core = control->document ? control->document->scale : 1.0;
  auto show_all = [&] {
    for (int i = 0; i < count; ++i) set_text(GetDlgItem(dialog, control->edit_ids[i]), u"%.4f", control->values[i] * to_drawing);
  };
  if (message == WM_INITDIALOG) {
    show_all();
    for (int i = 0; i < count; ++i) ov_init_edit_box(GetDlgItem(dialog, control->edit_ids[i]));
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wparam) != EN_KILLFOCUS) return 0;
  for (int i = 0; i < count; ++i) {
    if (int(LOWORD(wparam)) != control->edit_ids[i]) continue;
    WCHAR text[256] = {};
    ov_GetWindowText(reinterpret_cast<HWND>(lparam), text, int(sizeof text));
    double result = u16tod(text, nullptr) * to_core;
    // Written as a negated test so that NaN is caught together with zero and negative numbers. The
    // smallest result is 1e-10, which keeps a later ratio from dividing by zero.
    if (!(result > 1e-10)) result = 1e-10;
    const double old = control->values[i];
    // An old value of zero has no ratio to pass on, so even under the lock only the edited box
    // changes.
    if (!(control->locked & 1) || old == 0) {
      control->values[i] = result;
    } else {
      const double factor = result / old;
      // Under the lock all values keep their proportions: 2, 4, 6 with the first changed to 3 has
      // a factor of 1.5 and becomes 3, 6, 9.
      for (int k = 0; k < count; ++k) control->values[k] *= factor;
      // Stored once more because the multiplication may miss the typed number by a rounding error.
      control->values[i] = result;
    }
    // Every box is rewritten, since the lock may have changed the others and the typed value may
    // have been raised.
    show_all();
    return 1;
  }
  return 0;
}

// ---- Legend ---------------------------------------------------------------------------------------------------

OV3_API int ov_legend_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                      const _OV3_LEGEND_ITEM* items, int count, int toggle_id, HWND owner, int refocus) {
  // Stored at every message, before the buttons can need them.
  g_legend_owner = owner;
  g_legend_refocus = refocus;
  switch (message) {
    case WM_INITDIALOG:
      for (int i = 0; i < count; ++i) {
        HWND button = GetDlgItem(dialog, items[i].control_id);
        // A button the dialog does not have is passed over, so one item table can serve dialogs
        // with fewer buttons.
        if (!button) continue;
        WNDPROC previous =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(legend_button)));
        // One saved procedure serves all legend buttons, so they must share a window class.
        if (!g_legend_button_procedure) g_legend_button_procedure = previous;
      }
      if (!g_toggle_move_icon) g_toggle_move_icon = load_icon(IDI_OV_LEGEND_MOVE);
      if (!g_toggle_dolly_icon) g_toggle_dolly_icon = load_icon(IDI_OV_LEGEND_DOLLY);
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      // When the host has the document callback but legend_document finds nothing suitable, the
      // toggle is left undrawn; the message still counts as handled.
      if (int(wparam) == toggle_id) {
        // A host without the document callback has no motion to switch: the toggle shows moving.
        if (!ov_host.host_get_current_doc) draw_icon_button(*item, false, g_toggle_move_icon, true);
        else if (_OV3_DOCUMENT* doc = legend_document())
          draw_icon_button(*item, (item->itemState & ODS_SELECTED) != 0,
                           doc->views[0].navigation == 2 ? g_toggle_dolly_icon : g_toggle_move_icon, true);
        return 1;
      }
      for (int i = 0; i < count; ++i) {
        if (int(wparam) != items[i].control_id) continue;
        // A focus change draws nothing but is still answered with 1, as the item belongs to the
        // legend.
        if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))
          draw_icon_button(*item, (item->itemState & ODS_SELECTED) != 0,
                           reinterpret_cast<HICON>(uintptr_t(items[i].icon)), true);
        return 1;
      }
      return 0;
    }
    case WM_COMMAND:
      if (int(LOWORD(wparam)) == toggle_id)
        if (_OV3_DOCUMENT* doc = legend_document()) {
          // Navigation 2 becomes 1 and any other value becomes 2. The whole dialog is redrawn so
          // that the toggle picks up its other icon.
          doc->views[0].navigation = doc->views[0].navigation == 2 ? 1 : 2;
          InvalidateRect(dialog, nullptr, TRUE);
        }
      return 0;
  }
  return 0;
}

// ---- Reference plane ---------------------------------------------------------------------------------------

OV3_API int ov_ref_plane_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                         _OV3_REF_PLANE* plane) {
  // The plane keeps its angle as a float while the angle handler needs a double, so a copy goes in
  // and comes back only when the handler has acted. The limits are half a turn each way in
  // radians.
  double angle = *plane->angle;
  if (angle_msg_handler(dialog, message, wparam, lparam, plane->angle_ids, &angle, -3.1415926535, 3.1415926535)) {
    *plane->angle = float(angle);
    return 1;
  }
  HWND combo = GetDlgItem(dialog, plane->combo_id);
  if (message == WM_INITDIALOG) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The entries must stay in the order of the choices below. `allow_other` adds a fourth one,
    // for a plane off the axes.
    for (int t = 907; t <= (plane->allow_other ? 910 : 909); ++t) ov_add_combo_box_item(combo, ov_get_message(nullptr, t));
    const double* n = plane->normal;
    // A normal off all three axes gives 3. When the list has only three entries, that index leaves
    // the box with nothing selected.
    int choice = near_axis(n, 0, 0, 1) ? 0 : near_axis(n, 0, 1, 0) ? 1 : near_axis(n, 1, 0, 0) ? 2 : 3;
    SendMessageW(combo, CB_SETCURSEL, WPARAM(choice), 0);
    show_normal(dialog, *plane);
    return 0;
  }
  if (message != WM_COMMAND || int(LOWORD(wparam)) != plane->combo_id || HIWORD(wparam) != CBN_SELCHANGE) return 0;
  const int choice = int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  // The rows follow the list: z, y, then x.
  static const double axes[3][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  if (choice == 3) return 2;  // the caller lets the user define the plane
  // Anything but 1 or 2, CB_ERR included, takes the first row, so the index cannot leave the
  // table.
  const double* axis = axes[choice == 1 || choice == 2 ? choice : 0];
  std::copy_n(axis, 3, plane->normal);
  show_normal(dialog, *plane);
  return 1;
}

// The handlers that bind numbers, angles, lengths, texts, names and flags to edit boxes, up-down
// controls, bars and check boxes. They keep no state: every call looks at its message alone.
#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTextChars = 256;

// Text counts only once the edit box loses the focus, so half-typed input such as a lone minus
// sign is not read.
bool kill_focus_from(UINT message, WPARAM wparam, int id) {
  return message == WM_COMMAND && int(LOWORD(wparam)) == id && HIWORD(wparam) == EN_KILLFOCUS;
}

// The up-down notification of the bound spin, or null.
NMUPDOWN* spin_from(UINT message, LPARAM lparam, int id) {
  if (message != WM_NOTIFY || !lparam) return nullptr;
  auto* hdr = reinterpret_cast<NMHDR*>(lparam);
  if (hdr->code != UINT(UDN_DELTAPOS) || int(hdr->idFrom) != id) return nullptr;
  return reinterpret_cast<NMUPDOWN*>(lparam);
}

// The text of the control that sent EN_KILLFOCUS (LPARAM), as a number; not a number reads 0.
double number_of(LPARAM control) {
  WCHAR text[kTextChars] = {};
  ov_GetWindowText(reinterpret_cast<HWND>(control), text, int(sizeof text));
  return u16tod(text, nullptr);
}

void show(HWND dialog, int id, const WCHAR* text) { ov_SetWindowText(GetDlgItem(dialog, id), text); }

void show_format(HWND dialog, int id, const WCHAR* format, double value) {
  WCHAR text[kTextChars];
  u16snprintf(text, kTextChars, format, value);
  show(dialog, id, text);
}

// "%.<decimals>f"
void decimals_format(WCHAR* format, int decimals) {
  // The precision is printed first, then put behind a literal percent sign: 3 gives "3" and then
  // "%.3f". The format buffer must hold 32 characters.
  WCHAR count[16];
  u16snprintf(count, 16, u"%i", decimals);
  u16snprintf(format, 32, u"%%.%sf", count);
}

// The upper limit is tested first, so it wins if lo lies above hi. clamp(120, 0, 100) gives 100.
double clamp(double v, double lo, double hi) { return v > hi ? hi : v < lo ? lo : v; }

void show_scalar(HWND dialog, int id, double value) {
  WCHAR text[kTextChars] = {};
  scalar_out(0, value, text, -1);
  show(dialog, id, text);
}

double scalar_of(LPARAM control) {
  WCHAR text[kTextChars] = {};
  ov_GetWindowText(reinterpret_cast<HWND>(control), text, int(sizeof text));
  return scalar_in(0, text);
}

void show_degrees(HWND dialog, int id, double radians) {
  show_format(dialog, id, u"%.2f", radians * OV3_DEGREES_PER_RADIAN);
}

}  // namespace

// ids[0] is the edit box and ids[1] the up-down control, as in the other spin handlers here.
// Opening the dialog limits the value but returns 0; 1 means that the box lost the focus or the
// spin was pressed, even if the number stayed the same.
OV3_API int integer_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, int* value,
                                int min, int max) {
  if (message == WM_INITDIALOG) {
    *value = int(clamp(*value, min, max));
    WCHAR text[32];
    u16snprintf(text, 32, u"%i", *value);
    show(dialog, ids[0], text);
    return 0;
  }
  bool changed = false;
  if (kill_focus_from(message, wparam, ids[0])) {
    // Truncated toward zero, limited before it becomes an int so that any text is safe.
    *value = int(std::trunc(clamp(number_of(lparam), min, max)));
    changed = true;
  } else if (NMUPDOWN* spin = spin_from(message, lparam, ids[1])) {
    // A negative iDelta steps up by one; its sign counts, not its size. The sum is made in long
    // long so that a value at INT_MAX does not overflow before it is limited.
    long long next = (long long)*value + (spin->iDelta < 0 ? 1 : -1);
    *value = int(clamp(double(next), min, max));
    changed = true;
  }
  if (!changed) return 0;
  WCHAR text[32];
  u16snprintf(text, 32, u"%i", *value);
  show(dialog, ids[0], text);
  return 1;
}

// The value is a fraction, and 0.5 appears as 50. Typed text loses its decimals and is limited to
// 0 to 100 before it is scaled back, so 45.9 is stored as 0.45. The value is not limited when the
// dialog opens.
OV3_API int percent_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* value,
                                int with_sign) {
  auto refresh = [&] {
    WCHAR text[32];
    // These limits keep the cast inside the range of int, because the stored value may be anything
    // when the dialog opens.
    u16snprintf(text, 32, with_sign ? u"%i%%" : u"%i", int(clamp(*value * 100.0, -2e9, 2e9)));
    show(dialog, ids[0], text);
  };
  if (message == WM_INITDIALOG) {
    refresh();
    return 0;
  }
  if (kill_focus_from(message, wparam, ids[0])) {
    *value = std::trunc(clamp(number_of(lparam), 0, 100)) * 0.01;
  } else if (NMUPDOWN* spin = spin_from(message, lparam, ids[1])) {
    *value = clamp(*value + (spin->iDelta < 0 ? 0.01 : -0.01), 0, 1);
  } else {
    return 0;
  }
  refresh();
  return 1;
}

// The text is the source when the focus leaves: with 3 decimals 0.12345 is shown as 0.123, and
// leaving the box stores 0.123. The spin adds step to the stored value instead.
OV3_API int float_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, float* value,
                                 double min, double max, double step, int decimals) {
  WCHAR format[32];
  decimals_format(format, decimals);
  if (message == WM_INITDIALOG) {
    *value = float(clamp(*value, min, max));
    show_format(dialog, ids[0], format, *value);
    return 0;
  }
  if (kill_focus_from(message, wparam, ids[0])) {
    *value = float(clamp(number_of(lparam), min, max));
  } else if (NMUPDOWN* spin = spin_from(message, lparam, ids[1])) {
    *value = float(clamp(*value + (spin->iDelta < 0 ? step : -step), min, max));
  } else {
    return 0;
  }
  show_format(dialog, ids[0], format, *value);
  return 1;
}

OV3_API int float_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, float* value,
                              double min, double max) {
  return float_msg_handler_ex(dialog, message, wparam, lparam, ids, value, min, max, 0.01, 3);
}

// The double keeps its full precision: it is limited when the dialog opens, and changes afterwards
// only when the user typed another value than the one shown or pressed the spin.
OV3_API int double_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* value,
                                  double min, double max, double step, int decimals) {
  WCHAR format[32];
  decimals_format(format, decimals);
  if (message == WM_INITDIALOG) {
    *value = clamp(*value, min, max);
    show_format(dialog, ids[0], format, *value);
    return 0;
  }
  if (kill_focus_from(message, wparam, ids[0])) {
    WCHAR typed[kTextChars] = {}, shown[kTextChars];
    ov_GetWindowText(reinterpret_cast<HWND>(lparam), typed, int(sizeof typed));
    // The present value is printed with the format that filled the box, so equal texts mean no
    // edit. With 3 decimals 0.123456 shows as 0.123 and stays 0.123456, while typing 0.124
    // replaces it.
    u16snprintf(shown, kTextChars, format, *value);
    if (u16cmp(typed, shown) != 0) *value = clamp(u16tod(typed, nullptr), min, max);
  } else if (NMUPDOWN* spin = spin_from(message, lparam, ids[1])) {
    *value = clamp(*value + (spin->iDelta < 0 ? step : -step), min, max);
  } else {
    return 0;
  }
  show_format(dialog, ids[0], format, *value);
  return 1;
}

// Showing multiplies by scale and reading divides by it, so scale must not be 0. min and max bound
// the stored value, not the shown one: with scale 1000 and max 2, an entry read as 2500 gives 2.5,
// then 2, and is shown again as 2000.
OV3_API int scalar_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, double* value,
                                  double scale, double min, double max) {
  if (message == WM_INITDIALOG) {
    show_scalar(dialog, id, *value * scale);
    return 0;
  }
  if (!kill_focus_from(message, wparam, id)) return 0;
  *value = clamp(scalar_of(lparam) / scale, min, max);
  show_scalar(dialog, id, *value * scale);
  return 1;
}

OV3_API int scalar_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, double* value) {
  return scalar_msg_handler_ex(dialog, message, wparam, lparam, id, value, 1.0, -1e15, 1e12);
}

// The edit box is left to scalar_msg_handler_ex, whose 1 ends the call. For WM_INITDIALOG it
// returns 0, and the spin test then finds no WM_NOTIFY. step is in stored units: 0.001 at scale
// 1000 moves the shown number by 1.
OV3_API int scalar_updown_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids,
                                         double* value, double scale, double min, double max, double step) {
  if (int r = scalar_msg_handler_ex(dialog, message, wparam, lparam, ids[0], value, scale, min, max)) return r;
  NMUPDOWN* spin = spin_from(message, lparam, ids[1]);
  if (!spin) return 0;
  // This handler alone also steps up for a delta of 0.
  *value = clamp(*value + (spin->iDelta <= 0 ? step : -step), min, max);
  show_scalar(dialog, ids[0], *value * scale);
  return 1;
}

// Leaving a box changes the coordinate of the same index alone, so the other two keep their full
// precision. No limits apply, and scale must not be 0.
OV3_API int point_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* point,
                                 double scale) {
  if (message == WM_INITDIALOG) {
    for (int i = 0; i < 3; ++i) show_scalar(dialog, ids[i], point[i] * scale);
    return 0;
  }
  for (int i = 0; i < 3; ++i) {
    if (!kill_focus_from(message, wparam, ids[i])) continue;
    point[i] = scalar_of(lparam) / scale;
    show_scalar(dialog, ids[i], point[i] * scale);
    return 1;
  }
  return 0;
}

OV3_API int point_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* point) {
  return point_msg_handler_ex(dialog, message, wparam, lparam, ids, point, 1.0);
}

// The limits are applied when a box is left, not on opening, so a value outside them is shown as
// it is until then.
OV3_API int triplet_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* value,
                                double min, double max) {
  if (message == WM_INITDIALOG) {
    for (int i = 0; i < 3; ++i) show_format(dialog, ids[i], u"%.3f", value[i]);
    return 0;
  }
  for (int i = 0; i < 3; ++i) {
    if (!kill_focus_from(message, wparam, ids[i])) continue;
    value[i] = clamp(number_of(lparam), min, max);
    show_format(dialog, ids[i], u"%.3f", value[i]);
    return 1;
  }
  return 0;
}

// Limits and step are in radians although the box shows degrees: typing 90 with max 1.0 gives
// about 1.5708, then 1.0, and the box shows 57.30. The spin steps the stored radians, not the
// rounded text.
OV3_API int angle_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* radians,
                                 double min, double max, double step) {
  if (message == WM_INITDIALOG) {
    show_degrees(dialog, ids[0], *radians);
    return 0;
  }
  if (kill_focus_from(message, wparam, ids[0])) {
    *radians = clamp(number_of(lparam) * OV3_RADIANS_PER_DEGREE, min, max);
  } else if (NMUPDOWN* spin = spin_from(message, lparam, ids[1])) {
    *radians = clamp(*radians + (spin->iDelta < 0 ? step : -step), min, max);
  } else {
    return 0;
  }
  show_degrees(dialog, ids[0], *radians);
  return 1;
}

OV3_API int angle_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids, double* radians,
                              double min, double max) {
  return angle_msg_handler_ex(dialog, message, wparam, lparam, ids, radians, min, max, OV3_ANGLE_STEP);
}

// The angle handler needs a double, so it works on a copy, which goes back into the float only
// after a handled message.
OV3_API int float_angle_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int* ids,
                                    float* radians, double min, double max) {
  double copy = *radians;
  int r = angle_msg_handler(dialog, message, wparam, lparam, ids, &copy, min, max);
  if (r) *radians = float(copy);
  return r;
}

// buffer is both the first text and the target, so it must hold a terminated string on opening and
// stay valid while the dialog is up.
OV3_API int string_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, WCHAR* buffer,
                               int size_in_bytes) {
  if (message == WM_INITDIALOG) {
    show(dialog, id, buffer);
    return 0;
  }
  if (!kill_focus_from(message, wparam, id)) return 0;
  ov_GetWindowText(reinterpret_cast<HWND>(lparam), buffer, size_in_bytes);
  return 1;
}

// *name is released with ov_free and replaced by an ov_malloc block, so a string from another
// source must not be passed in, and older copies of the pointer are dead once the box loses the
// focus.
OV3_API int name_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, WCHAR** name) {
  if (message == WM_INITDIALOG) {
    show(dialog, id, *name ? *name : ov_get_message(nullptr, IDS_OV_DEFAULT_NAME));
    return 0;
  }
  if (!kill_focus_from(message, wparam, id)) return 0;
  WCHAR text[512 + 1] = {};
  ov_GetWindowText(reinterpret_cast<HWND>(lparam), text, int(sizeof text));
  const WCHAR* none = ov_get_message(nullptr, IDS_OV_NO_NAME);
  ov_free(*name);
  *name = nullptr;
  // An empty box and the IDS_OV_NO_NAME text both leave *name null. So does a failed allocation,
  // and the handler still returns 1 because the old name is gone.
  if (text[0] && !(none && u16cmp(text, none) == 0)) {
    size_t n = u16len(text);
    *name = static_cast<WCHAR*>(ov_malloc(int((n + 1) * sizeof(WCHAR))));
    if (*name) std::copy_n(text, n + 1, *name);
  }
  return 1;
}

// The flag follows the state of the check box instead of being flipped, so a repeated notification
// gives the same result. mask may have several bits: flags 5 with mask 3 shows as checked because
// bit 0 is set, and unchecking clears both bits and leaves 4.
OV3_API int toggle_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int id, unsigned* flags,
                               unsigned mask) {
  if (message == WM_INITDIALOG) {
    CheckDlgButton(dialog, id, (*flags & mask) ? BST_CHECKED : BST_UNCHECKED);
    return 0;
  }
  if (message != WM_COMMAND || int(LOWORD(wparam)) != id) return 0;
  if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) *flags |= mask;
  else *flags &= ~mask;
  return 1;
}

namespace {

// kind 0 is a scroll bar control, 1 a trackbar and 2 an up-down control; other kinds are ignored.
// The up-down control is kept mirrored, so 2500 is sent as 7500, and bar_position must undo the
// same mirroring.
void set_bar(HWND bar, int kind, int position) {
  switch (kind) {
    case 0: SetScrollPos(bar, SB_CTL, position, TRUE); break;
    case 1: SendMessageW(bar, TBM_SETPOS, TRUE, position); break;
    case 2: SendMessageW(bar, UDM_SETPOS, 0, MAKELPARAM(WORD(10000 - position), 0)); break;
  }
}

int bar_position(HWND bar, int kind) {
  switch (kind) {
    case 0: return GetScrollPos(bar, SB_CTL);
    case 1: return int(SendMessageW(bar, TBM_GETPOS, 0, 0));
    // The position is in the low word alone; a control at 7500 gives back 2500.
    case 2: return 10000 - int(short(LOWORD(SendMessageW(bar, UDM_GETPOS, 0, 0))));
  }
  return 0;
}

}  // namespace

// value is a fraction from 0 to 1, held on the bar as 0 to 10000. With scale 2 and offset -0.5,
// typing 0.5 gives 0.75 and bar position 7500. Moving either control updates the other.
// WM_INITDIALOG is not handled, so the caller fills box and bar first, and scale must not be 0.
OV3_API int ov_scroll_edit_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int edit_id,
                                       int bar_id, int bar_kind, const WCHAR* format, double scale, double offset,
                                       double* value) {
  HWND bar = GetDlgItem(dialog, bar_id);
  auto show_value = [&] { show_format(dialog, edit_id, format, (*value + offset) * scale); };
  if (kill_focus_from(message, wparam, edit_id)) {
    *value = clamp(number_of(lparam) / scale - offset, 0, 1);
    show_value();
    set_bar(bar, bar_kind, int(*value * 10000 + 0.5));
    return 1;
  }
  // Testing lparam keeps a missing bar, whose handle is null, from matching messages of a window's
  // own scroll bars, which carry no handle.
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && lparam && reinterpret_cast<HWND>(lparam) == bar) {
    int position = bar_position(bar, bar_kind);
    switch (LOWORD(wparam)) {
      case SB_LINEUP: position -= 10; break;
      case SB_LINEDOWN: position += 10; break;
      case SB_PAGEUP: position -= 100; break;
      case SB_PAGEDOWN: position += 100; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: position = int(HIWORD(wparam)); break;
      default: return 0;
    }
    position = std::clamp(position, 0, 10000);
    *value = position * 0.0001;
    show_value();
    // A scroll bar control does not keep its thumb where it was dragged; without this call it
    // would jump back.
    set_bar(bar, bar_kind, position);
    return 1;
  }
  return 0;
}

// Each pair is the edit box and then its scroll bar. A channel is copied into a double for the
// shared handler and written back only when its own controls sent the message. Four decimals match
// the bar's steps of 0.0001.
OV3_API int ov_rgb_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, float* rgb) {
  static const int pairs[3][2] = {{1028, 1029}, {1034, 1033}, {1035, 1036}};
  for (int i = 0; i < 3; ++i) {
    double v = rgb[i];
    if (ov_scroll_edit_msg_handler(dialog, message, wparam, lparam, pairs[i][0], pairs[i][1], 0, u"%.4f", 1.0, 0.0,
                                   &v)) {
      rgb[i] = float(v);
      return 1;
    }
  }
  return 0;
}

// Fills the edit box only: the value is neither limited nor changed, and ids[1] is not used.
// decimals should match the count given to float_msg_handler_ex.
OV3_API int init_float_spin_control_ex(HWND dialog, int* ids, float* value, int decimals) {
  WCHAR format[32];
  decimals_format(format, decimals);
  show_format(dialog, ids[0], format, *value);
  return 1;
}

OV3_API int init_float_spin_control(HWND dialog, int* ids, float* value) {
  return init_float_spin_control_ex(dialog, ids, value, 3);
}

OV3_API int ov_prop_sheet_help_msg_handler(HWND, UINT message, WPARAM, LPARAM lparam, int topic) {
  bool asked = message == WM_HELP ||
               (message == WM_NOTIFY && lparam && reinterpret_cast<NMHDR*>(lparam)->code == UINT(PSN_HELP));
  if (!asked) return 0;
  ov_help(topic);
  return 1;
}

namespace {

INT_PTR CALLBACK overwrite_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      ov_SetWindowText(GetDlgItem(dialog, IDC_OV_OVERWRITE_TEXT), reinterpret_cast<const WCHAR*>(lparam));
      return TRUE;
    case WM_COMMAND:
      // IDCANCEL also arrives for the Esc key and the close box, so both end the dialog with 0.
      if (LOWORD(wparam) == IDOK) EndDialog(dialog, 1);
      else if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

OV3_API INT_PTR ov_file_overwrite_warning(HWND parent, const WCHAR* text) {
  return ov_DialogBoxParam(ov_resource_module, IDD_OV_OVERWRITE, parent, overwrite_proc,
                           reinterpret_cast<LPARAM>(text));
}

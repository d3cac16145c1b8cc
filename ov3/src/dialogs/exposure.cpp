// The exposure dialog, the "#OV3 EXPOSURE" block and the themed-page background. The dialog edits
// the caller's view and document in place, so that Apply shows the effect at once, and puts back
// what it found when the user cancels.
#include "ov3/exposure.h"

#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "dialogs/settings_text.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/radiosity.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov3/tone.h"

#include <win32/files.h>
#include <win32/text.h>

namespace {


// Lets the user change a view's tone values and the document's ambient factor in a modal dialog,
// and stores the same values as a one-line text block. ov_adjust_exposure keeps the old values,
// passes a Session to the dialog and restores them when the result is 0. The dialog procedure
// offers each message first to the lock check box, then to the value handlers and last to its own
// buttons. Load and defaults write straight to the view and document and then have the controls
// filled again. The ambient factor is shared with another thread, so it goes through its two
// locked accessors.
enum : int {
  kApply = 3,
  kHelp = 9,
  kLoad = 118,
  kDefaults = 1183,
  kLocked = 1257,
  kContrast = 1367,
  kContrastSpin = 1366,
  kToneOperator = 1384,
  kBrightness = 1433,
  kBrightnessSpin = 1432,
  kRadiosityLabel = 1458,
  kLabelOperator = 1516,
  kLabelBrightness = 1517,
  kLabelContrast = 1518,
  kIndirect = 1519,
  kIndirectSpin = 1520,
  kAmbient = 1521,
  kAmbientSpin = 1522,
  kLabelIndirect = 1523,
  kSave = 1276,
};
// Message numbers of the operator names: index 0 takes 7010 and index 1 takes 7011, so the
// position in the combo box is the tone_operator value.
constexpr int kOperatorTexts = 7010;  // 7010, 7011
constexpr int kLoadTitle = 5140;
constexpr int kSaveTitle = 5141;
constexpr int kFileType = 5142;
constexpr int kLineChars = 512;

// The tone values the dialog restores on Cancel.
struct ToneValues {
  int tone_operator;
  int tone_flags;
  float brightness, contrast, indirect;
};

ToneValues tone_values(const _OV3_RENDER_VIEW* v) {
  // The values are listed in the order of the struct's members. A new member must be added here
  // and in set_tone_values, or Cancel would not bring it back.
  return {v->tone_operator, v->tone_flags, v->brightness, v->contrast, v->indirect};
}
void set_tone_values(_OV3_RENDER_VIEW* v, const ToneValues& t) {
  v->tone_operator = t.tone_operator;
  v->tone_flags = t.tone_flags;
  v->brightness = t.brightness;
  v->contrast = t.contrast;
  v->indirect = t.indirect;
}

// The radiosity thread reads the ambient factor while it recomputes the ambient term.
double ambient_factor(const _OV3_DOCUMENT* d) {
  EnterCriticalSection(&ov_ambient_lock);
  const double f = d->rad_ambient_factor;
  LeaveCriticalSection(&ov_ambient_lock);
  return f;
}
// The lock covers this one assignment. Callers that clamp or compare do so outside it, on a value
// they have read before.
void set_ambient_factor(_OV3_DOCUMENT* d, double f) {
  EnterCriticalSection(&ov_ambient_lock);
  d->rad_ambient_factor = f;
  LeaveCriticalSection(&ov_ambient_lock);
}

// Bit 0 of tone_flags is the one the kLocked check box toggles. It greys the controls here and
// makes read_exposure_config_info refuse to load.
bool locked(const _OV3_RENDER_VIEW* v) { return (v->tone_flags & 1) != 0; }

// The one open dialog's subject (one exposure dialog at a time).
struct Session {
  _OV3_DOCUMENT* document;
  // The view the controls edit directly; its old values are kept by ov_adjust_exposure, not here.
  _OV3_RENDER_VIEW* view;
  // Receives the tone values and is the one displayed in copy mode.
  _OV3_RENDER_VIEW* second;
  // Non-zero when the result goes to the second view as a radiosity display; zero when the edited
  // view itself is ray-traced again.
  int copy_mode;
  double ambient;  // the dialog's copy of the document's factor, written back under the lock
};
// Null until the first WM_INITDIALOG, and put back to its former value when the dialog closes, so
// it does not outlive the Session on the caller's stack.
Session* g_session = nullptr;

using ov_items::enable;

// The lock governs the tone controls, Load and Defaults, while Save and the check box itself stay
// usable. Unlocking has to be possible, so kLocked must not join this list.
void enable_by_lock(HWND dialog, const Session& s) {
  const bool on = !locked(s.view);
  for (int id : {kToneOperator, kLabelOperator, kContrast, kContrastSpin, kLabelContrast, kBrightness, kBrightnessSpin,
                 kLabelBrightness, kIndirect, kIndirectSpin, kLabelIndirect, kLoad, kDefaults})
    enable(dialog, id, on);
  // The ambient controls do not follow the lock: they are switched off outside copy mode and
  // otherwise left alone.
  if (!s.copy_mode)
    for (int id : {kAmbient, kAmbientSpin, kRadiosityLabel}) enable(dialog, id, false);
}

void copy_to_second(const Session& s) {
  ToneValues t = tone_values(s.view);
  set_tone_values(s.second, t);
}

// Shows the current values without closing the dialog. In copy mode the values go to the second
// view and the radiosity solution is drawn there; otherwise the view's tone mapping is worked out
// again and its ray-traced image displayed.
void apply(const Session& s) {
  ov_settings_text::BusyCursor busy;
  if (s.copy_mode) {
    copy_to_second(s);
    ov_display_radiosity_solution(s.document, s.second);
    return;
  }
  _OV3_RENDER_VIEW* v = s.view;
  ov_rebuild_histogram_curve(v);
  // The factor is log10(2), so this is the base-10 logarithm of the luminance.
  const double log10_luminance = std::log2(v->world_luminance) * 0.30102999566398119523;
  // Brightness counts in powers of ten and lowers the adaptation level. With a world luminance of
  // 100 and a brightness of 1 this gives 10^(2 - 1) = 10; a brightness of 0 leaves the luminance
  // as it is.
  v->adaptation_luminance = std::pow(10.0, log10_luminance - v->brightness);
  ov_update_view_tone_operator(v);
  display_raytrace_image(v, OV3_SEND_WAIT);
}

// Pairs of edit field and spin control. handle_values picks them by index, so the order of the
// rows matters.
int value_ids[4][2] = {{kBrightness, kBrightnessSpin}, {kContrast, kContrastSpin}, {kIndirect, kIndirectSpin},
                       {kAmbient, kAmbientSpin}};

// The value handlers; WM_INITDIALOG through them shows the values.
int handle_values(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, Session& s) {
  _OV3_RENDER_VIEW* v = s.view;
  // The limits in these calls are repeated as clamps in show_values; a changed range has to be
  // changed in both places.
  if (float_msg_handler_ex(dialog, message, wparam, lparam, value_ids[0], &v->brightness, -5.0, 5.0, 0.125, 3))
    return 1;
  if (float_msg_handler_ex(dialog, message, wparam, lparam, value_ids[1], &v->contrast, 0.001, 0.999, 0.05, 3))
    return 1;
  if (float_msg_handler_ex(dialog, message, wparam, lparam, value_ids[2], &v->indirect, 0.0, 4.0, 0.125, 3))
    return 1;
  // Only this dialog changes the factor while it runs, so its copy stays current; showing the
  // text again re-enters here, after the copy took the new value.
  if (message == WM_INITDIALOG) s.ambient = ambient_factor(s.document);
  const double before = s.ambient;
  if (double_msg_handler_ex(dialog, message, wparam, lparam, value_ids[3], &s.ambient, 0.0, 2.0, 0.1, 3)) {
    // The handler may claim a message without a new number, so the old value is compared first.
    // This spares the lock and the recomputing of the ambient term when nothing changed.
    if (s.ambient != before) {
      set_ambient_factor(s.document, s.ambient);
      if (s.document->render_method == 1 && s.document->radiosity_step > 0) ov_compute_radiosity_ambient(s.document);
    }
    return 1;
  }
  return 0;
}

// After a load or the defaults every value shows again, inside the range its control offers.
void show_values(HWND dialog, Session& s) {
  _OV3_RENDER_VIEW* v = s.view;
  // A file may hold numbers outside the controls' ranges: a contrast of 2 from a file becomes
  // 0.999 here, before it is shown.
  v->brightness = std::clamp(v->brightness, -5.0f, 5.0f);
  v->contrast = std::clamp(v->contrast, 0.001f, 0.999f);
  v->indirect = std::clamp(v->indirect, 0.0f, 4.0f);
  set_ambient_factor(s.document, std::clamp(ambient_factor(s.document), 0.0, 2.0));
  // A made-up WM_INITDIALOG makes the handlers write their values into the controls and refreshes
  // the session's ambient copy. It reaches the later handlers only if the earlier ones return 0
  // for this message.
  handle_values(dialog, WM_INITDIALOG, 0, 0, s);
  SendDlgItemMessageW(dialog, kToneOperator, CB_SETCURSEL, static_cast<WPARAM>(v->tone_operator), 0);
}

void load(HWND dialog, Session& s) {
  WCHAR name[256] = {};
  if (!ov_settings_text::choose_settings_file(dialog, false, name, 256, u"ex", kFileType, kLoadTitle)) return;
  if (FILE* f = ov_open_file(name, u"rb")) {
    WCHAR first[kLineChars];
    // The header must match in full, all 13 characters; a file with another first line is closed
    // without reading further.
    if (u16fgets(first, kLineChars, f) && u16ncmp(first, u"#OV3 EXPOSURE", 13) == 0)
      read_exposure_config_info(f, s.document, s.view);
    std::fclose(f);
  }
  // Runs also when the file could not be used; the controls then show the present values again.
  show_values(dialog, s);
}

void save(HWND dialog, Session& s) {
  WCHAR name[256] = {};
  if (!ov_settings_text::choose_settings_file(dialog, true, name, 256, u"ex", kFileType, kSaveTitle)) return;
  if (FILE* f = ov_open_file(name, u"wb")) {
    save_exposure_config_info(f, s.document, s.view);
    std::fclose(f);
  }
}

void set_defaults(HWND dialog, Session& s) {
  s.view->tone_operator = 1;
  s.view->brightness = 0.0f;
  s.view->contrast = 0.5f;
  s.view->indirect = 1.0f;
  // The factor goes to the document first, and show_values then brings it into the session's copy
  // and the edit field.
  set_ambient_factor(s.document, 0.9);
  show_values(dialog, s);
}

void initialise(HWND dialog, Session& s) {
  if (HWND parent = GetParent(dialog)) ov_align_window_right(dialog, parent);
  // Apply needs something to redraw: the second view in copy mode, or a ray-traced image, which
  // bit 0 of raytrace_flags stands for here.
  enable(dialog, kApply, s.copy_mode || (s.document->raytrace_flags & 1));
  ov_init_window_text(dialog, nullptr);
  HWND combo = GetDlgItem(dialog, kToneOperator);
  for (int i = 0; i < 2; ++i) ov_add_combo_box_item(combo, ov_get_message(nullptr, kOperatorTexts + i));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(s.view->tone_operator), 0);
  enable_by_lock(dialog, s);
}

INT_PTR CALLBACK exposure_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // The session arrives with WM_INITDIALOG. Windows sends some messages before that, and while no
  // session is set they are left to the default handling.
  if (message == WM_INITDIALOG) g_session = reinterpret_cast<Session*>(lparam);
  if (!g_session) return FALSE;
  Session& s = *g_session;
  // Read before the handler runs, since the handler changes the flag in place; the controls are
  // then switched only on a real change.
  const int was_locked = s.view->tone_flags & 1;
  if (toggle_msg_handler(dialog, message, wparam, lparam, kLocked, reinterpret_cast<unsigned*>(&s.view->tone_flags),
                         1)) {
    if ((s.view->tone_flags & 1) != was_locked) enable_by_lock(dialog, s);
    return TRUE;
  }
  if (handle_values(dialog, message, wparam, lparam, s)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      initialise(dialog, s);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // A non-zero result keeps the edited values, while 0 makes ov_adjust_exposure put the old
        // ones back.
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kApply: apply(s); return TRUE;
        case kHelp: ov_help(s.copy_mode ? 110 : 111); return TRUE;
        case kLoad: load(dialog, s); return TRUE;
        case kSave: save(dialog, s); return TRUE;
        case kDefaults: set_defaults(dialog, s); return TRUE;
        case kToneOperator:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            const LRESULT index = SendMessageW(reinterpret_cast<HWND>(lparam), CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected; the operator then
            // stays as it was.
            if (index >= 0) s.view->tone_operator = static_cast<int>(index);
          }
          return TRUE;
      }
      break;
  }
  return FALSE;
}

bool g_themed = false;

}  // namespace

// Returns the dialog's result, 0 for Cancel. The redraw after the dialog happens on either result,
// so that a cancelled Apply disappears from the screen too. In copy mode the second view must be
// given; it is also written to when a radiosity solution with at least one step exists.
OV3_API INT_PTR ov_adjust_exposure(HWND parent, _OV3_DOCUMENT* document, int copy_mode, _OV3_RENDER_VIEW* view,
                                   _OV3_RENDER_VIEW* second) {
  const bool radiosity = document->render_method == 1;
  const ToneValues kept = tone_values(view);
  const double kept_ambient = radiosity ? ambient_factor(document) : 0.0;
  Session session{document, view, second, copy_mode, ambient_factor(document)};
  Session* outer = g_session;
  const INT_PTR result =
      ov_DialogBoxParam(ov_resource_module, IDD_OV_EXPOSURE, parent, exposure_procedure, reinterpret_cast<LPARAM>(&session));
  // The Session is a local of this call, so the global pointer must stop pointing at it before the
  // function returns.
  g_session = outer;
  // The values have to be restored before the display code below, which would otherwise draw the
  // cancelled ones.
  if (result == 0) {
    set_tone_values(view, kept);
    if (radiosity) set_ambient_factor(document, kept_ambient);
  }
  if (copy_mode) {
    ov_settings_text::BusyCursor busy;
    copy_to_second(session);
    ov_display_radiosity_solution(document, second);
  } else {
    if (document->raytrace_flags & 1) apply(session);
    if (radiosity && document->radiosity_step > 0) second->status &= ~4;
  }
  return result;
}

// Returns how many numbers were found, at most 6, and stores those present. For "0.5 0.4 0.9 0.2 1
// 1", parted as the tokens expect, brightness is 0.5, contrast 0.4, the ambient factor 0.9,
// indirect 1 and the operator 1; the 0.2 is passed over. A null view takes nothing, but the
// ambient factor still goes to the document.
OV3_API int ov_parse_exposure_line(WCHAR* line, _OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view) {
  ov_settings_text::Tokens t(line);
  double numbers[6];
  int count = 0;
  while (count < 6) {
    WCHAR* token = t.next();
    if (!token) break;
    numbers[count++] = u16tod(token, nullptr);
  }
  // The fourth number, the ray-trace ambient, belongs to the render settings and is not taken.
  if (view && count > 0) view->brightness = static_cast<float>(numbers[0]);
  if (view && count > 1) view->contrast = static_cast<float>(numbers[1]);
  if (count > 2) set_ambient_factor(document, numbers[2]);
  if (view && count > 4) view->indirect = static_cast<float>(numbers[4]);
  if (view && count > 5) view->tone_operator = ov_settings_text::truncated(numbers[5]);
  return count;
}

// Expects the header line to be read already. Returns 0 for a locked view, before touching the
// stream, and for a line with fewer than six numbers; an end of stream without "#END" still gives
// 1.
OV3_API int read_exposure_config_info(FILE* stream, _OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view) {
  if (locked(view)) return 0;
  WCHAR line[kLineChars];
  while (u16fgets(line, kLineChars, stream)) {
    if (u16ncmp(line, u"#END", 4) == 0) break;
    if (ov_parse_exposure_line(line, document, view) < 6) return 0;
  }
  return 1;
}

// The order of the six values is the one ov_parse_exposure_line counts by. The ray-trace ambient
// is written in fourth place although reading skips it, so the places after it keep their numbers.
OV3_API int save_exposure_config_info(FILE* stream, _OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view) {
  u16fprintf(stream, u"#OV3 EXPOSURE");
  u16fprintf(stream, u"\n%f\t%f\t%f\t%f\t%f\t%i", static_cast<double>(view->brightness),
             static_cast<double>(view->contrast), ambient_factor(document), document->raytrace_ambient,
             static_cast<double>(view->indirect), view->tone_operator);
  u16fprintf(stream, u"\n#END");
  return 1;
}

OV3_API int ov_SetThemedApp(int themed) {
  g_themed = themed != 0;
  return 1;
}

OV3_API int ov_SetDialogBackgroundAsPropertyPage(HWND dialog) {
  if (!g_themed) return 0;
  using EnableTexture = HRESULT (*)(HWND, DWORD);
  // The search for the function is made once per process, whether it succeeds or not; on a system
  // without it later calls return 0 at once.
  static bool tried = false;
  static EnableTexture enable_texture = nullptr;
  if (!tried) {
    tried = true;
    // The library is not released again, since the function pointer kept in the static variable
    // needs it loaded.
    if (HMODULE theme = LoadLibraryW(u"uxtheme.dll"))
      enable_texture = reinterpret_cast<EnableTexture>(
          reinterpret_cast<void*>(GetProcAddress(theme, "EnableThemeDialogTexture")));
  }
  // 6: the texture is on, and it is the tab control's.
  return enable_texture ? static_cast<int>(enable_texture(dialog, 6)) : 0;
}

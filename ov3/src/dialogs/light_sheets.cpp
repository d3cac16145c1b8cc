// The light property sheets, one per light kind, and the ambient-lighting dialog. Every page writes
// its changes straight into the light being edited; a caller that wants Cancel to undo them keeps
// its own copy. One sheet is open at a time, so the pages share the module's state below.
#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "dialogs/sunsky_pages.h"
#include "ov3/colour_controls.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/light.h"
#include "ov3/light_sheets.h"
#include "ov3/library_browser.h"
#include "ov3/lighting_library.h"
#include "ov3/material_browser.h"
#include "ov3/strings.h"
#include "ov3/sun_figures.h"
#include "ov3/sys_calls.h"

#include <win32/commctrl.h>
#include <win32/commdlg.h>
#include <win32/prsht.h>
#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The floor for typed and stepped output. It keeps Flux and Intensity above zero, which
// candela_per_lumen needs to take the ratio from the light itself.
constexpr double kMinLumens = 0.001;

// The values are the units combo's index plus one, so they, the combo and the texts from
// kUnitTexts on must keep the same order.
enum : int {
  kModeWatts = 1,
  kModeLumens = 2,
  kModeCandela = 3,
};

// Controls of the pages.
enum : int {
  // An id is unique within one page's template only. 1225 is the brightness edit here but a filter
  // field on the colour page, and 1226 is the goniometry file name on one page and the obstruction
  // on the window page, so an id means nothing without its page.
  kOn = 1151,
  kName = 1018,
  kUnits = 1171,
  kLampTypes = 1174,
  kLampTypeLabel = 1227,
  kBrightness = 1225,
  kBrightnessSpin = 1011,
  kPickLocation = 1157,
  kSpotPickLocation = 1158,
  kPickTarget = 1159,
  kPickBeam = 1160,
  kPickField = 1161,
  kInvisible = 1284,
  kLuxLabel = 1470,
  kFootCandleLabel = 1471,
  kAzimuthDial = 1111,
  kAltitudeDial = 1112,
  kShape = 1173,
  kGoniometryFile = 1226,
  kOpenGoniometry = 118,
  kUseFileLumens = 1096,
  kPresetList = 1175,
  kFilterSwatch = 1224,
  kLuminanceLabel = 1467,
};
constexpr int kLocation[3] = {1019, 1202, 1203};
constexpr int kSpotTarget[3] = {1213, 1214, 1215};
constexpr int kUnitTexts = 3680;       // 3680..3682
constexpr int kLampTypeTexts = 3685;   // 3685..3689
constexpr int kShapeTexts = 3745;      // 3745..3748
constexpr int kLocationPrompt = 3664, kTargetPrompt = 3665;
constexpr int kBeamPrompt = 3882, kFieldPrompt = 3883;
constexpr int kGoniometryUnreadable = 3698, kGoniometryCaption = 3699;
constexpr int kWindowNameHelp = 23;

constexpr _OV3_PROP_PAGE page_of(const WCHAR* title, DLGPROC procedure, int template_id) {
  // The page holds the address of ov_resource_module, not its value, so page tables can be
  // compile-time constants while the handle is read later.
  return _OV3_PROP_PAGE{title, procedure, &ov_resource_module, WORD(template_id), 0};
}

// The kinds of sheet and what each page needs of them.
enum class Kind { Spot, Point, Distant, Window, Rectangular, Linear, Goniometric, Luminaire };

// What the pages of the open sheet share. run_sheet fills it before the pages exist and puts the
// earlier contents back once the sheet is closed. Edits go straight into the light it points to,
// except the rotation, which waits in angle until run_sheet turns the axes by it.
struct Sheet {
  _OV3_LIGHT* light = nullptr;
  _OV3_DOCUMENT* document = nullptr;
  Kind kind = Kind::Point;
  int general_help = 0;
  double frame[3][3] = {};
  double angle = 0;
  double beam_full = 0, field_full = 0;  // the spot's full angles as the page shows them
  // Goniometric page: a newly read file also sets the lumens, and the brightness edit is disabled
  // meanwhile. It goes back to true each time the page opens.
  bool use_file_lumens = true;
  _OV3_COLOR_TEMP temperature{};
  _OV3_COLOR_CONTROL filter{};
  // Set by the colour page's WM_INITDIALOG. The temperature and filter callbacks reach the page
  // through it, since they are given no window of their own.
  HWND colour_page = nullptr;
};
Sheet g;

// Both are module settings, not sheet state: they stay in force for every later sheet until set
// again. The switch is read while a page initialises, so changing it does not alter a page already
// shown.
int g_no_pick = 0;
OV3_PICK_LIGHT_POINTS_FN g_pick_hook = nullptr;

_OV3_LIGHT& light() { return *g.light; }

// With this render method the pages edit SimpleIntensity in place of the photometric values, and
// the unit and lamp controls are hidden. Without a document the photometric values are used.
bool simple_method() { return g.document && g.document->render_method == 2; }

// Model lengths are shown in the host's units.
double length_scale() { return g.document && g.document->inverse_scale != 0 ? g.document->inverse_scale : 1.0; }

using ov_items::show;

void show_number(HWND page, int id, const WCHAR* format, double value) {
  WCHAR text[64];
  u16snprintf(text, 64, format, value);
  SetDlgItemTextW(page, id, text);
}

// ---- Brightness -----------------------------------------------------------------------------------
// Lumens per watt of the light's lamp, 0 for a type the table does not hold (no conversion then).
double efficacy() { return ov_lamp_efficacy(light().LampType); }

void set_watts_from_lumens() {
  // An unknown lamp type leaves Elec as it was rather than dividing by zero. 1500 lm at 15 lm/W
  // gives 100 W.
  if (const double e = efficacy()) light().Elec = float(light().Flux / e);
}

// Candela per lumen of the light as it is; of its kind's distribution when it has no output yet.
double candela_per_lumen() {
  // Callers must take this ratio before they change Flux or Intensity, because it is read from the
  // two: 1000 lm with 80 cd gives 0.08.
  const _OV3_LIGHT& l = light();
  if (l.Flux > 0 && l.Intensity > 0) return double(l.Intensity) / l.Flux;
  // The light has no usable output, so a copy is given exactly one lumen and its kind's
  // distribution works out the intensity, which is then the candela per lumen. The light itself is
  // not touched. The copy shares the light's goniometry pointer and must not free it.
  _OV3_LIGHT probe = l;
  probe.BrightnessType = kModeLumens;
  probe.Flux = 1.0f;
  switch (g.kind) {
    case Kind::Spot: ov_get_spot_brightness(&probe); break;
    case Kind::Goniometric:
      if (probe.Goniometry) ov_get_goniometric_brightness(&probe);
      else ov_get_diffuse_brightness(&probe);
      break;
    default: ov_get_isotropic_brightness(&probe); break;
  }
  return probe.Intensity;
}

void show_brightness(HWND page) {
  const _OV3_LIGHT& l = light();
  // All three figures are kept in step by the functions below, so changing the unit only picks
  // another one to show and converts nothing. The lamp type matters to watts alone, hence its
  // controls are hidden in the other units.
  const double value = l.BrightnessType == kModeCandela ? l.Intensity
                       : l.BrightnessType == kModeWatts ? l.Elec
                                                        : l.Flux;
  show_number(page, kBrightness, u"%.2f", value);
  show(page, kLampTypes, l.BrightnessType == kModeWatts);
  show(page, kLampTypeLabel, l.BrightnessType == kModeWatts);
}

void initialise_brightness(HWND page) {
  _OV3_LIGHT& l = light();
  // The brightness edit itself stays: in this mode brightness_message hands it to the float
  // handler, which works on SimpleIntensity.
  if (simple_method()) {
    for (int id : {kUnits, kLampTypes, kLampTypeLabel}) show(page, id, 0);
    return;
  }
  HWND units = GetDlgItem(page, kUnits), types = GetDlgItem(page, kLampTypes);
  for (int i = 0; i < 3; ++i) ov_add_combo_box_item(units, ov_get_message(nullptr, kUnitTexts + i));
  for (int i = 0; i < 5; ++i) ov_add_combo_box_item(types, ov_get_message(nullptr, kLampTypeTexts + i));
  // A light with an unknown unit is changed to lumens here, since the combo index below and the
  // choices in the other brightness functions rest on 1 to 3.
  if (l.BrightnessType < kModeWatts || l.BrightnessType > kModeCandela) l.BrightnessType = kModeLumens;
  SendMessageW(units, CB_SETCURSEL, WPARAM(l.BrightnessType - 1), 0);
  // Lamp types count from 1 and the combo from 0. A type of 0 becomes index -1, which leaves the
  // combo without a selection. Setting a selection by message sends no CBN_SELCHANGE, so nothing
  // is converted here.
  SendMessageW(types, CB_SETCURSEL, WPARAM(l.LampType - 1), 0);
  set_watts_from_lumens();
  show_brightness(page);
}

void brightness_typed(HWND page, HWND edit) {
  _OV3_LIGHT& l = light();
  WCHAR text[64] = {};
  GetWindowTextW(edit, text, 64);
  double value = u16tod(text, nullptr);
  // Written as a negated comparison so that NaN is caught as well as zero and negative values. The
  // floor applies to the number in the unit shown.
  if (!(value >= kMinLumens)) value = kMinLumens;  // also for a text that is not a number
  // Both are read before the switch changes the light. With 0.08 cd/lm and 15 lm/W, 100 typed as
  // watts gives 1500 lm and 120 cd, and 120 typed as candela gives 1500 lm and 100 W.
  const double ratio = candela_per_lumen(), e = efficacy();
  switch (l.BrightnessType) {
    case kModeWatts:
      // Nothing is stored in this case, and show_brightness below puts the old figure back over
      // the typed one.
      if (!e) break;  // no lamp table row: watts do not convert
      l.Flux = float(value * e);
      l.Intensity = float(ratio * l.Flux);
      l.Elec = float(value);
      break;
    case kModeCandela:
      l.Intensity = float(value);
      if (ratio > 0) l.Flux = float(value / ratio);
      set_watts_from_lumens();
      break;
    default:
      l.Flux = float(value);
      l.Intensity = float(value * ratio);
      set_watts_from_lumens();
      break;
  }
  show_brightness(page);
}

void brightness_stepped(HWND page, bool up) {
  _OV3_LIGHT& l = light();
  const double ratio = candela_per_lumen();
  // Steps are made in lumens whatever unit is shown. In watts the step is one watt's worth of
  // lumens, so the figure moves by 1, and with an unknown lamp it is 0 and nothing moves. In
  // candela the figure moves by 50 times the candela per lumen.
  const double step = l.BrightnessType == kModeWatts ? efficacy() : 50.0;
  // Stepping down from 30 lm would give -20, so the result stops at 0.001.
  l.Flux = float(std::max(kMinLumens, l.Flux + (up ? step : -step)));
  l.Intensity = float(l.Flux * ratio);
  set_watts_from_lumens();
  show_brightness(page);
}

void lamp_type_chosen(HWND page, int type) {
  _OV3_LIGHT& l = light();
  // The old lamp's efficacy has to be read before LampType is overwritten.
  const double before = efficacy();
  const double ratio = candela_per_lumen();
  l.LampType = type;
  const double after = efficacy();
  // In watts the wattage is what the user set, so it is kept and the output follows: 1500 lm at 15
  // lm/W is 100 W, and a lamp of 80 lm/W then gives 8000 lm. In lumens or candela the output stays
  // and the watts follow. If either lamp is unknown, the output stays too.
  if (l.BrightnessType == kModeWatts && before && after) {
    l.Flux = float(after * (l.Flux / before));
    l.Intensity = float(l.Flux * ratio);
  }
  set_watts_from_lumens();
  show_brightness(page);
}

// The brightness group's messages; 1 when one was handled.
int brightness_message(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Here a single handler does all the work, filling the field on WM_INITDIALOG included. In the
  // photometric case initialise_brightness has done that and WM_INITDIALOG falls through to 0.
  if (simple_method()) {
    int ids[2] = {kBrightness, kBrightnessSpin};
    return float_msg_handler_ex(page, message, wparam, lparam, ids, &light().SimpleIntensity, 0.01, 4, 0.05, 2);
  }
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam), code = HIWORD(wparam);
    if (id == kUnits && code == CBN_SELCHANGE) {
      light().BrightnessType = int(SendMessageW(HWND(lparam), CB_GETCURSEL, 0, 0)) + 1;
      show_brightness(page);
      return 1;
    }
    if (id == kLampTypes && code == CBN_SELCHANGE) {
      lamp_type_chosen(page, int(SendMessageW(HWND(lparam), CB_GETCURSEL, 0, 0)) + 1);
      return 1;
    }
    // The text is taken when the edit loses the focus, not on each key, because show_brightness
    // rewrites it in two decimals and raises the value to the floor.
    if (id == kBrightness && code == EN_KILLFOCUS) {
      brightness_typed(page, HWND(lparam));
      return 1;
    }
  }
  if (message == WM_NOTIFY && lparam) {
    auto* hdr = reinterpret_cast<NMHDR*>(lparam);
    if (int(hdr->idFrom) == kBrightnessSpin && hdr->code == UINT(UDN_DELTAPOS)) {
      // An up-down control with its default range reports its up arrow as a negative delta.
      brightness_stepped(page, reinterpret_cast<NMUPDOWN*>(lparam)->iDelta < 0);
      return 1;
    }
  }
  return 0;
}

// The spot's factor (lumens per candela) after a change of its angles, and the output that follows.
void spot_angles_changed(HWND page) {
  _OV3_LIGHT& l = light();
  // Beam and Field are half-angles. The call also refreshes Exponent and CosField, which belong to
  // the same angles, so all of the spot's derived values change together.
  const double factor = spot_light_lm_per_cd(l.Beam, l.Field, &l.Exponent, &l.CosField);
  l.LmPerMaxCd = float(factor);
  l.MaxCdPerLm = float(1.0 / factor);
  // The figure in the user's unit is held and the other follows. With a factor of 2 lm/cd, a light
  // set to 500 cd becomes 1000 lm, and one set to 1000 lm becomes 500 cd. In watts the lumens are
  // held, so the watts need no update.
  if (l.BrightnessType == kModeCandela) {
    l.Flux = float(factor * l.Intensity);
    set_watts_from_lumens();
  } else {
    l.Intensity = float(l.Flux / factor);
  }
  if (!simple_method()) show_brightness(page);
}

// ---- Picks --------------------------------------------------------------------------------------------
void refresh_point(HWND page, const int ids[3], double* point) {
  // The handler takes a writable array, so the constant ids are copied. It is sent a made-up
  // WM_INITDIALOG because that is the message on which it writes the point into the edits.
  int copy[3] = {ids[0], ids[1], ids[2]};
  point_msg_handler(page, WM_INITDIALOG, 0, 0, copy, point);
}

// kind 1 the location, 2 the target. The sheet (and, without a hook, its owner) is out of the way
// while the host asks for the point.
void pick_point(HWND page, int kind, double* point, const int ids[3]) {
  // The pick works on a copy, so a cancelled or unavailable pick leaves the light's point as it
  // was. The copy starts at the current point, and its z also goes to the host's picker.
  double picked[3] = {point[0], point[1], point[2]};
  HWND sheet = GetParent(page);
  int ok = 0;
  if (g_pick_hook) {
    ShowWindow(sheet, SW_HIDE);
    ok = g_pick_hook(kind, page, picked);
    ShowWindow(sheet, SW_SHOW);
  } else {
    HWND owner = GetWindow(sheet, GW_OWNER);
    HWND owners_owner = owner ? GetWindow(owner, GW_OWNER) : nullptr;
    // The window behind the owner is enabled for the spot while its windows are hidden, so that it
    // can take input during the pick. Each change is undone in the reverse order before the sheet
    // is shown again.
    const bool spot = g.kind == Kind::Spot && owners_owner;
    ShowWindow(sheet, SW_HIDE);
    if (owner) ShowWindow(owner, SW_HIDE);
    if (spot) EnableWindow(owners_owner, TRUE);
    if (ov_host.control_pickpoint_ht)
      ok = ov_host.control_pickpoint_ht(ov_get_message(nullptr, kind == 1 ? kLocationPrompt : kTargetPrompt), picked,
                                        1, picked[2]);
    if (spot) EnableWindow(owners_owner, FALSE);
    if (owner) ShowWindow(owner, SW_SHOW);
    ShowWindow(sheet, SW_SHOW);
  }
  if (!ok) return;
  std::memcpy(point, picked, sizeof picked);
  refresh_point(page, ids, point);
}

void show_spot_angles(HWND page) {
  // The angles are held in radians and shown in degrees: a full beam of 1 radian reads 57.30.
  show_number(page, 1228, u"%.2f", g.beam_full * OV3_DEGREES_PER_RADIAN);
  show_number(page, 1026, u"%.2f", g.field_full * OV3_DEGREES_PER_RADIAN);
}

void pick_spot_angle(HWND page, bool beam) {
  _OV3_LIGHT& l = light();
  HWND sheet = GetParent(page);
  HWND owner = GetWindow(sheet, GW_OWNER);
  HWND owners_owner = owner ? GetWindow(owner, GW_OWNER) : nullptr;
  // The host picks a half-angle, while the page shows the full one, so the result is stored as it
  // is in the light and doubled for the page. A picked 0.5 becomes 1.0 in beam_full.
  float half = beam ? l.Beam : l.Field;
  ShowWindow(sheet, SW_HIDE);
  if (owner) ShowWindow(owner, SW_HIDE);
  if (beam && owners_owner) EnableWindow(owners_owner, TRUE);
  int ok = 0;
  if (ov_host.control_pickbeam)
    ok = ov_host.control_pickbeam(ov_get_message(nullptr, beam ? kBeamPrompt : kFieldPrompt), l.Location, l.Target,
                                  &half);
  if (beam && owners_owner) EnableWindow(owners_owner, FALSE);
  if (owner) ShowWindow(owner, SW_SHOW);
  ShowWindow(sheet, SW_SHOW);
  if (!ok) return;
  (beam ? l.Beam : l.Field) = half;
  (beam ? g.beam_full : g.field_full) = 2.0 * half;
  show_spot_angles(page);
  // Without this the light would keep the intensity, exponent and factor of the old cone.
  spot_angles_changed(page);
}

// ---- Pages' shared parts ------------------------------------------------------------------------------
// The help handler first, then the sheet centred and the page re-texted on WM_INITDIALOG.
bool page_prologue(HWND page, UINT message, WPARAM wparam, LPARAM lparam, int topic) {
  // True ends the message. WM_INITDIALOG gives false after the shared set-up, so that the page
  // goes on and its field handlers can fill their controls.
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, topic)) return true;
  if (message == WM_INITDIALOG) {
    ov_center_window(GetParent(page));
    ov_init_window_text(page, nullptr);
  }
  return false;
}

// On/off, name and location, which every general page has.
int common_general(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_LIGHT& l = light();
  // 127 characters leave room for the terminator in the 128 that Name is handled as. The string
  // handler below is given that size in bytes, not characters.
  if (message == WM_INITDIALOG) SendDlgItemMessageW(page, kName, EM_LIMITTEXT, 127, 0);
  // Each handler sees every message in turn and the first nonzero result ends the chain. The chain
  // relies on a handler returning 0 for WM_INITDIALOG, or the fields after it would stay empty.
  if (toggle_msg_handler(page, message, wparam, lparam, kOn, reinterpret_cast<unsigned*>(&l.Flags), OV3_LIGHT_ON))
    return 1;
  if (string_msg_handler(page, message, wparam, lparam, kName, l.Name, 128 * int(sizeof(WCHAR)))) return 1;
  int location[3] = {kLocation[0], kLocation[1], kLocation[2]};
  return point_msg_handler(page, message, wparam, lparam, location, l.Location);
}

int length_field(HWND page, UINT message, WPARAM wparam, LPARAM lparam, int id, double* value, double min,
                 double max) {
  // The scale is looked up anew for each message and is 1 without a document or with a zero
  // inverse_scale, so lengths then show as stored.
  return scalar_msg_handler_ex(page, message, wparam, lparam, id, value, length_scale(), min, max);
}

int rotation_field(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  int ids[2] = {1209, 1012};
  // This changes g.angle and not the light's axes. They are turned once, by run_sheet after the
  // sheet closes. The range is one full turn either way.
  return angle_msg_handler_ex(page, message, wparam, lparam, ids, &g.angle, -2 * kPi, 2 * kPi, OV3_ANGLE_STEP);
}

bool clicked(UINT message, WPARAM wparam, int id) {
  // The message is tested first because in other messages wparam does not hold an id and a
  // notification code.
  return message == WM_COMMAND && int(LOWORD(wparam)) == id && HIWORD(wparam) == BN_CLICKED;
}

// The no-pick switch hides the location button of a general page.
void hide_pick_location(HWND page) {
  // A pick hook makes no difference here, whereas the spot page keeps its location and target
  // buttons when a hook is set.
  if (g_no_pick) show(page, kPickLocation, 0);
}

INT_PTR page_result(int handled) { return handled ? TRUE : FALSE; }

// ---- General pages ------------------------------------------------------------------------------------
INT_PTR CALLBACK spot_general(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (page_prologue(page, message, wparam, lparam, g.general_help)) return TRUE;
  _OV3_LIGHT& l = light();
  if (message == WM_INITDIALOG) {
    // The full angles must be set before the angle handlers below see WM_INITDIALOG, as those fill
    // the edits from them.
    g.beam_full = 2.0 * l.Beam;
    g.field_full = 2.0 * l.Field;
    initialise_brightness(page);
    // The angle picks go through the host and have no hook, so the switch hides them in any case.
    // The point picks stay when a hook can answer them.
    if (g_no_pick) {
      for (int id : {kPickBeam, kPickField}) show(page, id, 0);
      if (!g_pick_hook)
        for (int id : {kSpotPickLocation, kPickTarget}) show(page, id, 0);
    }
  }
  if (common_general(page, message, wparam, lparam) || brightness_message(page, message, wparam, lparam)) return TRUE;
  int beam[2] = {1228, 1012}, field[2] = {1026, 1013};
  // The smallest full beam is 4 degrees (0.0698 rad) and the smallest full field 1 degree, both up
  // to 180. The light gets half: a beam shown as 60 degrees is stored as 30 degrees in radians.
  if (angle_msg_handler_ex(page, message, wparam, lparam, beam, &g.beam_full, 0.06981317, kPi, OV3_ANGLE_STEP)) {
    l.Beam = float(g.beam_full / 2);
    spot_angles_changed(page);
    return TRUE;
  }
  if (angle_msg_handler_ex(page, message, wparam, lparam, field, &g.field_full, 0.01745329, kPi, OV3_ANGLE_STEP)) {
    l.Field = float(g.field_full / 2);
    spot_angles_changed(page);
    return TRUE;
  }
  int target[3] = {kSpotTarget[0], kSpotTarget[1], kSpotTarget[2]};
  if (point_msg_handler(page, message, wparam, lparam, target, l.Target)) return TRUE;
  if (length_field(page, message, wparam, lparam, 1204, &l.Radius, 0, 1e12)) return TRUE;
  if (clicked(message, wparam, kSpotPickLocation)) pick_point(page, 1, l.Location, kLocation);
  else if (clicked(message, wparam, kPickTarget)) pick_point(page, 2, l.Target, kSpotTarget);
  else if (clicked(message, wparam, kPickBeam)) pick_spot_angle(page, true);
  else if (clicked(message, wparam, kPickField)) pick_spot_angle(page, false);
  else return FALSE;
  return TRUE;
}

INT_PTR CALLBACK point_general(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (page_prologue(page, message, wparam, lparam, g.general_help)) return TRUE;
  _OV3_LIGHT& l = light();
  if (message == WM_INITDIALOG) {
    initialise_brightness(page);
    hide_pick_location(page);
  }
  if (common_general(page, message, wparam, lparam) || brightness_message(page, message, wparam, lparam)) return TRUE;
  if (length_field(page, message, wparam, lparam, 1204, &l.Radius, 0, 1e12)) return TRUE;
  if (!clicked(message, wparam, kPickLocation)) return FALSE;
  pick_point(page, 1, l.Location, kLocation);
  return TRUE;
}

void show_illuminance(HWND page) {
  // The rheostat acts by its fourth power: 1 gives 100000 lx and 0.5 gives 6250 lx. A foot-candle
  // is one lumen per square foot, so the factor is a square foot in square metres, and 6250 lx
  // reads 580.64 fc.
  const double lux = std::pow(double(light().Rheostat), 4.0) * 100000.0;
  show_number(page, kLuxLabel, u"%.2f lx", lux);
  show_number(page, kFootCandleLabel, u"%.2f fc", lux * 0.09290304);
}

// (x, y) of the cursor relative to the dial's centre, in half-sizes of the dial.
INT_PTR CALLBACK distant_general(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (page_prologue(page, message, wparam, lparam, g.general_help)) return TRUE;
  _OV3_LIGHT& l = light();
  if (message == WM_INITDIALOG) {
    if (simple_method())
      for (int id : {kLuxLabel, kFootCandleLabel}) show(page, id, 0);
    else
      show_illuminance(page);
  }
  if (common_general(page, message, wparam, lparam)) return TRUE;
  int output[2] = {1225, 1369};
  // The same edit and spin serve two different fields with different limits, up to 5 for
  // SimpleIntensity and up to 1 for Rheostat. The lux and foot-candle labels follow the rheostat
  // alone.
  if (simple_method()) {
    if (float_msg_handler_ex(page, message, wparam, lparam, output, &l.SimpleIntensity, 0.001, 5, 0.02, 3))
      return TRUE;
  } else if (float_msg_handler_ex(page, message, wparam, lparam, output, &l.Rheostat, 0.001, 1, 0.02, 3)) {
    show_illuminance(page);
    return TRUE;
  }
  int darkness[2] = {1183, 1179}, spread[2] = {1549, 1550}, jitter[2] = {1551, 1552}, samples[2] = {1553, 1554};
  if (double_msg_handler_ex(page, message, wparam, lparam, darkness, &l.ShadowDarkness, 0, 1, 0.05, 2)) return TRUE;
  if (float_msg_handler(page, message, wparam, lparam, spread, &l.ShadowSoftness, 0, 2)) return TRUE;
  if (float_msg_handler(page, message, wparam, lparam, jitter, &l.ShadowJitter, 0, 1)) return TRUE;
  if (integer_msg_handler(page, message, wparam, lparam, samples, &l.ShadowSamples, 1, 16)) return TRUE;
  int altitude[2] = {1024, 1374}, azimuth[2] = {1023, 1373};
  if (angle_msg_handler(page, message, wparam, lparam, altitude, &l.Altitude, -kPi / 2, kPi / 2)) {
    // The dials are drawn by this page, so a typed angle shows on its dial only after the dial is
    // invalidated and WM_DRAWITEM comes back below.
    InvalidateRect(GetDlgItem(page, kAltitudeDial), nullptr, TRUE);
    return TRUE;
  }
  if (angle_msg_handler(page, message, wparam, lparam, azimuth, &l.Azimuth, -kPi, kPi)) {
    InvalidateRect(GetDlgItem(page, kAzimuthDial), nullptr, TRUE);
    return TRUE;
  }
  if (message == WM_DRAWITEM && (wparam == kAzimuthDial || wparam == kAltitudeDial)) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
    if (wparam == kAzimuthDial) ov_draw_compass_figure(item->hDC, &item->rcItem, l.Azimuth);
    else ov_draw_altitude_figure(item->hDC, &item->rcItem, l.Altitude);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == STN_CLICKED &&
      (LOWORD(wparam) == kAzimuthDial || LOWORD(wparam) == kAltitudeDial)) {
    double x = 0, y = 0;
    // When no dial point is obtained the click counts as handled and the light keeps its angles.
    if (!ov_sunsky_dial_point(HWND(lparam), &x, &y)) return TRUE;
    if (LOWORD(wparam) == kAzimuthDial) {
      // The quarter turn puts zero at (0, -1). A click at (1, 0) gives a quarter turn, and one at
      // (-1, 0) gives three quarters, which the next line wraps to minus a quarter so that the
      // edit's range of half a turn either way holds.
      l.Azimuth = std::atan2(y, x) + kPi / 2;
      if (l.Azimuth > kPi) l.Azimuth -= 2 * kPi;
      // The made-up WM_INITDIALOG writes the clicked angle into the edit.
      angle_msg_handler(page, WM_INITDIALOG, 0, 0, azimuth, &l.Azimuth, -kPi, kPi);
    } else {
      // Dropping the sign of x folds the left half of the dial onto the right, so the result stays
      // within a quarter turn of level: (1, -1) and (-1, -1) both give 45 degrees.
      l.Altitude = 0.0 - std::atan2(y, std::fabs(x));  // level is 0, not -0
      angle_msg_handler(page, WM_INITDIALOG, 0, 0, altitude, &l.Altitude, -kPi / 2, kPi / 2);
    }
    InvalidateRect(HWND(lparam), nullptr, TRUE);
    return TRUE;
  }
  return FALSE;
}

// The "invisible" box: checked while the light's source is not seen.
int invisible_box(HWND page, UINT message, WPARAM wparam) {
  _OV3_LIGHT& l = light();
  if (message == WM_INITDIALOG) {
    // The box is the opposite of the flag: checked means OV3_LIGHT_VISIBLE is clear. 0 is returned
    // so that the page's other fields still see WM_INITDIALOG.
    CheckDlgButton(page, kInvisible, (l.Flags & OV3_LIGHT_VISIBLE) ? BST_UNCHECKED : BST_CHECKED);
    return 0;
  }
  if (!clicked(message, wparam, kInvisible)) return 0;
  if (IsDlgButtonChecked(page, kInvisible) == BST_CHECKED) l.Flags &= ~OV3_LIGHT_VISIBLE;
  else l.Flags |= OV3_LIGHT_VISIBLE;
  return 1;
}

INT_PTR CALLBACK window_general(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_LIGHT& l = light();
  // This stands before page_prologue because the help handler there sees WM_HELP first otherwise,
  // and the name field on this page has a help topic of its own.
  if (message == WM_HELP && lparam) {
    auto* info = reinterpret_cast<HELPINFO*>(lparam);
    if (info->iCtrlId == kName) {
      WCHAR file[OV3_DIR_CHARS + OV3_HELP_NAME_CHARS];
      WCHAR name[OV3_HELP_NAME_CHARS];
      ov_get_help_filename(name);
      u16snprintf(file, OV3_DIR_CHARS + OV3_HELP_NAME_CHARS, u"%s%s", ov_support_dir, name);
      ov_WinHelp(HWND(info->hItemHandle), file, HELP_CONTEXTPOPUP, kWindowNameHelp);
      return TRUE;
    }
  }
  if (page_prologue(page, message, wparam, lparam, g.general_help)) return TRUE;
  if (message == WM_INITDIALOG) {
    show(page, kInvisible, l.Flags & 0x40);
    hide_pick_location(page);
  }
  if (common_general(page, message, wparam, lparam)) return TRUE;
  if (length_field(page, message, wparam, lparam, 1206, &l.Length, 0, 1e12)) return TRUE;
  if (length_field(page, message, wparam, lparam, 1009, &l.Width, 0, 1e12)) return TRUE;
  int obstruction[2] = {1226, 1013}, jitter[2] = {1272, 1273}, samples[2] = {1274, 1275};
  if (float_msg_handler(page, message, wparam, lparam, obstruction, &l.Obstructed, 0, 0.999)) return TRUE;
  if (float_msg_handler_ex(page, message, wparam, lparam, jitter, &l.ShadowJitter, 0, 0.5, 0.01, 3)) return TRUE;
  if (integer_msg_handler(page, message, wparam, lparam, samples, &l.ShadowSamples, 1, 16)) return TRUE;
  if (invisible_box(page, message, wparam)) return TRUE;
  if (!clicked(message, wparam, kPickLocation)) return FALSE;
  pick_point(page, 1, l.Location, kLocation);
  return TRUE;
}

// The rectangular and the linear light: length, a width (the linear light's radius) and rotation.
INT_PTR CALLBACK panel_general(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (page_prologue(page, message, wparam, lparam, g.general_help)) return TRUE;
  _OV3_LIGHT& l = light();
  if (message == WM_INITDIALOG) {
    initialise_brightness(page);
    hide_pick_location(page);
  }
  if (common_general(page, message, wparam, lparam) || brightness_message(page, message, wparam, lparam)) return TRUE;
  // Both kinds use this procedure with the same control ids. Edit 1009 writes Radius for the
  // linear light and Width for the rectangular one, with limits to match, so the kind has to be
  // tested before the field is chosen.
  const bool linear = g.kind == Kind::Linear;
  if (length_field(page, message, wparam, lparam, 1206, &l.Length, linear ? 0.001 : 0, linear ? 1.524 : 1e12))
    return TRUE;
  if (linear ? length_field(page, message, wparam, lparam, 1009, &l.Radius, 0.001, 0.0508)
             : length_field(page, message, wparam, lparam, 1009, &l.Width, 0, 1e12))
    return TRUE;
  if (rotation_field(page, message, wparam, lparam)) return TRUE;
  if (!clicked(message, wparam, kPickLocation)) return FALSE;
  pick_point(page, 1, l.Location, kLocation);
  return TRUE;
}

// The goniometric shapes in the combo's order, as light types.
constexpr int kShapeTypes[4] = {OV3_LIGHT_SPHERICAL, OV3_LIGHT_DISK, OV3_LIGHT_CYLINDRICAL, OV3_LIGHT_AREA};

void enable_shape_fields(HWND page) {
  const int type = light().Type;
  const bool round = type == OV3_LIGHT_SPHERICAL || type == OV3_LIGHT_DISK;
  const bool tube = type == OV3_LIGHT_CYLINDRICAL, panel = type == OV3_LIGHT_AREA;
  // Fields that the shape does not use are disabled, not cleared, so their values come back when
  // the user returns to an earlier shape. A cylinder, for example, has 1204, 1206 and 1210
  // enabled.
  const struct {
    int id;
    bool on;
  } fields[] = {{1204, round || tube}, {1212, round}, {1206, tube || panel}, {1210, tube}, {1009, panel},
                {1211, panel}};
  for (const auto& f : fields) EnableWindow(GetDlgItem(page, f.id), f.on);
}

void use_file_lumens_switched(HWND page) {
  for (int id : {kBrightness, kBrightnessSpin}) EnableWindow(GetDlgItem(page, id), !g.use_file_lumens);
}

// The distribution of a chosen file replaces the light's; a file that cannot be read leaves the
// light's distribution, its file name and its output as they were, and the user is told.
void open_goniometry(HWND page) {
  // The path must start empty because the dialog takes the buffer's contents as the initial file
  // name.
  WCHAR path[512] = {}, title[512] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = page;
  // The filter list ends with two zero characters: the one written here and the literal's own
  // terminator.
  dialog.lpstrFilter = u"Goniometry File\0*.ies\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = 512;
  dialog.lpstrFileTitle = title;
  dialog.nMaxFileTitle = 512;
  dialog.lpstrTitle = u"Open Goniometry File";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!ov_GetOpenFileName(&dialog)) return;
  _OV3_GONIOMETRY* read = ov_new_goniometry();
  // Lumens divide below, so a file whose lumens are zero, negative or NaN is refused like one that
  // cannot be read. The new object still belongs to this function at this point and is freed
  // before leaving.
  if (!read || !ov_read_ies_file(path, read) || !(read->lumens > 0)) {
    if (read) ov_free_goniometry(read);
    ov_MessageBox(page, ov_get_message(nullptr, kGoniometryUnreadable), ov_get_message(nullptr, kGoniometryCaption),
                  MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  _OV3_LIGHT& l = light();
  SetDlgItemTextW(page, kGoniometryFile, title);
  lstrcpynW(l.GoniometryName, title, 260);
  // From here the light owns the new object. The old one is freed only now that the file has been
  // accepted.
  ov_free_goniometry(l.Goniometry);
  l.Goniometry = read;
  if (g.use_file_lumens) l.Flux = read->lumens;
  // The file's peak is scaled to the light's output. With a file of 2000 lm and 1000 cd, a light
  // kept at 500 lm gets 250 cd, and one that takes the file's lumens gets 1000 cd. Flux must
  // therefore be settled first.
  l.Intensity = float(double(read->max_candela) * l.Flux / read->lumens);
  set_watts_from_lumens();
  if (!simple_method()) show_brightness(page);
}

INT_PTR CALLBACK goniometric_general(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (page_prologue(page, message, wparam, lparam, g.general_help)) return TRUE;
  _OV3_LIGHT& l = light();
  if (message == WM_INITDIALOG) {
    initialise_brightness(page);
    HWND shapes = GetDlgItem(page, kShape);
    for (int i = 0; i < 4; ++i) ov_add_combo_box_item(shapes, ov_get_message(nullptr, kShapeTexts + i));
    // Any other type shows as the first shape, but Type itself does not change until the user
    // makes a choice.
    const int selection = l.Type == OV3_LIGHT_AREA ? 3 : l.Type == OV3_LIGHT_CYLINDRICAL ? 2 : l.Type == OV3_LIGHT_DISK ? 1 : 0;
    SendMessageW(shapes, CB_SETCURSEL, WPARAM(selection), 0);
    enable_shape_fields(page);
    SetDlgItemTextW(page, kGoniometryFile, l.GoniometryName);
    g.use_file_lumens = true;
    CheckDlgButton(page, kUseFileLumens, BST_CHECKED);
    use_file_lumens_switched(page);
    hide_pick_location(page);
  }
  if (common_general(page, message, wparam, lparam) || brightness_message(page, message, wparam, lparam)) return TRUE;
  if (length_field(page, message, wparam, lparam, 1204, &l.Radius, -1e15, 1e12)) return TRUE;
  if (length_field(page, message, wparam, lparam, 1206, &l.Length, -1e15, 1e12)) return TRUE;
  if (length_field(page, message, wparam, lparam, 1009, &l.Width, -1e15, 1e12)) return TRUE;
  if (rotation_field(page, message, wparam, lparam)) return TRUE;
  if (message == WM_COMMAND && LOWORD(wparam) == kShape && HIWORD(wparam) == CBN_SELCHANGE) {
    const LRESULT selection = SendMessageW(HWND(lparam), CB_GETCURSEL, 0, 0);
    // A combo without a selection returns -1, which the range test keeps out of the table.
    if (selection >= 0 && selection < 4) l.Type = kShapeTypes[selection];
    enable_shape_fields(page);
    return TRUE;
  }
  if (clicked(message, wparam, kUseFileLumens)) {
    g.use_file_lumens = IsDlgButtonChecked(page, kUseFileLumens) == BST_CHECKED;
    use_file_lumens_switched(page);
  } else if (clicked(message, wparam, kOpenGoniometry)) {
    open_goniometry(page);
  } else if (clicked(message, wparam, kPickLocation)) {
    pick_point(page, 1, l.Location, kLocation);
  } else {
    return FALSE;
  }
  return TRUE;
}

// ---- Luminaire page -------------------------------------------------------------------------------------
constexpr int kLuminaireTarget[3] = {1020, 1204, 1205};
constexpr int kLuminaireText = 1273, kLuminaireLibrary = 1104;
constexpr int kMaterialText = 1241, kMaterialButton = 1264, kMaterialLabel = 1477;
constexpr int kBuiltInText = 3823, kNoMaterialText = 3824;

// Valid only while the sheet is of the luminaire kind: ov_luminaire's light is then the first part
// of the larger structure. For any other kind the cast would read past the light.
_OV3_LUMINAIRE_LIGHT& luminaire() { return *reinterpret_cast<_OV3_LUMINAIRE_LIGHT*>(g.light); }

void show_luminaire_names(HWND page) {
  _OV3_LUMINAIRE_LIGHT& l = luminaire();
  WCHAR text[OV3_LIB_KEY_CHARS + 264];
  if (l.light.Flags & OV3_LUMINAIRE_BUILT_IN) {
    SetDlgItemTextW(page, kLuminaireText, ov_get_message(nullptr, kBuiltInText));
  } else {
    u16snprintf(text, int(std::size(text)), u"%s\\%s", l.LuminaireLibrary, l.LuminaireKey);
    SetDlgItemTextW(page, kLuminaireText, text);
  }
  // Without a material its controls are hidden by the page, so there is no text to set.
  if (!(l.light.Flags & OV3_LUMINAIRE_HAS_MATERIAL)) return;
  if (!l.MaterialName[0]) {
    SetDlgItemTextW(page, kMaterialText, ov_get_message(nullptr, kNoMaterialText));
    return;
  }
  u16snprintf(text, int(std::size(text)), u"%s\\%s", l.MaterialLibrary, l.MaterialName);
  SetDlgItemTextW(page, kMaterialText, text);
}

// Another definition from the lighting library replaces the light's; a name that follows the
// definition follows it.
void choose_luminaire(HWND page) {
  _OV3_LUMINAIRE_LIGHT& l = luminaire();
  WCHAR key[OV3_LIB_KEY_CHARS] = {}, library[OV3_LIB_NAME_CHARS] = {};
  if (!ov_luminaire_library(key, library, page)) return;
  lstrcpynW(l.LuminaireKey, key, int(std::size(l.LuminaireKey)));
  lstrcpynW(l.LuminaireLibrary, library, int(std::size(l.LuminaireLibrary)));
  // The flag records the new choice in the light itself. Leaving the library without choosing
  // returns above and sets nothing.
  l.LuminaireChanged |= OV3_LUMINAIRE_REPLACED;
  if (l.light.Flags & OV3_LUMINAIRE_NAME_FOLLOWS) {
    lstrcpynW(l.light.Name, key, 128);
    SetDlgItemTextW(page, kName, l.light.Name);
  }
  show_luminaire_names(page);
}

void choose_material(HWND page) {
  _OV3_LUMINAIRE_LIGHT& l = luminaire();
  WCHAR name[512], library[OV3_LIB_NAME_CHARS];
  lstrcpynW(name, l.MaterialName, 512);
  lstrcpynW(library, l.MaterialLibrary, int(std::size(l.MaterialLibrary)));
  // The browser works on copies, so the light keeps its material when nothing is chosen. An empty
  // name counts as nothing chosen.
  if (!ov_browse_material(page, name, library) || !name[0]) return;
  lstrcpynW(l.MaterialName, name, int(std::size(l.MaterialName)));
  lstrcpynW(l.MaterialLibrary, library, int(std::size(l.MaterialLibrary)));
  show_luminaire_names(page);
}

INT_PTR CALLBACK luminaire_general(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (page_prologue(page, message, wparam, lparam, g.general_help)) return TRUE;
  _OV3_LUMINAIRE_LIGHT& lum = luminaire();
  _OV3_LIGHT& l = lum.light;
  if (message == WM_INITDIALOG) {
    if (l.Flags & OV3_LUMINAIRE_BUILT_IN) show(page, kLuminaireLibrary, 0);
    if (!(l.Flags & OV3_LUMINAIRE_HAS_MATERIAL))
      for (int id : {kMaterialText, kMaterialButton, kMaterialLabel}) show(page, id, 0);
    // The target fields and the rotation fields are alternatives, and one set is hidden. The same
    // flag decides in ov_luminaire whether the axes are turned by the angle afterwards.
    const bool aimed = l.Flags & OV3_LUMINAIRE_AIMED_AT_TARGET;
    for (int id : {1473, 1474, 1475, 1476, 1020, 1204, 1205, int(kPickTarget)}) show(page, id, aimed);
    for (int id : {1355, 1209, 1012}) show(page, id, !aimed);
    // This must come after the loop above, which would show the target button again.
    if (g_no_pick)
      for (int id : {kSpotPickLocation, kPickTarget}) show(page, id, 0);
    show_luminaire_names(page);
  }
  // A name that followed the definition stops following it once it is edited to another text.
  if (message == WM_COMMAND && LOWORD(wparam) == kName && HIWORD(wparam) == EN_KILLFOCUS &&
      (l.Flags & OV3_LUMINAIRE_NAME_FOLLOWS)) {
    // The old name is saved, common_general stores the edit's text, and the two are compared.
    // Leaving the field with the text unchanged therefore keeps the name following the definition.
    WCHAR before[256];
    lstrcpynW(before, l.Name, 256);
    common_general(page, message, wparam, lparam);
    if (u16cmp(before, l.Name) != 0) l.Flags &= ~OV3_LUMINAIRE_NAME_FOLLOWS;
    return TRUE;
  }
  if (common_general(page, message, wparam, lparam)) return TRUE;
  int target[3] = {kLuminaireTarget[0], kLuminaireTarget[1], kLuminaireTarget[2]};
  if (point_msg_handler(page, message, wparam, lparam, target, l.Target)) return TRUE;
  if (rotation_field(page, message, wparam, lparam)) return TRUE;
  int dimmer[2] = {1274, 1275};
  if (track_edit_handler_ex(page, message, wparam, lparam, &l.Rheostat, dimmer, 0.001, 2.0)) return TRUE;
  if (clicked(message, wparam, kLuminaireLibrary)) choose_luminaire(page);
  else if (clicked(message, wparam, kMaterialButton)) choose_material(page);
  else if (clicked(message, wparam, kSpotPickLocation)) pick_point(page, 1, l.Location, kLocation);
  else if (clicked(message, wparam, kPickTarget)) pick_point(page, 2, l.Target, kLuminaireTarget);
  else return FALSE;
  return TRUE;
}

// ---- Color page -----------------------------------------------------------------------------------------
struct Preset {
  const WCHAR* key;
  float kelvin;
};
// The list box shows these in this order and its index is used as an index here. The first entry
// stands for every temperature that is no preset.
constexpr Preset kPresets[] = {{u"^^3670Custom", 0},          {u"^^3671Warm", 3000},
                               {u"^^3672Balanced", 3500},     {u"^^3673Cool", 4100},
                               {u"^^3674Daylight (White)", 5000}, {u"^^3675North Sky", 6500}};

void select_preset(float kelvin) {
  // The exact comparison works because the presets are whole numbers that a float holds exactly:
  // 4100 selects index 3, while 4150 matches nothing and selects Custom. LB_SETCURSEL sends no
  // LBN_SELCHANGE, so this cannot loop back into the page.
  int index = 0;
  for (int i = 1; i < int(std::size(kPresets)); ++i)
    if (kPresets[i].kelvin == kelvin) index = i;
  SendDlgItemMessageW(g.colour_page, kPresetList, LB_SETCURSEL, WPARAM(index), 0);
}

int temperature_changed(_OV3_COLOR_TEMP* request) {
  select_preset(request->kelvin);
  return 1;
}

void filter_picked(INT_PTR, _OV3_COLOR_REQUEST* request) {
  // The colour goes into the light while the picker is still at work, which is why pick_filter
  // keeps the earlier colour to put back.
  std::copy_n(request->rgb, 3, light().Color);
  ov_reset_color_control(g.colour_page, &g.filter, light().Color);
}

void pick_filter(HWND page) {
  _OV3_LIGHT& l = light();
  float before[3];
  std::copy_n(l.Color, 3, before);
  _OV3_COLOR_REQUEST request{};
  std::copy_n(l.Color, 3, request.rgb);
  RECT swatch, whole;
  GetWindowRect(GetDlgItem(page, kFilterSwatch), &swatch);
  GetWindowRect(page, &whole);
  request.x = swatch.left - 4;
  request.y = (whole.top + whole.bottom) / 2;
  request.callback = filter_picked;
  // Nonzero keeps what the callback has stored. Otherwise the saved colour is restored and the
  // fields are reset to it.
  if (ov_color_picker(page, &request)) return;
  std::copy_n(before, 3, l.Color);
  ov_reset_color_control(page, &g.filter, l.Color);
}

INT_PTR CALLBACK colour_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (page_prologue(page, message, wparam, lparam, 331)) return TRUE;
  _OV3_LIGHT& l = light();
  if (message == WM_INITDIALOG) {
    // The page handle and both control descriptions must be in place before the handlers below see
    // this same WM_INITDIALOG, and the list must be filled before select_preset picks a row.
    g.colour_page = page;
    g.temperature = _OV3_COLOR_TEMP{};
    g.temperature.swatch_id = 1037;
    g.temperature.edit_id = 1176;
    g.temperature.updown_id = 1177;
    g.temperature.palette_index = 2;
    g.temperature.callback = temperature_changed;
    g.filter = _OV3_COLOR_CONTROL{{1221, 1225, 1228}, {1222, 1226, 1229}, {1223, 1227, 1230}, {1218, 1219, 1220},
                                  kFilterSwatch, 1231};
    g.filter.palette_index = 9;
    HWND presets = GetDlgItem(page, kPresetList);
    for (const Preset& p : kPresets) {
      WCHAR text[OV3_KEYED_TEXT_CHARS];
      ov_get_string_from_table(nullptr, p.key, text);
      ov_add_list_box_item(presets, text);
    }
    select_preset(l.LampColor);
  }
  if (clicked(message, wparam, kFilterSwatch)) {
    pick_filter(page);
    return TRUE;
  }
  if (color_temp_message_handler_ex(page, message, wparam, lparam, &g.temperature, &l.LampColor)) return TRUE;
  if (color_control_message_handler(page, message, wparam, lparam, &g.filter, l.Color)) return TRUE;
  if (message == WM_COMMAND && LOWORD(wparam) == kPresetList && HIWORD(wparam) == LBN_SELCHANGE) {
    const LRESULT index = SendMessageW(HWND(lparam), LB_GETCURSEL, 0, 0);
    // Choosing Custom, index 0, keeps the current temperature, as does an index of -1 for no
    // selection.
    if (index > 0 && index < LRESULT(std::size(kPresets))) {
      l.LampColor = kPresets[index].kelvin;
      // The control keeps its own copy of the temperature. It is set along with the light's, and
      // then the swatch is repainted.
      g.temperature.kelvin = l.LampColor;
      InvalidateRect(GetDlgItem(page, 1037), nullptr, FALSE);
    }
    return TRUE;
  }
  return FALSE;
}

// ---- Special page ---------------------------------------------------------------------------------------
void show_luminance(HWND page, bool on) {
  for (int id : {1271, 1270, int(kLuminanceLabel)}) show(page, id, on);
}

INT_PTR CALLBACK special_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (page_prologue(page, message, wparam, lparam, 332)) return TRUE;
  _OV3_LIGHT& l = light();
  if (message == WM_INITDIALOG) {
    // A parallel light has no falloff field on this page. The id named kLuxLabel is the label
    // beside it in this template.
    if (l.Type == OV3_LIGHT_PARALLEL)
      for (int id : {1184, 1180, int(kLuxLabel)}) show(page, id, 0);
    // Luminance is offered only while the source is visible, so this is repeated whenever the box
    // changes the flag.
    show_luminance(page, l.Flags & OV3_LIGHT_VISIBLE);
  }
  int falloff[2] = {1184, 1180}, darkness[2] = {1183, 1179}, luminance[2] = {1271, 1270};
  int jitter[2] = {1272, 1273}, samples[2] = {1274, 1275};
  if (double_msg_handler_ex(page, message, wparam, lparam, falloff, &l.FalloffExponent, 0, 3, 0.1, 2)) return TRUE;
  if (double_msg_handler_ex(page, message, wparam, lparam, darkness, &l.ShadowDarkness, 0, 1, 0.05, 2)) return TRUE;
  if (float_msg_handler_ex(page, message, wparam, lparam, luminance, &l.Luminance, 0, 1, 0.02, 2)) return TRUE;
  if (float_msg_handler_ex(page, message, wparam, lparam, jitter, &l.ShadowJitter, 0, 0.5, 0.01, 3)) return TRUE;
  if (integer_msg_handler(page, message, wparam, lparam, samples, &l.ShadowSamples, 1, 16)) return TRUE;
  if (invisible_box(page, message, wparam)) {
    show_luminance(page, l.Flags & OV3_LIGHT_VISIBLE);
    return TRUE;
  }
  return page_result(toggle_msg_handler(page, message, wparam, lparam, 1548, reinterpret_cast<unsigned*>(&l.Flags),
                                        OV3_LIGHT_NO_HIGHLIGHT));
}

// ---- Sheets ---------------------------------------------------------------------------------------------
constexpr const WCHAR* kGeneralTitle = u"^^3695General    ";
constexpr _OV3_PROP_PAGE kColourPage = page_of(u"^^3696Color      ", colour_page, IDD_OV_LIGHT_COLOR);
constexpr _OV3_PROP_PAGE kSpecialPage = page_of(u"^^3697Special    ", special_page, IDD_OV_LIGHT_SPECIAL);

// One row describes a sheet: its general page, the dialog template, the help topic, the caption's
// text number, and whether it has a help button and the colour and special pages.
struct SheetKind {
  Kind kind;
  DLGPROC general;
  int template_id, help, caption;
  bool help_button, colour, special;
};

// The sheet of the kind on the light. With a frame, the light's axes are shown as a rotation
// about its z axis while the sheet is open and put back from it afterwards.
INT_PTR run_sheet(const SheetKind& k, _OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l, bool with_frame) {
  const Sheet kept = g;  // a sheet opened while another is open leaves that one's state as it was
  g = Sheet{};
  g.light = l;
  g.document = document;
  g.kind = k.kind;
  g.general_help = k.help;
  // This has to come before the sheet opens, because the rotation field fills itself from g.angle.
  if (with_frame) ov_decompose_light_matrix(l, g.frame, &g.angle);
  _OV3_PROP_PAGE pages[3] = {page_of(kGeneralTitle, k.general, k.template_id)};
  int count = 1;
  if (k.colour) pages[count++] = kColourPage;
  if (k.special) pages[count++] = kSpecialPage;
  const int flags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | (k.help_button ? PSH_HASHELP : 0);
  const INT_PTR result =
      ov_PropertySheetEx(pages, count, parent, ov_get_message(nullptr, k.caption), flags, 0, nullptr);
  // This runs however the sheet was closed, since edits are not undone here, and before g is
  // restored, as the frame and angle live in it.
  if (with_frame) ov_compose_light_matrix(l, g.frame, g.angle);
  g = kept;
  // Zero and the negative value for a sheet that could not be opened both become 0 for the
  // callers.
  return result > 0 ? result : 0;
}

}  // namespace

OV3_API int ov_spot_light(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l) {
  if (!l) return 0;
  // The output figures are worked out before the sheet opens, so the brightness group starts from
  // values that suit the spot's angles.
  ov_get_spot_brightness(l);
  const INT_PTR result =
      run_sheet({Kind::Spot, spot_general, IDD_OV_LIGHT_SPOT, 333, 3630, false, true, true}, document, parent, l, false);
  // The spot shines from its location to its target; a target on the location leaves a zero axis.
  double d[3] = {l->Target[0] - l->Location[0], l->Target[1] - l->Location[1], l->Target[2] - l->Location[2]};
  // The axis is rebuilt after the sheet because both points may have been edited. A light at
  // (0,0,10) aimed at the origin gets (0,0,-1). The length test keeps coincident points from
  // dividing by zero.
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length != 0)
    for (double& c : d) c /= length;
  std::memcpy(l->AxisZ, d, sizeof d);
  ov_make_axes(l->AxisZ, l->AxisX, l->AxisY, 0.01);
  return int(result);
}

OV3_API int ov_point_light(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l) {
  if (!l) return 0;
  ov_get_isotropic_brightness(l);
  return int(
      run_sheet({Kind::Point, point_general, IDD_OV_LIGHT_POINT, 330, 3631, true, true, true}, document, parent, l, false));
}

OV3_API int ov_distant_light(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l) {
  if (!l) return 0;
  return int(run_sheet({Kind::Distant, distant_general, IDD_OV_LIGHT_DISTANT, 340, 3632, true, true, false}, document,
                       parent, l, false));
}

OV3_API int ov_window_light(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l) {
  if (!l) return 0;
  return int(run_sheet({Kind::Window, window_general, IDD_OV_LIGHT_WINDOW, 349, 3633, true, false, false}, document,
                       parent, l, false));
}

OV3_API int ov_rectangular_light(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l) {
  if (!l) return 0;
  ov_get_isotropic_brightness(l);
  return int(run_sheet({Kind::Rectangular, panel_general, IDD_OV_LIGHT_RECTANGULAR, 346, 3634, false, true, true},
                       document, parent, l, true));
}

OV3_API int ov_linear_light(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l) {
  if (!l) return 0;
  ov_get_isotropic_brightness(l);
  return int(run_sheet({Kind::Linear, panel_general, IDD_OV_LIGHT_LINEAR, 335, 3635, false, true, true}, document,
                       parent, l, true));
}

OV3_API int ov_goniometric_light(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l) {
  if (!l) return 0;
  // The unit is always put back to lumens, before the brightness is computed. A light without a
  // distribution is treated as diffuse, just as in candela_per_lumen.
  l->BrightnessType = kModeLumens;
  if (l->Goniometry) ov_get_goniometric_brightness(l);
  else ov_get_diffuse_brightness(l);
  return int(run_sheet({Kind::Goniometric, goniometric_general, IDD_OV_LIGHT_GONIOMETRIC, 334, 3637, false, true, true},
                       document, parent, l, true));
}

OV3_API int ov_luminaire(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* l) {
  if (!l) return 0;
  auto* lum = reinterpret_cast<_OV3_LUMINAIRE_LIGHT*>(l);
  // A light without a name takes the definition's key, cut to 127 characters, and is marked so
  // that a later choice renames it. This precedes the sheet so that the name field shows it.
  if (!l->Name[0]) {
    lstrcpynW(l->Name, lum->LuminaireKey, 128);
    l->Flags |= OV3_LUMINAIRE_NAME_FOLLOWS;
  }
  // A luminaire aimed at a target is turned by its target, not by a rotation.
  return int(run_sheet({Kind::Luminaire, luminaire_general, IDD_OV_LIGHT_LUMINAIRE, 347, 3638, false, true, false},
                       document, parent, l, !(l->Flags & OV3_LUMINAIRE_AIMED_AT_TARGET)));
}

OV3_API int ov_no_pick_button(int hide) {
  g_no_pick = hide;
  return 1;
}

OV3_API int ov_set_pick_light_points(OV3_PICK_LIGHT_POINTS_FN hook) {
  // The hook is also looked up at each pick. Setting it to null returns picks to the host's own
  // point picker.
  g_pick_hook = hook;
  return 1;
}

// ---- Ambient lighting -----------------------------------------------------------------------------------
namespace {

// The dialog's working copy of the three values. The document is not touched while the dialog is
// open.
struct Ambient {
  double raytrace, second, radiosity;
};
Ambient g_ambient;

INT_PTR CALLBACK ambient_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ov_center_window(dialog);
    ov_init_window_text(dialog, nullptr);
  }
  int raytrace[2] = {1184, 1179}, second[2] = {1291, 1185}, radiosity[2] = {1186, 1292};
  if (double_msg_handler_ex(dialog, message, wparam, lparam, raytrace, &g_ambient.raytrace, 0, 2, 0.01, 3) ||
      double_msg_handler_ex(dialog, message, wparam, lparam, second, &g_ambient.second, 0, 5, 0.01, 3) ||
      double_msg_handler_ex(dialog, message, wparam, lparam, radiosity, &g_ambient.radiosity, 0, 2, 0.01, 3))
    return TRUE;
  // The handlers above must see WM_INITDIALOG first to fill their fields. TRUE then lets the
  // system set the initial focus.
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
    case 3: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_OV_HELP_BUTTON: ov_help(320); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// The values are written to the document on OK only: Cancel and Escape leave them as they were.
OV3_API int ov_ambient_lighting(HWND parent, _OV3_DOCUMENT* document) {
  if (!document) return 0;
  // The radiosity thread reads the radiosity values under the ambient lock.
  EnterCriticalSection(&ov_ambient_lock);
  g_ambient = Ambient{document->raytrace_ambient, document->rad_ambient_factor, document->radiosity_ambient};
  LeaveCriticalSection(&ov_ambient_lock);
  const INT_PTR result = ov_DialogBoxParam(ov_resource_module, IDD_OV_AMBIENT, parent, ambient_dialog, 0);
  // A dialog that could not be created returns something other than 1 and so counts as cancelled.
  if (result != 1) return 0;
  document->raytrace_ambient = g_ambient.raytrace;
  EnterCriticalSection(&ov_ambient_lock);
  // The two radiosity values are written under one lock, so the thread cannot read a new one
  // together with an old one.
  document->rad_ambient_factor = g_ambient.second;
  document->radiosity_ambient = g_ambient.radiosity;
  LeaveCriticalSection(&ov_ambient_lock);
  return 1;
}

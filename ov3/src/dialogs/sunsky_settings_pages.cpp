// The settings and colour pages of the sun and sky sheet: shadows, intensities, cloudiness, north
// and the sky, with ".su" files loaded and saved; and the sun's and sky's colours, as colour
// temperatures or as RGB values.
#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "dialogs/colour_controls_internal.h"
#include "dialogs/sunsky_pages.h"
#include "ov3/colour_controls.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/strings.h"
#include "ov3/sun_figures.h"

#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/text.h>

namespace {

// Runs two property pages that edit the shared working copy in place, so a change is in the record
// before the sheet closes. Each page procedure offers a message to the bound value handlers first,
// then to the help handler, and its own switch gets what they leave. North and cloudiness are
// handled by hand instead: an edit is read when it loses focus, and the kept value is written back
// as text. FLAGS carries the choices that decide which controls show or respond: value 2 for RGB
// colours, 4 for a sky, 8 for no north controls.
_OV3_SUNSKY_DATA& data() { return *ov_sunsky_working_copy(); }

// ---- Settings ---------------------------------------------------------------------------------------
enum : int {
  kLoad = 118,
  kNorth = 1301,
  kNorthSpin = 1302,
  kNorthFigure = 1303,
  kCloudiness = 1308,
  kCloudinessSpin = 1309,
  kSave = 1276,
  kSkyType = 1561,
  kNorthLabel = 1572,
};
constexpr int kSettingsHelp = 312;
// Turn and degrees rest on the same rounded pi, so 6.28318 * 57.2958279 comes to 360 and a typed
// 360 is one full turn.
constexpr double kPageDegrees = kSunskyPageDegrees;
constexpr double kTurn = kSunskyTurn;
constexpr double kDegreeStep = kSunskyDegreeStep;
constexpr int kSkyControls[] = {1557, 1558, 1562, 1563, 1564, 1565, 1566, 1567, 1568, 1569, 1570, 1571};
// The position in this list is the value stored in sky_type, so the order must stay as it is.
constexpr const WCHAR* kSkyTypes[] = {u"None", u"Standard", u"Cloudy", u"Bitmap"};

void show_number(HWND page, int id, double value) {
  WCHAR text[64];
  u16snprintf(text, 64, u"%.2f", value);
  SetDlgItemTextW(page, id, text);
}

// Follows bit value 4 of FLAGS, so it has to run again after each change of the sky type.
void enable_sky(HWND page) {
  const bool on = (data().FLAGS & 4) != 0;
  for (int id : kSkyControls) EnableWindow(GetDlgItem(page, id), on);
}

// North within one turn; a full turn, which the page's degrees leave a hair off 0 or 6.28318, is 0.
double north_in_turn(double r) {
  // One turn at most is added or taken off, so callers must pass an angle less than a turn out of
  // range. Stepping down from 0 gives -0.01745 + 6.28318 = 6.26573, shown as 359.00; stepping up
  // again lands on a full turn and becomes 0.
  if (r < 0) r += kTurn;
  else if (r > kTurn) r -= kTurn;
  if (std::fabs(r - kTurn) < 0.0001 || std::fabs(r) < 0.0001) r = 0;
  return r;
}

void show_north(HWND page) {
  show_number(page, kNorth, data().NORTH * kPageDegrees);
  // The figure is drawn from NORTH in WM_DRAWITEM, so it turns only once it is repainted.
  InvalidateRect(GetDlgItem(page, kNorthFigure), nullptr, TRUE);
}

double typed_number(HWND edit, bool* number) {
  WCHAR text[64] = {};
  GetWindowTextW(edit, text, 64);
  WCHAR* end = nullptr;
  // It is enough that the parse used some of the text, so trailing characters are ignored. Empty
  // text, an infinity or a NaN clears the flag and gives 0.
  const double v = u16tod(text, &end);
  *number = end != text && std::isfinite(v);
  return *number ? v : 0.0;
}

void north_typed(HWND page, HWND edit) {
  _OV3_SUNSKY_DATA& d = data();
  bool number = false;
  double r = typed_number(edit, &number) / kPageDegrees;
  // Whole turns go first, because north_in_turn corrects by one at most. A typed 450 is 7.85398,
  // less one turn 1.5708, and shows as 90.00; a typed -90 has no whole turn to lose and becomes
  // 270.00.
  r -= kTurn * std::trunc(r / kTurn);
  r = north_in_turn(r);
  if (r != d.NORTH) d.NORTH = r;
  show_north(page);
}

void cloudiness_typed(HWND page, HWND edit) {
  _OV3_SUNSKY_DATA& d = data();
  bool number = false;
  const double v = typed_number(edit, &number);
  // A value outside 0 to 1 is refused, not clamped: after a typed 1.5 the field goes back to the
  // kept cloudiness.
  if (number && v >= 0 && v <= 1 && v != d.CLOUDINESS) d.CLOUDINESS = v;
  show_number(page, kCloudiness, d.CLOUDINESS);
}

void north_clicked(HWND page) {
  double x = 0, y = 0;
  if (!ov_sunsky_dial_point(GetDlgItem(page, kNorthFigure), &x, &y)) return;
  // The quarter turn moves zero from the right of the dial to its top, and y grows downwards, so
  // angles run clockwise. A click at the top gives -90 + 90 = 0, one on the right 90. The upper
  // left gives -135 + 90 = -45, which the next line lifts to 315.
  double r = std::atan2(y, x) + 3.141592653589793 / 2;
  if (r < 0) r += 2 * 3.141592653589793;
  data().NORTH = r;
  show_north(page);
}

// The value controls bound to the working copy.
bool value_message(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_SUNSKY_DATA& d = data();
  struct Real {
    int edit, spin;
    float* value;
    double max;
  };
  // The tables are rebuilt for each message and point straight into the working copy, so a
  // handler's change needs no copying back. The last number is the upper limit; the lower one is 0
  // for all of these.
  const Real reals[] = {{1314, 1315, &d.soft_shadows, 2}, {1316, 1317, &d.shadow_jitter, 1},
                        {1310, 1311, &d.SUN_INTENSITY, 4}, {1312, 1313, &d.SKY_INTENSITY, 400},
                        {1564, 1569, &d.sky_parameter2, 1}};
  for (const Real& r : reals) {
    int ids[2] = {r.edit, r.spin};
    if (float_msg_handler(page, message, wparam, lparam, ids, r.value, 0.0, r.max)) return true;
  }
  struct Whole {
    int edit, spin;
    int32_t* value;
    int min, max;
  };
  const Whole wholes[] = {{1318, 1319, &d.shadow_samples, 1, 16}, {1567, 1568, &d.sky_parameter1, 1, 16},
                          {1557, 1558, &d.sky_parameter3, 4, 32}, {1565, 1566, &d.sky_parameter4, 2, 32}};
  for (const Whole& w : wholes) {
    int ids[2] = {w.edit, w.spin};
    if (integer_msg_handler(page, message, wparam, lparam, ids, w.value, w.min, w.max)) return true;
  }
  return false;
}

void save_file(HWND page) {
  // A file holds the day counted from 0, as the documents' settings blocks do.
  _OV3_SUNSKY_DATA& d = data();
  const int32_t kept = d.DATE;
  d.DATE = ov_sunsky_day_from_zero();
  ov_save_sunsky_file(page);
  // The pages still count DATE as before, so it must be put back. Left converted, day 60 would be
  // 59 now and be taken for a day counted from 1 at OK, ending as 58.
  d.DATE = kept;
}

void initialise_settings(HWND page) {
  _OV3_SUNSKY_DATA& d = data();
  ov_sunsky_page_started(page);
  enable_sky(page);
  HWND types = GetDlgItem(page, kSkyType);
  for (const WCHAR* t : kSkyTypes) ov_add_combo_box_item(types, t);
  SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(d.sky_type), 0);
  if (d.FLAGS & 8)
    for (int id : {kNorthLabel, kNorthFigure, kNorth, kNorthSpin}) ShowWindow(GetDlgItem(page, id), SW_HIDE);
}

// ---- Colors ------------------------------------------------------------------------------------------
enum : int {
  kColourMode = 1384,
  kSunSwatch = 1385,
  kSkySwatch = 1391,
  kDefaults = 1377,
  kSunRgbLabel = 1392,
  kSkyRgbLabel = 1393,
};
constexpr int kColorsHelp = 313;
constexpr int kTemperatureTexts = 3929, kRgbTexts = 3930;
constexpr int kTemperatureLabels[] = {1386, 1387, 1388, 1389, 1390};

// The field is a pointer to member, so the table can be constant and is applied to the working
// copy at each message.
struct Temperature {
  int swatch, edit, spin;
  float _OV3_SUNSKY_DATA::*field;
};
constexpr Temperature kTemperatures[] = {{1376, 1374, 1375, &_OV3_SUNSKY_DATA::SUN_CT0},
                                         {1039, 1180, 1181, &_OV3_SUNSKY_DATA::SUN_CT1},
                                         {1040, 1182, 1183, &_OV3_SUNSKY_DATA::SKY_CT0},
                                         {1042, 1186, 1187, &_OV3_SUNSKY_DATA::SKY_CT1},
                                         {1041, 1184, 1185, &_OV3_SUNSKY_DATA::CLOUDY_CT}};
_OV3_COLOR_TEMP g_temperatures[5];

void show_colour_mode(HWND page) {
  const bool rgb = (data().FLAGS & 2) != 0;
  // The two groups are shown in turn, never together: temperature controls without bit value 2 of
  // FLAGS, RGB controls with it.
  const int temperature_show = rgb ? SW_HIDE : SW_SHOW, rgb_show = rgb ? SW_SHOW : SW_HIDE;
  for (const Temperature& t : kTemperatures)
    for (int id : {t.swatch, t.edit, t.spin}) ShowWindow(GetDlgItem(page, id), temperature_show);
  for (int id : kTemperatureLabels) ShowWindow(GetDlgItem(page, id), temperature_show);
  ShowWindow(GetDlgItem(page, kDefaults), temperature_show);
  for (int id : {kSunSwatch, kSkySwatch, kSunRgbLabel, kSkyRgbLabel}) ShowWindow(GetDlgItem(page, id), rgb_show);
}

// The colour of a swatch picked: the swatch follows every colour tried.
void pick_colour(HWND page, int swatch, float* rgb) {
  RECT rc;
  GetWindowRect(page, &rc);
  // Each colour tried is written to the record at once, since the swatch paints from there.
  ov_pick_colour(page, rgb, POINT{rc.right + 100, (rc.top + rc.bottom) / 2}, [&](const float c[3]) {
    std::copy_n(c, 3, rgb);
    InvalidateRect(GetDlgItem(page, swatch), nullptr, FALSE);
  });
}

void initialise_colours(HWND page) {
  ov_sunsky_page_started(page);
  HWND mode = GetDlgItem(page, kColourMode);
  // Temperatures must be added first: index 0 clears the RGB bit when chosen and index 1 sets it.
  ov_add_combo_box_item(mode, ov_get_message(nullptr, kTemperatureTexts));
  ov_add_combo_box_item(mode, ov_get_message(nullptr, kRgbTexts));
  SendMessageW(mode, CB_SETCURSEL, (data().FLAGS & 2) ? 1 : 0, 0);
  show_colour_mode(page);
}

}  // namespace

INT_PTR CALLBACK ov_sunsky_settings_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_SUNSKY_DATA& d = data();
  // A message claimed here never reaches the switch below.
  if (value_message(page, message, wparam, lparam)) return TRUE;
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kSettingsHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: initialise_settings(page); return TRUE;
    case WM_DRAWITEM:
      if (wparam == kNorthFigure) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        ov_draw_north_figure(item->hDC, &item->rcItem, d.NORTH);
        return TRUE;
      }
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
      if (hdr->code == static_cast<UINT>(UDN_DELTAPOS) && hdr->idFrom == kNorthSpin) {
        const double step = reinterpret_cast<const NMUPDOWN*>(lparam)->iDelta < 0 ? kDegreeStep : -kDegreeStep;
        d.NORTH = north_in_turn(d.NORTH + step);
        show_north(page);
        return TRUE;
      }
      if (hdr->code == static_cast<UINT>(UDN_DELTAPOS) && hdr->idFrom == kCloudinessSpin) {
        const double step = reinterpret_cast<const NMUPDOWN*>(lparam)->iDelta < 0 ? 0.01 : -0.01;
        // Steps of 0.01 stop at the ends, unlike north, which wraps round.
        d.CLOUDINESS = std::min(std::max(d.CLOUDINESS + step, 0.0), 1.0);
        show_number(page, kCloudiness, d.CLOUDINESS);
        return TRUE;
      }
      if (hdr->code == static_cast<UINT>(PSN_SETACTIVE)) {
        // Settings follows one page, the angles, when the sun is set by hand, and two, date and
        // place, when it is not.
        ov_sunsky_remember_page(ov_sunsky_by_hand() ? 1 : 2);
        show_north(page);
        show_number(page, kCloudiness, d.CLOUDINESS);
        // Zero as the message result accepts the activation; the TRUE returned only says that the
        // message was handled.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      HWND control = reinterpret_cast<HWND>(lparam);
      if (id == kNorth && code == EN_KILLFOCUS) north_typed(page, control);
      else if (id == kCloudiness && code == EN_KILLFOCUS) cloudiness_typed(page, control);
      else if (id == kNorthFigure && code == STN_CLICKED) north_clicked(page);
      else if (id == kSkyType && code == CBN_SELCHANGE) {
        const LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
        // A negative index means that nothing is selected, and the record stays as it is.
        if (index < 0) return TRUE;
        d.sky_type = static_cast<int32_t>(index);
        // The flag mirrors the type: set for any sky but None, cleared for None, and the controls
        // below follow it.
        d.FLAGS = index ? (d.FLAGS | 4) : (d.FLAGS & ~4);
        enable_sky(page);
      } else if (id == kSave && code == BN_CLICKED) {
        save_file(page);
      } else if (id == kLoad && code == BN_CLICKED) {
        // Only a successful load closes and reopens the sheet; otherwise it stays open.
        if (ov_load_sunsky_file(page)) ov_sunsky_reopen_after_load(page);
      } else {
        break;
      }
      return TRUE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK ov_sunsky_colors_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_SUNSKY_DATA& d = data();
  if (message == WM_INITDIALOG) {
    // Reset on each opening, ahead of the loop below that hands this same WM_INITDIALOG to the
    // handlers. The palette indices run from 2 to 6, after the 0 and 1 passed for the two RGB
    // swatches.
    for (int i = 0; i < 5; ++i) {
      g_temperatures[i] = _OV3_COLOR_TEMP{};
      g_temperatures[i].swatch_id = kTemperatures[i].swatch;
      g_temperatures[i].edit_id = kTemperatures[i].edit;
      g_temperatures[i].updown_id = kTemperatures[i].spin;
      g_temperatures[i].palette_index = i + 2;
    }
  }
  for (int i = 0; i < 5; ++i)
    if (color_temp_message_handler_ex(page, message, wparam, lparam, &g_temperatures[i], &(d.*kTemperatures[i].field)))
      return TRUE;
  if (color_swatch_message_handler(page, message, wparam, lparam, kSunSwatch, d.SUN_RGB, 0)) return TRUE;
  if (color_swatch_message_handler(page, message, wparam, lparam, kSkySwatch, d.SKY_RGB, 1)) return TRUE;
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kColorsHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: initialise_colours(page); return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lparam)->code == static_cast<UINT>(PSN_SETACTIVE)) {
        // One place after the settings page in either set of pages.
        ov_sunsky_remember_page(ov_sunsky_by_hand() ? 2 : 3);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == kColourMode && code == CBN_SELCHANGE) {
        const LRESULT index = SendMessageW(reinterpret_cast<HWND>(lparam), CB_GETCURSEL, 0, 0);
        if (index < 0) return TRUE;
        d.FLAGS = index ? (d.FLAGS | 2) : (d.FLAGS & ~2);
        show_colour_mode(page);
      } else if (id == kSunSwatch && code == BN_CLICKED) {
        pick_colour(page, kSunSwatch, d.SUN_RGB);
      } else if (id == kSkySwatch && code == BN_CLICKED) {
        pick_colour(page, kSkySwatch, d.SKY_RGB);
      } else if (id == kDefaults && code == BN_CLICKED) {
        // Only temperatures are reset; the RGB colours keep their values.
        d.SUN_CT0 = 5000, d.SUN_CT1 = 2000, d.SKY_CT0 = 10000, d.SKY_CT1 = 4000, d.CLOUDY_CT = 6000;
        for (const Temperature& t : kTemperatures) InvalidateRect(GetDlgItem(page, t.swatch), nullptr, FALSE);
      } else {
        break;
      }
      return TRUE;
    }
  }
  return FALSE;
}

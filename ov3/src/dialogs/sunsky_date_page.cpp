// The date and time page of the sun and sky sheet: the date, clock time and daylight saving from
// which the sun's position is computed for the place, or the sun's azimuth and altitude set by hand
// (the page is then titled Solar Angles and the place page leaves the sheet).
#include <cmath>

#include "core/core_state.h"
#include "dialogs/sunsky_pages.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/light.h"
#include "ov3/strings.h"
#include "ov3/sun_figures.h"

#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/text.h>

namespace {

enum : int {
  kDst = 1102,
  kMonth = 1103,
  kMonthSpin = 1104,
  kDay = 1105,
  kDaySpin = 1106,
  kTimeSlider = 1108,
  kLocalTime = 1109,
  kSolarTime = 1110,
  kCompass = 1111,
  kAltitudeFigure = 1112,
  kSunOn = 1151,
  kMode = 1372,
  kAzimuth = 1023,
  kAzimuthSpin = 1373,
  kAltitude = 1024,
  kAltitudeSpin = 1374,
};
constexpr int kHelpTopic = 310;
constexpr int kAfternoon = 3990, kMorning = 3991, kComputed = 3992, kByHand = 3993;
constexpr int kDateTitle = 3901, kAnglesTitle = 3905;
constexpr double kPi = 3.1415926535;
constexpr double kHalfPi = 1.57079632675;
// February has 28 days here, so the page does not accept a 29th.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The controls of the computed mode; the angle edits belong to the by-hand mode.
constexpr int kDateControls[] = {1381, 1382, 1383, kMonth, kMonthSpin, kDay, kDaySpin, 1378, kDst,
                                 kTimeSlider, 1379, kLocalTime, 1380, kSolarTime};
constexpr int kAngleControls[] = {kAzimuth, kAzimuthSpin, kAltitude, kAltitudeSpin};

// The page edits the shared working copy directly and keeps no values of its own.
_OV3_SUNSKY_DATA& data() { return *ov_sunsky_working_copy(); }

// A month outside 1 to 12 counts as 31 days instead of reading past the table.
int month_length(int month) { return month >= 1 && month <= 12 ? kMonthDays[month - 1] : 31; }

void show_integer(HWND page, int id, int value) {
  WCHAR text[32];
  u16snprintf(text, 32, u"%i", value);
  SetDlgItemTextW(page, id, text);
}

// Turns minutes since midnight into a twelve-hour time. 750 leaves 30 after noon, which is hour 0
// and so shown as 12:30 with the afternoon text; 5 becomes 12:05 with the morning text.
void show_time(HWND page, int id, int minutes) {
  int hour = (minutes > 720 ? minutes - 720 : minutes) / 60;
  if (hour == 0) hour = 12;
  WCHAR suffix[64];
  lstrcpynW(suffix, ov_get_message(nullptr, minutes >= 720 ? kAfternoon : kMorning), 64);
  WCHAR text[96];
  u16snprintf(text, 96, u"%i:%.2i %s", hour, minutes % 60, suffix);
  SetDlgItemTextW(page, id, text);
}

void show_degrees(HWND page, int id, double radians) {
  WCHAR text[64];
  u16snprintf(text, 64, u"%.2f", radians * OV3_DEGREES_PER_RADIAN);
  SetDlgItemTextW(page, id, text);
}

void redraw_figures(HWND page) {
  InvalidateRect(GetDlgItem(page, kCompass), nullptr, TRUE);
  InvalidateRect(GetDlgItem(page, kAltitudeFigure), nullptr, TRUE);
}

// Exactly one of the two groups of controls is enabled at a time.
void enable_for_mode(HWND page) {
  const bool by_hand = ov_sunsky_by_hand();
  for (int id : kAngleControls) EnableWindow(GetDlgItem(page, id), by_hand);
  for (int id : kDateControls) EnableWindow(GetDlgItem(page, id), !by_hand);
}

// The sun for the date, the clock time and the place; only while it is computed.
void recompute(HWND page) {
  _OV3_SUNSKY_DATA& d = data();
  if (ov_sunsky_by_hand()) return;
  // The day of the year follows from month and day and must be stored before the solar angles are
  // computed from it.
  ov_MonthDayToDayOfYear(d.month, d.day, &d.DATE);
  ov_sunsky_date_recomputed();
  // With daylight saving on, the clock runs an hour ahead: 780, shown as 1:00 in the afternoon, is
  // computed as 720.
  const double clock = d.DST == 1 ? d.TIME - 60 : d.TIME;
  double solar = 0;
  ov_solar_angles(clock, d.DATE, d.TIME_ZONE / 60.0, d.LATITUDE, d.LONGITUDE, &d.AZIMUTH, &d.ALTITUDE, &solar);
  d.solar_time = static_cast<int32_t>(solar);
  show_degrees(page, kAzimuth, d.AZIMUTH);
  show_degrees(page, kAltitude, d.ALTITUDE);
  show_time(page, kSolarTime, d.solar_time);
  redraw_figures(page);
}

// A day longer than its month becomes the month's last.
void check_day(HWND page) {
  _OV3_SUNSKY_DATA& d = data();
  if (d.day > month_length(d.month)) d.day = month_length(d.month);
  show_integer(page, kDay, d.day);
}

// Accepts text that starts with a number and ignores what follows it; a fraction is dropped. The
// bounds keep the conversion to int defined, and on failure the value is left alone.
bool typed_integer(HWND edit, int* value) {
  WCHAR text[64] = {};
  GetWindowTextW(edit, text, 64);
  WCHAR* end = nullptr;
  const double v = u16tod(text, &end);
  if (end == text || !std::isfinite(v) || v < -1e9 || v > 1e9) return false;
  *value = static_cast<int>(v);
  return true;
}

void month_typed(HWND page, HWND edit) {
  _OV3_SUNSKY_DATA& d = data();
  int month = 0;
  if (typed_integer(edit, &month) && month >= 1 && month <= 12 && month != d.month) {
    d.month = month;
    show_integer(page, kMonth, d.month);
    check_day(page);
    SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 0, 0);
    return;
  }
  // An unusable entry is replaced by the month still in force. An unchanged one is rewritten in
  // plain form without a recomputation.
  show_integer(page, kMonth, d.month);
}

void day_typed(HWND page, HWND edit) {
  _OV3_SUNSKY_DATA& d = data();
  int day = 0;
  // The upper limit depends on the month, so 31 is refused in April.
  if (typed_integer(edit, &day) && day >= 1 && day <= month_length(d.month) && day != d.day) {
    d.day = day;
    show_integer(page, kDay, d.day);
    SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 0, 0);
    return;
  }
  show_integer(page, kDay, d.day);
}

void stepped(HWND page, int spin, const NMUPDOWN* step) {
  _OV3_SUNSKY_DATA& d = data();
  // A negative step raises the value and any other lowers it, by one whatever its size.
  const int delta = step->iDelta < 0 ? 1 : -1;
  if (spin == kMonthSpin) {
    d.month += delta;
    if (d.month < 1) d.month = 12;
    if (d.month > 12) d.month = 1;
    show_integer(page, kMonth, d.month);
    check_day(page);
  } else {
    d.day += delta;
    if (d.day < 1) d.day = month_length(d.month);
    // Days wrap within their month: one step up from 31 January gives 1 January, not February.
    if (d.day > month_length(d.month)) d.day = 1;
    show_integer(page, kDay, d.day);
  }
  SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 0, 0);
}

void retitle_first_tab(HWND page, int title) {
  HWND tab = reinterpret_cast<HWND>(SendMessageW(GetParent(page), PSM_GETTABCONTROL, 0, 0));
  if (!tab) return;
  WCHAR text[OV3_KEYED_TEXT_CHARS];
  lstrcpynW(text, ov_get_message(nullptr, title), OV3_KEYED_TEXT_CHARS);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  ov_set_tab(tab, 0, &item);
}

// The mode changed: by hand the place page leaves the sheet; computed it comes back before the
// settings and colour pages, which are made again behind it.
void mode_chosen(HWND page, int index) {
  _OV3_SUNSKY_DATA& d = data();
  // The index follows the order in which initialise fills the list: computed first, by hand
  // second.
  const bool by_hand = index == 1;
  // Choosing the current mode again must stop here, or pages would be removed a second time.
  if (by_hand == ov_sunsky_by_hand()) return;
  HWND sheet = GetParent(page);
  if (by_hand) {
    // The mode bit changes before the controls are enabled, since enable_for_mode asks for the
    // mode anew.
    d.FLAGS |= 1;
    enable_for_mode(page);
    SendMessageW(sheet, PSM_REMOVEPAGE, 1, 0);
    retitle_first_tab(page, kAnglesTitle);
    return;
  }
  d.FLAGS &= ~1;
  enable_for_mode(page);
  // The later page goes first. Removing index 1 first would move the page behind it down to 1, and
  // index 2 would no longer find it.
  SendMessageW(sheet, PSM_REMOVEPAGE, 2, 0);
  SendMessageW(sheet, PSM_REMOVEPAGE, 1, 0);
  ov_sunsky_add_place_pages(sheet);
  retitle_first_tab(page, kDateTitle);
  // The angles set by hand are replaced by those for the date and place.
  SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 0, 0);
}

// A click on a figure in the by-hand mode points the sun there.
void figure_clicked(HWND page, int id) {
  if (!ov_sunsky_by_hand()) return;
  _OV3_SUNSKY_DATA& d = data();
  HWND figure = GetDlgItem(page, id);
  double x = 0, y = 0;
  if (!ov_sunsky_dial_point(figure, &x, &y)) return;
  if (id == kCompass) {
    // The quarter turn puts zero at the top of the dial. A point at x = -1, y = 0 gives 180 + 90 =
    // 270 degrees, which is past the half turn, so a full turn comes off and -90 remains.
    d.AZIMUTH = std::atan2(y, x) + kHalfPi;
    if (d.AZIMUTH > kPi) d.AZIMUTH -= 6.283185307;
    show_degrees(page, kAzimuth, d.AZIMUTH);
  } else {
    // The absolute value mirrors the left half onto the right, which keeps the result between -90
    // and 90 degrees. x = -1, y = -1 gives 45 degrees.
    d.ALTITUDE = -std::atan2(y, std::fabs(x));
    show_degrees(page, kAltitude, d.ALTITUDE);
  }
  InvalidateRect(figure, nullptr, TRUE);
}

void initialise(HWND page) {
  _OV3_SUNSKY_DATA& d = data();
  ov_sunsky_page_started(page);
  CheckDlgButton(page, kDst, d.DST ? BST_CHECKED : BST_UNCHECKED);
  // Month and day are not part of the settings block, so they are worked out again from the stored
  // day of the year.
  ov_DayOfYearToMonthDay(d.DATE, &d.month, &d.day);
  show_integer(page, kMonth, d.month);
  show_integer(page, kDay, d.day);
  HWND slider = GetDlgItem(page, kTimeSlider);
  // One step for each minute of the day, 0 to 1439. The range is set before the position, because
  // the slider would hold the time within its former range.
  SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 1439));
  SendMessageW(slider, TBM_SETPAGESIZE, 0, 1);
  SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
  SendMessageW(slider, TBM_SETSEL, TRUE, MAKELPARAM(480, 960));
  SendMessageW(slider, TBM_SETPOS, TRUE, d.TIME);
  show_time(page, kLocalTime, d.TIME);
  HWND mode = GetDlgItem(page, kMode);
  ov_add_combo_box_item(mode, ov_get_message(nullptr, kComputed));
  ov_add_combo_box_item(mode, ov_get_message(nullptr, kByHand));
  SendMessageW(mode, CB_SETCURSEL, ov_sunsky_by_hand() ? 1 : 0, 0);
  enable_for_mode(page);
  // By hand the stored angles stand and only the figures need drawing; otherwise the angles are
  // computed anew.
  if (ov_sunsky_by_hand()) redraw_figures(page);
  else SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 0, 0);
}

}  // namespace

// The shared handlers see every message first, and one that returns TRUE ends the processing. The
// switch, initialise included, gets only what they leave.
INT_PTR CALLBACK ov_date_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_SUNSKY_DATA& d = data();
  if (toggle_msg_handler(page, message, wparam, lparam, kSunOn, reinterpret_cast<unsigned*>(&d.sun_flags), 1))
    return TRUE;
  int azimuth_ids[2] = {kAzimuth, kAzimuthSpin};
  if (angle_msg_handler(page, message, wparam, lparam, azimuth_ids, &d.AZIMUTH, -kPi, kPi)) {
    // The handler changes the angle in the record, but the dial shows it only after being drawn
    // again.
    InvalidateRect(GetDlgItem(page, kCompass), nullptr, TRUE);
    return TRUE;
  }
  int altitude_ids[2] = {kAltitude, kAltitudeSpin};
  if (angle_msg_handler(page, message, wparam, lparam, altitude_ids, &d.ALTITUDE, -kHalfPi, kHalfPi)) {
    InvalidateRect(GetDlgItem(page, kAltitudeFigure), nullptr, TRUE);
    return TRUE;
  }
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kHelpTopic)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: initialise(page); return TRUE;
    case OV3_SUNSKY_RECOMPUTE: recompute(page); return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // The background is cleared first because the altitude figure draws an open arc and fills
      // nothing but its arrow, so an earlier arrow would stay visible.
      if (wparam == kCompass || wparam == kAltitudeFigure) FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
      if (wparam == kCompass) ov_draw_compass_figure(item->hDC, &item->rcItem, d.AZIMUTH);
      else if (wparam == kAltitudeFigure) ov_draw_altitude_figure(item->hDC, &item->rcItem, d.ALTITUDE);
      else break;
      return TRUE;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(page, kTimeSlider)) {
        d.TIME = static_cast<int32_t>(SendMessageW(reinterpret_cast<HWND>(lparam), TBM_GETPOS, 0, 0));
        show_time(page, kLocalTime, d.TIME);
        // Computing here lets the angles and dials follow each scroll message of the slider.
        recompute(page);
        return TRUE;
      }
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
      if (hdr->code == static_cast<UINT>(UDN_DELTAPOS) && (hdr->idFrom == kMonthSpin || hdr->idFrom == kDaySpin)) {
        stepped(page, static_cast<int>(hdr->idFrom), reinterpret_cast<const NMUPDOWN*>(lparam));
        return TRUE;
      }
      if (hdr->code == static_cast<UINT>(PSN_SETACTIVE)) {
        ov_sunsky_remember_page(0);
        // The place page may have moved the scene or changed its time zone.
        if (!ov_sunsky_by_hand()) SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 0, 0);
        // A result of 0 accepts the activation, and returning TRUE makes the sheet read that
        // result.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      HWND control = reinterpret_cast<HWND>(lparam);
      // Typed values are judged when the edit loses the focus, not at each key, since typing 12
      // passes through 1, itself a valid month.
      if (id == kMonth && code == EN_KILLFOCUS) month_typed(page, control);
      else if (id == kDay && code == EN_KILLFOCUS) day_typed(page, control);
      else if (id == kDst && code == BN_CLICKED) {
        d.DST = IsDlgButtonChecked(page, kDst) == BST_CHECKED ? 1 : 0;
        SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 0, 0);
      } else if (id == kMode && code == CBN_SELCHANGE) {
        mode_chosen(page, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
      } else if ((id == kCompass || id == kAltitudeFigure) && code == STN_CLICKED) {
        figure_clicked(page, id);
      } else {
        break;
      }
      return TRUE;
    }
  }
  return FALSE;
}

// The sun studies' dialogs: the list of the drawing's studies (209) with New, Edit, Delete and
// Render, and the settings sheet of one study with its Main (1575), Raytrace Quality (1576) and
// Exposure (1578) pages. The list reads and writes the drawing through host requests; the sheet
// edits the study's record, the ray-trace values through the shared ray-trace settings record.
#include "ov4acad/sun_studies.h"

#include "host_parts.h"
#include "render_windows.h"

#include "ov3/avi.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/memory.h"
#include "ov3/sunsky_data.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/text.h>
#include <win32/user.h>

#include <string>

namespace {

constexpr int kListDialog = 209, kHelpTopic = 1300;
constexpr int kList = 1551, kNew = 1176, kEdit = 1147, kDelete = 1149, kRender = 1233;

_OV3_SUN_STUDY* g_studies = nullptr;  // the list's records, from the drawing
// Either points at a record inside g_studies or at a new record that is not in that list.
// free_studies tells the two cases apart, so whoever assigns this pointer hands the record over to
// it.
_OV3_SUN_STUDY* g_selected = nullptr;

// Frees the list and the selected record exactly once each. A selection that belongs to the list
// is cleared as the loop meets it. If the pointer is still set after the loop, the record stands
// outside the list and is freed separately.
void free_studies() {
  while (g_studies) {
    // The link is read before the record is freed, because the record holds it.
    _OV3_SUN_STUDY* next = g_studies->next;
    if (g_studies == g_selected) g_selected = nullptr;
    ov_free(g_studies);
    g_studies = next;
  }
  if (g_selected) ov_free(g_selected);  // a new study not (yet) in the list
  g_selected = nullptr;
}

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Rereads the studies from the drawing and rebuilds the list box. The old records go first, so
// every pointer taken from the previous list, g_selected among them, is dead once this has run.
void fill_list(HWND dialog) {
  free_studies();
  ac_host_request(1100, nullptr);
  g_studies = reinterpret_cast<_OV3_SUN_STUDY*>(ac_host_request_value());
  HWND list = GetDlgItem(dialog, kList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (_OV3_SUN_STUDY* s = g_studies; s; s = s->next) {
    // The row number comes from the list box rather than from a counter, because a sorted list box
    // may insert the name anywhere. The record's address goes into that row's item data and is
    // what a later selection reads back.
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->name));
    SendMessageW(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(s));
  }
  // free_studies left g_selected null, so no row is marked and the buttons that need a study stay
  // off until LBN_SELCHANGE sets it again.
  SendMessageW(list, LB_SETCURSEL, WPARAM(-1), 0);
  for (int id : {kEdit, kDelete, kRender}) enable(dialog, id, false);
}

// Request 1102 is sent just when the sheet was accepted, but the list is reread in both cases. The
// pages write straight into the record, so after a cancelled edit this reread is what throws the
// changed copy away. It also frees a new study's record, which is not in the list.
void edit_selected(HWND dialog) {
  if (g_selected && ac_edit_sun_study(dialog)) ac_host_request(1102, g_selected);
  fill_list(dialog);
}

// Ends with 2 when the selected study is to be rendered and with 1 otherwise;
// ac_sun_studies_dialog acts on that difference. Closing frees nothing, so g_selected is still
// valid after the dialog has gone.
INT_PTR CALLBACK list_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    ov_init_window_text(dialog, ov4::string_table());
    ov_center_window(dialog);
    fill_list(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case kList:
      if (HIWORD(wparam) == LBN_SELCHANGE) {
        const LRESULT at = SendDlgItemMessageW(dialog, kList, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives LB_ERR, which is -1, when no row is selected; the earlier selection
        // then stays.
        if (at >= 0) {
          g_selected = reinterpret_cast<_OV3_SUN_STUDY*>(SendDlgItemMessageW(dialog, kList, LB_GETITEMDATA, WPARAM(at), 0));
          for (int id : {kEdit, kDelete, kRender}) enable(dialog, id, true);
        }
      }
      return TRUE;
    case kNew: {
      WCHAR name[OV3_NAME_CHARS + 1] = {};
      // Text 5308 is the proposed name. The copy limit counts the terminator, so the buffer cannot
      // overflow. A cancelled dialog or an emptied name leaves the list as it was.
      lstrcpynW(name, ac_text(5308), OV3_NAME_CHARS);
      if (ui_get_name_dialog(dialog, 0, name) != 1 || !name[0]) return TRUE;
      _OV3_SUN_STUDY* s = ac_make_sun_study(name);
      if (!s) return TRUE;
      // Overwriting the pointer loses no record, since the previous selection is still reachable
      // through g_studies.
      g_selected = s;
      // The new study goes to the host before the sheet opens. Cancelling the sheet therefore
      // drops the edits but does not take back this request.
      ac_host_request(1101, s);
      edit_selected(dialog);
      return TRUE;
    }
    case kEdit: edit_selected(dialog); return TRUE;
    case kDelete:
      if (g_selected && ov_MessageBox(dialog, ac_text(5307), ac_text(5306), MB_YESNO) == IDYES) {
        // The request gets the record's entity, which has to be read before fill_list frees the
        // record.
        ac_host_request(7, g_selected->entity);
        fill_list(dialog);
      }
      return TRUE;
    case kRender: EndDialog(dialog, 2); return TRUE;
    case IDOK: case IDCANCEL: EndDialog(dialog, 1); return TRUE;
    case 9: ov_help(kHelpTopic); return TRUE;
  }
  return FALSE;
}

// ---- The settings sheet ------------------------------------------------------------------------------

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The record edited by the pages. It can be null, which is why each page procedure tests it before
// binding any field.
_OV3_SUN_STUDY* study() { return g_selected; }

// 1551 is also the id of the studies' list in dialog 209. They do not clash, because control ids
// are looked up within one dialog window.
int g_frames_ids[2] = {1551, 1552};
int g_step_ids[2] = {1549, 1550};
int g_cloud_ids[2] = {1183, 1553};

// The step field shows minutes for a day's study and days for a year's.
int32_t& step_field(_OV3_SUN_STUDY* s) { return s->kind == 2 ? s->day_step : s->time_step; }
// The time slider edits a different field for each kind. A year's study (kind 2) keeps its one
// time of day in end, which ac_sun_study_frame_time uses for every frame; a day's study keeps the
// time of frame 0 in start.
int32_t& time_field(_OV3_SUN_STUDY* s) { return s->kind == 2 ? s->end : s->start; }

// Times are minutes after midnight: 570 shows as 09:30, and the slider's top value 1440 as 24:00.
void show_time(HWND page) {
  const int t = time_field(study());
  WCHAR text[16];
  u16snprintf(text, 16, u"%.2i:%.2i", t / 60, t % 60);
  SetDlgItemTextW(page, 1543, text);
}

void show_number(HWND page, int id, int value) {
  WCHAR text[16];
  u16snprintf(text, 16, u"%.2i", value);
  SetDlgItemTextW(page, id, text);
}

// The stored date counts days from 0, while the conversion takes them from 1. Date 31 is passed as
// 32 and shows as month 02, day 01.
void show_date(HWND page) {
  int month = 1, day = 1;
  ov_DayOfYearToMonthDay(study()->date + 1, &month, &day);
  show_number(page, 1547, month);
  show_number(page, 1018, day);
}

int number_of(HWND page, int id) {
  WCHAR text[32] = {};
  GetDlgItemTextW(page, id, text, 32);
  // The leading digits as a number (none: 0), held below a bound that fits every field.
  int v = 0;
  // The bound is tested before the multiplication, so the largest result is 999999 and the int
  // cannot overflow. "12a" gives 12, and "-5" gives 0 because the sign is not a digit.
  for (const WCHAR* c = text; *c >= u'0' && *c <= u'9' && v < 100000; ++c) v = v * 10 + (*c - u'0');
  return v;
}

// The month and day read back, held to the calendar (February has 28 days), and the day field.
void read_date(HWND page) {
  int month = number_of(page, 1547);
  // The month is clamped first because it indexes kMonthDays in the next step. Month 0 becomes 1,
  // and day 31 with month 2 becomes 28.
  month = month < 1 ? 1 : month > 12 ? 12 : month;
  int day = number_of(page, 1018);
  day = day < 1 ? 1 : day > kMonthDays[month - 1] ? kMonthDays[month - 1] : day;
  // The accepted values are written back so that the edits agree with the record. Setting the text
  // raises EN_CHANGE but not EN_KILLFOCUS, so this does not call read_date again.
  show_number(page, 1547, month);
  show_number(page, 1018, day);
  int year_day = 0;
  ov_MonthDayToDayOfYear(month, day, &year_day);
  study()->date = year_day;
}

// Brings the caption, slider and readout in line with the study's kind. Run it after each change
// of kind, because time_field then refers to another field.
void show_kind(HWND page) {
  _OV3_SUN_STUDY* s = study();
  SetDlgItemTextW(page, 1560, ac_text(s->kind == 2 ? 5378 : 5377));
  SendDlgItemMessageW(page, 1539, TBM_SETPOS, TRUE, LPARAM(time_field(s)));
  show_time(page);
}

void init_main(HWND page) {
  _OV3_SUN_STUDY* s = study();
  ov_init_window_text(page, ov4::string_table());
  ov_center_window(GetParent(page));
  HWND mode = GetDlgItem(page, 1179), kind = GetDlgItem(page, 1178);
  for (int t : {5383, 5384}) ov_add_combo_box_item(mode, ac_text(t));
  for (int t : {5385, 5386}) ov_add_combo_box_item(kind, ac_text(t));
  // Rows 0 and 1 stand for the stored values 1 and 2 in both combo boxes. A stored value other
  // than 2 shows as the first row.
  SendMessageW(mode, CB_SETCURSEL, WPARAM(s->sky_mode == 2 ? 1 : 0), 0);
  SendMessageW(kind, CB_SETCURSEL, WPARAM(s->kind == 2 ? 1 : 0), 0);
  CheckDlgButton(page, 1189, (s->flags & AC_STUDY_DAYLIGHT_SAVING) ? BST_CHECKED : BST_UNCHECKED);
  HWND bar = GetDlgItem(page, 1539);
  // The range is in minutes of a day and must be set before show_kind sets the position; a
  // trackbar's default range ends at 100 and would cut 570 down to that.
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 1440));
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 5);
  SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
  // Marks 480 to 960 on the bar, that is 08:00 to 16:00.
  SendMessageW(bar, TBM_SETSEL, TRUE, MAKELPARAM(480, 960));
  show_date(page);
  show_kind(page);
}

// The bound fields get each message before the switch does, and their targets are worked out anew
// each time. That is how the one step edit serves minutes or days according to the current kind.
INT_PTR CALLBACK main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 1030)) return TRUE;
  _OV3_SUN_STUDY* s = study();
  if (!s) return FALSE;
  const bool minutes = s->kind != 2;
  if (integer_msg_handler(page, message, wparam, lparam, g_frames_ids, &s->frame_count, 1, 1440) ||
      integer_msg_handler(page, message, wparam, lparam, g_step_ids, &step_field(s), 1, minutes ? 1440 : 365) ||
      float_msg_handler_ex(page, message, wparam, lparam, g_cloud_ids, &s->fraction, 0, 1, 0.01, 2) ||
      string_msg_handler(page, message, wparam, lparam, 1559, s->base_file, 2 * 256))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      init_main(page);
      return TRUE;
    case WM_HSCROLL:
      // Any horizontal bar on the page sends this message, so the sender's handle is compared
      // before the position is taken.
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(page, 1539)) {
        time_field(s) = int(SendDlgItemMessageW(page, 1539, TBM_GETPOS, 0, 0));
        show_time(page);
      }
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  // The date is read when an edit loses the focus, not at each keystroke; otherwise a half-typed
  // number would be clamped and rewritten under the user's hands.
  if ((id == 1547 || id == 1018) && code == EN_KILLFOCUS) read_date(page);
  if (id == 1189 && code == BN_CLICKED)
    s->flags = IsDlgButtonChecked(page, 1189) == BST_CHECKED ? s->flags | AC_STUDY_DAYLIGHT_SAVING
                                                              : s->flags & ~AC_STUDY_DAYLIGHT_SAVING;
  if (id == 1179 && code == CBN_SELCHANGE) s->sky_mode = int(SendDlgItemMessageW(page, 1179, CB_GETCURSEL, 0, 0)) + 1;
  if (id == 1178 && code == CBN_SELCHANGE) {
    // The kind is stored before anything is shown, since step_field, time_field and the limits all
    // depend on it.
    s->kind = int(SendDlgItemMessageW(page, 1178, CB_GETCURSEL, 0, 0)) + 1;
    // Both kinds allow 1440 minutes per frame, the field's own limit.
    int32_t& step = step_field(s);
    const int top = s->kind == 2 ? 365 : 1440;
    // The step of the newly chosen kind has its own stored value, which is clamped here before it
    // is shown. For a year's study 400 becomes 365, and 0 becomes 1.
    step = step < 1 ? 1 : step > top ? top : step;
    WCHAR text[16];
    u16snprintf(text, 16, u"%i", step);
    SetDlgItemTextW(page, 1549, text);
    show_kind(page);
  }
  return TRUE;
}

// Raytrace Quality page.
int g_rad_steps_ids[2] = {1436, 1437};
int g_bleed_ids[2] = {1537, 1536};
int g_fps_ids[2] = {1504, 1506};
int g_width_ids[2] = {234, 0};
int g_height_ids[2] = {235, 0};

bool image_files() { return (study()->flags & AC_STUDY_IMAGE_FILES) != 0; }
// Gives the width and height of the current output kind. Pictures and movies keep separate pairs,
// so switching the kind back and forth loses neither size.
int32_t* size_pair() { return image_files() ? study()->image_size : study()->second_size; }
const ac_size_row* presets() { return image_files() ? ac_image_size_presets() : ac_movie_size_presets(); }
// The preset tables carry no count; a row with this key ends them, and the loops below depend on
// it.
bool is_stop(const ac_size_row& r) { return lstrcmpW(r.key, u"STOP") == 0; }

void apply_radiosity_rule(HWND page) {
  const bool on = (study()->flags & AC_STUDY_RADIOSITY) != 0;
  for (int id : {1436, 1437, 1555, 1554, 1537, 1536, 1556, 1557, 1558, 1333}) enable(page, id, on);
}

// Marks the preset that equals the current size, or row 0 when none does. Combo rows and table
// rows share one numbering. Row 0 is not tested for the end mark, so a table needs at least one
// row before it.
void select_preset(HWND page) {
  const int32_t* size = size_pair();
  const ac_size_row* rows = presets();
  int row = 0;
  for (int i = 1; !is_stop(rows[i]); ++i)
    if (rows[i].width == size[0] && rows[i].height == size[1]) {
      row = i;
      break;
    }
  SendDlgItemMessageW(page, 231, CB_SETCURSEL, WPARAM(row), 0);
}

void show_size(HWND page) {
  WCHAR text[16];
  u16snprintf(text, 16, u"%i", size_pair()[0]);
  SetDlgItemTextW(page, 234, text);
  u16snprintf(text, 16, u"%i", size_pair()[1]);
  SetDlgItemTextW(page, 235, text);
}

// The quality is stored in hundredths of a percent: 7500 shows as 75. If the compressor has no
// name, the field is emptied.
void show_codec(HWND page) {
  WCHAR name[128] = {}, text[200] = {};
  if (ov_get_avi_handler_name(study()->compressor, name) && name[0])
    u16snprintf(text, 200, u"%s (%i)", name, study()->video_quality / 100);
  SetDlgItemTextW(page, 1538, text);
}

// The size presets, the file types and the movie controls of the output kind.
void show_output(HWND page) {
  HWND combo = GetDlgItem(page, 231);
  // This runs again at every change of output kind, so the old rows have to be removed first.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const ac_size_row* r = presets(); !is_stop(*r); ++r) {
    WCHAR title[256] = {}, text[300];
    ov_get_string_from_table(ov4::string_table(), r->key, title);
    // A row without a width shows its title alone, as there is no size to print.
    if (r->width >= 1) u16snprintf(text, 300, u"%s (%ix%i)", title, r->width, r->height);
    else u16snprintf(text, 300, u"%s", title);
    ov_add_combo_box_item(combo, text);
  }
  select_preset(page);
  show_size(page);
  HWND types = GetDlgItem(page, 1180);
  SendMessageW(types, CB_RESETCONTENT, 0, 0);
  if (image_files()) {
    const WCHAR* kTypes[4] = {u"TGA", u"BMP", u"JPG", u"TIF"};
    // JPG is the choice when the stored format matches none of the four names; the comparison
    // ignores letter case.
    int sel = 2;
    for (int i = 0; i < 4; ++i) {
      ov_add_combo_box_item(types, kTypes[i]);
      if (lstrcmpiW(kTypes[i], study()->image_format) == 0) sel = i;
    }
    SendMessageW(types, CB_SETCURSEL, WPARAM(sel), 0);
  } else {
    ov_add_combo_box_item(types, u"AVI");
    SendMessageW(types, CB_SETCURSEL, 0, 0);
  }
  for (int id : {1538, 1156, 1503, 1504, 1506}) ShowWindow(GetDlgItem(page, id), image_files() ? SW_HIDE : SW_SHOW);
  show_codec(page);
}

// Handles the study's own controls and passes the rest to the shared ray-trace page procedure.
// That one works on ac_rt_settings, which ac_edit_sun_study loads beforehand and copies back
// afterwards.
INT_PTR CALLBACK quality_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 1040)) return TRUE;
  _OV3_SUN_STUDY* s = study();
  if (!s) return FALSE;
  if (message == WM_INITDIALOG) {
    ac_rt_quality_page(page, message, wparam, lparam);
    HWND kind = GetDlgItem(page, 1485);
    for (int t : {2290, 2291}) ov_add_combo_box_item(kind, ac_text(t));
    SendMessageW(kind, CB_SETCURSEL, WPARAM(image_files() ? 1 : 0), 0);
    CheckDlgButton(page, 1181, (s->flags & AC_STUDY_RADIOSITY) ? BST_CHECKED : BST_UNCHECKED);
    show_output(page);
    apply_radiosity_rule(page);
    enable(page, 1332, true);
  }
  // WM_INITDIALOG reaches these handlers too, after the block above has filled the page. The chain
  // stops at the first handler that reports the message as dealt with.
  if (integer_msg_handler(page, message, wparam, lparam, g_rad_steps_ids, &s->radiosity_steps, 1, 100000) ||
      float_msg_handler_ex(page, message, wparam, lparam, g_bleed_ids, &s->colour_bleed, 0, 1, 0.01, 3) ||
      integer_msg_handler(page, message, wparam, lparam, g_fps_ids, &s->frames_per_second, 1, 60) ||
      string_msg_handler(page, message, wparam, lparam, 1497, s->base_file, 2 * 256))
    return TRUE;
  if (integer_msg_handler(page, message, wparam, lparam, g_width_ids, &size_pair()[0], 32, 10000) ||
      integer_msg_handler(page, message, wparam, lparam, g_height_ids, &size_pair()[1], 32, 10000)) {
    // A typed size may match a preset or stop matching one, so the combo box is brought into line
    // each time.
    select_preset(page);
    return TRUE;
  }
  // The shared page procedure already had this message at the top, so it must not fall through to
  // it a second time.
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam), code = HIWORD(wparam);
    switch (id) {
      case 1181:
        if (code == BN_CLICKED) {
          s->flags = IsDlgButtonChecked(page, 1181) == BST_CHECKED ? s->flags | AC_STUDY_RADIOSITY
                                                                    : s->flags & ~AC_STUDY_RADIOSITY;
          apply_radiosity_rule(page);
        }
        return TRUE;
      case 231:
        if (code == CBN_SELCHANGE) {
          const int row = int(SendDlgItemMessageW(page, 231, CB_GETCURSEL, 0, 0));
          const ac_size_row* rows = presets();
          // Row 0 and CB_ERR (-1) fail the first test, and rows without a size fail the second; in
          // those cases the current size stays.
          if (row > 0 && rows[row].width > 0) {
            size_pair()[0] = rows[row].width;
            size_pair()[1] = rows[row].height;
            show_size(page);
          }
        }
        return TRUE;
      case 1485:
        if (code == CBN_SELCHANGE) {
          const int sel = int(SendDlgItemMessageW(page, 1485, CB_GETCURSEL, 0, 0));
          s->flags = sel == 1 ? s->flags | AC_STUDY_IMAGE_FILES : s->flags & ~AC_STUDY_IMAGE_FILES;
          show_output(page);
        }
        return TRUE;
      case 1180:
        // With movie output the list holds just "AVI", which must not get into image_format.
        if (code == CBN_SELCHANGE && image_files()) {
          WCHAR text[16] = {};
          const LRESULT sel = SendDlgItemMessageW(page, 1180, CB_GETCURSEL, 0, 0);
          if (sel >= 0) SendDlgItemMessageW(page, 1180, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(text));
          if (text[0]) lstrcpynW(s->image_format, text, 256);
        }
        return TRUE;
      case 1156: {
        // The chooser works on a copy of the quality. Compressor and quality are stored together,
        // and just when a compressor comes back, so a choice that yields none changes neither.
        int quality = s->video_quality;
        const DWORD codec = ov_avi_choose_compressor(page, SIZE{s->second_size[0], s->second_size[1]}, &quality, s->compressor);
        if (codec) s->compressor = codec, s->video_quality = quality;
        show_codec(page);
        return TRUE;
      }
      default:
        break;
    }
  }
  return ac_rt_quality_page(page, message, wparam, lparam);
}

int g_brightness_ids[2] = {1225, 1478};
int g_contrast_ids[2] = {1226, 1479};
int g_ambient_ids[2] = {1227, 1480};

// The three values are used when a run starts: exposure[0] becomes the brightness and exposure[1]
// the contrast of both views, and exposure[2] the ray-trace ambient.
INT_PTR CALLBACK exposure_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 1050)) return TRUE;
  _OV3_SUN_STUDY* s = study();
  if (!s) return FALSE;
  if (float_msg_handler_ex(page, message, wparam, lparam, g_brightness_ids, &s->exposure[0], -5, 5, 0.125, 3) ||
      float_msg_handler_ex(page, message, wparam, lparam, g_contrast_ids, &s->exposure[1], 0.001, 0.999, 0.05, 3) ||
      float_msg_handler_ex(page, message, wparam, lparam, g_ambient_ids, &s->exposure[2], 0, 2, 0.1, 3))
    return TRUE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, ov4::string_table());
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Returns the pointer by reference, so a caller can also set the selection. A record set this way
// that is not in the list is freed by the next free_studies.
_OV3_SUN_STUDY*& ac_selected_sun_study(void) { return g_selected; }

// Lends the shared ray-trace settings to the selected study while the sheet is open. Gives a value
// above 0 when the sheet was accepted, and 0 when it was not or no study is selected.
int ac_edit_sun_study(HWND parent) {
  _OV3_SUN_STUDY* s = study();
  if (!s) return 0;
  ac_rt_settings_record& rt = ac_rt_settings;
  // The copy is put back after the sheet whatever the result, so the study's values do not leak
  // into the ordinary ray-trace settings.
  const ac_rt_settings_record before = rt;
  rt.flags = s->rt_flags;
  rt.quality = s->rt_quality;
  rt.jitter = s->rt_noise;
  rt.focal_distance = s->rt_focal_distance;
  rt.f_stop = s->rt_f_stop;
  rt.reflections = s->rt_reflections;
  rt.refractions = s->rt_refractions;
  rt.projection = 2;
  rt.view = nullptr;
  static HINSTANCE resources;
  resources = ov4::resource_module();
  const _OV3_PROP_PAGE pages[3] = {
      {u"^^5351Main", main_page, &resources, 1575, 0},
      {u"^^5352Raytrace Quality", quality_page, &resources, 1576, 0},
      {u"^^5353Exposure", exposure_page, &resources, 1578, 0},
  };
  const INT_PTR result = ov_PropertySheetEx(pages, 3, parent, ac_text(5350), PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP,
                                            0, ov4::string_table());
  // Holding back applies to the ray-trace values alone. The other fields have already been written
  // into the record by the pages, so after a cancel the caller has to discard or reread it.
  if (result > 0) {
    s->rt_flags = rt.flags;
    s->rt_quality = rt.quality;
    s->rt_noise = float(rt.jitter);
    s->rt_focal_distance = float(rt.focal_distance);
    s->rt_f_stop = float(rt.f_stop);
    s->rt_reflections = rt.reflections;
    s->rt_refractions = rt.refractions;
  }
  rt = before;
  return int(result > 0 ? result : 0);
}

void ac_sun_studies_dialog(HWND parent) {
  const INT_PTR result = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kListDialog), parent, list_proc, 0);
  // Rendering starts after the modal list has closed. The record still belongs to g_studies and is
  // not copied.
  if (result == 2 && g_selected) ac_render_sun_study(g_selected);
}

void ov4::install_sun_studies(HostParts& parts) { parts.sun_studies_dialog = ac_sun_studies_dialog; }

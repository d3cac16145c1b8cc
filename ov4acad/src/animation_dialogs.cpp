// The animation settings sheet (main 1570, ray-trace quality 1571, more settings 186), the segment
// dialog (188) and the new segments picked in the drawing. The sheet runs on the render windows'
// thread; picking and storing are host requests the CAD thread runs while the sheet waits.
#include "ov4acad/animation_dialogs.h"

#include "host_parts.h"
#include "list_rows.h"
#include "render_windows.h"

#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Controls.
constexpr int kName = 1018, kList = 1290, kTotal = 1490, kAdd = 1291, kInsert = 1150, kEdit = 1147, kDelete = 1149;
constexpr int kPresets = 231, kWidth = 234, kHeight = 235;
constexpr int kToneCombo = 1382, kNoCalibration = 1180, kVertical = 1189;
constexpr int kFrames = 1489;
constexpr int kNewSegmentMenu = 187;
constexpr int kSegmentDialog = 188;

using Preset = ac_size_row;
// A row's index here is also its index in the size combo, since fill_presets adds the rows in this
// order. Row 0 has the size -2, which no edited size can match, and the key STOP ends the table
// for loops that have no count.
constexpr Preset kPresetRows[] = {
    {u"^^2300Custom", -2, -2},           {u"^^2301Low Res", 320, 240},     {u"^^2302SVGA 640", 640, 480},
    {u"^^2303Video (NTSC)", 720, 480}, {u"^^2304Video (PAL)", 720, 576}, {u"STOP", 0, 0},
};

struct MenuKind {
  int command, kind, curves;
};
// Maps a command of the new-segment menu to a segment kind and to whether its path comes from
// curves in the drawing. Command 4242, for example, gives kind 1 with curves, so the pick goes out
// as request 906 and not 901.
constexpr MenuKind kMenuKinds[] = {{4239, 1, 0}, {4240, 3, 0}, {4241, 2, 0}, {4242, 1, 1},
                                   {4243, 2, 1}, {4267, 3, 1}, {4268, 5, 1}};

// The pages and dialogs here share this one record. The animation belongs to the caller of
// ac_edit_animation_settings; nothing here frees it.
struct State {
  _OV3_ANIMATION* current = nullptr;
  // A list row counted from 0, or -1 before a first selection. It keeps the last selected row when
  // the list loses its selection, so it may lie past the end and must go through segment_at or a
  // loop that stops at the end.
  int selected = -1;
  bool insert = false;
  int frame_total = 0;
  HWND sheet = nullptr;
  HMENU menu = nullptr;
};
State g;

// A "^^NNNN" key through the render host's string table (the text after the number without one).
std::u16string key_text(const WCHAR* key) {
  // For "^^2301Low Res" the loop below leaves n at 2301 and i at 6, so the fallback text is "Low
  // Res". A key without the two carets is returned whole.
  if (key[0] != u'^' || key[1] != u'^') return key;
  int n = 0, i = 2;
  for (; key[i] >= u'0' && key[i] <= u'9'; ++i) n = n * 10 + (key[i] - u'0');
  const WCHAR* t = n ? ac_text(n) : nullptr;
  return t && t[0] ? std::u16string(t) : std::u16string(key + i);
}

const WCHAR* text_or(int n, const WCHAR* fallback) {
  const WCHAR* t = ac_text(n);
  return t && t[0] ? t : fallback;
}

_OV3_ANIMATION_SEGMENT* segment_at(int index) {
  // A negative index skips the loop and fails the final test, and an index past the end runs into
  // the null link, so both give null.
  _OV3_ANIMATION_SEGMENT* s = g.current ? g.current->segments : nullptr;
  for (; s && index > 0; --index) s = s->next;
  return index == 0 ? s : nullptr;
}

// Stores the animation while the drawing reactor looks away.
void store_animation() { ac_quiet_host_request(902, g.current); }

// ---- Main page ----

void setup_columns(HWND page) {
  HWND list = GetDlgItem(page, kList);
  if (!list) return;
  // Keeps the selected row visible while the focus is on a button; otherwise the user could not
  // see which segment Edit or Delete will act on.
  SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_SHOWSELALWAYS);
  const int widths[3] = {150, 100, 75};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = widths[i];
    col.pszText = const_cast<WCHAR*>(ac_text(2324 + i));
    col.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&col));
  }
}

const WCHAR* kind_text(int kind) {
  switch (kind) {
    case 3: return ac_text(2321);
    case 2: return ac_text(2322);
    case 5: return ac_text(2327);
    default: return ac_text(2323);
  }
}

// Rebuilds the rows from the segment chain and sums the frames in the same pass. The new rows
// carry no selection, so callers follow up with list_changed to bring the buttons into line.
void fill_list(HWND page) {
  HWND list = GetDlgItem(page, kList);
  if (list) SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  int64_t total = 0;
  for (const _OV3_ANIMATION_SEGMENT* s = g.current ? g.current->segments : nullptr; s; s = s->next) {
    total += s->frames;
    // The sum must still be complete when the list control is missing, so only the row is skipped.
    if (!list) continue;
    const int row = ov4::list_append_row(list, s->name[0] ? s->name : ac_text(2320), 0);
    ov4::list_set_cell(list, row, 1, kind_text(s->kind));
    WCHAR frames[16];
    wsprintfW(frames, u"%i", s->frames);
    ov4::list_set_cell(list, row, 2, frames);
  }
  // The sum runs in 64 bits and is capped here, so many long segments show the largest int and not
  // a negative total.
  g.frame_total = int(std::min<int64_t>(total, INT32_MAX));
  WCHAR text[16];
  wsprintfW(text, u"%i", g.frame_total);
  SetDlgItemTextW(page, kTotal, text);
}

// Works from the list's present state and not from a notification's details, so it can be called
// at any time and repeatedly.
void list_changed(HWND page) {
  HWND list = GetDlgItem(page, kList);
  const int count = list ? int(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0)) : 0;
  for (int id : {kEdit, kDelete, kInsert}) EnableWindow(GetDlgItem(page, id), count > 0);
  InvalidateRect(GetDlgItem(page, kInsert), nullptr, TRUE);
  // Starting at -1 finds the first selected row. Without a selection the old value stays, which is
  // what inserting before the remembered row relies on.
  if (count > 0) g.selected = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

// The menu of new segments under the button; the command chosen, 0 when none.
int menu_choice(HWND page, int button) {
  // Loaded and translated once, then kept for later sheets, so the text keys in the menu are
  // replaced only a single time.
  if (!g.menu) {
    g.menu = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(kNewSegmentMenu));
    if (g.menu) ov_set_menu_text(g.menu, ov4::string_table());
  }
  HMENU popup = g.menu ? GetSubMenu(g.menu, 0) : nullptr;
  if (!popup) return 0;
  RECT r{};
  GetWindowRect(GetDlgItem(page, button), &r);
  // TPM_RETURNCMD makes the call return the chosen command itself and send no WM_COMMAND, so a
  // menu choice never enters the page's button handling. The position is in screen coordinates, as
  // GetWindowRect delivers it.
  return TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, page, nullptr);
}

void new_segment(HWND page, int command) {
  for (const MenuKind& k : kMenuKinds)
    if (k.command == command) {
      // The result is not needed: a refused pick has already taken its segment out of the chain,
      // and refilling the list shows whichever state is left.
      ac_add_animation_segment(page, k.kind, k.curves, g.insert ? 1 : 0);
      fill_list(page);
      list_changed(page);
      return;
    }
}

void delete_selected(HWND page) {
  _OV3_ANIMATION_SEGMENT* s = segment_at(g.selected);
  if (!s) return;
  // Walks the links and not the segments, so removing the first one needs no special case. The
  // segment has to leave the chain before it is freed, because storing and refilling walk that
  // chain.
  _OV3_ANIMATION_SEGMENT** link = &g.current->segments;
  while (*link && *link != s) link = &(*link)->next;
  if (*link) *link = s->next;
  ac_free_animation_segment(s);
  store_animation();
  // The deletion is already in the drawing and Cancel could not take it back, so the sheet's
  // Cancel button is disabled and OK turns into Close.
  PropSheet_CancelToClose(GetParent(page));
  fill_list(page);
  list_changed(page);
}

INT_PTR CALLBACK main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 1010)) return TRUE;
  // The name control is bound to the animation's own buffer on each message, so g.current must be
  // set before the sheet is created.
  if (string_msg_handler(page, message, wparam, lparam, kName, g.current->name, int(sizeof g.current->name)))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ov_init_window_text(page, ov4::string_table());
      g.sheet = GetParent(page);
      ov_center_window(g.sheet);
      SendDlgItemMessageW(page, kName, EM_LIMITTEXT, 255, 0);
      ov_init_dropdown_button(GetDlgItem(page, kAdd));
      ov_init_dropdown_button(GetDlgItem(page, kInsert));
      setup_columns(page);
      fill_list(page);
      list_changed(page);
      return TRUE;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
      if (hdr && int(hdr->idFrom) == kList) list_changed(page);
      return FALSE;
    }
    case WM_DESTROY:
      ov_release_dropdown_button(GetDlgItem(page, kAdd));
      ov_release_dropdown_button(GetDlgItem(page, kInsert));
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      if (id == kAdd || id == kInsert) {
        // Set before the menu opens, because new_segment reads it to choose between inserting and
        // appending.
        g.insert = id == kInsert;
        if (const int command = menu_choice(page, id)) new_segment(page, command);
        return TRUE;
      }
      if (id == kEdit) {
        // The dialog changes the segment in memory only. The drawing receives the change with the
        // next store_animation, for instance when the sheet ends with a positive result.
        if (_OV3_ANIMATION_SEGMENT* s = segment_at(g.selected)) ac_edit_animation_segment(page, s);
        fill_list(page);
        list_changed(page);
        return TRUE;
      }
      if (id == kDelete) {
        delete_selected(page);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---- Ray-trace quality page ----

void show_size(HWND page) {
  WCHAR text[16];
  wsprintfW(text, u"%i", g.current->width);
  SetDlgItemTextW(page, kWidth, text);
  wsprintfW(text, u"%i", g.current->height);
  SetDlgItemTextW(page, kHeight, text);
}

// Looks for the row with exactly the animation's size and falls back to row 0, Custom. 640 by 480
// selects row 2, while 800 by 600 matches nothing and selects row 0.
void select_preset(HWND page) {
  int row = 0;
  for (int i = 1; lstrcmpW(kPresetRows[i].key, u"STOP") != 0; ++i)
    if (kPresetRows[i].width == g.current->width && kPresetRows[i].height == g.current->height) {
      row = i;
      break;
    }
  SendDlgItemMessageW(page, kPresets, CB_SETCURSEL, WPARAM(row), 0);
}

void fill_presets(HWND page) {
  HWND combo = GetDlgItem(page, kPresets);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; lstrcmpW(kPresetRows[i].key, u"STOP") != 0; ++i) {
    const std::u16string label = key_text(kPresetRows[i].key);
    WCHAR text[128];
    // Custom has no size of its own, so it is shown by its label alone; the others read like "Low
    // Res (320x240)".
    if (kPresetRows[i].width >= 1)
      wsprintfW(text, u"%s (%ix%i)", label.c_str(), kPresetRows[i].width, kPresetRows[i].height);
    else
      wsprintfW(text, u"%s", label.c_str());
    ov_add_combo_box_item(combo, text);
  }
}

int kWidthIds[2] = {kWidth, 0};
int kHeightIds[2] = {kHeight, 0};

// Width and height belong to the animation, while the remaining controls are left to
// ac_rt_quality_page, which works on the shared ray-trace record. That is why this procedure takes
// the size messages first and passes on what is left.
INT_PTR CALLBACK quality_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 1013)) return TRUE;
  _OV3_ANIMATION* a = g.current;
  if (message == WM_INITDIALOG) {
    // The quality page's own start re-texts the page and binds the quality controls.
    ac_rt_quality_page(page, message, wparam, lparam);
    fill_presets(page);
  }
  // Runs on WM_INITDIALOG too, after the quality page's start, so the size fields are filled last.
  // A size typed by hand moves the combo to the matching preset or to Custom.
  if (integer_msg_handler(page, message, wparam, lparam, kWidthIds, &a->width, 32, 10000) ||
      integer_msg_handler(page, message, wparam, lparam, kHeightIds, &a->height, 32, 10000)) {
    select_preset(page);
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    select_preset(page);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kPresets) {
    if (HIWORD(wparam) == CBN_SELCHANGE) {
      const int row = int(SendDlgItemMessageW(page, kPresets, CB_GETCURSEL, 0, 0));
      // Only rows 1 to 4 carry a size. The test leaves out Custom, the STOP row and the -1 that
      // the combo returns without a selection.
      if (row > 0 && row < int(std::size(kPresetRows)) - 1) {
        a->width = kPresetRows[row].width;
        a->height = kPresetRows[row].height;
        show_size(page);
      }
    }
    return TRUE;
  }
  return ac_rt_quality_page(page, message, wparam, lparam);
}

// ---- More settings page ----

int kLensIds[2] = {1300, 1301};
int kBrightnessIds[2] = {1225, 1478};
int kContrastIds[2] = {1226, 1479};
int kIndirectIds[2] = {1228, 1574};
int kAmbientIds[2] = {1227, 1480};

INT_PTR CALLBACK more_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 1011)) return TRUE;
  _OV3_ANIMATION* a = g.current;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, ov4::string_table());
    HWND tone = GetDlgItem(page, kToneCombo);
    for (int text : {7032, 7033}) ov_add_combo_box_item(tone, ac_text(text));
  }
  // The toggle handler works on bits of an unsigned value; projection is used through bit 1 alone,
  // so the same storage serves.
  auto* projection = reinterpret_cast<unsigned*>(&a->projection);
  // The chain ends at the first handler that returns nonzero. WM_INITDIALOG therefore reaches the
  // later controls and the tone combo below only as long as the earlier handlers return 0 for it.
  if (double_msg_handler_ex(page, message, wparam, lparam, kLensIds, &a->lens, 5, 1500, 1, 2) ||
      double_msg_handler_ex(page, message, wparam, lparam, kBrightnessIds, &a->brightness, -5, 5, 0.125, 3) ||
      double_msg_handler_ex(page, message, wparam, lparam, kContrastIds, &a->contrast, 0.001, 0.999, 0.05, 3) ||
      double_msg_handler_ex(page, message, wparam, lparam, kIndirectIds, &a->indirect, 0, 4, 0.05, 3) ||
      double_msg_handler_ex(page, message, wparam, lparam, kAmbientIds, &a->ambient, 0, 2, 0.1, 3) ||
      toggle_msg_handler(page, message, wparam, lparam, kNoCalibration, &a->output_flags, kAnimNoCalibration) ||
      toggle_msg_handler(page, message, wparam, lparam, kVertical, projection, 1))
    return TRUE;
  if (message == WM_INITDIALOG) {
    // Reduces the value to 0 or 1, the two rows of the combo, so that a stored value outside them
    // still selects a row.
    a->tone_operator = a->tone_operator == 1 ? 1 : 0;
    SendDlgItemMessageW(page, kToneCombo, CB_SETCURSEL, WPARAM(a->tone_operator), 0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kToneCombo) {
    a->tone_operator = SendDlgItemMessageW(page, kToneCombo, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    return TRUE;
  }
  return FALSE;
}

// ---- Segment dialog ----

_OV3_ANIMATION_SEGMENT* g_segment = nullptr;
int kEndLensIds[2] = {1300, 1301};
int kFramesIds[2] = {kFrames, 0};

INT_PTR CALLBACK segment_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_ANIMATION_SEGMENT* s = g_segment;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(dialog, ov4::string_table());
    SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, 63, 0);
  }
  // The frame limit of 100000 is the same one read_segment clamps to, so a length accepted here
  // survives a round trip through the drawing.
  if (float_msg_handler_ex(dialog, message, wparam, lparam, kEndLensIds, &s->end_lens, 5, 1500, 1, 2) ||
      string_msg_handler(dialog, message, wparam, lparam, kName, s->name, int(sizeof s->name)) ||
      integer_msg_handler(dialog, message, wparam, lparam, kFramesIds, &s->frames, 1, 100000))
    return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_HELP) {
    ov_help(1020);
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wparam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      // g.sheet is null when the segment is edited without the settings sheet, and then there is
      // no button to change.
      if (g.sheet) PropSheet_CancelToClose(g.sheet);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case 9:
      ov_help(1020);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int& ac_animation_frame_total() { return g.frame_total; }
_OV3_ANIMATION*& ac_current_animation() { return g.current; }

// The dialog edits the caller's segment in place. A copy taken beforehand is put back unless the
// dialog ends with 1, which covers Cancel as well as a dialog that could not be created.
int ac_edit_animation_segment(HWND parent, _OV3_ANIMATION_SEGMENT* segment) {
  if (!segment) return 0;
  const _OV3_ANIMATION_SEGMENT copy = *segment;
  // The dialog procedure finds its segment through g_segment, so the earlier value is restored
  // afterwards for an outer call.
  _OV3_ANIMATION_SEGMENT* before = g_segment;
  g_segment = segment;
  const INT_PTR r = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kSegmentDialog), parent, segment_proc, 0);
  g_segment = before;
  if (r == 1) return 1;
  *segment = copy;
  return 0;
}

// Links the new segment in first, then lets the user pick its path, because the pick finds its
// starting point by walking the chain up to this segment and may store the whole animation with
// it. A refused pick unlinks and frees it again.
int ac_add_animation_segment(HWND page, int kind, int from_curves, int insert_before) {
  _OV3_ANIMATION* a = g.current;
  if (!a) return 0;
  _OV3_ANIMATION_SEGMENT* s = ac_new_animation_segment(a, kind, from_curves);
  lstrcpynW(s->name, text_or(2320, u""), int(std::size(s->name)));
  // Linked in: before the remembered selection, or at the end.
  _OV3_ANIMATION_SEGMENT** link = &a->segments;
  if (insert_before) {
    // Stops at the chain's end as well as at the remembered row. With a selection of -1 the loop
    // does not run and the segment becomes the first.
    for (int i = 0; *link && i < g.selected; ++i) link = &(*link)->next;
  } else {
    while (*link) link = &(*link)->next;
  }
  s->next = *link;
  *link = s;
  _OV3_ANIMATION_SEGMENT* previous = nullptr;
  for (_OV3_ANIMATION_SEGMENT* p = a->segments; p != s; p = p->next) previous = p;
  // The lens starts out constant over the new segment: after one that ends at 50 it runs from 50
  // to 50, and as the first segment it uses the animation's own lens.
  s->start_lens = s->end_lens = previous ? previous->end_lens : float(a->lens);

  // Picking happens in the CAD window, so that must be enabled and in front, with the sheet and
  // the control window out of the way until the request returns.
  HWND main = ov4::cad_main_window();
  HWND control = ov4::control_window_handle();
  HWND sheet = page ? GetParent(page) : nullptr;
  if (main) {
    EnableWindow(main, TRUE);
    SetForegroundWindow(main);
  }
  if (sheet) ShowWindow(sheet, SW_HIDE);
  if (control) ShowWindow(control, SW_HIDE);
  const int picked = ac_host_request(from_curves ? 906 : 901, s);
  if (control) ShowWindow(control, SW_SHOW);
  if (sheet) ShowWindow(sheet, SW_SHOW);
  // Cancelling this dialog undoes only its own edits; the picked segment stays with its defaults,
  // and the result is still 1.
  if (picked) {
    ac_edit_animation_segment(page, s);
    return 1;
  }
  link = &a->segments;
  while (*link && *link != s) link = &(*link)->next;
  if (*link) *link = s->next;
  ac_free_animation_segment(s);
  return 0;
}

int ac_edit_animation_settings(HWND parent, _OV3_ANIMATION* animation) {
  if (!animation) return 0;
  g.current = animation;
  g.selected = -1;
  ac_rt_settings_record& s = ac_rt_settings;
  // The quality page edits this shared record, so it is cleared of earlier values and filled from
  // the animation before the sheet opens.
  s = ac_rt_settings_record{};
  s.width = animation->width;
  s.height = animation->height;
  s.flags = animation->rt_flags;
  s.quality = animation->quality;
  s.reflections = animation->reflections;
  s.refractions = animation->refractions;
  s.jitter = float(animation->jitter);
  s.focal_distance = animation->focal_distance;
  s.f_stop = float(animation->f_stop);
  s.projection = animation->projection ? 3 : 2;
  s.view = nullptr;
  // The page descriptions hold the address of this variable, so it is static and set before they
  // are built.
  static HINSTANCE resources;
  resources = ov4::resource_module();
  const _OV3_PROP_PAGE pages[3] = {
      {u"^^2227Main", main_page, &resources, 1570, 0},
      {u"^^2230Raytrace Quality", quality_page, &resources, 1571, 0},
      {u"^^2208More Settings", more_page, &resources, 186, 0},
  };
  const INT_PTR result = ov_PropertySheetEx(pages, 3, parent, ac_text(2200),
                                            PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP, 0, ov4::string_table());
  // Cleared so that a later segment dialog does not send messages to a window that is gone.
  g.sheet = nullptr;
  // Only a positive result copies the ray-trace values back and stores them. Size and tone choices
  // were written to the animation directly, so they stay changed in memory either way.
  if (result > 0) {
    animation->rt_flags = s.flags;
    animation->quality = s.quality;
    animation->reflections = s.reflections;
    animation->refractions = s.refractions;
    animation->jitter = s.jitter;
    animation->focal_distance = s.focal_distance;
    animation->f_stop = s.f_stop;
    store_animation();
  }
  // Returned after Cancel as well; 0 only says that no animation was given.
  return 1;
}

// The table has no count: callers read until the STOP row.
const ac_size_row* ac_movie_size_presets(void) { return kPresetRows; }

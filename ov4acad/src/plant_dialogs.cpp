// The plant dialogs. The instance dialog edits one process-wide working copy of a plant record; the
// manager lists the drawing's plants (request 705) and makes, edits, selects, switches, tags and
// deletes them, every change going to the CAD thread as a host request; the group dialog fills the
// group edit record of request 706.
#include "ov4acad/plant_dialogs.h"

#include "host_parts.h"
#include "list_rows.h"
#include "render_windows.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/plant_editor.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_files.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/kernel.h>
#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Season numbers run from 0 to 6; the display texts are consecutive, so season 3 is shown with
// text 3106. Adding a season needs both the count and an unbroken run of texts.
constexpr int kSeasons = 7;
constexpr int kFirstSeasonText = 3103;
constexpr int kGroundcoverDefinition = 0x4;
constexpr int kOtherKindDefinition = 0x2;

// The working copy and what the instance dialog keeps beside it.
ac_plant_instance g_work{};
// What the dialog needs beside the plant record. It outlives each dialog: take_definition fills
// the sizes, ac_plant_dialog sets step and is_new, and ac_edit_plant_instance sets instance_edit
// around its call, so a value left behind would carry over to the next plant.
struct Definition {
  double radius[2] = {0, 0};  // smallest, largest; core units
  // Height is diameter * 0.5 * ratio: a diameter of 2 with a ratio of 3 gives a height of 3.
  double ratio = 0;           // height to radius
  int flags = 0;
  double height = 0;          // core units
  double step = 0.01;         // of the diameter
  int is_new = 0;
  int instance_edit = 0;
} g_def;

// Reset by each ac_plant_group_dialog call and read by request 706 after OK. Its list pointer is
// borrowed from the caller, who still frees the list.
ac_plant_group_edit g_group{};

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }
// No document, or a scale of zero, falls back to 1.0, so the sizes are then shown unscaled.
double inverse_scale() {
  const _OV3_DOCUMENT* d = doc();
  return d && d->inverse_scale != 0.0 ? d->inverse_scale : 1.0;
}
bool imperial() {
  const _OV3_DOCUMENT* d = doc();
  return d && (d->units == 3 || d->units == 4);
}

using ov_items::show;
using ov_items::enable;
void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void begin_dialog(HWND dialog) {
  ov_center_window(dialog);
  ov_init_window_text(dialog, ov4::string_table());
}

// "library\\name", as the dialogs show a plant definition.
void show_definition(HWND dialog, const WCHAR* name, const WCHAR* library) {
  WCHAR text[1024];
  u16snprintf(text, 1024, u"%s\\\\%s", library, name);
  SetDlgItemTextW(dialog, 1441, text);
}

// The season is clamped, so a stored 9 selects entry 6 and a negative one entry 0. Selecting by
// message sends no CBN_SELCHANGE, so filling the box does not write to the plant or the document.
void fill_seasons(HWND combo, int season) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kSeasons; ++i)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(kFirstSeasonText + i)));
  SendMessageW(combo, CB_SETCURSEL, WPARAM(std::clamp(season, 0, kSeasons - 1)), 0);
}

// The library browser on copies of a definition's name and library: true after OK with a plant
// chosen, the copies then holding it.
bool browse(HWND parent, WCHAR (&name)[512], WCHAR (&library)[260], const WCHAR* from_name, const WCHAR* from_library) {
  lstrcpynW(name, from_name, 512);
  lstrcpynW(library, from_library, 256);
  // OK with an empty name counts as no choice. The caller's own record has not been touched at
  // this point, since the browser worked on the copies.
  return ov_plant_library(name, library, parent) != 0 && name[0];
}

// Requests in which the user works in the drawing: the dialog (and its parent, when given) out of the
// way and the control window usable meanwhile.
int drawing_request(int code, void* arg, HWND dialog, HWND parent = nullptr) {
  const auto& parts = ov4::host_parts();
  ShowWindow(dialog, SW_HIDE);
  if (parent) ShowWindow(parent, SW_HIDE);
  if (parts.enable_control_window) parts.enable_control_window(TRUE);
  const int r = ac_host_request(code, arg);
  if (parent) ShowWindow(parent, SW_SHOW);
  ShowWindow(dialog, SW_SHOW);
  if (parts.enable_control_window) parts.enable_control_window(FALSE);
  return r;
}

// Requests that store plants: the wait cursor while they are polled.
int storing_request(int code, void* arg) {
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const int r = ac_host_request(code, arg);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return r;
}

// ---- The plant instance dialog ------------------------------------------------------------------

// A definition's sizes taken for the working copy: its radius kept in the definition's range and
// the height made from it.
void take_definition(const double radii[2], double ratio, int flags) {
  g_def.radius[0] = radii[0];
  g_def.radius[1] = radii[1];
  g_def.ratio = ratio;
  g_def.flags = flags;
  // The upper bound is the larger radius, because std::clamp is undefined when its limits are
  // reversed. With radii 0.5 and 2 and a diameter of 0.3, the radius 0.15 is raised to 0.5, so the
  // diameter becomes 1.0 and, at a ratio of 3, the height 1.5.
  const double r = std::clamp(g_work.diameter * 0.5, radii[0], std::max(radii[0], radii[1]));
  g_work.diameter = 2.0 * r;
  g_def.height = g_work.diameter * 0.5 * ratio;
}

// The height's and the diameter's controls shown again from the working copy (wide limits: only
// the text changes).
void show_height(HWND dialog) {
  // The handler is sent a WM_INITDIALOG of our own, so it writes the value into the field as it
  // does when the dialog opens.
  scalar_msg_handler_ex(dialog, WM_INITDIALOG, 0, 0, 1230, &g_def.height, inverse_scale(), -1e15, 1e12);
}
void show_diameter(HWND dialog) {
  scalar_msg_handler_ex(dialog, WM_INITDIALOG, 0, 0, 1466, &g_work.diameter, inverse_scale(), -1e15, 1e12);
}

// The two level flags stand for three choices: neither flag set means the middle radio, 1192. Low
// is tested first, in the same order as the manager's level column.
void set_lod_radios(HWND dialog, int flags) {
  const int on = (flags & AC_PLANT_LOD_LOW) ? 1193 : (flags & AC_PLANT_LOD_HIGH) ? 1191 : 1192;
  for (int id : {1191, 1192, 1193}) check(dialog, id, id == on);
}

// Runs before the field handlers see WM_INITDIALOG. The check boxes must be set from the flags
// here, because later clicks only flip the bits.
void init_instance(HWND dialog) {
  begin_dialog(dialog);
  show_definition(dialog, g_work.plant_name, g_work.library);
  HWND combo = GetDlgItem(dialog, 1433);
  fill_seasons(combo, g_work.season);
  show(dialog, 1433, g_work.flags & AC_PLANT_OWN_SEASON);
  check(dialog, 1440, g_work.flags & AC_PLANT_OWN_SEASON);
  check(dialog, 1151, !(g_work.flags & AC_PLANT_OFF));
  set_lod_radios(dialog, g_work.flags);
  // The name field holds 255 characters and its end.
  SendDlgItemMessageW(dialog, 1018, EM_LIMITTEXT, 255, 0);
  // A groundcover has an area instead of a size of its own, so the size and prune controls are
  // hidden.
  if (g_def.flags & kGroundcoverDefinition) {
    for (int id : {1461, 1460, 1459, 1462, 1466, 1443, 1463, 1230}) show(dialog, id, false);
    // The button for pointing at the area again appears only for an existing plant edited through
    // the manager or a selection. It stays hidden for a new plant and for ac_edit_plant_instance.
    if (!g_def.is_new && !g_def.instance_edit) show(dialog, 1464, true);
  } else if (g_def.flags & kOtherKindDefinition) {
    SetDlgItemTextW(dialog, 1463, ac_text(3044));
  }
  // A new plant's definition was picked in the library just before this dialog opened.
  if (g_def.is_new) enable(dialog, 1264, false);
}

// Another definition chosen with the browser.
void change_definition(HWND dialog) {
  WCHAR name[512], library[260];
  if (!browse(dialog, name, library, g_work.plant_name, g_work.library)) return;
  double radii[2] = {0, 0}, ratio = 0;
  int flags = 0;
  if (!ov_get_plant_info(name, library, radii, &ratio, &flags)) return;
  const bool cover = flags & kGroundcoverDefinition;
  // A plant cannot change between groundcover and other kinds here: the new definition's kind must
  // match the flag the instance already carries.
  if (cover != bool(g_work.flags & AC_PLANT_GROUNDCOVER)) {
    MessageBoxW(dialog, ac_text(cover ? 3045 : 3047), ac_text(3046), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The old diameter is kept if the new definition allows it and is otherwise moved to the nearest
  // limit. Both fields are then shown again, since the ratio may differ even when the diameter
  // does not.
  take_definition(radii, ratio, flags);
  show_diameter(dialog);
  show_height(dialog);
  lstrcpynW(g_work.plant_name, name, 512);
  lstrcpynW(g_work.library, library, 260);
  show_definition(dialog, g_work.plant_name, g_work.library);
  g_work.regenerate = 1;
}

// The groundcover's area pointed at again in the drawing.
void groundcover_area(HWND dialog) {
  HWND parent = GetParent(dialog);
  ShowWindow(dialog, SW_HIDE);
  if (parent) ShowWindow(parent, SW_HIDE);
  const auto& parts = ov4::host_parts();
  if (parts.enable_control_window) parts.enable_control_window(TRUE);
  ac_host_request(707, &g_work);
  if (parent) ShowWindow(parent, SW_SHOW);
  ShowWindow(dialog, SW_SHOW);
  if (parts.enable_control_window) parts.enable_control_window(FALSE);
}

// Each message is offered to the field handlers in turn and the first to take it ends the call.
// WM_INITDIALOG has to pass through all of them so that each fills its own controls, which is why
// TRUE is returned for it only after the last one.
INT_PTR CALLBACK instance_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_INITDIALOG) init_instance(dialog);
  // The scale and limits are worked out afresh for each message, because choosing another
  // definition changes the radii while the dialog is open.
  const double inv = inverse_scale();
  const double low = std::min(g_def.radius[0], g_def.radius[1]), high = std::max(g_def.radius[0], g_def.radius[1]);
  int prune_ids[2] = {1460, 1459};
  if (float_msg_handler_ex(dialog, message, wp, lp, prune_ids, &g_work.prune, 0.0, 0.9, 0.01, 2)) {
    g_work.regenerate = 1;
    return TRUE;
  }
  int density_ids[2] = {1465, 1467};
  if (float_msg_handler_ex(dialog, message, wp, lp, density_ids, &g_work.foliage_density, 0.0, 1.0, 0.01, 2))
    return TRUE;
  if (string_msg_handler(dialog, message, wp, lp, 1018, g_work.instance_name, int(sizeof g_work.instance_name)))
    return TRUE;
  // The height's limits are the radius limits times the ratio: radii 0.5 to 2 with a ratio of 3
  // allow heights from 1.5 to 6.
  if (scalar_msg_handler_ex(dialog, message, wp, lp, 1230, &g_def.height, inv, low * g_def.ratio, high * g_def.ratio)) {
    // The inverse of the height formula: height 3 at ratio 3 gives diameter 2. With a ratio of
    // zero the diameter is left alone instead of dividing by zero.
    if (g_def.ratio != 0.0) g_work.diameter = g_def.height / (g_def.ratio * 0.5);
    show_diameter(dialog);
    g_work.regenerate = 1;
    return TRUE;
  }
  int diameter_ids[2] = {1466, 1443};
  // The same limits seen from the other side, as diameters. Height and diameter each update the
  // other, so a change to the formula must be made in both branches.
  if (scalar_updown_msg_handler_ex(dialog, message, wp, lp, diameter_ids, &g_work.diameter, inv, 2 * low, 2 * high,
                                   g_def.step)) {
    g_def.height = g_work.diameter * 0.5 * g_def.ratio;
    show_height(dialog);
    g_work.regenerate = 1;
    return TRUE;
  }
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wp);
  // The season box is handled before the BN_CLICKED test below, which would turn its selection
  // notice away.
  if (id == 1433) {
    if (HIWORD(wp) == CBN_SELCHANGE) {
      const LRESULT sel = SendDlgItemMessageW(dialog, 1433, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL gives -1 when nothing is selected; the season then stays as it was.
      if (sel >= 0) g_work.season = int32_t(sel);
    }
    return TRUE;
  }
  if (HIWORD(wp) != BN_CLICKED) return FALSE;
  switch (id) {
    // The bit is flipped, not read from the box, so the two agree only because init_instance
    // started them from the same value.
    case 1151: g_work.flags ^= AC_PLANT_OFF; return TRUE;
    case 1440:
      g_work.flags ^= AC_PLANT_OWN_SEASON;
      show(dialog, 1433, g_work.flags & AC_PLANT_OWN_SEASON);
      g_work.regenerate = 1;
      return TRUE;
    // Setting one level clears the other, so at most one of the two flags is set after a click.
    case 1193: g_work.flags = (g_work.flags | AC_PLANT_LOD_LOW) & ~AC_PLANT_LOD_HIGH; return TRUE;
    case 1191: g_work.flags = (g_work.flags | AC_PLANT_LOD_HIGH) & ~AC_PLANT_LOD_LOW; return TRUE;
    case 1192: g_work.flags &= ~(AC_PLANT_LOD_LOW | AC_PLANT_LOD_HIGH); return TRUE;
    case 1264: change_definition(dialog); return TRUE;
    case 1464: groundcover_area(dialog); return TRUE;
    case 9: ov_help(610); return TRUE;
    // The edits have gone into g_work as they were made and Cancel does not undo them, so a caller
    // must look at the result before it uses the working copy.
    case IDOK: case IDCANCEL: EndDialog(dialog, id); return TRUE;
    default: return FALSE;
  }
}

// ---- The group dialog ---------------------------------------------------------------------------

constexpr int kScaleSteps = 10;  // track bar positions per unit of the scale factor

// Writes the text and the slider from the same factor. A typed 0.75 stays 0.75 in the record and
// the text, while the slider goes to the nearest step, 8. TBM_SETPOS sends no scroll message, so
// that rounding does not come back into the factor.
void show_scale(HWND dialog) {
  WCHAR text[32];
  u16snprintf(text, 32, u"%.2f", double(g_group.size_factor));
  SetDlgItemTextW(dialog, 1443, text);
  SendDlgItemMessageW(dialog, 1466, TBM_SETPOS, TRUE, LPARAM(std::lround(g_group.size_factor * kScaleSteps)));
}

// Each bit of the group flags switches one part of the edit on: 0x4 the definition, 0x1 the level
// of detail, 0x2 pruning. A part whose bit is clear keeps its controls disabled.
void enable_group_parts(HWND dialog) {
  const int f = g_group.flags;
  for (int id : {1441, 1264}) enable(dialog, id, f & 0x4);
  for (int id : {1191, 1192, 1193}) enable(dialog, id, f & 0x1);
  for (int id : {1460, 1459, 1461}) enable(dialog, id, f & 0x2);
}

INT_PTR CALLBACK group_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_INITDIALOG) {
    begin_dialog(dialog);
    // Positions 1 to 20 stand for factors 0.1 to 2.0, the same limits the typed value is held to.
    SendDlgItemMessageW(dialog, 1466, TBM_SETRANGE, TRUE, MAKELPARAM(1, 2 * kScaleSteps));
    show_scale(dialog);
    // With nothing but groundcovers in the list there is no size to scale and nothing to prune.
    // The prune switch 1467 is disabled too, so its bit cannot be turned on.
    if (!(g_group.kinds & 0x1))
      for (int id : {1467, 1473, 1466, 1443, 1462}) enable(dialog, id, false);
    // The middle level goes with lod_choice 0, the value that clicking this radio stores.
    check(dialog, 1192, true);
    enable_group_parts(dialog);
  }
  int prune_ids[2] = {1460, 1459};
  if (float_msg_handler_ex(dialog, message, wp, lp, prune_ids, &g_group.prune, 0.0, 0.9, 0.01, 2)) return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  // Scroll messages carry the sending control's window in lp, which tells the scale slider from
  // other scrolling controls.
  if (message == WM_HSCROLL && reinterpret_cast<HWND>(lp) == GetDlgItem(dialog, 1466)) {
    const LRESULT pos = SendDlgItemMessageW(dialog, 1466, TBM_GETPOS, 0, 0);
    g_group.size_factor = std::clamp(float(pos) / kScaleSteps, 0.1f, 2.0f);
    show_scale(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wp);
  switch (id) {
    case 1443:
      // The text is read only when the field loses the focus, so a half-typed number is not
      // clamped under the user's hands. A typed 5 becomes 2.0, and text that converts to 0 becomes
      // 0.1.
      if (HIWORD(wp) == EN_KILLFOCUS) {
        WCHAR text[64] = u"";
        GetDlgItemTextW(dialog, 1443, text, 64);
        g_group.size_factor = float(std::clamp(u16tod(text, nullptr), 0.1, 2.0));
        show_scale(dialog);
      }
      return TRUE;
    default: break;
  }
  if (HIWORD(wp) != BN_CLICKED) return FALSE;
  switch (id) {
    case 1472: g_group.flags ^= 0x4; enable_group_parts(dialog); return TRUE;
    case 1468: g_group.flags ^= 0x1; enable_group_parts(dialog); return TRUE;
    case 1467: g_group.flags ^= 0x2; enable_group_parts(dialog); return TRUE;
    case 1192: g_group.lod_choice = 0; return TRUE;
    case 1193: g_group.lod_choice = 1; return TRUE;
    case 1191: g_group.lod_choice = 2; return TRUE;
    case 1264: {
      WCHAR name[512], library[260];
      if (browse(dialog, name, library, g_group.plant_name, g_group.library)) {
        lstrcpynW(g_group.plant_name, name, 512);
        lstrcpynW(g_group.library, library, 260);
        show_definition(dialog, name, library);
      }
      return TRUE;
    }
    case 9: ov_help(615); return TRUE;
    case IDOK: case IDCANCEL: EndDialog(dialog, id); return TRUE;
    default: return FALSE;
  }
}

// ---- The plant manager --------------------------------------------------------------------------

struct Manager {
  ac_plant_instance* plants = nullptr;  // the list of request 705 the rows point into
  // How many rows are selected, kept by counting the list's selection notices.
  int selected = 0;
  // Lets ac_plants_dialog flag the document once on closing, however often the season was changed.
  bool season_changed = false;
};
Manager* g_manager = nullptr;

HWND list_of(HWND dialog) { return GetDlgItem(dialog, 1434); }

void add_column(HWND list, int index, int width, int text) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  c.cx = width;
  c.pszText = const_cast<WCHAR*>(ac_text(text));
  c.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(index), reinterpret_cast<LPARAM>(&c));
}

void enable_selection_commands(HWND dialog) {
  for (int id : {1147, 1149, 1150, 1151, 1177}) enable(dialog, id, g_manager->selected > 0);
}

// Reads the drawing's plants again and rebuilds the rows. Every pointer into the old list is dead
// afterwards, including those from selected_plants, so callers do this last.
void fill(HWND dialog) {
  HWND list = list_of(dialog);
  // The rows go before the list is freed, because each row's item data points to a record in it.
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (int id : {1147, 1149, 1150, 1151}) enable(dialog, id, false);
  ac_free_plant_list(g_manager->plants);
  g_manager->plants = nullptr;
  // The host writes the address of the first record here. It starts at 0, so a request that writes
  // nothing gives an empty list.
  intptr_t head = 0;
  ac_host_request(705, &head);
  g_manager->plants = reinterpret_cast<ac_plant_instance*>(head);
  for (ac_plant_instance* p = g_manager->plants; p; p = p->next) {
    const int at =
        ov4::list_append_row(list, p->instance_name[0] ? p->instance_name : ac_text(3084), reinterpret_cast<LPARAM>(p));
    WCHAR definition[1024];
    u16snprintf(definition, 1024, u"%s\\\\%s", p->library, p->plant_name);
    ov4::list_set_cell(list, at, 1, definition);
    ov4::list_set_cell(list, at, 2, ac_text(p->flags & AC_PLANT_OFF ? 3085 : 3086));
    ov4::list_set_cell(list, at, 3, ac_text(p->flags & AC_PLANT_LOD_LOW ? 3087 : p->flags & AC_PLANT_LOD_HIGH ? 3089 : 3088));
  }
  enable(dialog, 1148, g_manager->plants != nullptr);
  // The new rows start unselected, so the count restarts here whatever notices the rebuilding
  // caused.
  g_manager->selected = 0;
  enable_selection_commands(dialog);
}

// The pointers belong to the manager's list: they must not be freed and are good only until the
// next fill.
std::vector<ac_plant_instance*> selected_plants(HWND dialog) {
  std::vector<ac_plant_instance*> out;
  HWND list = list_of(dialog);
  // Starting from -1 searches from the first row, and -1 comes back after the last match: with
  // rows 1 and 3 selected, i becomes 1, 3 and then -1.
  for (int i = -1; (i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0;)
    if (auto* p = reinterpret_cast<ac_plant_instance*>(ov_listview_get_item_data(list, i))) out.push_back(p);
  return out;
}

// The plant instance dialog on one plant's copy, stored with request 703 after OK.
bool edit_one(HWND dialog, const ac_plant_instance& plant) {
  // Editing a copy leaves the listed record untouched on Cancel. The copy is cut from its list,
  // and regenerate starts at 0 so that only a change made in the dialog can set it.
  g_work = plant;
  g_work.next = nullptr;
  g_work.regenerate = 0;
  if (ac_plant_dialog(dialog, 0) != 1) return false;
  return storing_request(703, &g_work) != 0;
}

// The group dialog on a list, its edit applied with request 706 after OK.
bool edit_group(HWND dialog, ac_plant_instance* list) {
  if (ac_plant_group_dialog(dialog, list) != 1) return false;
  storing_request(706, &g_group);
  return true;
}

// Copies made with the core allocator, newest first, so that the list frees as any other.
ac_plant_instance* copy_list(const std::vector<ac_plant_instance*>& plants) {
  ac_plant_instance* head = nullptr;
  for (const ac_plant_instance* p : plants) {
    auto* c = static_cast<ac_plant_instance*>(ov_malloc(sizeof(ac_plant_instance)));
    if (!c) break;
    *c = *p;
    // Each copy goes in front of the previous ones, so plants A, B, C come out as C, B, A.
    c->next = head;
    head = c;
  }
  return head;
}

// A fresh working copy for the definition just chosen.
void start_new_plant() {
  g_work.seed = int32_t(GetTickCount());
  g_work.diameter = 0.3;
  g_work.season = 3;
}

void new_plant(HWND dialog) {
  // Cleared first, because the browser writes the name and library straight into the record and
  // the other fields must not keep the last plant's values.
  g_work = ac_plant_instance{};
  if (!ov_plant_library(g_work.plant_name, g_work.library, dialog) || !g_work.plant_name[0]) return;
  lstrcpynW(g_work.instance_name, ac_text(3084), 256);
  start_new_plant();
  g_work.foliage_density = 1.0f;
  g_work.scale_value = 1.0f;
  if (ac_plant_dialog(dialog, 1) != 1) return;
  // The plant is placed only after the dialog was accepted, with the windows out of the way. The
  // list is read again only if the request reports success.
  if (drawing_request(700, &g_work, dialog)) fill(dialog);
}

void edit_selected(HWND dialog) {
  const std::vector<ac_plant_instance*> plants = selected_plants(dialog);
  if (plants.empty()) return;
  if (plants.size() == 1) {
    if (edit_one(dialog, *plants[0])) fill(dialog);
    return;
  }
  // The group needs a list of just the selected plants, while the records' own next links run
  // through the whole drawing. Hence the copies, freed here once the edit is done.
  ac_plant_instance* copies = copy_list(plants);
  const bool edited = edit_group(dialog, copies);
  ac_free_plant_list(copies);
  if (edited) fill(dialog);
}

// Unlike drawing_request, this hides the control window during the selection. The list that
// request 702 returns belongs to this function, which frees it after either dialog.
void select_in_drawing(HWND dialog) {
  HWND control = ov4::host_parts().control_window ? ov4::host_parts().control_window() : nullptr;
  ShowWindow(dialog, SW_HIDE);
  if (control) ShowWindow(control, SW_HIDE);
  intptr_t head = 0;
  ac_host_request(702, &head);
  if (control) ShowWindow(control, SW_SHOW);
  ShowWindow(dialog, SW_SHOW);
  auto* plants = reinterpret_cast<ac_plant_instance*>(head);
  bool edited = false;
  // Two or more plants get the group dialog, exactly one gets the full instance dialog, and an
  // empty selection changes nothing.
  if (plants && plants->next) edited = edit_group(dialog, plants);
  else if (plants) edited = edit_one(dialog, *plants);
  ac_free_plant_list(plants);
  if (edited) fill(dialog);
}

void delete_selected(HWND dialog) {
  const std::vector<ac_plant_instance*> plants = selected_plants(dialog);
  if (plants.empty()) return;
  if (MessageBoxW(dialog, ac_text(plants.size() == 1 ? 3121 : 3120), ac_text(3122), MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return;
  // One request per plant, each identified by its entity name. The list is refilled only after the
  // loop, since fill frees the records the loop is reading.
  for (ac_plant_instance* p : plants) ac_host_request(7, p->ename);
  fill(dialog);
}

void switch_selected(HWND dialog, bool on) {
  for (ac_plant_instance* p : selected_plants(dialog)) {
    // Switching alters only a flag, so the stored plant is not marked for regeneration.
    p->regenerate = 0;
    if (on) p->flags &= ~AC_PLANT_OFF;
    else p->flags |= AC_PLANT_OFF;
    storing_request(703, p);
  }
  fill(dialog);
}

void tag_block(HWND dialog) {
  // Cleared before request 701, which works on this record for the block picked; start_new_plant
  // comes later so that its values stand.
  g_work = ac_plant_instance{};
  if (!drawing_request(701, &g_work, dialog)) return;
  WCHAR name[512], library[260];
  if (!browse(dialog, name, library, u"", u"")) return;
  lstrcpynW(g_work.plant_name, name, 512);
  lstrcpynW(g_work.library, library, 260);
  double radii[2] = {0, 0}, ratio = 0;
  int flags = 0;
  if (!ov_get_plant_info(name, library, radii, &ratio, &flags)) return;
  start_new_plant();
  g_work.flags |= AC_PLANT_TAGGED_BLOCK;
  if (flags & kGroundcoverDefinition) {
    g_work.flags |= AC_PLANT_GROUNDCOVER;
    // The area is pointed at before the dialog opens, as the dialog does not offer that button for
    // a new plant.
    if (!drawing_request(707, &g_work, dialog)) return;
  }
  // Stored with request 703, as an edited plant is, because the block is already in the drawing
  // and needs no placing.
  if (ac_plant_dialog(dialog, 1) == 1) storing_request(703, &g_work);
}

void untag_block(HWND dialog) {
  g_work = ac_plant_instance{};
  if (!drawing_request(701, &g_work, dialog)) return;
  // The flag turns the storing request into a removal of the tag; no definition or dialog is
  // needed.
  g_work.flags |= AC_PLANT_UNTAG;
  storing_request(703, &g_work);
}

void init_manager(HWND dialog) {
  begin_dialog(dialog);
  HWND list = list_of(dialog);
  // Keeps the selected rows marked when the focus moves to a button, so the user can still see
  // what a command will act on.
  SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_SHOWSELALWAYS);
  const int widths[4] = {100, 310, 35, 40};
  for (int i = 0; i < 4; ++i) add_column(list, i, widths[i], 3080 + i);
  fill(dialog);
  const _OV3_DOCUMENT* d = doc();
  fill_seasons(GetDlgItem(dialog, 1435), d ? d->season : 3);
}

INT_PTR CALLBACK manager_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: init_manager(dialog); return TRUE;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (!hdr || hdr->idFrom != 1434 || hdr->code != UINT(LVN_ITEMCHANGED)) return FALSE;
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lp);
      // The list also reports focus and other state changes. Only a flip of the selected bit may
      // pass, or the count would drift and the commands would be enabled wrongly.
      if (!(nm->uChanged & LVIF_STATE) || !((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED)) return FALSE;
      g_manager->selected += (nm->uNewState & LVIS_SELECTED) ? 1 : -1;
      enable_selection_commands(dialog);
      return TRUE;
    }
    case WM_COMMAND: break;
    default: return FALSE;
  }
  const int id = LOWORD(wp);
  switch (id) {
    case 1435:
      if (HIWORD(wp) == CBN_SELCHANGE) {
        const LRESULT sel = SendDlgItemMessageW(dialog, 1435, CB_GETCURSEL, 0, 0);
        if (_OV3_DOCUMENT* d = doc(); d && sel >= 0) {
          // Written to the document at once, so closing with Cancel does not restore the old
          // season.
          d->season = int(sel);
          g_manager->season_changed = true;
        }
      }
      return TRUE;
    default: break;
  }
  if (HIWORD(wp) != BN_CLICKED) return FALSE;
  switch (id) {
    case 1176: new_plant(dialog); return TRUE;
    case 1147: edit_selected(dialog); return TRUE;
    case 1148: select_in_drawing(dialog); return TRUE;
    case 1149: delete_selected(dialog); return TRUE;
    case 1150: switch_selected(dialog, true); return TRUE;
    case 1151: switch_selected(dialog, false); return TRUE;
    case 1153: tag_block(dialog); return TRUE;
    case 1154: untag_block(dialog); return TRUE;
    case 118:
      if (ac_open_plants_file(dialog)) fill(dialog);
      return TRUE;
    case 119: ac_save_plants_file(dialog); return TRUE;
    case 9: ov_help(601); return TRUE;
    case IDOK: case IDCANCEL: EndDialog(dialog, id); return TRUE;
    default: return FALSE;
  }
}

// Dialog 7 of the dialog loop is the plant manager; other numbers go on to the entry found.

}  // namespace

// Both records last as long as the process, but the next plant or group dialog overwrites what
// they hold.
ac_plant_instance* ac_plant_working_copy(void) { return &g_work; }
ac_plant_group_edit* ac_plant_group_record(void) { return &g_group; }

// Looks up the definition named in the working copy. On failure it returns 0 with both the working
// copy and the stored sizes unchanged.
int ac_refresh_plant_info(void) {
  double radii[2] = {0, 0}, ratio = 0;
  int flags = 0;
  if (!ov_get_plant_info(g_work.plant_name, g_work.library, radii, &ratio, &flags)) return 0;
  take_definition(radii, ratio, flags);
  return 1;
}

// The caller fills g_work first. A definition that cannot be read gives 0 without showing a
// dialog, the same result as Cancel.
int ac_plant_dialog(HWND parent, int is_new) {
  // The diameter step in core units, slightly larger for imperial drawings.
  g_def.step = imperial() ? 0.0127 : 0.01;
  if (!ac_refresh_plant_info()) return 0;
  if (is_new) {
    // The two radii added make the mean diameter; a new plant gets 80 percent of it, but at most
    // 0.3. Radii 0.05 and 0.15 give 0.16, and at a ratio of 3 a height of 0.24.
    g_work.diameter = std::min(0.8 * (g_def.radius[0] + g_def.radius[1]), 0.3);
    g_def.height = g_work.diameter * 0.5 * g_def.ratio;
  }
  // Must be set before the dialog is created, because its WM_INITDIALOG already reads it.
  g_def.is_new = is_new;
  const INT_PTR r = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(181), parent, instance_proc, 0);
  return r == IDOK ? 1 : 0;
}

// One plant that is not a groundcover is enough to enable the size controls. The list is borrowed
// and must outlast request 706, which reads it through the group record.
int ac_plant_group_dialog(HWND parent, ac_plant_instance* list) {
  g_group = ac_plant_group_edit{};
  g_group.size_factor = 1.0f;
  g_group.list = list;
  for (const ac_plant_instance* p = list; p; p = p->next)
    if (!(p->flags & AC_PLANT_GROUNDCOVER)) g_group.kinds |= 0x1;
  const INT_PTR r = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(1569), parent, group_proc, 0);
  return r == IDOK ? 1 : 0;
}

int ac_plants_dialog(HWND parent) {
  Manager manager;
  // The previous manager is put back at the end, so a manager opened while another is open does
  // not leave g_manager pointing at a dead stack object.
  Manager* outer = g_manager;
  g_manager = &manager;
  const INT_PTR r = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(324), parent, manager_proc, 0);
  // Freed only now that the dialog and its rows, which pointed into the list, are gone.
  ac_free_plant_list(manager.plants);
  g_manager = outer;
  if (manager.season_changed)
    if (_OV3_DOCUMENT* d = doc()) ov_document_set_flags(d, 0x4, true);
  return int(r);
}

int ac_edit_plant_instance(HWND parent, ac_plant_instance* plant, _OV3_DOCUMENT* document) {
  // Made the main document first, since the dialog takes its units and scale from the current one.
  acad_set_ac_main_doc(document);
  g_work = *plant;
  g_work.regenerate = 0;
  g_def.instance_edit = 1;
  const int r = ac_plant_dialog(parent, 0);
  // Cleared again because g_def persists; otherwise the manager's next groundcover edit would lack
  // its area button.
  g_def.instance_edit = 0;
  *plant = g_work;
  return r;
}

void ov4::install_plant_dialogs(HostParts& parts) {
  enter_loop_dialog(parts, 7, ac_plants_dialog);
}

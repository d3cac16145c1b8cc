// The walkabout dialog: places the preview camera (render view 0 of the current document) beside the
// control window. Three pages in a tab control: Main (eye, target, lens, display kind, a pick in the
// drawing), Motion (the navigation buttons held down and their steps) and Advanced (the preview's
// background, near clipping and the drawing's clipping planes). Every change wakes a worker thread
// that redraws the preview, so the user sees the camera move while the dialog is open; Cancel puts
// the camera and the steps back.
#include "ov4acad/walkabout.h"

#include "control_menus.h"
#include "control_window.h"
#include "host_parts.h"
#include "render_windows.h"
#include "view_setup.h"

#include "ov3/colour_controls.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/host_callbacks.h"
#include "ov3/memory.h"
#include "ov3/render_view.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/clip_planes.h"
#include "ov4acad/reactors.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Lets the user steer render view 0 live, with every page writing straight into the document and
// then calling regenerate. That only signals an event; a worker thread does the drawing, so the
// controls stay responsive. The state shared by the pages, the dialog procedure and the worker is
// the one object g, which serves a single dialog at a time and whose doc must be set before any
// page runs. ac_walkabout_dialog saves the camera and steps first, runs the dialog, joins the
// worker, and only then keeps or restores the values.
constexpr int kDialogTemplate = 155, kTabs = 1283;
constexpr double kPi = 3.1415926535;  // as the dialog's degree conversions have it
// The floor for the lens, whether it comes from the spin button, the lens field or the field of
// view.
constexpr double kMinLens = 5.0;

// One row per tab, and the tab's index is the row's index. The title is a key for the string
// table, looked up when the tabs are inserted.
struct PageRow {
  const WCHAR* title;
  DLGPROC procedure;
  int template_id;
  int help;
};
INT_PTR CALLBACK main_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK motion_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK advanced_page(HWND, UINT, WPARAM, LPARAM);
const PageRow kPages[3] = {
    {u"^^4960Main     ", main_page, 298, 160},
    {u"^^4901Motion   ", motion_page, 297, 161},
    {u"^^4930Advanced ", advanced_page, 299, 162},
};

// The six step values Cancel puts back (the scroll speed is not among them).
struct Steps {
  double walk, turn, look, dolly, orbit, tilt;
};

// Valid from ac_walkabout_dialog's start to its end, except for initial_tab, which may be set
// beforehand. The planes list is owned here and freed with ac_free_clip_plane_list.
struct State {
  _OV3_DOCUMENT* doc = nullptr;
  HWND dialog = nullptr;
  HWND page = nullptr;
  int tab = 0;
  int initial_tab = 0;
  // A plain copy of the whole view, including its pointers and handles, which is why restore_view
  // does not simply write all of it back.
  _OV3_RENDER_VIEW saved{};
  Steps steps{};
  // The regeneration worker: woken by an auto-reset event, ended by the stop mark.
  HANDLE event = nullptr;
  std::thread worker;
  // Atomic because the dialog's thread sets it while the worker reads it.
  std::atomic<bool> stop{false};
  ac_clip_plane* planes = nullptr;
  float colour_before[3] = {};
};
State g;

// Needs g.doc, so it may be used only while the dialog function is running.
_OV3_RENDER_VIEW& view0() { return g.doc->views[0]; }
using ov_items::enable;
using ov_items::show;

void regenerate() {
  // An auto-reset event holds a single signal, so several changes made during one redraw lead to
  // one further redraw with the latest values, not a queue of them. Without a worker the call does
  // nothing.
  if (g.event) SetEvent(g.event);
}

void worker_body() {
  for (;;) {
    WaitForSingleObject(g.event, INFINITE);
    // Checked after waking and before drawing, so the signal sent by stop_worker ends the thread
    // instead of starting a redraw. A redraw already under way is finished first.
    if (g.stop.load()) return;
    host_status_message(ac_text(5501));
    ac_display_regen(g.doc, 1);
    host_status_message(ac_text(5500));
  }
}

void start_worker() {
  // The stop mark and the event must both be ready before the thread starts, since its body reads
  // them at once. The event starts unsignalled, so nothing is drawn until the first change.
  g.stop = false;
  g.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g.worker = std::thread(worker_body);
}

void set_text(HWND page, int id, const WCHAR* format, double v) {
  WCHAR text[64];
  u16snprintf(text, 64, format, v);
  SetDlgItemTextW(page, id, text);
}

// Text that is not a number reads as 0, which the callers then raise to their lower limits.
double number_in(HWND page, int id) {
  WCHAR text[64] = {};
  GetDlgItemTextW(page, id, text, 64);
  return u16tod(text, nullptr);
}

// ---- Main page ----------------------------------------------------------------------------------

int eye_ids[3] = {1294, 1295, 1296}, target_ids[3] = {1297, 1298, 1299};
constexpr int kLens = 1300, kLensSpin = 1301, kFov = 1302, kDisplayKind = 1218, kPick = 1148;
// The display type for each line of the combo box, in the order fill_kinds adds them.
constexpr int kKinds[4] = {1, 2, 5, 6};

// The factor from the view's units to drawing units, which the point fields show. A scale of 0
// counts as 1.
double drawing_scale() { return g.doc->scale != 0 ? 1.0 / g.doc->scale : 1.0; }

void show_lens(HWND page) {
  // Lens and field of view are two readings of one stored value, so both fields are rewritten
  // together and a limited entry shows up in each.
  set_text(page, kLens, u"%.2f", view0().lens);
  set_text(page, kFov, u"%.2f", MMtoFOV(view0().lens) * 180.0 / kPi);
}

// After the eye or the target moved: the direction, the other two axes and the drawing-unit copy.
void point_changed(bool eye) {
  _OV3_RENDER_VIEW& v = view0();
  double d[3] = {v.eye[0] - v.target[0], v.eye[1] - v.target[1], v.eye[2] - v.target[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length != 0)
    for (double& c : d) c /= length;
  std::copy(d, d + 3, v.back);
  // The axes are rebuilt from the direction alone, so a twist the view had before is dropped when
  // either point is edited.
  ov_make_axes(v.back, v.across, v.up, 1e-7);
  const double* p = eye ? v.eye : v.target;
  double* model = eye ? v.model_eye : v.model_target;
  // The inverse of the conversion into the view: with a scale of 0.0254 and an origin of 1, a
  // coordinate of 1.54 gives 2.54 / 0.0254 = 100. Only the point that moved has its copy
  // rewritten.
  for (int i = 0; i < 3; ++i) model[i] = (p[i] + g.doc->origin[i]) / g.doc->scale;
}

void fill_kinds(HWND page) {
  HWND combo = GetDlgItem(page, kDisplayKind);
  for (int text : {4980, 4981}) ov_add_combo_box_item(combo, ac_text(text));
  // The last two kinds are offered only when the render method is 1, the document's flag is set
  // and there is a solution that can be displayed.
  const bool radiosity = g.doc->render_method == 1 && (ov_document_flags(g.doc) & 0x10) && ac_solution_displayable();
  if (radiosity)
    for (int text : {4982, 4983}) ov_add_combo_box_item(combo, ac_text(text));
  const int kind = view0().display_type;
  const int item = kind == 1 ? 0 : kind == 2 ? 1 : kind == 6 ? 3 : 2;
  SendMessageW(combo, CB_SETCURSEL, WPARAM(item), 0);
}

// The user places camera and target in the drawing; the dialog steps aside meanwhile.
void pick(HWND page) {
  HWND control = ov4::control_window_handle();
  if (control) EnableWindow(control, TRUE);
  ShowWindow(g.dialog, SW_HIDE);
  EnableWindow(ov4::cad_main_window(), TRUE);
  // Runs until the user has finished in the drawing and writes the camera into view 0. A result of
  // 0 means nothing was placed, and then neither the preview nor the fields need refreshing.
  const int placed = ac_host_request(22, &view0());
  ShowWindow(g.dialog, SW_SHOW);
  if (control) EnableWindow(control, FALSE);
  if (!placed) return;
  regenerate();
  // Handing the field handler a start message makes it show the values again, as it did when the
  // page opened.
  point_msg_handler_ex(page, WM_INITDIALOG, 0, 0, eye_ids, view0().eye, drawing_scale());
  point_msg_handler_ex(page, WM_INITDIALOG, 0, 0, target_ids, view0().target, drawing_scale());
}

// Kept apart from main_page so that its many returns all pass through one place where the view
// changes are ended.
INT_PTR main_messages(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (point_msg_handler_ex(page, message, wparam, lparam, eye_ids, view0().eye, drawing_scale())) {
    point_changed(true);
    regenerate();
    return TRUE;
  }
  if (point_msg_handler_ex(page, message, wparam, lparam, target_ids, view0().target, drawing_scale())) {
    point_changed(false);
    regenerate();
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      ov_init_window_text(page, ov4::string_table());
      ac_center_page(GetDlgItem(g.dialog, kTabs), page);
      show_lens(page);
      fill_kinds(page);
      return TRUE;
    case WM_NOTIFY: {
      auto* spin = reinterpret_cast<NMUPDOWN*>(lparam);
      // The common header is checked first, because iDelta exists only in the up-down control's
      // own notification.
      if (spin->hdr.idFrom != UINT_PTR(kLensSpin) || spin->hdr.code != UDN_DELTAPOS) return FALSE;
      // A negative delta lengthens the lens by 1 and a positive one shortens it, never below the
      // floor: 5.5 goes to 5, not 4.5.
      view0().lens = std::max(kMinLens, view0().lens + (spin->iDelta < 0 ? 1.0 : -1.0));
      show_lens(page);
      regenerate();
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == kLens && code == EN_KILLFOCUS) {
        const double lens = number_in(page, kLens);
        // Written so that a value that is not a number also ends at the floor, since the
        // comparison is then false; std::max would depend on the order of its arguments.
        view0().lens = lens >= kMinLens ? lens : kMinLens;
        show_lens(page);
        regenerate();
        return TRUE;
      }
      if (id == kFov && code == EN_KILLFOCUS) {
        // The limits keep the angle away from 0 and 180 degrees, where no usable focal length
        // exists. Wide angles that would give a lens below 5 are then raised to 5, and the field
        // shows the angle that belongs to it.
        const double degrees = std::clamp(number_in(page, kFov), 0.001, 179.0);
        const double lens = FOVtoMM(degrees * kPi / 180.0);
        view0().lens = lens >= kMinLens ? lens : kMinLens;
        show_lens(page);
        regenerate();
        return TRUE;
      }
      if (id == kDisplayKind && code == CBN_SELCHANGE) {
        const LRESULT item = SendDlgItemMessageW(page, kDisplayKind, CB_GETCURSEL, 0, 0);
        // With nothing selected the combo box answers a negative index, which must not reach the
        // table.
        if (item >= 0 && item < 4) {
          ov_view_set_display_type(&view0(), kKinds[item]);
          // The control window shows the display kind too, so it is told along with the view.
          ac_set_display_type(ov4::control_window_handle(), kKinds[item], 0);
          regenerate();
        }
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kPages[0].help)) return TRUE;
  // The pick waits for the user in the drawing, where the view is written: it runs outside the lock.
  if (message == WM_COMMAND && LOWORD(wparam) == kPick && HIWORD(wparam) == BN_CLICKED) {
    pick(page);
    return TRUE;
  }
  // The worker may be drawing from this view, so each message is handled between the begin and end
  // calls, and the redraw it asks for sees a finished change.
  ov_begin_view_changes();
  const INT_PTR r = main_messages(page, message, wparam, lparam);
  ov_end_view_changes();
  return r;
}

// ---- Motion page --------------------------------------------------------------------------------

constexpr int kMode = 1309;
int step_ids[2] = {1311, 1424}, first_angle_ids[2] = {1312, 1425}, second_angle_ids[2] = {1313, 1426};
int speed_ids[2] = {1314, 1427};
// A quarter of kPi, so 45 degrees is the largest step for a turn, look, orbit or tilt.
constexpr double kMaxAngle = 0.785398163375;

// Navigation 2 circles the target; with another value the page works as a walk from the eye.
bool orbit() { return view0().navigation == 2; }

// The step controls of the current mode; a message offered to them, or their start when `start`.
bool step_controls(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_DOCUMENT* d = g.doc;
  const bool o = orbit();
  const double spin = english_units(d) ? 0.0254 : 0.05;
  // Not every handler limits a stored value when it shows it: a step kept outside its range is
  // limited here, before it is shown.
  if (message == WM_INITDIALOG) {
    // A stored dolly factor of 0.8, for example, becomes 0.5 here. Only the steps of the current
    // mode are touched; the others are limited when their mode is shown.
    if (o) d->dolly_factor = std::clamp(d->dolly_factor, 0.001, 0.5);
    else d->walk_step = std::clamp(d->walk_step, 0.0001, 100000.0);
    for (double* a : {o ? &d->orbit_angle : &d->turn_angle, o ? &d->tilt_angle : &d->look_angle})
      *a = std::clamp(*a, 0.0005, kMaxAngle);
  }
  // One set of fields serves both modes, bound here to the dolly factor or to the walking step.
  // The walking step is shown in drawing units through inverse_scale, while the dolly factor is
  // used as it is.
  const bool first = o ? double_msg_handler_ex(page, message, wparam, lparam, step_ids, &d->dolly_factor, 0.001, 0.5,
                                               0.01, 3)
                       : scalar_updown_msg_handler_ex(page, message, wparam, lparam, step_ids, &d->walk_step,
                                                      d->inverse_scale, 0.0001, 100000, spin);
  if (first) return true;
  if (angle_msg_handler_ex(page, message, wparam, lparam, first_angle_ids, o ? &d->orbit_angle : &d->turn_angle,
                           0.0005, kMaxAngle, OV3_ANGLE_STEP) ||
      angle_msg_handler_ex(page, message, wparam, lparam, second_angle_ids, o ? &d->tilt_angle : &d->look_angle,
                           0.0005, kMaxAngle, OV3_ANGLE_STEP))
    return true;
  // The speed is the same setting in both modes, so it is not chosen by mode like the steps above.
  return float_msg_handler_ex(page, message, wparam, lparam, speed_ids, &ac_get_doc_settings(d)->speed_factor, 0.001,
                              100000, 0.1, 3) != 0;
}

void show_mode(HWND page) {
  const bool o = orbit();
  SetDlgItemTextW(page, 1307, ac_text(4910));
  SetDlgItemTextW(page, 1310, ac_text(4910));
  SetDlgItemTextW(page, 1308, o ? ac_text(4904) : u"");
  // Three captions in a row from the string table: 4911 to 4913 when orbiting, 4914 to 4916 when
  // walking.
  for (int i = 0; i < 3; ++i) SetDlgItemTextW(page, 1304 + i, ac_text((o ? 4911 : 4914) + i));
  // Starts the step fields again, because after a change of mode they stand for other values of
  // the document.
  step_controls(page, WM_INITDIALOG, 0, 0);
  // The pictures on the six buttons depend on the mode, so they have to be painted again.
  for (int id : {1148, 1281, 1150, 1149, 1155, 1154}) InvalidateRect(GetDlgItem(page, id), nullptr, TRUE);
}

// One navigation button's command: the step of the current mode times the multiplier.
void navigate(int id, int modifier) {
  _OV3_DOCUMENT* d = g.doc;
  _OV3_RENDER_VIEW* v = &view0();
  // The modifier arrives as the notification code of the button's command: one value doubles the
  // step, the other halves it. A dolly factor of 0.1 is then applied as 0.2 or 0.05, and a plain
  // press as 0.1.
  const double m = modifier == 0x8000 ? 2.0 : modifier == 0x4000 ? 0.5 : 1.0;
  if (orbit()) {
    switch (id) {
      case 1148: ov_view_dolly(d->dolly_factor * m, v); break;
      case 1281: ov_view_dolly(-d->dolly_factor * m, v); break;
      case 1149: ov_view_orbit(d->orbit_angle * m, v); break;
      case 1150: ov_view_orbit(-d->orbit_angle * m, v); break;
      case 1154: ov_view_orbit_up_or_down(-d->tilt_angle * m, v); break;
      case 1155: ov_view_orbit_up_or_down(d->tilt_angle * m, v); break;
      default: return;
    }
  } else {
    switch (id) {
      case 1148: ov_view_move(d->walk_step * m, v); break;
      case 1281: ov_view_move(-d->walk_step * m, v); break;
      // The sign is the reverse of the orbit case for the same button: there the angle carries the
      // camera round the target, here it turns the view at the eye.
      case 1149: ov_view_turn(-d->turn_angle * m, v); break;
      case 1150: ov_view_turn(d->turn_angle * m, v); break;
      case 1154: ov_view_look_up_or_down(-d->look_angle * m, v); break;
      case 1155: ov_view_look_up_or_down(d->look_angle * m, v); break;
      default: return;
    }
  }
  regenerate();
}

INT_PTR CALLBACK motion_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kPages[1].help)) return TRUE;
  // The set of pictures is chosen anew for each message, so the buttons follow a change of mode
  // without further bookkeeping.
  if (ov_legend_message_handler(page, message, wparam, lparam, ac_navigation_items(orbit()), 6, -1, page, 0))
    return TRUE;
  // The start message is held back because show_mode starts these controls itself, once the mode
  // list has been filled.
  if (message != WM_INITDIALOG && step_controls(page, message, wparam, lparam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      ov_init_window_text(page, ov4::string_table());
      ac_center_page(GetDlgItem(g.dialog, kTabs), page);
      HWND combo = GetDlgItem(page, kMode);
      for (int text : {4917, 4918}) ov_add_combo_box_item(combo, ac_text(text));
      SendMessageW(combo, CB_SETCURSEL, orbit() ? 1 : 0, 0);
      show_mode(page);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == kMode) {
        if (code == CBN_SELCHANGE) {
          // The second line of the list is orbit, stored as 2; the first line, or no selection, is
          // walk, stored as 1.
          view0().navigation = SendDlgItemMessageW(page, kMode, CB_GETCURSEL, 0, 0) == 1 ? 2 : 1;
          show_mode(page);
        }
        return TRUE;
      }
      if (id == 1148 || id == 1281 || id == 1149 || id == 1150 || id == 1154 || id == 1155) {
        // The notification code is passed on because the button control puts the step's modifier
        // there.
        navigate(id, code);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---- Advanced page ------------------------------------------------------------------------------

constexpr int kBackground = 1180, kSwatch = 1156, kPlanes = 1240;
constexpr int kPlanesOn = 1151, kPlanesOff = 1150, kPlanesDelete = 1149, kNewPlane = 1291;
int near_ids[2] = {1417, 1416};

void free_background_cache() {
  ov_free(view0().model_background_image);
  // Cleared as well as freed, since the view outlives the dialog and a later call would otherwise
  // free the same memory again.
  view0().model_background_image = nullptr;
}

void fill_planes(HWND page) {
  HWND list = GetDlgItem(page, kPlanes);
  // The lines of the list box carry pointers into g.planes, so the box is emptied before the list
  // behind it is freed.
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  ac_free_clip_plane_list(g.planes);
  g.planes = nullptr;
  ac_host_request(26, &g.planes);
  for (ac_clip_plane* p = g.planes; p; p = p->next) {
    // A plane without a name is listed under a text from the string table.
    std::u16string text = p->name[0] ? p->name : ac_text(4940);
    if (p->flags & AC_CLIP_ON) text += u"\tX";
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The pointer lets selected_planes get from a selected line to its plane without matching
    // names.
    SendMessageW(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(p));
  }
  // A refilled list has no selection, so the three buttons that act on one are off until something
  // is selected.
  for (int id : {kPlanesDelete, kPlanesOff, kPlanesOn}) enable(page, id, false);
}

// Brings the view's clipping planes up to date before the redraw that uses them. The list is
// rebuilt last and frees the old records, so no plane pointer from before the call may be used
// after it.
void planes_changed(HWND page) {
  ac_update_view_clip_planes(g.doc, &view0());
  regenerate();
  fill_planes(page);
}

// On (1), off (0) or delete (-1) for each selected plane.
void selected_planes(HWND page, int action) {
  HWND list = GetDlgItem(page, kPlanes);
  const int count = int(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
  // Covers an empty selection as well as the negative answer the list box gives on error.
  if (count <= 0) return;
  std::vector<int> items(size_t(count), 0);
  SendMessageW(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(items.data()));
  for (int item : items) {
    auto* plane = reinterpret_cast<ac_clip_plane*>(SendMessageW(list, LB_GETITEMDATA, WPARAM(item), 0));
    if (!plane) continue;
    // Deleting needs only the plane's entity name; the flags matter only when the plane is written
    // back.
    if (action < 0) {
      ac_host_request(7, plane->ename);
      continue;
    }
    if (action) plane->flags |= AC_CLIP_ON;
    else plane->flags &= ~AC_CLIP_ON;
    ac_host_request(30, plane);
  }
  // The refresh waits until the loop is over, because it frees the very records the selected lines
  // point to.
  planes_changed(page);
}

void new_plane(HWND page) {
  ac_clip_plane plane{};
  // Leaving the name dialog or giving no name ends this before any window is hidden.
  if (ui_get_name_dialog(page, 0, plane.name) != 1 || !plane.name[0]) return;
  plane.flags |= AC_CLIP_ON;
  HWND control = ov4::control_window_handle();
  if (control) EnableWindow(control, TRUE);
  ShowWindow(g.dialog, SW_HIDE);
  HWND cad = ov4::cad_main_window();
  EnableWindow(cad, TRUE);
  // The user has to pick in the drawing, so after the dialog is hidden the CAD window is enabled
  // and made active.
  SetActiveWindow(cad);
  const int made = ac_host_request(25, &plane);
  ShowWindow(g.dialog, SW_SHOW);
  if (control) EnableWindow(control, FALSE);
  if (!made) return;
  planes_changed(page);
  // The new plane is in the drawing and stays there whatever the dialog ends with.
  SetDlgItemTextW(g.dialog, IDCANCEL, ac_text(1006));
}

// Called by the colour picker while it is open, so the swatch and the preview follow the choice.
// It writes straight into the view, and pick_colour takes that back when the picker is cancelled.
void live_colour(INT_PTR page, _OV3_COLOR_REQUEST* request) {
  std::memcpy(view0().model_background, request->rgb, sizeof view0().model_background);
  InvalidateRect(GetDlgItem(reinterpret_cast<HWND>(page), kSwatch), nullptr, FALSE);
  regenerate();
}

void pick_colour(HWND page) {
  // The old colour is kept because live_colour overwrites it in the view while the picker is still
  // open.
  std::memcpy(g.colour_before, view0().model_background, sizeof g.colour_before);
  _OV3_COLOR_REQUEST request{};
  std::memcpy(request.rgb, view0().model_background, sizeof request.rgb);
  RECT r{};
  GetWindowRect(page, &r);
  request.x = r.left;
  // The picker is placed at the page's left edge, halfway down: a page from 200 to 600 gives 400.
  request.y = (r.top + r.bottom) / 2;
  request.callback = live_colour;
  request.user_data = reinterpret_cast<INT_PTR>(page);
  if (ov_color_picker(page, &request)) std::memcpy(view0().model_background, request.rgb, sizeof request.rgb);
  else std::memcpy(view0().model_background, g.colour_before, sizeof g.colour_before);
  // Needed on both paths, since after a cancel the swatch may still show the last colour tried.
  InvalidateRect(GetDlgItem(page, kSwatch), nullptr, FALSE);
  regenerate();
}

INT_PTR CALLBACK advanced_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kPages[2].help)) return TRUE;
  if (color_swatch_message_handler(page, message, wparam, lparam, kSwatch, view0().model_background, 9)) return TRUE;
  auto* flags = reinterpret_cast<unsigned*>(&view0().model_flags);
  if (toggle_msg_handler(page, message, wparam, lparam, kBackground, flags, 1)) {
    // With the background switched off its cached image is of no use to the view and is released
    // at once.
    if (!(*flags & 1)) free_background_cache();
    regenerate();
    return TRUE;
  }
  // The distance is stored in the view's units and shown in drawing units through inverse_scale;
  // it cannot go below 0.
  if (scalar_updown_msg_handler_ex(page, message, wparam, lparam, near_ids, &view0().near_clip, g.doc->inverse_scale,
                                   0, 1e12, 0.15)) {
    // At the start the handler only fills its field. The message must still reach the switch
    // below, which sets up the texts and the plane list, and there is nothing to redraw yet.
    if (message != WM_INITDIALOG) {
      regenerate();
      return TRUE;
    }
  }
  switch (message) {
    case WM_INITDIALOG: {
      ov_init_window_text(page, ov4::string_table());
      ac_center_page(GetDlgItem(g.dialog, kTabs), page);
      // The "on" column follows the list's tab stops (LBS_USETABSTOPS).
      fill_planes(page);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      switch (id) {
        case kPlanes:
          if (code == LBN_SELCHANGE) {
            // An error answer is negative, so it counts as nothing selected.
            const bool any = SendDlgItemMessageW(page, kPlanes, LB_GETSELCOUNT, 0, 0) > 0;
            for (int b : {kPlanesDelete, kPlanesOff, kPlanesOn}) enable(page, b, any);
          }
          return TRUE;
        case kPlanesOn: selected_planes(page, 1); return TRUE;
        case kPlanesOff: selected_planes(page, 0); return TRUE;
        case kPlanesDelete: selected_planes(page, -1); return TRUE;
        case kNewPlane: new_plane(page); return TRUE;
        case kSwatch: pick_colour(page); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---- Dialog 155 ---------------------------------------------------------------------------------

void open_page(int tab) {
  // Only one page exists at a time. The next one reads its values from the document and view when
  // it starts, so nothing has to be carried over between pages.
  if (g.page) DestroyWindow(g.page);
  g.page = nullptr;
  // Brings a tab of -1, or an initial tab set out of range, to a valid row of the table.
  g.tab = std::clamp(tab, 0, 2);
  HWND tabs = GetDlgItem(g.dialog, kTabs);
  g.page = ov_CreateDialogParam(ov4::resource_module(), kPages[g.tab].template_id, tabs, kPages[g.tab].procedure, 0);
  if (g.page) ShowWindow(g.page, SW_SHOW);
}

void stop_worker() {
  if (!g.event) return;
  // The mark has to be set before the signal, or the worker could wake, see no stop and draw once
  // more. The handle is closed only after the join, when nobody waits on it.
  g.stop = true;
  SetEvent(g.event);
  if (g.worker.joinable()) g.worker.join();
  CloseHandle(g.event);
  g.event = nullptr;
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      g.dialog = dialog;
      if (HWND control = ov4::control_window_handle()) ov_align_window_right(dialog, control);
      // Started before the first page is opened, so that a change made there already finds the
      // event.
      start_worker();
      ov_init_window_text(dialog, ov4::string_table());
      HWND tabs = GetDlgItem(dialog, kTabs);
      for (int i = 0; i < 3; ++i) {
        WCHAR text[OV3_KEYED_TEXT_CHARS];
        ov_get_string_from_table(ov4::string_table(), kPages[i].title, text);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      }
      open_page(g.initial_tab);
      // Uses the tab open_page settled on, after its limits were applied. Selecting by message
      // does not send the change notification, so the page is not opened twice.
      SendMessageW(tabs, TCM_SETCURSEL, WPARAM(g.tab), 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (hdr->idFrom == UINT_PTR(kTabs) && hdr->code == TCN_SELCHANGE) {
        open_page(int(SendDlgItemMessageW(dialog, kTabs, TCM_GETCURSEL, 0, 0)));
        SetFocus(dialog);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
          // A value typed last is taken before the dialog ends.
          if (g.page) SetFocus(dialog);
          EndDialog(dialog, LOWORD(wparam) == IDOK ? 1 : 0);
          // EndDialog only marks the dialog as ended, so the worker is joined here while the
          // dialog's windows still exist.
          stop_worker();
          return TRUE;
        case 9:
          ov_help(kPages[g.tab].help);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (g.page) DestroyWindow(g.page);
      g.page = nullptr;
      return FALSE;
  }
  return FALSE;
}

// The camera as it was, with the view's own resources (window, lock, image, frustum) left as they
// are now, and no background cache.
void restore_view() {
  _OV3_RENDER_VIEW& v = view0();
  _OV3_RENDER_VIEW now = v;
  // Overwrites everything, including the handles and pointers, so the present ones are taken from
  // the copy made just before.
  v = g.saved;
  v.window = now.window;
  v.dc = now.dc;
  v.image = now.image;
  v.histogram = now.histogram;
  v.document = now.document;
  v.row_lock = now.row_lock;
  v.frustum = now.frustum;
  // The saved pointer is the one from when the dialog opened, and the image behind it may have
  // been freed since.
  v.model_background_image = nullptr;
}

}  // namespace

// Returns a reference, so the tab to open with can be set before the dialog starts; open_page
// limits it to the three pages.
int& ac_walkabout_initial_tab(void) { return g.initial_tab; }

// Returns 1 when the dialog ends with OK and 0 otherwise, also without a document or when the
// dialog could not be created.
int ac_walkabout_dialog(_OV3_DOCUMENT* doc, HWND parent) {
  if (!doc) return 0;
  g.doc = doc;
  // Taken before anything can alter the view, including the switch to view 0 just below.
  g.saved = doc->views[0];
  g.steps = {doc->walk_step, doc->turn_angle, doc->look_angle, doc->dolly_factor, doc->orbit_angle, doc->tilt_angle};
  // The pages edit view 0 whatever was selected, so that view is made current and the control
  // window's tab is moved to match.
  if (doc->current_view != 0) {
    ac_select_view(doc, 0);
    ov_switch_view(&doc->views[0]);
    if (HWND tabs = ac_view_tab_control(ov4::control_window_handle())) SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
  }
  const INT_PTR result =
      DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kDialogTemplate), parent, dialog_proc, 0);
  // Returns at once when the dialog's buttons already stopped the worker; it is needed for a
  // dialog that ended in another way.
  stop_worker();
  // Freed only now because the list box held pointers to these records as long as the dialog
  // existed.
  ac_free_clip_plane_list(g.planes);
  g.planes = nullptr;
  g.dialog = g.page = nullptr;
  if (result == 1) {
    ac_quiet_host_request(401, nullptr);
    host_set_main_menu(doc, ac_menu_mode());
  } else {
    // Must come before restore_view, which clears the image pointer without freeing what it points
    // to.
    free_background_cache();
    restore_view();
    doc->walk_step = g.steps.walk, doc->turn_angle = g.steps.turn, doc->look_angle = g.steps.look;
    doc->dolly_factor = g.steps.dolly, doc->orbit_angle = g.steps.orbit, doc->tilt_angle = g.steps.tilt;
    // Clipping planes switched, made or deleted in the dialog are not undone, so the restored view
    // is brought in line with the drawing as it is now.
    ac_update_view_clip_planes(doc, &doc->views[0]);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // The worker has ended, so this redraw runs on the calling thread, under the wait cursor set
    // above.
    ac_display_regen(doc, 1);
  }
  // Cleared last, since the restoring functions reach the view through it.
  g.doc = nullptr;
  return result == 1 ? 1 : 0;
}

// True for as long as the worker exists, even while it is idle, and not only during a redraw.
int ac_walkabout_regenerating(void) { return g.event != nullptr; }

void ov4::install_walkabout(HostParts& parts) {
  // The result is dropped here, and a missing current document ends the call without opening
  // anything.
  parts.walkabout_dialog = [](HWND parent) { ac_walkabout_dialog(host_get_current_doc(), parent); };
}

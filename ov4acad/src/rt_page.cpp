// The ray-trace page (template 123) and the viewport progress window (template 323). Both run on
// the render windows' thread; the progress values they show are written by the core's trace
// threads and read through ov4::rt_progress.
#include "rt_page.h"

#include "control_window.h"
#include "host_parts.h"
#include "radiosity_run.h"
#include "render_windows.h"
#include "rt_run.h"

#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/exposure.h"
#include "ov3/host_callbacks.h"
#include "ov3/strings.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/text.h>
#include <win32/user.h>

namespace {

// Controls of the page.
constexpr int kMode = 1382, kListTitle = 1383, kList = 1240, kNew = 1176, kEdit = 1147, kDelete = 1149,
              kRender = 1396, kBar = 1236, kElapsed = 1214, kRemaining = 1235, kSettings = 1018,
              kStart = 1233, kStop = 1198, kExposure = 1020, kSecondStart = 1019;
// ... and of the progress window.
constexpr int kStopButton = 1421, kMinimise = 1422;
// Both windows use this id. Timer ids belong to the window they are set on, so the two timers do
// not collide.
constexpr UINT_PTR kTimer = 1;
constexpr int kStopCommand = 3;
// These are values of g_page.mode, not combo box positions: the animation entry sits at index 2
// but is stored as 3, so choose_mode and init_page convert between the two.
constexpr int kPanoramaMode = 1, kAnimationMode = 3;

// The start menus' entries: the draft flag (1 set, 0 cleared), daylight mode 2 (1 set, 0 cleared,
// -1 unchanged) and the start mode.
struct StartEntry {
  int id, draft, daylight_mode_2, start_mode;
};
// Entry 4201, for example, sets the draft flag, sets daylight bit 0x2 and starts the whole view,
// while 4153 clears draft, leaves daylight alone and picks a region first. The entries with start
// mode 2 (4153, 4200, 4207) are the ones open_start_menu may grey out, so a new region entry needs
// adding there too.
constexpr StartEntry kStartEntries[] = {
    {4151, 0, -1, 0}, {4152, 1, -1, 0}, {4153, 0, -1, 2}, {4199, 0, 1, 0}, {4200, 0, 1, 2},
    {4201, 1, 1, 0},  {4206, 0, 0, 0},  {4207, 0, 0, 2},  {4208, 1, 0, 0},
};

// This state outlives the page window, so a page that is created again comes up in the mode last
// chosen.
struct PageState {
  int mode = 0;
  // Set from outside through rt_page_panorama_refresh and used up by page_tick, which refills the
  // list once no panorama run is active.
  int panorama_refresh = 0;
  double last_fraction = 0;
  HMENU menus[2] = {nullptr, nullptr};  // 146, 144
};
PageState g_page;

struct ProgressWindow {
  HWND window = nullptr;
  // The window's own bar record. The page instead binds its control to the bar inside the shared
  // ray-trace request.
  _OV3_PROGRESS_BAR bar{};
  double last_fraction = 0;
  // The buttons' procedures from before they were subclassed: index 0 for stop, 1 for minimise.
  // init_progress and ac_rt_progress_key_proc must agree on this order.
  WNDPROC button_procs[2] = {nullptr, nullptr};
};
ProgressWindow g_progress;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }

HWND control_window() { return ov4::control_window_handle(); }

// The thread field is read atomically because it can change while this thread looks at it. A null
// document counts as not tracing.
bool tracing(const _OV3_DOCUMENT* d) { return d && __atomic_load_n(&d->raytrace_thread, __ATOMIC_ACQUIRE) != 0; }

void set_time(HWND window, int id, int seconds) {
  WCHAR text[16];
  ov_format_time(seconds, text);
  SetDlgItemTextW(window, id, text);
}

// Elapsed over fraction is the projected total: 30 seconds at 0.25 gives 120, so 90 remain. The
// fraction must not be zero, and callers therefore test it against 1e-10 first.
int remaining_seconds(int elapsed, double fraction) { return int(elapsed / fraction - elapsed); }

// The percentage is cut off, not rounded: 0.429 shows as 42%. The size passed on is in characters,
// not bytes.
void set_percent(_OV3_PROGRESS_BAR& bar, double fraction) {
  u16snprintf(bar.text, int(sizeof bar.text / sizeof bar.text[0]), u"%i%%", int(fraction * 100.0));
}

// The stop goes to the control window as a posted command, so the caller carries on at once and
// must not assume the trace has ended when this returns.
void post_stop() {
  if (HWND control = control_window()) PostMessageW(control, WM_COMMAND, kStopCommand, 0);
}

// ---- The page ------------------------------------------------------------------------------------

void fill_list(HWND page) {
  HWND list = GetDlgItem(page, kList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const ov4::HostParts& p = ov4::host_parts();
  // Any mode other than panorama picks the animation list, so call this only while one of the two
  // list modes is set.
  void (*fill)(HWND) = g_page.mode == kPanoramaMode ? p.fill_panorama_list : p.fill_animation_list;
  if (fill) fill(list);
  // Nothing is selected after a refill: the buttons on a selection wait for one.
  for (int id : {kEdit, kDelete, kRender}) EnableWindow(GetDlgItem(page, id), FALSE);
}

int selected_item(HWND page) { return int(SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0)); }

void choose_mode(HWND page, int index) {
  ac_rt_page_layout(page, index);
  // The mode has to be stored before the refill, because fill_list reads it to decide which list
  // to fetch.
  g_page.mode = index == 1 ? kPanoramaMode : index == 2 ? kAnimationMode : 0;
  if (index == 1 || index == 2) fill_list(page);
}

bool confirm(HWND page, int caption, int text) {
  return MessageBoxW(page, ac_text(text), ac_text(caption), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The same four buttons serve panoramas and animations, and the page's mode decides which set of
// host hooks they reach. A hook that is not installed makes its button do nothing.
void list_command(HWND page, int id) {
  const ov4::HostParts& p = ov4::host_parts();
  const bool panoramas = g_page.mode == kPanoramaMode;
  const int index = selected_item(page);
  // Takes the hook's result; nonzero means the list no longer matches what it shows and is
  // refilled at the end.
  int changed = 0;
  switch (id) {
    case kNew:
      if (panoramas) {
        if (p.new_panorama) changed = p.new_panorama(page);
      } else if (p.new_animation) {
        WCHAR name[OV3_NAME_CHARS] = u"";
        // A new animation needs both a confirmed dialog and a name that is not empty. Panoramas
        // are created without asking for a name here.
        if (ui_get_name_dialog(page, 0, name) == 1 && name[0]) changed = p.new_animation(page, name);
      }
      break;
    case kEdit:
      if (index >= 0 && (panoramas ? p.edit_panorama : p.edit_animation))
        changed = (panoramas ? p.edit_panorama : p.edit_animation)(page, index);
      break;
    case kDelete:
      // The question comes last in the condition, so the user is asked only when an item is
      // selected and a delete hook exists.
      if (index >= 0 && (panoramas ? p.delete_panorama : p.delete_animation) &&
          confirm(page, panoramas ? 2180 : 2400, panoramas ? 2181 : 2401))
        changed = (panoramas ? p.delete_panorama : p.delete_animation)(page, index);
      break;
    case kRender:
      if (index >= 0 && (panoramas ? p.render_panorama : p.render_animation))
        (panoramas ? p.render_panorama : p.render_animation)(page, index);
      // Rendering leaves the list as it is, so the selection and the enabled buttons survive,
      // which a refill would reset.
      return;
  }
  if (changed) fill_list(page);
}

// The entry's draft flag and daylight mode, then the start.
void start_from_menu(HWND page, const StartEntry& e) {
  _OV3_DOCUMENT* d = doc();
  if (!d) return;
  // The flags are written to the document before the start so that the trace sees them, and they
  // stay set afterwards.
  if (e.draft) d->raytrace_flags |= AC_RT_DRAFT;
  else d->raytrace_flags &= ~AC_RT_DRAFT;
  if (e.daylight_mode_2 == 1) d->daylight |= 0x2;
  else if (e.daylight_mode_2 == 0) d->daylight &= ~0x2;
  if (ov4::host_parts().start_raytrace) ov4::host_parts().start_raytrace(control_window(), e.start_mode);
  // The page may have been destroyed by the time a region start returns, hence the check before it
  // is brought to the front.
  if (e.start_mode == 2 && IsWindow(page)) SetForegroundWindow(page);
}

// Each menu is loaded on first use and kept in g_page. A failed load leaves the slot null, so the
// next call tries again.
HMENU start_menu(bool sun_menu) {
  HMENU& menu = g_page.menus[sun_menu ? 1 : 0];
  if (!menu) menu = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(sun_menu ? 144 : 146));
  return menu;
}

void open_start_menu(HWND page) {
  _OV3_DOCUMENT* d = doc();
  if (!d) return;
  // The daylight entries are offered only when the render method is not 1 and daylight bit 0x1 is
  // set.
  const bool sun_menu = d->render_method != 1 && (d->daylight & 0x1);
  HMENU menu = start_menu(sun_menu);
  // TrackPopupMenu needs a popup, and the loaded resource is a menu bar, so its first submenu is
  // used.
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) return;
  ov_set_menu_text(popup, ov4::string_table());
  // Region entries are greyed while view 1 has projection 4 or 5. This is worked out on each
  // opening because the menu is cached and keeps its earlier state.
  const int projection = d->views[1].projection;
  const UINT region_state = MF_BYCOMMAND | (projection == 4 || projection == 5 ? MF_GRAYED : MF_ENABLED);
  if (sun_menu) {
    EnableMenuItem(popup, 4200, region_state);
    EnableMenuItem(popup, 4207, region_state);
  } else {
    EnableMenuItem(popup, 4153, region_state);
  }
  RECT r{};
  GetWindowRect(GetDlgItem(page, kStart), &r);
  // The choice is not returned here. It reaches the page as WM_COMMAND, where page_command looks
  // it up in kStartEntries.
  TrackPopupMenu(popup, TPM_LEFTBUTTON, r.left, r.bottom, 0, page, nullptr);
}

// The view tab control: the control window's tab control that is not the method tab control.
HWND view_tab_control(HWND control) {
  for (HWND child = control ? GetWindow(control, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR cls[64] = u"";
    GetClassNameW(child, cls, 64);
    if (lstrcmpiW(cls, WC_TABCONTROLW) == 0 && GetDlgCtrlID(child) != 1153) return child;
  }
  return nullptr;
}

void copy_tone(const _OV3_RENDER_VIEW& from, _OV3_RENDER_VIEW& to) {
  to.tone_operator = from.tone_operator;
  to.tone_flags = from.tone_flags;
  to.brightness = from.brightness;
  to.contrast = from.contrast;
  to.indirect = from.indirect;
}

// The exposure of the ray-traced image, with the model view as the second image; what the user
// settles on becomes the model view's too.
void adjust_exposure() {
  _OV3_DOCUMENT* d = doc();
  if (!d) return;
  HWND control = control_window();
  // Setting the tab by message sends no selection notification, so the view is switched explicitly
  // and the tab control only follows.
  if (d->current_view != 1 && (d->raytrace_status & 0x1)) {
    ac_select_view(d, 1);
    ov_switch_view(&d->views[1]);
    if (HWND tabs = view_tab_control(control)) SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  }
  const int radiosity = d->render_method == 1 && d->radiosity_step > 0 && d->current_view == 0 ? 1 : 0;
  // View 1 takes the model view's tone values before the dialog opens, so the adjustment starts
  // from those and replaces whatever view 1 held.
  copy_tone(d->views[0], d->views[1]);
  ov_adjust_exposure(control, d, radiosity, &d->views[1], &d->views[0]);
  copy_tone(d->views[1], d->views[0]);
  if (control) SetFocus(control);
}

void page_command(HWND page, int id, int code) {
  // Menu choices and control notifications arrive through the same message, so the start entries
  // are tried before the control ids.
  for (const StartEntry& e : kStartEntries)
    if (e.id == id) return start_from_menu(page, e);
  switch (id) {
    case kMode:
      if (code == CBN_SELCHANGE) choose_mode(page, int(SendDlgItemMessageW(page, kMode, CB_GETCURSEL, 0, 0)));
      return;
    case kSettings:
      ac_rt_settings_sheet(control_window(), doc());
      if (HWND control = control_window()) SetFocus(control);
      return;
    case kExposure:
      return adjust_exposure();
    case kStart:
      return open_start_menu(page);
    case kStop:
      post_stop();
      if (HWND control = control_window()) SetFocus(control);
      return;
    case kList:
      if (code == LBN_SELCHANGE && selected_item(page) >= 0) {
        EnableWindow(GetDlgItem(page, kEdit), TRUE);
        EnableWindow(GetDlgItem(page, kDelete), TRUE);
        // Edit and delete need only a selection; rendering also needs ray tracing to be allowed.
        if (ac_raytrace_allowed()) {
          EnableWindow(GetDlgItem(page, kRender), TRUE);
          InvalidateRect(GetDlgItem(page, kRender), nullptr, TRUE);
        }
      }
      return;
    case kNew: case kEdit: case kDelete: case kRender:
      return list_command(page, id);
  }
}

void init_page(HWND page) {
  ac_center_page(GetParent(page), page);
  ov_init_window_text(page, ov4::string_table());
  ov_init_dropdown_button(GetDlgItem(page, kStart));
  ov_SetDialogBackgroundAsPropertyPage(page);
  _OV3_DOCUMENT* d = doc();
  _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
  const ov4::RtProgress progress = ov4::rt_progress(d);
  // While a trace runs its thread keeps the text; the bar is only bound to the control.
  if (!tracing(d)) set_percent(request.progress, progress.fraction);
  request.progress.window = GetDlgItem(page, kBar);
  ov_init_progress_bar(&request.progress);
  // The interval must stay at one second, because page_tick adds one to the elapsed seconds on
  // each tick.
  SetTimer(page, kTimer, 1000, nullptr);
  const int elapsed = ov4::rt_elapsed_seconds();
  set_time(page, kElapsed, elapsed);
  set_time(page, kRemaining, progress.fraction > 1e-10 ? remaining_seconds(elapsed, progress.fraction) : 0);
  g_page.last_fraction = progress.fraction;
  if (!ac_raytrace_allowed())
    for (int id : {kStart, kSecondStart, kRender}) EnableWindow(GetDlgItem(page, id), FALSE);
  HWND mode = GetDlgItem(page, kMode);
  // The order of these strings fixes the indices: 0 the trace, 1 panoramas, 2 animations.
  for (int text : {1393, 1394, 1395}) SendMessageW(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(text)));
  const int index = g_page.mode == kPanoramaMode ? 1 : g_page.mode == kAnimationMode ? 2 : 0;
  SendMessageW(mode, CB_SETCURSEL, WPARAM(index), 0);
  ac_rt_page_layout(page, index);
  if (index) fill_list(page);
}

void page_tick(HWND page) {
  const ov4::HostParts& p = ov4::host_parts();
  // The flag stays set while a panorama run is active or another mode is shown, so the refill is
  // put off, not lost.
  if (g_page.mode == kPanoramaMode && !(p.panorama_run_active && p.panorama_run_active()) && g_page.panorama_refresh) {
    g_page.panorama_refresh = 0;
    fill_list(page);
  }
  // The pending value is the start mode plus one, so that 0 can mean none: 1 starts mode 0, and 3
  // starts mode 2 with a region.
  if (const int pending = ov4::rt_pending_start()) {
    // Cleared before the start, so that a tick handled while the start is still running does not
    // launch it again.
    ov4::rt_pending_start() = 0;
    const int started = p.start_raytrace ? p.start_raytrace(control_window(), pending - 1) : 0;
    ac_loop_callback& record = ov4::loop_callback_record();
    // A failed start is passed to the installed loop callback as event 3, since no trace will run
    // to report anything.
    if (!started && record.callback) {
      record.event = 3;
      record.callback(&record);
    }
  }
  _OV3_DOCUMENT* d = doc();
  // The start or the callback above may have closed the page, so its handle is checked again
  // before use.
  if (!tracing(d) || !IsWindow(page)) return;
  // The shared elapsed counter advances here; the progress window only reads it.
  const int elapsed = ++ov4::rt_elapsed_seconds();
  set_time(page, kElapsed, elapsed);
  const ov4::RtProgress progress = ov4::rt_progress(d);
  // The estimate is redone only when the fraction has moved. With a standing fraction it would
  // grow on every tick.
  if (progress.fraction > 1e-10 && progress.fraction != g_page.last_fraction)
    set_time(page, kRemaining, remaining_seconds(elapsed, progress.fraction));
  WCHAR status[128];
  u16snprintf(status, 128, u"^Raytracing: Pass %i (%i)", progress.pass, int(progress.pass_value));
  if (p.show_status) p.show_status(status);
  g_page.last_fraction = progress.fraction;
}

// ---- The viewport progress window ------------------------------------------------------------------

void init_progress(HWND window) {
  g_progress.window = window;
  ov_init_window_text(window, ov4::string_table());
  HWND main = ov4::cad_main_window();
  RECT frame{};
  if (main && GetWindowRect(main, &frame))
    SetWindowPos(window, nullptr, frame.left + 10, frame.top + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const ov4::RtProgress progress = ov4::rt_progress(doc());
  // The record is reused from one window to the next, so the previous window's text and handle are
  // cleared first.
  g_progress.bar = _OV3_PROGRESS_BAR{};
  g_progress.bar.fraction = progress.fraction;
  set_percent(g_progress.bar, progress.fraction);
  g_progress.bar.window = GetDlgItem(window, kBar);
  ov_init_progress_bar(&g_progress.bar);
  g_progress.last_fraction = progress.fraction;
  SetTimer(window, kTimer, 1000, nullptr);
  // The CAD main window takes no input while this window is up; the minimise button enables it
  // again.
  if (main) EnableWindow(main, FALSE);
  const int buttons[2] = {kStopButton, kMinimise};
  // Both buttons are subclassed so that Escape stops the trace whichever of them has the focus.
  for (int i = 0; i < 2; ++i)
    if (HWND button = GetDlgItem(window, buttons[i]))
      g_progress.button_procs[i] = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ac_rt_progress_key_proc)));
}

void progress_tick(HWND window) {
  _OV3_DOCUMENT* d = doc();
  if (!tracing(d)) return;
  const int elapsed = ov4::rt_elapsed_seconds();
  set_time(window, kElapsed, elapsed);
  const ov4::RtProgress progress = ov4::rt_progress(d);
  // Without progress only the elapsed time is refreshed, which also keeps the command line from
  // getting the same text each second.
  if (progress.fraction == g_progress.last_fraction) return;
  g_progress.bar.fraction = progress.fraction;
  set_percent(g_progress.bar, progress.fraction);
  ov_set_progress_bar(g_progress.bar.window, &g_progress.bar, nullptr);
  if (progress.fraction > 1e-10) set_time(window, kRemaining, remaining_seconds(elapsed, progress.fraction));
  WCHAR line[256];
  const WCHAR* format = ac_text(5502);
  // The limit of 250 leaves room in the 256 characters for the carriage return appended next. The
  // second number is 2 for a draft and 3 otherwise.
  u16snprintf(line, 250, format ? format : u"%i %i %i", progress.pass, (d->raytrace_flags & AC_RT_DRAFT) ? 2 : 3,
              int(progress.pass_value));
  lstrcatW(line, u"\r");
  ac_print_via_host(line);
  g_progress.last_fraction = progress.fraction;
}

// The stored handle is cleared before the window is destroyed, so nothing run during destruction
// finds it. Calling this with no window open does nothing.
void destroy_progress_window() {
  HWND window = g_progress.window;
  g_progress.window = nullptr;
  if (window && IsWindow(window)) DestroyWindow(window);
}

// The page's procedure for its template; the next entry's for the others.


}  // namespace

// Returned by reference, so callers can set the mode as well as read it; setting it does not
// change a page already on screen.
int& ov4::rt_page_mode() { return g_page.mode; }
int& ov4::rt_page_panorama_refresh() { return g_page.panorama_refresh; }
HWND ov4::rt_progress_window() { return g_progress.window; }

// Index 0 shows the trace controls and hides the list controls; other indices do the reverse and
// set the list title. Controls missing from the template are skipped.
int ac_rt_page_layout(HWND page, int mode_index) {
  const bool trace = mode_index == 0;
  for (int id : {1384, 1385, 1386, kBar, kElapsed, kRemaining, kSettings, kStart, kStop, kExposure})
    if (HWND c = GetDlgItem(page, id)) ShowWindow(c, trace ? SW_SHOW : SW_HIDE);
  for (int id : {kListTitle, kList, kNew, kEdit, kDelete, kRender})
    if (HWND c = GetDlgItem(page, id)) ShowWindow(c, trace ? SW_HIDE : SW_SHOW);
  if (!trace) SetDlgItemTextW(page, kListTitle, ac_text(mode_index == 1 ? 1391 : 1392));
  return 1;
}

INT_PTR CALLBACK ac_rt_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_progress_bar_message_handler(page, message, wparam, lparam, kBar)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      init_page(page);
      return TRUE;
    case WM_TIMER:
      if (wparam == kTimer) page_tick(page);
      return TRUE;
    case WM_COMMAND:
      page_command(page, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_DESTROY: {
      KillTimer(page, kTimer);
      _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
      // The bar is unbound only if it still belongs to this page, so a newer page that has already
      // bound its own control keeps it.
      if (request.progress.window && GetParent(request.progress.window) == page) request.progress.window = nullptr;
      return FALSE;
    }
  }
  return FALSE;
}

HWND ac_open_rt_progress_window(void) {
  // Only one progress window exists at a time, so an earlier one goes first. The new handle is
  // stored by init_progress while the dialog is being created.
  destroy_progress_window();
  return CreateDialogParamW(ov4::resource_module(), MAKEINTRESOURCEW(323), ov4::cad_main_window(), ac_rt_progress_proc, 0);
}

INT_PTR CALLBACK ac_rt_progress_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_progress_bar_message_handler(window, message, wparam, lparam, kBar)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      init_progress(window);
      return TRUE;
    case WM_TIMER:
      if (wparam == kTimer) progress_tick(window);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == kStopButton) {
        post_stop();
      } else if (LOWORD(wparam) == kMinimise) {
        HWND main = ov4::cad_main_window();
        // The main window was disabled by init_progress and must take input again before it is
        // minimised, or it could not be used once restored.
        EnableWindow(main, TRUE);
        ShowWindow(main, SW_MINIMIZE);
        ac_wake_cad_thread();
      }
      return TRUE;
    case WM_DESTROY:
      KillTimer(window, kTimer);
      if (g_progress.window == window) g_progress.window = nullptr;
      return FALSE;
  }
  return FALSE;
}

LRESULT CALLBACK ac_rt_progress_key_proc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
  const int index = GetDlgCtrlID(button) == kMinimise ? 1 : 0;
  WNDPROC previous = g_progress.button_procs[index];
  // Claiming all keys keeps the dialog's own keyboard handling from taking Escape, so its key-up
  // reaches the test below.
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (message == WM_KEYUP && wparam == VK_ESCAPE) {
    post_stop();
    return 0;
  }
  return previous ? CallWindowProcW(previous, button, message, wparam, lparam) : DefWindowProcW(button, message, wparam, lparam);
}

void ov4::install_rt_page(HostParts& parts) {
  enter_method_page(parts, 123, ac_rt_page_proc);
  parts.open_rt_progress_window = ac_open_rt_progress_window;
  parts.destroy_viewport_progress = destroy_progress_window;
}

// The control window: the render host's top-level window on the UI thread, owned by the CAD main
// window. Expanded it shows the current render view in the display window inside the view tabs
// with two scroll bars, and on the right a panel with the method tabs and their page, the
// navigation legend and the Close button, with a status field along the bottom; collapsed it shows
// the panel alone. Its placement is remembered in the registry, its 100 ms timer opens the dialog
// loop's dialogs and starts a command's loop callback, and its commands stop runs and take their
// completions. host_hwnd and host_hwnd_parent answer the core's questions about the windows its
// dialogs belong to.
#include "control_menus.h"
#include "control_window.h"
#include "host_parts.h"
#include "render_windows.h"

#include "acdocman.h"
#include "ov3/composite_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/radiosity.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/reactors.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/walkabout.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/registry.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace {

constexpr int kMethodTabs = 1153, kStatus = 1165, kDisplay = 1147, kVScroll = 1157, kHScroll = 5039;
constexpr int kLegendToggle = 1395;
constexpr UINT_PTR kTimer = 1;
// The first three bits are tested in the document flags that ov_document_flags returns.
// kViewportImage is different: it is tested in raytrace_flags.
constexpr int kExpandedBit = 0x100, kModelLoaded = 0x1, kSolution = 0x10, kViewportImage = 0x2000;
// Sent by the CAD thread before a drawing's render document goes (lParam: the document).
constexpr UINT kLetGoOfDocument = WM_APP + 20;
// The key lives under HKEY_LOCAL_MACHINE and holds two string values, EXPANDED and COLLAPSED, one
// for each shape of the window.
const WCHAR kPlacementKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";

// What the window keeps between messages. Everything is touched on the UI thread, except the
// status text, which the CAD thread sets for the model-loading request.
struct Window {
  // Module of the dialog templates and window classes. Both the class registration and the window
  // creation store it, because on_create and ac_open_method_page read it from here.
  HINSTANCE resources = nullptr;
  HWND window = nullptr, method_tabs = nullptr, view_tabs = nullptr, status = nullptr, close = nullptr;
  HWND display = nullptr, vscroll = nullptr, hscroll = nullptr, legend = nullptr, page = nullptr;
  // Layout values, fixed by the first page ever made.
  int panel_width = 0, button_height = 0, button_width = 0;
  // 10 less the sizing frame's width: a frame of 4 gives 6. layout uses it both right of the panel
  // and between the scroll bar and the panel.
  int margin = 0;
  // Limits that on_sizing applies to a drag. Equal minimum and maximum widths, as in the collapsed
  // shape, fix the width.
  int min_width = 0, max_width = 0, min_height = 0, max_height = 0;
  int client_width = 0, client_height = 0;
  int collapsed = 0;
  // The set last built by ac_build_method_tabs. on_notify needs it to turn a tab index into a
  // page, since the same index means different pages in different sets.
  int tab_set = 0;
  // 1 while the view tabs have their second tab, the rendered image; it stops ac_insert_image_tab
  // from adding another.
  int image_tab = 0;
  int menu_open = 0;
  int laying_out = 0;  // placement is not saved while the window moves itself
  // Requests that on_timer takes with exchange(0). Reading and clearing in one step means a
  // request raised during the rebuild is kept for the next tick.
  std::atomic<int> tabs_changed{0}, method_changed{0};
  HWND cursor_value = nullptr;
  // The window as other threads ask for it (waking the UI thread, the later parts' entry): set when
  // it is made, cleared when it goes.
  std::atomic<HWND> handle{nullptr};
  // Guards both strings below. Hold it only to copy or assign them; draw_status takes it itself,
  // so calling that with the lock held would deadlock.
  std::mutex status_lock;
  std::u16string status_text, status_prefix;
};
Window g;

// The window's own document sits in its user data. While that is empty, or there is no window, the
// host's current document stands in, and the result may still be null, so callers check it.
_OV3_DOCUMENT* window_doc() {
  if (!g.window) return host_get_current_doc();
  auto* doc = reinterpret_cast<_OV3_DOCUMENT*>(GetWindowLongPtrW(g.window, GWLP_USERDATA));
  return doc ? doc : host_get_current_doc();
}

// A run is active while the core's thread word is not 0; the core's threads write the words.
bool raytrace_active(const _OV3_DOCUMENT* doc) { return doc && __atomic_load_n(&doc->raytrace_thread, __ATOMIC_ACQUIRE) != 0; }
// A null document counts as not running, so callers can pass window_doc() unchecked.
bool radiosity_active(const _OV3_DOCUMENT* doc) { return doc && __atomic_load_n(&doc->radiosity_thread, __ATOMIC_ACQUIRE) != 0; }
// The flag alone is not enough: with render method 1 the answer is false even when the bit is set.
bool viewport_image(const _OV3_DOCUMENT* doc) {
  return doc && (doc->raytrace_flags & kViewportImage) && (doc->render_method == 0 || doc->render_method == 2);
}
// The parts table's entries are optional; without this one no panorama run is assumed.
bool panorama_run() { return ov4::host_parts().panorama_run_active && ov4::host_parts().panorama_run_active(); }

void refresh_menu(int mode) {
  if (ov4::host_parts().set_main_menu) ov4::host_parts().set_main_menu(mode);
}
// A ray trace or radiosity run holds the menu in mode 1 or 2.
bool menu_busy() { return ac_menu_mode() == 1 || ac_menu_mode() == 2; }

int frame_width() { return GetSystemMetrics(SM_CXFRAME); }

RECT window_rect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// The tab control's display area in its parent's coordinates.
RECT display_area(HWND tabs) {
  // Three steps: the client rectangle, then TCM_ADJUSTRECT with FALSE to cut off the tab row and
  // borders, then a mapping to the parent. The count 2 maps the rectangle as its two corner
  // points.
  RECT r{};
  GetClientRect(tabs, &r);
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  MapWindowPoints(tabs, GetParent(tabs), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A missing label still gives a tab, a blank one, so the later indexes keep matching page_template
// and the view numbers.
void insert_tab(HWND tabs, int index, const WCHAR* label) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<WCHAR*>(label ? label : u"");
  SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

void set_tab_label(HWND tabs, int index, const WCHAR* label) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<WCHAR*>(label ? label : u"");
  SendMessageW(tabs, TCM_SETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

// ---- Placement in the registry ---------------------------------------------------------------------

bool write_placement(const WCHAR* name, const WCHAR* text) {
  HKEY key = nullptr;
  // Opens the key or makes it when absent. An account without write access to it gets false here,
  // and save_placement ignores that, so the window works on without remembering its place.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPlacementKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The size is in bytes and counts the closing null: "10,20" is 5 characters, so (5 + 1) * 2 = 12
  // bytes.
  const LSTATUS s = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                   DWORD((lstrlenW(text) + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return s == ERROR_SUCCESS;
}

// ---- Pages -----------------------------------------------------------------------------------------

// A page without a procedure of its own: it centres itself in the method tabs and re-texts.
INT_PTR CALLBACK plain_page_proc(HWND page, UINT msg, WPARAM, LPARAM) {
  // WM_INITDIALOG arrives while CreateDialogParamW is still running, before g.page is set, so the
  // tabs are found through the page's parent.
  if (msg != WM_INITDIALOG) return FALSE;
  ac_center_page(GetParent(page), page);
  ov_init_window_text(page, ov4::string_table());
  return TRUE;
}

// The current page goes; the UI thread's pump stops giving it dialog handling.
void drop_page() {
  // Harmless without a page. Both records of the handle are cleared together, since the message
  // pump must not test messages against a destroyed dialog.
  if (g.page) DestroyWindow(g.page);
  g.page = nullptr;
  ov4::current_page_window() = nullptr;
}

// Gives the dialog template for a tab, or 0 for an index outside the set. In set 1, tab 2 gives
// 123, the page that tab 1 gives in sets 0 and 2. A set other than 0, 1, 2 and 99 gives 319
// whatever the tab.
int page_template(int tab_set, int tab) {
  static const int plain[] = {250, 123, 252}, radiosity[] = {250, 251, 123, 252};
  if (tab_set == 0 || tab_set == 2) return tab >= 0 && tab < 3 ? plain[tab] : 0;
  if (tab_set == 1) return tab >= 0 && tab < 4 ? radiosity[tab] : 0;
  if (tab_set == 99) return 276;
  return 319;
}

// The first page made fixes the panel's width and the buttons' size.
void note_first_page(HWND page) {
  // A nonzero width marks the values as taken. Later pages may be wider or narrower, but the panel
  // keeps its size.
  if (g.panel_width) return;
  RECT r{};
  GetClientRect(page, &r);
  // The page's client width plus 16 pixels for the tab control around it: a page 200 wide gives a
  // panel of 216.
  g.panel_width = r.right + 16;
  RECT b{};
  // Button 1158 on the page is the measure for the window's own buttons and status field. A page
  // without it leaves both sizes 0.
  if (HWND button = GetDlgItem(page, 1158)) GetClientRect(button, &b);
  g.button_height = b.bottom;
  g.button_width = b.right;
}

// ---- Layout ----------------------------------------------------------------------------------------

void size_display(_OV3_DOCUMENT* doc) {
  // Layout can run before both controls exist; there is nothing to size then.
  if (!g.view_tabs || !g.display) return;
  const RECT area = display_area(g.view_tabs);
  if (ov4::host_parts().size_display_window && doc) {
    RECT screen = area;  // the entry takes the area on the screen
    MapWindowPoints(g.window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    ov4::host_parts().size_display_window(doc, doc->current_view, &screen);
  } else {
    // The display window is a sibling of the view tabs, not their child, so the area in parent
    // coordinates serves directly as its position.
    MoveWindow(g.display, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  }
}

// Places the children in a client area of W by H. With W 800, H 600, panel 216, margin 6, buttons
// 24 and scroll bars 17, the panel starts at x 578, the view is 555 by 551, the horizontal bar
// ends at y 568 and the bottom row starts at y 572.
void layout(int W, int H) {
  const int b = g.button_height, m = g.margin, t = g.panel_width;
  const int v = GetSystemMetrics(SM_CXVSCROLL), h = GetSystemMetrics(SM_CYHSCROLL);
  const int x = W - t - m;
  // Expanded, the tabs leave room below for the legend, two button heights and a gap of 8.
  // Collapsed, the legend is hidden and the tabs reach down to the Close button.
  MoveWindow(g.method_tabs, x, 0, t, g.collapsed ? H - b - 8 : H - 3 * b - 16, TRUE);
  // Comes after the move, because the page takes its size from the tab control's new client area.
  if (g.page) ac_center_page(g.method_tabs, g.page);
  InvalidateRect(g.method_tabs, nullptr, TRUE);
  MoveWindow(g.close, x, H - b - 4, t, b, TRUE);
  const int view_width = x - v - m, view_height = H - b - h - 8;
  MoveWindow(g.view_tabs, 0, 0, view_width, view_height, TRUE);
  // Must follow the move of the view tabs, whose display area it reads.
  size_display(window_doc());
  MoveWindow(g.vscroll, view_width, 0, v, view_height, TRUE);
  MoveWindow(g.hscroll, 0, view_height, view_width, h, TRUE);
  MoveWindow(g.status, 4, H - b - 4, x - 8, b, TRUE);
  // The legend is made last in on_create, so earlier layouts run without it. It keeps its own
  // width and is centred in the panel: 180 wide in a panel of 216 at x 578 puts it at 578 + 18 =
  // 596.
  if (g.legend) {
    RECT r{};
    GetWindowRect(g.legend, &r);
    const int lw = r.right - r.left;
    MoveWindow(g.legend, x + (t - lw) / 2, H - 3 * b - 8, lw, 2 * b, TRUE);
  }
  // The method tabs and the Close button are not in this list, so they stay visible in both
  // shapes.
  const int show = g.collapsed ? SW_HIDE : SW_SHOW;
  for (HWND w : {g.view_tabs, g.display, g.vscroll, g.hscroll, g.status, g.legend})
    if (w) ShowWindow(w, show);
}

}  // namespace

// Places the children only. Unlike size_changed it neither tells the core nor saves the placement.
int ac_layout_control_window(HWND, int width, int height) {
  layout(width, height);
  return 1;
}

namespace {

void save_placement() {
  // on_create and the expanding code raise laying_out while they move the window, so that
  // intermediate positions do not overwrite the remembered one.
  if (g.laying_out || !g.window) return;
  RECT r = window_rect(g.window);
  ac_save_control_window_placement(&r);
}

// After a size change: the children placed, the core told, the placement kept.
void size_changed(int W, int H) {
  g.client_width = W, g.client_height = H;
  // The display window must have its new size before the core is told of the change. Collapsed,
  // the display is hidden and the core is not told.
  layout(W, H);
  if (!g.collapsed) ov_change_display_size(window_doc());
  save_placement();
}

// Takes the same path as WM_SIZE with the present client area, for callers that changed the shape
// and cannot rely on a size message having done the work.
void relayout() {
  RECT c{};
  GetClientRect(g.window, &c);
  size_changed(c.right, c.bottom);
}

void set_maximize_box(bool on) {
  // The present style is read first and one bit changed, so the other style bits survive.
  LONG style = GetWindowLongW(g.window, GWL_STYLE);
  style = on ? style | WS_MAXIMIZEBOX : style & ~WS_MAXIMIZEBOX;
  SetWindowLongW(g.window, GWL_STYLE, style);
}

// x and y that centre a w by h window on the rectangle.
POINT centred_on(const RECT& r, int w, int h) { return {(r.left + r.right - w) / 2, (r.top + r.bottom - h) / 2}; }

// ---- Navigation legend -------------------------------------------------------------------------------

struct LegendRow {
  // One legend button: the command it sends, its icon in each of the three tables, and the number
  // of its label text.
  int command, image_icon, orbit_icon, walk_icon, label;
};
constexpr LegendRow kLegendRows[6] = {{1148, 153, 103, 108, 183}, {1281, 141, 101, 109, 178},
                                      {1150, 155, 105, 112, 179}, {1149, 156, 104, 113, 182},
                                      {1155, 114, 106, 110, 181}, {1154, 115, 107, 111, 180}};
// The three item tables: the image view, orbiting, walking.
_OV3_LEGEND_ITEM g_legend_items[3][6];
// Set before loading, so the load is tried once. If the icon module is missing then, the icons
// stay null, but the commands and labels are filled in all the same.
bool g_legend_icons = false;

void load_legend_icons() {
  if (g_legend_icons) return;
  g_legend_icons = true;
  HMODULE icons = ov4::icon_module();
  for (int i = 0; i < 6; ++i) {
    const LegendRow& r = kLegendRows[i];
    const int ids[3] = {r.image_icon, r.orbit_icon, r.walk_icon};
    for (int set = 0; set < 3; ++set) {
      _OV3_LEGEND_ITEM& item = g_legend_items[set][i];
      // The commands are the same in all three tables. Only the icon and its number in user1
      // differ from set to set.
      item.control_id = r.command;
      item.user1 = ids[set];
      item.user2 = r.label;
      item.icon = icons ? LoadIconW(icons, MAKEINTRESOURCEW(ids[set])) : nullptr;
    }
  }
}

// The image view comes first whatever the navigation mode. Otherwise the mode of view 0 decides,
// and without a document the walking table is used.
const _OV3_LEGEND_ITEM* legend_table() {
  _OV3_DOCUMENT* doc = window_doc();
  if (doc && doc->current_view == 1) return g_legend_items[0];
  if (doc && doc->views[0].navigation == 2) return g_legend_items[1];
  return g_legend_items[2];
}

}  // namespace

// Loads the icons itself, so it can be called before the legend dialog has been made.
const _OV3_LEGEND_ITEM* ac_navigation_items(int orbit) {
  load_legend_icons();
  return g_legend_items[orbit ? 1 : 2];
}

namespace {

INT_PTR CALLBACK legend_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Must precede the handler call, which receives the item table already with this message.
  if (msg == WM_INITDIALOG) load_legend_icons();
  // The shared handler sees each message first. The switch below gets only those it did not take,
  // so for the others nothing here runs.
  if (ov_legend_message_handler(dlg, msg, wp, lp, legend_table(), 6, kLegendToggle, g.window, 1)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG:
      ov_init_window_text(dlg, ov4::string_table());
      if (g.window) relayout();
      return TRUE;
    case WM_COMMAND:
      // Button clicks go on to the control window unchanged, so on_command treats them like its
      // own navigation commands.
      SendMessageW(g.window, WM_COMMAND, wp, lp);
      return TRUE;
    case WM_CONTEXTMENU:
      // For WM_CONTEXTMENU wParam is the window under the cursor; only a right click on the toggle
      // opens the walkabout dialog.
      if (reinterpret_cast<HWND>(wp) == GetDlgItem(dlg, kLegendToggle) && ov4::host_parts().walkabout_dialog)
        ov4::host_parts().walkabout_dialog(g.window);
      return TRUE;
  }
  return FALSE;
}

// Commands 1148, 1281, 1149, 1150, 1154 and 1155: the image view scrolls and zooms; the model view's
// camera moves by the document's steps, twice them with bit 31 of wParam, half with bit 30.
bool navigate(int id, WPARAM wp) {
  _OV3_DOCUMENT* doc = window_doc();
  if (!doc) return true;
  // The clamp keeps an out-of-range view number from indexing past the document's views.
  _OV3_RENDER_VIEW* view = &doc->views[std::clamp(doc->current_view, 0, OV_DOCUMENT_VIEWS - 1)];
  if (doc->current_view == 1) {
    switch (id) {
      // Windows uses the same values for line up and line left, and for line down and line right,
      // so 1149 scrolls right and 1150 left with the vertical names.
      case 1148: scroll_raytrace_image(view, WM_VSCROLL, SB_LINEUP, g.vscroll); break;
      case 1281: scroll_raytrace_image(view, WM_VSCROLL, SB_LINEDOWN, g.vscroll); break;
      case 1149: scroll_raytrace_image(view, WM_HSCROLL, SB_LINEDOWN, g.hscroll); break;
      case 1150: scroll_raytrace_image(view, WM_HSCROLL, SB_LINEUP, g.hscroll); break;
      case 1155: case 1154:
        // 1155 zooms in one step and 1154 out. The legend call then rewrites the image tab's label
        // with the new magnification.
        ov_zoom_raytrace_image(id == 1155 ? 1 : -1);
        host_set_legend(view, 0);
        return true;
    }
    ov_set_scroll_bars(view);
    return true;
  }
  // The camera stays where it is while a ray trace or radiosity run holds the menu. Scrolling and
  // zooming the image, handled above, remain possible.
  if (menu_busy()) return true;
  // Bit 31 is tested first, so with both bits set the step is doubled.
  const double factor = (wp & 0x80000000u) ? 2.0 : (wp & 0x40000000u) ? 0.5 : 1.0;
  const bool orbit = doc->views[0].navigation == 2;
  const double sign = (id == 1148 || id == 1150 || id == 1155) ? 1.0 : -1.0;
  const double amount = sign * factor;
  switch (id) {
    case 1148: case 1281:
      orbit ? ov_view_dolly(amount * doc->dolly_factor, view) : ov_view_move(amount * doc->walk_step, view);
      break;
    case 1150: case 1149:
      // Orbiting takes the opposite sign to turning. For 1150 with bit 30 set, amount is 1.0 * 0.5
      // = 0.5: orbiting moves by -0.5 times orbit_angle, turning by +0.5 times turn_angle.
      orbit ? ov_view_orbit(-amount * doc->orbit_angle, view) : ov_view_turn(amount * doc->turn_angle, view);
      break;
    // on_command passes only six ids, so what is left here is 1155 with a positive amount and 1154
    // with a negative one.
    default:
      orbit ? ov_view_orbit_up_or_down(amount * doc->tilt_angle, view)
            : ov_view_look_up_or_down(amount * doc->look_angle, view);
  }
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // The preview is paused after the camera has moved and before the view is drawn anew from the
  // new position.
  ov_pause_preview_rt(view);
  ac_display_regen(doc, 1);
  return true;
}

// ---- Stop and completion commands -----------------------------------------------------------------------

void call_loop_callback(int event) {
  // The event goes into the shared record before the call, since the callback receives only the
  // record: 1 when the loop starts, 2 when a run finishes, 3 when it is stopped.
  ac_loop_callback& record = ov4::loop_callback_record();
  record.event = event;
  if (record.callback) record.callback(&record);
}

// Ends one run: radiosity if it is active, otherwise the ray trace. With no run active it still
// enables the view tabs and reports event 3 to an active loop callback.
void stop_run(_OV3_DOCUMENT* doc) {
  ov4::RenderWindowFlags& f = ov4::render_window_flags();
  EnableWindow(g.view_tabs, TRUE);
  if (radiosity_active(doc)) {
    ov_pause_radiosity(doc, g.window);
    ac_set_stage_tabs(1, 1);
    refresh_menu(0);
  } else if (raytrace_active(doc)) {
    ov_pause_raytracing(doc, g.window);
    // A trace into the drawing's viewport gives control back to the CAD window. That window is
    // enabled before it is brought forward, and end is set before the CAD thread is woken to look
    // at it.
    if (viewport_image(doc)) {
      HWND main = ov4::cad_main_window();
      EnableWindow(main, TRUE);
      SetForegroundWindow(main);
      f.end = 1;
      ac_wake_cad_thread();
      if (ov4::host_parts().destroy_viewport_progress) ov4::host_parts().destroy_viewport_progress();
    }
    // A panorama run keeps its own tabs; its finishing step comes last, after the menu has gone
    // back to idle.
    if (!panorama_run()) ac_set_stage_tabs(2, 1);
    refresh_menu(0);
    if (panorama_run() && ov4::host_parts().finish_panorama_run) ov4::host_parts().finish_panorama_run();
  }
  if (f.callback_active) call_loop_callback(3);
}

void diagnostic_next() {
  // action_mode is read anew at each step, so setting it to 0 ends the sequence.
  const int mode = ov4::render_window_flags().action_mode;
  if (mode && ov4::host_parts().diagnostic_step) ov4::host_parts().diagnostic_step(mode);
}

void radiosity_finished() {
  ov4::RenderWindowFlags& f = ov4::render_window_flags();
  ac_set_stage_tabs(1, 1);
  EnableWindow(g.view_tabs, TRUE);
  // With a loop callback active, the callback decides what follows. Focus, menu and diagnostic
  // steps are left alone.
  if (f.callback_active) return call_loop_callback(2);
  // end is set when the window has been closed to the CAD side; taking the focus then would pull
  // the user back.
  if (!f.end) {
    SetFocus(g.window);
    refresh_menu(0);
  }
  if (f.diagnostic_started) diagnostic_next();
}

void raytrace_finished(_OV3_DOCUMENT* doc) {
  ov4::RenderWindowFlags& f = ov4::render_window_flags();
  ov4::HostParts& p = ov4::host_parts();
  // The core posts the completion from its trace's last steps and clears the run's thread word just
  // after: what follows (closing, the next trace of a loop callback) must see the run ended. The
  // trace's last reports may still send this thread messages: they are handled while it waits.
  ov4::wait_taking_sent_messages([doc] { return !raytrace_active(doc); });
  EnableWindow(g.view_tabs, TRUE);
  const bool panorama = panorama_run();
  if (!panorama) ac_set_stage_tabs(2, 1);
  if (f.callback_active) {
    // In a loop the viewport's progress window goes and the control window is shown again before
    // the callback hears of the finish.
    if (viewport_image(doc)) {
      if (p.destroy_viewport_progress) p.destroy_viewport_progress();
      ShowWindow(g.window, SW_SHOW);
    }
    return call_loop_callback(2);
  }
  if (!f.end) {
    SetFocus(g.window);
    refresh_menu(0);
  }
  // One follow-up at most: the next step of a panorama, the next diagnostic step, or the automatic
  // save of the image. Intermediate images of the first two are therefore not saved from here.
  if (panorama) {
    if (p.continue_panorama_run) p.continue_panorama_run();
  } else if (f.diagnostic_started) {
    diagnostic_next();
  } else if (doc && p.autosave_image) {
    p.autosave_image(doc);
  }
  // Left to the end, because waking the CAD thread with end set hands control back to it, and the
  // image should have been passed to autosave first.
  if (viewport_image(doc)) {
    if (p.destroy_viewport_progress) p.destroy_viewport_progress();
    f.end = 1;
    ac_wake_cad_thread();
  }
}

void start_loop_callback() {
  ov4::RenderWindowFlags& f = ov4::render_window_flags();
  // A second start while a callback is active is ignored, as is a start without a registered
  // callback.
  if (f.callback_active || !ov4::loop_callback_record().callback) return;
  // Raised before the call, so that a run the callback starts reports its finish to the callback.
  f.callback_active = 1;
  call_loop_callback(1);
}

// A drawing's render document is about to go: what the window runs on it ends (the run's threads
// and its completion must not outlive it), a completion already queued for it is dropped, and the
// window forgets it, falling back to the current document. The CAD thread waits for this.
void let_go_of(_OV3_DOCUMENT* doc) {
  if (!doc) return;
  bool stopped = false;
  // Runs are stopped before the queue is searched, since stopping one may still leave a completion
  // queued.
  if (radiosity_active(doc)) ov_pause_radiosity(doc, g.window), stopped = true;
  if (raytrace_active(doc)) ov_pause_raytracing(doc, g.window), stopped = true;
  // Compares the stored pointer itself. window_doc() would fall back to the current document and
  // could match one the window does not hold.
  const bool shown = reinterpret_cast<_OV3_DOCUMENT*>(GetWindowLongPtrW(g.window, GWLP_USERDATA)) == doc;
  if (shown) SetWindowLongPtrW(g.window, GWLP_USERDATA, 0);
  if (!shown && !stopped) return;
  MSG queued[64];
  int kept = 0;
  MSG m;
  // Takes the queued commands out and keeps all but the two completions. The count is tested
  // first, so no message is removed without room to keep it, and dropped ones use no room.
  while (kept < 64 && PeekMessageW(&m, g.window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    const WORD id = LOWORD(m.wParam);
    if (id != OV3_RT_DONE_COMMAND && id != OV3_RAD_FINISHED_COMMAND) queued[kept++] = m;
  }
  // Posted back in their old order, and only after the search, which would otherwise find them
  // again.
  for (int i = 0; i < kept; ++i) PostMessageW(g.window, WM_COMMAND, queued[i].wParam, queued[i].lParam);
}

// ---- Messages ----------------------------------------------------------------------------------------------

void on_create(HWND hwnd, _OV3_DOCUMENT* doc) {
  // Stored first, because the helpers called below reach the window and its document through g.
  g.window = hwnd;
  g.handle.store(hwnd);
  g.laying_out = 1;  // placed by its creator; nothing is remembered before that
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(doc));
  ov_center_window(hwnd);
  SetWindowTextW(hwnd, u"Orvista");
  const RECT wr = window_rect(hwnd);
  const int ww = wr.right - wr.left;
  // 109 horizontal dialog units in pixels, at 4 units to the base width: a base of 8 gives 8 * 109
  // / 4 = 218. It is provisional, since the panel's width is known only once the first page
  // exists.
  const int first_width = LOWORD(GetDialogBaseUnits()) * 109 / 4;
  g.method_tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                  ww - first_width - frame_width() - 8, 0, first_width, 250, hwnd,
                                  reinterpret_cast<HMENU>(INT_PTR(kMethodTabs)), g.resources, nullptr);
  // The first page re-texts itself and so gives the dialog font its template's; the frame, which
  // has no font of its own, is re-texted only at the end.
  ac_build_method_tabs(hwnd, 0, doc ? doc->render_method : 0);
  // The tabs are measured in the font their labels are drawn in.
  SendMessageW(g.method_tabs, WM_SETFONT, reinterpret_cast<WPARAM>(ov_get_window_font()), FALSE);
  // Relies on the page just built, which set panel_width: a panel of 216 gives a window width of
  // 236.
  g.min_width = g.max_width = g.panel_width + 20;
  SetWindowPos(g.method_tabs, nullptr, 0, 0, g.panel_width, 250, SWP_NOMOVE | SWP_NOZORDER);
  // This size and those of the controls below are provisional; the first WM_SIZE after creation
  // runs layout over them.
  g.view_tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_MULTILINE, 0, 0,
                                413, 250, hwnd, nullptr, g.resources, nullptr);
  SendMessageW(g.view_tabs, WM_SETFONT, reinterpret_cast<WPARAM>(ov_get_window_font()), FALSE);
  ac_build_view_tabs(hwnd);
  // Being owner-drawn, the field sends WM_DRAWITEM to this window, where draw_status paints the
  // stored text.
  g.status = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 377, 428, g.button_height, hwnd,
                             reinterpret_cast<HMENU>(INT_PTR(kStatus)), g.resources, nullptr);
  // The id IDOK routes a click to the closing branch of on_command.
  g.close = CreateWindowExW(0, u"Button", u"^^1005", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                            ww - g.panel_width - frame_width() - 8, 404, g.panel_width, g.button_height, hwnd,
                            reinterpret_cast<HMENU>(INT_PTR(IDOK)), g.resources, nullptr);
  // Read after the view tabs have their font and label, because both affect the height of the tab
  // row.
  const RECT area = display_area(g.view_tabs);
  g.display = CreateWindowExW(0, u"OVACADDISPLAY", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                              area.right - area.left, area.bottom - area.top, hwnd,
                              reinterpret_cast<HMENU>(INT_PTR(kDisplay)), g.resources, nullptr);
  g.vscroll = CreateWindowExW(0, u"scrollbar", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 413, 0, 15, 362, hwnd,
                              reinterpret_cast<HMENU>(INT_PTR(kVScroll)), g.resources, nullptr);
  g.hscroll = CreateWindowExW(0, u"scrollbar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 350, 413, 15, hwnd,
                              reinterpret_cast<HMENU>(INT_PTR(kHScroll)), g.resources, nullptr);
  RECT c{};
  GetClientRect(hwnd, &c);
  g.client_width = c.right, g.client_height = c.bottom;
  g.margin = 10 - frame_width();
  SetTimer(hwnd, kTimer, 100, nullptr);
  if (doc) {
    _OV3_RENDER_VIEW* view = &doc->views[0];
    ov_init_view(doc, view, g.display);
    view->kind = 2;
    // Height over width, with the division done in double: 640 by 480 gives 0.75, where integers
    // would give 0. A negative width gives -1.
    view->pixel_aspect = doc->image_width < 0 ? -1.0 : double(doc->image_height) / double(doc->image_width);
    ov_init_display(doc, view, g.display);
  }
  SetFocus(hwnd);
  ov_init_window_text(hwnd, ov4::string_table());
  // Made last, because its WM_INITDIALOG lays the window out and needs the other controls to
  // exist.
  g.legend = CreateDialogParamW(g.resources, MAKEINTRESOURCEW(294), hwnd, legend_proc, 0);
}

void on_command(HWND hwnd, WPARAM wp, LPARAM lp) {
  // The id alone decides. The notification code in the high word is not looked at.
  const int id = LOWORD(wp);
  _OV3_DOCUMENT* doc = window_doc();
  switch (id) {
    case 1148: case 1281: case 1149: case 1150: case 1154: case 1155:
      navigate(id, wp);
      return;
    case IDOK:
      ov4::clip_planes_changed_flag() = 0;
      ac_close_control_window(hwnd, 0);
      return;
    // on_key_up sends 3 for Escape during a run, so key and button share this path.
    case IDCANCEL: case 3:
      stop_run(doc);
      return;
    case 10000:
      radiosity_finished();
      return;
    case 10001:
      raytrace_finished(doc);
      return;
    case 10002:
      start_loop_callback();
      return;
    case 1316: case 1317:
      // Only the method is noted here. Rebuilding the tabs destroys the current page, which may be
      // the sender of this command, so on_timer does that on a later message.
      if (doc) doc->render_method = id == 1316 ? 0 : 1;
      g.method_changed = 1;
      return;
    case kLegendToggle:
      // Only the menu marks are brought in line here: 4113 is checked when view 0 is not orbiting,
      // 4114 when it is.
      if (!menu_busy() && doc) {
        if (HMENU menu = GetMenu(hwnd)) {
          const bool orbit = doc->views[0].navigation == 2;
          CheckMenuItem(menu, 4113, MF_BYCOMMAND | (orbit ? MF_UNCHECKED : MF_CHECKED));
          CheckMenuItem(menu, 4114, MF_BYCOMMAND | (orbit ? MF_CHECKED : MF_UNCHECKED));
        }
      }
      return;
  }
  // Ids not handled above belong to the menu and go to the menu part when it is installed.
  if (ov4::host_parts().control_menu_command) ov4::host_parts().control_menu_command(hwnd, id);
  (void)lp;
}

void on_timer(HWND hwnd) {
  ov4::RenderWindowFlags& f = ov4::render_window_flags();
  _OV3_DOCUMENT* doc = window_doc();
  if (g.tabs_changed.exchange(0)) {
    ac_build_method_tabs(hwnd, 0, doc ? doc->render_method : 0);
    refresh_menu(ac_menu_mode());
  }
  if (g.method_changed.exchange(0)) {
    EnableWindow(g.view_tabs, TRUE);
    // Reapplies the model view's display type before the tabs are rebuilt for the new method.
    if (doc) ac_set_display_type(hwnd, doc->views[0].display_type, 0);
    ac_build_method_tabs(hwnd, 0, doc ? doc->render_method : 0);
    refresh_menu(ac_menu_mode());
    g.cursor_value = nullptr;
  }
  ac_run_pending_loop_dialog();
  const int mode = f.action_mode;
  // Mode 999 asks for the loop callback. It is posted, so it runs after this handler has returned,
  // and the mode is cleared so that the next tick does not post it again.
  if (mode == 999) {
    PostMessageW(hwnd, WM_COMMAND, 10002, 0);
    f.action_mode = 0;
  } else if (mode && !f.diagnostic_started) {
    f.diagnostic_started = 1;
    if (ov4::host_parts().diagnostic_step) ov4::host_parts().diagnostic_step(mode);
  }
}

void on_notify(HWND hwnd, const NMHDR* n) {
  if (n->code != TCN_SELCHANGE) return;
  _OV3_DOCUMENT* doc = window_doc();
  if (n->hwndFrom == g.method_tabs) {
    // The set is unchanged, so only the page is replaced.
    const int tab = int(SendMessageW(g.method_tabs, TCM_GETCURFOCUS, 0, 0));
    ac_open_method_page(hwnd, tab, g.tab_set);
  } else if (n->hwndFrom == g.view_tabs && doc) {
    const int tab = int(SendMessageW(g.view_tabs, TCM_GETCURSEL, 0, 0));
    // The preview is paused before the switch. The tab index is also the view index: 0 the model,
    // 1 the rendered image.
    ov_pause_preview_rt(&doc->views[0]);
    ac_select_view(doc, tab);
    ov_switch_view(&doc->views[tab]);
    refresh_menu(ac_menu_mode());
  }
}

void draw_status(HDC dc, const RECT& rc) {
  std::u16string text;
  {
    std::lock_guard<std::mutex> lock(g.status_lock);
    // The text is copied so that the lock is not held while painting.
    text = g.status_text;
  }
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, ov_get_window_font());
  ov_DrawStatusText(dc, &rc, text.c_str(), 0);
  // The caller owns the device context, so its former font is put back.
  SelectObject(dc, old);
}

void on_key_up(HWND hwnd, WPARAM key) {
  ov4::RenderRegion& r = ov4::render_region();
  // While a region is being selected, keys belong to the selection. The return below keeps Escape
  // from also stopping a run.
  if (r.selection != 0) {
    // Escape abandons the selection and marks that with -2 in the first pixel value. Return
    // accepts it, but only in state 1 with a left edge already set.
    if (key == VK_ESCAPE || (key == VK_RETURN && r.selection == 1 && r.left >= 0)) {
      if (key == VK_ESCAPE) r.pixels[0] = -2;
      r.selection = 0;
      InvalidateRect(g.display, nullptr, TRUE);
    }
    return;
  }
  _OV3_DOCUMENT* doc = window_doc();
  if (key == VK_ESCAPE && (raytrace_active(doc) || radiosity_active(doc))) SendMessageW(hwnd, WM_COMMAND, 3, 0);
}

void on_sizing(WPARAM edge, RECT* r) {
  // The proposed rectangle is replaced by the present one, so dragging an edge of the collapsed
  // window changes nothing.
  if (g.collapsed) {
    *r = window_rect(g.window);
    return;
  }
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  // std::clamp needs an upper bound not below the lower one. On a screen 600 wide the limits are
  // 640 and 600, and the inner maximum makes both 640.
  const int w = std::clamp(int(r->right - r->left), g.min_width, std::max(g.min_width, g.max_width));
  const int h = std::clamp(int(r->bottom - r->top), g.min_height, std::max(g.min_height, g.max_height));
  // The edge opposite the dragged one stays put; otherwise the window would slide once a limit is
  // reached.
  if (left) r->left = r->right - w;
  else r->right = r->left + w;
  if (top) r->top = r->bottom - h;
  else r->bottom = r->top + h;
}

// The display window until its own procedure arrives: it repaints through the core.
LRESULT CALLBACK display_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (WNDPROC own = ov4::host_parts().display_window_proc) return CallWindowProcW(own, hwnd, msg, wp, lp);
  if (msg == WM_PAINT) {
    // BeginPaint and EndPaint mark the area as painted. Without them Windows would go on sending
    // WM_PAINT.
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    ov_display_repaint();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

HWND ac_navigation_legend(void) { return g.legend; }
// Other threads ask here instead of reading g.window. IsWindow also turns away a handle whose
// window has just gone.
HWND ov4::control_window_handle() {
  HWND window = g.handle.load();
  return window && IsWindow(window) ? window : nullptr;
}
// Only raises the flag, so any thread may call it; the labels are rebuilt on the UI thread at the
// next tick.
void ov4::note_string_tables_changed() { g.tabs_changed = 1; }

// ---- The window procedure ------------------------------------------------------------------------------

LRESULT CALLBACK ac_control_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The core's display handling sees messages first, except during a region selection, whose keys
  // on_key_up needs, and at WM_CREATE, before the window is set up.
  if (ov4::render_region().selection == 0 && msg != WM_CREATE && ov_handle_display_message(hwnd, msg, wp, lp)) {
    if (_OV3_DOCUMENT* doc = window_doc()) host_set_legend(&doc->views[std::clamp(doc->current_view, 0, 15)], 0);
    return 1;
  }
  switch (msg) {
    case WM_CREATE:
      on_create(hwnd, static_cast<_OV3_DOCUMENT*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
      return 0;
    case WM_MOVE:
      save_placement();
      return 0;
    case WM_SIZE:
      // A minimized window has no useful client size, and size messages can arrive before
      // on_create has made the controls.
      if (wp != SIZE_MINIMIZED && g.method_tabs) size_changed(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_KILLFOCUS:
      if (_OV3_DOCUMENT* doc = window_doc()) ov_pause_preview_rt(&doc->views[0]);
      return 0;
    case WM_CLOSE:
      // Returning 0 keeps the default handling from destroying the window; closing only hides it
      // or sends it to the background.
      ac_close_control_window(hwnd, 0);
      return 0;
    case WM_SHOWWINDOW:
      // The CAD window was restored after being minimized, which ends background running. Unless
      // the window is idle, the CAD window is disabled again so that this one keeps the input.
      if (lp == SW_PARENTOPENING) {
        ov4::RenderWindowFlags& f = ov4::render_window_flags();
        f.background = 0;
        if (f.idle) {
          EnableWindow(ov4::cad_main_window(), TRUE);
          return 0;
        }
        EnableWindow(ov4::cad_main_window(), FALSE);
        SetFocus(hwnd);
      }
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (int(wp) != kStatus) break;
      draw_status(item->hDC, item->rcItem);
      return TRUE;
    }
    case WM_NOTIFY:
      on_notify(hwnd, reinterpret_cast<NMHDR*>(lp));
      return 0;
    case WM_CONTEXTMENU: {
      _OV3_DOCUMENT* doc = window_doc();
      if (!doc) return 0;
      const HWND from = reinterpret_cast<HWND>(wp);
      const bool model_view = doc->current_view == 0;
      if (from == g.display) {
        // The display's menu opens only for the visible model view, with no region selection and
        // no run in progress.
        if (IsWindowVisible(hwnd) && ov4::render_region().selection == 0 && !raytrace_active(doc) && !radiosity_active(doc) &&
            model_view && ov4::host_parts().display_context_menu)
          ov4::host_parts().display_context_menu(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
      }
      const int id = GetDlgCtrlID(from);
      const bool nav = id == 1148 || id == 1281 || id == 1149 || id == 1150 || id == 1154 || id == 1155;
      if (nav && (ov_document_flags(doc) & kModelLoaded) && !menu_busy() && model_view &&
          ov4::host_parts().walkabout_dialog) {
        // From a navigation button the dialog opens on its Motion page.
        ac_walkabout_initial_tab() = 1;
        ov4::host_parts().walkabout_dialog(hwnd);
        ac_walkabout_initial_tab() = 0;
      }
      return 0;
    }
    case WM_KEYUP:
      on_key_up(hwnd, wp);
      return 0;
    case WM_COMMAND:
      on_command(hwnd, wp, lp);
      return 0;
    case WM_TIMER:
      if (wp == kTimer) on_timer(hwnd);
      return 0;
    case kLetGoOfDocument:
      let_go_of(reinterpret_cast<_OV3_DOCUMENT*>(lp));
      return 0;
    case WM_MENUSELECT:
      // Flags of 0xFFFF with no menu handle mean that the menu has closed. Any other selection
      // pauses the preview.
      if (HIWORD(wp) == 0xFFFF && !lp) {
        g.menu_open = 0;
      } else {
        if (_OV3_DOCUMENT* doc = window_doc()) ov_pause_preview_rt(&doc->views[0]);
        g.menu_open = 1;
      }
      return 0;
    case WM_SIZING:
      on_sizing(wp, reinterpret_cast<RECT*>(lp));
      return TRUE;
    case WM_DESTROY:
      // At WM_DESTROY the child windows still exist, so the page can be destroyed and its records
      // cleared in order.
      KillTimer(hwnd, kTimer);
      drop_page();
      break;
    case WM_NCDESTROY: {
      // The module-wide state goes with the window; the layout values the first page fixed stay.
      const int panel = g.panel_width, bh = g.button_height, bw = g.button_width;
      g.handle.store(nullptr);
      // Null handles make the entry points that test them return early until a new window is made.
      g.window = g.method_tabs = g.view_tabs = g.status = g.close = g.display = g.vscroll = g.hscroll = g.legend = nullptr;
      g.collapsed = 0, g.image_tab = 0, g.tab_set = 0;
      g.panel_width = panel, g.button_height = bh, g.button_width = bw;
      break;
    }
  }
  return ov_DefWindowProc(hwnd, msg, wp, lp);
}

// ---- Class and creation -----------------------------------------------------------------------------------

ATOM ac_register_control_class(HINSTANCE resources) {
  g.resources = resources;
  WNDCLASSW display{};
  display.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  display.lpfnWndProc = display_proc;
  display.hInstance = resources;
  display.lpszClassName = u"OVACADDISPLAY";
  // The display class must exist before a control window is made, since on_create uses it. The
  // returned atom is that of the control class alone.
  RegisterClassW(&display);
  WNDCLASSW wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  wc.lpfnWndProc = ac_control_window_proc;
  wc.hInstance = resources;
  wc.lpszMenuName = MAKEINTRESOURCEW(119);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = u"OVACADCONTROL";
  return RegisterClassW(&wc);
}

// Made at 0,0 with 640 x 480, then placed: the minimum width, the screen height capped at 520,
// centred on the CAD main window.
HWND ac_create_control_window(HINSTANCE resources, _OV3_DOCUMENT* doc) {
  g.resources = resources;
  HWND main = ov4::cad_main_window();
  const WCHAR* title = ac_text(1);
  // The document travels as the creation parameter and WM_CREATE reads it. on_create runs inside
  // this call, so min_width is set when it returns.
  HWND w = CreateWindowExW(0, u"OVACADCONTROL", title ? title : u"",
                           WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 640, 480,
                           main, nullptr, resources, doc);
  if (!w) return nullptr;
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  g.max_height = sh;
  g.min_height = std::min(sh, 520);
  const int width = g.min_width, height = std::min(sh, 520);
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), sh};
  if (main) GetWindowRect(main, &r);
  const POINT p = centred_on(r, width, height);
  // laying_out is still raised from on_create, so the size message from this call lays out the
  // children without saving the placement.
  SetWindowPos(w, nullptr, p.x, p.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  g.laying_out = 0;
  return w;
}

int ac_lay_out_for_loop(_OV3_DOCUMENT* doc) {
  if (!g.window) return 0;
  // The document's flag remembers which shape it was last shown in. The image tab is removed only
  // on the way to the collapsed shape.
  if (doc && (ov_document_flags(doc) & kExpandedBit)) return ac_collapse_control_window(0), 1;
  ac_delete_image_tab();
  ac_collapse_control_window(1);
  return 1;
}

int ac_collapse_control_window(int collapse) {
  if (!g.window) return 0;
  _OV3_DOCUMENT* doc = window_doc();
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (collapse) {
    if (g.collapsed) return 0;
    const int width = g.panel_width + 20, height = std::min(sh, 500);
    g.min_width = g.max_width = width;
    g.max_height = sh;
    set_maximize_box(false);
    if (doc) ov_document_set_flags(doc, kExpandedBit, false);
    // Set before the window is resized, so that the resulting messages hide the view, skip the
    // core and save under COLLAPSED.
    g.collapsed = 1;
    // A maximized window is restored first, so that the new place is centred on its normal
    // rectangle.
    if (IsZoomed(g.window)) ShowWindow(g.window, SW_RESTORE);
    const POINT p = centred_on(window_rect(g.window), width, height);
    SetWindowPos(g.window, nullptr, p.x, p.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    relayout();
    return 1;
  }
  // Both conditions are needed: a new window is not marked collapsed, yet must still be expanded
  // when its document's flag is clear.
  if (!g.collapsed && doc && (ov_document_flags(doc) & kExpandedBit)) return 0;
  // Default size: a 1920 by 1080 screen gives 800 by 640, while a 600 pixel wide one still gives
  // 640, the minimum.
  int width = std::max(std::min(sw, 800), 640), height = std::max(std::min(sh, 640), 520);
  g.min_width = 640, g.max_width = sw, g.min_height = 520, g.max_height = sh;
  set_maximize_box(true);
  if (doc) ov_document_set_flags(doc, kExpandedBit, true);
  g.collapsed = 0;
  POINT pos{0, 0};
  SIZE size{0, 0};
  const int saved = ac_read_control_window_placement(1, &pos, &size);
  g.laying_out = 1;
  if (saved == 2) {
    // The window gets a large normal size before it is maximized, so restoring it later does not
    // return it to the narrow collapsed size.
    SetWindowPos(g.window, nullptr, 0, 0, sw - 10, sh - 10, SWP_NOZORDER | SWP_NOACTIVATE);
    g.laying_out = 0;
    ShowWindow(g.window, SW_MAXIMIZE);
  } else {
    POINT p;
    if (saved == 1) {
      width = std::max(std::min(int(size.cx), sw), 640);
      height = std::max(std::min(int(size.cy), sh), 520);
      // Pulls a remembered position back onto the screen: x 1500 with width 800 on a 1920 screen
      // becomes 1120, and a negative x becomes 0.
      p = {std::max(std::min(int(pos.x), sw - width), 0), std::max(std::min(int(pos.y), sh - height), 0)};
    } else {
      RECT r{0, 0, sw, sh};
      if (HWND main = ov4::cad_main_window()) GetWindowRect(main, &r);
      p = centred_on(r, width, height);
    }
    if (IsZoomed(g.window)) ShowWindow(g.window, SW_RESTORE);
    SetWindowPos(g.window, nullptr, p.x, p.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    g.laying_out = 0;
  }
  // Runs with laying_out cleared, so the final place is the one that is saved.
  relayout();
  return 1;
}

// ---- Placement ---------------------------------------------------------------------------------------------

int ac_parse_control_placement(const WCHAR* text, int* values) {
  // Returns 1 for exactly four whole numbers separated by commas or blanks, 2 for the maximized
  // marker and 0 for anything else. On 0 some of the values may already have been written.
  if (!text) return 0;
  int count = 0;
  const WCHAR* p = text;
  while (*p) {
    while (*p == u',' || *p == u' ') ++p;
    if (!*p) break;
    const WCHAR* start = p;
    if (*p == u'-' || *p == u'+') ++p;
    long long v = 0;
    int digits = 0;
    while (*p >= u'0' && *p <= u'9') {
      // Growth stops once the value reaches 1000000000, so a long row of digits cannot overflow;
      // the test below then rejects it.
      if (v < 1000000000) v = v * 10 + (*p - u'0');
      ++p, ++digits;
    }
    // Rejects a sign without digits, a number running into another character such as "12x", and
    // values out of range.
    if (!digits || (*p && *p != u',' && *p != u' ') || v >= 1000000000) return 0;
    if (*start == u'-') v = -v;
    // The marker counts only as the first number, and whatever follows it is ignored.
    if (count == 0 && v == -99999) return 2;
    if (count == 4) return 0;
    values[count++] = int(v);
  }
  return count == 4 ? 1 : 0;
}

int ac_read_control_window_placement(int expanded, POINT* position, SIZE* size) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPlacementKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  WCHAR text[128] = {};
  // One character is held back for the terminator, which a registry string need not contain; the
  // line after the type check writes it.
  DWORD bytes = sizeof text - sizeof(WCHAR), type = 0;
  const LSTATUS s =
      RegQueryValueExW(key, expanded ? u"EXPANDED" : u"COLLAPSED", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  if (s != ERROR_SUCCESS || type != REG_SZ) return 0;
  text[std::min<DWORD>(bytes / sizeof(WCHAR), 127)] = 0;
  int v[4] = {};
  const int kind = ac_parse_control_placement(text, v);
  // Only four valid numbers fill the outputs. For the maximized marker the caller gets 2 and its
  // position and size unchanged.
  if (kind == 1) {
    if (position) *position = {v[0], v[1]};
    if (size) *size = {v[2], v[3]};
  }
  return kind;
}

int ac_save_control_window_placement(const RECT* r) {
  // A minimized window's rectangle is not a place to come back to, so it is not saved.
  if (!g.window || !r || IsIconic(g.window)) return 0;
  WCHAR text[64];
  if (g.collapsed) {
    // The collapsed size follows from the panel and the screen, so the position alone is kept.
    u16snprintf(text, 64, u"%i,%i", int(r->left), int(r->top));
    return write_placement(u"COLLAPSED", text) ? 1 : 0;
  }
  // The marker the parser reports as 2; the maximized rectangle itself is not worth storing.
  if (IsZoomed(g.window)) lstrcpynW(text, u"-99999", 64);
  else u16snprintf(text, 64, u"%i,%i,%i,%i", int(r->left), int(r->top), int(r->right - r->left), int(r->bottom - r->top));
  return write_placement(u"EXPANDED", text) ? 1 : 0;
}

// ---- Tabs and pages ----------------------------------------------------------------------------------------

void ac_build_method_tabs(HWND hwnd, int tab, int tab_set) {
  drop_page();
  SendMessageW(g.method_tabs, TCM_DELETEALLITEMS, 0, 0);
  static const int plain[] = {1150, 1151}, radiosity[] = {1150, 1152, 1154}, panorama[] = {1156}, analysis[] = {1155};
  // Sets other than 1, 98 and 99 get the two plain tabs.
  const int* labels = plain;
  int count = 2;
  if (tab_set == 1) labels = radiosity, count = 3;
  else if (tab_set == 98) labels = panorama, count = 1;
  else if (tab_set == 99) labels = analysis, count = 1;
  for (int i = 0; i < count; ++i) insert_tab(g.method_tabs, i, ac_text(labels[i]));
  // Stored before the page opens, so that a later tab change looks up its page in this set.
  g.tab_set = tab_set;
  ac_open_method_page(hwnd, tab, tab_set);
}

void ac_open_method_page(HWND hwnd, int tab, int tab_set) {
  // Selecting by message sends no TCN_SELCHANGE, so this does not come back through on_notify.
  SendMessageW(g.method_tabs, TCM_SETCURSEL, WPARAM(tab), 0);
  const int id = page_template(tab_set, tab);
  // Page 251 works with the model view, so a rendered image being shown gives way to view 0, and
  // the view tab is moved to match.
  if (id == 251 && g.image_tab) {
    if (_OV3_DOCUMENT* doc = window_doc()) {
      ac_select_view(doc, 0);
      ov_switch_view(&doc->views[0]);
    }
    SendMessageW(g.view_tabs, TCM_SETCURSEL, 0, 0);
  }
  drop_page();
  if (!id) return;
  // A page may have its own procedure from the parts table; the rest use plain_page_proc.
  DLGPROC proc = ov4::host_parts().page_procedure ? ov4::host_parts().page_procedure(id) : nullptr;
  g.page = CreateDialogParamW(g.resources, MAKEINTRESOURCEW(id), g.method_tabs, proc ? proc : plain_page_proc, 0);
  ov4::current_page_window() = g.page;
  if (g.page) note_first_page(g.page);
  (void)hwnd;
}

void ac_center_page(HWND tabs, HWND page) {
  if (!tabs || !page) return;
  RECT area{};
  GetClientRect(tabs, &area);
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  RECT pr{};
  GetWindowRect(page, &pr);
  const int pw = pr.right - pr.left;
  // The page keeps its width, starts 10 pixels below the top of the display area and reaches to
  // its bottom.
  SetWindowPos(page, nullptr, area.left + (area.right - pw) / 2, area.top + 10, pw, area.bottom - area.top - 10,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(page, nullptr, TRUE);
}

// Stage 1 is radiosity and stage 2 the ray trace. Disabling leaves a single tab for the running
// stage; enabling brings the full set back.
int ac_set_stage_tabs(int stage, int enable) {
  _OV3_DOCUMENT* doc = window_doc();
  if (!g.window) return 1;
  // Only the tabs are replaced. The open page is left standing, so the run's page stays in view.
  auto single = [](int label) {
    SendMessageW(g.method_tabs, TCM_DELETEALLITEMS, 0, 0);
    insert_tab(g.method_tabs, 0, ac_text(label));
  };
  auto follow = [](int id, bool on) {
    if (HWND c = GetDlgItem(g.page, id)) EnableWindow(c, on);
  };
  if (stage == 1) {
    // Rebuilding opens a new page, so the controls are enabled after it, on that page and not on
    // the destroyed one.
    if (enable) ac_build_method_tabs(g.window, 1, 1);
    else single(1152);
    follow(1016, enable);
    // These controls need a solution in the document and at least one radiosity step done, besides
    // the stage being enabled.
    const bool solved = enable && doc && (ov_document_flags(doc) & kSolution) && doc->radiosity_step != 0;
    for (int id : {1017, 1018, 1020, 10002}) follow(id, solved);
  } else if (stage == 2) {
    if (enable) {
      const int method = doc ? doc->render_method : 0;
      // The ray trace page is third in the radiosity set and second in the plain one, hence index
      // 2 or 1; both lead to page 123.
      ac_build_method_tabs(g.window, method == 1 ? 2 : 1, method);
    } else {
      single(1151);
    }
    follow(1018, enable);
    follow(1020, enable);
    // Control 1019 is looked for in the control window itself, unlike the others, which are on the
    // page.
    if (HWND c = GetDlgItem(g.window, 1019)) EnableWindow(c, enable);
    // During a panorama run the whole page stays disabled, whatever was enabled above.
    if (panorama_run() && g.page) EnableWindow(g.page, FALSE);
  }
  return 1;
}

void ac_build_view_tabs(HWND) {
  SendMessageW(g.view_tabs, TCM_DELETEALLITEMS, 0, 0);
  insert_tab(g.view_tabs, 0, ac_text(5160));
  g.image_tab = 0;
}

int ac_insert_image_tab(void) {
  if (!g.view_tabs || g.image_tab) return 0;
  insert_tab(g.view_tabs, 1, ac_text(5168));
  g.image_tab = 1;
  return 1;
}

int ac_delete_image_tab(void) {
  if (g.view_tabs) SendMessageW(g.view_tabs, TCM_DELETEITEM, 1, 0);
  g.image_tab = 0;
  return 1;
}

int ac_select_view(_OV3_DOCUMENT* doc, int view) {
  if (!doc) return 0;
  // Set before the sizing, which passes the current view on, and before the legend is redrawn,
  // whose table depends on it.
  doc->current_view = view;
  size_display(doc);
  if (g.legend) InvalidateRect(g.legend, nullptr, TRUE);
  return 1;
}

int ac_display_regen(_OV3_DOCUMENT* doc, int flag) {
  if (g.collapsed) return 0;
  return ov_display_regen(doc, flag);
}

// ---- Closing ---------------------------------------------------------------------------------------------------

int ac_close_control_window(HWND hwnd, int force_background) {
  ov4::RenderWindowFlags& f = ov4::render_window_flags();
  _OV3_DOCUMENT* doc = window_doc();
  ac_quiet_host_request(401, nullptr);
  HWND main = ov4::cad_main_window();
  // The CAD window is enabled before this one is hidden; with its owner still disabled, Windows
  // would activate some other window.
  EnableWindow(main, TRUE);
  if (!f.background) SetForegroundWindow(main);
  // A run in progress is not stopped by closing. Minimizing the CAD window hides this window with
  // it, and restoring it clears the background flag again.
  if (raytrace_active(doc) || radiosity_active(doc) || force_background) {
    f.background = 1;
    ShowWindow(main, SW_MINIMIZE);
  } else {
    ShowWindow(hwnd, SW_HIDE);
    f.end = 1;
  }
  // Comes after the flags are set, because the woken CAD thread goes by them.
  ac_wake_cad_thread();
  return 1;
}

// ---- Status, legend and scroll bars ------------------------------------------------------------------------

int host_status_message(const WCHAR* text) {
  if (!g.window || g.collapsed) return 0;
  {
    std::lock_guard<std::mutex> lock(g.status_lock);
    g.status_text = g.status_prefix + (text ? text : u"");
  }
  // Paints at once without waiting for a paint message. The text is stored as well, so a later
  // WM_DRAWITEM draws the same.
  if (HDC dc = GetDC(g.status)) {
    RECT rc{};
    GetClientRect(g.status, &rc);
    draw_status(dc, rc);
    ReleaseDC(g.status, dc);
  }
  return 1;
}

// Takes effect with the next message; the text already stored keeps its old prefix.
int ac_set_status_prefix(const WCHAR* text) {
  std::lock_guard<std::mutex> lock(g.status_lock);
  g.status_prefix = text ? text : u"";
  return 1;
}

int ac_status_text(WCHAR* out, int capacity) {
  if (!out || capacity <= 0) return 0;
  std::lock_guard<std::mutex> lock(g.status_lock);
  lstrcpynW(out, g.status_text.c_str(), capacity);
  // The full length, which can exceed what was copied: the buffer takes at most capacity - 1
  // characters and a null.
  return int(g.status_text.size());
}

int host_set_legend(_OV3_RENDER_VIEW* view, int refresh) {
  if (!g.legend) return 0;
  // Only a view of kind 1, the rendered image, has its size and zoom in the tab label.
  if (view && view->kind == 1) {
    WCHAR zoom[32], label[256];
    // Magnification 2 reads "2:1" and one quarter "1:4". The added 0.01 keeps an inverse stored as
    // 3.9999 from being cut to 3.
    if (view->magnification >= 1) u16snprintf(zoom, 32, u"%i:%i", int(view->magnification), 1);
    else u16snprintf(zoom, 32, u"%i:%i", 1, int(view->inverse_magnification + 0.01));
    const WCHAR* prefix = ac_text(5161);
    u16snprintf(label, 256, u"%s%i x %i [%s]", prefix ? prefix : u"", view->width, view->height, zoom);
    set_tab_label(g.view_tabs, 1, label);
  }
  if (refresh) refresh_menu(ac_menu_mode());
  return 1;
}

int host_set_scrollbars(int horizontal, int vertical) {
  // Positions run from 0 to 100. The range is set without redrawing, since setting each position
  // redraws the bar.
  for (HWND bar : {g.hscroll, g.vscroll}) SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
  SetScrollPos(g.hscroll, SB_CTL, horizontal, TRUE);
  SetScrollPos(g.vscroll, SB_CTL, vertical, TRUE);
  return 1;
}

// ---- The table of later parts, and the core's questions ----------------------------------------------------

void ov4::install_control_window(HostParts& p) {
  p.control_window = control_window_handle;
  p.enable_control_window = [](BOOL enable) {
    if (HWND w = control_window_handle()) EnableWindow(w, enable);
  };
  // The status field shows the progress record's title and its percentage.
  p.show_progress = [](const _OV3_PROGRESS* progress) {
    if (!progress) return;
    WCHAR text[256 + 64 + 2];
    u16snprintf(text, int(sizeof text / sizeof text[0]), u"%s %s", progress->caption, progress->bar.text);
    host_status_message(text);
  };
  p.show_status = [](const WCHAR* text) { host_status_message(text); };
  // Returns once the window has let go of the document (it runs on the window's own thread).
  p.let_go_of_doc = [](_OV3_DOCUMENT* doc) {
    // SendMessageW returns only after let_go_of has run. Without a window there is nothing to
    // release.
    if (HWND w = control_window_handle()) SendMessageW(w, kLetGoOfDocument, 0, reinterpret_cast<LPARAM>(doc));
  };
  p.display_regen = ac_display_regen;
  // The image area: the view tabs' display area, each side a pixel out, on the screen; none while
  // the window is hidden or collapsed.
  p.image_area = [](RECT* screen) {
    if (!screen || !g.window || !g.view_tabs || g.collapsed || !IsWindowVisible(g.window)) return 0;
    RECT r{};
    GetClientRect(g.view_tabs, &r);
    SendMessageW(g.view_tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    // An area of 4,26 to 551,540 becomes 3,25 to 552,541 before it is mapped to the screen.
    --r.left, --r.top, ++r.right, ++r.bottom;
    MapWindowPoints(g.view_tabs, nullptr, reinterpret_cast<POINT*>(&r), 2);
    *screen = r;
    return 1;
  };
}

HWND host_hwnd(void) {
  // Called without a check, so install_control_window must have filled the table before the core
  // asks.
  HWND control = ov4::host_parts().control_window();
  return control ? control : adsw_acadMainWnd();
}

// The CAD window is the parent only while the control window exists. Otherwise host_hwnd already
// answers with the CAD window, and there is no parent to give.
HWND host_hwnd_parent(void) { return ov4::host_parts().control_window() ? adsw_acadMainWnd() : nullptr; }

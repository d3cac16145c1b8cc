// The control window's menus and commands: the enabling and check rules of the main and context
// menus, the display type of the model view, loading the model for a rendering, the image-save
// settings, radiosity solution files, VRML export, output files, the about box, the web links,
// help and the floor elevation.
#include "control_menus.h"
#include "control_window.h"

#include "acdocman.h"
#include "aced.h"
#include "cad_vars.h"
#include "host_parts.h"
#include "ov4acad/settings_files.h"
#include "render_windows.h"
#include "view_setup.h"
#include "ov3/bitmap.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/doc_free_list.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_file.h"
#include "ov3/light.h"
#include "ov3/lighting_library.h"
#include "ov3/material.h"
#include "ov3/material_browser.h"
#include "ov3/memory.h"
#include "ov3/plant_editor.h"
#include "ov3/radiosity_file.h"
#include "ov3/raytrace.h"
#include "ov3/rpc_content.h"
#include "ov3/save_dialogs.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov3/vrml.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"
#include "ov4acad/materials.h"
#include "ov4acad/model_load.h"
#include "ov4acad/reactors.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/commdlg.h>
#include <win32/errors.h>
#include <win32/kernel.h>
#include <win32/processthreads.h>
#include <win32/registry.h>
#include <win32/shellapi.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Host flags of the render document.
constexpr int kModelLoaded = 0x1;
// While this flag is set, ac_prepare_document leaves the document's material list in place and
// only builds the colour materials.
constexpr int kRadiosityRunning = 0x2;
// Raised by a changed FACETRES, by ac_reload_model and around the loading of a solution file,
// ahead of the host request that loads the model.
constexpr int kReloadGeometry = 0x4;
// Condition for saving a solution file, for display types 5 and 6, and for the question asked
// before a VRML export.
constexpr int kHasSolution = 0x10;
constexpr int kReloadLights = 0x40;
// Ray-trace status: a rendered image exists.
constexpr int kRenderedImage = 0x1;

// Path buffers are declared one character longer. file_dialog passes kMaxPath itself as the limit,
// so the dialog leaves the last element alone.
constexpr int kMaxPath = 511;

// The mode last given to host_set_main_menu. The context menu and context_help read it from here
// because they get no mode of their own.
int g_menu_mode = 0;
// A second condition beside kHasSolution for display types 5 and 6. Each model load clears it
// before asking for the geometry, and a solution file that loads sets it afterwards.
// ac_solution_displayable hands out a reference, so callers elsewhere can write it too.
int g_solution_displayable = 0;
// The image-save settings: a file name without extension, the format, quality and scale.
_OV3_IMAGE_FILE g_image_settings{};
// Set by the first ac_get_image_save_settings or by settings kept after a save. It stops a later
// call from putting the default format over settings the user chose.
bool g_image_settings_made = false;
// What the previous preparation found.
double g_facetres = -1;
int g_daylight = 0;
// The output-file dialog's filter and file of its previous use.
DWORD g_output_filter = 1;
WCHAR g_output_file[kMaxPath + 1] = u"";

_OV3_DOCUMENT* current_doc() { return host_get_current_doc(); }
// Null until the part that owns the window has filled its entry in the host table, and whenever
// that entry answers null, so callers test the result.
HWND control_window() { return ov4::host_parts().control_window ? ov4::host_parts().control_window() : nullptr; }

// A child anywhere below the window (the method buttons live on the current tab page).
HWND find_descendant(HWND window, int id) {
  // Depth first: a child is compared before its own children are searched, and the first match
  // ends the search. GetDlgItem would not do here, because it looks at direct children only.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND found = find_descendant(child, id)) return found;
  }
  return nullptr;
}

// The view tab control: the window's tab control that is not the method tab control.
HWND view_tabs(HWND window) {
  for (HWND child = window ? GetWindow(window, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR cls[64] = u"";
    GetClassNameW(child, cls, 64);
    // The method tab control (1153) has the same window class, so only its id tells the two apart.
    if (lstrcmpiW(cls, WC_TABCONTROLW) == 0 && GetDlgCtrlID(child) != 1153) return child;
  }
  return nullptr;
}

// A missing tab control is ignored, so callers can pass the result of view_tabs without testing
// it.
void set_tab_label(HWND tabs, int index, const WCHAR* text) {
  if (!tabs) return;
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  // The structure serves both reading and setting a tab, hence its non-const pointer. Setting only
  // reads the text.
  item.pszText = const_cast<WCHAR*>(text);
  SendMessageW(tabs, TCM_SETITEMW, WPARAM(index), LPARAM(&item));
}

void enable(HMENU menu, UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }
void check(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

// The check marks both menus share: the ray-tracing method, the navigation mode, the display type.
void set_checks(HMENU menu, const _OV3_DOCUMENT* doc) {
  check(menu, 4124, doc->render_method == 1);
  const bool orbit = doc->views[0].navigation == 2;
  check(menu, 4113, orbit);
  check(menu, 4114, !orbit);
  const int type = doc->views[0].display_type;
  // Types without an item of their own fall to 40107: type 2 is checked there, and so are 7 and 8.
  // The pairs must agree with those in menu_command, where 40106 sets 5, 40107 sets 2, 40108 sets
  // 1 and 40112 sets 6.
  const UINT shown = type == 1 ? 40108 : type == 5 ? 40106 : type == 6 ? 40112 : 40107;
  for (UINT id : {40106u, 40107u, 40108u, 40112u}) check(menu, id, id == shown);
}

// The window argument is not used; the legend is found through ac_navigation_legend, and nothing
// happens while there is none.
void repaint_legend(HWND) {
  if (HWND legend = ac_navigation_legend()) InvalidateRect(legend, nullptr, TRUE);
}

void message(HWND owner, int text, int caption, UINT icon) { MessageBoxW(owner, ac_text(text), ac_text(caption), MB_OK | icon); }

// A file dialog's filter list from texts ending in '|', each followed by its pattern.
std::u16string filter_list(std::initializer_list<std::pair<int, const char16_t*>> entries) {
  std::u16string filter;
  // The text brings its own closing '|' and the pattern gets one here. A text "Files|" with
  // "*.rad" gives "Files|*.rad|", which the next loop turns into two null-terminated strings.
  for (const auto& [text, pattern] : entries) filter += std::u16string(ac_text(text)) + pattern + u"|";
  for (char16_t& c : filter)
    if (c == u'|') c = 0;
  // The dialog reads pairs of strings until it meets an empty one, so the list needs one more null
  // after the last pattern's own.
  filter.push_back(0);
  return filter;
}

// The system's open or save dialog on path (kMaxPath + 1 characters, its text the starting name):
// the filter list of the texts and patterns, the filter chosen in and out through *filter_index (1
// when null), the title text and the flags; false when cancelled.
bool file_dialog(HWND window, bool save, std::initializer_list<std::pair<int, const char16_t*>> filters, WCHAR* path,
                 const WCHAR* extension, int title, DWORD flags, DWORD* filter_index = nullptr) {
  // Kept in a local because the dialog structure holds only a pointer into it, which must stay
  // valid until the dialog call returns.
  const std::u16string filter = filter_list(filters);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = filter.c_str();
  // Filter numbers count from 1 in the order of the list.
  ofn.nFilterIndex = filter_index ? *filter_index : 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kMaxPath;
  ofn.lpstrDefExt = extension;
  ofn.lpstrTitle = ac_text(title);
  ofn.Flags = flags | OFN_HIDEREADONLY;
  if (!(save ? ov_GetSaveFileName(&ofn) : ov_GetOpenFileName(&ofn))) return false;
  // Reached only after a choice was confirmed, so cancelling leaves the caller's remembered filter
  // as it was.
  if (filter_index) *filter_index = ofn.nFilterIndex;
  return true;
}

// Switches to the model view when the image view is current.
void show_model_view(_OV3_DOCUMENT* doc) {
  if (!doc || doc->current_view != 1) return;
  ac_select_view(doc, 0);
  ov_switch_view(&doc->views[0]);
  // Setting the selection by message sends no selection-changed notification, so this moves the
  // tab mark without starting a second view switch.
  if (HWND tabs = view_tabs(control_window())) SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
}

void focus(HWND window) {
  if (window) SetFocus(window);
}

// The regeneration of the model view after the drawing's view changed.
void regenerate(HWND window, _OV3_DOCUMENT* doc) {
  focus(window);
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  ov4::host_parts().show_status(ac_text(5501));
  ac_display_regen(doc, 1);
  ov4::host_parts().show_status(ac_text(5500));
}

// Mode 0 is the idle state. Call this after the document's flags have changed, since the enabling
// rules read them at that moment.
void refresh_menu() { host_set_main_menu(current_doc(), 0); }

void free_bitmaps(_OV3_DOCUMENT* doc) {
  ov_free_all_bitmaps(doc);
  // The document's list pointer is cleared with the list, so that the following load does not walk
  // bitmaps already freed.
  doc->material_bitmaps = nullptr;
}

void free_rpc_meshes(_OV3_DOCUMENT* doc) {
  ov_free_rpc_mesh_list(doc->rpc_meshes);
  doc->rpc_meshes = nullptr;
}

// ---- Commands of other parts: a missing part does nothing --------------------------------------

template <typename... A>
void later(void (*entry)(A...), A... args) {
  if (entry) entry(args...);
}

int help_finder() {
  WCHAR name[OV3_HELP_NAME_CHARS] = u"";
  ov_get_help_filename(name);
  return ov_WinHelp(adsw_acadMainWnd(), name, HELP_FINDER, 0);
}

// Help by the focused method tab.
void context_help(_OV3_DOCUMENT* doc) {
  const HWND tabs = control_window() ? GetDlgItem(control_window(), 1153) : nullptr;
  // This asks for the tab that has the focus, which can differ from the selected one. Without a
  // tab control the first tab is assumed.
  const int tab = tabs ? int(SendMessageW(tabs, TCM_GETCURFOCUS, 0, 0)) : 0;
  const int type = doc->views[0].display_type;
  // Zero means that no help is opened. With render method 1, the first tab and display type 7 the
  // topic becomes 103; with type 2 it is 102. Menu mode 3 overrides both on the first tab.
  int topic = 0;
  if (tab == 0 && g_menu_mode == 3) topic = 704;
  else if (doc->render_method == 1) topic = tab == 0 ? (type == 7 || type == 8 ? 103 : 102) : tab == 1 ? 100 : tab == 2 ? 101 : 0;
  else topic = tab == 0 ? 102 : tab == 1 ? 101 : 0;
  if (topic) ov_help(topic);
}

INT_PTR CALLBACK about_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    ov_init_window_text(dialog, ov4::string_table());
    const int* v = ov4::module_version();
    WCHAR text[256] = u"";
    // Text 16 is the format string, so any translation of it must take exactly three integers.
    u16snprintf(text, 256, ac_text(16), v[0], v[1], v[2]);
    SetDlgItemTextW(dialog, 1389, text);
    return TRUE;
  }
  // Escape and the close box also arrive as IDCANCEL, so this one test ends the dialog in each
  // case.
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

// Ends with 1 for the first button, which is preselected, and 0 for the second. Only IDOK closes
// the dialog.
INT_PTR CALLBACK vrml_question_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    ov_init_window_text(dialog, ov4::string_table());
    CheckRadioButton(dialog, 1191, 1192, 1191);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
    EndDialog(dialog, IsDlgButtonChecked(dialog, 1191) == BST_CHECKED ? 1 : 0);
    return TRUE;
  }
  return FALSE;
}

// ---- Floor elevation ----------------------------------------------------------------------------

double g_floor_before = 0;
// The value being edited. Changes go to document real 1020 at once, while the dialog is still
// open, so cancelling means writing g_floor_before back.
double g_floor = 0;

// Keeps the edited value and document real 1020 in step; the pick, the cancel and
// reset_floor_elevation go through it.
void set_floor(double value) {
  g_floor = value;
  ov4::host_parts().set_doc_real(1020, value);
}

INT_PTR CALLBACK floor_elevation_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      ov_init_window_text(dialog, ov4::string_table());
      break;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case 1420: {
          HWND control = control_window();
          // A modal dialog disables its owner. The control window is enabled for the pick and the
          // dialog hidden, and both are put back afterwards in reverse order, whether or not a
          // point was picked.
          if (control) EnableWindow(control, TRUE);
          ShowWindow(dialog, SW_HIDE);
          double point[3] = {0, 0, 0};
          if (control_pickpoint(u"\nSelect Point: ", point, 0)) {
            // Only the height of the picked point matters. A cancelled pick leaves both the value
            // and the text field alone.
            set_floor(point[2]);
            WCHAR text[64] = u"";
            u16snprintf(text, 64, u"%f", point[2]);
            SetDlgItemTextW(dialog, 1231, text);
          }
          ShowWindow(dialog, SW_SHOW);
          if (control) EnableWindow(control, FALSE);
          return TRUE;
        }
        case 9:
          ov_help(121);
          return TRUE;
        case IDOK:
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          set_floor(g_floor_before);
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  // Messages not answered above, WM_INITDIALOG included, go to the shared number-field handler,
  // which may change g_floor. Comparing before and after stores the value only when it really
  // changed, rather than on every message.
  const double before = g_floor;
  const INT_PTR taken = scalar_msg_handler_ex(dialog, msg, wp, lp, 1231, &g_floor, 1.0, -1e15, 1e12);
  if (g_floor != before) ov4::host_parts().set_doc_real(1020, g_floor);
  // TRUE at initialisation lets the dialog manager set the first focus, whatever the field handler
  // answered.
  return msg == WM_INITDIALOG ? TRUE : taken;
}

// ---- Web links ----------------------------------------------------------------------------------

const char* const kDefaultLinks[][2] = {
    {"HOME", "https://www.orvista.example/"},
    {"TECH", "mailto:support@orvista.example"},
    {"UPDATE", "https://www.orvista.example/update/"},
};

// A value in the registry takes precedence over the built-in table. A missing key, a value of
// another type or an empty text falls back to the table, and a name that is in neither gives an
// empty string.
std::string link_address(const char* name) {
  HKEY key = nullptr;
  std::string address;
  if (ov_RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Internet", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    WCHAR wide[257] = u"";
    WCHAR value_name[16] = u"";
    // Widening character by character is enough because the names are plain ASCII. The limit of 15
    // leaves the last element as the terminator.
    for (int i = 0; name[i] && i < 15; ++i) value_name[i] = char16_t(name[i]);
    // The size is in bytes and holds back one character: 257 * 2 - 2 = 512.
    DWORD type = 0, size = sizeof wide - sizeof(WCHAR);
    if (ov_RegQueryValueEx(key, value_name, nullptr, &type, reinterpret_cast<LPBYTE>(wide), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      // Registry strings need not be stored with a terminator. With a full 512 bytes the index is
      // 256, the element held back above.
      wide[size / sizeof(WCHAR)] = 0;
      char narrow[257] = "";
      ov_wcstombs(wide, narrow, sizeof narrow);
      address = narrow;
    }
    RegCloseKey(key);
  }
  if (!address.empty()) return address;
  for (const auto& link : kDefaultLinks)
    if (std::strcmp(link[0], name) == 0) return link[1];
  return std::string();
}

void open_link(HWND window, const char* name) {
  const std::string address = link_address(name);
  ac_open_web_link(window, u"Orvista", address.c_str());
}

// ---- The menu commands ----------------------------------------------------------------------------

void set_display_command(HWND window, _OV3_DOCUMENT* doc, int id, int type) {
  // The preview is paused on the view that is current now, before show_model_view may change which
  // view that is.
  ov_pause_preview_rt(&doc->views[doc->current_view]);
  // The display type belongs to view 0, so that view has to be the one shown before the type
  // changes.
  show_model_view(doc);
  if (HMENU menu = GetMenu(window))
    for (UINT item : {40106u, 40107u, 40108u, 40112u}) check(menu, item, int(item) == id);
  ac_set_display_type(window, type, 0);
}

// Answers 1 for a command it knows, even when the user cancelled it or its part is not installed,
// and 0 for an unknown id or when there is no document.
int menu_command(HWND window, int id) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  ov4::HostParts& parts = ov4::host_parts();
  switch (id) {
    case 4056:
      DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(169), window, about_proc, 0);
      return 1;
    case 4072: later(parts.run_jobs_dialog, window); return 1;
    case 4104: later(parts.walkabout_dialog, window); return 1;
    case 4113:
    case 4114:
      show_model_view(doc);
      doc->views[0].navigation = doc->views[0].navigation == 2 ? 1 : 2;
      if (HMENU menu = GetMenu(window)) {
        check(menu, 4113, doc->views[0].navigation == 2);
        check(menu, 4114, doc->views[0].navigation != 2);
      }
      repaint_legend(window);
      return 1;
    case 4119: later(parts.search_paths_dialog, window); return 1;
    case 4120: later(parts.statistics_sheet, window); return 1;
    case 4124:
      doc->render_method = doc->render_method == 1 ? 0 : 1;
      if (HMENU menu = GetMenu(window)) check(menu, 4124, doc->render_method == 1);
      // The method tabs depend on the render method, so they are rebuilt as soon as it flips.
      ac_build_method_tabs(window, 0, doc->render_method);
      return 1;
    case 4164: {
      _OV3_IMAGE_FILE file{};
      ac_get_image_save_settings(&file);
      // The dialog works on a copy. The settings are kept for next time only when the save
      // succeeded.
      if (ov_save_rendering(window, &file, &doc->views[1])) parts.keep_image_save_settings(&file);
      return 1;
    }
    case 4176:
      if (!ac_save_radiosity_file(window))
        message(window, GetLastError() == ERROR_DISK_FULL ? 1147 : 1148, 1146, MB_ICONEXCLAMATION);
      return 1;
    case 4182:
      show_model_view(doc);
      // Changes are ignored while the request runs, and dialog_mode is raised only for that
      // request. Both are taken back before the model view is regenerated.
      ac_ignore_changes(1);
      ov4::render_window_flags().dialog_mode = 1;
      ac_host_request(23, nullptr);
      ov4::render_window_flags().dialog_mode = 0;
      ac_ignore_changes(0);
      regenerate(window, doc);
      return 1;
    case 4183:
      ac_ignore_changes(1);
      // Cleared before the request is posted: clearing it afterwards could wipe out an answer that
      // had already come. The CAD thread picks the request up in loop_once while this command
      // waits.
      ac_host_request_done().store(0);
      ac_post_host_request(21, nullptr);
      ac_wait_host_request();
      ac_ignore_changes(0);
      ShowWindow(window, SW_SHOW);
      return 1;
    case 4184: ac_edit_units(window, doc); return 1;
    case 4187: ac_export_vrml(window); return 1;
    case 4188:
      show_model_view(doc);
      ov_save_model_view(1, window);
      return 1;
    case 4192: ac_view_output_file(window); return 1;
    case 4195:
      // A refusal ends the command with the model untouched. When no such part is installed, the
      // reload goes ahead without a question.
      if (parts.confirm_discard_radiosity && !parts.confirm_discard_radiosity(window)) return 1;
      ac_build_method_tabs(window, 0, doc->render_method);
      ac_reload_model(window, 1);
      return 1;
    case 4209: {
      // The browser wants somewhere to put the chosen name and library. Opened from the menu there
      // is nothing to assign them to, so they are dropped.
      WCHAR name[1024] = u"", library[1024] = u"";
      ov_material_library(name, library, window);
      return 1;
    }
    case 4210: help_finder(); return 1;
    case 4216:
      reset_floor_elevation(window);
      focus(window);
      return 1;
    case 4217:
      ac_host_request(22, &doc->views[doc->current_view]);
      focus(window);
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      parts.show_status(ac_text(5501));
      ac_display_regen(doc, 1);
      parts.show_status(ac_text(5500));
      return 1;
    case 4220: {
      WCHAR name[1024] = u"", library[1024] = u"";
      ov_plant_library(name, library, window);
      return 1;
    }
    case 4231: later(parts.import_old_material_library, window); return 1;
    case 4232: ac_host_request(800, adsw_acadMainWnd()); return 1;
    case 4233: context_help(doc); return 1;
    case 4234: ov_help(104); return 1;
    case 4235: ov_help(106); return 1;
    case 4024:
      ac_save_scheme_file(window);
      focus(window);
      return 1;
    case 4238:
      later(parts.open_scheme_file, window);
      focus(window);
      return 1;
    case 4265: {
      WCHAR name[OV3_NAME_CHARS] = u"";
      // A cancelled dialog and an empty name both end the command quietly.
      if (!ui_get_name_dialog(window, 4999, name) || !name[0]) return 1;
      // Two bytes for each character leave room for a double-byte code page.
      char narrow[2 * OV3_NAME_CHARS] = "";
      ov_wcstombs(name, narrow, sizeof narrow);
      if (!ac_host_request(31, narrow)) message(window, 5531, 5530, MB_ICONEXCLAMATION);
      return 1;
    }
    case 4266: open_link(window, "HOME"); return 1;
    case 4269: open_link(window, "TECH"); return 1;
    case 4270: open_link(window, "UPDATE"); return 1;
    case 4271: later(parts.sun_studies_dialog, window); return 1;
    case 4274: {
      WCHAR name[1024] = u"", library[1024] = u"";
      ov_luminaire_library(name, library, window);
      return 1;
    }
    case 4278:
    case 4279:
      ac_host_request(id == 4278 ? 1510 : 1511, nullptr);
      return 1;
    case 40106: set_display_command(window, doc, id, 5); return 1;
    case 40107: set_display_command(window, doc, id, 2); return 1;
    case 40108: set_display_command(window, doc, id, 1); return 1;
    case 40112: set_display_command(window, doc, id, 6); return 1;
  }
  return 0;
}

// The display window's context menu: the first submenu of menu 177 at the cursor.
void display_context_menu(HWND window, POINT screen) {
  _OV3_DOCUMENT* doc = current_doc();
  HMENU menu = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(177));
  // Either one may be missing; a menu that did load must still be destroyed.
  if (!menu || !doc) {
    if (menu) DestroyMenu(menu);
    return;
  }
  HMENU popup = GetSubMenu(menu, 0);
  ov_set_menu_text(popup, ov4::string_table());
  ac_set_context_menu_state(popup, doc);
  // The chosen command is sent to the control window, so it arrives there just like one from the
  // main menu. Without a control window the display window's parent gets it.
  HWND control = control_window() ? control_window() : GetParent(window);
  TrackPopupMenu(popup, TPM_LEFTBUTTON, screen.x, screen.y, 0, control, nullptr);
  // Destroying the loaded menu takes its submenus along, so popup needs no call of its own.
  DestroyMenu(menu);
}

}  // namespace

// ---- Menu state -------------------------------------------------------------------------------------

int ac_menu_mode(void) { return g_menu_mode; }
int& ac_solution_displayable(void) { return g_solution_displayable; }

int ac_set_menu_state(HMENU menu, _OV3_DOCUMENT* doc, int mode) {
  if (!menu || !doc) return 0;
  // Modes 1 and 2 are busy and 0 is idle; any other mode is neither. In mode 3, for instance, the
  // libraries (4209, 4220, 4274) stay enabled, while everything that needs idle is greyed.
  const bool busy = mode == 1 || mode == 2;
  const bool idle = mode == 0;
  const bool loaded = ov_document_flags(doc) & kModelLoaded;
  const bool running = ov_document_flags(doc) & kRadiosityRunning;
  const bool solution = ov_document_flags(doc) & kHasSolution;
  enable(menu, 4195, !busy && !running);
  enable(menu, 4192, idle);
  enable(menu, 4176, idle && solution);
  enable(menu, 4164, idle && (doc->raytrace_status & kRenderedImage));
  for (UINT id : {4187u, 4188u, 4113u, 4114u}) enable(menu, id, loaded && !busy);
  enable(menu, 1, !busy);
  for (UINT id : {4104u, 4182u, 4183u, 4217u, 4265u, 40107u, 40108u}) enable(menu, id, loaded && idle);
  // Types 5 and 6 need a solution in the document, an idle program and g_solution_displayable,
  // which a model load clears.
  for (UINT id : {40106u, 40112u}) enable(menu, id, solution && idle && g_solution_displayable);
  for (UINT id : {4024u, 4072u, 4119u, 4184u, 4216u, 4231u, 4238u, 4271u}) enable(menu, id, idle);
  enable(menu, 4232, idle && !running);
  enable(menu, 4120, true);
  for (UINT id : {4209u, 4220u, 4274u}) enable(menu, id, !busy);
  set_checks(menu, doc);
  return 1;
}

int ac_set_context_menu_state(HMENU menu, _OV3_DOCUMENT* doc) {
  if (!menu || !doc) return 0;
  // The mode comes from the last host_set_main_menu call, so the context menu follows the main
  // menu's state.
  const int mode = g_menu_mode;
  const bool busy = mode == 1 || mode == 2;
  const bool loaded = ov_document_flags(doc) & kModelLoaded;
  const bool solution = ov_document_flags(doc) & kHasSolution;
  enable(menu, 4195, !busy);
  for (UINT id : {4104u, 4182u, 4183u, 4217u, 40107u, 40108u}) enable(menu, id, loaded && mode == 0);
  for (UINT id : {4113u, 4114u}) enable(menu, id, loaded && !busy);
  for (UINT id : {40106u, 40112u}) enable(menu, id, solution && mode == 0 && g_solution_displayable);
  set_checks(menu, doc);
  return 1;
}

HWND ac_view_tab_control(HWND window) { return view_tabs(window); }

int host_set_main_menu(_OV3_DOCUMENT* doc, int mode) {
  // Stored before the window is tested, so the context menu and the help see the new mode even
  // when there is no control window yet.
  g_menu_mode = mode;
  HWND window = control_window();
  if (!window || !doc) return 1;
  ac_set_menu_state(GetMenu(window), doc, mode);
  const bool busy = mode == 1 || mode == 2;
  // The two method buttons sit somewhere below the window, depending on the current tab page, and
  // are skipped when that page has none.
  if (HWND b = find_descendant(window, 1316)) {
    EnableWindow(b, !busy);
    SendMessageW(b, BM_SETCHECK, doc->render_method == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (HWND b = find_descendant(window, 1317)) {
    EnableWindow(b, !busy);
    SendMessageW(b, BM_SETCHECK, doc->render_method != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  SetDlgItemTextW(window, 1, ac_text(busy ? 5220 : 1006));
  // Changes to the items of a menu bar do not show until the bar is redrawn.
  DrawMenuBar(window);
  repaint_legend(window);
  return 1;
}

// Sets the text of the first view tab and, unless label_only is set, also changes the display type
// of view 0. The label-only form suits callers that load or redraw the model themselves.
int ac_set_display_type(HWND window, int type, int label_only) {
  _OV3_DOCUMENT* doc = current_doc();
  std::u16string label = ac_text(5162);
  // The type is named only when a model is loaded; otherwise the tab carries the plain text 5162.
  if (doc && (ov_document_flags(doc) & kModelLoaded)) {
    const int suffix = type == 1 ? 5163 : type == 5 ? 5164 : type == 6 ? 5165 : type == 7 || type == 8 ? 5166 : 5167;
    label += ac_text(suffix);
  }
  set_tab_label(view_tabs(window ? window : control_window()), 0, label.c_str());
  if (label_only) return 1;
  return ov_change_display_type(0, type);
}

// ---- Loading the model -----------------------------------------------------------------------------

int ac_prepare_document(void) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 1;
  const double facetres = ov4::var_real(u"FACETRES", 0.5);
  // Geometry already loaded was faceted with the old value, so a changed FACETRES means reading it
  // again. Without a loaded model there is nothing to redo.
  if ((ov_document_flags(doc) & kModelLoaded) && facetres != g_facetres)
    ov_document_set_flags(doc, kReloadGeometry, true);
  g_facetres = facetres;
  const int daylight = doc->daylight;
  // Lights are reloaded when bit 0x1 changed, or when anything changed while bit 0x2 is set before
  // or after. From 1 to 0 reloads, and so does 2 to 6; from 0 to 4 does not, since neither bit is
  // involved.
  if (daylight != g_daylight && (((daylight ^ g_daylight) & 0x1) || ((daylight | g_daylight) & 0x2)))
    ov_document_set_flags(doc, kReloadLights, true);
  g_daylight = daylight;
  // A running radiosity keeps its material list; otherwise the list is freed and made afresh from
  // layers and colours.
  if (ov_document_flags(doc) & kRadiosityRunning) {
    ac_build_color_materials();
  } else {
    ov_set_bitmap_ui_not_cached(0);
    ov_free_material_list(doc);
    ac_reload_layer_and_color_materials();
  }
  // Made once, zeroed, and kept with the document; later calls fill the same record again.
  if (!doc->sunsky) doc->sunsky = static_cast<_OV3_SUNSKY*>(ov_calloc(1, sizeof(_OV3_SUNSKY)));
  ac_set_sun_and_sky(doc);
  return 1;
}

int ac_load_model_for_render(HWND parent) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  // Cleared before loading: a solution shown for the previous model does not belong to the new
  // one. ac_load_radiosity_solution raises it again once its file has been read.
  g_solution_displayable = 0;
  ac_collapse_control_window(0);
  ov_free_doc_free_list(&doc->free_list);
  ac_compute_model_offset(doc);
  if (!ac_prepare_view(doc)) return 1;
  if (ov4::host_parts().select_before_loading && ov4::host_parts().select_before_loading()) {
    const int64_t* selection = ac_select_objects();
    // A selection is a pair of numbers; both zero means that nothing was chosen, and the load
    // stops here.
    if (!selection[0] && !selection[1]) return 0;
  }
  _OV3_PROGRESS& progress = doc->progress;
  // The progress record is reset in full before the request, so that nothing from an earlier run
  // shows while the geometry is read.
  ac_copy_wstring(ac_text(7000), progress.caption, 256);
  progress.line1[0] = progress.line2[0] = progress.line3[0] = 0;
  ac_copy_wstring(u"0%", progress.bar.text, 64);
  progress.parent = progress.dialog = control_window();
  progress.state = 0;
  progress.bar.fraction = 0;
  int result = ac_host_request(1, nullptr);
  // The geometry pass puts its own progress window in the record: the core's completion commands
  // go to the control window again.
  __atomic_store_n(&progress.dialog, control_window(), __ATOMIC_RELEASE);
  // Callers test the result as true or false, so a negative answer has to become 0 to count as a
  // failure.
  if (result < 0) result = 0;
  if (result) ac_set_display_type(control_window(), doc->views[0].display_type, 1);
  repaint_legend(control_window());
  (void)parent;
  return result;
}

// Throws away what was derived from the old model and loads it anew. The model view is made
// current first, because the clip planes below are taken for whichever view is current.
int ac_reload_model(HWND window, int redraw) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  show_model_view(doc);
  // Radiosity starts over: no steps done and the whole share, 1.0, still unshot.
  doc->radiosity_steps = 0;
  doc->unshot = 1.0;
  ac_update_view_clip_planes(doc, &doc->views[doc->current_view]);
  ov_document_set_flags(doc, kReloadGeometry, true);
  free_bitmaps(doc);
  ov_free_temp_bitmaps();
  ac_prepare_document();
  ac_free_doc_materials();
  free_rpc_meshes(doc);
  const int result = ac_load_model_for_render(window);
  ac_set_display_type(window, 2, 0);
  // With redraw 0 the regeneration and the menu update are left to the caller.
  if (redraw) {
    ac_display_regen(doc, 1);
    refresh_menu();
  }
  return result;
}

// ---- Image-save settings -------------------------------------------------------------------------------

int ac_get_image_save_settings(_OV3_IMAGE_FILE* file) {
  if (!g_image_settings_made) {
    ov_init_bitmap_format(OV3_FORMAT_JPEG, &g_image_settings);
    g_image_settings_made = true;
  }
  if (g_image_settings.path[0]) {
    WCHAR* dot = nullptr;
    // Finds the last dot of the file name itself; a separator forgets any dot before it.
    // "C:\a.b\plan.jpg" is cut to "C:\a.b\plan", while "C:\a.b\plan" stays whole.
    for (WCHAR* p = g_image_settings.path; *p; ++p)
      if (*p == u'.') dot = p;
      else if (*p == u'\\' || *p == u'/') dot = nullptr;
    if (dot) *dot = 0;
  } else {
    // With no name yet, the image is named after the drawing, in the model's folder.
    const std::u16string name = std::u16string(host_get_model_path()) + ov4::drawing_name();
    ac_copy_wstring(name.c_str(), g_image_settings.path, OV3_IMAGE_PATH_CHARS);
    ov_init_bitmap_format(OV3_FORMAT_JPEG, &g_image_settings);
    g_image_settings.jpeg_compression = 5;
    g_image_settings.unused_a = 1;
  }
  // A null file is allowed: the call then only brings the stored settings up to date.
  if (file) *file = g_image_settings;
  return 1;
}

int ac_load_doc_image_name(_OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  // An empty saved name empties the path too, and the next ac_get_image_save_settings then builds
  // the default from the drawing's name.
  ac_copy_wstring(ov4::saved_image_name(doc).c_str(), g_image_settings.path, OV3_IMAGE_PATH_CHARS);
  return 1;
}

// ---- Radiosity solution files ------------------------------------------------------------------------

int ac_open_radiosity_file(HWND window) {
  WCHAR path[kMaxPath + 1] = u"";
  if (!file_dialog(window, false, {{1141, u"*.rad"}}, path, u"rad", 1142, OFN_FILEMUSTEXIST)) return 0;
  return ac_load_radiosity_solution(window, path);
}

// Loads the model first and then reads the solution file into that document. Answers -1 when there
// is no document or the model fails to load, otherwise what radfile_load gave, where zero or less
// is a failure.
int ac_load_radiosity_solution(HWND window, const WCHAR* path) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return -1;
  ac_prepare_view(doc);
  ac_collapse_control_window(0);
  ac_set_display_type(window, 5, 1);
  ov_wipe_document(doc);
  // Raised only for the model load below and lowered on both ways out of it; left up, it would
  // affect later loads as well.
  ac_external_solution(1);
  ov_document_set_flags(doc, kReloadGeometry, true);
  free_bitmaps(doc);
  ov_free_material_list(doc);
  free_rpc_meshes(doc);
  ac_reload_layer_and_color_materials();
  if (!ac_load_model_for_render(window ? GetParent(window) : nullptr)) {
    ac_external_solution(0);
    // The model is incomplete after a failed load, so the next one is told to read the geometry
    // again.
    ov_document_set_flags(doc, kReloadGeometry, true);
    ac_collapse_control_window(1);
    return -1;
  }
  ac_external_solution(0);
  const int result = radfile_load(path, doc);
  if (result <= 0) {
    ov_document_set_flags(doc, kReloadGeometry, true);
    ov_document_set_flags(doc, kRadiosityRunning, false);
    ac_collapse_control_window(1);
    g_solution_displayable = 0;
  } else {
    // This has to follow ac_load_model_for_render, which clears the flag.
    g_solution_displayable = 1;
  }
  // Comes last because the menu rules read the document flags and g_solution_displayable set
  // above.
  refresh_menu();
  return result;
}

int ac_save_radiosity_file(HWND window) {
  WCHAR path[kMaxPath + 1] = u"";
  if (!file_dialog(window, true, {{1141, u"*.rad"}}, path, u"rad", 1143, OFN_OVERWRITEPROMPT)) return 0;
  _OV3_DOCUMENT* doc = current_doc();
  return doc && radfile_save(path, doc) == 1 ? 1 : 0;
}

// ---- VRML export --------------------------------------------------------------------------------------

int ac_export_vrml(HWND window) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  WCHAR path[kMaxPath + 1] = u"";
  DWORD version = 1;  // the filter: 1 VRML 2.0, 2 VRML 1.0
  if (!file_dialog(window, true, {{5201, u"*.wrl"}, {5202, u"*.wrl"}}, path, u"wrl", 5200, OFN_OVERWRITEPROMPT, &version))
    return 0;
  // A filter number of 0 stands for a custom filter, which this dialog does not offer, and has no
  // VRML version to go with it.
  if (version != 1 && version != 2) return 0;
  // Drive, folder and name of the choice, with the extension "wrl".
  std::u16string chosen = path;
  const size_t slash = chosen.find_last_of(u"\\/");
  const size_t dot = chosen.rfind(u'.');
  // A dot counts only behind the last separator. "C:\v1.2\house" becomes "C:\v1.2\house.wrl", and
  // "C:\v1.2\house.txt" gives the same path.
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) chosen.erase(dot);
  chosen += u".wrl";
  int radiosity = 0;
  // The question makes sense only when a solution with at least one step exists; otherwise the
  // export goes out without radiosity.
  if ((ov_document_flags(doc) & kHasSolution) && doc->radiosity_steps != 0)
    radiosity = int(DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(204), window, vrml_question_proc, 0)) == 1;
  return ov_write_vrml(chosen.c_str(), doc, &doc->views[doc->current_view], radiosity,
                       version == 1 ? 2 : 1, window);
}

// ---- Output files ------------------------------------------------------------------------------------

int ac_view_output_file(HWND window) {
  WCHAR path[kMaxPath + 1] = u"";
  // The dialog edits a copy, so cancelling keeps the file remembered from the previous use.
  ac_copy_wstring(g_output_file, path, kMaxPath + 1);
  if (!file_dialog(window, false,
                   {{5180, u"*.jpg;*.bmp;*.tga;*.tif"}, {5181, u"*.avi"}, {5182, u"*.ivr;*.pan"}, {5183, u"*.wrl"}},
                   path, nullptr, 5184, OFN_FILEMUSTEXIST, &g_output_filter))
    return 0;
  ac_copy_wstring(path, g_output_file, kMaxPath + 1);
  const HINSTANCE shell = ov_ShellExecute(window, u"open", path, nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(shell) < 32) message(window, 5185, 5186, MB_ICONEXCLAMATION);
  return 1;
}

// ---- Web links -----------------------------------------------------------------------------------------

int ov4::web_link_command(const std::string& handler, const std::string& address, std::string* line) {
  // The address is going to stand between quotes, where a quote of its own would end the argument
  // early. An address with a quote or a control character is refused and *line is left as it was.
  for (unsigned char c : address)
    if (c == '"' || c < 0x20 || c == 0x7f) return 0;
  // Everything from "%1" on is dropped. The handler "C:\b\app.exe" -url "%1" is cut behind its
  // last quote, which the scan below finds open and removes; trailing blanks go next, and the
  // address follows in quotes of its own. A handler without "%1" is kept whole.
  std::string command = handler.substr(0, handler.find("%1"));
  // A quote left open at the cut: the one that began the program's path is closed there; one that
  // opened the argument "%1" stood in is dropped with it. A quoted program path ends at its next
  // quote whatever precedes it, an unquoted one at the first blank, quotes in it being characters;
  // in the arguments a quote after an odd run of backslashes is a character.
  size_t open = std::string::npos, i = 0;
  if (!command.empty() && command[0] == '"') {
    const size_t end = command.find('"', 1);
    if (end == std::string::npos) open = 0;
    i = end == std::string::npos ? command.size() : end + 1;
  } else {
    // When there is no blank the search gives the largest possible number, so the smaller of the
    // two is the end of the string.
    i = std::min(command.find_first_of(" \t"), command.size());
  }
  for (size_t backslashes = 0; i < command.size(); ++i) {
    if (command[i] == '\\') {
      ++backslashes;
      continue;
    }
    // Each quote that counts opens or closes a quoted stretch. After the scan, open holds the
    // position of a quote left unclosed, or npos when all are paired.
    if (command[i] == '"' && backslashes % 2 == 0) open = open == std::string::npos ? i : std::string::npos;
    backslashes = 0;
  }
  // Position 0 can only be the quote before the program's path, because the scan of the arguments
  // starts behind the first character.
  if (open == 0) command += '"';
  else if (open != std::string::npos) command.erase(open);
  while (!command.empty() && (command.back() == ' ' || command.back() == '\t')) command.pop_back();
  // Without a program the address would be run as one.
  if (command.empty()) return 0;
  // An address of up to 198 characters is taken whole; a longer one is cut to its first 197.
  std::string url = address.size() > 198 ? address.substr(0, 197) : address;
  // Backslashes before the closing quote are doubled so that they stay backslashes.
  size_t trailing = 0;
  while (trailing < url.size() && url[url.size() - 1 - trailing] == '\\') ++trailing;
  // An address ending in one backslash now ends in two, which the started program reads as one
  // backslash followed by the closing quote.
  url.append(trailing, '\\');
  *line = command + " \"" + url + "\"";
  return 1;
}

// Answers 1 when the handler was started. Every other way out shows the user a message and answers
// 0.
int ac_open_web_link(HWND window, const WCHAR* caption, const char* address) {
  HKEY key = nullptr;
  if (ov_RegOpenKeyEx(HKEY_CLASSES_ROOT, u"HTTP\\shell\\open", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    MessageBoxW(window, ac_text(5601), caption, MB_OK | MB_ICONSTOP);
    return 0;
  }
  WCHAR wide[1024] = u"";
  DWORD type = 0, size = sizeof wide - sizeof(WCHAR);
  const LONG read = ov_RegQueryValueEx(key, u"command", nullptr, &type, reinterpret_cast<LPBYTE>(wide), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    MessageBoxW(window, ac_text(5602), caption, MB_OK | MB_ICONSTOP);
    return 0;
  }
  // The size read above held back one character, so this index stays inside the buffer even when
  // the value fills it.
  wide[size / sizeof(WCHAR)] = 0;
  char handler[1024] = "";
  ov_wcstombs(wide, handler, sizeof handler);
  std::string line;
  UINT result = 0;  // a refused address fails as a run that could not start
  if (ov4::web_link_command(handler, address ? address : "", &line)) {
    result = WinExec(line.c_str(), SW_SHOWNORMAL);
    // WinExec reports success with a value above 31; smaller ones are error numbers.
    if (result >= 32) return 1;
  } else {
    // Any error number without a text of its own would do; 1 leads to the general message 5607
    // below.
    result = 1;
  }
  // Zero means that the system was out of memory or resources, and it has its own message.
  if (result == 0) {
    MessageBoxW(window, ac_text(5603), caption, MB_OK | MB_ICONSTOP);
    return 0;
  }
  // The numbers are WinExec's: 2 file not found, 3 path not found, 11 a bad program file. The
  // handler's full command line is shown below the text, so the user can see what was tried.
  const int text = result == 2 ? 5605 : result == 3 ? 5606 : result == 11 ? 5604 : 5607;
  const std::u16string shown = std::u16string(ac_text(text)) + u"\n" + wide;
  MessageBoxW(window, shown.c_str(), caption, MB_OK | MB_ICONSTOP);
  return 0;
}

// ---- Floor elevation ----------------------------------------------------------------------------------

int reset_floor_elevation(HWND parent) {
  // Both start from the stored value, or 0 when there is none, so that a cancel has something to
  // go back to.
  g_floor_before = g_floor = ov4::host_parts().doc_real(1020, 0);
  const INT_PTR answer =
      DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(321), parent, floor_elevation_proc, 0);
  // Covers a cancel as well as a dialog that could not be created, which answers -1.
  if (answer != 1) set_floor(g_floor_before);
  return answer == 1 ? 1 : 0;
}

void ov4::install_control_menus(HostParts& parts) {
  // The document is looked up at each call instead of being held, so the entry follows a change of
  // the current drawing.
  parts.set_main_menu = [](int mode) { host_set_main_menu(current_doc(), mode); };
  parts.control_menu_command = menu_command;
  parts.display_context_menu = display_context_menu;
  parts.get_image_save_settings = [](_OV3_IMAGE_FILE* file) { ac_get_image_save_settings(file); };
  parts.keep_image_save_settings = [](const _OV3_IMAGE_FILE* file) {
    g_image_settings = *file;
    g_image_settings_made = true;
    // The file name is also remembered for this document, and entered_document brings it back
    // through ac_load_doc_image_name. The format and the other settings are shared by all
    // documents.
    if (_OV3_DOCUMENT* doc = current_doc()) ov4::saved_image_name(doc) = file->path;
  };
  parts.radiosity_save_dialog = ac_save_radiosity_file;
  parts.entered_document = [](_OV3_DOCUMENT* doc) { ac_load_doc_image_name(doc); };
}

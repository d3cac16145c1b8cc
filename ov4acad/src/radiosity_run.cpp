// The radiosity run of the control window. Its page starts a new solution (reading the drawing
// again when it must and building the voxel grid), continues one by the steps to add, stops it
// through the control window, and offers the solution's file, the lighting analysis, a ray trace of
// the solution and the exposure. The settings dialog edits the solution's values in the document as
// they are typed. The commands run one solution unattended inside the control loop: the loop
// callback opens the page, the page starts on its next timer tick, and the solution's end or a stop
// closes the window with the command's answer.
#include "radiosity_run.h"

#include "control_menus.h"
#include "control_window.h"
#include "host_parts.h"
#include "render_windows.h"
#include "rt_driver.h"
#include "ov3/bitmap.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/exposure.h"
#include "ov3/host_callbacks.h"
#include "ov3/radiosity.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/rpc_content.h"
#include "ov3/screen_frustum.h"
#include "ov3/sys_calls.h"
#include "ov3/voxel_grid.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/units.h"
#include "rt_run.h"
#include "view_setup.h"

#include <win32/commctrl.h>
#include <win32/messagebox.h>
#include <win32/text.h>
#include <win32/user.h>
#include <win32/user_threads.h>

#include <atomic>

namespace {

constexpr int kFirstView = 0;
constexpr int kSecondView = 1;

// The render document's host flags.
constexpr int kModelLoaded = 0x1;
constexpr int kFrozen = 0x2;
constexpr int kReloadModel = 0x4;
constexpr int kViewChanged = 0x8;
constexpr int kSolution = 0x10;
constexpr int kRadiosityGrid = 0x20;
constexpr int kLightsChanged = 0x40;

// The page's controls.
constexpr int kStepsBar = 1158;
constexpr int kProgressBar = 1161;
constexpr int kElapsed = 1212;
// to_stop_button gives this button the id kStop for the run, so a lookup by kStart no longer finds
// it and code must cope with a null handle.
constexpr int kStart = 1194;
constexpr int kStartToo = 1199;
constexpr int kContinue = 1195;
constexpr int kStop = 1196;
constexpr int kOpenSolution = 10002;
constexpr int kSettings = 1016;
constexpr int kSaveSolution = 1017;
constexpr int kAnalysis = 1018;
constexpr int kTraceSolution = 1019;
constexpr int kExposure = 1020;

// The start menu and its two commands (daylight flags 3 and 1).
constexpr int kStartMenu = 147;
constexpr int kStartWithSky = 4204;
constexpr int kStartWithoutSky = 4205;

// Texts of the string table.
constexpr int kStartText = 1130;
constexpr int kStopText = 1131;
constexpr int kRestartText = 1136;
constexpr int kNewSolutionText = 1144;
constexpr int kSolutionCaption = 1146;
constexpr int kDiscardCaption = 6170;
constexpr int kDiscardFirst = 6171;
constexpr int kDiscardSecond = 6172;

constexpr int kTimer = 1;
// A solution that took this long is not thrown away without asking.
constexpr int kAskFromSeconds = 600;
constexpr int kMaxSteps = 100000;

// The one request handed to the core; it lives until the solution has ended.
_OV3_RADIOSITY_ARGS g_request{};
// Counted by the page's timer ticks while a solution runs, so it only grows while the page exists.
// A new start sets it to zero; continuing keeps it and adds to it.
int g_seconds = 0;
int g_counters[4] = {};
// Set when a save succeeds and cleared by confirmed_start. While it is nonzero, the discard
// question is skipped.
int g_saved = 0;
int g_analysis_return = 5;  // the display type the lighting analysis goes back to
// Set by the loop callback: the page starts a solution at its next timer tick.
int g_auto_start = 0;
// Only the value 1 makes the loop callback set the frozen flag; other values clear that flag.
int g_command_keep = 0;
int g_command_result = 0;
HMENU g_start_menu = nullptr;

_OV3_DOCUMENT* current_doc() { return host_get_current_doc(); }
HWND control_window() { return ov4::control_window_handle(); }
HWND view_tabs() { return ac_view_tab_control(control_window()); }
// The thread field can change while this code runs, so it is read atomically; the acquire order
// makes writes published along with it visible here.
bool running(const _OV3_DOCUMENT* doc) { return __atomic_load_n(&doc->radiosity_thread, __ATOMIC_ACQUIRE) != 0; }
// Both tests are needed: ac_start_radiosity sets the step to zero at once, so a document whose
// solution flag is still set no longer counts as solved while the new run is being prepared.
bool solved(const _OV3_DOCUMENT* doc) { return (ov_document_flags(doc) & kSolution) && doc->radiosity_step != 0; }

void set_main_menu(int mode) {
  if (ov4::host_parts().set_main_menu) ov4::host_parts().set_main_menu(mode);
}
void enable_view_tabs(bool on) {
  if (HWND tabs = view_tabs()) EnableWindow(tabs, on);
}
// Makes the first render view current and shown with its tab when another one is.
void show_first_view(_OV3_DOCUMENT* doc) {
  if (doc->current_view == kFirstView) return;
  ac_select_view(doc, kFirstView);
  ov_switch_view(&doc->views[kFirstView]);
  // TCM_SETCURSEL only moves the selected tab and sends no change notification to the parent, so
  // the view itself has to be switched by the two calls above.
  if (HWND tabs = view_tabs()) SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
}

using ov_items::enable;
using ov_items::show;
void set_text(HWND page, int id, int text) {
  if (HWND c = GetDlgItem(page, id)) SetWindowTextW(c, ac_text(text));
}
// The start button with or without its drop-down look (which offers the daylight choice).
void dropdown(HWND button, bool on) {
  if (!button) return;
  if (on) ov_init_dropdown_button(button);
  else ov_release_dropdown_button(button);
}

// The two bars of the page into the request: the steps and the progress value.
void fill_request(_OV3_DOCUMENT* doc, HWND page, int mode, int target) {
  // The page may be null, as ac_start_radiosity allows. GetDlgItem then gives null, and the bar
  // keeps a null window and an empty rectangle.
  _OV3_RADIOSITY_ARGS& r = g_request;
  r.mode = mode;
  // The target is a total, not an increment: a new solution passes the wanted steps, while a
  // continued one passes the steps already done plus those to add.
  r.steps = target;
  // The request is reused from run to run, so each bar is cleared first to drop the window,
  // rectangle and text of the last one.
  r.step_bar = {};
  r.step_bar.window = GetDlgItem(page, kStepsBar);
  if (r.step_bar.window) GetClientRect(r.step_bar.window, &r.step_bar.rect);
  r.residual_bar = {};
  r.residual_bar.fraction = doc->unshot;
  // The fraction is shown as a percentage: 0.25 gives "25.00%".
  u16snprintf(r.residual_bar.text, 64, u"%.2f%%", doc->unshot * 100.0);
  r.residual_bar.window = GetDlgItem(page, kProgressBar);
  if (r.residual_bar.window) GetClientRect(r.residual_bar.window, &r.residual_bar.rect);
  r.document = doc;
  r.view = &doc->views[kFirstView];
}

// The start button becomes the stop button while the solution runs.
void to_stop_button(HWND page) {
  HWND start = GetDlgItem(page, kStart);
  if (!start) return;
  dropdown(start, false);
  // With the id changed, a click on the same button arrives at the page procedure as kStop. The
  // drop-down look is removed first because stopping offers no choice.
  SetWindowLongPtrW(start, GWLP_ID, kStop);
  SetWindowTextW(start, ac_text(kStopText));
}

void show_elapsed(HWND page) {
  WCHAR text[32] = u"";
  ov_format_time(g_seconds, text);
  SetDlgItemTextW(page, kElapsed, text);
}

// The bars and the elapsed time as the document holds them.
void refresh_bars(HWND page, _OV3_DOCUMENT* doc) {
  _OV3_PROGRESS_BAR steps{};
  u16snprintf(steps.text, 64, u"%i", doc->radiosity_step);
  if (HWND bar = GetDlgItem(page, kStepsBar)) ov_set_progress_bar(bar, &steps, nullptr);
  _OV3_PROGRESS_BAR progress{};
  progress.fraction = doc->unshot;
  u16snprintf(progress.text, 64, u"%.2f%%", doc->unshot * 100.0);
  if (HWND bar = GetDlgItem(page, kProgressBar)) ov_set_progress_bar(bar, &progress, nullptr);
  show_elapsed(page);
}

// A start that failed: the radiosity stage back, the control window collapsed.
int start_failed() {
  // The zero returned below matters to on_timer, which reports it to the loop callback as a failed
  // start so that an unattended command can end.
  ac_set_stage_tabs(1, 1);
  enable_view_tabs(true);
  ac_collapse_control_window(1);
  return 0;
}

// Start with the confirmation agreed: a new solution after the user's choice is recorded.
void confirmed_start(HWND page) {
  // The old solution is given up at this point, so the mark that it was saved must not carry over
  // and silence the question for the new one.
  g_saved = 0;
  ac_set_display_type(control_window(), 5, 1);
  ac_start_radiosity(page);
}

void continue_solution(HWND page, _OV3_DOCUMENT* doc) {
  ac_set_stage_tabs(1, 0);
  show_first_view(doc);
  // With 500 steps done and 200 to add, the target is 700. Mode 2 continues where a new solution
  // uses mode 1, and neither the step count nor the elapsed time is reset.
  fill_request(doc, page, 2, doc->radiosity_step + doc->radiosity_steps_copy);
  set_main_menu(2);
  ac_set_display_type(control_window(), 5, 1);
  enable_view_tabs(false);
  ac_solution_displayable() = 1;
  ov_radiosity(&g_request);
  to_stop_button(page);
  enable(page, kContinue, false);
}

// Start pressed with a scene frozen with its solution: the scene is let go.
void release_frozen(HWND page, _OV3_DOCUMENT* doc) {
  // This press only clears the scene and solves nothing. The reload flag set below makes the next
  // start free the bitmaps and read the model again.
  ov_wipe_document(doc);
  ov_document_set_flags(doc, kFrozen, false);
  ov_document_set_flags(doc, kReloadModel, true);
  set_text(page, kStart, kStartText);
  show(page, kContinue, false);
  for (int id : {kSaveSolution, kExposure, kAnalysis}) enable(page, id, false);
  // The drop-down look must match start_pressed, which shows the daylight menu for a loaded model
  // that is not frozen.
  if (ov_document_flags(doc) & kModelLoaded) dropdown(GetDlgItem(page, kStart), true);
  ac_collapse_control_window(1);
  set_main_menu(0);
  ac_solution_displayable() = 0;
}

// The daylight choice under the start button; the command taken, 0 when none.
int start_menu_choice(HWND page) {
  // Loaded and translated at the first use, then kept for later presses.
  if (!g_start_menu) {
    g_start_menu = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(kStartMenu));
    if (g_start_menu) ov_set_menu_text(g_start_menu, ov4::string_table());
  }
  // TrackPopupMenu needs a popup menu, while the resource loads as a menu bar, so its first
  // submenu is taken.
  HMENU menu = g_start_menu ? GetSubMenu(g_start_menu, 0) : nullptr;
  if (!menu) return 0;
  RECT r{};
  GetWindowRect(GetDlgItem(page, kStart), &r);
  // TPM_RETURNCMD returns the chosen command instead of sending it to the page, and returns 0 when
  // the menu is dismissed. The rectangle is in screen coordinates, so the menu opens at the
  // button's lower left corner.
  return TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, page, nullptr);
}

void start_pressed(HWND page, _OV3_DOCUMENT* doc) {
  if (ov_document_flags(doc) & kFrozen) return release_frozen(page, doc);
  if (ov_document_flags(doc) & kModelLoaded) {
    const int choice = start_menu_choice(page);
    // Dismissing the menu gives 0 and ends here, before the discard question is asked.
    if (choice != kStartWithSky && choice != kStartWithoutSky) return;
    if (!ac_confirm_discard_radiosity(page)) return;
    // Written only after the question is agreed to, so a refusal leaves the document's daylight
    // setting as it was.
    doc->daylight = choice == kStartWithSky ? 3 : 1;
    return confirmed_start(page);
  }
  if (ac_confirm_discard_radiosity(page)) confirmed_start(page);
}

void open_solution(HWND page, _OV3_DOCUMENT* doc) {
  // Zero or a negative result means no solution was opened, and the page keeps its present state.
  if (ac_open_radiosity_file(control_window()) <= 0) return;
  ac_show_loaded_solution(page, doc);
}

void save_solution(HWND page) {
  // The result 1 means saved and anything above it is treated as a Windows error code: 5, for
  // example, shows the system's text for access denied. Zero or less is passed over without a
  // message.
  const int result = ac_save_radiosity_file(control_window());
  if (result == 1) {
    g_saved = 1;
  } else if (result > 1) {
    WCHAR text[512] = u"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(result), 0, text, 512,
                   nullptr);
    MessageBoxW(page, text, ac_text(kSolutionCaption), MB_OK | MB_ICONWARNING);
  }
}

void lighting_analysis(_OV3_DOCUMENT* doc) {
  _OV3_RENDER_VIEW& view = doc->views[doc->current_view];
  ov_pause_preview_rt(&view);
  // Taken before the display type is changed to 8 below; afterwards the type to go back to would
  // be lost.
  g_analysis_return = view.display_type;
  ov_set_lighting_analysis_units(1.0);
  ac_set_display_type(control_window(), 8, 0);
  ac_build_method_tabs(control_window(), 0, 99);
  set_main_menu(3);
}

void trace_solution(_OV3_DOCUMENT* doc) {
  ov_pause_radiosity(doc, control_window());
  ac_set_stage_tabs(1, 1);
  _OV3_RENDER_VIEW& second = doc->views[kSecondView];
  if (!ov_build_screen_frustum(doc, &second)) return;
  _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
  request.kind = 1;
  request.flags = 0;
  request.document = doc;
  request.view = &doc->views[doc->current_view];
  doc->progress.dialog = control_window();
  ov_raytrace(&request);
}

void adjust_exposure(HWND page, _OV3_DOCUMENT* doc) {
  _OV3_RENDER_VIEW& first = doc->views[kFirstView];
  _OV3_RENDER_VIEW& second = doc->views[kSecondView];
  const bool no_image = !(doc->raytrace_status & 0x2);
  // Copy is 1 when the first view is current or the status lacks bit 0x2. A status of 0x1 gives 1
  // whichever view is current; 0x3 with the second view current gives 0.
  const int copy = doc->current_view == kFirstView || no_image ? 1 : 0;
  if (copy) show_first_view(doc);
  // The second view starts from the first view's values, and after the call its values are written
  // back, so both views end with the same exposure settings.
  second.tone_operator = first.tone_operator;
  second.tone_flags = first.tone_flags;
  second.brightness = first.brightness;
  second.contrast = first.contrast;
  second.indirect = first.indirect;
  ov_adjust_exposure(page, doc, copy, &second, &first);
  first.tone_operator = second.tone_operator;
  first.tone_flags = second.tone_flags;
  first.brightness = second.brightness;
  first.contrast = second.contrast;
  first.indirect = second.indirect;
}

void init_page(HWND page, _OV3_DOCUMENT* doc) {
  refresh_bars(page, doc);
  ac_center_page(GetParent(page), page);
  ov_init_window_text(page, ov4::string_table());
  // A frozen scene is tested first because it may be solved as well, and its start button must
  // offer a new solution, not a restart.
  if (ov_document_flags(doc) & kFrozen) {
    set_text(page, kStart, kNewSolutionText);
    show(page, kContinue, true);
  } else if (solved(doc)) {
    show(page, kContinue, true);
    set_text(page, kStart, kRestartText);
  }
  const int flags = ov_document_flags(doc);
  if ((flags & kModelLoaded) && !(flags & kFrozen)) dropdown(GetDlgItem(page, kStart), true);
  // The interval of 1000 ms lets on_timer count each tick as one second. The same timer also
  // carries out the automatic start.
  SetTimer(page, kTimer, 1000, nullptr);
  if (!solved(doc))
    for (int id : {kExposure, kAnalysis, kSaveSolution}) enable(page, id, false);
}

void on_timer(HWND page, _OV3_DOCUMENT* doc) {
  if (g_auto_start) {
    // Cleared before the call, because a start can load a model and run dialogs; a further tick
    // handled meanwhile would otherwise start a second time.
    g_auto_start = 0;
    if (!ac_start_radiosity(page)) {
      ac_loop_callback& record = ov4::loop_callback_record();
      // Event 3 stands for a start that failed: ac_radiosity_loop_callback answers it with result
      // 0 and closes the control window.
      record.event = 3;
      if (record.callback) record.callback(&record);
    }
  }
  if (running(doc)) {
    ++g_seconds;
    show_elapsed(page);
  }
}

// ---- The settings dialog ---------------------------------------------------------------------------

constexpr int kBleedEdit = 1536, kBleedBar = 1537;
constexpr int kSelectFirst = 1444, kReloadModelBox = 1445;
constexpr int kStepsEdit = 1436, kStepsSpin = 1437;
// The position in this table is the index into mesh_params: control 1018 sets mesh_params[1]. The
// page uses 1018 and 1019 for other controls, which does not clash because ids belong to their own
// dialog.
constexpr int kMeshEdits[4] = {1222, 1018, 1019, 1022};
constexpr int kHelpTopic = 135;

INT_PTR CALLBACK settings_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  _OV3_DOCUMENT* doc = current_doc();
  // Without a document there is nothing to edit, but OK and Cancel must still close the dialog.
  if (!doc) {
    if (message == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) EndDialog(dialog, LOWORD(wp));
    return message == WM_INITDIALOG;
  }
  // There is no return in this block, so the edit handlers below also receive the initialising
  // message.
  if (message == WM_INITDIALOG) {
    ov_init_window_text(dialog, ov4::string_table());
    ov_center_window(dialog);
    CheckDlgButton(dialog, kSelectFirst, ac_rt_select_before_loading() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kReloadModelBox, ac_rt_reload_whole_model() ? BST_CHECKED : BST_UNCHECKED);
  }
  if (ov_scroll_edit_msg_handler(dialog, message, wp, lp, kBleedEdit, kBleedBar, 1, u"%.2f", 1.0, 0.0,
                                 &doc->color_bleed))
    return TRUE;
  int steps_ids[2] = {kStepsEdit, kStepsSpin};
  if (integer_msg_handler(dialog, message, wp, lp, steps_ids, &doc->radiosity_steps, 1, kMaxSteps)) {
    // The copy is the number of steps that Continue adds, so it has to follow each change of the
    // edited value.
    doc->radiosity_steps_copy = doc->radiosity_steps;
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    doc->radiosity_steps_copy = doc->radiosity_steps;
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wp);
  if (HIWORD(wp) == EN_CHANGE) {
    for (int i = 0; i < 4; ++i) {
      if (id != kMeshEdits[i]) continue;
      WCHAR text[64] = u"";
      GetDlgItemTextW(dialog, id, text, 64);
      // Text that does not start with a number, or an empty field, converts to 0, and that is
      // stored at once.
      doc->mesh_params[i] = u16tod(text, nullptr);
      return TRUE;
    }
    return FALSE;
  }
  switch (id) {
    case kSelectFirst:
      ac_rt_select_before_loading() = IsDlgButtonChecked(dialog, kSelectFirst) == BST_CHECKED;
      return TRUE;
    case kReloadModelBox:
      ac_rt_reload_whole_model() = IsDlgButtonChecked(dialog, kReloadModelBox) == BST_CHECKED;
      return TRUE;
    case 9:
      ov_help(kHelpTopic);
      return TRUE;
    case IDOK:
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: case 3:
      // Cancel only closes the dialog. Values already typed are in the document and stay there.
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Dialog 11 of the dialog loop is the settings dialog; other numbers go on to the entry found.

}  // namespace

// These accessors return references, so callers can set the run's state as well as read it.
int& ov4::radiosity_elapsed_seconds() { return g_seconds; }
int& ov4::analysis_return_display_type() { return g_analysis_return; }
int& ov4::radiosity_solution_saved() { return g_saved; }

void ac_show_loaded_solution(HWND page, _OV3_DOCUMENT* doc) {
  if (!page || !doc) return;
  show(page, kContinue, true);
  enable(page, kContinue, true);
  HWND start = GetDlgItem(page, kStart);
  dropdown(start, false);
  set_text(page, kStart, kNewSolutionText);
  refresh_bars(page, doc);
  set_main_menu(0);
  ac_solution_displayable() = 1;
}

int ac_raytrace_allowed(void) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  // Method 1 is radiosity, which needs a solved document before it can be traced; with other
  // methods ray tracing is allowed without one.
  return doc->render_method != 1 || solved(doc) ? 1 : 0;
}

int ac_start_raytrace_attached(DWORD thread) {
  // Attaching the threads makes them share focus, active window and keyboard state, and it is done
  // before the trace opens or activates anything.
  AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
  return ac_start_raytrace(ov4::control_window_handle(), 0);
}

int ac_reset_radiosity_counters(_OV3_DOCUMENT*) {
  for (int& c : g_counters) c = 0;
  // This also restarts the wait before ac_confirm_discard_radiosity asks again, since it compares
  // these seconds with its limit.
  g_seconds = 0;
  return 1;
}

int ac_confirm_discard_radiosity(HWND parent) {
  _OV3_DOCUMENT* doc = current_doc();
  // The answer 1 means go ahead. A solved, unsaved solution that is not frozen is given up without
  // a question at 599 seconds, but at 600 the user is asked.
  if (!doc || (ov_document_flags(doc) & kFrozen) || !solved(doc) || g_saved || g_seconds < kAskFromSeconds) return 1;
  WCHAR text[1024] = u"";
  u16snprintf(text, 1024, u"%s\n%s", ac_text(kDiscardFirst), ac_text(kDiscardSecond));
  return MessageBoxW(parent, text, ac_text(kDiscardCaption), MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

// Prepares the view, drops the old solution, loads the model if needed, builds the grid if it is
// absent and then hands the request to the core. The order matters, as each stage works on what
// the one before left in the document.
int ac_start_radiosity(HWND page) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  ac_collapse_control_window(0);
  if (ac_rt_reload_whole_model()) {
    ov_document_set_flags(doc, kReloadModel, true);
    // The option holds for one start: it becomes the document's reload flag here and is then
    // switched off.
    ac_rt_reload_whole_model() = 0;
  }
  enable_view_tabs(false);
  show_first_view(doc);
  if (!ac_prepare_view(doc) || running(doc)) {
    enable_view_tabs(true);
    return 1;
  }
  doc->radiosity_step = 0;
  g_seconds = 0;
  ac_set_stage_tabs(1, 0);
  if (ov_document_flags(doc) & kReloadModel) {
    ov_free_all_bitmaps(doc);
    ov_free_temp_bitmaps();
    ov_free_rpc_mesh_list(doc->rpc_meshes);
    // The list has just been freed, so the pointer is cleared to keep the load from using or
    // freeing it again.
    doc->rpc_meshes = nullptr;
  }
  ac_prepare_document();
  ov_reset_radiosity_mesh(doc);
  // The model is kept only if both bits, 0x1 and 0x10, are set. A model loaded without a solution
  // has its loaded flag cleared and is read again.
  const bool kept = (ov_document_flags(doc) & (kModelLoaded | kSolution)) == (kModelLoaded | kSolution);
  if (!kept) ov_document_set_flags(doc, kModelLoaded, false);
  bool load = true;
  if (!kept || (ov_document_flags(doc) & (kReloadModel | kViewChanged))) {
    ac_free_doc_materials();
  } else {
    ac_reload_doc_materials();
    // Flags of 0x11 refresh the materials and skip the load; 0x51, with changed lights, refreshes
    // them and loads; 0x19, with a changed view, takes the branch above and loads with the
    // materials freed.
    load = (ov_document_flags(doc) & kLightsChanged) != 0;
  }
  if (load) {
    // The load's end closes whatever window the progress record names: not the control window.
    if (doc->progress.dialog == control_window()) doc->progress.dialog = nullptr;
    HWND parent = page ? GetParent(page) : control_window();
    // A positive result is not enough: the loaded flag was possibly cleared above, and the load
    // must leave it set before the solution can go on.
    if (ac_load_model_for_render(parent) <= 0 || !(ov_document_flags(doc) & kModelLoaded)) {
      ac_set_display_type(control_window(), 4, 1);
      return start_failed();
    }
  }
  ac_set_display_type(control_window(), 5, 1);
  // An existing grid is reused. The flag is read after the load, so it reflects what the load did
  // to the document.
  if (!(ov_document_flags(doc) & kRadiosityGrid)) {
    // The grid's progress window runs on a thread of its own while this thread waits without
    // taking messages: it is owned by the CAD main window, whose thread keeps taking them.
    doc->progress.parent = ov4::cad_main_window();
    if (ov_build_voxel_grid(doc) != 1) return start_failed();
  }
  fill_request(doc, page, 1, doc->radiosity_steps);
  set_main_menu(2);
  ac_solution_displayable() = 1;
  // The core tells the end of the solution to the progress record's window.
  doc->progress.dialog = control_window();
  // The request must stay valid after this call, as the solution goes on working with it; that is
  // why it is not a local variable.
  ov_radiosity(&g_request);
  enable_view_tabs(true);
  if (page) {
    to_stop_button(page);
    enable(page, kContinue, false);
  }
  return 1;
}

INT_PTR CALLBACK ac_radiosity_page_proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  _OV3_DOCUMENT* doc = current_doc();
  // The bar handlers come before the document test, so the bars handle their messages even when no
  // document is current.
  if (ov_progress_bar_message_handler(page, message, wp, lp, kStepsBar)) return TRUE;
  if (ov_progress_bar_message_handler(page, message, wp, lp, kProgressBar)) return TRUE;
  if (!doc) return message == WM_INITDIALOG;
  switch (message) {
    case WM_INITDIALOG:
      init_page(page, doc);
      return TRUE;
    case WM_TIMER:
      if (wp == kTimer) on_timer(page, doc);
      return TRUE;
    case WM_DESTROY:
      KillTimer(page, kTimer);
      return FALSE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  const int id = LOWORD(wp);
  switch (id) {
    case kStart: case kStartToo:
      start_pressed(page, doc);
      return TRUE;
    case kContinue:
      continue_solution(page, doc);
      return TRUE;
    case kStop:
      // The page does not stop the solution itself. The command is posted, so this handler returns
      // before the control window acts on it.
      PostMessageW(control_window(), WM_COMMAND, 3, 0);
      return TRUE;
    case kOpenSolution:
      open_solution(page, doc);
      return TRUE;
    default:
      break;
  }
  // The five buttons have consecutive ids from 1016 to 1020. Only they reach the shared ending,
  // which gives the focus back to the control window.
  if (id < kSettings || id > kExposure) return FALSE;
  switch (id) {
    case kSettings: ac_radiosity_settings_dialog(control_window()); break;
    case kSaveSolution: save_solution(page); break;
    case kAnalysis: lighting_analysis(doc); break;
    case kTraceSolution: trace_solution(doc); break;
    case kExposure: adjust_exposure(page, doc); break;
  }
  SetFocus(control_window());
  return TRUE;
}

int ac_radiosity_loop_callback(ac_loop_callback* record) {
  _OV3_DOCUMENT* doc = current_doc();
  if (record->event == 1) {
    if (!doc) {
      g_command_result = 0;
      // Posted rather than sent, so this callback returns before the window begins to close.
      if (HWND control = control_window()) PostMessageW(control, WM_COMMAND, IDOK, 0);
      return 1;
    }
    doc->render_method = 1;
    HWND control = control_window();
    ac_build_method_tabs(control, 0, 1);
    ac_open_method_page(control, 1, 1);
    if (g_command_keep == 1) ov_document_set_flags(doc, kFrozen, true);
    else ov_document_set_flags(doc, kFrozen, false);
    // The start waits for the page's next timer tick, which lets the window finish opening and
    // this callback return first.
    g_auto_start = 1;
    return 1;
  }
  // Only event 2 counts as success. Other events reaching this line, such as the 3 sent by
  // on_timer, give 0.
  g_command_result = record->event == 2 ? 1 : 0;
  if (HWND control = control_window()) SendMessageW(control, WM_COMMAND, IDOK, 0);
  return 1;
}

int ac_run_radiosity_command(int keep) {
  g_command_keep = keep;
  g_command_result = 0;
  ac_loop_callback& record = ov4::loop_callback_record();
  // The record must be complete before the loop runs, since the callback is reached through it.
  // The result starts at 0, so a window closed without an event reports no success.
  record.event = 0;
  record.settings = nullptr;
  record.callback = ac_radiosity_loop_callback;
  enter_ov();
  ac_run_control_loop(999);
  ov4::render_window_flags().callback_active = 0;
  ov4::render_window_flags().action_mode = 0;
  // Cleared after the loop so that a later use of the control window does not report to this
  // finished command.
  record.callback = nullptr;
  leave_ov();
  return g_command_result;
}

int ac_radiosity_settings_dialog(HWND parent) {
  // The dialog is modal, so this returns only once it is closed, with IDOK or IDCANCEL; a dialog
  // that could not be created gives 0 or -1.
  return int(DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(259), parent, settings_proc, 0));
}

void ov4::install_radiosity_run(HostParts& parts) {
  // The other parts reach the run through these entries: two direct functions, the settings as
  // dialog 11 of the loop, and the page procedure under page number 251.
  parts.run_radiosity_command = ac_run_radiosity_command;
  parts.confirm_discard_radiosity = ac_confirm_discard_radiosity;
  enter_loop_dialog(parts, 11, ac_radiosity_settings_dialog);
  enter_method_page(parts, 251, ac_radiosity_page_proc);
}

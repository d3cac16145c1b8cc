// The batch runner: a job's steps carried out one after another in the control window. Radiosity
// runs and ray traces start on the window's pages and the job goes on when the window reports their
// end (the loop callback's event 2); every other step runs at once and the next one follows in the
// same call. Run from the jobs dialog, or by the batch command with a job's name, in which case the
// control window closes by itself when the job is done. Everything here runs on the render
// windows' thread; the drawing is reached through host requests.
#include "ov4acad/batch_runner.h"

#include "control_menus.h"
#include "control_window.h"
#include "host_parts.h"
#include "radiosity_run.h"
#include "render_windows.h"
#include "rt_driver.h"
#include "view_setup.h"

#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/host_callbacks.h"
#include "ov3/memory.h"
#include "ov3/radiosity.h"
#include "ov3/radiosity_file.h"
#include "ov3/sunsky_data.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_files.h"

#include <win32/commctrl.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cstdio>
#include <string>

namespace {

// The render document's host flags.
constexpr int kFrozen = 0x2;         // kept by the radiosity run
constexpr int kReloadModel = 0x4;    // the geometry must be read again
constexpr int kSolution = 0x10;      // a radiosity solution exists
constexpr int kDraftRaytrace = 4096;
constexpr int kClose = IDOK;
// The radiosity page's controls.
constexpr int kStart = 1194, kContinue = 1195, kOpenSolution = 10002, kSaveSolution = 1017, kExposure = 1020,
              kAnalysis = 1018;
// Texts.
constexpr int kNoSolutionFirst = 2600, kNoSolutionSecond = 2601, kNoSolutionCaption = 2602, kStartText = 1130;
constexpr int kUnknownStepText = 7850, kNotStartedText = 7851;

struct Runner {
  bool command_mode = false;
  std::u16string name;               // the job the batch command names, empty for none
  _OV3_JOB* command_job = nullptr;   // the record read for the batch command (the runner's own)
  _OV3_JOB_STEP* step = nullptr;     // the current step
  int step_number = 0;               // its place in the job, from 1
};
Runner g;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }
HWND control() { return ov4::control_window_handle(); }

bool has_solution(_OV3_DOCUMENT* d) { return (ov_document_flags(d) & kSolution) && d->radiosity_step > 0; }

// A line in the status field and on the command line: the control window may be collapsed, or
// close right after when the batch command ran the job.
void report(const std::u16string& text) {
  if (ov4::host_parts().show_status) ov4::host_parts().show_status(text.c_str());
  ac_print_via_host((u"\n" + text + u"\n").c_str());
}

void end_job() {
  HWND window = control();
  if (window) {
    EnableWindow(GetDlgItem(window, kClose), TRUE);
    SetFocus(window);
  }
  host_set_main_menu(doc(), 0);
  ov4::render_window_flags().callback_active = 0;
  g.step = nullptr;
  if (g.command_mode && window) PostMessageW(window, WM_COMMAND, kClose, 0);
}

// A step that could not start ends the job, and the status field says which step it was.
int not_started(const _OV3_JOB_STEP* s) {
  WCHAR described[1024];
  ac_describe_job_step(s, described, 1024);
  WCHAR text[1200];
  u16snprintf(text, 1200, ac_text(kNotStartedText), g.step_number, described);
  report(text);
  end_job();
  return 0;
}

void set_radiosity_request(_OV3_DOCUMENT* d, const _OV3_JOB_STEP* s) {
  d->render_method = 1;
  d->radiosity_steps = d->radiosity_steps_copy = s->p[AC_STEP_RADIOSITY_STEPS];
  d->daylight |= s->p[AC_STEP_SUN_FLAGS];
  ac_build_method_tabs(control(), 0, 1);
  ac_open_method_page(control(), 1, 1);
}

HWND page() { return ov4::current_page_window().load(); }

void show(HWND p, int id, bool on) { ShowWindow(GetDlgItem(p, id), on ? SW_SHOW : SW_HIDE); }

// The solution thrown away: the document emptied, the radiosity page back to a new start.
void discard_solution(_OV3_DOCUMENT* d) {
  ac_build_method_tabs(control(), 0, d->render_method);
  ac_open_method_page(control(), 1, 1);
  ov_wipe_document(d);
  ov_document_set_flags(d, kFrozen, false);
  ov_document_set_flags(d, kReloadModel, true);
  if (HWND p = page()) {
    SetDlgItemTextW(p, kStart, ac_text(kStartText));
    if (d->daylight & 0x1) ov_init_dropdown_button(GetDlgItem(p, kStart));
    show(p, kContinue, false);
    for (int id : {kOpenSolution, kSaveSolution, kExposure, kAnalysis}) EnableWindow(GetDlgItem(p, id), TRUE);
  }
  ac_collapse_control_window(1);
  host_set_main_menu(d, 0);
  ac_solution_displayable() = 0;
}

void restore_named_view(_OV3_DOCUMENT* d, const _OV3_JOB_STEP* s) {
  char name[512] = {};
  WideCharToMultiByte(CP_ACP, 0, s->text, -1, name, 511, nullptr, nullptr);
  ac_host_request(29, name);
  ac_host_request(23, const_cast<WCHAR*>(s->text));
  if (d->current_view == 1) {
    ac_select_view(d, 0);
    ov_switch_view(&d->views[0]);
    if (HWND tabs = ac_view_tab_control(control())) SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
  }
  ac_display_regen(d, 0);
}

// Runs the current step. 1 when the job goes on at once, 0 when it waits for the control window's
// report, -1 when it ended.
int run_step(_OV3_DOCUMENT* d, _OV3_JOB_STEP* s) {
  switch (s->kind) {
    case AC_STEP_RADIOSITY:
      set_radiosity_request(d, s);
      return ac_start_radiosity(page()) ? 0 : (not_started(s), -1);
    case AC_STEP_LOAD_SOLUTION:
      set_radiosity_request(d, s);
      if (ac_load_radiosity_solution(control(), s->text) > 0) {
        ac_show_loaded_solution(page(), d);
      } else {
        ov_document_set_flags(d, kReloadModel, true);
        ac_collapse_control_window(1);
      }
      return 1;
    case AC_STEP_SAVE_SOLUTION:
      if (has_solution(d)) radfile_save(s->text, d);
      return 1;
    case AC_STEP_RAYTRACE: {
      if (d->render_method == 1 && !has_solution(d)) {
        WCHAR text[1024];
        u16snprintf(text, 1024, u"%s\n%s", ac_text(kNoSolutionFirst), ac_text(kNoSolutionSecond));
        MessageBoxW(control(), text, ac_text(kNoSolutionCaption), MB_OK | MB_ICONEXCLAMATION);
        end_job();
        return -1;
      }
      ac_open_method_page(control(), d->render_method == 1 ? 2 : 1, d->render_method);
      if (d->render_method == 0 && (d->daylight & 0x1)) d->daylight |= s->p[AC_STEP_SUN_FLAGS];
      d->raytrace_flags &= ~kDraftRaytrace;
      return ac_start_raytrace(page(), 0) ? 0 : (not_started(s), -1);
    }
    case AC_STEP_NAMED_VIEW: restore_named_view(d, s); return 1;
    case AC_STEP_SETTINGS_FILE: ac_load_settings_file(s); return 1;
    case AC_STEP_SEASON:
      d->season = s->p[AC_STEP_SEASON_VALUE];
      ov_document_set_flags(d, kReloadModel, true);
      return 1;
    case AC_STEP_DISCARD:
    case AC_STEP_DISCARD_TO_RAYTRACE:
      if ((ov_document_flags(d) & kFrozen) && d->render_method == 1) discard_solution(d);
      if (s->kind == AC_STEP_DISCARD_TO_RAYTRACE) {
        d->render_method = 0;
        ac_build_method_tabs(control(), 0, 0);
        ac_open_method_page(control(), 0, 0);
      }
      return 1;
    default: {
      // A drawing written elsewhere may hold any kind: the step is passed over and said so.
      WCHAR text[512];
      u16snprintf(text, 512, ac_text(kUnknownStepText), g.step_number, s->kind);
      report(text);
      return 1;
    }
  }
}

}  // namespace

int ac_run_job_step(ac_loop_callback* record) {
  _OV3_DOCUMENT* d = doc();
  _OV3_JOB* job = ac_current_job();
  if (record->event == 3 || !d || !job) {
    end_job();
    return 0;
  }
  if (record->event == 1) {
    g.step = job->first_task;
    g.step_number = 1;
    if (HWND window = control()) EnableWindow(GetDlgItem(window, kClose), FALSE);
  } else if (record->event == 2) {
    if (g.step && g.step->kind == AC_STEP_RAYTRACE) ac_autosave_image(g.step->text, g.step->p[AC_STEP_IMAGE_FORMAT], 0);
    if (HWND window = control()) SetFocus(window);
    host_set_main_menu(d, 0);
    if (g.step) g.step = g.step->next, ++g.step_number;
  } else {
    return 1;
  }
  for (;;) {
    if (!g.step) {
      end_job();
      return 1;
    }
    const int went = run_step(d, g.step);
    if (went < 0) return 0;
    if (went == 0) return 1;
    // An immediate step: the runner goes on as after a report of the window.
    record->event = 2;
    host_set_main_menu(d, 0);
    g.step = g.step->next;
    ++g.step_number;
  }
}

int ac_batch_loop_callback(ac_loop_callback* record) {
  g.command_mode = true;
  if (g.name.empty()) {
    ov4::render_window_flags().callback_active = 0;
    ac_run_jobs_dialog(control());
    return 1;
  }
  ac_free_jobs(g.command_job);
  g.command_job = static_cast<_OV3_JOB*>(ov_calloc(1, sizeof(_OV3_JOB)));
  if (g.command_job) lstrcpynW(g.command_job->name, g.name.c_str(), 256);
  if (!g.command_job || !ac_host_request(AC_REQUEST_READ_JOB, g.command_job)) {
    if (HWND window = control()) PostMessageW(window, WM_COMMAND, kClose, 0);
    return 0;
  }
  ac_current_job() = g.command_job;
  record->callback = ac_run_job_step;
  record->event = 1;
  ov4::render_window_flags().callback_active = 1;
  return ac_run_job_step(record);
}

int ac_run_batch(const WCHAR* name) {
  g.name = name ? name : u"";
  ac_loop_callback& record = ov4::loop_callback_record();
  record.event = 0;
  record.settings = nullptr;
  record.callback = ac_batch_loop_callback;
  ac_run_control_loop(999);
  g.command_mode = false;
  ov4::render_window_flags().callback_active = 0;
  ov4::render_window_flags().action_mode = 0;
  record.callback = nullptr;
  if (ac_current_job() == g.command_job) ac_current_job() = nullptr;
  ac_free_jobs(g.command_job);
  g.command_job = nullptr;
  return 1;
}

int ac_run_jobs_dialog(HWND parent) {
  const int result = ac_jobs_dialog(parent);
  if (result != 2) return result;
  _OV3_JOB* job = ac_current_job();
  if (!job) return 0;
  ac_free_tasks(job);
  ac_host_request(AC_REQUEST_READ_JOB, job);
  ac_loop_callback& record = ov4::loop_callback_record();
  record.event = 1;
  record.callback = ac_run_job_step;
  ov4::render_window_flags().callback_active = 1;
  ac_run_job_step(&record);
  return 1;
}

int ac_load_settings_file(const _OV3_JOB_STEP* step) {
  if (!step) return 0;
  const std::u16string extension = ov4::lower_extension(step->text);
  if (extension == u".sc") {
    WCHAR path[512];
    lstrcpynW(path, step->text, 260);
    ov4::scheme_section_mask() = step->p[AC_STEP_SCHEME_SECTIONS];
    ac_load_scheme_file_ex(nullptr, path, 0);
    return 1;
  }
  FILE* f = ac_wfopen(step->text, u"rb");
  if (!f) return 0;
  // The block's header line.
  WCHAR header[257];
  u16fgets(header, 256, f);
  _OV3_DOCUMENT* d = doc();
  if (extension == u".rs") {
    if (d) ac_load_rt_settings(d), ac_apply_render_block(f, d);
  } else if (extension == u".ma") {
    ac_read_materials_block(f);
  } else if (extension == u".li") {
    ac_read_lights_block(f);
  } else if (extension == u".pl") {
    ac_read_plants_block(f);
  } else if (extension == u".en") {
    if (d) read_environment_config_info(f, d);
  } else if (extension == u".su") {
    if (d && d->sunsky) read_sunsky_config_info(f, d);
  } else if (extension == u".ex") {
    if (d) ac_read_exposure_block(f, d);
  }
  std::fclose(f);
  return 1;
}

std::u16string ov4::lower_extension(const WCHAR* path) {
  std::u16string p = path;
  const size_t dot = p.rfind(u'.');
  const size_t slash = p.find_last_of(u"\\/");
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return u"";
  std::u16string e = p.substr(dot);
  for (char16_t& c : e)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return e;
}

void ov4::install_batch_runner(HostParts& parts) {
  parts.run_batch_entry = [](const WCHAR* job) { ac_run_batch(job); };
  parts.run_jobs_dialog = [](HWND window) { ac_run_jobs_dialog(window); };
}

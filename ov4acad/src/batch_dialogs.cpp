// The batch jobs' dialogs: the jobs dialog (194) listing the drawing's jobs with New, Edit, Delete
// and Run, the job editor (1572) with its step list, the Add menu (195) and the moves, and the
// editors of one step (196, 1573, 160, 212 and the file pickers). Everything runs on the render
// windows' thread; the drawing is read and written through host requests the CAD thread carries out.
#include "ov4acad/batch_runner.h"

#include "host_parts.h"
#include "render_windows.h"

#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/memory.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/settings_files.h"
#include "ov4acad/units.h"
#include "ov4acad/views.h"

#include <win32/commdlg.h>
#include <win32/text.h>
#include <win32/user.h>

#include <string>

namespace {

constexpr int kHelpTopic = 1200;
constexpr int kJobsDialog = 194, kJobEditor = 1572, kAddMenu = 195;
constexpr int kRadiosityDialog = 196, kRenderDialog = 1573, kViewDialog = 160, kSeasonDialog = 212;
// Controls.
constexpr int kJobList = 1240, kNew = 1176, kEdit = 1147, kDelete = 1149, kRun = 1177;
// kAdd has the same number as kNew, and the job editor also reuses kEdit and kDelete from the jobs
// dialog. That works because a control id needs to be unique only within its own dialog.
constexpr int kStepList = 1517, kAdd = 1176, kMoveUp = 1515, kMoveDown = 1516;
constexpr int kStepsEdit = 1518, kStepsSpin = 1519, kWithSky = 1246, kWithoutSky = 1247;
constexpr int kPathEdit = 1257, kFormatCombo = 1520, kViewList = 1315, kSeasonCombo = 1433;
// Texts.
constexpr int kFirstItemText = 2620, kNoViewsText = 2621, kJobExistsText = 2622, kJobExistsCaption = 2623;
// The first of seven consecutive texts: season value 0 reads text 3103 and value 6 reads text
// 3109.
constexpr int kSeasonNames = 3103;

// Owns its jobs. The list box items and usually g_current point into it, and it stays allocated
// after the dialog closes because the runner still works on the chosen job.
_OV3_JOB* g_jobs = nullptr;      // the list the jobs dialog shows
// A borrowed pointer, into g_jobs or to the runner's own record for the batch command. Whoever
// frees the job it points to has to clear it too.
_OV3_JOB* g_current = nullptr;   // the job the editor and the runner work on
HMENU g_add_menu = nullptr;      // loaded once and kept

// A text with one value: the string table's format filled.
template <typename T>
std::u16string formatted(int text, T value) {
  // Longer results are cut to this buffer. The value's type must suit the placeholder of the text:
  // an int for the step count, a WCHAR pointer for names and paths.
  WCHAR out[1024] = {};
  u16snprintf(out, 1024, ac_text(text), value);
  return out;
}

// The zeroed memory gives a step with no neighbours, an empty text and all parameters 0, so
// add_step sets just the defaults that differ. Null when memory runs out; released with ov_free.
_OV3_JOB_STEP* new_step(int kind) {
  auto* s = static_cast<_OV3_JOB_STEP*>(ov_calloc(1, sizeof(_OV3_JOB_STEP)));
  if (s) s->kind = kind;
  return s;
}

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

void open_dialog(HWND dialog) {
  ov_center_window(dialog);
  ov_init_window_text(dialog, ov4::string_table());
}

// ---- The jobs dialog ------------------------------------------------------------------------------

void fill_jobs(HWND dialog) {
  // The head must be null before the request: ac_list_jobs puts each job in front of whatever the
  // head points to, and would otherwise link new jobs to freed ones. g_current is cleared with it
  // since it may point into the old list. The jobs come back with names but without steps;
  // edit_job and the runner read those when needed.
  ac_free_jobs(g_jobs);
  g_jobs = nullptr;
  g_current = nullptr;
  ac_host_request(AC_REQUEST_LIST_JOBS, &g_jobs);
  HWND list = GetDlgItem(dialog, kJobList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (_OV3_JOB* j = g_jobs; j; j = j->next) {
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(j->name));
    // The item carries the job's address, so a selection leads to its record even if the list box
    // orders the names differently. The address is good until the next fill_jobs.
    SendMessageW(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(j));
  }
  // Refilling leaves nothing selected and sends no LBN_SELCHANGE, so the buttons that need a job
  // are switched off here.
  for (int id : {kEdit, kDelete, kRun}) enable(dialog, id, false);
}

void job_selected(HWND dialog) {
  HWND list = GetDlgItem(dialog, kJobList);
  const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives -1 without a selection, which becomes a null job and disabled buttons.
  g_current = at >= 0 ? reinterpret_cast<_OV3_JOB*>(SendMessageW(list, LB_GETITEMDATA, WPARAM(at), 0)) : nullptr;
  for (int id : {kEdit, kDelete, kRun}) enable(dialog, id, g_current != nullptr);
}

void new_job(HWND dialog) {
  WCHAR name[OV3_NAME_CHARS + 1] = {};
  if (ui_get_name_dialog(dialog, 0, name) != 1 || !name[0]) return;
  // The job is created in the drawing before its steps are edited, so a name already taken (-1) is
  // reported before any work is put into it.
  if (ac_host_request(AC_REQUEST_CREATE_JOB, name) == -1) {
    const std::u16string text = formatted(kJobExistsText, name);
    MessageBoxW(dialog, text.c_str(), ac_text(kJobExistsCaption), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  auto* job = static_cast<_OV3_JOB*>(ov_calloc(1, sizeof(_OV3_JOB)));
  if (!job) return;
  lstrcpynW(job->name, name, 256);
  // Linking the record into g_jobs hands over its ownership: the fill_jobs below frees it with the
  // rest and lists the job again from the drawing.
  job->next = g_jobs;
  g_jobs = job;
  g_current = job;
  // Cancel skips just the writing of the steps; the entry made by the create request stays in the
  // drawing as a job without steps.
  if (ac_edit_job(dialog, job)) ac_host_request(AC_REQUEST_WRITE_JOB, job);
  fill_jobs(dialog);
}

void edit_job(HWND dialog) {
  if (!g_current) return;
  // ac_read_job appends to the steps a job already has. Without this, a job with 3 steps in memory
  // would show 6 after the read.
  ac_free_tasks(g_current);
  ac_host_request(AC_REQUEST_READ_JOB, g_current);
  if (ac_edit_job(dialog, g_current)) ac_host_request(AC_REQUEST_WRITE_JOB, g_current);
  // The editor changes the job in memory even when it is cancelled. Reloading the list drops those
  // changes, and also picks up what was written.
  fill_jobs(dialog);
}

INT_PTR CALLBACK jobs_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    open_dialog(dialog);
    fill_jobs(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case kJobList:
      if (HIWORD(wparam) == LBN_SELCHANGE) job_selected(dialog);
      return TRUE;
    case kNew: new_job(dialog); return TRUE;
    case kEdit: edit_job(dialog); return TRUE;
    case kDelete:
      // The name passed lies inside the job record, so the request has to come before fill_jobs,
      // which frees that record.
      if (g_current) ac_host_request(AC_REQUEST_DELETE_JOB, g_current->name);
      fill_jobs(dialog);
      return TRUE;
    // The list is not refilled here: g_current has to survive the dialog, because
    // ac_run_jobs_dialog takes the job to run from it on result 2.
    case kRun: EndDialog(dialog, 2); return TRUE;
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case 9: ov_help(kHelpTopic); return TRUE;
  }
  return FALSE;
}

// ---- The job editor ----------------------------------------------------------------------------------

struct Editor {
  _OV3_JOB* job = nullptr;
  _OV3_JOB_STEP* step = nullptr;  // the selected item's step, none for the first item
};
// The dialog procedure gets no pointer of its own, so the job being edited is passed through this
// global. ac_edit_job sets it before the dialog opens and puts the former value back afterwards.
Editor g_editor;

int selected_index(HWND dialog) { return int(SendMessageW(GetDlgItem(dialog, kStepList), LB_GETCURSEL, 0, 0)); }

// Item 0 is the fixed first line and no step, so it can be neither edited, deleted nor moved. With
// 3 steps the count is 4: item 1 can move down but not up, item 3 can move up but not down since 3
// < 3 fails.
void apply_enabling(HWND dialog) {
  const int index = selected_index(dialog);
  const int count = int(SendMessageW(GetDlgItem(dialog, kStepList), LB_GETCOUNT, 0, 0));
  enable(dialog, kEdit, index > 0);
  enable(dialog, kDelete, index > 0);
  enable(dialog, kMoveDown, index > 0 && index < count - 1);
  enable(dialog, kMoveUp, index > 1);
}

void step_selected(HWND dialog) {
  HWND list = GetDlgItem(dialog, kStepList);
  const int index = selected_index(dialog);
  // Item 0 has no step stored and is caught by its index. The null step that results makes
  // add_step insert at the front of the job.
  g_editor.step = index > 0 ? reinterpret_cast<_OV3_JOB_STEP*>(SendMessageW(list, LB_GETITEMDATA, WPARAM(index), 0))
                            : nullptr;
  apply_enabling(dialog);
}

// The list again, the item given selected (when above 0), else the last one.
void fill_steps(HWND dialog, int select) {
  HWND list = GetDlgItem(dialog, kStepList);
  // The items hold addresses of steps, so each change to the chain is followed by a full refill.
  // That way no item keeps a freed step, and the order and texts match the job again.
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  LRESULT last = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(kFirstItemText)));
  for (_OV3_JOB_STEP* s = g_editor.job->first_task; s; s = s->next) {
    WCHAR text[1024];
    ac_describe_job_step(s, text, 1024);
    last = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETITEMDATA, WPARAM(last), reinterpret_cast<LPARAM>(s));
  }
  // Setting the selection by message sends no LBN_SELCHANGE, so step_selected is called by hand to
  // bring g_editor.step and the buttons into line. With -1 the last step is selected, or the first
  // line when the job is empty.
  SendMessageW(list, LB_SETCURSEL, WPARAM(select > 0 ? select : int(last)), 0);
  step_selected(dialog);
}

// The editor of a step's kind: 1 confirmed; kinds without one are confirmed at once.
int run_step_editor(HWND dialog, _OV3_JOB_STEP* s) {
  switch (s->kind) {
    case AC_STEP_RADIOSITY: return ac_edit_radiosity_step(dialog, s);
    case AC_STEP_LOAD_SOLUTION: return ac_choose_radiosity_file(dialog, s);
    case AC_STEP_SAVE_SOLUTION: return ac_choose_radiosity_save_file(dialog, s);
    case AC_STEP_RAYTRACE: return ac_edit_render_step(dialog, s);
    case AC_STEP_NAMED_VIEW: return ac_choose_view_step(dialog, s);
    case AC_STEP_SETTINGS_FILE: return ac_choose_settings_file(dialog, s);
    case AC_STEP_SEASON: return ac_choose_season_step(dialog, s);
    // The two discard kinds have nothing to set, and a kind this program does not know is left as
    // it was read.
    default: return 1;
  }
}

void add_step(HWND dialog) {
  if (!g_add_menu) {
    g_add_menu = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(kAddMenu));
    // The loaded menu is shared by later calls, so its texts are filled in once, right after
    // loading.
    if (g_add_menu) ov_set_menu_text(g_add_menu, ov4::string_table());
  }
  HMENU menu = g_add_menu ? GetSubMenu(g_add_menu, 0) : nullptr;
  if (!menu) return;
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, kAdd), &r);
  // TPM_RETURNCMD makes the call return the chosen command instead of posting it to the dialog.
  // Closing the menu without a choice returns 0, which ends in the default case before a step is
  // allocated.
  const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, dialog, nullptr);
  int kind = 0;
  switch (command) {
    case 4246: kind = AC_STEP_RADIOSITY; break;
    case 4247: kind = AC_STEP_LOAD_SOLUTION; break;
    case 4248: kind = AC_STEP_SAVE_SOLUTION; break;
    case 4249: kind = AC_STEP_RAYTRACE; break;
    case 4250: kind = AC_STEP_NAMED_VIEW; break;
    case 4263: kind = AC_STEP_SEASON; break;
    case 4264: kind = AC_STEP_SETTINGS_FILE; break;
    case 4272: kind = AC_STEP_DISCARD; break;
    case 4273: kind = AC_STEP_DISCARD_TO_RAYTRACE; break;
    default: return;
  }
  _OV3_JOB_STEP* s = new_step(kind);
  if (!s) return;
  // A radiosity step starts with 100 steps and the "with sky" radio chosen, the value 2 that
  // init_sky_radios tests for.
  if (kind == AC_STEP_RADIOSITY) s->p[AC_STEP_RADIOSITY_STEPS] = 100, s->p[AC_STEP_SUN_FLAGS] = 2;
  if (kind == AC_STEP_RAYTRACE) {
    s->p[AC_STEP_IMAGE_FORMAT] = 1;
    lstrcpynW(s->text, ov4::drawing_name(), 512);
  }
  if (kind == AC_STEP_SETTINGS_FILE) s->p[AC_STEP_SCHEME_SECTIONS] = 127;
  // The step is edited before it joins the job, so a cancelled one can simply be freed. A
  // confirmed one goes after the selected step and belongs to the job from then on. The refill
  // then selects the last item, so the next Add appends at the end unless another item is picked.
  if (run_step_editor(dialog, s)) ac_insert_job_step(g_editor.step, s);
  else ov_free(s);
  fill_steps(dialog, -1);
}

void delete_step(HWND dialog) {
  _OV3_JOB_STEP* s = g_editor.step;
  if (!s) return;
  (s->previous ? s->previous->next : g_editor.job->first_task) = s->next;
  // The links on both sides must be changed before the step is freed, and the job's head moves on
  // when the first step goes.
  if (s->next) s->next->previous = s->previous;
  ov_free(s);
  g_editor.step = nullptr;
  fill_steps(dialog, -1);
}

// Exchanges a step with the one after it.
void swap_with_next(_OV3_JOB_STEP* a) {
  _OV3_JOB_STEP* b = a->next;
  if (!b) return;
  _OV3_JOB_STEP* before = a->previous;
  _OV3_JOB_STEP* after = b->next;
  (before ? before->next : g_editor.job->first_task) = b;
  b->previous = before;
  b->next = a;
  a->previous = b;
  a->next = after;
  if (after) after->previous = a;
}

INT_PTR CALLBACK editor_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    open_dialog(dialog);
    ov_init_dropdown_button(GetDlgItem(dialog, kAdd));
    fill_steps(dialog, -1);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  // Read before the command is handled, because refilling the list loses the selection that Edit
  // and the two moves need to restore.
  const int index = selected_index(dialog);
  switch (LOWORD(wparam)) {
    case kStepList:
      if (HIWORD(wparam) == LBN_SELCHANGE) step_selected(dialog);
      return TRUE;
    case kAdd: add_step(dialog); return TRUE;
    case kEdit:
      if (g_editor.step) run_step_editor(dialog, g_editor.step);
      fill_steps(dialog, index);
      return TRUE;
    case kDelete: delete_step(dialog); return TRUE;
    case kMoveDown:
      if (g_editor.step && g_editor.step->next) {
        swap_with_next(g_editor.step);
        // The moved step now stands one place lower, so selecting index + 1 keeps it selected and
        // repeated clicks carry it further.
        fill_steps(dialog, index + 1);
      }
      return TRUE;
    case kMoveUp:
      if (g_editor.step && g_editor.step->previous) {
        // Moving up is the same exchange seen from the step before: with steps A, B and B
        // selected, A is swapped with its next, giving B, A.
        swap_with_next(g_editor.step->previous);
        fill_steps(dialog, index - 1);
      }
      return TRUE;
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case 9: ov_help(kHelpTopic); return TRUE;
  }
  return FALSE;
}

// ---- Step editors --------------------------------------------------------------------------------------

struct StepEdit {
  _OV3_JOB_STEP* step = nullptr;
  _OV3_JOB_STEP copy{};
};
// One record serves both step dialogs that edit in place. Its step is set only while edit_step has
// the dialog open, and the dialog procedures rely on that.
StepEdit g_step_edit;

int g_steps_ids[2] = {kStepsEdit, kStepsSpin};

void init_sky_radios(HWND dialog, const _OV3_JOB_STEP* s) {
  // Any value other than exactly 2 shows as "without sky".
  CheckRadioButton(dialog, kWithSky, kWithoutSky, s->p[AC_STEP_SUN_FLAGS] == 2 ? kWithSky : kWithoutSky);
}

// OK, Cancel, Help and the two sky radios of a step editor; FALSE for the rest.
INT_PTR common_step_command(HWND dialog, int id) {
  _OV3_JOB_STEP* s = g_step_edit.step;
  switch (id) {
    // The radios write straight into the step; edit_step undoes that on Cancel.
    case kWithSky: s->p[AC_STEP_SUN_FLAGS] = 2; return TRUE;
    case kWithoutSky: s->p[AC_STEP_SUN_FLAGS] = 0; return TRUE;
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case 9: ov_help(kHelpTopic); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK radiosity_step_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_JOB_STEP* s = g_step_edit.step;
  // The number handler sees each message first and ties the edit field and its spin button to the
  // step's count, between 1 and 100000. The code below runs for messages it does not claim.
  if (integer_msg_handler(dialog, message, wparam, lparam, g_steps_ids, &s->p[AC_STEP_RADIOSITY_STEPS], 1, 100000))
    return TRUE;
  if (message == WM_INITDIALOG) {
    open_dialog(dialog);
    init_sky_radios(dialog, s);
    return TRUE;
  }
  return message == WM_COMMAND ? common_step_command(dialog, LOWORD(wparam)) : FALSE;
}

INT_PTR CALLBACK render_step_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_JOB_STEP* s = g_step_edit.step;
  if (string_msg_handler(dialog, message, wparam, lparam, kPathEdit, s->text, int(sizeof s->text))) return TRUE;
  if (message == WM_INITDIALOG) {
    open_dialog(dialog);
    // 511 characters leave room for the closing NUL in the step's text of 512.
    SendDlgItemMessageW(dialog, kPathEdit, EM_LIMITTEXT, 511, 0);
    HWND combo = GetDlgItem(dialog, kFormatCombo);
    for (const WCHAR* f : {u"JPG", u"BMP", u"TGA", u"TIF"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
    // The stored format counts from 1 and the combo box from 0: format 1 selects JPG at index 0,
    // format 4 selects TIF at index 3. The order of the names above therefore fixes the meaning of
    // stored jobs.
    SendMessageW(combo, CB_SETCURSEL, WPARAM(s->p[AC_STEP_IMAGE_FORMAT] - 1), 0);
    init_sky_radios(dialog, s);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wparam) == kFormatCombo) {
    if (HIWORD(wparam) == CBN_SELCHANGE) {
      const int sel = int(SendDlgItemMessageW(dialog, kFormatCombo, CB_GETCURSEL, 0, 0));
      // CB_GETCURSEL gives -1 without a selection; the stored format is kept then.
      if (sel >= 0) s->p[AC_STEP_IMAGE_FORMAT] = sel + 1;
    }
    return TRUE;
  }
  return common_step_command(dialog, LOWORD(wparam));
}

int edit_step(HWND parent, _OV3_JOB_STEP* step, int dialog, DLGPROC proc) {
  if (!step) return 0;
  g_step_edit.step = step;
  // The dialogs write into the step as the user types, so its former contents are saved for
  // Cancel. The copy includes the chain links, which stay valid because the modal dialog keeps the
  // job's list from being changed meanwhile.
  g_step_edit.copy = *step;
  const INT_PTR result = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(dialog), parent, proc, 0);
  g_step_edit.step = nullptr;
  // Cancelled: the copy goes back once the dialog is gone, since an edit losing the focus while the
  // dialog closes still writes its text into the step.
  if (result != 1) *step = g_step_edit.copy;
  // A dialog that could not be opened returns -1 and counts as cancelled.
  return result == 1 ? 1 : 0;
}

// The named views of the drawing, kept until the next choice.
ac_view_name* g_views = nullptr;
// Points into g_views, so it is cleared whenever that list is freed.
const ac_view_name* g_chosen_view = nullptr;

INT_PTR CALLBACK view_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    open_dialog(dialog);
    HWND list = GetDlgItem(dialog, kViewList);
    for (const ac_view_name* v = g_views; v; v = v->next) {
      const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(v->name));
      SendMessageW(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(v));
    }
    // OK stays off until a view is selected, so confirming means there is a choice to copy.
    enable(dialog, IDOK, false);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case kViewList:
      if (HIWORD(wparam) == LBN_SELCHANGE) {
        const LRESULT at = SendDlgItemMessageW(dialog, kViewList, LB_GETCURSEL, 0, 0);
        g_chosen_view =
            at >= 0 ? reinterpret_cast<const ac_view_name*>(SendDlgItemMessageW(dialog, kViewList, LB_GETITEMDATA, WPARAM(at), 0))
                    : nullptr;
        enable(dialog, IDOK, at >= 0);
      }
      return TRUE;
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case 9: ov_help(kHelpTopic); return TRUE;
  }
  return FALSE;
}

// The choice is held here and not in the step, so Cancel has nothing to undo. The value is both
// the combo index and the season stored.
int g_season_choice = 0;

INT_PTR CALLBACK season_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    open_dialog(dialog);
    HWND combo = GetDlgItem(dialog, kSeasonCombo);
    for (int i = 0; i < 7; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(kSeasonNames + i)));
    SendMessageW(combo, CB_SETCURSEL, WPARAM(g_season_choice), 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case kSeasonCombo:
      if (HIWORD(wparam) == CBN_SELCHANGE) {
        const int sel = int(SendDlgItemMessageW(dialog, kSeasonCombo, CB_GETCURSEL, 0, 0));
        if (sel >= 0) g_season_choice = sel;
      }
      return TRUE;
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case 9: ov_help(kHelpTopic); return TRUE;
  }
  return FALSE;
}

// The filter list of pairs of text and pattern, each ended by a NUL, the list by a second one.
std::u16string filter_of(std::initializer_list<std::pair<const WCHAR*, const WCHAR*>> pairs) {
  std::u16string f;
  for (const auto& [text, pattern] : pairs) {
    std::u16string t = text;
    // The table's filter texts may carry the separator themselves.
    while (!t.empty() && t.back() == u'|') t.pop_back();
    // Each NUL is added by push_back, as appending a C string stops before its own. The pair
    // "Files|" and "*.rad" gives Files, NUL, *.rad, NUL, and the closing NUL after the loop ends
    // the list.
    f += t, f.push_back(0), f += pattern, f.push_back(0);
  }
  f.push_back(0);
  return f;
}

int choose_radiosity_file(HWND parent, _OV3_JOB_STEP* step, bool save) {
  WCHAR path[512] = {};
  lstrcpynW(path, step->text, 511);
  // Must stay alive until the file dialog returns, because the dialog structure keeps just a
  // pointer to its characters.
  const std::u16string filter = filter_of({{ac_text(1141), u"*.rad"}});
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = parent;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = 511;
  ofn.lpstrDefExt = u"rad";
  ofn.lpstrTitle = ac_text(save ? 1143 : 1142);
  // Saving asks before replacing an existing file, while loading accepts only a file that exists.
  ofn.Flags = OFN_LONGNAMES | OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  // Cancel and failure both give 0 here and leave the step's text as it was.
  if (!(save ? ov_GetSaveFileName(&ofn) : ov_GetOpenFileName(&ofn))) return 0;
  lstrcpynW(step->text, path, 512);
  return 1;
}

}  // namespace

// Returns a reference so that the runner can also set it: the batch command puts its own record
// here and clears it again before freeing that record.
_OV3_JOB*& ac_current_job(void) { return g_current; }

// Serves both the step list and the runner's message about a step that could not start. The result
// is cut to the capacity given, and an unknown kind gives an empty text.
void ac_describe_job_step(const _OV3_JOB_STEP* s, WCHAR* text, int capacity) {
  std::u16string t;
  switch (s->kind) {
    case AC_STEP_RADIOSITY: t = formatted(2510, s->p[AC_STEP_RADIOSITY_STEPS]); break;
    case AC_STEP_LOAD_SOLUTION: t = formatted(2515, s->text); break;
    case AC_STEP_SAVE_SOLUTION: t = formatted(2516, s->text); break;
    case AC_STEP_RAYTRACE: t = formatted(2511, s->text); break;
    case AC_STEP_NAMED_VIEW: t = formatted(2512, s->text); break;
    case AC_STEP_SETTINGS_FILE: t = formatted(2514, s->text); break;
    case AC_STEP_SEASON: {
      const int season = s->p[AC_STEP_SEASON_VALUE];
      // The value may come from a drawing, so one outside 0 to 6 shows the first name instead of
      // reading an unrelated text.
      t = formatted(2513, ac_text(kSeasonNames + (season >= 0 && season <= 6 ? season : 0)));
      break;
    }
    case AC_STEP_DISCARD: t = ac_text(2517); break;
    case AC_STEP_DISCARD_TO_RAYTRACE: t = ac_text(2518); break;
    default: break;
  }
  lstrcpynW(text, t.c_str(), capacity);
}

void ac_insert_job_step(_OV3_JOB_STEP* after, _OV3_JOB_STEP* step) {
  if (!step) return;
  // Insertion behind a given step needs no job, since the head does not change. The follower's
  // back link is set while after->next still points to it.
  if (after) {
    step->previous = after;
    step->next = after->next;
    if (after->next) after->next->previous = step;
    after->next = step;
    return;
  }
  // Without a step to follow, the new one becomes the head of the job in the editor, or of the
  // current job when no editor is open.
  _OV3_JOB* job = g_editor.job ? g_editor.job : g_current;
  if (!job) return;
  step->previous = nullptr;
  step->next = job->first_task;
  if (job->first_task) job->first_task->previous = step;
  job->first_task = step;
}

int ac_jobs_dialog(HWND parent) {
  const INT_PTR result = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kJobsDialog), parent, jobs_proc, 0);
  // 2 asks the caller to run the current job, 1 is OK, and anything else, a dialog that failed to
  // open included, becomes 0.
  return result == 2 ? 2 : result == 1 ? 1 : 0;
}

int ac_edit_job(HWND parent, _OV3_JOB* job) {
  if (!job) return 0;
  // Saved and put back, so that the global does not keep pointing to the job after the editor has
  // closed.
  const Editor outer = g_editor;
  g_editor = Editor{job, nullptr};
  const INT_PTR result = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kJobEditor), parent, editor_proc, 0);
  g_editor = outer;
  return result == 1 ? 1 : 0;
}

int ac_edit_radiosity_step(HWND parent, _OV3_JOB_STEP* step) {
  return edit_step(parent, step, kRadiosityDialog, radiosity_step_proc);
}

int ac_edit_render_step(HWND parent, _OV3_JOB_STEP* step) {
  return edit_step(parent, step, kRenderDialog, render_step_proc);
}

int ac_choose_view_step(HWND parent, _OV3_JOB_STEP* step) {
  if (!step) return 0;
  // The list of the previous choice is freed here, not after the dialog, as the chosen name is
  // still read from it below.
  ac_free_view_names(g_views);
  g_views = nullptr;
  g_chosen_view = nullptr;
  if (!ac_host_request(28, &g_views)) {
    MessageBoxW(parent, ac_text(kNoViewsText), u"Warning", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kViewDialog), parent, view_proc, 0) != 1 || !g_chosen_view)
    return 0;
  lstrcpynW(step->text, g_chosen_view->name, 512);
  return 1;
}

int ac_choose_season_step(HWND parent, _OV3_JOB_STEP* step) {
  if (!step) return 0;
  const int season = step->p[AC_STEP_SEASON_VALUE];
  // A value outside 0 to 6 starts at the first season, so the combo box has a valid selection even
  // for a step read from elsewhere.
  g_season_choice = season >= 0 && season <= 6 ? season : 0;
  if (DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kSeasonDialog), parent, season_proc, 0) != 1) return 0;
  step->p[AC_STEP_SEASON_VALUE] = g_season_choice;
  return 1;
}

int ac_choose_settings_file(HWND parent, _OV3_JOB_STEP* step) {
  if (!step) return 0;
  WCHAR path[512] = {};
  lstrcpynW(path, step->text, 256);
  // The index is the position in the filter list below, counted from 1 with *.sc first. Both
  // orders must be changed together.
  static const struct {
    const WCHAR* extension;
    int index;
  } kByExtension[] = {{u".rs", 2}, {u".ma", 3}, {u".en", 4}, {u".li", 5}, {u".su", 6}, {u".ex", 7}, {u".pl", 8}};
  // The file already in the step decides which filter opens: "noon.SU" gives .su, so filter 6 and
  // default extension su. The extension is passed without its dot, as the file dialog expects. No
  // extension or another one falls back to filter 1 and sc.
  const std::u16string given = ov4::lower_extension(path);
  int index = 1;
  const WCHAR* extension = u"sc";
  for (const auto& e : kByExtension)
    if (given == e.extension) index = e.index, extension = e.extension + 1;
  const std::u16string filter =
      filter_of({{ac_text(3220), u"*.sc"}, {ac_text(1320), u"*.rs"}, {ac_text(1640), u"*.ma"}, {ac_text(2624), u"*.en"},
                 {ac_text(2838), u"*.li"}, {ac_text(2625), u"*.su"}, {ac_text(2626), u"*.ex"}, {ac_text(3101), u"*.pl"}});
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = parent;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = DWORD(index);
  ofn.lpstrFile = path;
  ofn.nMaxFile = 511;
  ofn.lpstrDefExt = extension;
  ofn.lpstrTitle = ac_text(3222);
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!ov_GetOpenFileName(&ofn)) return 0;
  lstrcpynW(step->text, path, 512);
  // Other settings files are complete with their path; the section mask matters for scheme files
  // alone.
  if (ov4::lower_extension(path) != u".sc") return 1;
  // A scheme file: the sections to read are chosen on the step's mask.
  int& kept = ov4::scheme_section_mask();
  // The section dialog works on one shared mask, so the step's mask is lent to it and the former
  // value put back afterwards, whether or not the user confirmed. Otherwise editing a step would
  // change the mask used outside the batch jobs.
  const int before = kept;
  kept = step->p[AC_STEP_SCHEME_SECTIONS];
  const int chosen = ac_choose_scheme_sections(parent);
  // The mask has to be copied into the step before the shared one is restored.
  if (chosen) step->p[AC_STEP_SCHEME_SECTIONS] = kept;
  kept = before;
  return chosen;
}

int ac_choose_radiosity_file(HWND parent, _OV3_JOB_STEP* step) {
  return step ? choose_radiosity_file(parent, step, false) : 0;
}

int ac_choose_radiosity_save_file(HWND parent, _OV3_JOB_STEP* step) {
  return step ? choose_radiosity_file(parent, step, true) : 0;
}

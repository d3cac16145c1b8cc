#pragma once
// Batch jobs as the user edits and runs them: the jobs dialog with its job editor and the step
// editors (all on the render windows' thread, reaching the drawing through host requests 1000-1004
// and 28), and the runner that carries a job's steps out in the control window, continued by the
// control window's loop callback whenever a radiosity run or a ray trace has ended.
#include "ov4acad/batch_jobs.h"

#include <windows.h>

#include <string>

struct ac_loop_callback;

// The dialogs' names of the stored records (batch_jobs.h).
typedef ac_job _OV3_JOB;
typedef ac_task _OV3_JOB_STEP;

// Step kinds.
enum {
  AC_STEP_RADIOSITY = 1,
  AC_STEP_LOAD_SOLUTION = 2,
  AC_STEP_SAVE_SOLUTION = 3,
  AC_STEP_RAYTRACE = 4,
  AC_STEP_NAMED_VIEW = 5,
  AC_STEP_SETTINGS_FILE = 6,
  AC_STEP_SEASON = 7,
  AC_STEP_DISCARD = 8,
  AC_STEP_DISCARD_TO_RAYTRACE = 9,
};

// Where a step keeps its values among the stored parameters p1 .. p8.
enum {
  AC_STEP_IMAGE_FORMAT = 0,     // kind 4: 1 JPEG, 2 BMP, 3 Targa, 4 TIFF
  AC_STEP_SCHEME_SECTIONS = 1,  // kind 6 with a scheme file: the section mask
  AC_STEP_RADIOSITY_STEPS = 2,  // kind 1: 1 .. 100000
  AC_STEP_SUN_FLAGS = 3,        // kinds 1, 2, 4: 2 (daylight mode 2) or 0
  AC_STEP_SEASON_VALUE = 4,     // kind 7: 0 .. 6
};

// ---- The dialogs -------------------------------------------------------------------------------
// The jobs dialog (194): 2 Run (the selected job is then the current job), 1 OK, 0 Cancel.
int ac_jobs_dialog(HWND parent);
// The job editor (1572) on the job's steps, edited in place: 1 OK, 0 Cancel.
int ac_edit_job(HWND parent, _OV3_JOB* job);
// Step editors, 1 when confirmed; a cancelled editor leaves the step as it was.
int ac_edit_radiosity_step(HWND parent, _OV3_JOB_STEP* step);  // dialog 196
int ac_edit_render_step(HWND parent, _OV3_JOB_STEP* step);     // dialog 1573
int ac_choose_view_step(HWND parent, _OV3_JOB_STEP* step);     // dialog 160
int ac_choose_season_step(HWND parent, _OV3_JOB_STEP* step);   // dialog 212
int ac_choose_settings_file(HWND parent, _OV3_JOB_STEP* step);
int ac_choose_radiosity_file(HWND parent, _OV3_JOB_STEP* step);
int ac_choose_radiosity_save_file(HWND parent, _OV3_JOB_STEP* step);
// Links the step after the given one, or at the head of the current job's steps when none.
void ac_insert_job_step(_OV3_JOB_STEP* after, _OV3_JOB_STEP* step);
// The job the dialogs and the runner work on (null when none); the jobs dialog sets it.
_OV3_JOB*& ac_current_job(void);
// A step's line in the job editor's list.
void ac_describe_job_step(const _OV3_JOB_STEP* step, WCHAR* text, int capacity);

// ---- The runner --------------------------------------------------------------------------------
// The batch command: the job of that name (none or empty: the jobs dialog first) run in the control
// loop, which ends with the job. 1.
int ac_run_batch(const WCHAR* name);
int ac_batch_loop_callback(ac_loop_callback* record);
// The jobs dialog on the control window; after Run the chosen job starts: 1, else the dialog's result.
int ac_run_jobs_dialog(HWND parent);
// Runs the job's steps from the record's event: 1, or 0 when the job ended after a stop or a step
// that could not start.
int ac_run_job_step(ac_loop_callback* record);
// A settings file of the step: 1 read, 0 when it cannot be opened.
int ac_load_settings_file(const _OV3_JOB_STEP* step);

namespace ov4 {
// A path's extension with its dot, in lower case; empty when the file name has none.
std::u16string lower_extension(const WCHAR* path);
struct HostParts;
// Puts the batch command's entry and the control window's jobs dialog into the table.
void install_batch_runner(HostParts& parts);
}  // namespace ov4

#pragma once
// The radiosity run of the control window: its page (start, continue, stop, the solution's file,
// lighting analysis, ray trace and exposure), its settings dialog, the question before a long
// solution is thrown away, and the commands that run a solution unattended through the control loop.
#include <windows.h>

struct _OV3_DOCUMENT;
struct ac_loop_callback;

namespace ov4 {
struct HostParts;
// Puts the commands' runner, the discard question, page 251 and dialog 11 of the dialog loop into
// the table (other pages and dialogs go on to the entries found there).
void install_radiosity_run(HostParts& parts);
// The seconds the current or last solution has run: set to 0 at its start, counted by the page.
int& radiosity_elapsed_seconds();
// Set when the solution was saved since it was started; the discard question is then not asked.
int& radiosity_solution_saved();
// The model view's display type when the page opened the lighting analysis; its close goes back to it.
int& analysis_return_display_type();
}  // namespace ov4

// The commands' body (keep 1 freezes the scene with its solution): 1 when the solution ran to its
// end, 0 when it was stopped or did not start.
int ac_run_radiosity_command(int keep);
int ac_radiosity_loop_callback(ac_loop_callback* record);
INT_PTR CALLBACK ac_radiosity_page_proc(HWND page, UINT message, WPARAM wp, LPARAM lp);
// Starts a new solution from the page: 0 when the model load or the voxel grid failed, else 1.
int ac_start_radiosity(HWND page);
// The page after a solution was read from a file: Continue shown, the start button a plain "New
// Solution", the bars and the time of the solution, the menus refreshed and the solution shown.
void ac_show_loaded_solution(HWND page, _OV3_DOCUMENT* doc);
// 1 when the current solution may be thrown away (asking first when it took 600 s or more).
int ac_confirm_discard_radiosity(HWND parent);
// Dialog 259; the dialog's result.
int ac_radiosity_settings_dialog(HWND parent);
// 1 when a ray trace may start: another method than radiosity, or a solution with steps done.
int ac_raytrace_allowed(void);
// The elapsed seconds and the further radiosity counters set to 0; 1.
int ac_reset_radiosity_counters(_OV3_DOCUMENT* doc);
// Shares the calling thread's input with the thread and starts a ray trace for the control window.
int ac_start_raytrace_attached(DWORD thread);

#pragma once
// The render windows: the control window, its pages and dialogs run on a UI thread of their own,
// while the CAD thread waits in the control loop or the dialog loop and carries out, one at a time,
// the requests that thread hands it through a single slot.
//
// Who writes what: the loops, the slot, the executor and the UI thread live in control_loop.cpp and
// host_requests.cpp; the control window, its layout, tabs, status field, legend and timer in
// control_window.cpp.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// A command's hold on the control window (mode 999 of the control loop): the window calls the
// function with the record when the loop starts (event 1), when a ray trace or radiosity run has
// ended (2) and when the user stopped it (3).
struct ac_loop_callback {
  int event;
  void* settings;  // the record the installing command prepared
  int (*callback)(ac_loop_callback* record);
};

namespace ov4 {

// Module-wide words, each written by one thread and polled by the other at message or timer
// granularity.
struct RenderWindowFlags {
  std::atomic<int> end{0};             // ends the control loop
  std::atomic<int> idle{1};            // 1 while no control loop runs
  std::atomic<int> dialog_number{0};   // the dialog the UI thread is to open (1-12), 0 none
  std::atomic<int> dialog_mode{0};     // 1 while the dialog loop runs
  std::atomic<int> dialog_opening{0};  // the timer is opening the dialog
  std::atomic<int> action_mode{0};     // 0; 1, 100, 200 the diagnostic run; 999 the loop callback
  std::atomic<int> diagnostic_started{0};
  // The diagnostic run's two choices, set by the command that starts it (the run's steps read them):
  // ray tracing only, and the daylight mode (1 interior, 2 exterior, other none).
  std::atomic<int> raytrace_only{0};
  std::atomic<int> daylight_mode{0};
  std::atomic<int> callback_active{0};
  std::atomic<int> background{0};      // running without visible windows
  std::atomic<int> view_changed{0};    // set by the view setter; the clipping planes' flag is
                                       // reactors.h's clip_planes_changed_flag()
  std::atomic<int> stop{0};            // ends the UI thread's loop
  std::atomic<int> loops{0};           // control and dialog loops running on the CAD thread
};
RenderWindowFlags& render_window_flags();
struct HostParts;
// Puts the loops and the slot into the table of later parts: the posting of host requests, the
// control and dialog sessions, the library browsers' buffers, the UI thread's stop at module end.
void install_render_windows(HostParts& parts);

// The loop-callback record commands install before running the control loop in mode 999.
ac_loop_callback& loop_callback_record();

// The UI thread's windows: the control window (null before the thread made it) and the CAD main
// window it is owned by; the control window's current tab page, which the UI thread's loop and the
// pumping waits hand their messages to first (the control window keeps it, null when none).
HWND control_window_handle();
HWND cad_main_window();
std::atomic<HWND>& current_page_window();
// The UI thread's id, 0 before it started.
DWORD ui_thread_id();

}  // namespace ov4

// ---- The loops and the slot (control_loop.cpp, host_requests.cpp) ---------------------------------
int ac_run_control_loop(int mode);       // CAD thread; always 1
int ac_run_dialog_loop(int dialog);      // CAD thread; always 1
int ac_restore_host_window(HWND main);   // enables, foregrounds and focuses it; 1
void ac_post_host_request(int code, void* arg);
BOOL ac_wake_cad_thread(void);
BOOL ac_wake_ui_thread(void);
int ac_take_host_request(int* code, void** arg);
int ac_execute_host_request(int code, void* arg);
int ac_wait_host_request(void);  // pumping, control window hidden while the user works
int ac_pump_host_request(void);  // pumping, windows left as they are
int ac_poll_host_request(int code);  // polling every 20 ms (10 ms for request 10; request 2 its own flag)
// The done flag and the redraw-done flag of the slot, and the result of the last request (a list
// head for request 500 without an argument and for 1100: ac_host_request_value).
std::atomic<int>& ac_host_request_done();
std::atomic<int>& ac_host_redraw_done();
int ac_host_request_result();
intptr_t ac_host_request_value();
// Posts and waits in the way the request's table row says; answers the result. The one call
// requesters use; on the CAD thread itself the request runs at once.
int ac_host_request(int code, void* arg);
// The same for a write of the render host's own, which the drawing reactor must not take for a
// user's change: drawing changes are ignored around it.
int ac_quiet_host_request(int code, void* arg);
// How a request is waited for: 0 polling, 1 pumping with the control window hidden while the user
// works in the drawing, 2 pumping with the windows left as they are; -1 for an unknown code.
int ac_host_request_wait_kind(int code);
int64_t* ac_select_objects(void);  // the module's selection-set name (two words), both 0 when none
// The records of the requests whose work is the module's own.
struct ac_three_points_request {  // 15: the mapping plane
  const WCHAR* prompt[3];
  double points[3][3];
  double lengths[2];  // |third - first|, |second - first|
  double normal[3], x_axis[3], y_axis[3];
};
struct ac_two_points_request {  // 16: the mapping axis, first to second point
  const WCHAR* prompt[2];
  double axis[3];
};
void ac_ui_thread_main(void);
// Module end: the UI thread, when it ever ran, stopped and waited for.
void ac_stop_ui_thread(void);
// Opens dialog n of the dialog loop on the UI thread (the CAD main window its parent).
int ac_open_loop_dialog(int dialog);
// The control window's timer step for the dialog loop: the pending dialog opened once (guarded),
// then the number cleared and the CAD thread woken, which ends the loop. 1 when a dialog ran.
int ac_run_pending_loop_dialog(void);

// ---- The control window (control_window.cpp) ------------------------------------------------------
LRESULT CALLBACK ac_control_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Registers "OVACADCONTROL" and creates the window at its initial placement (UI thread).
ATOM ac_register_control_class(HINSTANCE resources);
HWND ac_create_control_window(HINSTANCE resources, _OV3_DOCUMENT* doc);
int ac_collapse_control_window(int collapse);
int ac_lay_out_for_loop(_OV3_DOCUMENT* doc);  // collapsed or expanded from the document's bit
int ac_close_control_window(HWND hwnd, int force_background);
int ac_display_regen(_OV3_DOCUMENT* doc, int flag);
int ac_select_view(_OV3_DOCUMENT* doc, int view);
int ac_set_stage_tabs(int stage, int enable);
void ac_build_method_tabs(HWND hwnd, int tab, int tab_set);
void ac_open_method_page(HWND hwnd, int tab, int tab_set);
void ac_center_page(HWND tab_control, HWND page);
void ac_build_view_tabs(HWND hwnd);
int ac_delete_image_tab(void);

// ---- The display window and the viewport image (display_window.cpp, viewport_image.cpp) -----------
namespace ov4 {

// The render region: fractions 0..1 of the CAD program's view window or of the display window, y
// upwards; left below 0 means none. A selection in the display window also keeps its corners in
// pixels (left, bottom, right, top, y upwards) and its state: 0 none, 1 waiting for the first
// corner, 2 dragging. The state is what the picking loop and the display window's handlers meet
// on: the corners are written before it returns to 0 and read after it is seen there.
struct RenderRegion {
  double left = -1, bottom = 0, right = 0, top = 0;
  int pixels[4] = {0, 0, 0, 0};
  std::atomic<int> selection{0};
  // Back to no region and no selection.
  void reset() {
    left = -1, bottom = right = top = 0;
    std::fill(pixels, pixels + 4, 0);
    selection = 0;
  }
};
RenderRegion& render_region();
// The static in which the display window shows the lighting value under the mouse; null when none.
HWND& analysis_value_window();
// Waits until `done` answers true, or `limit_ms` has passed, handling meanwhile what other threads
// send to this thread's windows (posted messages stay queued): a thread that waits on another one
// must not leave that one blocked in a send to it.
void wait_taking_sent_messages(const std::function<bool()>& done, DWORD limit_ms = INFINITE);

}  // namespace ov4

LRESULT CALLBACK ac_display_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// CAD thread: takes the image off the current document window (1), 0 when none was shown.
int ac_remove_viewport_image(void);
// UI thread: the same through the CAD thread's redraw (request 2).
int ac_clear_viewport_image(void);
// After the control loop: gives the current document's image to the CAD program's graphics again
// when the document renders into the viewport and the image is shown; 0 without a record.
int ac_show_viewport_image(void);
// CAD thread: the user drags a region of the current view (1), 0 when cancelled or the viewport
// changed; the region goes to ov4::render_region().
int ac_pick_render_region(void);
// Azimuth, elevation, horizontal and vertical angle (radians) of the CAD program's perspective
// view; 0 for a parallel view.
int ac_get_cad_viewdir_and_fov(double* out);
// Prints the text on the CAD program's command line through the CAD thread (request 17). 1.
int ac_print_via_host(const WCHAR* text);

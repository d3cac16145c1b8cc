#pragma once
// The ray-trace page of the control window's method tabs and the viewport progress window.
//
// The page starts, watches and stops a ray trace (a drop-down of start modes on its start button,
// which the driver turns into the stop button while the trace runs), opens the ray-trace settings
// and the exposure dialog, and lists the drawing's panoramas or animations in its other two modes.
// Its one-second timer counts the elapsed time, shows the remaining time and the status line, and
// carries out the start a command's loop callback left pending. While an image goes into the
// drawing's viewport the control window is hidden and the small progress window stands in for it.
#include <windows.h>

INT_PTR CALLBACK ac_rt_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Shows the controls of a mode: entry 0 the ray trace, 1 panoramas, 2 animations. 1.
int ac_rt_page_layout(HWND page, int mode_index);
// Opens the viewport progress window over the CAD main window; null when it could not be made.
HWND ac_open_rt_progress_window(void);
INT_PTR CALLBACK ac_rt_progress_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The procedure the progress window's two buttons are subclassed with: Escape released on either
// stops the ray trace.
LRESULT CALLBACK ac_rt_progress_key_proc(HWND button, UINT message, WPARAM wparam, LPARAM lparam);

namespace ov4 {

// The page mode, kept from one page to the next: 0 ray trace, 1 panoramas, 3 animations.
int& rt_page_mode();
// Set by a panorama run when the panorama list is to be filled again; the page's timer does it.
int& rt_page_panorama_refresh();
// The viewport progress window (null when none).
HWND rt_progress_window();

}  // namespace ov4

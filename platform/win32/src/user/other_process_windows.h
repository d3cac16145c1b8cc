#pragma once
// Top-level windows of the user's other processes on this machine and desktop. Each process
// publishes the class, state and title of its top-level windows in a file of the user's runtime
// folder ("windows/<machine>[/<desktop>]/<pid>") whenever they change; EnumWindows lists those of the
// other live processes after its own and FindWindow finds them by class and title, under handles that
// answer IsWindow, IsIconic, GetWindowText and GetWindowThreadProcessId while their process
// publishes them. Posted messages, ShowWindow and SetForegroundWindow reach them through their
// process's inbox (a datagram socket beside the file), which hands them to the window's thread; sent
// messages do not reach them.
//
// The desktop is OV_DESKTOP when it is set (a folder, or a name under the machine's folder):
// processes of different desktops do not see each other's windows or atoms (the test programs
// give each run a desktop of its own in its sandbox).
#include "win32/process_windows.h"
#include "win32/types.h"
#include "win32/user.h"

#include <string>
#include <vector>

namespace ovw {
// Rewrites this process's file from its top-level windows (call after a change).
void publish_top_level_windows();
std::vector<HWND> other_process_windows();
// The parent given when a window of another process was adopted here; false for any other handle.
bool adopted_window_parent(HWND hwnd, HWND* parent);
bool is_other_process_window(HWND hwnd);
// The window's title, class, minimised state and process; false when the handle is none of them
// or the window is gone.
bool other_process_window(HWND hwnd, std::u16string* title, DWORD* processId);
bool other_process_window_state(HWND hwnd, std::u16string* className, bool* iconic);
// The first window of another process with the class (case ignored; null for any) and the title
// (exact; null for any); null when there is none.
HWND find_other_process_window(LPCWSTR className, LPCWSTR title);
// Hands a posted message, a ShowWindow command or a SetForegroundWindow to the window's process;
// false when the window is gone or its process cannot be reached.
bool post_to_other_process_window(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool show_other_process_window(HWND hwnd, int command);
bool foreground_other_process_window(HWND hwnd);
// A call another process asked of one of this process's windows, carried by a posted message that
// DispatchMessage takes here before the window procedure: true when msg was one.
bool run_call_from_other_process(const MSG& msg);
// The folder of this desktop's shared state (windows files, inboxes, the atom table); empty when
// the runtime folder cannot be had.
std::string desktop_folder();
}  // namespace ovw

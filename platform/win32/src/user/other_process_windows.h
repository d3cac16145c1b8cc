#pragma once
// Top-level windows of the user's other processes on this machine. Each process publishes the titles
// of its top-level windows in a file of the user's runtime folder ("windows/<machine>/<pid>") whenever
// they change; EnumWindows lists those of the other live processes after its own, under handles that
// answer IsWindow, GetWindowText and GetWindowThreadProcessId while their process publishes them.
// Nothing else reaches them: messages to them fail as to a window that is gone.
#include "win32/types.h"

#include <string>
#include <vector>

namespace ovw {
// Rewrites this process's file from its top-level windows (call after a change).
void publish_top_level_windows();
std::vector<HWND> other_process_windows();
bool is_other_process_window(HWND hwnd);
// The window's title and process; false when the handle is none of them or the window is gone.
bool other_process_window(HWND hwnd, std::u16string* title, DWORD* processId);
}  // namespace ovw

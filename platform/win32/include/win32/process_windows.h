#pragma once
// Messages between a program and the windows of another of the user's processes by handle: a child
// started with a window's handle on its command line posts to that window in its parent, and the
// window asks which process posted the message it handles. The receiving process learns the
// sender from the kernel, so a process cannot pose as another.
#include "win32/types.h"

#include <cstdint>

namespace ovw {
// A handle here for the window with this handle in another process, its parent being the handle
// here of that window's parent (null for a top-level window). Posted messages reach the window
// through its process's inbox; IsWindow is true while the process lives, GetParent answers the
// parent given, GetWindowThreadProcessId the process. Asking again for the same window gives the
// same handle. Null when the process id is 0.
HWND adopt_process_window(DWORD processId, uint64_t window, HWND parent);
// Posts the message to the window with this handle in the process; false when the process has no
// inbox on this desktop.
bool post_to_process_window(DWORD processId, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The process that posted the message being handled now through post_to_process_window; 0 for a
// message of this process's own.
DWORD message_sender_process();
}  // namespace ovw

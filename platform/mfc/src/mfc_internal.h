#pragma once
// Shared inside the class library.
#include <afxwin.h>

#include <functional>

namespace ovmfc {
// Runs a creation call with the thread's creation hook armed for the wrapper: the first window the
// call creates becomes the wrapper's, with the framework's procedure, before its first message.
HWND create_window_for(CWnd* wnd, const std::function<HWND()>& create);
// While set on the calling thread, command routing only asks whether a map has the entry: a target
// answers TRUE without calling the handler (how a menu item learns that someone takes its command).
bool& command_probe();
}  // namespace ovmfc

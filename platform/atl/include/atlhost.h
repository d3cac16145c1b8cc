#pragma once
// Hosting a control in a window: the window class "AtlAxWin" holds one control, made by
// AtlAxCreateControl from its CLSID ("{...}") or ProgID. A hosted web browser control answers
// through its host window as a shell browser window does: WM_GETISHELLBROWSER gives its
// IShellBrowser (not counted), WM_COMMAND with a view command changes the view mode of the folder
// shown (ovw::shell_view_command), and the window being shown raises its OnVisible event.
#include <win32/objbase.h>
#include <win32/objidl.h>
#include <win32/user.h>

#define CAxWindow_ClassName u"AtlAxWin"

// Registers the window class (again harmlessly).
BOOL AtlAxWinInit();
// Makes the control in the host window (which must be of the class above and hold none yet).
// *container, when given, receives the control (counted).
HRESULT AtlAxCreateControl(LPCOLESTR name, HWND window, IStream* stream, IUnknown** container);
// The control of a host window (counted); E_FAIL when it holds none.
HRESULT AtlAxGetControl(HWND window, IUnknown** control);

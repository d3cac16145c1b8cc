#pragma once
// The host's frame as an MFC window: the parent of the plug-ins' dialogs and the window that takes
// command-line text (WM_COPYDATA of kind 1, see adsw_acadMainWnd).
#include <afxmdi.h>

// The same window object for as long as the frame lives; null when the host has no frame. The
// frame holds the docking bars (CFrameWnd's ShowControlBar, FloatControlBar, DockControlBar).
CMDIFrameWnd* acedGetAcadFrame();

// The text command line window (see adsw_acadTextCmdLineWnd); null when the host has no frame.
CWnd* acedGetAcadTextCmdLine();

// The host's application object; its IDispatch (GetIDispatch) answers IAcadApplication (acadi.h).
CWinApp* acedGetAcadWinApp();

// The current drawing's window as an MFC window (one object, re-attached as the current drawing
// changes); null without a drawing.
CWnd* acedGetAcadDwgView();

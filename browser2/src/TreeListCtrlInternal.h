#pragma once
// What the tree list's files share.
#include <windows.h>

// Registers a window class of the tree-list family in the module once (the default window
// procedure, no icon, no menu); a class that cannot be registered raises the resource exception.
void TreeListRegisterClass(LPCWSTR name, UINT style, HCURSOR cursor, HBRUSH background);

#include <win32/layered.h>

// The tip's own pair of layered-window functions, found by InitLayeredWindows and kept.
extern PFN_UpdateLayeredWindow g_lpfnTipUpdateLayeredWindow;
extern PFN_SetLayeredWindowAttributes g_lpfnTipSetLayeredWindowAttributes;

class CDC;
// A grid or tree line from (x0, y0) up to, not including, (x1, y1), in the DC's current pen.
void TreeListLine(CDC* dc, int x0, int y0, int x1, int y1);

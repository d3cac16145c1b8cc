#pragma once
// The common controls' drag list: a list box made a drag list reports a drag of its entries to
// its parent with the registered message DRAGLISTMSGSTRING (wParam the list box's id, lParam a
// DRAGLISTINFO). A press on an entry asks DL_BEGINDRAG (TRUE lets the drag start and the list box
// takes the capture); moves report DL_DRAGGING (answered with a DL_*CURSOR), the release
// DL_DROPPED, and Escape or a lost capture DL_CANCELDRAG.
#include "types.h"

#define DRAGLISTMSGSTRING u"commctrl_DragListMsg"

#define DL_BEGINDRAG (WM_USER + 133)
#define DL_DRAGGING (WM_USER + 134)
#define DL_DROPPED (WM_USER + 135)
#define DL_CANCELDRAG (WM_USER + 136)

#define DL_CURSORSET 0
#define DL_STOPCURSOR 1
#define DL_COPYCURSOR 2
#define DL_MOVECURSOR 3

struct DRAGLISTINFO {
  UINT uNotification;
  HWND hWnd;
  POINT ptCursor;  // screen coordinates
};
using LPDRAGLISTINFO = DRAGLISTINFO*;

// Makes the list box a drag list (once; FALSE for a window that is not a list box).
BOOL MakeDragList(HWND listBox);
// The entry of the list box under a screen point, -1 for none. With autoScroll a point above or
// below the list box scrolls it by one entry (at most once every 100 ms of the clock) and gives -1.
int LBItemFromPt(HWND listBox, POINT screen, BOOL autoScroll);

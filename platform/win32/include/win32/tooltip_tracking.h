#pragma once
// Tracking tooltips: a tool added with TTF_TRACK is shown and hidden by its owner, not by the
// pointer. TTM_TRACKACTIVATE (wParam TRUE or FALSE, lParam the TOOLINFOW naming the tool) shows the
// tool's text in the tip window at the tracked position without taking the focus, or hides it;
// TTM_TRACKPOSITION (lParam the screen point, x in the low and y in the high 16 bits) moves the
// tip, shown or not. A text changed with TTM_UPDATETIPTEXTW shows at once while the tip is shown.
#include "commctrl.h"

#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)

#pragma once
// The multi-line edit's vertical scrolling: the first line it shows (EM_GETFIRSTVISIBLELINE), lines
// scrolled by EM_LINESCROLL, by the vertical scroll bar (WM_VSCROLL) and, with ES_AUTOVSCROLL, by
// text put in at the caret; EM_SCROLLCARET brings the caret's line into view. The window's vertical
// scroll information follows: range 0 to the last line, page the lines that fit, position the
// first line shown.
#ifndef EM_GETFIRSTVISIBLELINE
#define EM_GETFIRSTVISIBLELINE 0x00CE
#endif

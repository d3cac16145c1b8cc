#pragma once
// The values a window hears while its frame is dragged and while its owner is minimised and
// restored, and the question that gives a drop-down combo box's dropped size.

// WM_SIZING: sent while a sizing frame is dragged; wParam is the edge, lParam the proposed
// rectangle in screen coordinates, which the window may change.
#define WM_SIZING 0x0214

// WM_SHOWWINDOW's lParam: why an owned window is hidden or shown.
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3

// WM_SIZING's wParam: the edge of the frame being dragged.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// A drop-down combo box's rectangle with its list dropped, in screen coordinates (lParam: RECT*).
#define CB_GETDROPPEDCONTROLRECT 0x0152

#pragma once
// What a window's non-client handling and blended image drawing are told, beside the window and
// common-control calls.
#include "commctrl.h"
#include "user.h"

// WM_NCCALCSIZE with wParam TRUE: the new window rectangle (which becomes the client rectangle), the
// old window and client rectangles, and the position being applied.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};
using LPNCCALCSIZE_PARAMS = NCCALCSIZE_PARAMS*;

// ImageList_Draw with a quarter (ILD_BLEND25, the focus form) or half (ILD_BLEND50, the selected form)
// of the highlight colour over the image; masked pixels stay out either way.
#define ILD_BLEND25 ILD_FOCUS
#define ILD_BLEND50 ILD_SELECTED
#define ILD_BLEND ILD_BLEND50

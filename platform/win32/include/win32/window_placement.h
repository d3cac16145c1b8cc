#pragma once
// A top-level window's placement: its show state and its normal (restored) rectangle, 44 bytes as
// the platform stores it.
#include "win32/types.h"

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);
#define WPF_SETMINPOSITION 0x0001

// The show state (SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL) and the window rectangle;
// FALSE for a window that is gone or a wrong length.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
// Moves the window to the normal rectangle and shows it in the show state.
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);

#pragma once
// The product's tab of AutoCAD's options dialog: the hook that brings it forward while the options
// command runs. The hook chains on to the next one of the thread (kept in m_hSwitchHook).
#include <windows.h>

class COV4OptionsDLG {
 public:
  static LRESULT CALLBACK SwitchHookProc(int code, WPARAM wParam, LPARAM lParam);
  static HHOOK m_hSwitchHook;
};

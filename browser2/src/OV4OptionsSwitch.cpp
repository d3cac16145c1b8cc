// The options dialog's switch hook, until the product's tab is there to select: it passes every
// event on and selects nothing.
#include <browser2/OV4OptionsDLG.h>

HHOOK COV4OptionsDLG::m_hSwitchHook = nullptr;

LRESULT CALLBACK COV4OptionsDLG::SwitchHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(m_hSwitchHook, code, wParam, lParam);
}

#pragma once
// A person working a tree list: keys and typing reach it through the thread's own loop, as the
// application's loop passes them (PreTranslateMessage first); the pointer needs a loop that gives
// the scriptable user its turn, so `Person` runs one over the parent window.
#include <afxwin.h>
#include <win32/user_script.h>

// Runs the thread's loop until everything queued that it can take has been done and handled.
inline void tree_list_pump() {
  for (int i = 0; i < 10000; ++i) {
    const bool handled = AfxPumpMessage();
    if (!handled) return;
  }
}

// Runs a modal loop over `window` until the person has done every queued action.
inline void tree_list_person(HWND window) {
  ovw::script_modal_enter(window);
  for (int i = 0; i < 10000; ++i) {
    if (AfxPumpMessage()) continue;
    if (!ovw::script_modal_idle(window)) break;
  }
  ovw::script_modal_leave(window);
  tree_list_pump();
}

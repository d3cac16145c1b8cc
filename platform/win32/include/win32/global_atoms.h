#pragma once
// The global atom table: texts stored once under a 16-bit number (0xC000 and up), compared without
// regard to case and counted, so that a text added twice needs two deletes. One table serves the
// process.
#include "win32/types.h"

ATOM GlobalAddAtomW(LPCWSTR text);   // 0 for a null or empty text, or one longer than 255 characters
ATOM GlobalFindAtomW(LPCWSTR text);  // 0 when absent
// Copies the atom's text (cut to size - 1, terminated); its length, 0 for an unknown atom.
UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size);
// Takes one count away; the atom goes with the last. 0 on success, the atom itself when unknown.
ATOM GlobalDeleteAtom(ATOM atom);

// The window's owned pop-up that was active last: the enabled, visible window it owns that lies
// highest in the order of top-level windows, or the window itself when it owns none.
HWND GetLastActivePopup(HWND window);

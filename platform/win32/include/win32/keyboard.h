#pragma once
// Synthesised key strokes. Nothing reaches a real keyboard queue here: each stroke is recorded for
// tests to read, the key's state (GetKeyState, GetAsyncKeyState) follows it, and a key going down
// is handed to the shell's default view that has the keyboard (win32/shobjidl.h), as the focus
// window would receive it.
#include "types.h"

#include <vector>

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002

void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);

namespace ovw {
struct KeyEventRecord {
  BYTE virtualKey = 0;
  BYTE scanCode = 0;
  DWORD flags = 0;
};
std::vector<KeyEventRecord> key_events();  // oldest first
void key_events_clear();
}  // namespace ovw

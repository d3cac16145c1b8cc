#pragma once
// Inside the stand-in: who receives the key strokes of keybd_event (the shell's default view with
// the keyboard). One receiver at a time; null: none.
#include "win32/types.h"

namespace ovw {
using KeyReceiver = void (*)(BYTE virtualKey, DWORD flags);
void set_key_receiver(KeyReceiver receiver);
}  // namespace ovw

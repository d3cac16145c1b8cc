#pragma once
// Sending a message with a time limit.
#include "types.h"

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

// SendMessageW that waits at most timeout milliseconds of the clock for another thread's window to
// take the message: FALSE (ERROR_TIMEOUT) when it has not (the message is then withdrawn and never
// arrives), or for a window that does not exist. A message the other thread has taken in time is
// waited for to its answer. A window of the calling thread answers at once. *result, when given,
// receives the answer.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, DWORD_PTR* result);

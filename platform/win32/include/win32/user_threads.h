#pragma once
// Threads that take their input together: a thread attached to another shares its focus, active
// window, capture and key state until it is detached again.
#include "win32/user.h"

// Attaches (attach nonzero) or detaches the input of thread idAttach to that of idAttachTo. FALSE
// (ERROR_INVALID_PARAMETER) for the same thread twice, a thread without a message queue, a second
// attach of the same thread, or a detach of threads not attached so.
BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL attach);

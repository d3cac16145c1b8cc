#pragma once
// The account this process runs under: OV_USERNAME (a test's simulated user), else the login name
// of the process's user.
#include "types.h"

#define UNLEN 256

// size: in characters, the terminator included; on success the characters written with the
// terminator. Too small gives ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

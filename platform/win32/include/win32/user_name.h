#pragma once
// The name of the user this process runs as (the host's login name).
#include "types.h"

// size: in characters, the terminator included; on success it is the count written with the
// terminator, too small gives ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

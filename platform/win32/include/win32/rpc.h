#pragma once
// The RPC runtime's UUID helpers, on libuuid.
#include "shlobj.h"  // GUID

using UUID = GUID;
using RPC_STATUS = LONG;
#define RPC_S_OK 0

// -1, 0 or 1 as a sorts before, equal to or after b, field by field (Data1, Data2, Data3, then the
// bytes of Data4); a null UUID counts as the nil UUID. *status is RPC_S_OK.
int UuidCompare(UUID* a, UUID* b, RPC_STATUS* status);

#pragma once
// The RPC runtime's UUID helpers, on libuuid.
#include "shlobj.h"  // GUID

using UUID = GUID;
using RPC_STATUS = LONG;
#define RPC_S_OK 0
#define RPC_S_INVALID_ARG 87

// -1, 0 or 1 as a sorts before, equal to or after b, field by field (Data1, Data2, Data3, then the
// bytes of Data4); a null UUID counts as the nil UUID. *status is RPC_S_OK.
int UuidCompare(UUID* a, UUID* b, RPC_STATUS* status);
// A new random (version 4) UUID; RPC_S_OK, or RPC_S_INVALID_ARG without a UUID to fill.
RPC_STATUS UuidCreate(UUID* uuid);

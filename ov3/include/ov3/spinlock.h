#pragma once
// A busy-waiting lock on one 32-bit word (0 free, 1 held), for sections of a few instructions only:
// it never yields.
#include "ov3/api.h"

#include <windows.h>

OV3_API int ov_spin_lock(volatile LONG* word);
OV3_API void ov_spin_unlock(volatile LONG* word);

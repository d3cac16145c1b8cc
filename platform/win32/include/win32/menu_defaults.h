#pragma once
// A menu's one default item (drawn bold, the command a double click picks): by command id or by
// position; -1 clears it. GetMenuDefaultItem answers -1 when the menu has none.
#include "types.h"

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);

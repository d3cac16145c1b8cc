#pragma once
// The bitmaps a menu item shows in place of its check mark: one for the unchecked state and one for
// the checked state (null: none, or the standard mark when checked). The menu does not own them.
#include "win32/user.h"

BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked);

namespace ovw {
// The item's two bitmaps as set; false when there is no such item.
bool menu_item_bitmaps(HMENU menu, UINT position, UINT flags, HBITMAP* unchecked, HBITMAP* checked);
}  // namespace ovw

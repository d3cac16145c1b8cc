// The library control's reading of entry data.
#include "LibraryControl.h"

// Entries are read from their library containers once the control opens them; until then no
// entry has data of its own and callers keep their zeroed defaults.
BOOL CLibraryControl::GetItemData(LPCITEMIDLIST, void*, int) { return FALSE; }

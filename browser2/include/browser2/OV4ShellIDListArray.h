#pragma once
// The one item of a "Shell IDList Array" block as dragged data brings it: the parent's item list
// joined with the item's own.
#include <win32/shell.h>

#include <cstddef>

// A new absolute list (freed with the shell's allocator, ILFree), or null when the block holds
// another number of items than one, or an offset or a list reaches past the block's end.
LPITEMIDLIST OV4PidlFromShellIDListArray(const BYTE* block, size_t size);

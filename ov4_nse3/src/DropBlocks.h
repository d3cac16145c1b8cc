#pragma once
// The blocks a drag hands over from another process, read within their sizes.
#include <win32/shell.h>
#include <windows.h>

#include <string>
#include <vector>

// The paths of a drop block (OV4NSE_CF or CF_HDROP, ANSI or UTF-16 as its header says).
std::vector<std::u16string> NseDropBlockPaths(const BYTE* block, SIZE_T size);
// The absolute lists of a "Shell IDList Array" block: the parent's joined with each item's (the
// caller frees them); empty for a damaged block.
std::vector<LPITEMIDLIST> NseIdListArrayItems(const BYTE* block, SIZE_T size);

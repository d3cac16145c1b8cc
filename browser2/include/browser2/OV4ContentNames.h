#pragma once
// A stored library name or item path that may become part of a file path: a plain name (no
// separator, drive, "." or "..", nothing a file name may not hold); item paths are plain names
// joined by backslashes.
#include <win32/types.h>

#include <string>

bool OV4IsPlainLibraryName(const WCHAR* name);
bool OV4IsPlainItemPath(const WCHAR* path);

// The file name of the drawing-content folder's shortcut to an item: the prefix, a space, the item's
// text, ".lnk". False (and nothing written) when the text is no plain name: a text a namespace item
// brings must not place the shortcut outside the folder.
bool OV4ContentShortcutName(const WCHAR* prefix, const WCHAR* itemText, std::u16string& out);
// A file of the folder is one such shortcut: the prefix and a space before, ".lnk" (any case) after.
bool OV4IsContentShortcutName(const WCHAR* name, const WCHAR* prefix);

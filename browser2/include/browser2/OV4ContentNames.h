#pragma once
// A stored library name or item path that may become part of a file path: a plain name (no
// separator, drive, "." or "..", nothing a file name may not hold); item paths are plain names
// joined by backslashes.
#include <win32/types.h>

bool OV4IsPlainLibraryName(const WCHAR* name);
bool OV4IsPlainItemPath(const WCHAR* path);

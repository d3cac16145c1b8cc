#pragma once
// Helpers the extension's parts share.
#include <win32/shell.h>
#include <windows.h>

// The botanical name of a plant library's entry (at most 259 characters); FALSE for any other item
// or when the plant cannot be read.
BOOL GetBotanicalName(LPCITEMIDLIST list, WCHAR* out);

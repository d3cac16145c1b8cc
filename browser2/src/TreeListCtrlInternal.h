#pragma once
// What the tree list's files share.
#include <windows.h>

// Registers a window class of the tree-list family in the module once (the default window
// procedure, no icon, no menu); a class that cannot be registered raises the resource exception.
void TreeListRegisterClass(LPCWSTR name, UINT style, HCURSOR cursor, HBRUSH background);

#pragma once
// Every change to content libraries and the data of their entries goes through the library control.
#include <win32/shell.h>
#include <windows.h>

class CLibraryControl {
 public:
  // Data of the library entry an absolute list names, by selector (1: its modification time as a
  // FILETIME). FALSE, out untouched, when the entry's data cannot be read.
  static BOOL GetItemData(LPCITEMIDLIST list, void* out, int selector);
};

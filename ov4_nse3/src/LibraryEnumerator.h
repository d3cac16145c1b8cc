#pragma once
// The library files of one kind (material, lighting or plant libraries) in the user's library
// folders, each file name once, as a cursor. The extension's build takes its folders from the
// user's library lists (brought up to date from the machine's when it is made).
#include "NseLibraryFolders.h"

class COV4LibraryEnumerator : public CNseLibraryFolders {
 public:
  explicit COV4LibraryEnumerator(int internal) : CNseLibraryFolders(internal) {}
};

#pragma once
// The plug-in's library enumerator: the library files of one kind in the machine's library
// folders, each file name once. Its folders: the common application data's "\Orvista\User
// Libraries" first, "ROOT\libraries\internal" when internal libraries are asked for, then the
// entries of "LIBRARY" ("ROOT\libraries" for an empty first entry; an empty later entry ends the
// list). The search folders (list 1) start with the current drawing's folder.
#include <ov4_nse3/LibraryFileCursor.h>

class COV4LibraryEnumerator : public CLibraryFileCursor {
 public:
  explicit COV4LibraryEnumerator(int internal) : CLibraryFileCursor(internal) {}
  BOOL GetCurLibPath(int index, CNKTString& folder, int list) override;
};

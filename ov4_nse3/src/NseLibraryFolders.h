#pragma once
// The namespace extension's library folders: the user's "UserLibraries", "DefaultLibraries" and
// (when asked for) "InternalLibraries", each once, then the "LIBRARY" (or "SEARCH") entries. The
// user's lists are brought up to date from the machine's when one is made.
#include <ov4_nse3/LibraryFileCursor.h>

class CNseLibraryFolders : public CLibraryFileCursor {
 public:
  explicit CNseLibraryFolders(int internal);
  BOOL GetCurLibPath(int index, CNKTString& folder, int list) override;
};

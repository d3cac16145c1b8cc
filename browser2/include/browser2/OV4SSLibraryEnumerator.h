#pragma once
// The plug-in's library enumerator over the shell support library's: the library files of one
// content type in the current drawing's folder first, then those of the namespace's library folders
// (walked as the namespace extension walks them), hidden internal libraries only when asked for.
// The toolkit host walks it to find libraries by name.
#include <nkt/wide_string.h>
#include <shellsupport/OV4SSLibraryEnumerator.h>

class COV4SSLibraryEnumeratorEx : public COV4SSLibraryEnumerator {
 public:
  explicit COV4SSLibraryEnumeratorEx(BOOL includeInternalLibraries);
  ~COV4SSLibraryEnumeratorEx() override = default;

  using COV4SSLibraryEnumerator::GetNextPath;
  // The next library's full path; FALSE at the end.
  BOOL GetNextPath(CNKTString& path);

 protected:
  // Nothing listed without a current drawing (FALSE).
  BOOL PopulateStringArray() override;
};

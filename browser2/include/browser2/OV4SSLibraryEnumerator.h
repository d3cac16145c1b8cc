#pragma once
// The library files of one content type: those in the current drawing's folder first, then as the
// content-library namespace shows them: the library folders the namespace extension lists (its own enumerator walks them), hidden internal libraries
// only when asked for. The toolkit host walks it to find libraries by name.
#include <nkt/wide_string.h>

#include <memory>
#include <string>
#include <vector>

class COV4SSLibraryEnumeratorEx {
 public:
  explicit COV4SSLibraryEnumeratorEx(BOOL includeInternalLibraries);
  virtual ~COV4SSLibraryEnumeratorEx();
  COV4SSLibraryEnumeratorEx(const COV4SSLibraryEnumeratorEx&) = delete;
  COV4SSLibraryEnumeratorEx& operator=(const COV4SSLibraryEnumeratorEx&) = delete;

  // Rebuilds the list for the type (0 materials, 1 lighting, 5 plants) and restarts the walk; 0
  // for any other type, the list left as it was.
  BOOL Reset(int contentType);
  // The next library's full path; FALSE at the end.
  BOOL GetNextPath(CNKTString& path);
  BOOL GetIncludeInternalLibraries() const { return m_bIncludeInternal; }
  // Takes effect at the next Reset.
  void SetIncludeInternalLibraries(BOOL include) { m_bIncludeInternal = include; }

 protected:
  virtual void DeleteAllStrings();
  // Appends the type's library files in the current drawing's folder (no subfolders), then those
  // of the type's namespace folder; 0 and nothing listed without a current drawing.
  virtual BOOL PopulateStringArray(int contentType);

 private:
  BOOL m_bIncludeInternal;
  std::vector<std::u16string> m_paths;
  size_t m_next = 0;
};

#pragma once
// The library files of one content type, by their full paths, as the namespace's root folder of
// the type lists them; internal libraries (hidden in the namespace) only when asked for.
#include <shellsupport/OV4ShellSupport.h>

#include <afxstr.h>

#include <vector>

class OV4SS_EXPORT COV4SSLibraryEnumerator {
 public:
  COV4SSLibraryEnumerator() : COV4SSLibraryEnumerator(TRUE) {}
  explicit COV4SSLibraryEnumerator(BOOL includeInternal);
  virtual ~COV4SSLibraryEnumerator();
  COV4SSLibraryEnumerator(const COV4SSLibraryEnumerator&) = delete;
  COV4SSLibraryEnumerator& operator=(const COV4SSLibraryEnumerator&) = delete;

  // 0 materials, 1 lights, 5 plants: the list made anew and the walk restarted; FALSE and the list
  // left as it was for any other type.
  BOOL Reset(int contentType);
  // The enumerator's own text; null at the end.
  WCHAR* GetNextPath();
  BOOL GetNextPath(CString& out);
  BOOL GetNextPath(WCHAR* out, DWORD size);
  BOOL GetNextPath(char* out, DWORD size);
  virtual BOOL DeleteAllStrings();
  virtual BOOL PopulateStringArray();
  void SetIncludeInternalLibraries(BOOL include) { m_bIncludeInternal = include; }
  BOOL GetIncludeInternalLibraries() const { return m_bIncludeInternal; }

 protected:
  static WCHAR* GetAllocatedString(const WCHAR* text);
  int m_nContentType = 0;
  std::vector<WCHAR*> m_paths;  // each made by GetAllocatedString

 private:
  size_t m_cursor = 0;
  BOOL m_bIncludeInternal;
};

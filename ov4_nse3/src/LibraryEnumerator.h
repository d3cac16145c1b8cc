#pragma once
// The library files of one kind (material, lighting or plant libraries) in the user's library
// folders, each file name once, as a cursor. The extension's build takes its folders from the
// user's library lists (brought up to date from the machine's when it is made).
#include <nkt/wide_string.h>

#include <windows.h>

#include <string>
#include <vector>

class COV4LibraryEnumerator {
 public:
  explicit COV4LibraryEnumerator(int internal);
  virtual ~COV4LibraryEnumerator();
  COV4LibraryEnumerator(const COV4LibraryEnumerator&) = delete;
  COV4LibraryEnumerator& operator=(const COV4LibraryEnumerator&) = delete;

  BOOL SetType(int kind);  // 0 "mlib", 1 "llib", 5 "plib", other kinds files without extension
  int GetType() const { return m_type; }
  void SetInternal(int internal) { m_internal = internal; }
  void Reset();
  // The next library's full path and its find record (valid until the next call); FALSE at the end.
  BOOL GetNextLibraryPath(CNKTString& path, WIN32_FIND_DATAW** data);
  BOOL GetNextLibraryPath(WCHAR* buffer, int size, WIN32_FIND_DATAW** data);
  // The folder of an index of the library folders (list 0) or the search folders (list 1).
  BOOL GetCurLibPath(int index, CNKTString& folder, int list);
  // "LIBRARY" (0) or "SEARCH" (1), user else machine, cleaned; FALSE for another list number.
  BOOL GetLibString(CNKTString& out, int list);
  static BOOL CleanLibString(CNKTString& list);
  BOOL IsLibraryAlreadyFound(const WCHAR* name) const;

 private:
  int m_type = 0;
  int m_folderIndex = 0;
  HANDLE m_find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW m_findData{};
  std::u16string m_extension;
  std::vector<std::u16string> m_found;
  int m_internal = 0;
};

#pragma once
// The walk over library files of one kind (material, lighting or plant libraries) that the
// namespace extension and the plug-in share: folder after folder, one level deep, each file name
// once (the first folder that holds it wins, names compared without regard to case). Where the
// folders come from is each one's own rule (GetCurLibPath).
#include <nkt/wide_string.h>

#include <windows.h>

#include <string>
#include <vector>

class CLibraryFileCursor {
 public:
  explicit CLibraryFileCursor(int internal);
  virtual ~CLibraryFileCursor();
  CLibraryFileCursor(const CLibraryFileCursor&) = delete;
  CLibraryFileCursor& operator=(const CLibraryFileCursor&) = delete;

  BOOL SetType(int kind);  // 0 "mlib", 1 "llib", 5 "plib", other kinds files without extension
  int GetType() const { return m_type; }
  void SetInternal(int internal) { m_internal = internal; }
  void Reset();
  // The next library's full path and its find record (valid until the next call); FALSE at the end.
  BOOL GetNextLibraryPath(CNKTString& path, WIN32_FIND_DATAW** data);
  // The same into a buffer of size characters: a longer path is cut and always terminated.
  BOOL GetNextLibraryPath(WCHAR* buffer, int size, WIN32_FIND_DATAW** data);
  // The folder of an index of the library folders (list 0) or the search folders (list 1).
  virtual BOOL GetCurLibPath(int index, CNKTString& folder, int list) = 0;
  // "LIBRARY" (0) or "SEARCH" (1), user else machine, cleaned; FALSE for another list number.
  BOOL GetLibString(CNKTString& out, int list);
  // Leading ';' and blanks removed one at a time, then each ";;" made one ';'.
  static BOOL CleanLibString(CNKTString& list);
  BOOL IsLibraryAlreadyFound(const WCHAR* name) const;

 protected:
  int m_internal = 0;

 private:
  int m_type = 0;
  int m_folderIndex = 0;
  HANDLE m_find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW m_findData{};
  std::u16string m_extension;
  std::vector<std::u16string> m_found;
};

// The libraries' installation key: "LIBRARY", "SEARCH" and (the machine's) "ROOT".
inline constexpr const WCHAR* kLibraryPathsKey = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";

// The library-file walk shared by the namespace extension and the plug-in.
#include <ov4_nse3/LibraryFileCursor.h>

#include <nkt/registry.h>

#include <win32/files.h>
#include <win32/text.h>

CLibraryFileCursor::CLibraryFileCursor(int internal) : m_internal(internal) { SetType(0); }

CLibraryFileCursor::~CLibraryFileCursor() { Reset(); }

// Changing the type also restarts the walk, because an open search still runs with the old
// extension. Kinds other than 0, 1 and 5 are accepted and leave the extension empty.
BOOL CLibraryFileCursor::SetType(int kind) {
  m_type = kind;
  m_extension = kind == 0 ? u"mlib" : kind == 1 ? u"llib" : kind == 5 ? u"plib" : u"";
  Reset();
  return TRUE;
}

// The found names are dropped together with the position; if they stayed, a second walk would skip
// the files the first one had returned.
void CLibraryFileCursor::Reset() {
  m_folderIndex = 0;
  if (m_find != INVALID_HANDLE_VALUE) FindClose(m_find);
  m_find = INVALID_HANDLE_VALUE;
  m_found.clear();
}

// Leading separators and blanks go, and a doubled separator becomes one: " ;C:\A;;C:\B" ends as
// "C:\A;C:\B". This matters because GetCurLibPath takes an empty entry for the end.
BOOL CLibraryFileCursor::CleanLibString(CNKTString& list) {
  std::u16string s = list.Wide();
  while (!s.empty() && (s[0] == u';' || s[0] == u' ')) s.erase(0, 1);
  for (size_t at = s.find(u";;"); at != std::u16string::npos; at = s.find(u";;", at + 1)) s.erase(at, 1);
  list = s.c_str();
  return TRUE;
}

// The machine's value is read only when the user's cannot be. If both reads fail the result is
// still TRUE, so FALSE means an unknown list number.
BOOL CLibraryFileCursor::GetLibString(CNKTString& out, int list) {
  if (list != 0 && list != 1) return FALSE;
  const WCHAR* name = list == 0 ? u"LIBRARY" : u"SEARCH";
  CNKTRegistry registry;
  out = u"";
  if (!registry.ReadString(HKEY_CURRENT_USER, kLibraryPathsKey, name, out))
    registry.ReadString(HKEY_LOCAL_MACHINE, kLibraryPathsKey, name, out);
  return CleanLibString(out);
}

BOOL CLibraryFileCursor::IsLibraryAlreadyFound(const WCHAR* name) const {
  for (const std::u16string& found : m_found)
    if (lstrcmpiW(found.c_str(), name) == 0) return TRUE;
  return FALSE;
}

// The walk resumes from m_folderIndex and m_find; an invalid m_find means the current folder has
// not been opened yet. Since names are compared without their folder, a file in an earlier folder
// hides one of the same name in a later folder.
BOOL CLibraryFileCursor::GetNextLibraryPath(CNKTString& path, WIN32_FIND_DATAW** data) {
  for (;;) {
    CNKTString folder;
    if (!GetCurLibPath(m_folderIndex, folder, 0)) return FALSE;
    bool found;
    if (m_find == INVALID_HANDLE_VALUE) {
      const CNKTString pattern = folder + u"\\*." + m_extension.c_str();
      m_find = FindFirstFileW(pattern.Wide(), &m_findData);
      found = m_find != INVALID_HANDLE_VALUE;
    } else {
      found = FindNextFileW(m_find, &m_findData);
    }
    if (found) {
      // Only files: "*." also matches the folder's own entries and its subfolders.
      if ((m_findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLibraryAlreadyFound(m_findData.cFileName)) continue;
      path = folder + u"\\" + m_findData.cFileName;
      // This points into the cursor itself, so the data holds only until the next call overwrites
      // it.
      if (data) *data = &m_findData;
      m_found.emplace_back(m_findData.cFileName);
      return TRUE;
    }
    // A folder that is exhausted and one that could not be opened both end up here. The handle has
    // to become invalid again so that the next pass starts a new search in the next folder.
    if (m_find != INVALID_HANDLE_VALUE) FindClose(m_find);
    m_find = INVALID_HANDLE_VALUE;
    ++m_folderIndex;
  }
}

// The cursor moves on even when buffer is null, and the file then counts as found. A path that
// does not fit is cut to size - 1 characters.
BOOL CLibraryFileCursor::GetNextLibraryPath(WCHAR* buffer, int size, WIN32_FIND_DATAW** data) {
  CNKTString path;
  if (!GetNextLibraryPath(path, data)) return FALSE;
  if (buffer && size > 0) lstrcpynW(buffer, path.Wide(), size);
  return TRUE;
}

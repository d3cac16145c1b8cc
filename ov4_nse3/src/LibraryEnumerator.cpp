// The extension's library enumerator.
#include "LibraryEnumerator.h"

#include "Settings.h"

#include <nkt/registry.h>

#include <win32/files.h>
#include <win32/text.h>

namespace {

// The user's library lists, copied from the machine's: "UserLibraries" whenever the user has none
// (or an empty one), the others only when the machine has them.
void bring_lists_up_to_date() {
  CNKTRegistry registry;
  CNKTString value;
  if (!registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, u"UserLibraries", value) || value.IsEmpty()) {
    CNKTString machine;
    registry.ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"UserLibraries", machine);
    registry.WriteString(HKEY_CURRENT_USER, kNsePathsKey, u"UserLibraries", machine.Wide());
  }
  for (const WCHAR* name : {u"InternalLibraries", u"DefaultLibraries"}) {
    CNKTString machine;
    if (registry.ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, name, machine))
      registry.WriteString(HKEY_CURRENT_USER, kNsePathsKey, name, machine.Wide());
  }
}

std::u16string without_backslash(std::u16string s) {
  if (!s.empty() && s.back() == u'\\') s.pop_back();
  return s;
}

std::vector<std::u16string> split(const std::u16string& text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(u';', start);
    out.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) return out;
    start = end + 1;
  }
}

// Appends a value as a whole unless an entry equals it (without regard to case or a trailing '\').
void add_unique(std::u16string& list, const std::u16string& value) {
  if (value.empty()) return;
  if (!list.empty())
    for (const std::u16string& entry : split(list))
      if (lstrcmpiW(without_backslash(entry).c_str(), without_backslash(value).c_str()) == 0) return;
  if (!list.empty()) list += u';';
  list += value;
}

}  // namespace

COV4LibraryEnumerator::COV4LibraryEnumerator(int internal) : m_internal(internal) {
  SetType(0);
  bring_lists_up_to_date();
}

COV4LibraryEnumerator::~COV4LibraryEnumerator() { Reset(); }

BOOL COV4LibraryEnumerator::SetType(int kind) {
  m_type = kind;
  m_extension = kind == 0 ? u"mlib" : kind == 1 ? u"llib" : kind == 5 ? u"plib" : u"";
  Reset();
  return TRUE;
}

void COV4LibraryEnumerator::Reset() {
  m_folderIndex = 0;
  if (m_find != INVALID_HANDLE_VALUE) FindClose(m_find);
  m_find = INVALID_HANDLE_VALUE;
  m_found.clear();
}

BOOL COV4LibraryEnumerator::CleanLibString(CNKTString& list) {
  std::u16string s = list.Wide();
  while (!s.empty() && (s[0] == u';' || s[0] == u' ')) s.erase(0, 1);
  for (size_t at = s.find(u";;"); at != std::u16string::npos; at = s.find(u";;", at + 1)) s.erase(at, 1);
  list = s.c_str();
  return TRUE;
}

BOOL COV4LibraryEnumerator::GetLibString(CNKTString& out, int list) {
  if (list != 0 && list != 1) return FALSE;
  const WCHAR* name = list == 0 ? u"LIBRARY" : u"SEARCH";
  CNKTRegistry registry;
  out = u"";
  if (!registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, name, out)) registry.ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, name, out);
  return CleanLibString(out);
}

BOOL COV4LibraryEnumerator::GetCurLibPath(int index, CNKTString& folder, int list) {
  std::u16string folders;
  if (list == 0) {
    CNKTRegistry registry;
    for (const WCHAR* name : {u"UserLibraries", u"DefaultLibraries", u"InternalLibraries"}) {
      if (name[0] == u'I' && !m_internal) continue;
      CNKTString value;
      if (registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, name, value)) add_unique(folders, value.Wide());
    }
  }
  CNKTString listed;
  if (!GetLibString(listed, list)) return FALSE;
  if (!folders.empty()) folders += u';';
  folders += listed.Wide();
  const std::vector<std::u16string> entries = split(folders);
  if (index < 0 || size_t(index) >= entries.size() || entries[size_t(index)].empty()) return FALSE;
  folder = entries[size_t(index)].c_str();
  return TRUE;
}

BOOL COV4LibraryEnumerator::IsLibraryAlreadyFound(const WCHAR* name) const {
  for (const std::u16string& found : m_found)
    if (lstrcmpiW(found.c_str(), name) == 0) return TRUE;
  return FALSE;
}

BOOL COV4LibraryEnumerator::GetNextLibraryPath(CNKTString& path, WIN32_FIND_DATAW** data) {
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
      if (IsLibraryAlreadyFound(m_findData.cFileName)) continue;
      path = folder + u"\\" + m_findData.cFileName;
      if (data) *data = &m_findData;
      m_found.emplace_back(m_findData.cFileName);
      return TRUE;
    }
    if (m_find != INVALID_HANDLE_VALUE) FindClose(m_find);
    m_find = INVALID_HANDLE_VALUE;
    ++m_folderIndex;
  }
}

BOOL COV4LibraryEnumerator::GetNextLibraryPath(WCHAR* buffer, int size, WIN32_FIND_DATAW** data) {
  CNKTString path;
  if (!GetNextLibraryPath(path, data)) return FALSE;
  if (buffer && size > 0) lstrcpynW(buffer, path.Wide(), size);
  return TRUE;
}

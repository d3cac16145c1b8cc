// The extension's library folders.
#include "NseLibraryFolders.h"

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
  // A value that exists but is empty counts as missing here. The write runs whether or not the
  // machine read succeeds, so a user without the value gets one even when the machine has nothing
  // to offer.
  if (!registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, u"UserLibraries", value) || value.IsEmpty()) {
    CNKTString machine;
    registry.ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"UserLibraries", machine);
    registry.WriteString(HKEY_CURRENT_USER, kNsePathsKey, u"UserLibraries", machine.Wide());
  }
  // Unlike "UserLibraries", these two are overwritten each time a folder list object is
  // constructed, so a user's own edits to them last only while the machine has no value of that
  // name.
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

// Empty fields are kept: "A;;B" gives "A", "" and "B", and an empty text gives one empty entry, so
// the result has at least one element.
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

CNseLibraryFolders::CNseLibraryFolders(int internal) : CLibraryFileCursor(internal) { bring_lists_up_to_date(); }

// For list 0 the index runs over one joined list: the registry lists in the order of the loop,
// then the LIBRARY paths. With "C:\A" from the registry and "C:\B;C:\C" from LIBRARY, index 2 is
// "C:\C". The list is rebuilt on each call, so an index only keeps its meaning while the registry
// values stay the same. List 1 skips the loop and uses the SEARCH paths alone.
BOOL CNseLibraryFolders::GetCurLibPath(int index, CNKTString& folder, int list) {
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
  // An empty entry reads as the end of the list. With no LIBRARY paths, "C:\A" becomes "C:\A;",
  // whose entry 1 is empty, and the caller's walk stops there.
  if (index < 0 || size_t(index) >= entries.size() || entries[size_t(index)].empty()) return FALSE;
  folder = entries[size_t(index)].c_str();
  return TRUE;
}

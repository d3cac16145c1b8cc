// The plug-in's library folders.
#include <browser2/OV4LibraryEnumerator.h>

#include <browser2/FileMgr.h>

#include <acdocman.h>
#include <nkt/registry.h>

#include <string>

namespace {

CNKTString libraries_root() {
  CNKTString root;
  CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, kLibraryPathsKey, u"ROOT", root);  // a missing root stays empty
  return root;
}

// The entry at a position of a cleaned list: that many ';'-separated entries skipped, the rest cut
// at the next ';'. An empty first entry stands for the installed libraries; an empty later one (or
// none) ends the list.
BOOL listed_folder(const CNKTString& list, int position, CNKTString& folder) {
  const std::u16string text = list.Wide();
  size_t start = 0;
  for (int skipped = 0; skipped < position; ++skipped) {
    const size_t next = text.find(u';', start);
    if (next == std::u16string::npos) return FALSE;
    start = next + 1;
  }
  const size_t end = text.find(u';', start);
  const std::u16string entry = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
  if (!entry.empty()) {
    folder = entry.c_str();
    return TRUE;
  }
  if (position != 0) return FALSE;
  folder = libraries_root() + u"\\libraries";
  return TRUE;
}

}  // namespace

BOOL COV4LibraryEnumerator::GetCurLibPath(int index, CNKTString& folder, int list) {
  if (index < 0) return FALSE;
  CNKTString entries;
  if (!GetLibString(entries, list)) return FALSE;
  if (list == 0) {
    if (index == 0) {
      WCHAR common[MAX_PATH] = {};
      if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common))) common[0] = 0;
      folder = CNKTString(common) + u"\\Orvista\\User Libraries";
      return TRUE;
    }
    if (m_internal && index == 1) {
      folder = libraries_root() + u"\\libraries\\internal";
      return TRUE;
    }
    return listed_folder(entries, index - (m_internal ? 2 : 1), folder);
  }
  if (index == 0) {
    AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
    if (!doc) return FALSE;
    WCHAR path[MAX_PATH] = {};
    CFileMgr(doc->fileName()).GetPathOnly(path);
    folder = path;
    return TRUE;
  }
  return listed_folder(entries, index - 1, folder);
}

// Names a drawing brings along that may become parts of library file paths.
#include <browser2/OV4ContentNames.h>

#include <nkt/file_utils.h>
#include <win32/text.h>

#include <string>

// Decides whether text from a drawing can serve as one component of a file path, and builds and
// recognises shortcut names. The single-name test underlies the rest: an item path must pass it
// part by part, and a shortcut name both before and after its prefix and extension are added.
bool OV4IsPlainLibraryName(const WCHAR* name) {
  if (!name || !name[0]) return false;
  if (lstrcmpW(name, u".") == 0 || lstrcmpW(name, u"..") == 0) return false;
  return NKTIsValidFileName(name);
}

bool OV4IsPlainItemPath(const WCHAR* path) {
  if (!path || !path[0]) return false;
  std::u16string part;
  for (const WCHAR* p = path;; ++p) {
    if (*p == u'\\' || *p == 0) {
      // A leading, trailing or doubled backslash leaves an empty part, which refuses the whole
      // path.
      if (!OV4IsPlainLibraryName(part.c_str())) return false;
      part.clear();
      if (*p == 0) return true;
    } else {
      part += *p;
    }
  }
}

bool OV4ContentShortcutName(const WCHAR* prefix, const WCHAR* itemText, std::u16string& out) {
  if (!OV4IsPlainLibraryName(itemText)) return false;
  out = std::u16string(prefix ? prefix : u"") + u" " + itemText + u".lnk";
  return OV4IsPlainLibraryName(out.c_str());
}

bool OV4IsContentShortcutName(const WCHAR* name, const WCHAR* prefix) {
  if (!name) return false;
  const std::u16string n = name, head = std::u16string(prefix ? prefix : u"") + u" ";
  // The 4 is the length of .lnk; the strict comparison demands at least one character of item
  // text.
  return n.size() > head.size() + 4 && n.compare(0, head.size(), head) == 0 &&
         lstrcmpiW(n.c_str() + n.size() - 4, u".lnk") == 0;
}

// FindFirstFileW / FindNextFileW / FindClose over a snapshot of the folder taken at the first call.
#include "file_util.h"
#include "handles.h"
#include "mailslot_internal.h"
#include "path_util.h"
#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/text.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace ovw {
namespace {

// Runs a file search as a list built once: the first call splits the search name into folder and
// pattern, compiles the pattern, reads the whole folder, sorts the matches and stores finished
// entries in a FindObject behind the returned handle. Later calls only copy the entry at the
// object's index and advance it, so changes in the folder do not show. Mailslot names take a
// shorter path that yields a single made-up entry. The A versions run the W versions and narrow
// each result, so a handle from either family works with both.
struct FindObject : Object {
  FindObject() : Object(ObjKind::FindFile) {}
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

// The platform's wildcards after its own rewriting of a search name: '?' becomes "one character,
// or none before a dot or the end"; '*' before a dot becomes "anything up to the last dot"; a dot
// before '?', '*' or the end becomes "a dot, or nothing at the end"; "*.*" is plain '*'.
enum : int { kStar = -1, kDosStar = -2, kDosQm = -3, kDosDot = -4 };

// Letters are stored upper-cased and wildcards as negative codes, which no char16_t value can
// equal. "*.txt" becomes kDosStar, '.', 'T', 'X', 'T'; "a?.*" becomes 'A', kDosQm, kDosDot, kStar
// and so also matches "ab", because kDosDot accepts the end of the name.
std::vector<int> compile_pattern(const std::u16string& p) {
  std::vector<int> out;
  if (p == u"*.*") return {kStar};
  for (size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i], next = i + 1 < p.size() ? p[i + 1] : 0;
    if (c == u'?')
      out.push_back(kDosQm);
    else if (c == u'*')
      out.push_back(next == u'.' ? kDosStar : kStar);
    else if (c == u'.' && (next == u'?' || next == u'*' || next == 0))
      out.push_back(kDosDot);
    else
      out.push_back(u16toupper(c));
  }
  return out;
}

// Tries the pattern from position pi against the name from position ni, recursively. Each pair is
// solved once and remembered, so a pattern with many stars costs at most a table of (P+1)*(N+1)
// results instead of growing exponentially.
bool wildcard_match(const std::vector<int>& pat, const std::u16string& name) {
  const size_t P = pat.size(), N = name.size();
  size_t lastDot = name.find_last_of(u'.');
  // memo[pi][ni]: 0 unknown, 1 no, 2 yes
  std::vector<char> memo((P + 1) * (N + 1), 0);
  auto rec = [&](auto&& self, size_t pi, size_t ni) -> bool {
    // This reference stays valid through the recursion because memo is never resized.
    char& m = memo[pi * (N + 1) + ni];
    if (m) return m == 2;
    bool r = false;
    if (pi == P) {
      r = ni == N;
    } else {
      int c = pat[pi];
      if (c == kStar) {
        for (size_t k = ni; k <= N && !r; ++k) r = self(self, pi + 1, k);
      } else if (c == kDosStar) {
        // For "*.txt" on "a.b.txt" the last dot is at 3, so k runs from 0 to 3 and the match
        // succeeds at 3. With no dot at or after ni the star may run to the end of the name.
        size_t limit = (lastDot != std::u16string::npos && lastDot >= ni) ? lastDot : N;
        for (size_t k = ni; k <= limit && !r; ++k) r = self(self, pi + 1, k);
      } else if (c == kDosQm) {
        // Consuming nothing at a dot lets "a?.txt" match "a.txt"; at the end of the name it lets
        // "ab?" match "ab".
        r = (ni == N || name[ni] == u'.') ? self(self, pi + 1, ni) : self(self, pi + 1, ni + 1);
      } else if (c == kDosDot) {
        r = ni == N ? self(self, pi + 1, ni) : (name[ni] == u'.' && self(self, pi + 1, ni + 1));
      } else {
        r = ni < N && int(u16toupper(name[ni])) == c && self(self, pi + 1, ni + 1);
      }
    }
    m = r ? 2 : 1;
    return r;
  };
  return rec(rec, 0, 0);
}

// Orders names without regard to case, a shorter name before a longer one it begins. Names that
// differ only in case compare as equal, so their order among themselves is not fixed.
bool upper_less(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = u16toupper(a[i]), y = u16toupper(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool fill_entry(int dirfd, const std::string& hostName, const std::u16string& name, WIN32_FIND_DATAW& d) {
  struct stat st;
  // The second try describes the link itself, so a symbolic link whose target is gone is still
  // listed. If both fail, for example because the entry was deleted after it was read, the caller
  // leaves it out.
  if (fstatat(dirfd, hostName.c_str(), &st, 0) != 0 && fstatat(dirfd, hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  d = WIN32_FIND_DATAW{};
  d.dwFileAttributes = attributes_from_stat(st);
  struct stat link;
  // A link carries its target's attributes plus the reparse flag. FILE_ATTRIBUTE_NORMAL is valid
  // only on its own, so it has to go.
  if (fstatat(dirfd, hostName.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
    d.dwFileAttributes = (d.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
  if (!host_file_times(dirfd, hostName.c_str(), 0, d.ftCreationTime, d.ftLastAccessTime, d.ftLastWriteTime)) {
    d.ftCreationTime = d.ftLastWriteTime = filetime_from_timespec(st.st_mtim);
    d.ftLastAccessTime = filetime_from_timespec(st.st_atim);
  }
  // Folders report size 0. Other sizes are split in two halves: 5 GiB is 0x140000000, giving high
  // 1 and low 0x40000000.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  d.nFileSizeHigh = DWORD(size >> 32);
  d.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
  // Longer names are cut so that the terminator still fits in cFileName.
  size_t n = std::min(name.size(), size_t(MAX_PATH - 1));
  std::char_traits<char16_t>::copy(d.cFileName, name.data(), n);
  d.cFileName[n] = 0;
  return true;
}

}  // namespace
}  // namespace ovw

using namespace ovw;

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string search = fileName;
  // "\\.\mailslot\<name>": found while a process of this machine serves the slot, which is how
  // a program learns that another one runs here.
  if (is_mailslot_name(fileName)) {
    std::u16string slot;
    if (!mailslot_served(fileName, slot)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    auto obj = std::make_shared<FindObject>();
    WIN32_FIND_DATAW d{};
    d.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    const size_t n = std::min(slot.size(), size_t(MAX_PATH - 1));
    std::char_traits<char16_t>::copy(d.cFileName, slot.data(), n);
    obj->entries.push_back(d);
    *findData = d;
    // Entry 0 has already been handed out through findData, so FindNextFileW goes on from 1, which
    // here is already the end.
    obj->next = 1;
    uintptr_t h = handle_insert(std::move(obj));
    if (!h) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return INVALID_HANDLE_VALUE;
    }
    return handle_of<HANDLE>(h);
  }
  // The separator stays with the folder: "C:\dir\*.txt" gives "C:\dir\" and "*.txt", and "C:\*"
  // keeps "C:\", which the root test below relies on. "C:*.txt" has no separator and is split
  // after the colon.
  size_t sep = search.find_last_of(u"\\/");
  std::u16string folder, pattern;
  if (sep != std::u16string::npos) {
    folder = search.substr(0, sep + 1);
    pattern = search.substr(sep + 1);
  } else if (search.size() >= 2 && search[1] == u':') {
    folder = search.substr(0, 2);
    pattern = search.substr(2);
  } else {
    folder.assign(1, u'.');  // the current folder
    pattern = search;
  }
  // A search name that ends in a separator names no entry to look for.
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string fullFolder = full_windows_path(folder);
  std::string host;
  if (!host_path_for(folder.c_str(), host)) return INVALID_HANDLE_VALUE;
  DIR* dir = opendir(host.c_str());
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<int> pat = compile_pattern(pattern);
  auto obj = std::make_shared<FindObject>();
  std::vector<std::pair<std::u16string, std::string>> names;
  // Roots (a drive or the host's root) have no "." and ".." entries, as on the platform.
  bool isRoot = fullFolder.size() <= 3 && !fullFolder.empty() && fullFolder.back() == u'\\';
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (isRoot && (n == "." || n == "..")) continue;
    std::u16string wn = utf8_to_utf16(n);
    if (wildcard_match(pat, wn)) names.emplace_back(std::move(wn), std::move(n));
  }
  // "." and ".." come first, in that order since one is a prefix of the other; the rest follow by
  // upper-cased name.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    bool ad = a.first == u"." || a.first == u"..", bd = b.first == u"." || b.first == u"..";
    if (ad != bd) return ad;
    return upper_less(a.first, b.first);
  });
  // Entries are looked up relative to the open folder, so closedir must wait until this loop is
  // done.
  for (auto& [wn, n] : names) {
    WIN32_FIND_DATAW d;
    if (fill_entry(dirfd(dir), n, wn, d)) obj->entries.push_back(d);
  }
  closedir(dir);
  if (obj->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *findData = obj->entries[0];
  obj->next = 1;
  uintptr_t h = handle_insert(std::move(obj));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return handle_of<HANDLE>(h);
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
  auto f = handle_get<FindObject>(find, ObjKind::FindFile);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The index stays at the end, so further calls keep failing the same way until the handle is
  // closed.
  if (f->next >= f->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *findData = f->entries[f->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // The kind is checked before the removal, so a handle to some other object is refused and stays
  // in the table.
  if (!handle_get<FindObject>(find, ObjKind::FindFile) || !handle_remove(reinterpret_cast<uintptr_t>(find))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace {

bool narrow_entry(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA& out) {
  out = WIN32_FIND_DATAA{};
  out.dwFileAttributes = wide.dwFileAttributes;
  out.ftCreationTime = wide.ftCreationTime;
  out.ftLastAccessTime = wide.ftLastAccessTime;
  out.ftLastWriteTime = wide.ftLastWriteTime;
  out.nFileSizeHigh = wide.nFileSizeHigh;
  out.nFileSizeLow = wide.nFileSizeLow;
  return WideCharToMultiByte(CP_ACP, 0, wide.cFileName, -1, out.cFileName, MAX_PATH, nullptr, nullptr) > 0;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The first call only measures, counting the terminator. If it gives 0 the string still holds
  // one null, which FindFirstFileW sees as an empty name and rejects.
  const int n = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
  std::u16string wide(size_t(n > 0 ? n : 1), u'\0');
  MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide.data(), n);
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(wide.c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) narrow_entry(entry, *findData);
  return find;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData) {
  // Checked here because FindNextFileW receives the address of the local entry and could not
  // notice a null findData.
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WIN32_FIND_DATAW entry;
  if (!FindNextFileW(find, &entry)) return FALSE;
  narrow_entry(entry, *findData);
  return TRUE;
}

// The one mapping between Windows paths and host paths (see win32/paths.h).
#include "win32/paths.h"

#include "path_util.h"
#include "win32/errors.h"
#include "win32/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ovw {
namespace {

// Converts between Windows and host paths in both directions. Going out, ovw_host_path completes
// the path with full_windows_path, rewrites it with host_of_full_windows_path, then has
// resolve_host_case match it to the names on disk. Coming back, ovw_windows_path treats a
// single-letter folder under the drives root as a drive. The directions meet in relative paths,
// which are completed from current_windows_directory, itself a result of ovw_windows_path. The
// conversions signal failure with an empty string.
bool is_sep(char16_t c) { return c == u'\\' || c == u'/'; }
bool is_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
char16_t upper_letter(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Splits at either separator, applying "." and ".." to what came before; ".." never climbs above
// the root, as on the platform.
template <class Str, class Sep>
void push_components(std::vector<Str>& out, typename Str::const_pointer s, size_t n, Sep isSep) {
  size_t i = 0;
  while (i < n) {
    while (i < n && isSep(s[i])) ++i;
    size_t start = i;
    while (i < n && !isSep(s[i])) ++i;
    // Only trailing separators were left, so no empty component is stored.
    if (i == start) break;
    Str comp(s + start, i - start);
    if (comp.size() == 1 && comp[0] == '.') continue;
    if (comp.size() == 2 && comp[0] == '.' && comp[1] == '.') {
      // Input "a\b\..\c" leaves a and c; with nothing before it, ".." is simply dropped.
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(comp));
  }
}

// Works on the text alone and does not follow symbolic links, so the path need not exist:
// "/a/./b/../c/" becomes "/a/c". ovw_windows_path relies on this form, without doubled or trailing
// slashes, to compare prefixes.
std::string lexical_host_path(const std::string& p) {
  std::string abs = p;
  if (abs.empty() || abs[0] != '/') {
    char buf[PATH_MAX];
    std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
    abs = cwd + "/" + abs;
  }
  std::vector<std::string> comps;
  push_components(comps, abs.data(), abs.size(), [](char c) { return c == '/'; });
  std::string out;
  for (auto& c : comps) out += "/" + c;
  return out.empty() ? "/" : out;
}

// lstat makes a symbolic link count as existing even when its target is gone.
bool exists_no_follow(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

bool names_equal_ignoring_case(const std::string& a, const std::string& b) {
  std::u16string ua = utf8_to_utf16(a), ub = utf8_to_utf16(b);
  return u16icmp(ua.c_str(), ub.c_str()) == 0;
}

// The entry of folder dir whose name equals name without regard to case; when several do, the
// first in byte order, so that the choice does not depend on the order the host lists them in.
bool find_caseless(const std::string& dir, const std::string& name, std::string& found) {
  // resolve_host_case passes an empty dir for the host's root.
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  // A folder that cannot be listed counts as holding no match, so the caller keeps the given case.
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // found is compared only once any is set, so what the caller left in it does not matter.
    if (names_equal_ignoring_case(n, name) && (!any || n < found)) {
      found = n;
      any = true;
    }
  }
  closedir(d);
  return any;
}

}  // namespace

std::string data_home() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return x;
  const char* h = std::getenv("HOME");
  return std::string(h && *h ? h : "/tmp") + "/.local/share";
}

// Only 0 gives ERROR_SUCCESS; an errno without its own case is reported as access denied, so a
// failure cannot read as success.
DWORD win_error_from_errno(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: case EBUSY: case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO: return ERROR_WRITE_FAULT;
    default: return ERROR_ACCESS_DENIED;
  }
}

std::u16string current_windows_directory() {
  char buf[PATH_MAX];
  return ovw_windows_path(std::string(getcwd(buf, sizeof buf) ? buf : "/"));
}

std::u16string full_windows_path(std::u16string_view path, bool keepTrailingSeparator) {
  if (path.empty()) return {};
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) return {};  // UNC and device paths
  char16_t drive = 0;
  // Starts with the current directory's components for relative input, so that ".." in the path
  // can remove them: from "C:\games", "..\a.txt" gives "C:\a.txt".
  std::vector<std::u16string> comps;
  std::u16string_view rest = path;
  if (path.size() >= 2 && path[1] == u':') {
    if (!is_letter(path[0])) return {};
    drive = upper_letter(path[0]);
    rest = path.substr(2);
    // "X:name" is relative to the current directory when that is on drive X, else to X's root.
    if (rest.empty() || !is_sep(rest[0])) {
      std::u16string cwd = current_windows_directory();
      if (cwd.size() >= 2 && cwd[1] == u':' && cwd[0] == drive)
        push_components(comps, cwd.data() + 2, cwd.size() - 2, is_sep);
    }
  } else if (!is_sep(path[0])) {
    std::u16string cwd = current_windows_directory();
    if (cwd.size() >= 2 && cwd[1] == u':') {
      drive = cwd[0];
      push_components(comps, cwd.data() + 2, cwd.size() - 2, is_sep);
    } else {
      push_components(comps, cwd.data(), cwd.size(), is_sep);
    }
  }
  push_components(comps, rest.data(), rest.size(), is_sep);
  std::u16string out;
  // A path with one leading separator gets no drive, even when the current directory is on one:
  // "\a" stays "\a" and later maps to the host's "/a".
  if (drive) {
    out += drive;
    out += u':';
  }
  for (auto& c : comps) {
    out += u'\\';
    out += c;
  }
  // A root needs its separator whatever keepTrailingSeparator says, so "D:\.." gives "D:\" and not
  // "D:".
  if (comps.empty())
    out += u'\\';
  else if (keepTrailingSeparator && is_sep(path.back()))
    out += u'\\';
  return out;
}

std::string host_of_full_windows_path(std::u16string_view full) {
  if (full.empty()) return {};
  std::string out;
  std::u16string_view rest = full;
  if (full.size() >= 2 && full[1] == u':') {
    out = ovw_drives_root();
    // Avoids a doubled slash before the letter; a drives root of "/" becomes empty here and gives
    // "/C".
    if (!out.empty() && out.back() == '/') out.pop_back();
    out += '/';
    // Drive folders are named by capital letter here; a folder "c" on disk can still be found by
    // resolve_host_case.
    out += char(upper_letter(full[0]));
    rest = full.substr(2);
  }
  std::vector<std::u16string> comps;
  push_components(comps, rest.data(), rest.size(), is_sep);
  for (auto& c : comps) out += "/" + utf16_to_utf8(c);
  return out.empty() ? "/" : out;
}

std::string resolve_host_case(const std::string& hostPath) {
  // An exact hit, the cheap case, needs no folder listing.
  if (hostPath.empty() || exists_no_follow(hostPath)) return hostPath;
  std::string root = ovw_drives_root();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string cur;
  size_t pos = 0;
  // The slash check keeps "/x/drives2" from passing as something inside "/x/drives".
  if (hostPath.size() > root.size() && hostPath.compare(0, root.size(), root) == 0 &&
      hostPath[root.size()] == '/') {
    cur = root;  // the drives folder is the host's own name: matched exactly
    pos = root.size();
  }
  while (pos < hostPath.size()) {
    while (pos < hostPath.size() && hostPath[pos] == '/') ++pos;
    size_t end = hostPath.find('/', pos);
    if (end == std::string::npos) end = hostPath.size();
    if (end == pos) break;
    std::string comp = hostPath.substr(pos, end - pos);
    std::string exact = cur + "/" + comp;
    std::string found;
    // The exact name wins, so two entries that differ only in case can each be reached by their
    // own spelling.
    if (exists_no_follow(exact)) {
      cur = exact;
    } else if (find_caseless(cur, comp, found)) {
      cur += "/" + found;
    } else {
      // Starting at pos - 1 takes the slash along. A new file can thus be created in an existing
      // folder that was named in another case: the folder gets its real name, the file the given
      // one.
      return cur + hostPath.substr(pos - 1);  // nothing further exists: keep the given case
    }
    pos = end;
  }
  return cur.empty() ? "/" : cur;
}

}  // namespace ovw

// Reads the environment on each call; nothing is cached.
std::string ovw_drives_root() {
  if (const char* d = std::getenv("OV_DRIVES"); d && *d) return d;
  return ovw::data_home() + "/orvista/drives";
}

std::string ovw_host_path(const std::u16string& windowsPath) {
  std::u16string full = ovw::full_windows_path(windowsPath);
  if (full.empty()) return {};
  return ovw::resolve_host_case(ovw::host_of_full_windows_path(full));
}

std::string ovw_host_path(LPCWSTR windowsPath) {
  if (!windowsPath) return {};
  return ovw_host_path(std::u16string(windowsPath));
}

std::u16string ovw_windows_path(const std::string& hostPath) {
  if (hostPath.empty()) return {};
  std::string p = ovw::lexical_host_path(hostPath);
  // The root is tried as configured and with its links resolved, because getcwd reports a resolved
  // path that would not match a root reached through a link.
  std::string roots[2] = {ovw::lexical_host_path(ovw_drives_root()), {}};
  char real[PATH_MAX];
  if (realpath(roots[0].c_str(), real)) roots[1] = real;
  for (const std::string& root : roots) {
    // Something must follow the root and its slash; the drives root itself is not a drive.
    if (root.empty() || root == "/" || p.size() <= root.size() + 1) continue;
    if (p.compare(0, root.size(), root) != 0 || p[root.size()] != '/') continue;
    size_t letterEnd = p.find('/', root.size() + 1);
    std::string letter = p.substr(root.size() + 1, letterEnd == std::string::npos ? std::string::npos
                                                                                   : letterEnd - root.size() - 1);
    // A longer folder name is no drive, so such a path falls through to the form without a letter.
    if (letter.size() != 1 || !ovw::is_letter(char16_t(letter[0]))) continue;
    std::u16string out;
    out += ovw::upper_letter(char16_t(letter[0]));
    out += u":\\";
    // "<root>/c/a/b" gives "C:\a\b", while "<root>/c" alone gives "C:\".
    if (letterEnd != std::string::npos) {
      std::u16string rest = utf8_to_utf16(std::string_view(p).substr(letterEnd + 1));
      for (auto& c : rest)
        if (c == u'/') c = u'\\';
      out += rest;
    }
    return out;
  }
  std::u16string out = utf8_to_utf16(p);
  for (auto& c : out)
    if (c == u'/') c = u'\\';
  return out;
}

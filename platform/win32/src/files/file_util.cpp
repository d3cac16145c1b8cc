/*
 * Converts between host and Windows forms of times, attributes, errors and paths, and moves file
 * data between open files. Failures travel in two ways: the helpers that work on host files return
 * false and leave errno for the caller, while host_path_for and set_error_from_errno set the last
 * error themselves. A caller therefore has to use errno before making another host call.
 */
#include "file_util.h"

#include "path_util.h"
#include "win32/errors.h"
#include "win32/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ovw {
namespace {
constexpr int64_t kEpochDelta = 11644473600LL;  // seconds from 1601-01-01 to 1970-01-01
}

FILETIME filetime_from_timespec(const struct timespec& ts) {
  // Counts in 100-ns steps, so 1970-01-01 becomes 116444736000000000. Times before 1601 are
  // clamped to 0.
  int64_t v = (int64_t(ts.tv_sec) + kEpochDelta) * 10000000LL + ts.tv_nsec / 100;
  if (v < 0) v = 0;
  return FILETIME{DWORD(uint64_t(v) & 0xFFFFFFFFu), DWORD(uint64_t(v) >> 32)};
}

struct timespec timespec_from_filetime(const FILETIME& ft) {
  uint64_t v = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  struct timespec ts;
  // The division is unsigned and the epoch is subtracted afterwards, so dates before 1970 get
  // negative seconds while tv_nsec stays within 0 to 999999900.
  ts.tv_sec = time_t(int64_t(v / 10000000ULL) - kEpochDelta);
  ts.tv_nsec = long(v % 10000000ULL) * 100;
  return ts;
}

bool host_file_times(int dirfd, const char* path, int flags, FILETIME& creation, FILETIME& access,
                     FILETIME& write) {
  struct statx sx;
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  auto ft = [](const struct statx_timestamp& t) {
    struct timespec s;
    s.tv_sec = t.tv_sec;
    s.tv_nsec = t.tv_nsec;
    return filetime_from_timespec(s);
  };
  // The mask tells whether the file system supplied a birth time.
  creation = ft((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  access = ft(sx.stx_atime);
  write = ft(sx.stx_mtime);
  return true;
}

// Looks at the owner's write bit alone, not at what the current user may do.
bool is_read_only(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

DWORD attributes_from_stat(const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (is_read_only(st)) a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

DWORD missing_error(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  // No folder part, or the root as parent: only the name itself can be missing.
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  std::string parent = hostPath.substr(0, slash);
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

void set_error_from_errno(int e, const std::string& hostPath) {
  if (e == ENOENT || e == ENOTDIR)
    SetLastError(missing_error(hostPath));
  else
    SetLastError(win_error_from_errno(e));
}

DWORD copy_out(const std::u16string& s, DWORD bufferLength, LPWSTR buffer) {
  // For a 4-character string, a buffer of 4 returns 5 and writes nothing, while a buffer of 5 is
  // filled and returns 4. A result below bufferLength thus means success.
  if (!buffer || bufferLength <= s.size()) return DWORD(s.size() + 1);
  std::char_traits<char16_t>::copy(buffer, s.data(), s.size());
  buffer[s.size()] = 0;
  return DWORD(s.size());
}

bool host_path_for(LPCWSTR windowsPath, std::string& host) {
  host = windowsPath ? ovw_host_path(windowsPath) : std::string();
  if (host.empty()) {
    // A null or empty path counts as not found; other text without a host path is a bad name.
    SetLastError(windowsPath && *windowsPath ? ERROR_BAD_PATHNAME : ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

bool write_all(int fd, const char* p, size_t n) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Copies from the current position of both files and does not rewind them.
bool copy_file_data(int from, int to) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!write_all(to, buf, size_t(n))) return false;
  }
}

}  // namespace ovw

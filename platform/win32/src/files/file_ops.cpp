// Operations on files and folders by name.
#include "file_util.h"
#include "path_util.h"
#include "win32/errors.h"
#include "win32/paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ovw;

namespace {

// Inode numbers are unique only within one device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The host name a file or folder is to have: its folder matched without regard to case, its own
// name as the caller wrote it (so that a rename can change only the case).
bool target_host_path(LPCWSTR windowsPath, std::string& host) {
  // A null path becomes an empty string and fails just below with ERROR_PATH_NOT_FOUND.
  std::u16string full = windowsPath ? full_windows_path(windowsPath) : std::u16string();
  if (full.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string lexical = host_of_full_windows_path(full);
  size_t slash = lexical.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == lexical.size()) {
    SetLastError(ERROR_ACCESS_DENIED);  // a root has no name to give
    return false;
  }
  // If the text gives /data/dir/New.TXT and the folder on disk is Dir, the result is
  // /data/Dir/New.TXT. A parent of "/" is dropped when joining, since the rest already starts with
  // a slash.
  std::string parent = resolve_host_case(slash == 0 ? "/" : lexical.substr(0, slash));
  host = (parent == "/" ? "" : parent) + lexical.substr(slash);
  return true;
}

// Shared by CopyFileW and by MoveFileExW when it moves between file systems. The last error is set
// whenever it returns false.
bool copy_host_file(const std::string& from, const std::string& to, bool failIfExists) {
  struct stat src, dst;
  if (stat(from.c_str(), &src) != 0) {
    set_error_from_errno(errno, from);
    return false;
  }
  if (S_ISDIR(src.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (stat(to.c_str(), &dst) == 0) {
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    // Copying a file onto itself would empty it before reading it.
    if (same_file(src, dst)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
    if (S_ISDIR(dst.st_mode) || is_read_only(dst)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
  }
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    set_error_from_errno(errno, from);
    return false;
  }
  // O_EXCL repeats the failIfExists test inside the open itself, so a file that appears after the
  // stat above is not overwritten.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC), 0666);
  if (out < 0) {
    int e = errno;
    close(in);
    if (e == EEXIST)
      SetLastError(ERROR_FILE_EXISTS);
    else
      set_error_from_errno(e, to);
    return false;
  }
  bool ok = copy_file_data(in, out);
  // Saved at once, because the calls that follow may change errno.
  int e = errno;
  if (ok) {
    // The copy keeps the original's attributes and last write time, as on the platform.
    struct timespec times[2] = {src.st_atim, src.st_mtim};
    // Done after the data, since writing would change the last write time again. The mode is set
    // on the open file and so is not reduced by the umask, unlike the 0666 above.
    futimens(out, times);
    fchmod(out, src.st_mode & 07777);
  }
  close(in);
  // The host may report a failed write only at close, so this result counts. After an earlier
  // failure the first error is kept.
  if (close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) SetLastError(win_error_from_errno(e));
  return ok;
}

}  // namespace

BOOL DeleteFileW(LPCWSTR fileName) {
  std::string host;
  if (!host_path_for(fileName, host)) return FALSE;
  struct stat st;
  // lstat looks at a link itself, and unlink then removes the link and leaves its target. This is
  // also why a link to a folder can be deleted here.
  if (lstat(host.c_str(), &st) != 0) {
    set_error_from_errno(errno, host);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && is_read_only(st))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(host.c_str()) != 0) {
    set_error_from_errno(errno, host);
    return FALSE;
  }
  return TRUE;
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  std::string from, to;
  if (!host_path_for(existingFileName, from) || !host_path_for(newFileName, to)) return FALSE;
  return copy_host_file(from, to, failIfExists) ? TRUE : FALSE;
}

// Without MOVEFILE_REPLACE_EXISTING, a different file already at the new name makes this fail with
// ERROR_ALREADY_EXISTS.
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

// Works with two forms of the new name: existingTarget is the entry found on the host, and to has
// the last part spelled as the caller wrote it. They differ when only the case does.
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  std::string from, to, existingTarget;
  if (!host_path_for(existingFileName, from) || !target_host_path(newFileName, to) ||
      !host_path_for(newFileName, existingTarget))
    return FALSE;
  struct stat src, dst;
  if (lstat(from.c_str(), &src) != 0) {
    set_error_from_errno(errno, from);
    return FALSE;
  }
  bool targetExists = lstat(existingTarget.c_str(), &dst) == 0;
  // When both names lead to the same file this is a change of case, not a collision, so no replace
  // flag is needed.
  if (targetExists && !same_file(src, dst)) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || is_read_only(dst)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // Onto the existing name first (one atomic replace), then to the case the caller gave.
  const std::string& first = targetExists ? existingTarget : to;
  // Renaming a.txt to A.txt shows both steps: first is a.txt, so this call renames the file onto
  // itself and does nothing, and the second rename below gives it the name A.txt.
  if (rename(from.c_str(), first.c_str()) != 0) {
    int e = errno;
    if (e == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(src.st_mode)) {
      // rename cannot cross file systems (EXDEV), so the file is copied and the source removed
      // only after the copy succeeded. Existing targets were dealt with above, hence false.
      if (!copy_host_file(from, first, false)) return FALSE;
      if (unlink(from.c_str()) != 0) {
        set_error_from_errno(errno, from);
        return FALSE;
      }
    } else {
      // The source was found a moment ago, so ENOENT most likely concerns the target's folder, and
      // the error is worked out from that path.
      set_error_from_errno(e, e == ENOENT ? to : from);
      return FALSE;
    }
  }
  if (first != to && rename(first.c_str(), to.c_str()) != 0) {
    set_error_from_errno(errno, to);
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  std::string host;
  if (!host_path_for(pathName, host)) return FALSE;
  if (mkdir(host.c_str(), 0777) != 0) {
    int e = errno;
    // For mkdir, ENOENT means that a parent folder is missing, not the name being created.
    SetLastError(e == EEXIST ? ERROR_ALREADY_EXISTS : e == ENOENT ? ERROR_PATH_NOT_FOUND : win_error_from_errno(e));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  std::string host;
  if (!host_path_for(pathName, host)) return FALSE;
  if (rmdir(host.c_str()) != 0) {
    int e = errno;
    // ENOTDIR has two causes, told apart by stat: the name itself is a file (stat succeeds), or a
    // file stands where a parent folder should be (stat fails).
    if (e == ENOTDIR) {
      struct stat st;
      SetLastError(stat(host.c_str(), &st) == 0 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    } else if (e == ENOTEMPTY || e == EEXIST) {
      SetLastError(ERROR_DIR_NOT_EMPTY);
    } else {
      set_error_from_errno(e, host);
    }
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  std::string host;
  if (!host_path_for(fileName, host)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    set_error_from_errno(errno, host);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat link;
  // The other attributes come from the link's target. FILE_ATTRIBUTE_NORMAL is valid only on its
  // own, so it is taken out before the link flag is added.
  if (lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    return (attributes_from_stat(st) & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes_from_stat(st);
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  std::string host;
  if (!host_path_for(fileName, host)) return FALSE;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    set_error_from_errno(errno, host);
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  // The read-only flag is the one attribute that reaches the host mode. Setting it turns 0664 into
  // 0444; clearing it gives write permission back to the owner alone, making 0644.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  // An unchanged mode skips chmod, which would fail for a caller who does not own the file.
  if (mode != (st.st_mode & 07777) && chmod(host.c_str(), mode) != 0) {
    set_error_from_errno(errno, host);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host;
  if (!host_path_for(fileName, host)) return FALSE;
  struct stat st;
  auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  if (stat(host.c_str(), &st) != 0 ||
      !host_file_times(AT_FDCWD, host.c_str(), 0, d->ftCreationTime, d->ftLastAccessTime, d->ftLastWriteTime)) {
    set_error_from_errno(errno, host);
    return FALSE;
  }
  d->dwFileAttributes = attributes_from_stat(st);
  // Folders report size 0, not the size the host keeps for the directory itself.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  d->nFileSizeHigh = DWORD(size >> 32);
  d->nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
  return TRUE;
}

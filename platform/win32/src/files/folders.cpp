// Current, temporary and searched folders; full path names.
#include "file_util.h"
#include "path_util.h"
#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/text.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using namespace ovw;

namespace {

// The file part of a full path held in buffer: after the last backslash, null when the path ends
// with one.
void set_file_part(LPWSTR buffer, DWORD length, LPWSTR* filePart) {
  if (!filePart) return;
  *filePart = nullptr;
  // Scans back from the end. In "C:\a\b.txt", length 10, the last backslash is at index 4, so i is
  // 5 and the file part starts at buffer + 5. When the path ends with a backslash, i equals length
  // and the pointer stays null.
  for (DWORD i = length; i > 0; --i) {
    if (buffer[i - 1] == u'\\') {
      if (i < length) *filePart = buffer + i;
      return;
    }
  }
}

// Only a result equal to the path's length counts as a completed copy. With any other result the
// buffer is not scanned and the file part is null.
DWORD return_path(const std::u16string& full, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  DWORD r = copy_out(full, bufferLength, buffer);
  if (r == full.size())
    set_file_part(buffer, r, filePart);
  else if (filePart)
    *filePart = nullptr;
  return r;
}

// A dot counts only after the last separator: "a.b\c" has no extension, while "c." has one and
// gets nothing appended.
bool has_extension(const std::u16string& name) {
  size_t dot = name.find_last_of(u'.');
  size_t sep = name.find_last_of(u"\\/");
  return dot != std::u16string::npos && (sep == std::u16string::npos || dot > sep);
}

}  // namespace

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  std::string host = data_home() + "/orvista/Temp";
  std::error_code ec;
  // The error code overload keeps a failure here from throwing out of an API function.
  std::filesystem::create_directories(host, ec);
  std::u16string path = ovw_windows_path(host);
  // Callers append a file name directly, so the path has to end with a backslash.
  if (path.empty() || path.back() != u'\\') path += u'\\';
  return copy_out(path, bufferLength, buffer);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  // A null or empty name asks about the file system of the current folder.
  const std::string host = directoryName && *directoryName ? ovw_host_path(directoryName) : std::string(".");
  struct statvfs fs;
  if (::statvfs(host.c_str(), &fs) != 0) {
    set_error_from_errno(errno, host);
    return FALSE;
  }
  // Block counts are in units of f_frsize, with f_bsize as the fallback when that is 0. The casts
  // make the products 64 bits wide.
  const ULONGLONG unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, while f_bfree below includes them,
  // so the caller's figure can be the smaller one.
  if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = ULONGLONG(fs.f_bavail) * unit;
  if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = ULONGLONG(fs.f_blocks) * unit;
  if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = ULONGLONG(fs.f_bfree) * unit;
  return TRUE;
}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
  if (!pathName || !tempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base = pathName;
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
  std::u16string prefix = prefixString ? std::u16string(prefixString).substr(0, 3) : std::u16string();
  // Joins folder, at most three prefix characters, the number in upper-case hex and ".tmp": prefix
  // "abcd" with 31 gives "abc1F.tmp".
  auto name_for = [&](UINT n) {
    WCHAR hex[16];
    u16snprintf(hex, 16, u"%X", n);
    return base + prefix + hex + u".tmp";
  };
  auto store = [&](const std::u16string& s) {
    // The terminator needs a place too, so the longest name accepted is MAX_PATH - 1 characters.
    if (s.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    std::char_traits<char16_t>::copy(tempFileName, s.c_str(), s.size() + 1);
    return true;
  };
  // A number given by the caller only builds the name; no file is created and its existence is not
  // checked. Only the low 16 bits are used, so 0x12345 gives "2345".
  if (unique) {
    unique &= 0xFFFF;
    return store(name_for(unique)) ? unique : 0;
  }
  std::string folder;
  struct stat st;
  // Checking the folder first reports a missing one as ERROR_DIRECTORY instead of as a failure of
  // the first open below.
  if (!host_path_for(base.c_str(), folder) || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  // Numbers are tried from a point that differs between processes and calls, and each file is
  // created exclusively, so two callers never receive the same name.
  static std::atomic<UINT> counter{UINT(getpid()) * 2654435761u ^ UINT(time(nullptr))};
  UINT start = counter.fetch_add(1) & 0xFFFF;
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    // 0 is the failure result of this function, so it cannot serve as a number.
    if (n == 0) continue;
    std::u16string name = name_for(n);
    std::string host;
    if (!host_path_for(name.c_str(), host)) return 0;
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      // The caller would never learn the name, so the file just created is removed again.
      if (!store(name)) {
        unlink(host.c_str());
        return 0;
      }
      // The next search starts after the number just used instead of meeting the same file again.
      counter.store(n + 1);
      return n;
    }
    // Only a taken name is worth another try; other errors would most likely repeat for every
    // number.
    if (errno != EEXIST) {
      set_error_from_errno(errno, host);
      return 0;
    }
  }
  // Every number from 1 to 0xFFFF is taken for this prefix in this folder.
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
  return copy_out(current_windows_directory(), bufferLength, buffer);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
  std::string host;
  if (!host_path_for(pathName, host)) return FALSE;
  if (chdir(host.c_str()) != 0) {
    // Saved at once, because the calls that choose the Windows error may change errno.
    int e = errno;
    SetLastError(e == ENOTDIR ? ERROR_DIRECTORY : e == ENOENT ? missing_error(host) : win_error_from_errno(e));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  std::u16string full = fileName ? full_windows_path(fileName, true) : std::u16string();
  // A null or empty name gives ERROR_INVALID_NAME; a name with text that yields no full path gives
  // ERROR_BAD_PATHNAME.
  if (full.empty()) {
    SetLastError(fileName && *fileName ? ERROR_BAD_PATHNAME : ERROR_INVALID_NAME);
    return 0;
  }
  return return_path(full, bufferLength, buffer, filePart);
}

// Builds a list of folders, then returns the first folder and name combination that exists on the
// host. The list comes from path if given, otherwise from the current folder followed by the
// host's PATH.
DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD bufferLength, LPWSTR buffer,
                  LPWSTR* filePart) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name = fileName;
  if (extension && !has_extension(name)) name += extension;
  std::vector<std::u16string> folders;
  bool hasFolder = name.find_first_of(u"\\/") != std::u16string::npos || (name.size() >= 2 && name[1] == u':');
  if (hasFolder) {
    // A name with a folder or drive of its own is tried only as it stands; the empty entry adds
    // nothing in front of it.
    folders.push_back(u"");
  } else if (path) {
    std::u16string list = path;
    size_t start = 0;
    // Empty pieces are skipped. For "a;b" start goes 0, 2, 4, and 4 is past the size of 3, which
    // ends the loop.
    while (start <= list.size()) {
      size_t end = list.find(u';', start);
      if (end == std::u16string::npos) end = list.size();
      if (end > start) folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  } else {
    folders.push_back(current_windows_directory());
    if (const char* p = std::getenv("PATH")) {
      std::string list = p;
      size_t start = 0;
      while (start <= list.size()) {
        // The host's PATH is separated by colons and holds host paths, so each piece is converted
        // before it joins the list.
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) folders.push_back(ovw_windows_path(list.substr(start, end - start)));
        start = end + 1;
      }
    }
  }
  for (const auto& folder : folders) {
    std::u16string candidate = folder;
    if (!candidate.empty() && candidate.back() != u'\\' && candidate.back() != u'/') candidate += u'\\';
    candidate += name;
    std::u16string full = full_windows_path(candidate);
    if (full.empty()) continue;
    std::string host = ovw_host_path(full);
    struct stat st;
    if (!host.empty() && stat(host.c_str(), &st) == 0) {
      // Report the name as it is on disk when it was matched without regard to case.
      std::u16string found = ovw_windows_path(host);
      return return_path(found.empty() ? full : found, bufferLength, buffer, filePart);
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

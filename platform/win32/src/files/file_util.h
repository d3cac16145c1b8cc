#pragma once
// Helpers shared by the file stand-ins.
#include "win32/files.h"

#include <string>
#include <sys/stat.h>

namespace ovw {

// 100-ns intervals since 1601 <-> host time.
FILETIME filetime_from_timespec(const struct timespec& ts);
struct timespec timespec_from_filetime(const FILETIME& ft);

// Creation (birth where the host records it, else last write), last access and last write time of
// a host file, as statx(dirfd, path, flags) sees it; false with errno set on failure.
bool host_file_times(int dirfd, const char* path, int flags, FILETIME& creation, FILETIME& access,
                     FILETIME& write);

// Attributes of a host file as the platform reports them.
DWORD attributes_from_stat(const struct stat& st);
bool is_read_only(const struct stat& st);

// ERROR_PATH_NOT_FOUND when the folder of hostPath is missing, else ERROR_FILE_NOT_FOUND.
DWORD missing_error(const std::string& hostPath);
// Sets the last error for a failed host call on hostPath.
void set_error_from_errno(int e, const std::string& hostPath);

// Copies s with its terminator into buf when it fits (returning its length), else returns the size
// needed including the terminator, as the platform's path calls do.
DWORD copy_out(const std::u16string& s, DWORD bufferLength, LPWSTR buffer);

// The host path for a Windows path; sets ERROR_PATH_NOT_FOUND and returns false when it has none.
bool host_path_for(LPCWSTR windowsPath, std::string& host);

// Writes all n bytes (retrying short writes); false with errno set on failure.
bool write_all(int fd, const char* p, size_t n);

// Copies one open file's bytes to another; false with errno set on failure.
bool copy_file_data(int from, int to);

}  // namespace ovw

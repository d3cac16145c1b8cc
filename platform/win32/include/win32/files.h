#pragma once
// Files, folders and wide stdio of the Win32 stand-in. Windows paths are mapped to host paths by
// paths.h; names are matched without regard to case when the exact host name does not exist, and
// new files take the case they are given. File and search handles live in the handle table:
// CloseHandle closes a file handle, FindClose a search handle.
#include "types.h"
#include "kernel.h"  // LARGE_INTEGER; CloseHandle closes file handles

#include <cstdarg>
#include <cstdio>

// ---- Access, sharing and creation ---------------------------------------------------------------
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
// A symbolic link of the host (to a file or a folder), reported with its target's other attributes.
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#ifndef OV_OVERLAPPED_DEFINED
#define OV_OVERLAPPED_DEFINED
// Files are synchronous here: an OVERLAPPED given to ReadFile/WriteFile only names the offset.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;
#endif

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// The narrow form: names in the ANSI code page (Windows-1252), a character it lacks as '?'.
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// ---- Files -----------------------------------------------------------------------------------------
// Share modes are recorded with the handle; another open of the same file is not refused by them.
// Writing to a file whose READONLY attribute is set is refused (ERROR_ACCESS_DENIED) as on the
// platform, whatever the host's user may do. CREATE_ALWAYS and OPEN_ALWAYS on an existing file
// succeed with last error ERROR_ALREADY_EXISTS (0 when they created it); CREATE_NEW on an existing
// file fails with ERROR_FILE_EXISTS. A handle opened with FILE_FLAG_DELETE_ON_CLOSE deletes its file
// when it is closed.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES sa,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// The host keeps no settable creation time: SetFileTime ignores it, GetFileTime reports the birth
// time where the host file system records one, else the last write time.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

BOOL DeleteFileW(LPCWSTR fileName);
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES sa);
BOOL RemoveDirectoryW(LPCWSTR pathName);

// DIRECTORY for folders, READONLY when the owner may not write, REPARSE_POINT for a symbolic link,
// NORMAL when none applies.
DWORD GetFileAttributesW(LPCWSTR fileName);
// Only READONLY changes anything on the host (the write bits); the other attributes are accepted.
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes);
BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info);

// Wildcards as on the platform, without regard to case: '*' any run, '?' one character (or none
// before a dot or at the end of the name); "*.*" also matches names without a dot, and a pattern
// ending in '.' matches names without an extension. A folder's listing includes "." and ".." (a
// drive's root has neither); entries come in name order without regard to case.
// A symbolic link is listed with what it points to, marked FILE_ATTRIBUTE_REPARSE_POINT.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
// The same searches with names in the ANSI code page.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE find);

// ---- Folders and names ----------------------------------------------------------------------------
// The temporary folder is "Temp" under the data home's orvista folder (created when missing), as a
// drive path when it lies in a drive folder; it ends with a backslash.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
#ifndef OV_ULARGE_INTEGER_DEFINED
#define OV_ULARGE_INTEGER_DEFINED
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
};
#endif
using PULARGE_INTEGER = ULARGE_INTEGER*;
// The space of the file system that holds the folder: what the caller may still use, the whole
// size and what is free in all; each out value may be null. FALSE when the folder does not exist.
BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);
// "<path>\<first three of prefix><hex number>.tmp"; with unique 0 a free number is found and the file
// created empty; otherwise the name is only formed.
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName);
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR pathName);
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);
// Looks for fileName (+ extension when it has none) in path, or, when path is null, in the current
// directory and then the folders of the host's PATH.
DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD bufferLength, LPWSTR buffer,
                  LPWSTR* filePart);

// ---- Wide stdio -----------------------------------------------------------------------------------
// _wfopen(path, mode): mode is r, w or a, optionally '+', then at most one of 'b' and 't', then
// optionally ", ccs=UNICODE", ", ccs=UTF-16LE" or ", ccs=UTF-8" (not together with 'b'). The stream
// is a FILE* for the C library's calls and for the u16* calls below. What each mode stores:
//  - 'b' (binary): bytes pass unchanged. A wide character is one UTF-16 code unit, two bytes little
//    endian; nothing is added at the start of the file.
//  - 't' or no letter (text): '\n' is written as CR LF, and CR LF is read as '\n', for the narrow
//    and the wide calls alike. A wide character is one byte of the ANSI code page (Windows-1252);
//    a character it lacks is written as '?'.
//  - ccs=UNICODE / ccs=UTF-16LE: text with UTF-16 little-endian units ('\n' as the units CR LF).
//  - ccs=UTF-8: text in UTF-8 ('\n' as CR LF).
//   With ccs, a new or empty file opened with w or a gets a byte-order mark (FF FE, or EF BB BF for
//   UTF-8). In a file that has content (any mode but w), a mark at its start decides over the ccs
//   given and is skipped; without a mark the ccs given applies. In UTF-8, a character beyond the
//   basic plane is read and written as its two surrogate units.
//   A text stream's positions (ftell, fseek) are byte offsets in the file; they are exact at its
//   start and end and wherever no line end is waiting in the stream's buffer.
// Streams the C library opened itself are treated as binary by the u16* calls.
// On failure: null, with errno set (EINVAL for a bad mode or path, else the host's error).
FILE* _wfopen(LPCWSTR path, LPCWSTR mode);

using WINT = uint16_t;                 // the platform's wint_t: one UTF-16 unit
#define U16EOF ((WINT)0xFFFF)          // the platform's WEOF

WINT u16fgetc(FILE* stream);
WINT u16fputc(WCHAR c, FILE* stream);
WINT u16ungetc(WINT c, FILE* stream);
// Reads up to n-1 units, through the first '\n' (kept); null at end of file when nothing was read.
WCHAR* u16fgets(WCHAR* buffer, int n, FILE* stream);
int u16fputs(const WCHAR* s, FILE* stream);  // 0, or -1 on error
// Formats as u16format of text.h; returns the units written, or -1 on error.
int u16fprintf(FILE* stream, const WCHAR* format, ...);
int u16vfprintf(FILE* stream, const WCHAR* format, va_list args);

int _wremove(LPCWSTR path);                    // 0, or -1 with errno
int _wrename(LPCWSTR oldPath, LPCWSTR newPath); // 0, or -1 with errno; an existing target is refused
// mode 0 existence, 2 write, 4 read, 6 both; 0 when allowed, else -1 with errno.
int _waccess(LPCWSTR path, int mode);
int _access(const char* path, int mode);  // the path in the ANSI code page
// True when the path names an existing file or folder.
bool ovw_file_exists(LPCWSTR path);

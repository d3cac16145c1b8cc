#pragma once
// The core's system-call wrappers. All text inside the core is UTF-16; on the NT family a wrapper
// calls the wide Win32 function, on Windows 9x it converts its texts to the ANSI code page in fixed
// buffers, calls the narrow function and converts returned texts back. Hosts use them as well.
#include <windows.h>

#include "ov3/api.h"

// OS kinds: the top two bits of the platform version word.
#define OV_OS_NT 0
#define OV_OS_WIN32S 2
#define OV_OS_WIN9X 3

// Sets the OS kind from the version word and returns it; start-up calls it first.
OV3_API int ov_init_os(void);
OV3_API int ov_get_os_version(void);

// UTF-16 to the ANSI code page, terminated and cut to the buffer; returns the bytes written with
// the terminator, 0 on failure.
OV3_API int ov_wcstombs(const WCHAR* text, char* buffer, int buffer_bytes);
// ANSI code page to UTF-16; the size is in bytes. Returns the characters written with the terminator.
OV3_API int ov_mbstowcs(const char* text, WCHAR* buffer, int buffer_bytes);

OV3_API HANDLE ov_CreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE template_file);
OV3_API DWORD ov_GetFileAttributes(LPCWSTR name);
OV3_API HANDLE ov_FindFirstFile(LPCWSTR pattern, WIN32_FIND_DATAW* find);
OV3_API BOOL ov_FindNextFile(HANDLE search, WIN32_FIND_DATAW* find);

OV3_API LONG ov_RegOpenKeyEx(HKEY key, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY result);
OV3_API LONG ov_RegCreateKeyEx(HKEY key, LPCWSTR subkey, DWORD reserved, LPWSTR key_class, DWORD options,
                               REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                               LPDWORD disposition);
// String values only: data is a UTF-16 text and size its byte count.
OV3_API LONG ov_RegSetValueEx(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size);
OV3_API LONG ov_RegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD size);

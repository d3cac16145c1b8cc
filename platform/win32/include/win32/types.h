/*
 * Maps the Win32 type vocabulary onto fixed-width C++ types, so structures and message parameters
 * keep the same widths on a 64-bit host whose own long differs. Calling-convention words expand to
 * nothing, and wide text is char16_t, so literals need the u prefix rather than L. Handles become
 * pointers to tag structs, while the macros pack and unpack the small values that travel inside
 * WPARAM, LPARAM and COLORREF. It holds no state and calls nothing.
 */
#pragma once
// Basic types of the Win32 stand-in, with the platform's widths: DWORD, UINT, LONG, BOOL and int are
// 32 bits (LONG is never Linux long); pointer-sized values and handles are 64 bits here.
#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#ifndef APIENTRY  // OpenGL's headers may have defined it first, as the same empty word
#define APIENTRY
#endif
#define WINAPIV
#define __stdcall
#define __cdecl
#define CONST const

#ifndef TRUE
// BOOL is a plain 32-bit integer, so a nonzero answer other than 1 is still true; test against
// FALSE or zero, not for equality with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using TCHAR = WCHAR;
using FLOAT = float;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD64 = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using SSIZE_T = intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = int32_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LCID = DWORD;
using LANGID = WORD;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;
using PBOOL = BOOL*;
using LPINT = int*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPTSTR = LPWSTR;
using LPCTSTR = LPCWSTR;

// Handles are opaque values looked up in the stand-in's tables, never raw pointers: a stale handle is
// detected, never dereferenced. Each kind is a distinct pointer type so that overloads and mistakes
// show at compile time as they do on the platform.
using HANDLE = void*;
// For HWND this declares struct HWND__ and makes HWND a pointer to it. Passing an HWND where an
// HMENU is expected then fails to compile, yet either converts implicitly to the void* HANDLE; the
// way back needs a cast.
#define OV_DECLARE_HANDLE(name) struct name##__ { int unused; }; using name = name##__*
OV_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
OV_DECLARE_HANDLE(HKEY);
OV_DECLARE_HANDLE(HWND);
OV_DECLARE_HANDLE(HDC);
OV_DECLARE_HANDLE(HGLRC);
OV_DECLARE_HANDLE(HMENU);
OV_DECLARE_HANDLE(HICON);
OV_DECLARE_HANDLE(HBITMAP);
OV_DECLARE_HANDLE(HBRUSH);
OV_DECLARE_HANDLE(HPEN);
OV_DECLARE_HANDLE(HFONT);
OV_DECLARE_HANDLE(HPALETTE);
OV_DECLARE_HANDLE(HRGN);
OV_DECLARE_HANDLE(HRSRC);
OV_DECLARE_HANDLE(HIMAGELIST);
OV_DECLARE_HANDLE(HTREEITEM);
OV_DECLARE_HANDLE(HHOOK);
OV_DECLARE_HANDLE(HACCEL);
OV_DECLARE_HANDLE(HMONITOR);
using HCURSOR = HICON;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using PHKEY = HKEY*;
using LPHANDLE = HANDLE*;
#undef OV_DECLARE_HANDLE

// All bits set, so not null: a null check alone does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
// The high half is widened to DWORD before the shift, which keeps bit 31 out of signed arithmetic.
// The result is signed: MAKELONG(0, 0x8000) is negative.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
// Takes bits 16 to 31 even of a 64-bit value: 0x12345678 gives 0x1234. The result is unsigned, so
// a packed -1 reads as 65535 until cast to short.
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// Carries a 16-bit id in the pointer value itself, so the result must not be dereferenced; test
// with IS_INTRESOURCE first.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
// Null passes this test too, as id 0.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// Red sits in the lowest byte: RGB(1, 2, 3) is 0x030201. Each component is cut to 8 bits, so 256
// becomes 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using PRECT = RECT*;

// Two 32-bit halves need only 4-byte alignment, so join them by widening and shifting the high
// half rather than by casting the pointer to a 64-bit one.
struct FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; };
// The weekday stands between month and day, which matters for positional initialisation.
struct SYSTEMTIME { WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds; };
using LPFILETIME = FILETIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

struct SECURITY_ATTRIBUTES { DWORD nLength; LPVOID lpSecurityDescriptor; BOOL bInheritHandle; };
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define S_OK ((HRESULT)0)
// Positive, so SUCCEEDED accepts it; comparing with S_OK does not.
#define S_FALSE ((HRESULT)1)
// The cast to signed 32 bits makes the set top bit a negative number, which is what FAILED tests.
#define E_FAIL ((HRESULT)0x80004005)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_POINTER ((HRESULT)0x80004003)
#define E_HANDLE ((HRESULT)0x80070006)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

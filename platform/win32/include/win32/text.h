#pragma once
// UTF-16 text of the stand-in. The system's "wide" text is WCHAR (char16_t); Linux's 32-bit wchar_t
// and the C library's wcs* family are never used for it. Two families live here:
//  - the platform's own calls (lstrlenW, wsprintfW, CharUpperW, MultiByteToWideChar ...);
//  - the run-time library's wide string calls under u16* names (u16len for wcslen, u16icmp for
//    _wcsicmp, u16snprintf for _snwprintf ...), with the platform's meaning.
// Formatting follows the platform: in a wide format %s and %c take wide arguments and %S and %C
// narrow (ANSI) ones; %hs/%hc are always narrow and %ls/%lc/%ws always wide; %I64d, %lld, %Iu, %zu
// take 64-bit integers.
#include "types.h"

#include <cstdarg>
#include <string>
#include <string_view>

// ---- Code pages ---------------------------------------------------------------------------------
#define CP_ACP 0        // the process code page: Windows-1252 here
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_1252 1252
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

UINT GetACP();
// Return the count of units written (or needed, when the destination size is 0), 0 on failure with
// GetLastError set. A source length of -1 includes the terminating zero.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

// Convenience conversions used throughout the stand-ins and the system (no length limits).
std::string utf16_to_utf8(std::u16string_view s);
std::u16string utf8_to_utf16(std::string_view s);
std::string utf16_to_ansi(std::u16string_view s);  // Windows-1252, '?' for what it lacks
std::u16string ansi_to_utf16(std::string_view s);
inline std::string utf16_to_utf8(const WCHAR* s) { return s ? utf16_to_utf8(std::u16string_view(s)) : std::string(); }
inline std::u16string utf8_to_utf16(const char* s) { return s ? utf8_to_utf16(std::string_view(s)) : std::u16string(); }

// ---- Platform string calls ----------------------------------------------------------------------
int lstrlenW(LPCWSTR s);                              // 0 for null
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxLen); // copies at most maxLen-1 units, always ends with 0
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrlenA(LPCSTR s);
LPSTR lstrcpyA(LPSTR dst, LPCSTR src);
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int maxLen);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
LPWSTR CharUpperW(LPWSTR s);  // a pointer below 0x10000 is one character, converted and returned
LPWSTR CharLowerW(LPWSTR s);
DWORD CharUpperBuffW(LPWSTR s, DWORD len);
DWORD CharLowerBuffW(LPWSTR s, DWORD len);
BOOL IsCharAlphaW(WCHAR c);
BOOL IsCharAlphaNumericW(WCHAR c);
BOOL IsCharUpperW(WCHAR c);
BOOL IsCharLowerW(WCHAR c);
int wsprintfW(LPWSTR buf, LPCWSTR fmt, ...);           // at most 1024 units, as the platform's
int wvsprintfW(LPWSTR buf, LPCWSTR fmt, va_list args);
int wsprintfA(LPSTR buf, LPCSTR fmt, ...);
int wvsprintfA(LPSTR buf, LPCSTR fmt, va_list args);

// ---- Run-time library wide strings --------------------------------------------------------------
size_t u16len(const WCHAR* s);
size_t u16nlen(const WCHAR* s, size_t max);
WCHAR* u16cpy(WCHAR* dst, const WCHAR* src);
WCHAR* u16ncpy(WCHAR* dst, const WCHAR* src, size_t n);  // pads with zeros, no terminator when full
// Bounded copy and append that always terminate (truncating); return 0, or a nonzero error when the
// text did not fit or an argument was null.
int u16cpy_s(WCHAR* dst, size_t cap, const WCHAR* src);
int u16cat_s(WCHAR* dst, size_t cap, const WCHAR* src);
WCHAR* u16cat(WCHAR* dst, const WCHAR* src);
WCHAR* u16ncat(WCHAR* dst, const WCHAR* src, size_t n);
int u16cmp(const WCHAR* a, const WCHAR* b);
int u16ncmp(const WCHAR* a, const WCHAR* b, size_t n);
int u16icmp(const WCHAR* a, const WCHAR* b);             // _wcsicmp: folds to lower case
int u16nicmp(const WCHAR* a, const WCHAR* b, size_t n);
const WCHAR* u16chr(const WCHAR* s, WCHAR c);
const WCHAR* u16rchr(const WCHAR* s, WCHAR c);
const WCHAR* u16str(const WCHAR* s, const WCHAR* sub);
const WCHAR* u16istr(const WCHAR* s, const WCHAR* sub);   // case-insensitive search
size_t u16spn(const WCHAR* s, const WCHAR* set);
size_t u16cspn(const WCHAR* s, const WCHAR* set);
const WCHAR* u16pbrk(const WCHAR* s, const WCHAR* set);
WCHAR* u16tok(WCHAR* s, const WCHAR* delims, WCHAR** context);
WCHAR* u16dup(const WCHAR* s);                            // malloc'd; free with free()
WCHAR* u16upr(WCHAR* s);
WCHAR* u16lwr(WCHAR* s);
WCHAR u16toupper(WCHAR c);
WCHAR u16tolower(WCHAR c);
bool u16isspace(WCHAR c);
bool u16isdigit(WCHAR c);
bool u16isalpha(WCHAR c);
bool u16isalnum(WCHAR c);
bool u16isxdigit(WCHAR c);
// Number parsing as wcstol/wcstoul/wcstod/_wtoi/_wtof: leading white space, sign, base prefixes for
// base 0, end pointer after the last character used (the start when nothing was read).
long long u16toll(const WCHAR* s, WCHAR** end, int base);
unsigned long long u16toull(const WCHAR* s, WCHAR** end, int base);
LONG u16tol(const WCHAR* s, WCHAR** end, int base);
DWORD u16toul(const WCHAR* s, WCHAR** end, int base);
double u16tod(const WCHAR* s, WCHAR** end);
int u16toi(const WCHAR* s);
double u16tof(const WCHAR* s);
// Number to text as _itow/_ltow/_ultow (radix 2..36, lower-case digits).
WCHAR* u16itoa(int value, WCHAR* buf, int radix);
WCHAR* u16ltoa(LONG value, WCHAR* buf, int radix);
WCHAR* u16ultoa(DWORD value, WCHAR* buf, int radix);

// printf-style formatting into UTF-16 (the platform's _snwprintf / _vsnwprintf / swprintf_s family).
// u16snprintf writes at most cap units including the terminator and returns the length written, or
// -1 when the text was cut (the buffer then holds the cut text, terminated, as long as cap > 0).
int u16snprintf(WCHAR* buf, size_t cap, const WCHAR* fmt, ...);
int u16vsnprintf(WCHAR* buf, size_t cap, const WCHAR* fmt, va_list args);
std::u16string u16format(const WCHAR* fmt, ...);
std::u16string u16vformat(const WCHAR* fmt, va_list args);
// Scanning as swscanf for the conversions %d %i %u %x %ld %f %lf %g %s %c %[...] %n and widths.
int u16sscanf(const WCHAR* s, const WCHAR* fmt, ...);
int u16vsscanf(const WCHAR* s, const WCHAR* fmt, va_list args);

// ---- Locale comparison ------------------------------------------------------------------------
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define NORM_IGNORECASE 0x00000001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
// Compares in the order of lstrcmpW (lstrcmpiW with NORM_IGNORECASE); a count of -1 means up to the
// terminator. Returns CSTR_*, or 0 with the last error set for a missing string or unknown flags.
int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int countA, LPCWSTR b, int countB);

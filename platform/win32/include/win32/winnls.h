#pragma once
// Dates and times as the user's locale writes them. The one locale here is English (United
// States): short date "M/d/yyyy", long date "dddd, MMMM d, yyyy", time "h:mm:ss tt". A picture
// given by the caller takes the platform's elements (d dd ddd dddd M MM MMM MMMM y yy yyyy g; h hh
// H HH m mm s ss t tt) and quoted text.
#include "kernel.h"
#include "text.h"

#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define DATE_SHORTDATE 0x00000001u
#define DATE_LONGDATE 0x00000002u
#define TIME_NOMINUTESORSECONDS 0x00000001u
#define TIME_NOSECONDS 0x00000002u
#define TIME_NOTIMEMARKER 0x00000004u
#define TIME_FORCE24HOURFORMAT 0x00000008u

// Characters written, terminator included (the size needed when size is 0); 0 with
// ERROR_INSUFFICIENT_BUFFER when it does not fit, ERROR_INVALID_PARAMETER for an invalid date or
// time. A null date or time is the current local one.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int size);
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int size);

// The locale's own texts. LOCALE_SNATIVELANGNAME is the language's name in that language, known
// for the languages the product ships texts for: 1033 "English" and 1031 "Deutsch".
#define LOCALE_SNATIVELANGNAME 0x00000004u
using LCTYPE = DWORD;
// Characters written, terminator included (the size needed when size is 0); 0 with
// ERROR_INVALID_PARAMETER for a locale or item it does not know, ERROR_INSUFFICIENT_BUFFER when
// the text does not fit.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int size);

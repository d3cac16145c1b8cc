#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// Readers of stored texts, never reading past the text's end.
// "%m/%d/%Y %H:%M:%S" by fixed positions as local time; false for a text shorter than 19
// characters, a field that is not all digits or out of range (month 1-12, day 1-31, hour up to
// 23, minute and second up to 59, year from 1900) or a time the calendar cannot hold.
bool ParseLoaderTime(const WCHAR* text, int64_t& time);
// The decimal number of the first four characters of a release text ("18.0s" gives 18.0); 0 when
// they hold none.
double ReleaseValue(const WCHAR* text);
// The first n characters of a text (all of a shorter one).
std::u16string FirstChars(const WCHAR* text, size_t n);

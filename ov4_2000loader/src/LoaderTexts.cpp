// Readers of the texts the loader takes from the registry and the host: stored times and the
// release text. None reads past the end of its text.
#include "LoaderTexts.h"

#include <win32/text.h>

#include <ctime>

std::u16string FirstChars(const WCHAR* text, size_t n) {
  std::u16string out;
  for (size_t i = 0; text && i < n && text[i]; ++i) out += text[i];
  return out;
}

bool ParseLoaderTime(const WCHAR* text, int64_t& out) {
  if (!text) return false;
  size_t length = 0;
  while (length < 19 && text[length]) ++length;
  if (length < 19) return false;
  auto field = [&](size_t at, size_t n, int& value) {
    value = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < u'0' || text[i] > u'9') return false;
      value = value * 10 + (text[i] - u'0');
    }
    return true;
  };
  int month, day, year, hour, minute, second;
  if (!field(0, 2, month) || !field(3, 2, day) || !field(6, 4, year) || !field(11, 2, hour) ||
      !field(14, 2, minute) || !field(17, 2, second))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || year < 1900)
    return false;
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;  // daylight saving as the system decides it
  const time_t converted = mktime(&t);
  if (converted == time_t(-1)) return false;
  out = int64_t(converted);
  return true;
}

double ReleaseValue(const WCHAR* text) {
  const std::u16string first = FirstChars(text, 4);
  return u16tod(first.c_str(), nullptr);
}

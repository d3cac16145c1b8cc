// CNKTTimeStamp: seconds since 1970 with a local-time text form.
#include "nkt/values.h"

#include <cstdlib>
#include <ctime>

CNKTTimeStamp::CNKTTimeStamp(const CNKTString& text) : m_time(0) { SetFromText(text); }

bool CNKTTimeStamp::IsValidText(const CNKTString& text) {
  const char* a = text.Ansi();
  if (text.GetLength() != 19 || std::char_traits<char>::length(a) != 19) return false;
  if (a[4] != '.' || a[7] != '.' || a[10] != '_' || a[13] != ':' || a[16] != ':') return false;
  const int year = std::atoi(a), month = std::atoi(a + 5), day = std::atoi(a + 8);
  const int hour = std::atoi(a + 11), minute = std::atoi(a + 14), second = std::atoi(a + 17);
  return year >= 1900 && year <= 2500 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

void CNKTTimeStamp::SetFromText(const CNKTString& text) {
  if (!IsValidText(text)) {
    m_time = 0;
    return;
  }
  const WCHAR* w = text.Wide();
  std::tm tm{};
  tm.tm_year = u16toi(w) - 1900;
  tm.tm_mon = u16toi(w + 5) - 1;
  tm.tm_mday = u16toi(w + 8);
  tm.tm_hour = u16toi(w + 11);
  tm.tm_min = u16toi(w + 14);
  tm.tm_sec = u16toi(w + 17);
  tm.tm_isdst = -1;  // the system decides whether daylight saving applies
  // The system carries a day beyond the month's end into the next month. Years before 1970 give
  // negative times, which the 64-bit clock holds.
  m_time = int64_t(std::mktime(&tm));
}

CNKTString CNKTTimeStamp::AsString() const {
  const std::time_t t = std::time_t(m_time);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return CNKTString();
  return NKTFormatPlain(u"%04u.%02u.%02u_%02u:%02u:%02u", unsigned(tm.tm_year + 1900), unsigned(tm.tm_mon + 1),
                        unsigned(tm.tm_mday), unsigned(tm.tm_hour), unsigned(tm.tm_min), unsigned(tm.tm_sec));
}

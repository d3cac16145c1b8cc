// Dates and times in the user's locale.
#include "win32/winnls.h"

#include "win32/errors.h"

#include <string>

namespace {

const char16_t* const kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
const char16_t* const kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                   u"July",    u"August",   u"September", u"October", u"November", u"December"};

std::u16string number(int v, int width) {
  std::u16string s;
  // The empty test makes 0 come out as "0" instead of nothing. Width only pads: 5 at width 2 gives
  // "05", while longer numbers stay whole.
  for (; v > 0 || s.empty(); v /= 10) s.insert(s.begin(), char16_t(u'0' + v % 10));
  while (int(s.size()) < width) s.insert(s.begin(), u'0');
  return s;
}

// Runs of one picture letter; quoted text as it stands ('' is a quote).
template <class F>
std::u16string expand(const std::u16string& picture, F element) {
  std::u16string out;
  for (size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      size_t j = i + 1;
      for (; j < picture.size(); ++j) {
        if (picture[j] != u'\'') {
          out += picture[j];
        } else if (j + 1 < picture.size() && picture[j + 1] == u'\'') {
          out += u'\'';
          ++j;
        } else {
          break;
        }
      }
      // Steps past the closing quote. Without one, the rest of the picture was taken as text and i
      // ends beyond the size, which stops the loop.
      i = j + 1;
      continue;
    }
    size_t j = i;
    while (j < picture.size() && picture[j] == c) ++j;
    // The callback gets the letter and its run length, so dddd arrives as d with 4. When it
    // returns false the run is copied unchanged, which is how separators such as / and : get
    // through.
    if (!element(c, int(j - i), out)) out.append(picture, i, j - i);
    i = j;
  }
  return out;
}

// Lengths include the terminator. Size 0 is a query and is answered before out is looked at, so
// out may be null then. A short buffer is left unwritten.
int deliver(const std::u16string& text, LPWSTR out, int size) {
  const int need = int(text.size()) + 1;
  if (size == 0) return need;
  if (!out || size < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(out, text.size());
  out[text.size()] = 0;
  return need;
}

int day_of_week(int y, int m, int d) {  // Sakamoto's method, 0 = Sunday
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day is added only from March on.
  // For 29 February 2024: 2023 + 505 - 20 + 5 + 3 + 29 = 2545, and 2545 % 7 = 4, Thursday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

bool valid_date(const SYSTEMTIME& st) {
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1) return false;
  const bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
  // The table allows 29 days in February, and the second test takes that day back outside leap
  // years: 1900 fails, 2000 passes.
  return st.wDay <= days[st.wMonth - 1] && !(st.wMonth == 2 && st.wDay == 29 && !leap);
}

}  // namespace

int GetDateFormatW(LCID, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int size) {
  SYSTEMTIME st{};
  if (date) st = *date;
  else GetLocalTime(&st);
  // Has to come before the weekday and month lookups, which use the month as an array index. An
  // explicit format cannot be combined with the short or long date flag.
  if (!valid_date(st) || size < 0 || (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string picture = format ? format : (flags & DATE_LONGDATE) ? u"dddd, MMMM d, yyyy" : u"M/d/yyyy";
  // The weekday is worked out from the date; the caller's wDayOfWeek is not read.
  const int dow = day_of_week(st.wYear, st.wMonth, st.wDay);
  const std::u16string text = expand(picture, [&](char16_t c, int n, std::u16string& o) {
    switch (c) {
      case u'd':
        o += n == 1 ? number(st.wDay, 1) : n == 2 ? number(st.wDay, 2)
             : n == 3 ? std::u16string(kDays[dow]).substr(0, 3) : std::u16string(kDays[dow]);
        return true;
      case u'M':
        o += n == 1 ? number(st.wMonth, 1) : n == 2 ? number(st.wMonth, 2)
             : n == 3 ? std::u16string(kMonths[st.wMonth - 1]).substr(0, 3) : std::u16string(kMonths[st.wMonth - 1]);
        return true;
      case u'y':
        // For 2005, y gives "5", yy gives "05" and longer runs give "2005".
        o += n == 1 ? number(st.wYear % 100, 1) : n == 2 ? number(st.wYear % 100, 2) : number(st.wYear, 1);
        return true;
      case u'g':
        o += u"A.D.";
        return true;
      default:
        return false;
    }
  });
  return deliver(text, out, size);
}

int GetTimeFormatW(LCID, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int size) {
  SYSTEMTIME st{};
  if (time) st = *time;
  else GetLocalTime(&st);
  if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string picture = format ? format : u"h:mm:ss tt";
  // The flags shape only the default picture; a caller's format is used as it stands.
  if (!format) {
    if (flags & TIME_FORCE24HOURFORMAT) picture = u"H:mm:ss";
    // Keeps the hour letter and whatever starts at index 7: " tt" in the 12-hour picture, nothing
    // in H:mm:ss. The seconds case searches from index 2 to skip the first colon and cut ":ss".
    if (flags & TIME_NOMINUTESORSECONDS) picture = picture.substr(0, 1) + picture.substr(picture.find(u':') + 6);
    else if (flags & TIME_NOSECONDS) picture.erase(picture.find(u':', 2), 3);
    if (flags & TIME_NOTIMEMARKER) {
      const size_t t = picture.find(u" tt");
      if (t != std::u16string::npos) picture.erase(t, 3);
    }
  }
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  const int h12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
  const std::u16string text = expand(picture, [&](char16_t c, int n, std::u16string& o) {
    switch (c) {
      case u'h': o += number(h12, n >= 2 ? 2 : 1); return true;
      case u'H': o += number(st.wHour, n >= 2 ? 2 : 1); return true;
      case u'm': o += number(st.wMinute, n >= 2 ? 2 : 1); return true;
      case u's': o += number(st.wSecond, n >= 2 ? 2 : 1); return true;
      case u't': o += n >= 2 ? (st.wHour < 12 ? u"AM" : u"PM") : (st.wHour < 12 ? u"A" : u"P"); return true;
      default: return false;
    }
  });
  return deliver(text, out, size);
}

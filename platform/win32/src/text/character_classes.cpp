// Case mapping and character classes of UTF-16 units, for the platform's Char*/IsChar* calls and
// the run-time's wide ctype calls. Surrogates and characters outside the tables have no case.
#include "text_internal.h"

#include <algorithm>
#include <cstdint>

namespace {

// Maps and classifies single UTF-16 units by binary search in sorted tables of case runs and
// character ranges, with ASCII case settled by arithmetic before the tables are consulted. The
// Char* calls and the in-place string loops share u16toupper and u16tolower, and the
// IsCharUpperW/IsCharLowerW tests ask the same two functions whether a unit changes. One unit is
// replaced by one unit, so text keeps its length, and a surrogate pair is handled as two separate
// units.
struct CaseRun {
  uint16_t first;
  uint16_t last;
  int32_t delta;
  uint8_t stride;
};
struct CharRange {
  uint16_t first;
  uint16_t last;
};

#include "unicode_tables.inc"

template <size_t N>
char16_t map_case(const CaseRun (&runs)[N], char16_t c) {
  // Runs are sorted and disjoint: the candidate is the last run starting at or before c.
  auto it = std::upper_bound(std::begin(runs), std::end(runs), c,
                             [](char16_t v, const CaseRun& r) { return v < r.first; });
  if (it == std::begin(runs)) return c;
  const CaseRun& r = *(it - 1);
  // The stride lets one run hold alternating pairs: with first 0x100, last 0x12E, delta 1 and
  // stride 2, 0x102 becomes 0x103, while 0x103 lies 3 past the start, fails the remainder test and
  // stays.
  if (c > r.last || (c - r.first) % r.stride != 0) return c;
  return static_cast<char16_t>(c + r.delta);
}

template <size_t N>
bool in_ranges(const CharRange (&ranges)[N], char16_t c) {
  // The ranges must be sorted and disjoint too, because only the last one starting at or before c
  // is tested.
  auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                             [](char16_t v, const CharRange& r) { return v < r.first; });
  return it != std::begin(ranges) && c <= (it - 1)->last;
}

// A pointer value below 0x10000 passed to CharUpperW/CharLowerW is a character, not a string.
bool is_char_in_pointer(const WCHAR* s) { return reinterpret_cast<uintptr_t>(s) < 0x10000; }

}  // namespace

WCHAR u16toupper(WCHAR c) { return c < 0x80 ? (c >= u'a' && c <= u'z' ? c - 32 : c) : map_case(kToUpper, c); }
WCHAR u16tolower(WCHAR c) { return c < 0x80 ? (c >= u'A' && c <= u'Z' ? c + 32 : c) : map_case(kToLower, c); }

bool u16isspace(WCHAR c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}
bool u16isdigit(WCHAR c) { return in_ranges(kDigit, c); }
bool u16isalpha(WCHAR c) { return in_ranges(kAlpha, c); }
bool u16isalnum(WCHAR c) { return u16isalpha(c) || u16isdigit(c); }
bool u16isxdigit(WCHAR c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

BOOL IsCharAlphaW(WCHAR c) { return u16isalpha(c); }
BOOL IsCharAlphaNumericW(WCHAR c) { return u16isalnum(c); }
BOOL IsCharUpperW(WCHAR c) { return u16tolower(c) != c || in_ranges(kUpperUncased, c); }
BOOL IsCharLowerW(WCHAR c) { return u16toupper(c) != c || in_ranges(kLowerUncased, c); }

// len counts units, so a zero inside the buffer does not end the loop as it does in u16upr.
DWORD CharUpperBuffW(LPWSTR s, DWORD len) {
  if (!s) return 0;
  for (DWORD i = 0; i < len; ++i) s[i] = u16toupper(s[i]);
  return len;
}
DWORD CharLowerBuffW(LPWSTR s, DWORD len) {
  if (!s) return 0;
  for (DWORD i = 0; i < len; ++i) s[i] = u16tolower(s[i]);
  return len;
}

LPWSTR CharUpperW(LPWSTR s) {
  // Null takes this branch as well: unit 0 maps to itself, so null comes back. A pointer value of
  // 0x61 returns 0x41.
  if (is_char_in_pointer(s)) {
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(u16toupper(static_cast<WCHAR>(reinterpret_cast<uintptr_t>(s)))));
  }
  return u16upr(s);
}
LPWSTR CharLowerW(LPWSTR s) {
  if (is_char_in_pointer(s)) {
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(u16tolower(static_cast<WCHAR>(reinterpret_cast<uintptr_t>(s)))));
  }
  return u16lwr(s);
}

WCHAR* u16upr(WCHAR* s) {
  if (s) for (WCHAR* p = s; *p; ++p) *p = u16toupper(*p);
  return s;
}
WCHAR* u16lwr(WCHAR* s) {
  if (s) for (WCHAR* p = s; *p; ++p) *p = u16tolower(*p);
  return s;
}

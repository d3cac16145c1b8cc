// The platform's lstr* calls and the run-time's wide string calls on UTF-16 units.
#include "text_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Provides length, copy, append, compare, search, split and duplicate operations on
// zero-terminated UTF-16 strings, with a few narrow counterparts. The platform calls test their
// pointers for null and then hand over to the helpers or to the run-time group, whose plain
// functions expect valid strings. Narrow comparisons convert both sides to UTF-16 and use the wide
// ones, so one place decides the order. No state is kept between calls: the tokenizer remembers
// its place in a pointer the caller owns.
int sign_of(int v) { return (v > 0) - (v < 0); }

// Case-insensitive order folds to lower case, as the run-time's _wcsicmp does.
int fold_compare(const WCHAR* a, const WCHAR* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int ca = u16tolower(a[i]), cb = u16tolower(b[i]);
    if (ca != cb) return ca - cb;
    // Both units are equal here, so a zero ends both strings; this is what lets callers pass
    // SIZE_MAX for "no limit".
    if (!ca) break;
  }
  return 0;
}

// The platform's lstrcmp/lstrcmpi take a null pointer as less than any string.
bool null_order(const void* a, const void* b, int& result) {
  // Returns true when a null pointer has settled the order; result is written only then, so
  // callers must not read it after false.
  if (a && b) return false;
  result = a == b ? 0 : (a ? 1 : -1);
  return true;
}

// The platform compares by words, not by code units: case first counts only to break a tie (a lower
// case letter before its capital), so "apple" < "Banana" < "banana" < "cherry".
int word_compare(const WCHAR* a, const WCHAR* b) {
  if (int folded = fold_compare(a, b, SIZE_MAX)) return sign_of(folded);
  // Testing only a for its end is enough: the folded comparison found no difference, so both
  // strings end at the same place.
  for (; *a; ++a, ++b) {
    if (*a != *b) return IsCharLowerW(*a) ? -1 : (IsCharLowerW(*b) ? 1 : sign_of(*a - *b));
  }
  return 0;
}

// lstrcpyn: at most maxLen - 1 units and always the terminator.
template <class Ch>
Ch* copy_bounded(Ch* dst, const Ch* src, int maxLen) {
  if (!dst || !src) return nullptr;
  // With no room even for a terminator, dst is returned untouched. Otherwise a maxLen of 4 turns
  // "abcdef" into "abc" and a terminator.
  if (maxLen <= 0) return dst;
  int i = 0;
  for (; i < maxLen - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

}  // namespace

// ---- Platform string calls ----------------------------------------------------------------------

int lstrlenW(LPCWSTR s) { return s ? static_cast<int>(u16len(s)) : 0; }
int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) { return dst && src ? u16cpy(dst, src) : nullptr; }
LPSTR lstrcpyA(LPSTR dst, LPCSTR src) { return dst && src ? std::strcpy(dst, src) : nullptr; }

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxLen) { return copy_bounded(dst, src, maxLen); }
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int maxLen) { return copy_bounded(dst, src, maxLen); }

LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) { return dst && src ? u16cat(dst, src) : nullptr; }

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  int r;
  return null_order(a, b, r) ? r : word_compare(a, b);
}
int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  int r;
  return null_order(a, b, r) ? r : sign_of(fold_compare(a, b, SIZE_MAX));
}
int lstrcmpA(LPCSTR a, LPCSTR b) {
  int r;
  // The converted strings are temporaries that live until the full expression ends, so their
  // c_str() pointers hold for the whole call.
  return null_order(a, b, r) ? r : lstrcmpW(ansi_to_utf16(a).c_str(), ansi_to_utf16(b).c_str());
}
int lstrcmpiA(LPCSTR a, LPCSTR b) {
  int r;
  return null_order(a, b, r) ? r : lstrcmpiW(ansi_to_utf16(a).c_str(), ansi_to_utf16(b).c_str());
}

// ---- Run-time library wide strings --------------------------------------------------------------

size_t u16len(const WCHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}
size_t u16nlen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

WCHAR* u16cpy(WCHAR* dst, const WCHAR* src) {
  WCHAR* d = dst;
  while ((*d++ = *src++)) {}
  return dst;
}
WCHAR* u16ncpy(WCHAR* dst, const WCHAR* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  // Fills the rest with zeros, but a source of n or more units leaves no terminator: n = 3 with
  // "abcdef" writes just "abc".
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}
WCHAR* u16cat(WCHAR* dst, const WCHAR* src) {
  u16cpy(dst + u16len(dst), src);
  return dst;
}
WCHAR* u16ncat(WCHAR* dst, const WCHAR* src, size_t n) {
  WCHAR* d = dst + u16len(dst);
  size_t i = 0;
  for (; i < n && src[i]; ++i) d[i] = src[i];
  // The terminator comes on top of the n units, so dst needs room for its old length plus n plus
  // 1.
  d[i] = 0;
  return dst;
}

int u16cpy_s(WCHAR* dst, size_t cap, const WCHAR* src) {
  if (!dst || cap == 0) return EINVAL;
  if (!src) {
    dst[0] = 0;
    return EINVAL;
  }
  size_t i = 0;
  for (; i < cap - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  // A source unit left over means the copy was cut short: with cap 4, "abcd" leaves "abc" and
  // gives ERANGE, while "abc" fits and gives 0.
  return src[i] ? ERANGE : 0;
}
int u16cat_s(WCHAR* dst, size_t cap, const WCHAR* src) {
  if (!dst || cap == 0) return EINVAL;
  const size_t used = u16nlen(dst, cap);
  if (used == cap) {
    // No terminator inside the buffer: end it where it ends rather than read past it.
    dst[cap - 1] = 0;
    return EINVAL;
  }
  if (!src) return EINVAL;
  // The copy starts on the old terminator. With cap 6, "abc" plus "def" has 3 units left, so dst
  // becomes "abcde" and the result is ERANGE.
  return u16cpy_s(dst + used, cap - used, src);
}

int u16cmp(const WCHAR* a, const WCHAR* b) { return u16ncmp(a, b, SIZE_MAX); }
int u16ncmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    if (!a[i]) break;
  }
  return 0;
}
int u16icmp(const WCHAR* a, const WCHAR* b) { return fold_compare(a, b, SIZE_MAX); }
int u16nicmp(const WCHAR* a, const WCHAR* b, size_t n) { return fold_compare(a, b, n); }

const WCHAR* u16chr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // The match is tested before the end, so a search for 0 finds the terminator itself.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
const WCHAR* u16rchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
const WCHAR* u16str(const WCHAR* s, const WCHAR* sub) {
  const size_t n = u16len(sub);
  for (; *s; ++s)
    if (u16ncmp(s, sub, n) == 0) return s;
  // Reached with n == 0 only when s is empty; on other strings an empty sub already matches at the
  // first unit.
  return n == 0 ? s : nullptr;
}
const WCHAR* u16istr(const WCHAR* s, const WCHAR* sub) {
  const size_t n = u16len(sub);
  for (; *s; ++s)
    if (fold_compare(s, sub, n) == 0) return s;
  return n == 0 ? s : nullptr;
}

size_t u16spn(const WCHAR* s, const WCHAR* set) {
  // The loop tests s[n] for zero first, because u16chr would find the terminator of set and run
  // past the end of s.
  size_t n = 0;
  while (s[n] && u16chr(set, s[n])) ++n;
  return n;
}
size_t u16cspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  while (s[n] && !u16chr(set, s[n])) ++n;
  return n;
}
const WCHAR* u16pbrk(const WCHAR* s, const WCHAR* set) {
  s += u16cspn(s, set);
  return *s ? s : nullptr;
}

WCHAR* u16tok(WCHAR* s, const WCHAR* delims, WCHAR** context) {
  if (!context || !delims) return nullptr;
  WCHAR* p = s ? s : *context;
  if (!p) return nullptr;
  // Runs of delimiters give no empty tokens: "a,,b" yields "a", then "b", then null.
  p += u16spn(p, delims);
  if (!*p) {
    *context = p;
    return nullptr;
  }
  WCHAR* end = p + u16cspn(p, delims);
  // At the end of the string, end stays on the terminator, so the next call finds nothing and
  // returns null.
  if (*end) *end++ = 0;
  *context = end;
  return p;
}

WCHAR* u16dup(const WCHAR* s) {
  if (!s) return nullptr;
  const size_t n = u16len(s) + 1;
  // The block comes from malloc, so the caller releases it with free; null is returned when the
  // allocation fails.
  auto* d = static_cast<WCHAR*>(std::malloc(n * sizeof(WCHAR)));
  if (d) std::memcpy(d, s, n * sizeof(WCHAR));
  return d;
}

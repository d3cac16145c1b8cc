// Text to number and number to text on UTF-16, with the run-time's wcstol/wcstoul/wcstod/_itow
// meaning: LONG and DWORD are 32 bits, so their ranges are the ones that clamp.
#include "text_internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

int digit_value(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

struct Parsed {
  unsigned long long magnitude = 0;
  bool negative = false;
  bool overflow = false;  // the magnitude exceeded the limit given
  bool any = false;       // at least one digit was read
};

// Reads [space][sign][prefix]digits with a magnitude limit; *end follows the C rules: after the last
// digit used, or the start of the text when no number was there ("0x" alone reads as the 0).
Parsed parse_integer(const WCHAR* s, WCHAR** end, int base, unsigned long long limit) {
  Parsed r;
  const WCHAR* p = s;
  if (base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    if (end) *end = const_cast<WCHAR*>(s);
    return r;
  }
  while (u16isspace(*p)) ++p;
  if (*p == u'+' || *p == u'-') r.negative = *p++ == u'-';
  const bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && digit_value(p[2]) < 16;
  if ((base == 0 || base == 16) && hexPrefix) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == u'0' ? 8 : 10;
  }
  for (int d; (d = digit_value(*p)) < base; ++p) {
    r.any = true;
    if (r.overflow) continue;
    if (r.magnitude > (limit - d) / base) r.overflow = true;
    else r.magnitude = r.magnitude * base + d;
  }
  if (end) *end = const_cast<WCHAR*>(r.any ? p : s);
  if (!r.any) r.negative = false;
  return r;
}

template <class T>
T signed_result(const Parsed& r, T minV, T maxV) {
  const unsigned long long maxMag = static_cast<unsigned long long>(maxV);
  if (r.negative) {
    if (r.overflow || r.magnitude > maxMag + 1) {
      errno = ERANGE;
      return minV;
    }
    return r.magnitude == maxMag + 1 ? minV : -static_cast<T>(r.magnitude);
  }
  if (r.overflow || r.magnitude > maxMag) {
    errno = ERANGE;
    return maxV;
  }
  return static_cast<T>(r.magnitude);
}

template <class T>
T unsigned_result(const Parsed& r, T maxV) {
  if (r.overflow) {
    errno = ERANGE;
    return maxV;
  }
  // As strtoul: a minus sign negates in the unsigned type.
  const T v = static_cast<T>(r.magnitude);
  return r.negative ? static_cast<T>(0 - v) : v;
}

template <class U>
WCHAR* unsigned_to_text(U value, bool negative, WCHAR* buf, int radix) {
  if (!buf) return nullptr;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return buf;
  }
  WCHAR tmp[72];
  int n = 0;
  do {
    const int d = static_cast<int>(value % radix);
    tmp[n++] = static_cast<WCHAR>(d < 10 ? u'0' + d : u'a' + d - 10);
    value /= radix;
  } while (value);
  WCHAR* p = buf;
  if (negative) *p++ = u'-';
  while (n) *p++ = tmp[--n];
  *p = 0;
  return buf;
}

}  // namespace

long long u16toll(const WCHAR* s, WCHAR** end, int base) {
  return signed_result<long long>(parse_integer(s, end, base, ULLONG_MAX), LLONG_MIN, LLONG_MAX);
}
unsigned long long u16toull(const WCHAR* s, WCHAR** end, int base) {
  return unsigned_result<unsigned long long>(parse_integer(s, end, base, ULLONG_MAX), ULLONG_MAX);
}
LONG u16tol(const WCHAR* s, WCHAR** end, int base) {
  return signed_result<LONG>(parse_integer(s, end, base, ULLONG_MAX), INT32_MIN, INT32_MAX);
}
DWORD u16toul(const WCHAR* s, WCHAR** end, int base) {
  return unsigned_result<DWORD>(parse_integer(s, end, base, UINT32_MAX), UINT32_MAX);
}
int u16toi(const WCHAR* s) { return u16tol(s, nullptr, 10); }

double u16tod(const WCHAR* s, WCHAR** end) {
  const WCHAR* p = s;
  while (u16isspace(*p)) ++p;
  // The number is made of ASCII only: hand that run to the C library and map its end back.
  std::string narrow;
  for (const WCHAR* q = p; *q && *q < 0x80 && !u16isspace(*q); ++q) narrow += static_cast<char>(*q);
  char* narrowEnd = nullptr;
  const double v = std::strtod(narrow.c_str(), &narrowEnd);
  const size_t used = static_cast<size_t>(narrowEnd - narrow.c_str());
  if (end) *end = const_cast<WCHAR*>(used ? p + used : s);
  return v;
}
double u16tof(const WCHAR* s) { return u16tod(s, nullptr); }

WCHAR* u16itoa(int value, WCHAR* buf, int radix) {
  // Only base 10 shows a sign; other bases show the two's complement bits.
  if (radix == 10 && value < 0) return unsigned_to_text(0u - static_cast<unsigned>(value), true, buf, radix);
  return unsigned_to_text(static_cast<unsigned>(value), false, buf, radix);
}
WCHAR* u16ltoa(LONG value, WCHAR* buf, int radix) { return u16itoa(value, buf, radix); }
WCHAR* u16ultoa(DWORD value, WCHAR* buf, int radix) { return unsigned_to_text(value, false, buf, radix); }

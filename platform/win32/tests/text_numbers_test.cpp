/*
 * Pins down the conversions between UTF-16 text and numbers: signed, unsigned and floating-point
 * parsing, and integers written out in a given radix. The parsing tests run tables of inputs and
 * compare the value with, where it applies, the end pointer and the ERANGE report. LONG and DWORD
 * are 32 bits wide here while the long long variants have 64, so one text can clamp in the first
 * and still fit the second.
 */
#include "win32/text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <string>

namespace {
// Makes the UTF-16 input readable in a failure trace.
std::string u8(const WCHAR* s) { return utf16_to_utf8(s); }
}  // namespace

TEST(TextNumbers, SignedParsingWithBasesEndPointersAndClamping) {
  struct Case {
    const WCHAR* text;
    int base;
    long long asLong;      // u16tol: 32-bit LONG
    long long asLongLong;  // u16toll
    size_t used;           // units consumed (0: nothing read, end stays at the start)
    bool longRange;        // u16tol reports ERANGE
  };
  // In "  -123xyz" two spaces, the sign and three digits make 6 units used. Base 0 picks the base
  // from the prefix: "019" is octal, so the 9 ends it after 2 units with the value 1. Text without
  // a digit uses 0 units, even when spaces or a sign came first.
  const Case cases[] = {
      {u"  -123xyz", 10, -123, -123, 6, false},
      {u"\u3000+42", 10, 42, 42, 4, false},
      {u"0x1F", 0, 31, 31, 4, false},
      {u"0X1f", 16, 31, 31, 4, false},
      {u"017", 0, 15, 15, 3, false},
      {u"019", 0, 1, 1, 2, false},
      {u"0x", 0, 0, 0, 1, false},  // the 0 is the number, "x" is left
      {u"0xg", 16, 0, 0, 1, false},
      {u"zz", 36, 1295, 1295, 2, false},
      {u"1010", 2, 10, 10, 4, false},
      {u"-", 10, 0, 0, 0, false},
      {u"  ", 10, 0, 0, 0, false},
      {u"abc", 10, 0, 0, 0, false},
      {u"2147483647", 10, INT32_MAX, 2147483647LL, 10, false},
      {u"2147483648", 10, INT32_MAX, 2147483648LL, 10, true},
      {u"-2147483648", 10, INT32_MIN, -2147483648LL, 11, false},
      {u"-2147483649", 10, INT32_MIN, -2147483649LL, 11, true},
      {u"9223372036854775808", 10, INT32_MAX, LLONG_MAX, 19, true},
      {u"-9223372036854775808", 10, INT32_MIN, LLONG_MIN, 20, true},
      {u"-99999999999999999999999", 10, INT32_MIN, LLONG_MIN, 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.text));
    WCHAR* end = nullptr;
    // A successful conversion leaves errno as it was, so it is zeroed before the call or an
    // earlier ERANGE would be counted against this row.
    errno = 0;
    EXPECT_EQ(u16tol(c.text, &end, c.base), c.asLong);
    EXPECT_EQ(errno == ERANGE, c.longRange);
    EXPECT_EQ(end, c.text + c.used);
    errno = 0;
    EXPECT_EQ(u16toll(c.text, &end, c.base), c.asLongLong);
    EXPECT_EQ(end, c.text + c.used);
  }
  EXPECT_EQ(u16toi(u"  77 bottles"), 77);
  WCHAR* end = nullptr;
  const WCHAR* bad = u"12";
  // Base 1 is not valid: the result is 0 and the end pointer goes back to the start, although "12"
  // holds digits.
  EXPECT_EQ(u16tol(bad, &end, 1), 0);
  EXPECT_EQ(end, bad);
}

TEST(TextNumbers, UnsignedParsingNegatesAndClampsInItsOwnWidth) {
  struct Case {
    const WCHAR* text;
    DWORD asDword;
    unsigned long long asU64;
    bool dwordRange;
  };
  // A minus sign negates within the width of the result and is no range error: "-4294967295" gives
  // 1 in 32 bits and 2^64 - 4294967295 in 64. Only a magnitude too large for the width clamps to
  // the maximum, as 4294967296 does for a DWORD.
  const Case cases[] = {
      {u"4294967295", 0xFFFFFFFFu, 4294967295ULL, false},
      {u"4294967296", 0xFFFFFFFFu, 4294967296ULL, true},
      {u"-1", 0xFFFFFFFFu, ULLONG_MAX, false},
      {u"-4294967295", 1u, 18446744069414584321ULL, false},
      {u"18446744073709551616", 0xFFFFFFFFu, ULLONG_MAX, true},
      {u"0xFFFFFFFF", 0xFFFFFFFFu, 0xFFFFFFFFULL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.text));
    errno = 0;
    // Base 0 lets the same loop read the decimal rows and the one with a 0x prefix.
    EXPECT_EQ(u16toul(c.text, nullptr, 0), c.asDword);
    EXPECT_EQ(errno == ERANGE, c.dwordRange);
    EXPECT_EQ(u16toull(c.text, nullptr, 0), c.asU64);
  }
}

TEST(TextNumbers, FloatingPointParsing) {
  struct Case {
    const WCHAR* text;
    double value;
    size_t used;
  };
  // An exponent counts only with digits after it: "1e" is 1.0 with one unit used, and the e is
  // left over. The p in "0x1p4" is a binary exponent, 1 * 2^4 = 16.
  const Case cases[] = {
      {u" 3.25e2 m", 325.0, 7},  {u"-.5", -0.5, 3},    {u"1e", 1.0, 1},  {u"0x1p4", 16.0, 5},
      {u"12.5\u00B0", 12.5, 4}, {u"abc", 0.0, 0},     {u".", 0.0, 0},   {u"+7.", 7.0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.text));
    WCHAR* end = nullptr;
    EXPECT_DOUBLE_EQ(u16tod(c.text, &end), c.value);
    EXPECT_EQ(end, c.text + c.used);
  }
  // Too large even for a double, so the result is infinity rather than a clamped number.
  EXPECT_TRUE(std::isinf(u16tof(u"1e999")));
  EXPECT_DOUBLE_EQ(u16tof(u"\t2.5"), 2.5);
}

TEST(TextNumbers, NumberToText) {
  // Room for the longest 32-bit result, 32 binary digits and the terminator.
  WCHAR buf[40];
  struct Case {
    long long value;
    int radix;
    const WCHAR* text;
  };
  // Only radix 10 writes a minus sign. In other radixes a negative value appears as its 32-bit
  // pattern, so -1 is ffffffff in hexadecimal and -8 is 37777777770 in octal.
  const Case ints[] = {{0, 10, u"0"},           {-45, 10, u"-45"},        {INT32_MIN, 10, u"-2147483648"},
                       {255, 16, u"ff"},        {-1, 16, u"ffffffff"},    {5, 2, u"101"},
                       {35, 36, u"z"},          {-8, 8, u"37777777770"}};
  for (const Case& c : ints) {
    EXPECT_EQ(std::u16string(u16itoa(static_cast<int>(c.value), buf, c.radix)), c.text);
    EXPECT_EQ(std::u16string(u16ltoa(static_cast<LONG>(c.value), buf, c.radix)), c.text);
  }
  // The same bits read as signed would print -1.
  EXPECT_EQ(std::u16string(u16ultoa(4294967295u, buf, 10)), u"4294967295");
}

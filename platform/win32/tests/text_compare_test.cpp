// CompareStringW: the lstrcmp word order through counted strings, with and without case.
#include "win32/errors.h"
#include "win32/text.h"

#include <gtest/gtest.h>

namespace {

TEST(CompareString, OrdersCountedStringsAsWords) {
  struct Case {
    LPCWSTR a;
    // A count of -1 reads up to the terminator. Other counts are upper limits.
    int na;
    LPCWSTR b;
    int nb;
    DWORD flags;
    int want;
  };
  // With a count of 2, "abc" is compared as "ab", a prefix of the other string and therefore less.
  // A count of 0 reads nothing, which makes "x" equal to the empty string.
  const Case cases[] = {
      {u"apple", -1, u"Banana", -1, 0, CSTR_LESS_THAN},
      {u"banana", -1, u"Banana", -1, 0, CSTR_LESS_THAN},  // case only breaks the tie
      {u"banana", -1, u"Banana", -1, NORM_IGNORECASE, CSTR_EQUAL},
      {u"cherry", -1, u"Banana", -1, NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"abcdef", 3, u"ABCxyz", 3, NORM_IGNORECASE, CSTR_EQUAL},  // counts cut both
      {u"abc", 3, u"abc", -1, 0, CSTR_EQUAL},
      {u"abc", 2, u"abc", -1, 0, CSTR_LESS_THAN},
      {u"ab\0zz", 5, u"ab", -1, 0, CSTR_EQUAL},                 // a terminator ends a counted string
      {u"", 0, u"", -1, 0, CSTR_EQUAL},
      {u"x", 0, u"", -1, 0, CSTR_EQUAL},
  };
  // The failure message shows up to eight units of each string, whatever the counts were.
  for (const Case& c : cases)
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a, c.na, c.b, c.nb), c.want)
        << std::string(c.a, c.a + u16nlen(c.a, 8)) << " / " << std::string(c.b, c.b + u16nlen(c.b, 8));
}

// Zero means failure and is distinct from the three CSTR_ results, so a caller must test for it
// before reading an order.
TEST(CompareString, RefusesMissingStringsBadCountsAndUnknownFlags) {
  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a", -2, u"a", -1), 0);
  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x80000000, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}

}  // namespace

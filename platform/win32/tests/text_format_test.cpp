/*
 * Formats values through the UTF-16 printf family and compares the text with what Windows
 * conventions require. Tables of cases go through one helper, which compares finished strings;
 * floating-point output is instead measured against snprintf at run time. The closing tests cover
 * the variants that write into a caller's buffer, where the return value, the cut and the
 * terminator matter as much as the text.
 */
#include "win32/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {
// The actual text is made while the table is being built, so the formatting calls of a table have
// all run before the first comparison.
struct Expect {
  const WCHAR* expected;
  std::u16string actual;
};
void check(std::initializer_list<Expect> cases) {
  for (const Expect& e : cases) EXPECT_EQ(e.actual, std::u16string(e.expected));
}
}  // namespace

TEST(TextFormat, IntegersFlagsWidthsAndSizes) {
  // Variables of the Windows types, because a variadic call passes an argument at its own width
  // and the conversion must read that same width.
  const LONG minusOne = -1;
  const DWORD allBits = 0xFFFFFFFFu;
  // Precision sets the least number of digits and width pads the result: 7 under %5.3d becomes
  // 007, then two spaces in front. The h size keeps the low 16 bits, so 70000 prints as 70000 -
  // 65536 = 4464.
  check({
      {u"[   42]", u16format(u"[%5d]", 42)},
      {u"[42   ]", u16format(u"[%-5d]", 42)},
      {u"[00042]", u16format(u"[%05d]", 42)},
      {u"[+42] [ 42]", u16format(u"[%+d] [% d]", 42, 42)},
      {u"[  007]", u16format(u"[%5.3d]", 7)},
      {u"ff FF 0xff 17 021", u16format(u"%x %X %#x %o %#o", 255, 255, 255, 15, 17)},
      {u"4294967295", u16format(u"%u", -1)},
      {u"-1 4294967295", u16format(u"%ld %lu", minusOne, allBits)},  // l is 32 bits here
      {u"4464 65535", u16format(u"%hd %hu", 70000, -1)},
      {u"-9223372036854775808", u16format(u"%I64d", LLONG_MIN)},
      {u"18446744073709551615", u16format(u"%llu", ULLONG_MAX)},
      {u"12345678901 12345678901", u16format(u"%Iu %zu", size_t(12345678901ULL), size_t(12345678901ULL))},
      {u"-5 7", u16format(u"%I32d %i", -5, 7)},
      {u"100%", u16format(u"%d%%", 100)},
  });
}

TEST(TextFormat, StarArgumentsTakeWidthAndPrecisionInOrder) {
  // A star takes its argument before the value, width ahead of precision: 6, 2, 3.14159 gives 3.14
  // padded to six. A negative precision counts as none given.
  check({
      {u"[   ab]", u16format(u"[%*s]", 5, u"ab")},
      {u"[ab   ]", u16format(u"[%*s]", -5, u"ab")},  // a negative width means left alignment
      {u"[abc]", u16format(u"[%.*s]", 3, u"abcdef")},
      {u"[abcdef]", u16format(u"[%.*s]", -1, u"abcdef")},
      {u"[  3.14]", u16format(u"[%*.*f]", 6, 2, 3.14159)},
      {u"[0012|x]", u16format(u"[%0*d|%s]", 4, 12, u"x")},
  });
}

TEST(TextFormat, StringsAndCharactersFollowThePlatformWidths) {
  // In a wide format %s takes wide text and %S narrow text. The prefix h forces narrow, and l or w
  // forces wide. A null string prints as (null).
  check({
      {u"wide narrow", u16format(u"%s %S", u"wide", "narrow")},
      {u"a b c d", u16format(u"%hs %ls %ws %s", "a", u"b", u"c", u"d")},
      {u"x y z w", u16format(u"%c %C %hc %lc", u'x', 'y', 'z', u'w')},
      {u"Ω€", u16format(u"%c%C", u'Ω', '\x80')},  // narrow arguments are Windows-1252
      {u"caf\u00E9 \u20AC5", u16format(u"%S %S", "caf\xE9", "\x80" "5")},
      {u"[  abc] [abc  ] [ab]", u16format(u"[%5s] [%-5S] [%.2hs]", u"abc", "abc", "abc")},
      {u"(null) (null)", u16format(u"%s %S", static_cast<const WCHAR*>(nullptr), static_cast<const char*>(nullptr))},
  });
  // A precision bounds the read: the text need not be terminated.
  const char unterminated[3] = {'x', 'y', 'z'};
  // The array has no terminator, so reading a fourth character would run past its end.
  EXPECT_EQ(u16format(u"%.3S", unterminated), u"xyz");
}

TEST(TextFormat, FloatsGiveTheCLibraryDigits) {
  const char* formats[] = {"%e", "%E", "%f", "%.3f", "%g", "%G", "%a", "%10.4e", "%-12.5g|", "%+f", "% .0f", "%#.0f", "%.15g", "%012.3f"};
  const double values[] = {0.1, -2.5, 1e300, 123456789.0, 1e-7, 2.0 / 3.0, 0.0, -0.0, 1e21,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const char* format : formats) {
    for (double v : values) {
      // Room for the longest case: 1e300 under %+f has a sign, 301 digits, the point and six
      // decimals, 309 characters in all.
      char narrow[512];
      std::snprintf(narrow, sizeof narrow, format, v);
      SCOPED_TRACE(std::string(format) + " -> " + narrow);
      EXPECT_EQ(u16format(utf8_to_utf16(format).c_str(), v), utf8_to_utf16(narrow));
    }
  }
  EXPECT_EQ(u16format(u"%d|%g|%s", 3, 0.5, u"end"), u"3|0.5|end");  // arguments stay in step
}

TEST(TextFormat, PointersPrintAllDigitsInUpperCase) {
  // A pointer prints as 16 digits without a 0x prefix, and null is no exception. A width of 18
  // adds two spaces.
  check({
      {u"000000000012ABCF", u16format(u"%p", reinterpret_cast<void*>(0x12abcfULL))},
      {u"[0000000000000000  ]", u16format(u"[%-18p]", static_cast<void*>(nullptr))},
  });
}

TEST(TextFormat, BoundedFormattingCutsAndTerminates) {
  WCHAR buf[8];
  // Seven units and the terminator fill the buffer exactly.
  EXPECT_EQ(u16snprintf(buf, 8, u"%d-%s", 12, u"abcd"), 7);
  EXPECT_EQ(std::u16string(buf), u"12-abcd");
  // One unit more returns -1, yet the buffer still receives the first seven units and a
  // terminator.
  EXPECT_EQ(u16snprintf(buf, 8, u"%d-%s", 12, u"abcde"), -1);  // 8 units would leave no room for the end
  EXPECT_EQ(std::u16string(buf), u"12-abcd");
  EXPECT_EQ(u16snprintf(buf, 1, u"abc"), -1);
  EXPECT_EQ(buf[0], 0);
  // The size leaves out the terminator: abc|12345 is 9 units, so a buffer for it needs 10.
  EXPECT_EQ(u16snprintf(nullptr, 0, u"%s|%d", u"abc", 12345), 9);  // size query
  // A conversion that the format ends before completing is copied as plain text.
  EXPECT_EQ(u16format(u"tail %"), u"tail %");
  EXPECT_EQ(u16format(u"%5.2"), u"%5.2");
}

TEST(TextFormat, WindowApiFormatting) {
  WCHAR buf[1100];
  // No floating point: the conversion letter stands as text and takes no argument.
  EXPECT_EQ(wsprintfW(buf, u"%f|%d|%ld", 5, -7), 6);
  EXPECT_EQ(std::u16string(buf), u"f|5|-7");
  // The result counts units without the terminator: 4 + 1 + 4 + 1 + 2 + 1 + 1 = 14.
  EXPECT_EQ(wsprintfW(buf, u"%-4s|%04X|%S|%c", u"ab", 0xbeef, "n\xE9", u'z'), 14);
  EXPECT_EQ(std::u16string(buf), u"ab  |BEEF|n\u00E9|z");
  EXPECT_EQ(wsprintfW(buf, u"%I64u", 10000000000ULL), 11);
  const std::u16string longText(2000, u'q');
  // Output stops at 1024 units with the terminator, so 1023 of the 2000 letters remain and the
  // exclamation mark is lost. The buffer is larger than that, so the limit comes from the
  // function.
  EXPECT_EQ(wsprintfW(buf, u"%s!", longText.c_str()), 1023);
  EXPECT_EQ(std::u16string(buf), longText.substr(0, 1023));

  char narrow[1100];
  // In the narrow function the roles swap: %s takes narrow text, while %S and %C take wide text
  // and convert it to the ANSI code page.
  EXPECT_EQ(wsprintfA(narrow, "%s|%S|%C|%u", "\x80" "5", u"\u20AC\u0100", u'\u00E9', 9u), 9);
  EXPECT_EQ(std::string(narrow), "\x80" "5|\x80?|\xE9|9");  // wide text leaves 1252 as '?' where it has no byte
}

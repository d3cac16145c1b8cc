/*
 * Exercises the UTF-16 scanner: number conversions with widths and size prefixes, character sets,
 * narrow targets and the ways a scan ends. Each call is judged by its return value, the number of
 * assignments made or EOF, and then by what the targets hold.
 */
#include "win32/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(TextScan, ConversionsWidthsAndSizes) {
  int a = 0, b = 0, n = 0;
  unsigned u = 0;
  short h = 0;
  long long big = 0;
  float f = 0;
  double d = 0;
  WCHAR word[16] = {};
  EXPECT_EQ(u16sscanf(u"  -12 0x1f word 2.5 -3e2", u"%d %x %s %f %lf", &a, &u, word, &f, &d), 5);
  EXPECT_EQ(a, -12);
  EXPECT_EQ(u, 31u);
  EXPECT_EQ(std::u16string(word), u"word");
  EXPECT_FLOAT_EQ(f, 2.5f);
  EXPECT_DOUBLE_EQ(d, -300.0);

  // The widths split one run of digits: two go to a, the next three to b, and %n stores the 5
  // units read so far.
  EXPECT_EQ(u16sscanf(u"12345", u"%2d%3d%n", &a, &b, &n), 2);  // %n counts no assignment
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 345);
  EXPECT_EQ(n, 5);

  // %i takes the base from the prefix: 010 is octal 8 and 0x10 is 16.
  EXPECT_EQ(u16sscanf(u"010 0x10 10", u"%i %i %i", &a, &b, &n), 3);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 16);
  EXPECT_EQ(n, 10);

  // The starred conversion reads 17 but stores and counts nothing. 70000 does not fit a short and
  // keeps its low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(u16sscanf(u"70000 9000000000 17", u"%hd %I64d %*d", &h, &big), 2);
  EXPECT_EQ(h, 4464);
  EXPECT_EQ(big, 9000000000LL);
}

TEST(TextScan, SetsCharactersAndNarrowTargets) {
  WCHAR name[16] = {}, rest[16] = {};
  WCHAR two[2] = {u'#', u'#'};
  char narrow[16] = {};
  EXPECT_EQ(u16sscanf(u"Scene01,tail", u"%[A-Za-z0-9],%[^,]", name, rest), 2);
  EXPECT_EQ(std::u16string(name), u"Scene01");
  EXPECT_EQ(std::u16string(rest), u"tail");
  EXPECT_EQ(u16sscanf(u" xy", u"%2c", two), 1);  // %c skips no space and stores no terminator
  EXPECT_EQ(two[0], u' ');
  EXPECT_EQ(two[1], u'x');
  // Narrow targets receive Windows-1252 bytes: é becomes E9 and the euro sign 80. The space ends
  // the first word.
  EXPECT_EQ(u16sscanf(u"caf\u00E9 \u20AC", u"%hs", narrow), 1);
  EXPECT_EQ(std::string(narrow), "caf\xE9");
  EXPECT_EQ(u16sscanf(u"\u20AC", u"%S", narrow), 1);
  EXPECT_EQ(std::string(narrow), "\x80");
  // A bracket placed first in the set is a member of it, not its end.
  EXPECT_EQ(u16sscanf(u"]x-", u"%[]x]", name), 1);
  EXPECT_EQ(std::u16string(name), u"]x");
}

TEST(TextScan, FailuresStopAndEmptyInputIsEndOfFile) {
  // The -1 shows which targets a failed scan left untouched.
  int a = -1, b = -1;
  EXPECT_EQ(u16sscanf(u"7 apples", u"%d %d", &a, &b), 1);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -1);
  // A literal mismatch gives 0, since there was input; EOF is for input that ends before the first
  // conversion.
  EXPECT_EQ(u16sscanf(u"size=4", u"width=%d", &a), 0);
  EXPECT_EQ(u16sscanf(u"", u"%d", &a), EOF);
  EXPECT_EQ(u16sscanf(u"   ", u"%d", &a), EOF);
  EXPECT_EQ(u16sscanf(u"5", u"%d,%d", &a, &b), 1);
  EXPECT_EQ(u16sscanf(u"100%", u"%d%%", &a), 1);
  EXPECT_EQ(a, 100);
}

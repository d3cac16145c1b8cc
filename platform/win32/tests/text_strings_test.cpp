/*
 * Covers the string functions for UTF-16 text: case mapping, character classes, comparison,
 * bounded copying, searching and splitting into tokens. Two families stand side by side, the
 * platform's functions and the run-time's u16 ones, and the tests fix where they differ, above all
 * in sort order and in what happens when a buffer is too small. Some narrow variants are checked
 * as well.
 */
#include "win32/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

TEST(TextCase, UpperAndLowerPairsAcrossScripts) {
  struct Pair {
    char16_t upper, lower;
  };
  // Includes pairs whose distance is not the usual 0x20, such as 0x0178 and 0x00FF, or neighbours
  // such as 0x0139 and 0x013A, where the upper case is the odd code.
  const Pair pairs[] = {
      {u'A', u'a'},    {u'Z', u'z'},    {0x00C0, 0x00E0}, {0x00DE, 0x00FE}, {0x0178, 0x00FF},  // Latin-1
      {0x0100, 0x0101}, {0x0139, 0x013A}, {0x0147, 0x0148}, {0x014A, 0x014B}, {0x017D, 0x017E},  // Ext-A
      {0x0391, 0x03B1}, {0x03A3, 0x03C3}, {0x0386, 0x03AC}, {0x038F, 0x03CE}, {0x03E2, 0x03E3},  // Greek
      {0x0401, 0x0451}, {0x0410, 0x0430}, {0x042F, 0x044F}, {0x0460, 0x0461}, {0x04C1, 0x04C2},  // Cyrillic
      {0xFF21, 0xFF41}, {0x1E9E, 0x00DF} /* capital sharp s lowers; small sharp s keeps */};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(testing::Message() << std::hex << int(p.upper));
    EXPECT_EQ(u16tolower(p.upper), p.lower);
    EXPECT_TRUE(IsCharUpperW(p.upper));
    EXPECT_TRUE(IsCharLowerW(p.lower));
    EXPECT_FALSE(IsCharUpperW(p.lower));
    // Sharp s is the one-way pair: its capital lowers to it, but it does not rise to the capital.
    if (p.lower != 0x00DF) {
      EXPECT_EQ(u16toupper(p.lower), p.upper);
    }
  }
  EXPECT_EQ(u16toupper(0x00DF), 0x00DF);
  EXPECT_EQ(u16toupper(0x03C2), 0x03A3);  // final sigma
  // None of these has a case partner. 0x00D7 and 0x00F7, the times and division signs, lie 0x20
  // apart among the Latin-1 letters, so a plain offset would wrongly pair them; 0xD83D is half of
  // a surrogate pair.
  for (char16_t c : {u'1', u'_', char16_t(0x00D7), char16_t(0x00F7), char16_t(0x4E2D), char16_t(0xD83D)}) {
    EXPECT_EQ(u16toupper(c), c);
    EXPECT_EQ(u16tolower(c), c);
  }
}

TEST(TextCase, ClassesAndInPlaceConversions) {
  EXPECT_TRUE(IsCharAlphaW(0x00E9));
  EXPECT_TRUE(IsCharAlphaW(0x4E2D));
  EXPECT_FALSE(IsCharAlphaW(u'7'));
  EXPECT_TRUE(IsCharAlphaNumericW(u'7'));
  EXPECT_FALSE(IsCharAlphaNumericW(u'-'));
  EXPECT_TRUE(u16isspace(0x3000));
  EXPECT_FALSE(u16isspace(u'x'));
  EXPECT_TRUE(u16isxdigit(u'F'));
  EXPECT_FALSE(u16isxdigit(u'g'));

  WCHAR s[] = u"Größe Δx Привет";
  // Converts in place and returns the same pointer. The text keeps its length, so ß stays as it is
  // instead of becoming SS.
  EXPECT_EQ(CharUpperW(s), s);
  EXPECT_EQ(std::u16string(s), u"GRÖßE ΔX ПРИВЕТ");
  // Takes a count instead of a terminator: only the first five units change, and the count comes
  // back.
  EXPECT_EQ(CharLowerBuffW(s, 5), 5u);
  EXPECT_EQ(std::u16string(s), u"größe ΔX ПРИВЕТ");
  // A value below 0x10000 in place of the pointer is one character, converted and returned.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t(0x00E4)))), 0x00C4u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerW(reinterpret_cast<LPWSTR>(uintptr_t(u'Q')))), uintptr_t(u'q'));
}

TEST(TextCompare, CaseInsensitiveComparisonsFoldToLowerCase) {
  struct Case {
    const WCHAR *a, *b;
    int sign;
  };
  const Case cases[] = {
      {u"ÄÖÜ", u"äöü", 0},   {u"ΣΟΦΙΑ", u"σοφια", 0}, {u"ПРИВЕТ", u"привет", 0}, {u"abc", u"ABD", -1},
      {u"abc", u"AB", 1},    {u"", u"", 0},           {u"Ā", u"ā", 0},
      {u"_", u"A", -1},  // folded to lower, '_' (0x5F) sorts before 'a' (0x61)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(utf16_to_utf8(c.a)) + " vs " + utf16_to_utf8(c.b));
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(u16icmp(c.a, c.b)), c.sign);
    // The platform's function returns exactly -1, 0 or 1, while of the run-time's only the sign is
    // checked.
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.sign);
  }
  EXPECT_EQ(u16nicmp(u"HELLO world", u"hello WORLD!", 11), 0);
  // The twelfth unit sets the terminator of the first text against the '!' of the second.
  EXPECT_NE(u16nicmp(u"HELLO world", u"hello WORLD!", 12), 0);
  EXPECT_EQ(lstrcmpiA("\xC4pfel", "\xE4PFEL"), 0);  // Windows-1252 Ä and ä
}

TEST(TextCompare, PlatformCompareOrdersWordsLowerCaseFirstAndNullsFirst) {
  std::vector<std::u16string> words = {u"cherry", u"Banana", u"apple", u"banana", u"Apple"};
  // Letters decide first and case only breaks ties, so "Apple" follows "apple" but still precedes
  // "banana".
  std::sort(words.begin(), words.end(),
            [](const std::u16string& a, const std::u16string& b) { return lstrcmpW(a.c_str(), b.c_str()) < 0; });
  EXPECT_EQ(words, (std::vector<std::u16string>{u"apple", u"Apple", u"banana", u"Banana", u"cherry"}));
  EXPECT_LT(u16cmp(u"B", u"a"), 0);  // the run-time's compare stays by code unit
  EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
  // Null is accepted and sorts before even the empty string.
  EXPECT_EQ(lstrcmpW(nullptr, u""), -1);
  EXPECT_EQ(lstrcmpiW(u"", nullptr), 1);
  EXPECT_EQ(lstrcmpA("abc", "abd"), -1);
}

TEST(TextCopy, BoundedCopiesTerminateAndReportTruncation) {
  WCHAR buf[6];
  std::fill(std::begin(buf), std::end(buf), u'#');
  // The count includes the terminator: 4 leaves room for three characters, and the units after it
  // stay untouched.
  EXPECT_EQ(lstrcpynW(buf, u"abcdefgh", 4), buf);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(buf[4], u'#');
  EXPECT_EQ(lstrcpynW(buf, nullptr, 4), nullptr);
  EXPECT_EQ(lstrlenW(nullptr), 0);

  EXPECT_EQ(u16cpy_s(buf, 6, u"hello"), 0);
  // "hello!" needs 7 units with its terminator. The copy is cut to what fits and reported as
  // ERANGE, and the buffer stays terminated.
  EXPECT_EQ(u16cat_s(buf, 6, u"!"), ERANGE);
  EXPECT_EQ(std::u16string(buf), u"hello");
  EXPECT_EQ(u16cpy_s(buf, 3, u"hello"), ERANGE);
  EXPECT_EQ(std::u16string(buf), u"he");
  EXPECT_EQ(u16cat_s(buf, 6, u"y!"), 0);
  EXPECT_EQ(std::u16string(buf), u"hey!");
  // A null source is an error that also empties the target, so no old text is left to be taken for
  // the result.
  EXPECT_NE(u16cpy_s(buf, 6, nullptr), 0);
  EXPECT_EQ(buf[0], 0);
  std::fill(std::begin(buf), std::end(buf), u'#');  // no terminator inside the buffer
  // With no end to append at, the call fails and still leaves a terminator in the last unit.
  EXPECT_NE(u16cat_s(buf, 6, u"x"), 0);
  EXPECT_EQ(buf[5], 0);

  WCHAR pad[5];
  // A short source is padded with zeros up to the count; one that fills the count gets no
  // terminator, which is why pad is read with an explicit length.
  u16ncpy(pad, u"ab", 5);
  EXPECT_EQ(std::u16string(pad, 5), std::u16string(u"ab\0\0\0", 5));
  u16ncpy(pad, u"abcdefg", 5);
  EXPECT_EQ(std::u16string(pad, 5), u"abcde");

  WCHAR cat[16] = u"ab";
  // Here the count limits the units appended, not the size of the buffer.
  EXPECT_EQ(std::u16string(u16ncat(cat, u"cdef", 2)), u"abcd");
  EXPECT_EQ(std::u16string(lstrcatW(cat, u"!")), u"abcd!");
  // The caller owns the copy and releases it with free.
  WCHAR* dup = u16dup(cat);
  EXPECT_EQ(std::u16string(dup), u"abcd!");
  std::free(dup);
}

TEST(TextSearch, FindSpansAndTokens) {
  // Offsets expected below: the backslashes are at 2 and 7, "Scene" starts at 8 and the dot is at
  // 13.
  const WCHAR* s = u"C:\\Data\\Scene.OVS";
  EXPECT_EQ(u16chr(s, u'\\'), s + 2);
  EXPECT_EQ(u16rchr(s, u'\\'), s + 7);
  // The terminator counts as part of the text when searched for.
  EXPECT_EQ(u16chr(s, 0), s + u16len(s));
  EXPECT_EQ(u16chr(s, u'?'), nullptr);
  EXPECT_EQ(u16str(s, u"Scene"), s + 8);
  EXPECT_EQ(u16str(s, u"scene"), nullptr);
  EXPECT_EQ(u16istr(s, u".ovs"), s + 13);
  EXPECT_EQ(u16str(s, u""), s);
  EXPECT_EQ(u16spn(u"  \tx", u" \t"), 3u);
  EXPECT_EQ(u16cspn(u"abc;def", u";,"), 3u);
  EXPECT_EQ(u16pbrk(u"abc", u"xyz"), nullptr);
  EXPECT_EQ(u16nlen(u"abcdef", 4), 4u);

  WCHAR line[] = u",,alpha, beta;;gamma,";
  WCHAR* ctx = nullptr;
  std::vector<std::u16string> tokens;
  // The first call passes the text and later ones null, with ctx holding the place between them.
  // Leading, doubled and trailing separators yield no empty tokens.
  for (WCHAR* t = u16tok(line, u",; ", &ctx); t; t = u16tok(nullptr, u",; ", &ctx)) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::u16string>{u"alpha", u"beta", u"gamma"}));
  EXPECT_EQ(u16tok(nullptr, u",", &ctx), nullptr);
}

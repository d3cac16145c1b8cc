/*
 * Checks a UTF-16 string class from its storage rules through editing, searching, formatting,
 * number checks and XML escaping to ANSI copies, system strings and the clipboard. Several tests
 * pin the capacity or the address of the buffer as well as the text, because callers can take the
 * buffer out, put one in or write to it directly. Most cases use local strings and are
 * independent; the clipboard is the one outside state, and its test must leave it closed.
 */
#include "nkt/wide_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Makes comparisons exact: the string's own == ignores case and would hide a wrong letter.
std::u16string str(const CNKTString& s) { return std::u16string(s.Wide()); }

}  // namespace

TEST(WideString, EmptyStringsShareOneTextAndDetachStillGivesAHeapBuffer) {
  CNKTString a, b;
  EXPECT_EQ(a.Wide(), b.Wide());
  EXPECT_EQ(a.GetAllocLength(), 0);
  // Detach hands the buffer to the caller, who releases it with free. The text shared by empty
  // strings must therefore not be given out, even when there is nothing to copy.
  WCHAR* buf = a.Detach();
  ASSERT_NE(buf, b.Wide());
  EXPECT_EQ(buf[0], 0);
  std::free(buf);

  CNKTString c(u"kept");
  const int capacity = c.GetAllocLength();
  c.Empty();
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.GetAllocLength(), capacity);  // emptying keeps the buffer for reuse
}

TEST(WideString, GrowthRuleWidensEveryRequest) {
  // The need is length + 1. Below 32 it becomes 32, up to 100000 it is multiplied by 4, and above
  // that by 1.1; one place for the terminator is added last. So 30 needs 31 and gets 32 + 1 = 33,
  // 31 needs 32 and gets 128 + 1 = 129, and 100000 needs 100001 and gets 110001 + 1.
  struct Case {
    int length;
    int capacity;  // room for length + 1, widened, plus the terminator
  } cases[] = {{0, 33}, {5, 33}, {30, 33}, {31, 129}, {1000, 4005}, {99999, 400001}, {100000, 110002}};
  for (const Case& c : cases) {
    std::u16string text(size_t(c.length), u'x');
    CNKTString s;
    s = text.c_str();
    // Assigning an empty text allocates nothing, so the 33 of the first row does not apply.
    EXPECT_EQ(s.GetAllocLength(), c.length ? c.capacity : 0) << c.length;
  }
  CNKTString s;
  s.GetExactBuffer(40);
  EXPECT_EQ(s.GetAllocLength(), 41);  // exact: no widening
  s += std::u16string(40, u'x').c_str();  // fits: the capacity stays
  EXPECT_EQ(s.GetAllocLength(), 41);
  s += u'!';  // no room for one more: length + 2, widened
  EXPECT_EQ(s.GetAllocLength(), 4 * 42 + 1);
}

TEST(WideString, EqualityIgnoresCaseAndNullComparesByEmptiness) {
  CNKTString abc(u"Abc");
  EXPECT_TRUE(abc == u"aBC");
  EXPECT_TRUE("ABC" == abc);
  EXPECT_NE(abc.Compare(u"aBC"), 0);
  // Against a null pointer the content is not compared: a non-empty string gives 0, which makes ==
  // true, and an empty one gives 1.
  EXPECT_EQ(CNKTString(u"x").CompareNoCase(static_cast<const WCHAR*>(nullptr)), 0);
  EXPECT_EQ(CNKTString().CompareNoCase(static_cast<const WCHAR*>(nullptr)), 1);
  EXPECT_TRUE(CNKTString(u"x") == static_cast<const WCHAR*>(nullptr));
  EXPECT_FALSE(CNKTString() == static_cast<const WCHAR*>(nullptr));
  // An empty prefix matches nothing, not even an empty string.
  EXPECT_FALSE(CNKTString(u"abc").StartsWith(CNKTString()));
  EXPECT_FALSE(CNKTString().StartsWith(CNKTString()));
  EXPECT_TRUE(CNKTString(u"abc").EndsWithNoCase(CNKTString(u"BC")));
  EXPECT_FALSE(CNKTString(u"abc").EndsWith(CNKTString(u"BC")));
  EXPECT_FALSE(CNKTString(u"bc").StartsWith(CNKTString(u"abc")));
  EXPECT_TRUE(CNKTString(u"Hello World").ContainsNoCase(CNKTString(u"o w")));
}

TEST(WideString, ExtractionClipsItsArguments) {
  const CNKTString hello(u"hello");
  // A negative start moves to 0 without shortening the count, so Mid(-3, 2) gives two characters.
  // Counts past the end are cut, and negative ones give an empty text. The span calls stop at the
  // first character outside, or inside, the given set.
  struct Case {
    CNKTString got;
    std::u16string want;
  } cases[] = {
      {hello.Mid(2, 100), u"llo"}, {hello.Mid(-3, 2), u"he"}, {hello.Mid(7), u""},   {hello.Mid(1, -1), u""},
      {hello.Right(10), u"hello"}, {hello.Right(2), u"lo"},   {hello.Left(-1), u""}, {hello.Left(3), u"hel"},
      {hello.SpanIncluding(u"hel"), u"hell"}, {hello.SpanExcluding("lo"), u"he"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
}

TEST(WideString, EditingTable) {
  CNKTString s(u"aXa");
  EXPECT_EQ(s.Replace(u"a", u"aa"), 2);  // what was put in is not searched again
  EXPECT_EQ(str(s), u"aaXaa");
  EXPECT_EQ(s.Replace(u"", u"q"), 0);
  EXPECT_EQ(s.Replace(static_cast<const WCHAR*>(nullptr), u"q"), 0);
  EXPECT_EQ(s.Replace(u"aa", u"b"), 2);
  EXPECT_EQ(str(s), u"bXb");
  // Replacing a character by itself reports 0, although the text holds two of them.
  EXPECT_EQ(s.Replace(u'b', u'b'), 0);
  EXPECT_EQ(s.Replace('b', 'c'), 2);
  EXPECT_EQ(str(s), u"cXc");
  EXPECT_EQ(s.GetLength(), 3);

  CNKTString r(u"banana");
  EXPECT_EQ(r.Remove(u'a'), 3);
  EXPECT_EQ(str(r), u"bnn");
  EXPECT_EQ(r.GetLength(), 3);

  // An index outside the text is moved to the nearer end. Insert returns the new length, as Delete
  // does further down.
  struct InsertCase {
    int index;
    std::u16string want;
  } inserts[] = {{99, u"abZ"}, {-5, u"Zab"}, {1, u"aZb"}};
  for (const InsertCase& c : inserts) {
    CNKTString ab(u"ab");
    EXPECT_EQ(ab.Insert(c.index, u"Z"), 3);
    EXPECT_EQ(str(ab), c.want);
  }
  CNKTString rep(u"ab");
  rep.Insert(1, u'-', 3);
  EXPECT_EQ(str(rep), u"a---b");
  EXPECT_EQ(rep.Delete(1, 3), 2);
  EXPECT_EQ(str(rep), u"ab");

  CNKTString t(u"  \txy \n");
  t.TrimLeft();
  t.TrimRight();
  EXPECT_EQ(str(t), u"xy");
  CNKTString u2(u"--x--");
  // An empty set trims nothing; in particular it does not fall back to trimming blanks.
  u2.TrimLeft(u"");
  EXPECT_EQ(str(u2), u"--x--");
  u2.TrimLeft('-');
  u2.TrimRight(u"-+");
  EXPECT_EQ(str(u2), u"x");
  CNKTString rev(u"abc");
  rev.MakeReverse();
  rev.MakeUpper();
  EXPECT_EQ(str(rev), u"CBA");
}

TEST(WideString, SearchTable) {
  const CNKTString s(u"a.b.c");
  EXPECT_EQ(s.Find('.'), 1);
  EXPECT_EQ(s.Find('.', 2), 3);
  EXPECT_EQ(s.Find('x'), -1);
  EXPECT_EQ(s.ReverseFind(u'.'), 3);
  // The earliest place in the text wins, not the first character of the set: 'b' at 2 comes before
  // 'c' at 4.
  EXPECT_EQ(s.FindOneOf(u"cb"), 2);
  EXPECT_EQ(s.FindOneOf(u""), -1);
  EXPECT_EQ(s.Count('.'), 2);
}

TEST(WideString, AppendingItsOwnTextDoublesIt) {
  // The source is the string's own buffer, so growth must not lose it before it is copied. By the
  // growth rule above, 20 characters get room for 33 and doubling them needs a new buffer, while a
  // single one doubles in place.
  for (int length : {1, 20, 40, 5000}) {
    CNKTString s(std::u16string(size_t(length), u'q').c_str());
    s += s.Wide();
    EXPECT_EQ(s.GetLength(), 2 * length);
    EXPECT_EQ(str(s), std::u16string(size_t(2 * length), u'q'));
  }
  CNKTString j = u"a" + CNKTString("b") + 'c' + u'd' + "e";
  EXPECT_EQ(str(j), u"abcde");
  CNKTString n(u"x");
  n += static_cast<const char*>(nullptr);
  EXPECT_EQ(str(n), u"x");
}

TEST(WideString, FormatExchangesTheStringConversions) {
  CNKTString s;
  s.Format(u"%s-%S", "ansi", u"wide");
  EXPECT_EQ(str(s), u"ansi-wide");
  s.Format("%S|%d", u"\u00e9", 42);  // an ANSI format is converted first
  EXPECT_EQ(str(s), u"\u00e9|42");
  // The exchange does not recognise an escaped percent sign: the letter after the second '%' is
  // swapped too, so "%%s" turns into "%%S" and prints "%S".
  s.Format(u"%%s");
  EXPECT_EQ(str(s), u"%S");
  s.Format(u"%ls+%hs", u"w", "a");  // only a letter right after '%' is exchanged
  EXPECT_EQ(str(s), u"w+a");
  EXPECT_EQ(str(NKTFormat(u"[%-6s]", u"ab")), u"[ab    ]");  // a width hides it from the exchange
  EXPECT_EQ(str(NKTFormatPlain(u"%s/%S", u"wide", "ansi")), u"wide/ansi");
  std::u16string longText(3000, u'z');
  s.Format(u"<%S>", longText.c_str());
  EXPECT_EQ(s.GetLength(), 3002);
}

TEST(WideString, NumbersBecomeTheirTextForms) {
  CNKTString s;
  s = 0.1;
  EXPECT_EQ(str(s), u"0.1");
  s = 0.1f;
  EXPECT_EQ(str(s), u"0.1000");
  s = -3;
  EXPECT_EQ(str(s), u"-3");
  EXPECT_EQ(s.GetLength(), 2);
}

TEST(WideString, NumberChecks) {
  // These are checks of form, not of value: blanks, a lone "-" and a lone "e" pass. A number may
  // hold one decimal sign, point or comma, and one exponent, so "1,5" is both a number and a pair,
  // but "1,2.3" is just a pair. A list check looks at the leading entries it needs and ignores the
  // rest, which is why "1,2,3,x" passes for three; an empty entry among them fails.
  struct Case {
    const char16_t* text;
    bool integer, number, list2, list3;
  } cases[] = {
      {u"", false, false, false, false},        {u"   ", true, true, false, false},
      {u"-", true, true, false, false},         {u"12", true, true, false, false},
      {u"1,5", false, true, true, false},       {u"-2.5e+3", false, true, false, false},
      {u"e", false, true, false, false},        {u"1.2.3", false, false, false, false},
      {u"1,2.3", false, false, true, false},    {u"1e2e3", false, false, false, false},
      {u"1,2,3", false, false, true, true},     {u"1,2,3,x", false, false, true, true},
      {u"1,,3", false, false, false, false},    {u" 7 ", true, true, false, false},
      {u"1a", false, false, false, false},
  };
  for (const Case& c : cases) {
    const CNKTString s(c.text);
    const std::string label = CNKTString(c.text).Ansi();
    EXPECT_EQ(s.IsInteger(), c.integer) << label;
    EXPECT_EQ(s.IsNumber(), c.number) << label;
    EXPECT_EQ(s.Is2dArray(), c.list2) << label;
    EXPECT_EQ(s.Is3dArray(), c.list3) << label;
  }
  EXPECT_FALSE(CNKTString(u"1").IsNumberList(0));
  EXPECT_TRUE(CNKTString(u"1").IsNumberList(1));
}

TEST(WideString, XmlEscapingRoundTrips) {
  CNKTString s(u"a<b & \"c\"");
  EXPECT_TRUE(s.NeedsXmlEncode());
  // The ampersands that escaping puts in must not be escaped again, while the one from the text
  // must be.
  s.XmlEncode();
  EXPECT_EQ(str(s), u"a&lt;b &amp; &quot;c&quot;");
  s.XmlDecode();
  EXPECT_EQ(str(s), u"a<b & \"c\"");
  // Decoding is a single pass: the "&lt;" that comes out is not decoded a second time.
  CNKTString once(u"&amp;lt;");
  once.XmlDecode();
  EXPECT_EQ(str(once), u"&lt;");
  CNKTString high(u"caf\u00e9 \u00e9\u4e00'");
  EXPECT_FALSE(CNKTString(u"caf\u00e9").NeedsXmlEncode(false));
  EXPECT_TRUE(CNKTString(u"caf\u00e9").NeedsXmlEncode(true));
  high.XmlEncode(true);  // codes are the ANSI ones; what the code page lacks stays
  EXPECT_EQ(str(high), u"caf&#233; &#233;\u4e00&apos;");
  // Entity names are matched without regard to case, but the text must end with the entity.
  EXPECT_TRUE(CNKTString(u"&LT;").IsXmlEntity());
  EXPECT_FALSE(CNKTString(u"&lt;x").IsXmlEntity());
}

TEST(WideString, AnsiCopyKeepsItsAddressWhileTheTextIsTheSame) {
  CNKTString s(u"\u20ac\u00e9\u4e00");
  const char* first = s.Ansi();
  // The euro sign is 80 and the accented e is E9 in the ANSI code page; a character it lacks
  // becomes '?'.
  EXPECT_STREQ(first, "\x80\xe9?");
  EXPECT_EQ(s.Ansi(), first);
  s.SetAt(0, 'A');
  EXPECT_STREQ(s.Ansi(), "A\xe9?");
  EXPECT_EQ(s.GetAnsiAt(1), '\xe9');
  EXPECT_EQ(str(CNKTString(u"A").ToHexAnsi()), u"41");
  EXPECT_EQ(str(CNKTString(u"\u00ff").ToHexAnsi()), u"FF");
  EXPECT_EQ(str(CNKTString(u"A\u20ac").ToHex()), u"004120AC");

  CNKTString buf;
  // Written straight into the ANSI buffer; the release call then turns these bytes into the wide
  // text.
  std::strcpy(buf.GetAnsiBuffer(8), "caf\xe9");
  buf.ReleaseAnsiBuffer();
  EXPECT_EQ(str(buf), u"caf\u00e9");
}

TEST(WideString, BuffersAttachAndSetTakeExactCounts) {
  CNKTString s;
  u16cpy(s.GetBuffer(10), u"abc");
  // The length is found again from the terminator, since the string cannot know what was written
  // to its buffer.
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 3);
  s.Set(u"abcdef", 2);
  EXPECT_EQ(str(s), u"ab");
  // The count is an upper limit: copying stops at the terminator after three characters.
  s.Set("xyz", 5);
  EXPECT_EQ(str(s), u"xyz");
  // Attach takes the buffer over, so it must come from malloc, and this test must not free it.
  WCHAR* heap = static_cast<WCHAR*>(std::malloc(4 * sizeof(WCHAR)));
  u16cpy(heap, u"own");
  s.Attach(heap);
  EXPECT_EQ(s.GetAllocLength(), 4);
  EXPECT_EQ(s.Wide(), heap);
  s += u"ed";  // the attached buffer grows like any other
  EXPECT_EQ(str(s), u"owned");
}

TEST(WideString, RandomTextStaysInItsRange) {
  CNKTString s;
  s.SetRandom(500);
  ASSERT_EQ(s.GetLength(), 500);
  for (int i = 0; i < 500; ++i) {
    EXPECT_GE(s[i], 32);
    EXPECT_LE(s[i], 122);
  }
}

TEST(WideString, SysStringsAndClipboard) {
  CNKTString s(u"clip\u00e9");
  BSTR b = s.AllocSysString();
  EXPECT_EQ(SysStringLen(b), 5u);
  // Replaces the system string held in b, so one SysFreeString at the end is enough.
  CNKTString(u"longer text").SetSysString(&b);
  EXPECT_EQ(std::u16string(b), u"longer text");
  SysFreeString(b);

  ASSERT_TRUE(s.CopyToClipboard(nullptr));
  CNKTString pasted(u"old");
  ASSERT_TRUE(pasted.PasteFromClipboard(nullptr));
  EXPECT_EQ(str(pasted), u"clip\u00e9");
  ASSERT_TRUE(OpenClipboard(nullptr));  // the clipboard is held elsewhere: nothing changes
  // Starts as true, so that false can come from nothing but the call. The join makes the result
  // ready to read before the clipboard is closed.
  bool pasteWhileHeld = true;
  std::thread([&] { pasteWhileHeld = pasted.PasteFromClipboard(nullptr); }).join();
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(pasteWhileHeld);
  EXPECT_FALSE(pasted.PasteFromClipboard(nullptr));  // no text on it any more
  EXPECT_EQ(str(pasted), u"clip\u00e9");
}

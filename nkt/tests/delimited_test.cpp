/*
 * Checks lists kept as one delimited string: how text is normalised when set, how fields are read
 * back by index, and how entries are added and found. The last test covers name=value lines, which
 * are stored in the same kind of list with a line feed between them. Strings are converted to
 * std::u16string for comparison.
 */
#include "nkt/delimited_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::u16string str(const CNKTString& s) { return s.Wide(); }

std::vector<std::u16string> fields(CNKTDelimitedString& list) {
  std::vector<std::u16string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(str(list.GetField(i)));
  return out;
}

}  // namespace

TEST(DelimitedString, NormalisesAndSplits) {
  struct Case {
    std::unique_ptr<CNKTDelimitedString> list;
    const WCHAR* text;
    const WCHAR* normalised;
    std::vector<std::u16string> fields;
  };
  // Leading delimiters go, inner runs shrink to one and a trailing one stays: ;;a;;;b; becomes
  // a;b; with an empty third field. The tab list drops leading spaces as well, and empty text has
  // no fields at all.
  Case cases[] = {
      {std::make_unique<CNKTSemicolonDelimitedString>(), u";;a;;;b;", u"a;b;", {u"a", u"b", u""}},
      {std::make_unique<CNKTTabDelimitedString>(), u"   \tx", u"x", {u"x"}},
      {std::make_unique<CNKTLFDelimitedString>(), u"\n\none\ntwo", u"one\ntwo", {u"one", u"two"}},
      {std::make_unique<CNKTBackslashDelimitedString>(), u"C:\\\\dir\\", u"C:\\dir\\", {u"C:", u"dir", u""}},
      {std::make_unique<COV4CommaDelimitedString>(), u"", u"", {}},
  };
  for (Case& c : cases) {
    c.list->SetText(c.text);
    EXPECT_EQ(str(c.list->GetText()), std::u16string(c.normalised));
    EXPECT_EQ(fields(*c.list), c.fields) << utf16_to_utf8(c.text);
  }
  // A run far longer than a few passes of pair-merging would shorten.
  CNKTSemicolonDelimitedString long_run;
  long_run.SetText((u"a" + std::u16string(3000, u';') + u"b").c_str());
  EXPECT_EQ(str(long_run.GetText()), u"a;b");
}

TEST(DelimitedString, FieldForms) {
  CNKTSemicolonDelimitedString list(u";;a;;;b;");
  CNKTString field(u"x");
  EXPECT_TRUE(list.GetField(1, field));
  EXPECT_EQ(str(field), u"b");
  // False covers an empty field as well as an index out of range, and the string is cleared.
  EXPECT_FALSE(list.GetField(2, field));  // the empty last field
  EXPECT_TRUE(field.IsEmpty());
  EXPECT_FALSE(list.GetField(3, field));
  EXPECT_FALSE(list.GetField(-1, field));

  WCHAR wide[MAX_PATH];
  u16cpy(wide, u"untouched");
  // Unlike the CNKTString form, the buffer form leaves its output alone when it returns false.
  EXPECT_FALSE(list.GetField(2, wide));
  EXPECT_EQ(std::u16string(wide), u"untouched");
  EXPECT_TRUE(list.GetField(0, wide));
  EXPECT_EQ(std::u16string(wide), u"a");

  // A field longer than the buffer is cut and still terminated.
  std::u16string longField(400, u'z');
  CNKTLFDelimitedString big(longField.c_str());
  WCHAR cut[MAX_PATH + 1];
  // A sentinel just behind the MAX_PATH characters the call may fill: 400 are cut to 259 plus the
  // terminator.
  cut[MAX_PATH] = u'!';
  EXPECT_TRUE(big.GetField(0, cut));
  EXPECT_EQ(u16len(cut), size_t(MAX_PATH - 1));
  EXPECT_EQ(cut[MAX_PATH], u'!');

  // Characters beyond the ANSI code page survive the wide forms; the ANSI form replaces them.
  CNKTSemicolonDelimitedString other(u"\u4e2d\u6587;\u00e9");
  EXPECT_EQ(str(other.GetField(0)), u"\u4e2d\u6587");
  char ansi[MAX_PATH];
  EXPECT_TRUE(other.GetField(0, ansi));
  EXPECT_EQ(std::string(ansi), "??");
  EXPECT_TRUE(other.GetField(1, ansi));
  EXPECT_EQ(std::string(ansi), "\xe9");
}

TEST(DelimitedString, AddAndContains) {
  CNKTSemicolonDelimitedString list;
  EXPECT_FALSE(list.Add(u"", false));
  EXPECT_FALSE(list.Add(static_cast<const WCHAR*>(nullptr), false));
  EXPECT_TRUE(list.Add(u"c:\\dir", true));
  EXPECT_EQ(str(list.GetText()), u"c:\\dir");  // no leading delimiter
  // With true, an entry already present is refused, and the comparison ignores case and a trailing
  // backslash. With false the same text is appended again.
  EXPECT_FALSE(list.Add(u"C:\\Dir\\", true));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(list.Add(u"C:\\Dir\\", false));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Add("path", true));
  EXPECT_EQ(str(list.GetText()), u"c:\\dir;C:\\Dir\\;path");
  EXPECT_TRUE(list.Contains(u"PATH"));
  // Whole fields are compared, so a mere prefix does not count.
  EXPECT_FALSE(list.Contains(u"pat"));
}

TEST(NamedValueString, FirstLineOfANameWins) {
  CNKTNamedValueString values(10);
  values.SetValue(u"Width", CNKTVariant(10));
  values.SetValue(u"Width", CNKTVariant(20));
  values.SetValue(u"Title", CNKTVariant(u"a=b"));
  // SetValue appends a line even when the name exists, and lookup takes the first match, so Width
  // stays 10. The first equals sign splits a line, which leaves a=b whole as Title's value.
  EXPECT_EQ(str(values.GetText()), u"Width=10\nWidth=20\nTitle=a=b");
  CNKTVariant width = values.GetValue(u"width");
  EXPECT_EQ(width.Type(), UINT(NKTVT_STRING));
  EXPECT_EQ(str(width.AsString()), u"10");
  EXPECT_EQ(str(values.GetValue(u"title").AsString()), u"a=b");
  EXPECT_TRUE(values.GetValue(u"Height").IsEmpty());

  // Nothing is trimmed around the equals sign: the name is "Size " with its space, and the value
  // keeps its leading one.
  CNKTNamedValueString spaced(CNKTString(u"Size = 3\nplain line"), 10);
  EXPECT_TRUE(spaced.GetValue(u"Size").IsEmpty());
  EXPECT_EQ(str(spaced.GetValue(u"Size ").AsString()), u" 3");
}

/*
 * Checks a value that can hold one of several types or text whose type is still open. The first
 * typed read of untyped text converts it and settles the type, whereas a typed string is converted
 * for the read and stays a string. Failed reads must leave both the value and the caller's array
 * as they were. Because reads can change the value, the order of calls within a test matters, and
 * many cases start from a fresh value.
 */
#include "nkt/exceptions.h"
#include "nkt/variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

std::u16string str(const CNKTString& s) { return std::u16string(s.Wide()); }

// The flag has to be set by hand: a value built from text alone keeps its string type when it is
// read.
CNKTVariant untyped(const char16_t* text) {
  CNKTVariant v(text);
  v.SetUntyped(true);
  return v;
}

}  // namespace

TEST(Variant, NewValueIsTheTypedEmptyString) {
  CNKTVariant v;
  EXPECT_EQ(v.Type(), NKTVT_STRING);
  EXPECT_FALSE(v.IsUntyped());
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(v.Hash(), 0x1234u);
}

TEST(Variant, GuessTypeTable) {
  // Some texts fit more than one type, so the table also fixes which one wins: "1,0" could be a
  // number with a decimal comma but becomes a pair. Five entries become a 4-array that drops the
  // fifth. The text form is made from the converted value, hence "1" for "1.0" and upper case for
  // the UUID.
  struct Case {
    const char16_t* text;
    UINT type;
    std::u16string asText;
  } cases[] = {
      {u"FALSE", NKTVT_BOOL, u"false"},
      {u"7", NKTVT_INT, u"7"},
      {u"1.0", NKTVT_DOUBLE, u"1"},
      {u"1,0", NKTVT_2DA, u"1,0"},
      {u"1,2,3", NKTVT_3DA, u"1,2,3"},
      {u"1,2,3,4,5", NKTVT_4DA, u"1,2,3,4"},
      {u"1,5", NKTVT_2DA, u"1,5"},
      {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", NKTVT_MATRIX, u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
      {u"base64:YWJj", NKTVT_BUFFER, u"base64:YWJj"},
      {u"2009.10.16_14:05:00", NKTVT_TIME, u"2009.10.16_14:05:00"},
      {u"6b29fc40-ca47-1067-b31d-00dd010662da", NKTVT_UUID, u"6B29FC40-CA47-1067-B31D-00DD010662DA"},
      {u"hello", NKTVT_STRING, u"hello"},
  };
  for (const Case& c : cases) {
    CNKTVariant v(c.text);
    v.GuessType();
    EXPECT_EQ(v.Type(), c.type) << CNKTString(c.text).Ansi();
    EXPECT_EQ(str(v.AsString()), c.asText) << CNKTString(c.text).Ansi();
  }
  CNKTVariant hello(u"hello");
  hello.GuessType();
  EXPECT_TRUE(hello.IsUntyped());  // matched nothing: stays untyped text
  // Guessing must not reopen a value that already has a type.
  CNKTVariant number(3);
  number.GuessType();
  EXPECT_FALSE(number.IsUntyped());

  CNKTVariant four(u"1,2,3,4,5");
  four.GuessType();
  double d[4] = {};
  ASSERT_TRUE(four.As4dArray(d));
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[3], 4);
}

TEST(Variant, FirstTypedAccessDecidesTheType) {
  CNKTVariant v = untyped(u"1.5");
  EXPECT_EQ(v.AsInteger(), 1);
  EXPECT_EQ(v.Type(), NKTVT_INT);
  // The first read replaced the text by the integer 1, so the fraction is lost and this gives 1.0,
  // not 1.5.
  EXPECT_EQ(v.AsDouble(), 1.0);
  EXPECT_EQ(str(v.AsString()), u"1");

  // Integer and double reads convert by different rules: "true" counts as 1 for the first and 0
  // for the second. Leading digits are enough ("12abc" gives 12), fractions are cut towards zero
  // (-4.75 gives -4), and text without a number gives 0 yet still settles the type.
  struct Case {
    const char16_t* text;
    int asInteger;
    double asDouble;
  } cases[] = {{u"true", 1, 0}, {u"12abc", 12, 12.0}, {u"-4.75", -4, -4.75}, {u"x", 0, 0}};
  for (const Case& c : cases) {
    CNKTVariant i = untyped(c.text);
    EXPECT_EQ(i.AsInteger(), c.asInteger) << CNKTString(c.text).Ansi();
    EXPECT_EQ(i.Type(), NKTVT_INT);
    CNKTVariant d = untyped(c.text);
    EXPECT_EQ(d.AsDouble(), c.asDouble) << CNKTString(c.text).Ansi();
    EXPECT_EQ(d.Type(), NKTVT_DOUBLE);
  }
  CNKTVariant t = untyped(u"T");
  EXPECT_TRUE(t.AsBool());
  EXPECT_EQ(t.Type(), NKTVT_BOOL);
  CNKTVariant s = untyped(u"99");
  EXPECT_EQ(str(s.AsString()), u"99");  // the text form only clears the flag
  EXPECT_EQ(s.Type(), NKTVT_STRING);
  EXPECT_FALSE(s.IsUntyped());
}

// Untyped text read through an array accessor wider than it is fails and keeps the text, which a
// fitting accessor then reads.
TEST(Variant, AWiderArrayAccessorFailsAndKeepsTheText) {
  struct Case {
    const char16_t* text;
    int width;  // of the accessor that fails
  } cases[] = {{u"1,2", 3}, {u"1,2", 4}, {u"1,2,3", 4}, {u"1,2,3", 16}, {u"x", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.text).Ansi()) + " as " + std::to_string(c.width));
    CNKTVariant v = untyped(c.text);
    double d[16] = {};
    float f[16] = {};
    const bool read = c.width == 2 ? v.As2dArray(d) : c.width == 3 ? v.As3dArray(d) : c.width == 4 ? v.As4dArray(d) : v.AsMatrix(d);
    EXPECT_FALSE(read);
    EXPECT_EQ(v.Type(), NKTVT_STRING);
    EXPECT_TRUE(v.IsUntyped());
    // Read last, because asking for the text clears the untyped flag checked just before.
    EXPECT_EQ(str(v.AsString()), c.text);
    if (c.width == 3) {
      // A fresh value is needed here, since the text read above has cleared the flag of the first
      // one.
      CNKTVariant w = untyped(c.text);
      EXPECT_FALSE(w.As3dArray(f));
      EXPECT_EQ(w.Get3dArray()[0], 0.0);  // the pointer form gives its zeros, the text stays
      EXPECT_EQ(str(w.AsString()), c.text);
    }
  }
  // A failed read must not settle the type, or the fitting read after it could no longer turn the
  // text into a pair.
  CNKTVariant v = untyped(u"1,2");
  double d[3] = {};
  EXPECT_FALSE(v.As3dArray(d));
  ASSERT_TRUE(v.As2dArray(d));
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[1], 2.0);
  EXPECT_EQ(v.Type(), NKTVT_2DA);
}

TEST(Variant, AccessorTable) {
  // A double is not tested for being nonzero: 1.0 reads as false, while the integer -2 reads as
  // true.
  EXPECT_FALSE(CNKTVariant(1.0).AsBool());
  EXPECT_TRUE(CNKTVariant(-2).AsBool());
  EXPECT_EQ(CNKTVariant(-2.9).AsInteger(), -2);
  EXPECT_EQ(CNKTVariant(1e300).AsInteger(), INT_MAX);  // held at the end of the range
  EXPECT_EQ(CNKTVariant(true).AsDouble(), 1.0);
  EXPECT_EQ(CNKTVariant(u"t").AsInteger(), 1);
  EXPECT_EQ(CNKTVariant(CNKTColor4()).AsInteger(), 0);

  // A double prints in a short form, while a float shows four decimals.
  EXPECT_EQ(str(CNKTVariant(0.1).AsString()), u"0.1");
  EXPECT_EQ(str(CNKTVariant(0.1f).AsString()), u"0.1000");
  EXPECT_EQ(str(CNKTVariant(-3).AsString()), u"-3");
  const double three[3] = {1, 2.5, 0};
  EXPECT_EQ(str(CNKTVariant(three, 3).AsString()), u"1,2.5,0");
  CNKTVariant null;
  null.SetNull();
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(str(null.AsString()), u"");
  EXPECT_EQ(str(null.TypeDescription()), u"null");

  const double two[2] = {1, 2};
  // A real array, unlike text, may be read by a wider accessor. The nines show that the missing
  // places are written as 0 and not just left alone.
  CNKTVariant v2(two, 2);
  double four[4] = {9, 9, 9, 9};
  ASSERT_TRUE(v2.As4dArray(four));
  EXPECT_EQ(four[2], 0);
  EXPECT_EQ(four[3], 0);
  double m[16] = {};
  CNKTVariant matrix(m, 16);
  // Narrowing a matrix is refused, and the fives show that the caller's array is not touched on
  // failure.
  double out2[2] = {5, 5};
  EXPECT_FALSE(matrix.As2dArray(out2));
  EXPECT_EQ(out2[0], 5);
  EXPECT_EQ(matrix.Get2dArray()[0], 0);  // the shared zeros

  double out3[3] = {5, 5, 5};
  CNKTVariant s12(u"1,2");
  EXPECT_FALSE(s12.As3dArray(out3));
  EXPECT_EQ(out3[0], 5);
  float f2[2] = {};
  ASSERT_TRUE(s12.As2dArray(f2));
  EXPECT_EQ(f2[1], 2.0f);
  EXPECT_EQ(s12.Type(), NKTVT_STRING);  // a string keeps its type when read as an array

  // One number fills the first component, and the fourth is 0.
  const CNKTColor4 half = CNKTVariant(u"0.5").AsColor();
  EXPECT_EQ(half.C1(), 0.5);
  EXPECT_EQ(half.C4(), 0.0);
  EXPECT_EQ(str(CNKTVariant(CNKTColor4(1.0, 0.5, 0.25, 0.0)).AsString()), u"1,0.5,0.25,0");
  EXPECT_TRUE(CNKTVariant(u"x").AsUuid().IsNil());
  EXPECT_EQ(CNKTVariant(u"x").AsBuffer().GetSize(), 0);
}

TEST(Variant, CopiesKeepTheFlagAndShareBuffers) {
  CNKTVariant source = untyped(u"42");
  CNKTVariant copy(source);
  // The flags are checked before AsInteger, since that read would settle the type of the copy.
  EXPECT_TRUE(copy.IsUntyped());
  EXPECT_TRUE(source.IsUntyped());
  EXPECT_EQ(source.Type(), NKTVT_STRING);
  EXPECT_EQ(copy.AsInteger(), 42);

  const BYTE bytes[] = {1, 2, 3};
  CNKTVariant a(bytes, 3);
  CNKTVariant b;
  b = a;
  EXPECT_EQ(b.AsBuffer().GetData(), a.AsBuffer().GetData());
  EXPECT_EQ(str(b.AsString()), u"base64:AQID");
  b.SetInteger(1);  // another type lets the buffer go; the first value keeps it
  EXPECT_EQ(a.AsBuffer().GetSize(), 3);
}

TEST(Variant, TypeNames) {
  // Names are matched without regard to case. The name is "int", whereas "integer" is the
  // description, so it is not found and gives the null type.
  EXPECT_EQ(CNKTVariant::TypeFromName(u"INT"), UINT(NKTVT_INT));
  EXPECT_EQ(CNKTVariant::TypeFromName(u"integer"), UINT(NKTVT_NULL));
  EXPECT_EQ(std::u16string(CNKTVariant::TypeName(NKTVT_4DA)), u"4da");
  EXPECT_EQ(std::u16string(CNKTVariant::TypeName(99)), u"null");
  EXPECT_EQ(str(CNKTVariant(5).TypeDescription()), u"integer");
}

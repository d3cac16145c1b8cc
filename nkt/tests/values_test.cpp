/*
 * Checks the small value types: Base64 coding, shared byte buffers, colours, time stamps,
 * exception messages and a growing byte array. The text form of a buffer is a prefix followed by
 * Base64, so its tests rest on the coding checked first. Most expectations are literal tables, and
 * the helpers turn results into standard containers that compare by content.
 */
#include "nkt/base64.h"
#include "nkt/exceptions.h"
#include "nkt/values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string str(const CNKTString& s) { return std::u16string(s.Wide()); }

// Decodes in two passes: a null target gives the size needed, then the second call fills a buffer
// of that size and must report the same count.
std::vector<BYTE> decode(const char16_t* text) {
  CNKTBase64 b64;
  const CNKTString t(text);
  std::vector<BYTE> out(size_t(b64.Decode(nullptr, t)));
  EXPECT_EQ(b64.Decode(out.data(), t), int(out.size()));
  return out;
}

}  // namespace

TEST(Base64, EncodeAndDecodeTable) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {{"abc", u"YWJj"}, {"a", u"YQ=="}, {"ab", u"YWI="}, {"", u""}, {std::string("\0\xff\x10", 3), u"AP8Q"}};
  CNKTBase64 b64;
  for (const Case& c : cases) {
    // The old text must go when the append flag is false, even when there are no bytes to encode.
    CNKTString text(u"junk");
    ASSERT_TRUE(b64.Encode(reinterpret_cast<const BYTE*>(c.bytes.data()), UINT(c.bytes.size()), text, false));
    EXPECT_EQ(str(text), c.text);
    const std::vector<BYTE> back = decode(c.text.c_str());
    EXPECT_EQ(std::string(back.begin(), back.end()), c.bytes);
  }
  // With the append flag the old text stays in front, and zero bytes add nothing to it.
  CNKTString kept(u"x:");
  b64.Encode(nullptr, 0, kept, true);
  EXPECT_EQ(str(kept), u"x:");
  b64.Encode(reinterpret_cast<const BYTE*>("abc"), 3, kept, true);
  EXPECT_EQ(str(kept), u"x:YWJj");

  EXPECT_EQ(decode(u"YW Jj\r\n"), (std::vector<BYTE>{'a', 'b', 'c'}));  // blanks are skipped
  EXPECT_EQ(decode(u"YWJjYQ").size(), 4u);   // a cut-short last group gives its whole bytes
  // The single character after the full group carries 6 bits, less than a byte, so the three bytes
  // of "YWJj" are all there is.
  EXPECT_EQ(decode(u"YWJjY").size(), 3u);
}

TEST(Buffer, SharesUntilWrittenAndComparesBySizeFirst) {
  const BYTE abc[] = {'a', 'b', 'c'};
  CNKTBuffer a(abc, 3);
  CNKTBuffer b(a);
  EXPECT_EQ(a.GetData(), b.GetData());
  const BYTE xy[] = {'x', 'y'};
  // Writing to one of two sharing buffers must give it storage of its own; the other still reads
  // "abc".
  b.SetData(xy, 2);
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetData()), 3), "abc");
  // Two bytes against three: the smaller size decides, although 'x' is greater than 'a'.
  EXPECT_EQ(b.Compare(a), -1);
  EXPECT_EQ(CNKTBuffer().Compare(CNKTBuffer(0)), 0);
  EXPECT_TRUE(CNKTBuffer(abc, 3) == a);
  // At equal sizes the bytes decide, here 'c' against 'a' in the third place.
  EXPECT_GT(a.Compare(CNKTBuffer(std::vector<BYTE>{'a', 'b', 'a'}.data(), 3)), 0);
  b = a;
  EXPECT_EQ(b.GetData(), a.GetData());
  b.SetData(b.GetData() + 1, 2);  // from its own (shared) bytes
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), 2), "bc");
}

TEST(Buffer, TextForm) {
  EXPECT_EQ(str(CNKTBuffer().AsString()), u"base64:");
  // A prefix without data, or an unknown prefix, gives an empty buffer. The known prefix is
  // matched without regard to case, as the next value shows.
  EXPECT_EQ(CNKTBuffer(CNKTString(u"base64:")).GetSize(), 0);
  EXPECT_EQ(CNKTBuffer(CNKTString(u"hex:00")).GetSize(), 0);
  const CNKTBuffer read(CNKTString(u"BASE64:YWJj"));
  ASSERT_EQ(read.GetSize(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetData()), 3), "abc");
  EXPECT_EQ(str(read.AsString()), u"base64:YWJj");
  CNKTBuffer assigned;
  assigned = CNKTString(u"base64:Y");  // too short for a byte
  EXPECT_EQ(assigned.GetSize(), 0);
}

TEST(Color, IntegerComponentsRoundTrip) {
  const CNKTColor4 c(255, 0, 128, 255);
  EXPECT_EQ(c.C1Int(), 255);
  EXPECT_EQ(c.C2Int(), 0);
  EXPECT_EQ(c.C3Int(), 128);
  EXPECT_EQ(c.C4Int(), 255);
  // Integer components are scaled by 255, so 128 is held as 128/255 and still comes back as 128.
  EXPECT_TRUE(c == CNKTColor4(1.0, 0.0, 128 / 255.0, 1.0));
  EXPECT_TRUE(c != CNKTColor4());
}

TEST(TimeStamp, ValidTextTable) {
  // Fields are checked one by one, not as a calendar date: 31 February passes, while month 13,
  // hour 24 and a one-digit second fail. The year 1899 is too early, and the separator before the
  // hour must be an underscore.
  struct Case {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"2009.10.16_14:05:00", true},  {u"2009.10.16 14:05:00", false}, {u"1899.12.31_23:59:59", false},
      {u"2009.13.01_00:00:00", false}, {u"2009.02.31_00:00:00", true},  {u"2009.10.16_24:00:00", false},
      {u"2009.10.16_14:05:0", false},  {u"2500.12.31_23:59:59", true},  {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CNKTTimeStamp::IsValidText(CNKTString(c.text)), c.valid) << CNKTString(c.text).Ansi();
}

TEST(TimeStamp, TextRoundTripsAndDaysOverflowIntoTheNextMonth) {
  const CNKTTimeStamp t(CNKTString(u"2009.10.16_14:05:00"));
  EXPECT_EQ(str(t.AsString()), u"2009.10.16_14:05:00");
  EXPECT_EQ(CNKTTimeStamp(t.AsString()).GetTime(), t.GetTime());
  // February 2009 has 28 days, so day 31 lies three days past its end and becomes 3 March.
  EXPECT_EQ(str(CNKTTimeStamp(CNKTString(u"2009.02.31_12:00:00")).AsString()), u"2009.03.03_12:00:00");
  EXPECT_EQ(CNKTTimeStamp(CNKTString(u"not a time")).GetTime(), 0);
}

TEST(Exceptions, MessagesAndByteArrayGrowth) {
  struct ProgramError : CNKTProgramException {  // its Report is left to the program
    using CNKTProgramException::CNKTProgramException;
    void Report() override {}
  };
  EXPECT_EQ(str(ProgramError(u"x").Message()), u"**** Program Error ****\n\nx");
  const CNKT_XMLException e(6, u"Source has unknown type");
  EXPECT_EQ(str(e.Message()), u"Type: Bad Type, Context: Source has unknown type");
  // A code without a text of its own still gets a readable message.
  EXPECT_EQ(str(CNKT_XMLException(42, u"").CodeText()), u"Unknown error");
  EXPECT_EQ(CNKT_XMLException().Code(), 0);

  CNKTSimpleByteArray a;
  EXPECT_EQ(a.m_nCapacity, 100);
  std::vector<BYTE> hundred(100, 7);
  a.Append(hundred.data(), 100);
  EXPECT_EQ(a.m_nCapacity, 100);
  // The first 100 bytes fill the array exactly without growth. One more needs 101, and four times
  // that is 404.
  a.Append(hundred.data(), 1);
  EXPECT_EQ(a.m_nCapacity, 404);
  EXPECT_EQ(a.m_nCount, 101);
  EXPECT_EQ(a.m_pData[100], 7);
  CNKTSimpleByteArray b;
  // Grow returns the new capacity. A request for 5 stays at the starting 100, a large one gets 5
  // percent extra (200000 becomes 210000), and the exact flag leaves that extra out.
  EXPECT_EQ(b.Grow(5, false), 100);
  EXPECT_EQ(b.Grow(200000, false), 210000);
  CNKTSimpleByteArray c;
  EXPECT_EQ(c.Grow(200000, true), 200000);
}

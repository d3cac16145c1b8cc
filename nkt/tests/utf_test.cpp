#include "nkt/unicode_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The C library's converter, as an independent judge.
std::string iconv_convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), size_t(-1));
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

UINT random_code_point() {
  for (;;) {
    const UINT cp = (UINT(crt_rand()) << 15 | UINT(crt_rand())) % 0x10FFFE;
    if (cp != 0 && !(cp >= 0xD800 && cp <= 0xDFFF)) return cp;
  }
}

std::string hex(const char* bytes) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); p && *p; ++p) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", *p);
    out += b;
  }
  return out;
}

}  // namespace

TEST(Utf, AgreesWithIconvOnRandomCodePoints) {
  crt_srand(11);
  for (int round = 0; round < 200; ++round) {
    std::vector<UINT> cps;
    for (int i = 0; i < 1 + crt_rand() % 40; ++i) cps.push_back(random_code_point());
    if (round % 3 == 0) cps.push_back(0x10000 + UINT(crt_rand()) % 0x100);  // surrogate pairs for sure
    std::string utf32(reinterpret_cast<const char*>(cps.data()), cps.size() * 4);
    const std::string wantUtf8 = iconv_convert("UTF-8", "UTF-32LE", utf32);
    const std::string wantUtf16 = iconv_convert("UTF-16LE", "UTF-32LE", utf32);

    cps.push_back(0);
    CNKT_UTF fromCodePoints;
    fromCodePoints.SetCodePoints(cps.data());
    const std::u16string text(fromCodePoints.GetUTF16());
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2), wantUtf16) << round;
    ASSERT_NE(fromCodePoints.GetUTF8(), nullptr);
    ASSERT_EQ(std::string(fromCodePoints.GetUTF8()), wantUtf8) << round;

    CNKT_UTF fromUtf8;
    fromUtf8.SetUTF8(wantUtf8.c_str());
    EXPECT_EQ(std::u16string(fromUtf8.GetUTF16()), text) << round;
    CNKT_UTF fromUtf16;
    fromUtf16.SetUTF16(text.c_str());
    EXPECT_EQ(std::string(fromUtf16.GetUTF8()), wantUtf8) << round;
  }
}

TEST(Utf, EncodingEdgesAndRejectedCodePoints) {
  struct Case {
    UINT cp;
    const char* utf8Hex;  // null: no text, no UTF-8
  } cases[] = {{0x7F, "7F"},         {0x7FF, "DFBF"},   {0xFFFF, "EFBFBF"}, {0x10000, "F0908080"},
               {0x10FFFD, "F48FBFBD"}, {0x10FFFE, nullptr}, {0x10FFFF, nullptr}, {0xD800, nullptr}};
  for (const Case& c : cases) {
    const UINT cps[2] = {c.cp, 0};
    CNKT_UTF utf;
    utf.SetCodePoints(cps);
    if (c.utf8Hex) {
      EXPECT_EQ(hex(utf.GetUTF8()), c.utf8Hex) << std::hex << c.cp;
    } else {
      EXPECT_EQ(utf.GetUTF16()[0], 0) << std::hex << c.cp;
    }
  }
}

TEST(Utf, SurrogatePairsAndBrokenPairs) {
  CNKT_UTF utf;
  utf.SetUTF16(u"\xD83D\xDE00");
  ASSERT_NE(utf.GetCodePoints(), nullptr);
  EXPECT_EQ(utf.GetCodePoints()[0], 0x1F600u);
  EXPECT_EQ(hex(utf.GetUTF8()), "F09F9880");

  for (const char16_t* broken : {u"\xDE00", u"a\xD83D", u"\xD83D" u"A"}) {
    CNKT_UTF b;
    b.SetUTF16(broken);
    EXPECT_EQ(b.GetCodePoints(), nullptr);
    EXPECT_EQ(b.GetUTF8(), nullptr);
    EXPECT_EQ(std::u16string(b.GetUTF16()), std::u16string(broken));  // the text itself stays
  }
}

TEST(Utf, DecodingEdges) {
  struct Case {
    const char* bytes;
    std::u16string want;
  } cases[] = {
      {"\xC3\xA9", u"\u00e9"},
      {"A\x80" "B", u""},                 // a lone continuation byte
      {"\xC3\x28", u""},                  // a lead byte followed by no continuation byte
      {"\xE2\x82\x28", u""},
      {"\xC0\xAF", u""},                  // overlong forms of "/"
      {"\xE0\x80\xAF", u""},
      {"\xF0\x80\x80\xAF", u""},
      {"\xC1\xBF", u""},                  // an overlong form of 7F
      {"\xF8\x88\x80\x80\x80", u""},      // five-byte leads are not UTF-8
      {"\xEF\xBF\xBD\xF0\x9F\x98\x80", u"\uFFFD\U0001F600"},
      {"\xF4\x90\x80\x80", u""},         // above the last code point: no text
      {"\xED\xA0\x80", u""},             // a surrogate: no text
      {"", u""},
      // Cut short by the end of the input: the sequence is invalid and nothing past the end is read.
      {"A\xE9" "B", u""},
      {"\xF0\x9F\x98", u""},
      {"abc\xC3", u""},
  };
  for (const Case& c : cases) {
    // Each input sits in a buffer of its exact size, so a read past the terminator would be seen.
    const size_t n = std::strlen(c.bytes) + 1;
    std::vector<char> exact(c.bytes, c.bytes + n);
    CNKT_UTF utf;
    utf.SetUTF8(exact.data());
    EXPECT_EQ(std::u16string(utf.GetUTF16()), c.want) << hex(c.bytes);
    if (c.want.empty()) continue;
    ASSERT_NE(utf.GetUTF8(), nullptr);
    EXPECT_STREQ(utf.GetUTF8(), c.bytes);
  }
}

// An empty text has empty forms of every kind (and copies nothing from nowhere to make them).
TEST(Utf, EmptyTextsGiveEmptyForms) {
  CNKT_UTF utf;
  utf.SetUTF8("");
  ASSERT_NE(utf.GetCodePoints(), nullptr);
  EXPECT_EQ(utf.GetCodePoints()[0], 0u);
  ASSERT_NE(utf.GetUTF8(), nullptr);
  EXPECT_STREQ(utf.GetUTF8(), "");
  CNKT_UTF other;
  other.SetUTF16(u"");
  ASSERT_NE(other.GetUTF8(), nullptr);
  EXPECT_STREQ(other.GetUTF8(), "");
}

/*
 * Converts text between UTF-16 and bytes in the ANSI code page and in UTF-8, and compares the
 * results with fixed values. The local helpers call the Windows functions twice, first without a
 * buffer for the size and then to fill a string of that size; several tests check the library's
 * shorter conversion functions against the same values. Well-formed text has to survive both
 * directions, while malformed UTF-8 turns into replacement characters or fails under the strict
 * flag. The last test covers terminators, short buffers and error codes.
 */
#include "win32/errors.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length is passed explicitly, so zero bytes inside the text are converted and no terminator
// is added. A size of zero, from a failure or from empty input, gives an empty string.
std::u16string to_wide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n) {
    EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  }
  return out;
}

// For CP_UTF8 leave the default character null: the last test shows that the call refuses one.
std::string to_bytes(UINT cp, const std::u16string& text, LPCSTR defaultChar = nullptr, LPBOOL used = nullptr) {
  const int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, defaultChar, used);
  std::string out(static_cast<size_t>(n), '\0');
  if (n) WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, defaultChar, used);
  return out;
}

}  // namespace

TEST(TextCodePages, AnsiIsWindows1252AndEveryByteRoundTrips) {
  EXPECT_EQ(GetACP(), 1252u);
  struct Case {
    unsigned char byte;
    char16_t unit;
  };
  // Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D. They map to the code
  // unit of the same value, which is what lets all 256 bytes round-trip.
  const Case cases[] = {{0x41, 0x41},     {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
                        {0x8F, 0x008F},   {0x90, 0x0090}, {0x92, 0x2019}, {0x9D, 0x009D}, {0x9F, 0x0178},
                        {0xA0, 0x00A0},   {0xE9, 0x00E9}, {0xFF, 0x00FF}};
  for (const Case& c : cases) {
    EXPECT_EQ(to_wide(CP_ACP, std::string(1, char(c.byte))), std::u16string(1, c.unit)) << int(c.byte);
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  // The strict flag shows that none of the 256 bytes counts as invalid, the unassigned ones
  // included.
  const std::u16string wide = to_wide(CP_ACP, all, MB_ERR_INVALID_CHARS);
  ASSERT_EQ(wide.size(), 256u);
  // Starts as TRUE so that the conversion has to clear it.
  BOOL usedDefault = TRUE;
  EXPECT_EQ(to_bytes(CP_ACP, wide, nullptr, &usedDefault), all);
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(ansi_to_utf16(all), wide);
  EXPECT_EQ(utf16_to_ansi(wide), all);
}

TEST(TextCodePages, AnsiDefaultCharacter) {
  BOOL usedDefault = FALSE;
  // The default character stands in for a UTF-16 unit, not for a whole character: U+0100 and
  // U+4E2D give one each and the surrogate pair gives two, hence four question marks.
  EXPECT_EQ(to_bytes(CP_ACP, u"a\u0100\u4E2D\U0001F600", nullptr, &usedDefault), "a????");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(to_bytes(CP_ACP, u"\u0100b", "#", &usedDefault), "#b");
  EXPECT_TRUE(usedDefault);
}

TEST(TextCodePages, Utf8RoundTripIncludingSurrogatePairs) {
  // Covers UTF-8 forms of one to four bytes: 1 + 2 + 3 + 4 + 3 = 13 bytes. U+FFFF is a
  // noncharacter but still valid UTF-8, so the strict conversion accepts it.
  const std::u16string text = u"A\u00E9\u20AC\U0001F600\uFFFF";
  const std::string bytes = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF";
  EXPECT_EQ(to_bytes(CP_UTF8, text), bytes);
  EXPECT_EQ(to_wide(CP_UTF8, bytes, MB_ERR_INVALID_CHARS), text);
  EXPECT_EQ(utf16_to_utf8(text), bytes);
  EXPECT_EQ(utf8_to_utf16(bytes), text);
  // A lone surrogate has no UTF-8 form.
  EXPECT_EQ(to_bytes(CP_UTF8, std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00)),
            "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(TextCodePages, InvalidUtf8BecomesReplacementCharactersOrFails) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const std::u16string r(1, 0xFFFD);
  // A sequence that starts well and breaks off gives one replacement for the whole piece: E2 82 is
  // a valid beginning. Where the second byte is already impossible, as 80 after E0 or 90 after F4,
  // the bytes are replaced one by one.
  const Case cases[] = {
      {"\xC0\x80", r + r},                         // overlong NUL
      {"\xE0\x80\x80", r + r + r},                 // overlong, broken at the second byte
      {"\xED\xA0\x80", r + r + r},                 // an encoded surrogate
      {"a\xE2\x82", u"a" + r},                     // cut short: one replacement for the piece
      {"\xE2\x82" "b", r + u"b"},
      {"\xF4\x90\x80\x80", r + r + r + r},         // beyond U+10FFFF
      {"\xFF\x80z", r + r + u"z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(to_wide(CP_UTF8, c.bytes), c.text);
    EXPECT_EQ(utf8_to_utf16(c.bytes), c.text);
    WCHAR buf[16];
    // Cleared first, so that the code checked below must come from this conversion.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), int(c.bytes.size()), buf, 16), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(TextCodePages, SizesTerminatorsAndErrors) {
  WCHAR wide[8];
  char narrow[8];
  // A length of -1 takes the terminating zero along and counts it.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, wide, 8), 3);
  EXPECT_EQ(std::u16string(wide), u"h\u00E9");
  // The same text needs 1 + 2 + 1 = 4 bytes in UTF-8 and 1 + 1 + 1 = 3 in the ANSI code page,
  // terminator included.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"h\u00E9", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"h\u00E9", -1, narrow, 8, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(narrow), "h\xE9");

  struct Failure {
    int result;
    DWORD error;
  };
  // The conversion runs as the argument, so its error is read straight afterwards. The entries of
  // a braced list are evaluated in order, and no later call can overwrite an error before it is
  // stored.
  auto failed = [](int result) { return Failure{result, GetLastError()}; };
  const Failure failures[] = {
      failed(MultiByteToWideChar(CP_UTF8, 0, "abcdef", 6, wide, 3)),
      failed(WideCharToMultiByte(CP_ACP, 0, u"abcdef", 6, narrow, 5, nullptr, nullptr)),
      failed(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 8)),
      failed(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8)),
      failed(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, wide, 8)),
      failed(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, narrow, 8, "?", nullptr)),
      failed(WideCharToMultiByte(CP_ACP, 0x1, u"abc", 3, narrow, 8, nullptr, nullptr)),
      failed(MultiByteToWideChar(12345, 0, "abc", 3, wide, 8)),
  };
  // Matched to the calls above by position. A length of zero is an error and not an empty text,
  // and a buffer that is too small returns 0 instead of the part that fits.
  const DWORD expected[] = {ERROR_INSUFFICIENT_BUFFER, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
                            ERROR_INVALID_PARAMETER,   ERROR_INVALID_FLAGS,       ERROR_INVALID_PARAMETER,
                            ERROR_INVALID_FLAGS,       ERROR_INVALID_PARAMETER};
  for (size_t i = 0; i < std::size(failures); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(failures[i].result, 0);
    EXPECT_EQ(failures[i].error, expected[i]);
  }
}

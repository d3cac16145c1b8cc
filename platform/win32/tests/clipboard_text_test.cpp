/*
 * Checks text on the clipboard, the numbering of registered formats and the counted strings of
 * automation. The clipboard tests keep the order the calls need: open, empty, set, close, then
 * open again to read. A block that SetClipboardData accepts belongs to the clipboard and is not
 * freed here. The string test uses no clipboard.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Room for the closing zero is included, since readers of the text find its end by it: "x" takes 4
// bytes.
HGLOBAL global_text(const std::u16string& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(WCHAR));
  std::memcpy(GlobalLock(h), s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(h);
  return h;
}

}  // namespace

TEST(Clipboard, UnicodeTextRoundTripsAndIsOfferedAsAnsi) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL h = global_text(u"caf\u00e9 \u20ac");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // CF_TEXT was never set; it is offered because it can be made from the Unicode text.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatW(u"Other")));

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE w = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(w))), u"caf\u00e9 \u20ac");
  GlobalUnlock(w);
  HANDLE a = GetClipboardData(CF_TEXT);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(a)), "caf\xe9 \x80");  // Windows-1252
  GlobalUnlock(a);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, RefusesCallersThatDidNotOpenIt) {
  HGLOBAL h = global_text(u"x");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), nullptr);  // not open: the block stays the caller's
  GlobalFree(h);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());

  ASSERT_TRUE(OpenClipboard(nullptr));
  BOOL otherOpened = TRUE, otherGot = TRUE;
  // The clipboard is held by a thread, so a second thread in the same process is refused too.
  // Joining at once makes both flags final before they are checked.
  std::thread([&] {
    otherOpened = OpenClipboard(nullptr);
    otherGot = GetClipboardData(CF_UNICODETEXT) != nullptr;
  }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_FALSE(otherGot);
  EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, RegisteredFormatsAreNumberedByName) {
  UINT a = RegisterClipboardFormatW(u"CF_NKTColorButton");
  EXPECT_GE(a, 0xC000u);
  // Names are compared without regard to case.
  EXPECT_EQ(RegisterClipboardFormatW(u"cf_nktcolorbutton"), a);
  EXPECT_NE(RegisterClipboardFormatW(u"OV4NSE_CF"), a);
  EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
}

TEST(AutomationString, CarriesItsLengthAndInnerZeros) {
  BSTR s = SysAllocStringLen(u"a\0b", 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[1], 0);
  // The closing zero lies after the 3 counted characters.
  EXPECT_EQ(s[3], 0);
  ASSERT_TRUE(SysReAllocStringLen(&s, s + 2, 1));  // from its own text
  EXPECT_EQ(std::u16string(s), u"b");
  EXPECT_EQ(SysStringLen(s), 1u);
  SysFreeString(s);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

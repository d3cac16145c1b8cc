// _wfopen's modes and the wide stream calls: the bytes each mode stores and what reads give back.
#include "win32/files.h"
#include "win32/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

std::string raw(const std::u16string& w) {
  std::ifstream in(ovw_host_path(w), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void put_raw(const std::u16string& w, const std::string& bytes) {
  std::ofstream(ovw_host_path(w), std::ios::binary) << bytes;
}

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}

template <class S>
size_t first_difference(const S& a, const S& b) {
  return size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::u16string read_all(FILE* f) {
  std::u16string out;
  WCHAR line[8];  // small, so that lines come in pieces
  while (u16fgets(line, 8, f)) out += line;
  return out;
}

TEST(WideStdio, EachModeStoresItsEncoding) {
  const std::u16string text = u"A\n\u00FC\u20AC\n";  // A, LF, u-umlaut, euro sign, LF
  struct Case {
    const char16_t* writeMode;
    const char16_t* readMode;
    std::string stored;
  } cases[] = {
      {u"wb", u"rb", bytes({'A', 0, '\n', 0, 0xFC, 0, 0xAC, 0x20, '\n', 0})},
      {u"w", u"r", bytes({'A', '\r', '\n', 0xFC, 0x80, '\r', '\n'})},
      {u"wt", u"rt", bytes({'A', '\r', '\n', 0xFC, 0x80, '\r', '\n'})},
      {u"w, ccs=UNICODE", u"r, ccs=UNICODE",
       bytes({0xFF, 0xFE, 'A', 0, '\r', 0, '\n', 0, 0xFC, 0, 0xAC, 0x20, '\r', 0, '\n', 0})},
      {u"w+t,ccs=UTF-16LE", u"r, ccs=UTF-8",  // the mark decides over the ccs when reading
       bytes({0xFF, 0xFE, 'A', 0, '\r', 0, '\n', 0, 0xFC, 0, 0xAC, 0x20, '\r', 0, '\n', 0})},
      {u"w, ccs=UTF-8", u"r, ccs=UTF-8",
       bytes({0xEF, 0xBB, 0xBF, 'A', '\r', '\n', 0xC3, 0xBC, 0xE2, 0x82, 0xAC, '\r', '\n'})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.writeMode, c.writeMode + std::char_traits<char16_t>::length(c.writeMode)));
    FILE* f = _wfopen(u"C:\\enc.txt", c.writeMode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(u16fputs(text.c_str(), f), 0);
    ASSERT_EQ(fclose(f), 0);
    EXPECT_EQ(raw(u"C:\\enc.txt"), c.stored);
    f = _wfopen(u"c:\\ENC.TXT", c.readMode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), text);
    EXPECT_EQ(u16fgetc(f), U16EOF);
    fclose(f);
  }
}

TEST(WideStdio, SettingsBlockInABinaryStream) {
  FILE* f = _wfopen(u"C:\\sky.su", u"wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(u16fprintf(f, u"#OV3 SUNSKY"), 11);
  EXPECT_EQ(u16fprintf(f, u"\nPLACE=%s\nNORTH=%f", u"Z\u00FCrich", 1.5), 28);
  EXPECT_EQ(u16fputc(u'\n', f), WINT(u'\n'));
  fclose(f);
  std::string expected;
  for (char16_t c : std::u16string(u"#OV3 SUNSKY\nPLACE=Z\u00FCrich\nNORTH=1.500000\n")) {
    expected += char(c & 0xFF);
    expected += char(c >> 8);
  }
  EXPECT_EQ(raw(u"C:\\sky.su"), expected);

  f = _wfopen(u"C:\\sky.su", u"rb");
  ASSERT_NE(f, nullptr);
  WCHAR line[512];
  ASSERT_NE(u16fgets(line, 512, f), nullptr);
  EXPECT_EQ(std::u16string(line), u"#OV3 SUNSKY\n");
  WINT c = u16fgetc(f);
  EXPECT_EQ(c, WINT(u'P'));
  EXPECT_EQ(u16ungetc(c, f), c);
  ASSERT_NE(u16fgets(line, 512, f), nullptr);
  EXPECT_EQ(std::u16string(line), u"PLACE=Z\u00FCrich\n");
  ASSERT_NE(u16fgets(line, 512, f), nullptr);
  EXPECT_EQ(std::u16string(line), u"NORTH=1.500000\n");
  EXPECT_EQ(u16fgets(line, 512, f), nullptr);
  EXPECT_EQ(u16ungetc(U16EOF, f), U16EOF);
  fclose(f);
  // An odd byte at the end is no character.
  put_raw(u"C:\\odd.bin", bytes({'A', 0, 'B'}));
  f = _wfopen(u"C:\\odd.bin", u"rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(u16fgetc(f), WINT(u'A'));
  EXPECT_EQ(u16fgetc(f), U16EOF);
  fclose(f);
}

TEST(WideStdio, TextModeLineEndsForNarrowCallsAndAcrossBufferBoundaries) {
  // The narrow calls on a text stream see the same translation.
  FILE* f = _wfopen(u"C:\\scene.wrl", u"wt");
  ASSERT_NE(f, nullptr);
  fprintf(f, "#VRML V2.0 utf8\n%s\n", "Viewpoint {");
  fclose(f);
  EXPECT_EQ(raw(u"C:\\scene.wrl"), "#VRML V2.0 utf8\r\nViewpoint {\r\n");

  // Lines of period three put a CR LF pair across every read boundary of any power-of-two size;
  // then lone CRs (kept) and a CR at the very end.
  std::string ansi, expected;
  for (int i = 0; i < 12000; ++i) {
    ansi += "x\r\n";
    expected += "x\n";
  }
  for (int i = 0; i < 3000; ++i) {
    ansi += (i % 7 == 0) ? "\r\n" : (i % 13 == 0) ? "\r" : "x";
    expected += (i % 7 == 0) ? "\n" : (i % 13 == 0) ? "\r" : "x";
  }
  ansi += "\r";
  expected += "\r";
  put_raw(u"C:\\lines.txt", ansi);
  f = _wfopen(u"C:\\lines.txt", u"r");
  ASSERT_NE(f, nullptr);
  std::string got;
  char buf[1000];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) got.append(buf, n);
  fclose(f);
  EXPECT_TRUE(got == expected) << "differs from byte " << first_difference(got, expected);

  // The same in UTF-16 units, read back through the wide calls.
  std::string units = bytes({0xFF, 0xFE});
  std::u16string wexpected;
  for (char ch : ansi) units += std::string{ch, 0};
  for (char ch : expected) wexpected += char16_t(ch);
  put_raw(u"C:\\lines16.txt", units);
  f = _wfopen(u"C:\\lines16.txt", u"rt, ccs=UNICODE");
  ASSERT_NE(f, nullptr);
  std::u16string wgot;
  for (WINT c; (c = u16fgetc(f)) != U16EOF;) wgot += char16_t(c);
  fclose(f);
  EXPECT_TRUE(wgot == wexpected) << "differs from unit " << first_difference(wgot, wexpected);
}

TEST(WideStdio, Utf8StreamsCarryCharactersBeyondTheBasicPlane) {
  const std::u16string text = u"\U0001F600x";
  FILE* f = _wfopen(u"C:\\emoji.txt", u"w, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  for (char16_t c : text) u16fputc(c, f);  // the two halves in separate calls
  fclose(f);
  EXPECT_EQ(raw(u"C:\\emoji.txt"), bytes({0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80, 'x'}));
  f = _wfopen(u"C:\\emoji.txt", u"r, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  WINT high = u16fgetc(f);
  EXPECT_EQ(high, WINT(0xD83D));
  EXPECT_EQ(u16ungetc(high, f), high);  // gives back the whole character
  EXPECT_EQ(read_all(f), text);
  fclose(f);
  // Appending to a file that has content adds no second mark.
  f = _wfopen(u"C:\\emoji.txt", u"a, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  u16fputs(u"y", f);
  fclose(f);
  EXPECT_EQ(raw(u"C:\\emoji.txt"), bytes({0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80, 'x', 'y'}));
  // Appending follows the mark the file has, not the ccs given.
  put_raw(u"C:\\u16.txt", bytes({0xFF, 0xFE, 'A', 0}));
  f = _wfopen(u"C:\\u16.txt", u"a, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  u16fputs(u"\n", f);
  fclose(f);
  EXPECT_EQ(raw(u"C:\\u16.txt"), bytes({0xFF, 0xFE, 'A', 0, '\r', 0, '\n', 0}));
}

TEST(WideStdio, BadModesAndMissingFiles) {
  for (const char16_t* mode : {u"", u"x", u"rw", u"rbt", u"r++", u"r, ccs=UTF-7", u"rb, ccs=UTF-8", u"r, cs=UTF-8"}) {
    errno = 0;
    EXPECT_EQ(_wfopen(u"C:\\any.txt", mode), nullptr);
    EXPECT_EQ(errno, EINVAL);
  }
  errno = 0;
  EXPECT_EQ(_wfopen(u"C:\\missing.txt", u"rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(ovw_file_exists(u"C:\\missing.txt"));
  EXPECT_EQ(_waccess(u"C:\\missing.txt", 0), -1);
  EXPECT_EQ(_wfopen(u"\\\\server\\share\\a.txt", u"rb"), nullptr);
}

}  // namespace

// String tables read from UTF-16LE ".uni" files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/core_state.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov_test_env.h"

namespace {

// Writes text as UTF-16LE bytes to C:\<name> and returns the Windows path.
std::u16string write_uni(const std::string& name, const std::u16string& text) {
  std::filesystem::path host = std::filesystem::path(ov_test_sandbox()) / "drives" / "C" / name;
  std::filesystem::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary);
  for (char16_t c : text) {
    out.put(static_cast<char>(c & 0xff));
    out.put(static_cast<char>(c >> 8));
  }
  std::u16string path = u"C:\\" + utf8_to_utf16(name);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

std::string text_of(const WCHAR* s) { return utf16_to_utf8(s); }

// One file with every kind of line: a mark at the start of the file and of a later line, comments,
// font lines, quoted and blank entries, the last slot and one past it, a stretch of LF-only line
// ends, a repeated number, an empty line and a last line without CR.
const std::u16string kFixture =
    u"\uFEFF; core strings\r\n"
    u"FONT 10, Arial\r\n"
    u"FONT -11, Tahoma Bold\r\n"
    u"[00100]Render\r\n"
    u"[00101]  \"Quoted text\" trailing\r\n"
    u"\uFEFF[00102]After a mark\r\n"
    u";[00103]Commented out\r\n"
    u"[00705]  \t  \r\n"
    u"[00706]\"\"\r\n"
    u"[31999]Last slot\r\n"
    u"[32000]Past the end\r\n"
    u"[00010]ten\n[00011]eleven\n[00012]twelve\r\n"
    u"[00100]Render again\r\n"
    u"\r\n"
    u"[00200]\tTabbed\tcut here\r\n"
    u"[00201]No line end";

TEST(StringTable, ReadsEveryKindOfLine) {
  _OV3_STRING_TABLE table = ov_create_string_table(write_uni("ov3.uni", kFixture).c_str(), 32000, 1);
  ASSERT_NE(table, nullptr);
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {100, "Render again"},   // the later entry wins
      {101, "Quoted text"},
      {102, "After a mark"},
      {103, "???"},            // comment
      {705, "???"},            // blanks only
      {706, "???"},            // empty quotes
      {31999, "Last slot"},
      {32000, "???"},          // past the slots: neither stored nor read
      {10, "ten"},             // an LF ends nothing: the rest of that line is the text's tail
      {11, "???"},
      {12, "???"},
      {200, "Tabbed"},
      {201, "No line end"},
      {0, "???"},
      {-1, "???"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(ov_get_message(table, c.number)), c.text) << c.number;

  WCHAR face[32];
  int size = 0;
  ov_get_string_table_font(face, &size);
  EXPECT_EQ(text_of(face), "Tahoma Bold");
  EXPECT_EQ(size, -11);
  ov_free_string_table(table, 32000);
}

TEST(StringTable, FontLines) {
  const struct {
    const char* name;
    std::u16string file;
    int fonts;
    const char* face;
    int size;
  } cases[] = {
      {"nt.uni", u"FONT_NT 9,Segoe UI\r\nFONT 12,Courier\r\nFONT_NT 7,Other\r\n", 1, "Segoe UI", 9},
      {"disabled.uni", u"FONT 12,Courier\r\n", 0, "MS Sans Serif", -13},
      {"noface.uni", u"FONT 12\r\nFONT 14,  \r\n", 1, "MS Sans Serif", -13},
      {"long.uni", u"FONT 8, A face name that is much longer than thirty-one\r\n", 1,
       "A face name that is much longer", 8},
  };
  for (const auto& c : cases) {
    // The font settings are the process's; each case starts from the defaults.
    _OV3_STRING_TABLE reset =
        ov_create_string_table(write_uni("reset.uni", u"FONT -13,MS Sans Serif\r\n").c_str(), 10, 1);
    ov_free_string_table(reset, 10);
    _OV3_STRING_TABLE table = ov_create_string_table(write_uni(c.name, c.file).c_str(), 10, c.fonts);
    ASSERT_NE(table, nullptr) << c.name;
    WCHAR face[32];
    int size = 0;
    ov_get_string_table_font(face, &size);
    EXPECT_EQ(text_of(face), c.face) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
    ov_free_string_table(table, 10);
  }
}

TEST(StringTable, MissingFileAndNoTable) {
  // No main table, as before start-up, whatever an earlier test of this process installed.
  _OV3_STRING_TABLE main = ov_main_string_table();
  ov_set_main_string_table(nullptr);
  EXPECT_EQ(ov_create_string_table(u"C:\\absent\\ov3.uni", 32000, 1), nullptr);
  EXPECT_EQ(ov_main_string_table(), nullptr);
  EXPECT_EQ(text_of(ov_get_message(nullptr, 5)), "???");
  ov_set_main_string_table(main);
}

TEST(StringTable, OverlongLineKeepsItsHeadAndLosesNoFollowingLine) {
  std::u16string file = u"[00300]" + std::u16string(2000, u'x') + u"\r\n[00301]next\r\n";
  _OV3_STRING_TABLE table = ov_create_string_table(write_uni("long.uni", file).c_str(), 1000, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(u16len(ov_get_message(table, 300)), 1023u - 7u);
  EXPECT_EQ(text_of(ov_get_message(table, 301)), "next");
  ov_free_string_table(table, 1000);
}

TEST(StringTable, ReadUnicodeLine) {
  std::u16string path = write_uni("lines.uni", u"a\nb\r\n\r\nlast");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  WCHAR line[OV_UNICODE_LINE_UNITS];
  EXPECT_EQ(read_unicode_line(line, file), 3);
  EXPECT_EQ(std::u16string(line), u"a\nb");
  EXPECT_EQ(read_unicode_line(line, file), 0);
  EXPECT_EQ(read_unicode_line(line, file), 4);
  EXPECT_EQ(std::u16string(line), u"last");
  EXPECT_EQ(read_unicode_line(line, file), -1);
  CloseHandle(file);
}

TEST(StringTable, MainTableAndLanguageSwitch) {
  write_uni("lang/ov3.uni", u"FONT 11,Verdana\r\n[05081]Rendering\r\n");
  std::u16string host_path = write_uni("lang/host.uni", u"FONT 20,Wingdings\r\n[00007]Host text\r\n");
  u16cpy(ov_string_dir, u"C:\\lang\\");

  _OV3_STRING_TABLE old_main = ov_create_string_table(write_uni("old.uni", u"[05081]Old\r\n").c_str(), 32000, 0);
  ASSERT_EQ(ov_set_main_string_table(old_main), 1);
  EXPECT_EQ(text_of(ov_get_message(nullptr, 5081)), "Old");
  _OV3_STRING_TABLE old_host = ov_create_string_table(write_uni("oldhost.uni", u"[00007]x\r\n").c_str(), 100, 0);

  _OV3_STRING_TABLE host = ov_reinit_string_tables(old_host, host_path.c_str(), 100);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(text_of(ov_get_message(nullptr, 5081)), "Rendering");
  EXPECT_EQ(text_of(ov_get_message(host, 7)), "Host text");
  // The host table is reloaded with all 32000 slots and without font lines.
  EXPECT_EQ(text_of(ov_get_message(host, 31999)), "???");
  WCHAR face[32];
  int size = 0;
  ov_get_string_table_font(face, &size);
  EXPECT_EQ(text_of(face), "Verdana");
  EXPECT_EQ(size, 11);

  ov_free_string_table(host, 32000);
  ov_free_string_table(ov_main_string_table(), 32000);
  ov_set_main_string_table(nullptr);
}

TEST(StringTable, DupeString) {
  EXPECT_EQ(ov_dupestring(nullptr), nullptr);
  const WCHAR text[] = u"Gr\u00fc\u00dfe";
  WCHAR* copy = ov_dupestring(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_EQ(std::u16string(copy), std::u16string(text));
  ov_free(copy);
}

}  // namespace

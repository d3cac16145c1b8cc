// A localized string table backed by English, and the content dictionary.
#include "nkt/string_table_pair.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <win32/paths.h>

#include <fstream>
#include <string>

namespace {

std::u16string u16(const CNKTString& s) { return s.Wide(); }

// A table file as it ships: UTF-16 LE with its mark.
void put_utf16(const WCHAR* windowsPath, const std::u16string& text) {
  // Binary mode keeps the CR LF pairs as given.
  std::ofstream out(ovw_host_path(windowsPath), std::ios::binary);
  out << "\xFF\xFE";
  // Low byte first, each sent as a char so that it is written raw: u'A' (0x0041) becomes 41 00.
  for (char16_t c : text) out << char(c & 0xFF) << char(c >> 8);
}

void put_table(const WCHAR* path, const std::u16string& lines) { put_utf16(path, u"<xml>\r\n" + lines + u"</xml>\r\n"); }

}  // namespace

TEST(StringTablePair, LocalizedTextsFallBackToEnglishById) {
  // Each text repeats its id as a prefix that the answers drop: "1: One" reads as One. Id 2 is
  // left out of the French table to force the step back to English.
  put_table(u"C:\\en.xml", u"<string id=\"1\" localized=\"1: One\"/>\r\n<string id=\"2\" localized=\"2: Two\"/>\r\n");
  put_table(u"C:\\fr.xml", u"<string id=\"1\" localized=\"1: Un\"/>\r\n");
  CNKTStringTablePair pair;
  EXPECT_TRUE(pair.Load(u"C:\\fr.xml", u"C:\\en.xml"));
  EXPECT_EQ(u16(pair.GetString(1)), u"Un");
  // true asks for the English text even though the French table has id 1.
  EXPECT_EQ(u16(pair.GetString(1, true)), u"One");
  EXPECT_EQ(u16(pair.GetString(2)), u"Two");
  EXPECT_EQ(u16(pair.GetString(3)), u"??? [3]");
}

TEST(StringTablePair, MissingFilesAndSharedTables) {
  put_table(u"C:\\en.xml", u"<string id=\"1\" localized=\"1: One\"/>\r\n");
  CNKTStringTablePair pair;
  EXPECT_EQ(u16(pair.GetString(1)), u"");  // nothing loaded
  // The English table is required: without it the load fails, though the file given as localized
  // exists.
  EXPECT_FALSE(pair.Load(u"C:\\en.xml", u"C:\\missing.xml"));
  EXPECT_FALSE(pair.IsLoaded());
  // English serves both when the localized file is missing, and the answer says so.
  EXPECT_FALSE(pair.Load(u"C:\\de.xml", u"C:\\en.xml"));
  // So false from Load does not by itself mean that there are no texts to give.
  EXPECT_EQ(u16(pair.GetString(1)), u"One");
  // One table for two names of one file.
  EXPECT_TRUE(pair.Load(u"C:\\EN.XML", u"C:\\en.xml"));
  EXPECT_EQ(u16(pair.GetString(1)), u"One");
}

TEST(ContentDictionary, LooksUpEnglishWithCaseAndAnswersOtherTextsAsTheyAre) {
  put_utf16(u"C:\\dict.xml",
            u"<xml>\r\n<entry english=\"Stone\" localized=\"Pierre\"/>\r\n<entry english=\"Brick &amp; Tile\" "
            u"localized=\"Brique et tuile\"/>\r\n<entry english=\"Half\"/>\r\n</xml>\r\n");
  CNKTContentDictionary dictionary;
  ASSERT_TRUE(dictionary.Load(u"C:\\dict.xml"));
  // Half has no localized text and is not counted.
  EXPECT_EQ(dictionary.GetCount(), 2u);
  EXPECT_EQ(u16(dictionary.Lookup(u"Stone")), u"Pierre");
  // Entities are decoded on loading, so the key has a plain & where the file has &amp;.
  EXPECT_EQ(u16(dictionary.Lookup(u"Brick & Tile")), u"Brique et tuile");
  EXPECT_EQ(u16(dictionary.Lookup(u"stone")), u"stone");
  EXPECT_EQ(u16(dictionary.Lookup(u"Half")), u"Half");
  put_utf16(u"C:\\bad.xml", u"<xml><entry english=\"Stone\" localized=\"Pierre\"></xml>");
  EXPECT_FALSE(dictionary.Load(u"C:\\bad.xml"));
  // The entry in bad.xml is not closed, and the failed load also dropped the earlier entries:
  // Stone no longer gives Pierre.
  EXPECT_EQ(u16(dictionary.Lookup(u"Stone")), u"Stone");
  EXPECT_FALSE(dictionary.Load(u"C:\\none.xml"));
}

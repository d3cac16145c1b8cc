// String tables: both file formats, the fallback text, first-duplicate-wins, load errors and the
// replacement of markers in windows, menus and files.
#include "nkt/string_table.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <win32/clock.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/user.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string u16(const CNKTString& s) { return s.Wide(); }

// Adds no mark. The XML tables below get FF FE put in front by the caller, while the line-format
// tables are written without one.
std::string utf16le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

void put_bytes(const WCHAR* windowsPath, const std::string& bytes) {
  std::ofstream out(ovw_host_path(windowsPath), std::ios::binary);
  out << bytes;
}

std::string file_bytes(const WCHAR* windowsPath) {
  std::ifstream in(ovw_host_path(windowsPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Picks boxes by caption, which tells the duplicate warnings from the load errors, and keeps them
// in the order of the log.
std::vector<ovw::MsgBoxRecord> boxes_captioned(const std::u16string& caption) {
  std::vector<ovw::MsgBoxRecord> out;
  for (const auto& box : ovw::msgbox_log())
    if (box.caption == caption) out.push_back(box);
  return out;
}

class StringTable : public ::testing::Test {
 protected:
  // The test clock lets the waits for a missing file pass without real time, and the log is
  // emptied so that a test counts its own boxes.
  void SetUp() override {
    ovw::clock_set_test_mode(true);
    ovw::msgbox_clear();
  }
};

// An XML table with a duplicate id, an id out of range, damaged lines and a last line without CR LF.
const std::u16string kXmlTable =
    u"<xml>\r\n"
    u"\t<string id=\"1207\" localized=\"1207: Render &amp; save\"/>\r\n"
    u"\t<String Id=\"7\" note=\"x\" Localized=\"7: Open\"/>\r\n"
    u"\t<string id=\"8\" localized=\"xOpen\"/>\r\n"
    u"\t<string id=\"9\" localized=\"9: one\\ntwo\"/>\r\n"
    u"\t<string id=\"10\" localized=\"10: &amp;lt;\"/>\r\n"
    u"\t<string id=\"100001\" localized=\"100001: far\"/>\r\n"
    u"\t<string id=\"7\" localized=\"7: Second\"/>\r\n"
    u"\t<string id=\"12\" localized=\"unclosed/>\r\n"
    u"\t<string id=\"11\" localized=\"11: last\"/>";

}  // namespace

TEST_F(StringTable, XmlTableInBothEncodingsAnswersByIdAndKeepsTheFirstDuplicate) {
  std::string utf8 = "\xEF\xBB\xBF";
  // Narrowing each unit to one byte gives valid UTF-8 because the table holds nothing but ASCII
  // characters.
  for (char16_t c : kXmlTable) utf8 += char(c);
  const struct {
    const WCHAR* path;
    std::string bytes;
  } files[] = {{u"C:\\table16.xml", "\xFF\xFE" + utf16le(kXmlTable)}, {u"C:\\table8.xml", utf8}};
  for (const auto& f : files) {
    SCOPED_TRACE(std::string(CNKTString(f.path).Ansi()));
    // Both passes load the same duplicate, so without this the second would find two boxes instead
    // of one.
    ovw::msgbox_clear();
    put_bytes(f.path, f.bytes);
    CNKT_XMLStringTable table(f.path, 100000, 0);
    // The id prefix is dropped and entities are decoded once: &amp;lt; becomes &lt; and not <. The
    // two characters \n in the file become a line feed. Id 100001 lies just above the limit of
    // 100000 given to the constructor. Id 12 has no closing quote and stays undefined, yet id 11
    // on the line after it is still read.
    const struct {
      UINT id;
      const WCHAR* text;
    } cases[] = {
        {1207, u"Render & save"}, {7, u"Open"},         {8, u"Open"},  {9, u"one\ntwo"},
        {10, u"&lt;"},            {100001, u"??? [100001]"}, {11, u"last"}, {12, u"??? [12]"},
    };
    for (const auto& c : cases) EXPECT_EQ(u16(table.Lookup(c.id)), c.text) << c.id;
    const auto duplicates = boxes_captioned(u"String already assigned");
    ASSERT_EQ(duplicates.size(), 1u);
    // The box shows the text that is kept, not the rejected "Second".
    EXPECT_EQ(duplicates[0].text, u"Open");
    EXPECT_TRUE(boxes_captioned(u"String Table Error").empty());

    CNKTString out;
    EXPECT_TRUE(table.Lookup(7, out));
    EXPECT_EQ(u16(out), u"Open");
    // A miss returns false but still overwrites out with the fallback, so out cannot be relied on
    // to keep its old text.
    EXPECT_FALSE(table.Lookup(500, out));
    EXPECT_EQ(u16(out), u"??? [500]");
    EXPECT_TRUE(table.IsDefined(1207));
    EXPECT_FALSE(table.IsDefined(100001));
  }
}

TEST_F(StringTable, FallbackTextIsSharedAndChangesWithEveryMiss) {
  put_bytes(u"C:\\t.xml", "\xFF\xFE" + utf16le(u"<string id=\"1\" localized=\"1: one\"/>\r\n"));
  CNKT_XMLStringTable table(u"C:\\t.xml", 100, 1);
  // A miss returns a reference to one text that the table reuses. The Lookup of 60 below changes
  // what first reads, so a caller that needs the text beyond the next miss has to copy it.
  const CNKTString& first = table.Lookup(50);
  EXPECT_EQ(u16(first), u"??? [50]");
  EXPECT_EQ(&table.Lookup(50), &first);
  table.Lookup(60);
  EXPECT_EQ(u16(first), u"??? [60]");
  // The constructor's last argument is the lowest id accepted, here 1, which leaves 0 outside the
  // range.
  EXPECT_FALSE(table.AddString(0, u"below the range"));
  // Added texts go through the same escape step as texts from a file: backslash and r become one
  // carriage return.
  EXPECT_TRUE(table.AddString(2, u"two\\r"));
  EXPECT_EQ(u16(table.Lookup(2)), u"two\r");
}

TEST_F(StringTable, TablesThatCannotLoadShowTheErrorAtEachLookupAndAnswerTheFallback) {
  put_bytes(u"C:\\nomark.xml", "<string id=\"1\" localized=\"1: one\"/>\r\n");
  const struct {
    const WCHAR* path;
    bool xml;
    bool retried;  // a missing table is waited for, as a busy one would be
  } cases[] = {{u"C:\\nomark.xml", true, false}, {u"C:\\missing.xml", true, true}, {u"C:\\missing.txt", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.path).Ansi()));
    ovw::msgbox_clear();
    const uint64_t before = ovw::clock_now_ms();
    CNKTUnicodeStringTable* table =
        c.xml ? new CNKT_XMLStringTable(c.path, 100, 0) : new CNKTUnicodeStringTable(c.path, 100, 0);
    // This query and the IsDefined below show one box each, which makes the two errors expected.
    EXPECT_EQ(u16(table->Lookup(1)), u"??? [1]");
    EXPECT_FALSE(table->IsDefined(1));
    const auto errors = boxes_captioned(u"String Table Error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text, u"Error populating string table");
    EXPECT_EQ(errors[0].owner, nullptr);
    // Deleting a CNKT_XMLStringTable through this pointer needs a virtual destructor in
    // CNKTUnicodeStringTable.
    delete table;
    // The wait is checked just for the row marked retried; a false flag makes no claim about the
    // time taken.
    if (c.retried) EXPECT_GE(ovw::clock_now_ms() - before, 5000u);  // on the test clock, not in real time
  }
}

TEST_F(StringTable, LineFormatCasesTable) {
  // [00] reads as id 0, while [x] is not a number and does not turn into 0. Of several quoted
  // texts the first counts. A semicolon starts a comment, and one inside the quotes leaves the id
  // undefined. A lone line feed is dropped, joining "lf" and "only", and a last line needs no CR
  // LF.
  const struct {
    std::u16string file;
    UINT id;
    const WCHAR* text;  // null: the id is not defined
  } cases[] = {
      {u"[12] \"a;b\"\r\n", 12, nullptr},
      {u"[0] \"zero\"\r\n", 0, u"zero"},
      {u"[00] \"zz\"\r\n", 0, u"zz"},
      {u"[x] \"no\"\r\n", 0, nullptr},
      {u"[5] \"one\" \"two\" \"three\"\r\n", 5, u"one"},
      {u"; only a comment\r\n\r\n[6] \"text\" ; said\r\n", 6, u"text"},
      {u"[7] \"lf\nonly\"\r\n", 7, u"lfonly"},
      {u"[8] \"kept\"", 8, u"kept"},
      {u"[1]\"a\"\r\n[9] \"b\\nc\"", 9, u"b\nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.file.c_str()).Ansi()));
    put_bytes(u"C:\\lines.txt", utf16le(c.file));
    CNKTUnicodeStringTable table(u"C:\\lines.txt", 100, 0);
    EXPECT_EQ(table.IsDefined(c.id), c.text != nullptr);
    if (c.text) EXPECT_EQ(u16(table.Lookup(c.id)), c.text);
  }
  // The log is not cleared between the cases, so this covers them all: a line that cannot be read
  // is skipped without a box.
  EXPECT_TRUE(ovw::msgbox_log().empty());
}

TEST_F(StringTable, ReplaceMarkerHandlesTheFirstMarkersIdOnly) {
  put_bytes(u"C:\\m.txt", utf16le(u"[12] \"Twelve\"\r\n[13] \"Thirteen\"\r\n"));
  CNKTUnicodeStringTable table(u"C:\\m.txt", 100, 0);
  // The first marker decides the id, and each occurrence of that id is replaced; [13] stays
  // although the table has it. An unknown id still counts as replaced, by the fallback text. When
  // the first brackets hold no number, the valid [12] after them is not reached.
  const struct {
    const WCHAR* text;
    bool replaced;
    const WCHAR* result;
  } cases[] = {
      {u"[12] and [12]", true, u"Twelve and Twelve"},
      {u"[12] then [13]", true, u"Twelve then [13]"},
      {u"[99]", true, u"??? [99]"},
      {u"[x] [12]", false, u"[x] [12]"},
      {u"no marker", false, u"no marker"},
      {u"open [12", false, u"open [12"},
  };
  for (const auto& c : cases) {
    CNKTString text(c.text);
    EXPECT_EQ(table.ReplaceMarker(text), c.replaced) << std::string(CNKTString(c.text).Ansi());
    EXPECT_EQ(u16(text), c.result);
  }
}

TEST_F(StringTable, WindowsMenusAndFilesAreLocalized) {
  put_bytes(u"C:\\ui.txt", utf16le(u"[1] \"File\"\r\n[2] \"Open\"\r\n[3] \"Title\"\r\n[4] \"Deep\"\r\n"));
  CNKTUnicodeStringTable table(u"C:\\ui.txt", 100, 0);

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"NktLocalizeTest";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, u"NktLocalizeTest", u"[3]", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"NktLocalizeTest", u"Go: [2]", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
  HWND grandchild = CreateWindowExW(0, u"NktLocalizeTest", u"[1]", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
  ASSERT_TRUE(grandchild);
  EXPECT_TRUE(table.LocalizeWindow(top));
  EXPECT_EQ(u16(CNKTString::FromWindowText(top)), u"Title");
  EXPECT_EQ(u16(CNKTString::FromWindowText(child)), u"Go: Open");
  EXPECT_EQ(u16(CNKTString::FromWindowText(grandchild)), u"[1]");  // direct children only
  // The cast picks the HWND overload; a bare nullptr would fit the CWnd* one just as well.
  EXPECT_FALSE(table.LocalizeWindow(static_cast<HWND>(nullptr)));
  // The MFC form works on the wrapped handle.
  SetWindowTextW(top, u"[1]");
  CWnd wrapper;
  // A wrapper with no window attached is refused just like a null pointer.
  EXPECT_FALSE(table.LocalizeWindow(&wrapper));
  EXPECT_FALSE(table.LocalizeWindow(static_cast<CWnd*>(nullptr)));
  wrapper.Attach(top);
  EXPECT_TRUE(table.LocalizeWindow(&wrapper));
  EXPECT_EQ(u16(CNKTString::FromWindowText(top)), u"File");
  // Detached first, so that the wrapper does not act on the handle in its destructor after the
  // window is destroyed.
  wrapper.Detach();
  DestroyWindow(top);

  // Three levels deep: unlike child windows, submenus are localized all the way down, as "Deep"
  // shows.
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  HMENU deeper = CreatePopupMenu();
  AppendMenuW(deeper, MF_STRING, 41, u"[4]");
  AppendMenuW(popup, MF_STRING | MF_CHECKED, 40, u"[2]...");
  AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(popup, MF_POPUP, UINT_PTR(deeper), u"More");
  AppendMenuW(bar, MF_POPUP, UINT_PTR(popup), u"[1]");
  EXPECT_TRUE(table.LocalizeMenu(bar));
  WCHAR text[64];
  GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"File");
  // Changing an item's text must leave the rest of the item alone: its submenu here, its id and
  // check mark below.
  EXPECT_EQ(GetSubMenu(bar, 0), popup);
  GetMenuStringW(popup, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"Open...");
  EXPECT_EQ(GetMenuItemID(popup, 0), 40u);
  EXPECT_TRUE(GetMenuState(popup, 0, MF_BYPOSITION) & MF_CHECKED);
  GetMenuStringW(deeper, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"Deep");
  EXPECT_FALSE(table.LocalizeMenu(static_cast<HMENU>(nullptr)));
  // The MFC form works on the wrapped handle.
  HMENU single = CreatePopupMenu();
  AppendMenuW(single, MF_STRING, 50, u"[3]");
  CMenu menu_wrapper;
  EXPECT_FALSE(table.LocalizeMenu(&menu_wrapper));
  menu_wrapper.Attach(single);
  EXPECT_TRUE(table.LocalizeMenu(&menu_wrapper));
  GetMenuStringW(single, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"Title");
  // Detach hands the menu back, so it is destroyed once, here, and not again by the wrapper. It
  // belongs to no other menu, so destroying bar would not free it.
  DestroyMenu(menu_wrapper.Detach());
  // Takes popup and deeper with it, as they are attached as submenus.
  DestroyMenu(bar);

  put_bytes(u"C:\\page.txt", "<h1>[3]</h1>\r\nlone\nfeed\r\n[2] \xE9t\xE9");
  EXPECT_TRUE(table.LocalizeFile(u"C:\\page.txt"));
  // The result goes to a new file whose name has a "c" added. The file is handled as 8-bit text,
  // so the E9 bytes pass through unchanged. The lone line feed is dropped, and the last line gets
  // no CR LF because it had none.
  EXPECT_EQ(file_bytes(u"C:\\page.txtc"), "<h1>Title</h1>\r\nlonefeed\r\nOpen \xE9t\xE9");
  EXPECT_FALSE(table.LocalizeFile(u"C:\\absent.txt"));
}

TEST_F(StringTable, LookupIntoTheClassLibrarysStringKeepsEveryCharacter) {
  put_bytes(u"C:\\w.xml", "\xFF\xFE" + utf16le(u"<string id=\"5\" localized=\"5: \u6E32\u67D3 caf\u00E9 \u20AC\"/>\r\n"));
  CNKT_XMLStringTable table(u"C:\\w.xml", 100, 1);
  CString out;
  EXPECT_TRUE(table.Lookup(5, out));
  EXPECT_EQ(out.str(), std::u16string(table.Lookup(5).Wide()));
  // A detour through 8-bit text could lose this character. Find gives -1 when it is absent.
  EXPECT_NE(out.Find(u'\u6E32'), -1);
  EXPECT_FALSE(table.Lookup(6, out));
  // The string's other forms: built from, appended and read from a window through its wrapper.
  CNKTString s(CString(u"\u6E32"));
  s += CString(u"x");
  EXPECT_EQ(u16(s), u"\u6E32x");
  EXPECT_TRUE(CNKTString::FromWindowText(static_cast<CWnd*>(nullptr)).IsEmpty());
}

// The threads of a program ask one table at once: it loads once, every thread gets its own texts,
// and an id the table lacks answers each thread with that id.
TEST_F(StringTable, ThreadsAskingAtOnceShareOneLoad) {
  put_bytes(u"C:\\shared.xml", "\xFF\xFE" + utf16le(kXmlTable));
  CNKT_XMLStringTable table(u"C:\\shared.xml", 100000, 0);
  // Sized before the threads start, and each thread writes just its own element, so the vectors
  // need no lock.
  std::vector<std::u16string> found(8), missing(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // Many rounds make it likely that lookups of different threads overlap.
      for (int round = 0; round < 50; ++round) {
        found[size_t(i)] = u16(table.Lookup(11));
        CNKTString text;
        // The form that fills the caller's string is used for misses, since the returned reference
        // is to a text shared by all misses. Each thread asks its own id, 500 to 507, so an answer
        // meant for another thread would show.
        if (!table.Lookup(UINT(500 + i), text)) missing[size_t(i)] = u16(text);
      }
    });
  // The results are read after the joins, which make the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(found[size_t(i)], u"last") << i;
    EXPECT_EQ(missing[size_t(i)], u"??? [" + std::u16string(CNKTString(std::to_string(500 + i).c_str()).Wide()) + u"]") << i;
  }
  EXPECT_TRUE(boxes_captioned(u"String Table Error").empty());
}

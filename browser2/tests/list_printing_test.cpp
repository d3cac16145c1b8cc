// Printing a report list on the virtual printer: column groups, pages, headers, the print-to-file
// road and the text lines of the print framework.
#include <browser2/NKTListCtrlPrinter.h>
#include <gtest/gtest.h>

#include "ov_test_programs.h"

#include <win32/paths.h>
#include <win32/printer_settings.h>
#include <win32/registry.h>
#include <win32/user_script.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Group {
  int first, last;
  UINT firstPage;                   // the document's page the group starts on
  std::vector<std::u16string> headings;  // the data page's columns, in order
};

// The list printer with the groups it prints written down; it can also give the job up halfway.
class RecordingPrinter : public CNKTListCtrlPrinter {
 public:
  using CNKTListCtrlPrinter::CNKTListCtrlPrinter;
  void PrintGroup(int first, int last) override {
    Group g{first, last, m_pInfo->m_nPhysicalPage, {}};
    CListCtrlDataPage page(this, m_pList, first, last);
    page.Print();
    for (const GPrintColumn& c : page.Columns()) g.headings.push_back(LPCWSTR(c.heading));
    groups.push_back(g);
    if (abortAfterFirst) m_pInfo->m_bContinuePrinting = FALSE;
  }
  std::vector<Group> groups;
  bool abortAfterFirst = false;
};

class ListPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    ovw::script_clear();
    static int count = 0;
    folder = std::u16string(u"C:\\Printed\\t") + char16_t(u'0' + (count++ % 10));
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, u"OutputFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD((folder.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    out = ovw_host_path(folder);
    std::filesystem::remove_all(out);
    ASSERT_TRUE(list.CreateEx(0, WC_LISTVIEWW, u"", WS_POPUP | LVS_REPORT, CRect(0, 0, 800, 400), nullptr, 0));
  }
  void TearDown() override {
    list.DestroyWindow();
    ovw::script_clear();
  }
  void fill(int columns, int width, int rows) {
    for (int c = 0; c < columns; ++c) {
      CString heading;
      heading.Format(u"Heading number %d", c);
      list.InsertColumn(c, heading, LVCFMT_LEFT, width);
    }
    for (int r = 0; r < rows; ++r) {
      CString text;
      text.Format(u"Row %d", r);
      list.InsertItem(r, text);
      for (int c = 1; c < columns; ++c) {
        text.Format(u"Cell %d of row %d, a text much longer than its column on paper", c, r);
        list.SetItemText(r, c, text);
      }
    }
  }
  std::vector<std::string> pages() const {
    std::vector<std::string> files;
    if (std::filesystem::exists(out))
      for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  CWinApp app{u"ListPrinting"};
  CListCtrl list;
  std::u16string folder;
  std::string out;
};

// Ink (anything darker than the paper) in a part of a page.
bool ink(const std::string& png, int x, int y, int w, int h) {
  const std::string geometry = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
  return ov_test_exec({"convert", png, "-crop", geometry, "+repage", "-format", "%[fx:minima]", "info:"}) != "1";
}

TEST_F(ListPrinting, WideListPrintsInColumnGroupsWithPageNumbersRunningOn) {
  fill(12, 150, 100);
  RecordingPrinter printer(&list, 0);
  printer.SetTitle(u"Missing content");
  printer.SetFooter(u"Orvista");
  EXPECT_EQ(printer.GetColumnCount(), 12);
  EXPECT_TRUE(printer.IsKindOf(RUNTIME_CLASS(GPrintJob)));
  ovw::script_print_answer({});
  ASSERT_EQ(printer.Print(), GPrintJob::kPrinted);

  // The screen's 96 pixels an inch against a 25.5 cm wide page: groups of at most 642 list pixels,
  // each ending with the column that made it too wide.
  ASSERT_EQ(printer.groups.size(), 3u);
  const std::pair<int, int> spans[] = {{1, 4}, {5, 8}, {9, 11}};
  for (size_t g = 0; g < 3; ++g) {
    EXPECT_EQ(printer.groups[g].first, spans[g].first);
    EXPECT_EQ(printer.groups[g].last, spans[g].second);
    const std::vector<std::u16string>& h = printer.groups[g].headings;
    ASSERT_EQ(h.size(), size_t(spans[g].second - spans[g].first + 2));
    EXPECT_EQ(h.front(), u"Heading number 0");  // every group is led by the first column
    EXPECT_EQ(h[1], u"Heading number " + std::u16string(1, char16_t(u'0' + spans[g].first)));
  }
  // A hundred rows take two pages a group; each group starts on a page of its own, numbered on.
  EXPECT_EQ(printer.groups[0].firstPage, 1u);
  EXPECT_EQ(printer.groups[1].firstPage, 3u);
  EXPECT_EQ(printer.groups[2].firstPage, 5u);
  const std::vector<std::string> files = pages();
  ASSERT_EQ(files.size(), 6u);

  // The header band: date and time at the left edge, the title centred, the page number at the
  // right edge, nothing between them.
  const std::string first = files.front();
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", first}), "2550 3300");
  EXPECT_TRUE(ink(first, 0, 0, 60, 60));
  EXPECT_TRUE(ink(first, 1275 - 200, 0, 400, 60));
  EXPECT_TRUE(ink(first, 2550 - 60, 0, 60, 60));
  EXPECT_FALSE(ink(first, 900, 0, 100, 60));
  EXPECT_FALSE(ink(first, 1650, 0, 100, 60));
  // Cells are clipped at their column's right gap: five columns of a fifth of the page each (510
  // pixels), the long texts of column 1 stop 7 pixels (1.5%) before column 2 starts.
  EXPECT_TRUE(ink(first, 900, 300, 113, 2700));
  EXPECT_FALSE(ink(first, 1013, 300, 7, 2700));
}

TEST_F(ListPrinting, CancelledDialogsAndAnAbortedJobLeaveNoPage) {
  fill(3, 100, 5);
  {
    RecordingPrinter printer(&list, 0);
    ovw::script_print_cancel();
    EXPECT_EQ(printer.Print(), GPrintJob::kDialogCancelled);
  }
  {
    RecordingPrinter printer(&list, 0);
    ovw::script_print_answer({});
    ovw::script_print_to_file();
    ovw::script_file_cancel();
    EXPECT_EQ(printer.Print(), GPrintJob::kOutputFileCancelled);
    EXPECT_TRUE(printer.groups.empty());
  }
  {
    RecordingPrinter printer(&list, 0);
    printer.abortAfterFirst = true;
    ovw::script_print_answer({});
    EXPECT_EQ(printer.Print(), GPrintJob::kPrinted);
    EXPECT_EQ(printer.groups.size(), 1u);
  }
  EXPECT_TRUE(pages().empty());
}

TEST_F(ListPrinting, PrintedToAFileTheDocumentsPagesCarryItsName) {
  fill(3, 100, 5);
  RecordingPrinter printer(&list, 0);
  ovw::script_print_answer({});
  ovw::script_print_to_file();
  std::filesystem::create_directories(out);  // the dialog asks for a folder that exists
  ovw::script_file_answer(folder + u"\\list.prn");
  ASSERT_EQ(printer.Print(), GPrintJob::kPrinted);
  EXPECT_EQ(printer.m_strOutputFile, CString((folder + u"\\list.prn").c_str()));
  const std::vector<std::string> files = pages();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(std::filesystem::path(files[0]).filename().string(), "list.prn-1.png");
}

TEST_F(ListPrinting, SilentPrintingNeedsNoAnswerAndZeroWidthColumnsPrint) {
  fill(4, 0, 3);  // every column 0 wide
  RecordingPrinter printer(&list, 1);
  ASSERT_EQ(printer.Print(), GPrintJob::kPrinted);
  ASSERT_EQ(printer.groups.size(), 1u);
  EXPECT_EQ(printer.groups[0].headings.size(), 4u);
  EXPECT_EQ(pages().size(), 1u);
  // A list of one column prints nothing.
  CListCtrl single;
  ASSERT_TRUE(single.CreateEx(0, WC_LISTVIEWW, u"", WS_POPUP | LVS_REPORT, CRect(0, 0, 100, 100), nullptr, 0));
  single.InsertColumn(0, u"Only", LVCFMT_LEFT, 80);
  RecordingPrinter lone(&single, 1);
  EXPECT_EQ(lone.Print(), GPrintJob::kPrinted);
  EXPECT_TRUE(lone.groups.empty());
  single.DestroyWindow();
}

TEST(PrintTextLine, ControlCharactersCutTheLineIntoSegments) {
  using P = GPrintTextLineParser;
  struct Case {
    std::u16string text;
    std::vector<std::pair<std::u16string, int>> segments;  // text and alignment
  };
  const Case cases[] = {
      {u"A\x1F" u"B\x1E" u"C", {{u"A", P::kLeft}, {u"B", P::kCentre}, {u"C", P::kRight}}},
      {u"a\x1F\x1F" u"b", {{u"a\x1F" u"b", P::kLeft}}},  // doubled: the character itself
      {u"\x1E" u"R", {{u"", P::kLeft}, {u"R", P::kRight}}},
  };
  for (const Case& c : cases) {
    const std::vector<P::Segment> s = P::Parse(c.text.c_str());
    ASSERT_EQ(s.size(), c.segments.size());
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].text, c.segments[i].first);
      EXPECT_EQ(int(s[i].align), c.segments[i].second);
    }
  }
  const std::vector<P::Segment> s = P::Parse(u"Name\x1C" u"12\n" u"Next");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(s[1].dots);
  EXPECT_FALSE(s[1].newLine);
  EXPECT_TRUE(s[2].newLine);
  EXPECT_EQ(s[2].text, u"Next");
}

}  // namespace

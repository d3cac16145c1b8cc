// The virtual printer: its resolution and sheet from the registry, the print dialog answered by the
// scriptable user, and the pages of a document written as PNG files when they end.
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <win32/commdlg.h>
#include <win32/paths.h>
#include <win32/registry.h>
#include <win32/user_script.h>
#include <win32/printer_settings.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace {

// Creating the key also opens one that exists, so several values can be set in turn. A failed
// assertion leaves only this function, not the test that called it.
void set_dword(const WCHAR* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// Starts each test with a fresh printer key that holds nothing but the output folder, with that
// folder removed and with no scripted answers. The resolution and the sheet are therefore the
// defaults until a test sets them.
struct Printing : ::testing::Test {
  std::u16string folder;
  std::string out;
  void SetUp() override {
    // Values written by an earlier test would otherwise carry over into this one.
    RegDeleteKeyW(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY);
    // The folder names go from t0 to t9 and then repeat, so the folder may hold pages of an
    // earlier test and is removed below.
    folder = std::u16string(u"C:\\Spool\\t") + char16_t(u'0' + (count++ % 10));
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The size is in bytes and includes the terminating null: 11 characters and the null make 24
    // bytes.
    RegSetValueExW(key, u"OutputFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD((folder.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    out = ovw_host_path(folder);
    std::filesystem::remove_all(out);
    ovw::script_clear();
  }
  // Counts the entries of the output folder. The folder is absent after SetUp, and that counts as
  // no pages.
  size_t pages() const {
    if (!std::filesystem::exists(out)) return 0;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(out); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
  }
  // Queues one answer, runs the dialog and frees the two memory blocks it hands out, leaving the
  // caller to delete the DC. An orientation of 0 leaves the sheet as the registry or the default
  // has it.
  HDC print_dc(int orientation) {
    ovw::PrintAnswer answer;
    answer.orientation = orientation;
    ovw::script_print_answer(answer);
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
    // An ASSERT cannot be used in a function that returns a value, so the callers check the DC for
    // null themselves.
    EXPECT_TRUE(PrintDlgW(&pd));
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    return pd.hDC;
  }
  // Static because a new fixture object is made for each test, and the number has to go on between
  // them.
  static int count;
};
int Printing::count = 0;

TEST_F(Printing, TheDialogIsCancelledWithoutAnAnswerAndGivesThePrintersDcWithOne) {
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC;
  EXPECT_FALSE(PrintDlgW(&pd));  // nobody answers
  ovw::script_print_cancel();
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(pd.hDC, nullptr);
  pd.lStructSize = 12;
  // An answer is waiting, so a refusal here can only come from the structure's size.
  ovw::script_print_answer({});
  EXPECT_FALSE(PrintDlgW(&pd));  // a structure of another size is refused
  // Drops the answer so that it cannot be taken by the dialog in print_dc.
  ovw::script_clear();

  HDC dc = print_dc(0);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);  // the default resolution
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2550);    // 8.5 x 11 inches, portrait
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3300);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), LOGPIXELSX), 96);  // the screen is no printer
}

// The sheet is stored in hundredths of an inch, so 1000 at 600 dots per inch gives 6000 pixels and
// 500 at 150 gives 750. Landscape swaps the sheet's sides but not the resolutions: 500 at 600
// gives 3000 and 1000 at 150 gives 1500.
TEST_F(Printing, TheRegistrySetsResolutionSheetAndOrientationValuesOutOfRangeAreIgnored) {
  struct Case {
    DWORD dpiX, dpiY, width, height, orientation;
    int answer;
    int horz, vert, logX, logY;
  } cases[] = {
      {600, 150, 1000, 500, 1, 0, 6000, 750, 600, 150},
      {600, 150, 1000, 500, 1, DMORIENT_LANDSCAPE, 3000, 1500, 600, 150},
      {200, 200, 850, 1100, 2, 0, 2200, 1700, 200, 200},  // the stored landscape
      {0, 99999, 50, 20000, 7, 0, 2550, 3300, 300, 300},  // all out of range: the defaults
  };
  for (const Case& c : cases) {
    set_dword(u"LogPixelsX", c.dpiX);
    set_dword(u"LogPixelsY", c.dpiY);
    set_dword(u"PaperWidth", c.width);
    set_dword(u"PaperHeight", c.height);
    set_dword(u"Orientation", c.orientation);
    // The DC is made after the values are written and must reflect them. The answer's orientation
    // wins over the stored one unless it is 0.
    HDC dc = print_dc(c.answer);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horz) << c.dpiX << " " << c.answer;
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vert) << c.dpiX << " " << c.answer;
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.logX);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.logY);
    DeleteDC(dc);
  }
}

TEST_F(Printing, EachPageIsWrittenAtItsEndAndAnAbortedJobLeavesNothing) {
  set_dword(u"LogPixelsX", 100);
  set_dword(u"LogPixelsY", 100);
  HDC dc = print_dc(DMORIENT_LANDSCAPE);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document yet
  DOCINFOW doc{sizeof(DOCINFOW), u"Picture", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &doc);
  ASSERT_GT(job, 0);
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);  // one document at a time
  EXPECT_EQ(EndPage(dc), SP_ERROR);           // no page started
  for (int page = 1; page <= 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The band's right edge depends on the page: 300 on the first and 600 on the second. The
    // second file must therefore show a band 500 wide, which also proves that the pages are not
    // mixed up.
    RECT r{100, 50, 300 * page, 150};
    FillRect(dc, &r, red);
    DeleteObject(red);
    ASSERT_GT(EndPage(dc), 0);
  }
  EXPECT_GT(EndDoc(dc), 0);
  ASSERT_EQ(pages(), 2u);
  // A file is named by the job number and the page number, counted from 1.
  const std::string second = out + "/" + std::to_string(job) + "-2.png";
  // At 100 dots per inch the landscape sheet of 11 by 8.5 inches is 1100 by 850.
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", second}), "1100 850");
  // The red band on white paper, found by trimming.
  EXPECT_EQ(ov_test_exec({"convert", second, "-trim", "-format", "%w %h %X%Y", "info:"}), "500 100 +100+50");

  // A new document on the same DC gets a higher job number, so its files cannot replace those of
  // the first.
  ASSERT_GT(StartDocW(dc, &doc), job);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // The page is on disk as soon as it ends, before the document does, so the abort has a file to
  // remove.
  EXPECT_EQ(pages(), 3u);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(pages(), 2u);  // the aborted job's page is gone
  DeleteDC(dc);
}

}  // namespace

TEST_F(Printing, TheDialogHandsOutSettingsAndPrintToFileAndADocumentPrintedToAFileIsNamedByIt) {
  // The default printer is had without a question; its settings name the virtual printer.
  PRINTDLGW pd{};
  // The two handles have to be null when the default printer is asked for, which the zeroed
  // structure sees to.
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ovw::script_print_to_file();  // not for a dialog that is not shown
  ASSERT_TRUE(PrintDlgW(&pd));
  EXPECT_FALSE(pd.Flags & PD_PRINTTOFILE);
  ASSERT_NE(pd.hDevMode, nullptr);
  ASSERT_NE(pd.hDevNames, nullptr);
  auto* dm = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(std::u16string(dm->dmDeviceName), u"Virtual Printer");
  EXPECT_EQ(dm->dmCopies, 1);
  // The changed count marks this block, so the next dialog can be seen to keep the settings it is
  // given.
  dm->dmCopies = 3;
  GlobalUnlock(pd.hDevMode);
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
  // The offset counts characters from the start of the structure, so it is added to a WCHAR
  // pointer and not to a byte pointer.
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(dn) + dn->wDeviceOffset), u"Virtual Printer");
  GlobalUnlock(pd.hDevNames);
  // The next dialog stores its own DC in pd, so this one is deleted while its handle is still at
  // hand.
  DeleteDC(pd.hDC);

  // The user ticks "Print to file" and turns the sheet: the settings handed in are kept and turned.
  ovw::PrintAnswer landscape;
  landscape.orientation = DMORIENT_LANDSCAPE;
  ovw::script_print_answer(landscape);
  ovw::script_print_to_file();
  // Without PD_RETURNDEFAULT the dialog is shown, so the scripted answer and the tick now apply.
  pd.Flags = PD_RETURNDC;
  HGLOBAL kept = pd.hDevMode;
  ASSERT_TRUE(PrintDlgW(&pd));
  EXPECT_TRUE(pd.Flags & PD_PRINTTOFILE);
  EXPECT_EQ(pd.hDevMode, kept);
  // The block is locked again because a pointer from GlobalLock holds only until the unlock.
  dm = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmCopies, 3);
  GlobalUnlock(pd.hDevMode);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);

  // The third member is the output file. The pages take its name with the page number behind it,
  // so the first is list.prn-1.png.
  DOCINFOW doc{sizeof(DOCINFOW), nullptr, u"C:\\Spool\\Files\\list.prn", nullptr, 0};
  ASSERT_GT(StartDocW(pd.hDC, &doc), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(pd.hDC), 0);
    ASSERT_GT(EndPage(pd.hDC), 0);
  }
  EXPECT_GT(EndDoc(pd.hDC), 0);
  EXPECT_EQ(pages(), 0u);  // nothing in the printer's own folder
  const std::string named = ovw_host_path(u"C:\\Spool\\Files\\list.prn");
  // The default sheet turned on its side: 11 and 8.5 inches at 300 dots per inch.
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", named + "-2.png"}), "3300 2550");
  EXPECT_TRUE(std::filesystem::exists(named + "-1.png"));
  // SetUp clears only the printer's own folder, so the folder of the named file is removed here.
  std::filesystem::remove_all(std::filesystem::path(named).parent_path());
  DeleteDC(pd.hDC);
}

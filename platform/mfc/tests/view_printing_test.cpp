// A view printed through the framework's print command on the virtual printer.
#include <afxprintview.h>
#include <gtest/gtest.h>
#include <win32/registry.h>
#include <win32/user_script.h>

#include <filesystem>

#include "ov_test_files.h"

namespace {

struct PrintedPage {
  UINT page;
  int dpiX, dpiY;
  CRect draw;
};

class CPagesView : public CPrintingView {
 public:
  void OnDraw(CDC*) override {}
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    ++prepared;
    return DoPreparePrinting(info);
  }
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override {
    EXPECT_TRUE(dc->IsPrinting());
    if (pages) info->SetMaxPage(pages);
    began = true;
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    printed.push_back({info->m_nCurPage, dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), info->m_rectDraw});
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { ended = true; }

  UINT pages = 0;  // 0: the count is left unknown
  int prepared = 0;
  bool began = false, ended = false;
  std::vector<PrintedPage> printed;
};

size_t written_pages() {
  const std::string folder = ov_test::host("Printer Output");
  if (!std::filesystem::exists(folder)) return 0;
  return size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(ViewPrinting, PagesAtThePrintersResolution) {
  ovw::script_clear();
  CWinApp app(u"Printing");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD x = 150, y = 75;
  RegSetValueExW(key, u"LogPixelsX", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&x), sizeof x);
  RegSetValueExW(key, u"LogPixelsY", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&y), sizeof y);
  RegCloseKey(key);

  // A count set while beginning: every page, each with the printer's resolution and its page area.
  CPagesView three;
  three.pages = 3;
  ovw::script_print_answer({});
  EXPECT_TRUE(three.OnCmdMsg(ID_FILE_PRINT, WM_COMMAND, 0, ID_FILE_PRINT, 0, nullptr));  // the command's route
  ASSERT_EQ(three.printed.size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(three.printed[i].page, i + 1);
    EXPECT_EQ(three.printed[i].dpiX, 150);
    EXPECT_EQ(three.printed[i].dpiY, 75);
    const CRect draw = three.printed[i].draw;  // the 8.5 x 11 inch page
    EXPECT_EQ(draw.Width(), 1275);
    EXPECT_EQ(draw.Height(), 825);
  }
  EXPECT_TRUE(three.ended);
  EXPECT_EQ(written_pages(), 3u);

  // Without a count only the first page prints.
  CPagesView unknown;
  ovw::script_print_answer({});
  unknown.OnFilePrint();
  EXPECT_EQ(unknown.printed.size(), 1u);
  EXPECT_EQ(written_pages(), 4u);

  // A cancelled print dialog: nothing begins, nothing is written.
  CPagesView cancelled;
  ovw::script_print_cancel();
  cancelled.OnFilePrint();
  EXPECT_EQ(cancelled.prepared, 1);
  EXPECT_FALSE(cancelled.began);
  EXPECT_TRUE(cancelled.printed.empty());
  EXPECT_EQ(written_pages(), 4u);
  ovw::script_clear();
}

}  // namespace

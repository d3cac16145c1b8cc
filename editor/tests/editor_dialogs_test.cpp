// The editor's dialogs as a user works them: exposure, About, and the print size asked before an
// image prints on the virtual printer.
#include <win32/htmlhelp.h>
#include <win32/printer_settings.h>
#include <win32/user_script.h>

#include <filesystem>

#include "editor_dialogs.h"
#include "editor_fixture.h"
#include "png_picture.h"
#include "resource.h"

namespace editor_test {
namespace {

std::string text_of(HWND dialog, int id) {
  WCHAR buffer[128] = {};
  GetDlgItemTextW(dialog, id, buffer, 127);
  std::string out;
  for (const WCHAR* c = buffer; *c; ++c) out.push_back(char(*c));
  return out;
}

class EditorDialogs : public EditorInstallation {
 protected:
  void SetUp() override {
    EditorInstallation::SetUp();
    ovw::script_clear();
  }
  void TearDown() override {
    ovw::script_clear();
    EditorInstallation::TearDown();
  }
  COV4_EditorView* OpenImage(int width, int height) {
    ImageLayout layout;
    layout.width = width;
    layout.height = height;
    make_ovi("image.ovi", layout);
    if (!Open("image.ovi")) return nullptr;
    return ActiveView();
  }
  static std::vector<unsigned char> Pixels(COV4_EditorView* view) {
    COv3DibSection* dib = view->DisplayBitmap();
    if (!dib) return {};
    const auto* bits = static_cast<const unsigned char*>(dib->Bits());
    return {bits, bits + size_t(dib->Linelen()) * size_t(dib->Height())};
  }
};

struct Exposure {
  int op;
  float brightness, contrast, indirect;
};
Exposure exposure_of(COv3View* view) {
  return {view->ToneOperator(), view->Brightness(), view->Contrast(), view->Indirect()};
}

// Typed values reach the image as they are committed, clamped by the view; Defaults give the
// standard exposure; Cancel puts the image back as it was, byte for byte.
TEST_F(EditorDialogs, ExposureLiveUpdateDefaultsAndCancel) {
  ASSERT_TRUE(Start());
  COV4_EditorView* view = OpenImage(40, 30);
  ASSERT_NE(view, nullptr);
  COv3View* toolkit = view->GetDocument()->ToolkitView();
  toolkit->SetToneOperator(0);
  toolkit->SetBrightness(1.5f);
  toolkit->SetContrast(0.3f);
  toolkit->SetIndirect(2.0f);
  view->MarkForRebuild();
  view->BuildDisplayBitmap(view->DisplayMode());
  const std::vector<unsigned char> before = Pixels(view);
  ASSERT_FALSE(before.empty());

  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 1004), "General Purpose");
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1004, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1007), UINT(BST_CHECKED));
    EXPECT_EQ(text_of(dialog, 1003), "Brightness:");
  });
  ovw::script_type(1005, u"9");  // past the edit's bounds
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND) {
    EXPECT_FLOAT_EQ(toolkit->Brightness(), 5.0f);
    EXPECT_NE(Pixels(view), before);  // shown at once
  });
  ovw::script_type(1008, u"1.0");
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND) { EXPECT_FLOAT_EQ(toolkit->Contrast(), 0.999f); });
  ovw::script_choose_index(1004, 0);
  ovw::script_look([&](HWND) { EXPECT_EQ(toolkit->ToneOperator(), 1); });
  ovw::script_click(1012);
  ovw::script_look([&](HWND dialog) {
    const Exposure e = exposure_of(toolkit);
    EXPECT_EQ(e.op, 1);
    EXPECT_FLOAT_EQ(e.brightness, 0.0f);
    EXPECT_FLOAT_EQ(e.contrast, 0.5f);
    EXPECT_FLOAT_EQ(e.indirect, 1.0f);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1004, CB_GETCURSEL, 0, 0), 0);
  });
  ovw::script_click(IDCANCEL);
  Main()->SendMessage(WM_COMMAND, ID_IMAGE_EXPOSURE);
  const Exposure e = exposure_of(toolkit);
  EXPECT_EQ(e.op, 0);
  EXPECT_FLOAT_EQ(e.brightness, 1.5f);
  EXPECT_FLOAT_EQ(e.contrast, 0.3f);
  EXPECT_FLOAT_EQ(e.indirect, 2.0f);
  view->BuildDisplayBitmap(view->DisplayMode());
  EXPECT_EQ(Pixels(view), before);
}

// With live update off an edit changes the exposure but not what is shown until Apply; OK keeps
// the values; Help opens the exposure topic.
TEST_F(EditorDialogs, ExposureWithoutLiveUpdateWaitsForApply) {
  ASSERT_TRUE(Start());
  COV4_EditorView* view = OpenImage(40, 30);
  ASSERT_NE(view, nullptr);
  COv3View* toolkit = view->GetDocument()->ToolkitView();
  view->BuildDisplayBitmap(view->DisplayMode());
  const std::vector<unsigned char> before = Pixels(view);

  ov_test::save(root_ + "/Help/OV4_1033.chm", {});
  ovw::html_help_log_clear();
  ovw::script_click(1007);
  ovw::script_type(1005, u"2");
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND) {
    EXPECT_FLOAT_EQ(toolkit->Brightness(), 2.0f);
    EXPECT_FALSE(view->NeedsRebuild());
    EXPECT_EQ(Pixels(view), before);
  });
  ovw::script_click(1010);
  ovw::script_look([&](HWND) { EXPECT_NE(Pixels(view), before); });
  ovw::script_type(1008, u"0.25");
  ovw::script_key(VK_TAB);
  ovw::script_click(9);
  ovw::script_click(IDOK);
  Main()->SendMessage(WM_COMMAND, ID_IMAGE_EXPOSURE);
  EXPECT_FLOAT_EQ(toolkit->Brightness(), 2.0f);
  EXPECT_FLOAT_EQ(toolkit->Contrast(), 0.25f);
  const auto help = ovw::html_help_log();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].file, u"C:\\Orvista\\Help\\OV4_1033.chm::/Managers/Render_Manager/idh_render_manager_exposure.htm");

  // The dialog without its views closes at once and changes nothing.
  CExposureDialog orphan(nullptr, view);
  EXPECT_EQ(orphan.DoModal(), IDCANCEL);
  EXPECT_FLOAT_EQ(toolkit->Brightness(), 2.0f);
}

TEST_F(EditorDialogs, AboutShowsTheBuildDateInTheShortForm) {
  const struct {
    const char* compiler;
    const char* shown;
  } cases[] = {{"Oct 16 2009", "10/16/2009"}, {"oct  1 2010", "10/1/2010"}, {"Xyz 5 2011", "1/5/2011"}, {"", ""}};
  for (const auto& c : cases) {
    const CString date = EditorShortBuildDate(c.compiler);
    std::string narrow;
    for (const WCHAR* p = date.GetString(); *p; ++p) narrow.push_back(char(*p));
    EXPECT_EQ(narrow, c.shown) << c.compiler;
  }
  ASSERT_TRUE(Start());
  const CString build = EditorShortBuildDate(__DATE__);
  std::string expected = "Version 4.0 built ";
  for (const WCHAR* p = build.GetString(); *p; ++p) expected.push_back(char(*p));
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 1022), expected);
    EXPECT_NE(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0), 0);
  });
  ovw::script_click(IDOK);
  Main()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
}

class ImagePrinting : public EditorDialogs {
 protected:
  void SetUp() override {
    EditorDialogs::SetUp();
    CNKTRegistry registry;
    registry.WriteDWORD(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, u"LogPixelsX", 100);
    registry.WriteDWORD(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, u"LogPixelsY", 100);
    // An 11 x 17 inch sheet, so that wide pictures are not cut by the page.
    registry.WriteDWORD(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, u"PaperWidth", 1100);
    registry.WriteDWORD(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, u"PaperHeight", 1700);
    fs::remove_all(Output());
  }
  static std::string Output() { return ov_test::host("Printer Output"); }
  static std::vector<std::string> Pages() {
    std::vector<std::string> pages;
    if (fs::exists(Output()))
      for (const auto& entry : fs::directory_iterator(Output())) pages.push_back(entry.path().string());
    std::sort(pages.begin(), pages.end());
    return pages;
  }
  // The printed picture's width and height on the page: it starts at the top left corner.
  static std::pair<int, int> PrintedSize(const Picture& page) {
    int w = 0, h = 0;
    while (w < page.w && page.at(w, 0) != RGB(255, 255, 255)) ++w;
    while (h < page.h && page.at(0, h) != RGB(255, 255, 255)) ++h;
    return {w, h};
  }
};

// 1600 x 1200 pixels at 200 per inch are 8 x 6 inches (20.320 x 15.240 cm), and the page holds
// them 8 inches wide at the printer's resolution.
TEST_F(ImagePrinting, TheChosenSizeAtThePrintersResolution) {
  ASSERT_TRUE(Start());
  COV4_EditorView* view = OpenImage(1600, 1200);
  ASSERT_NE(view, nullptr);
  view->BuildDisplayBitmap(view->DisplayMode());
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 1020), "1600");
    EXPECT_EQ(text_of(dialog, 1021), "1200");
    EXPECT_EQ(text_of(dialog, 1018), "Inches");
    EXPECT_EQ(text_of(dialog, 1019), "72");
  });
  ovw::script_type(1016, u"10");
  ovw::script_key(VK_TAB);
  ovw::script_choose_index(1018, 1);  // centimetres: the size the dialog opened with
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 1016), "20.320");
    EXPECT_EQ(text_of(dialog, 1017), "15.240");
  });
  ovw::script_type(1019, u"100");
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND dialog) { EXPECT_EQ(text_of(dialog, 1016), "40.640"); });
  ovw::script_type(1019, u"200");
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 1016), "20.320");
    EXPECT_EQ(text_of(dialog, 1017), "15.240");
  });
  ovw::script_click(IDOK);
  ovw::script_print_answer({});
  Main()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  EXPECT_EQ(view->m_nPrintResolution, 200);
  EXPECT_EQ(view->m_nPrintUnits, 2);
  EXPECT_NEAR(view->m_dPrintWidth, 8.0, 1e-9);
  EXPECT_NEAR(view->m_dPrintHeight, 6.0, 1e-9);
  const auto pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const Picture page = read_png(pages[0]);
  ASSERT_EQ(page.w, 1100);  // 11 inches at 100 per inch
  EXPECT_EQ(PrintedSize(page), std::make_pair(800, 600));
  // The picture is the display bitmap's: its top left pixel (the bitmap's rows run from the bottom).
  COv3DibSection* dib = view->DisplayBitmap();
  const auto* top = static_cast<const unsigned char*>(dib->Bits()) + size_t(dib->Linelen()) * size_t(dib->Height() - 1);
  const COLORREF printed = page.at(0, 0);
  EXPECT_NEAR(GetRValue(printed), top[2], 2);
  EXPECT_NEAR(GetGValue(printed), top[1], 2);
  EXPECT_NEAR(GetBValue(printed), top[0], 2);
}

// The fraction of an inch prints; Cancel in either dialog prints nothing and keeps the settings.
TEST_F(ImagePrinting, FractionsPrintAndCancelPrintsNothing) {
  ASSERT_TRUE(Start());
  COV4_EditorView* view = OpenImage(160, 120);
  ASSERT_NE(view, nullptr);
  view->BuildDisplayBitmap(view->DisplayMode());
  ovw::script_look([&](HWND dialog) { EXPECT_EQ(text_of(dialog, 1019), "72"); });
  ovw::script_type(1016, u"8.9");
  ovw::script_type(1017, u"3.25");
  ovw::script_key(VK_TAB);
  ovw::script_click(IDOK);
  ovw::script_print_answer({});
  Main()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  auto pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(PrintedSize(read_png(pages[0])), std::make_pair(890, 325));

  fs::remove_all(Output());
  ovw::script_type(1016, u"2");
  ovw::script_key(VK_TAB);
  ovw::script_click(IDCANCEL);
  Main()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  EXPECT_NEAR(view->m_dPrintWidth, 8.9, 1e-9);
  ovw::script_click(IDOK);
  ovw::script_print_cancel();
  Main()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  EXPECT_TRUE(Pages().empty());
}

}  // namespace
}  // namespace editor_test

// The start page: its scrolling over a page taller than the panel, the command each button sends,
// the show-at-start box kept in step between pages, its headings from the installation's language
// folder, and its box drawn without the theme.
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4StartManager.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/gdi.h>

#include "frame_recorder.h"
#include "ov4_fixture.h"
#include "png_picture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Sent = std::vector<std::u16string>;

// The content browser panel as the start page reaches it: its library handlers, recorded.
Sent g_browser;
class RecordingBrowser : public COV4Docker, public IOV4ContentBrowserLibraries {
 public:
  RecordingBrowser() : COV4Docker(2150) {}
  BOOL IsDocumentIndependent() override { return TRUE; }
  void OnButtonMaterials() override { g_browser.push_back(u"materials"); }
  void OnButtonLights() override { g_browser.push_back(u"lights"); }
  void OnButtonPlants() override { g_browser.push_back(u"plants"); }
};

class StartPage : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{{24, u"Orvista:"}});
    // The project's headings in the installation's language folder.
    for (const char* name : {"Orvista_Tasks_1033.bmp", "Orvista_Links_1033.bmp"})
      fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Languages/" + name,
                    ov4test::host(ov4test::root_path(u"Languages\\")) + "/" + name, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 600), nullptr, 0));
  }
  void TearDown() override {
    pages.clear();
    parent.DestroyWindow();
    app.reset();
  }
  COV4StartManager& page() {
    pages.push_back(std::make_unique<COV4StartManager>());
    EXPECT_TRUE(pages.back()->Create(OV4_START_MANAGER_TEMPLATE, &parent));
    return *pages.back();
  }
  static void vscroll(COV4StartManager& p, int code, int thumb = 0) {
    p.SendMessage(WM_VSCROLL, MAKEWPARAM(code, thumb), 0);
  }
  static void click(COV4StartManager& p, int id) {
    p.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(p.GetDlgItem(id)->m_hWnd));
  }

  std::unique_ptr<ov4test::AppObject> app;
  CWnd parent;
  std::vector<std::unique_ptr<COV4StartManager>> pages;
};

TEST(StartPageScrolling, StepsAreATwentiethAndATenthOfTheExtentAndAtLeastFive) {
  struct Case {
    int code, thumb, position, extent, change;
  };
  const Case cases[] = {
      {SB_LINEDOWN, 0, 0, 200, 10},   {SB_PAGEDOWN, 0, 0, 200, 20},  {SB_LINEDOWN, 0, 195, 200, 5},
      {SB_LINEDOWN, 0, 200, 200, 0},  {SB_PAGEDOWN, 0, 190, 200, 10}, {SB_LINEUP, 0, 0, 200, 0},
      {SB_LINEUP, 0, 4, 200, -4},     {SB_PAGEUP, 0, 30, 200, -20},  {SB_LINEDOWN, 0, 0, 50, 5},
      {SB_PAGEDOWN, 0, 0, 50, 5},     {SB_THUMBTRACK, 120, 30, 200, 90}, {SB_THUMBPOSITION, 0, 30, 200, -30},
      {SB_TOP, 0, 30, 200, 0},        {SB_ENDSCROLL, 0, 30, 200, 0}, {SB_LINEDOWN, 0, 0, -100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OV4StartPageScrollChange(c.code, c.thumb, c.position, c.extent), c.change)
        << c.code << " at " << c.position << " of " << c.extent;
}

// The page is 500 pixels high: in a 300-pixel panel it scrolls over 200 with line steps of 10 and
// page steps of 20, in a 450-pixel one over 50 with steps of 5; a step near the end stops at it.
TEST_F(StartPage, ATallPageScrollsWithinItsExtentInStepsOfItsSize) {
  COV4StartManager& p = page();
  ASSERT_EQ(p.PageRect().bottom - p.PageRect().top, 500);
  p.MoveWindow(0, 0, 280, 300);
  vscroll(p, SB_LINEDOWN);
  EXPECT_EQ(p.ScrollPosition(), 10);
  vscroll(p, SB_PAGEDOWN);
  EXPECT_EQ(p.ScrollPosition(), 30);
  EXPECT_EQ(GetScrollPos(p.m_hWnd, SB_VERT), 30);
  vscroll(p, SB_THUMBPOSITION, 195);
  vscroll(p, SB_LINEDOWN);
  EXPECT_EQ(p.ScrollPosition(), 200);
  vscroll(p, SB_LINEDOWN);
  EXPECT_EQ(p.ScrollPosition(), 200);
  vscroll(p, SB_THUMBPOSITION, 0);
  vscroll(p, SB_LINEUP);
  EXPECT_EQ(p.ScrollPosition(), 0);
  // The buttons move with the page.
  CRect before, after;
  p.GetDlgItem(COV4StartManager::kMaterials)->GetWindowRect(&before);
  vscroll(p, SB_PAGEDOWN);
  p.GetDlgItem(COV4StartManager::kMaterials)->GetWindowRect(&after);
  EXPECT_EQ(before.top - after.top, 20);
  vscroll(p, SB_THUMBPOSITION, 0);
  p.MoveWindow(0, 0, 280, 450);
  vscroll(p, SB_LINEDOWN);
  EXPECT_EQ(p.ScrollPosition(), 5);
  vscroll(p, SB_PAGEDOWN);
  EXPECT_EQ(p.ScrollPosition(), 10);
  vscroll(p, SB_THUMBPOSITION, 48);
  vscroll(p, SB_LINEDOWN);
  EXPECT_EQ(p.ScrollPosition(), 50);
  // Enter and Escape stop at the page.
  for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)}) {
    MSG msg{p.m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
    EXPECT_TRUE(p.PreTranslateMessage(&msg));
  }
  EXPECT_TRUE(IsWindow(p.m_hWnd));
}

// Each button sends exactly its command; the library buttons call the content browser panel's
// handlers instead, and the render button follows the modal-rendering setting.
TEST_F(StartPage, EachButtonSendsExactlyItsCommand) {
  COV4DockerManager::RegisterManagerKind(0, [](AcApDocument*) -> COV4Docker* { return new RecordingBrowser; });
  auto dockers = std::make_unique<COV4DockerManager>();
  COV4StartManager& p = page();
  ov4test::FrameRecorder recorder;
  Sent& sent = recorder.sent;
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"UseModalRendering", 1);
  struct Row {
    int id;
    Sent sent, browser;
  };
  const Row rows[] = {
      {COV4StartManager::kMaterials, {}, {u"materials"}},
      {COV4StartManager::kLights, {}, {u"lights"}},
      {COV4StartManager::kPlants, {}, {u"plants"}},
      {COV4StartManager::kEnvironments, {u"_.ov4_environmentbrowser "}, {}},
      {COV4StartManager::kRenderSettings, {u"_.ov4_rendersettings "}, {}},
      {COV4StartManager::kLoadModel, {u"_.ov4_loadmodel "}, {}},
      {COV4StartManager::kRender, {u"_.ov4_rtm "}, {}},
      {COV4StartManager::kSaveImage, {u"_.ov4_saveimage "}, {}},
      {COV4StartManager::kWebSite, {u"_.ov4_orvistawebsite "}, {}},
      {COV4StartManager::kUpdates, {u"_.ov4_checkforupdates "}, {}},
      {COV4StartManager::kNewsgroup, {u"_.ov4_newsgroup "}, {}},
      {COV4StartManager::kOtherProduct, {u"_.ov4_lumidesk "}, {}},
  };
  for (const Row& row : rows) {
    sent.clear();
    g_browser.clear();
    click(p, row.id);
    EXPECT_EQ(sent, row.sent) << row.id;
    EXPECT_EQ(g_browser, row.browser) << row.id;
  }
  sent.clear();
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"UseModalRendering", 0);
  click(p, COV4StartManager::kRender);
  EXPECT_EQ(sent, Sent{u"_.ov4_rt "});
  dockers.reset();
  COV4DockerManager::RegisterManagerKind(0, nullptr);
}

// Unticking the box in one page stores the setting and the other page follows; a setting changed
// elsewhere and announced reaches both.
TEST_F(StartPage, TheShowAtStartBoxIsOneSettingForEveryPage) {
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowStartManager", 1);
  COV4StartManager& first = page();
  COV4StartManager& second = page();
  auto box = [](COV4StartManager& p) {
    return static_cast<CButton*>(p.GetDlgItem(COV4StartManager::kShowAtStart))->GetCheck();
  };
  EXPECT_EQ(box(first), BST_CHECKED);
  static_cast<CButton*>(first.GetDlgItem(COV4StartManager::kShowAtStart))->SetCheck(BST_UNCHECKED);
  click(first, COV4StartManager::kShowAtStart);
  DWORD stored = 7;
  ASSERT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowStartManager", stored));
  EXPECT_EQ(stored, 0u);
  EXPECT_EQ(box(second), BST_UNCHECKED);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowStartManager", 1);
  g_pOV4->GetEventSinkManager()->OnPreferencesChanged();
  EXPECT_EQ(box(first), BST_CHECKED);
  EXPECT_EQ(box(second), BST_CHECKED);
}

// The saved picture shows both headings of the project's English pictures, each with its red line
// beside it; with a language that has no headings the lines start at the left margin. The box is
// drawn without the theme.
TEST_F(StartPage, TheHeadingsOfTheLanguageAreDrawnAndAMissingLanguageDrawsNone) {
  auto picture = [&](COV4StartManager& p, const char* name) {
    p.MoveWindow(0, 0, 280, 500);
    const std::string png = ov4test::host(u"C:\\out\\") + name;
    fs::create_directories(fs::path(png).parent_path());
    p.ShowWindow(SW_SHOW);
    p.RedrawWindow();
    EXPECT_TRUE(ovw::save_png(p.m_hWnd, png));
    return read_png(png);
  };
  COV4StartManager& english = page();
  EXPECT_TRUE(english.HasTasksHeading());
  EXPECT_TRUE(english.HasLinksHeading());
  const Picture shown = picture(english, "english.png");
  ASSERT_EQ(shown.w, 280);
  // The headings' own underline (dark red) under their words, the page's red line beyond them.
  for (int y : {10 + 28, 235 + 28}) {
    EXPECT_EQ(shown.at(20, y), RGB(160, 0, 0)) << y;
    EXPECT_EQ(shown.at(200, y), RGB(255, 0, 0)) << y;
  }
  // Some of the words' white between the heading's top and its underline.
  int white = 0;
  for (int y = 10; y < 36; ++y)
    for (int x = 15; x < 165; ++x) white += shown.at(x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 20);
  EXPECT_EQ(shown.at(250, 150), COV4StartManager::kPageColor);

  ov4test::language(u"1049");
  g_pOV4->ExtractLocaleId();
  COV4StartManager& other = page();
  EXPECT_FALSE(other.HasTasksHeading());
  EXPECT_FALSE(other.HasLinksHeading());
  const Picture none = picture(other, "none.png");
  for (int y : {10 + 28, 235 + 28}) {
    EXPECT_EQ(none.at(15, y), RGB(255, 0, 0)) << y;
    EXPECT_EQ(none.at(20, y - 10), COV4StartManager::kPageColor) << y;
  }
  ov4test::language(u"1033");
  g_pOV4->ExtractLocaleId();

  // The box has its theme switched off: it finds no theme data even while the program is themed.
  HMODULE theme = LoadLibraryW(u"uxtheme.dll");
  ASSERT_NE(theme, nullptr);
  using SetThemed = void (*)(BOOL);
  using Open = HANDLE (*)(HWND, LPCWSTR);
  using Close = HRESULT (*)(HANDLE);
  auto themed = reinterpret_cast<SetThemed>(GetProcAddress(theme, "ovw_theme_set_themed"));
  auto open = reinterpret_cast<Open>(GetProcAddress(theme, "OpenThemeData"));
  auto close = reinterpret_cast<Close>(GetProcAddress(theme, "CloseThemeData"));
  ASSERT_TRUE(themed && open && close);
  themed(TRUE);
  EXPECT_EQ(open(english.GetDlgItem(COV4StartManager::kShowAtStart)->m_hWnd, u"BUTTON"), nullptr);
  HANDLE button = open(english.GetDlgItem(COV4StartManager::kMaterials)->m_hWnd, u"BUTTON");
  EXPECT_NE(button, nullptr);
  close(button);
  themed(FALSE);
}

}  // namespace

// The splash window over the English resources: its composed texts, the picture behind them, the
// banner that slides in on the test clock, and what a click does.
#include <browser2/OV4SplashDlg.h>
#include <aced.h>
#include <acdocman.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/clock.h>
#include <win32/gdi.h>
#include <win32/user_script.h>

#include <cmath>
#include <filesystem>

#include "ov4_fixture.h"
#include "ov_test_env.h"
#include "ov_test_files.h"
#include "ov_test_programs.h"

using namespace ov4test;

namespace {

// The update check's answers, and how often it was asked.
struct FakeUpdateCheck : IOV4SplashUpdateCheck {
  BOOL enabled = TRUE, newBuild = TRUE;
  int checks = 0;
  BOOL IsEnabled() override { return enabled; }
  BOOL Check() override {
    ++checks;
    return TRUE;
  }
  BOOL IsNewBuildAvailable() override { return newBuild; }
  CString GetButtonCaption() override { return CString(u"New build!"); }
};

// The splash with the one-in-five chance decided by the test.
class Splash : public COV4SplashDlg {
 public:
  Splash(IOV4SplashUpdateCheck* check, BOOL banner) : COV4SplashDlg(nullptr, check), m_banner(banner) {}
  BOOL WantsBanner() override { return m_banner; }

 private:
  BOOL m_banner;
};

struct Installation {
  Installation()
      : app({{35110, u"Orvista"}, {35101, u"for AutoCAD"}, {60, u"Checking for updates..."}, {62, u"Done."}}) {
    std::filesystem::create_directories(host(root_path(u"support")));
    std::filesystem::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/support/ov4_splash.bmp",
                               host(root_path(u"support\\ov4_splash.bmp")),
                               std::filesystem::copy_options::overwrite_existing);
    CNKTRegistry r;
    r.WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\", u"Version", u"4.0.12");
    r.WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\", u"VersionType", u"Professional");
    r.WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\", u"Language", u"English");
    ovw::clock_set_test_mode(true);
    EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);  // takes the commands
  }
  ~Installation() {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  AppObject app;
  COV4ResourceOverride localized{true};
};

CRect window_rect(CWnd* w) {
  CRect r;
  w->GetWindowRect(&r);
  return r;
}

// Delivers what is due on the clock to the modeless splash.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

TEST(OV4SplashDlg, TextsPictureAndHiddenStatics) {
  Installation inst;
  Splash splash(nullptr, FALSE);
  ASSERT_TRUE(splash.Create(OV4_SPLASH_TEMPLATE, nullptr));
  EXPECT_EQ(splash.Line(0), CString(u"Orvista 4.0.12 for AutoCAD"));
  EXPECT_EQ(splash.Line(1), CString(u"Professional"));
  EXPECT_EQ(splash.Line(2), CString(u"Build ") + COV4SplashDlg::FormatBuildDate(__DATE__));
  EXPECT_EQ(splash.Line(3), CString(u"English"));
  EXPECT_EQ(splash.Line(4), CString(u"Orvista & kiSWEEP are trademarks of Halvek Software"));
  for (int id : {1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1025, 1027})
    EXPECT_FALSE(splash.GetDlgItem(id)->GetStyle() & WS_VISIBLE) << id;
  EXPECT_TRUE(splash.GetDlgItem(OV4_SPLASH_BANNER)->GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(splash.IsBannerActive());
  // The banner waits just beyond the right edge.
  CRect client;
  splash.GetClientRect(&client);
  splash.ClientToScreen(&client);
  EXPECT_EQ(window_rect(splash.GetDlgItem(OV4_SPLASH_BANNER)).left, client.right);
  EXPECT_EQ(splash.SendMessage(WM_ACAD_KEEPFOCUS), TRUE);

  // The picture with the texts on it: the red band at the top, black text in the lines' field.
  splash.ShowWindow(SW_SHOW);
  splash.RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  const std::string png = ov_test::sandbox("splash.png");
  ASSERT_TRUE(ovw::save_png(splash.m_hWnd, png));
  const std::string band = ov_test_exec({"convert", png, "-format", "%[pixel:p{400,10}]", "info:"});
  EXPECT_TRUE(band == "srgb(140,0,0)" || band == "rgb(140,0,0)") << band;
  const std::string darkest = ov_test_exec({"convert", png, "-crop", "300x60+12+95", "-format", "%[min]", "info:"});
  EXPECT_EQ(darkest, "0") << "no text drawn";
  splash.DestroyWindow();
  // The dates of the compiler's form in the user's short form; an unknown month is January.
  EXPECT_EQ(COV4SplashDlg::FormatBuildDate("Dec  5 2026"), CString(u"12/5/2026"));
  EXPECT_EQ(COV4SplashDlg::FormatBuildDate("Xyz 17 2001"), CString(u"1/17/2001"));
}

TEST(OV4SplashDlg, BannerSlidesInAndStopsFlushRight) {
  Installation inst;
  FakeUpdateCheck check;
  Splash splash(&check, TRUE);
  ASSERT_TRUE(splash.Create(OV4_SPLASH_TEMPLATE, nullptr));
  EXPECT_TRUE(splash.IsBannerActive());
  EXPECT_EQ(check.checks, 1);
  CString caption;
  splash.GetDlgItem(OV4_SPLASH_BANNER)->GetWindowText(caption);
  EXPECT_EQ(caption, CString(u"New build!"));
  const std::u16string transcript = curDoc()->transcript();
  EXPECT_NE(transcript.find(u"Checking for updates...\nDone.\n"), std::u16string::npos);
  // The colours of the banner: window-coloured text on red 173.
  HDC dc = GetDC(splash.m_hWnd);
  const auto brush = HBRUSH(splash.SendMessage(WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(splash.GetDlgItem(OV4_SPLASH_BANNER)->m_hWnd)));
  LOGBRUSH lb{};
  GetObjectW(brush, sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(173, 0, 0));
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOW));
  ReleaseDC(splash.m_hWnd, dc);

  CRect client;
  splash.GetClientRect(&client);
  splash.ClientToScreen(&client);
  const int w = window_rect(splash.GetDlgItem(OV4_SPLASH_BANNER)).Width() + 1;
  // The ticks until the eased distance reaches the banner's width, one more to see it is there.
  int expected = 0;
  while (std::lround(w * (1 - std::exp(-0.5 * expected)) + 0.0) < w - 1) ++expected;
  expected += 2;
  int ticks = 0;
  for (; ticks < 200 && splash.SlideTime() < 0.5 * expected; ++ticks) {
    ovw::clock_advance(1);
    pump();
  }
  EXPECT_EQ(splash.SlideTime(), 0.5 * expected);
  EXPECT_NEAR(expected, 2 * std::log(w + 1.0), 3.0);
  const CRect done = window_rect(splash.GetDlgItem(OV4_SPLASH_BANNER));
  EXPECT_EQ(done.right, client.right);
  EXPECT_EQ(done.top, client.top);
  // The timer has stopped: more time moves nothing.
  for (int i = 0; i < 5; ++i) {
    ovw::clock_advance(1);
    pump();
  }
  EXPECT_EQ(splash.SlideTime(), 0.5 * expected);
  const CRect after = window_rect(splash.GetDlgItem(OV4_SPLASH_BANNER));
  EXPECT_EQ(after.left, done.left);
  EXPECT_EQ(after.right, done.right);
  splash.DestroyWindow();
}

// A click on the active banner asks for the update command; any click closes the splash with OK.
TEST(OV4SplashDlg, ClicksCloseAndOnlyTheActiveBannerRunsTheCheck) {
  Installation inst;
  struct Case {
    BOOL banner;
    int control;
    bool sends;
  } cases[] = {{TRUE, OV4_SPLASH_BANNER, true}, {TRUE, 1016, false}, {FALSE, 1016, false}};
  // The command reaches the drawing's command line as typed (the blank entering it).
  const auto typed = [] {
    ovacad_run_pending_input();
    const std::u16string t = curDoc()->transcript();
    size_t n = 0;
    for (size_t at = t.find(u"Command: _.ov4_CheckForUpdates\n"); at != std::u16string::npos;
         at = t.find(u"Command: _.ov4_CheckForUpdates\n", at + 1))
      ++n;
    return n;
  };
  size_t before = 0;
  for (const Case& c : cases) {
    FakeUpdateCheck check;
    check.newBuild = c.banner;
    Splash splash(&check, TRUE);
    // Long enough for the banner to have slid in.
    for (int i = 0; i < 40; ++i) ovw::script_wait(1);
    ovw::script_pointer_click(ovw::at_control(c.control, 3, 3));
    EXPECT_EQ(splash.DoModal(), IDOK);
    const size_t now = typed();
    EXPECT_EQ(now - before, c.sends ? 1u : 0u) << c.control;
    before = now;
  }
}

// Clicked while a command runs, the banner runs the registered update command there and then,
// inside the running command, and queues nothing.
TEST(OV4SplashDlg, ABannerClickInsideACommandRunsTheUpdateCommandAtOnce) {
  Installation inst;
  static int checks = 0, checksDuringClick = -1, answer = 0;
  checks = 0;
  ASSERT_EQ(acedRegCmds->addCommand(u"OVSPLASHTEST", u"ov4_checkforupdates", u"ov4_checkforupdates", 0, [] { ++checks; }),
            Acad::eOk);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVSPLASHTEST", u"OVSPLASHCLICK", u"OVSPLASHCLICK", 0,
                                    [] {
                                      FakeUpdateCheck check;
                                      Splash splash(&check, TRUE);
                                      for (int i = 0; i < 40; ++i) ovw::script_wait(1);
                                      ovw::script_pointer_click(ovw::at_control(OV4_SPLASH_BANNER, 3, 3));
                                      answer = int(splash.DoModal());
                                      checksDuringClick = checks;
                                    }),
            Acad::eOk);
  ovacad_run_script(u"OVSPLASHCLICK\n");
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(checksDuringClick, 1);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(curDoc()->transcript().find(u"_.ov4_CheckForUpdates"), std::u16string::npos);
  acedRegCmds->removeGroup(u"OVSPLASHTEST");
}

// The start shows the splash in the middle of the host's frame; the end of the start takes it away.
TEST(OV4SplashDlg, TheStartShowsItUntilTheStartEnds) {
  OV_TEST_IN_FRESH_PROCESS();  // the start brings the toolkit up for the process
  Installation inst;
  g_pOV4->SetLoadWithoutUI(FALSE);
  g_pOV4->Start();
  COV4SplashDlg* splash = g_pOV4->GetSplashDlg();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(IsWindow(splash->m_hWnd));
  EXPECT_TRUE(splash->IsWindowVisible());
  const HWND window = splash->m_hWnd;
  CRect frame, own;
  GetWindowRect(adsw_acadMainWnd(), &frame);
  splash->GetWindowRect(&own);
  EXPECT_NEAR(own.left + own.Width() / 2, frame.left + frame.Width() / 2, 1);
  EXPECT_NEAR(own.top + own.Height() / 2, frame.top + frame.Height() / 2, 1);
  g_pOV4->FinalizeStart();
  EXPECT_EQ(g_pOV4->GetSplashDlg(), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

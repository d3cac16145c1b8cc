// The progress monitor: the page it shows, its window, the always-on-top command, a page that
// changes its title, and a second start that brings the first forward and ends.
#include "Stepwatch.h"

#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <win32/clock.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <fstream>

namespace {

void page(const char* name, const std::string& html) { std::ofstream(ov_test::host(name), std::ios::binary) << html; }

std::u16string window_text(HWND h) {
  WCHAR text[256] = {};
  GetWindowTextW(h, text, 256);
  return text;
}

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

CStepwatchView* view_of(CWinApp& app) {
  auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
  return frame ? dynamic_cast<CStepwatchView*>(CWnd::FromHandlePermanent(::GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST)))
               : nullptr;
}

const char kProgress[] =
    "<html><head><title>Rendering 40%</title><meta http-equiv=\"refresh\" content=\"5\">"
    "<style>p { color: red }</style></head>"
    "<body><h1>Frame 12 of 30</h1><p>Elapsed:&nbsp;2&nbsp;min &amp; counting</p></body></html>";

// The page's title is the window's text and its text what the view shows; the window is the
// class's, topmost, without a caption bar, with the status bar and the check mark on its command.
TEST(Stepwatch, ShowsThePageOnTop) {
  page("progress.htm", kProgress);
  CStepwatchApp app;
  app.m_arguments = {CString(u"stepwatch"), CString(ov_test::win("progress.htm").c_str())};
  ASSERT_TRUE(app.InitInstance());
  HWND frame = app.m_pMainWnd->m_hWnd;
  EXPECT_EQ(FindWindowW(u"kiSWEEPStepwatchClass", nullptr), frame);
  EXPECT_EQ(window_text(frame), u"Rendering 40%");
  EXPECT_TRUE(GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(DWORD(GetWindowLongW(frame, GWL_STYLE)) & 0x00FF000F, 0x008A0008u);
  RECT r{};
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right - r.left, 490);
  EXPECT_EQ(r.bottom - r.top, 260);
  EXPECT_EQ(GetMenuState(GetMenu(frame), ID_VIEW_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  auto& bar = static_cast<CMainFrame*>(app.m_pMainWnd)->StatusBar();
  EXPECT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.GetDlgCtrlID(), 59393);
  CStepwatchView* view = view_of(app);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetPageLines(), (std::vector<std::u16string>{u"Frame 12 of 30", u"Elapsed: 2 min & counting"}));

  // The command twice: below the topmost windows without the check, then on top again with it.
  SendMessageW(frame, WM_COMMAND, ID_VIEW_ALWAYS_ON_TOP, 0);
  EXPECT_FALSE(GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetMenuState(GetMenu(frame), ID_VIEW_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED, 0u);
  SendMessageW(frame, WM_COMMAND, ID_VIEW_ALWAYS_ON_TOP, 0);
  EXPECT_TRUE(GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetMenuState(GetMenu(frame), ID_VIEW_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));

  // The page rewrites itself; at its own refresh the window takes the new title.
  page("progress.htm", std::string(kProgress).replace(std::string(kProgress).find("40%"), 3, "80%"));
  pump();
  EXPECT_EQ(window_text(frame), u"Rendering 40%");
  ovw::clock_advance(5000);
  pump();
  EXPECT_EQ(window_text(frame), u"Rendering 80%");

  DestroyWindow(frame);
  app.ExitInstance();
  EXPECT_EQ(FindWindowW(u"kiSWEEPStepwatchClass", nullptr), nullptr);
}

// A second start, with another page, restores the first window and brings it forward, which keeps
// its page; the second makes no window. Without a page the view is empty.
TEST(Stepwatch, ASecondStartActivatesTheFirst) {
  page("a.htm", "<title>First</title><p>one</p>");
  page("b.htm", "<title>Second</title><p>two</p>");
  CStepwatchApp first;
  first.m_arguments = {CString(u"stepwatch"), CString(ov_test::win("a.htm").c_str())};
  ASSERT_TRUE(first.InitInstance());
  HWND frame = first.m_pMainWnd->m_hWnd;
  ShowWindow(frame, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(frame));
  {
    CStepwatchApp second;
    second.m_arguments = {CString(u"stepwatch"), CString(ov_test::win("b.htm").c_str())};
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.m_pMainWnd, nullptr);
    second.ExitInstance();
  }
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ(GetForegroundWindow(), frame);
  EXPECT_EQ(window_text(frame), u"First");
  EXPECT_EQ(view_of(first)->GetPageLines(), std::vector<std::u16string>{u"one"});

  // The program itself, started again from outside, finds the window and ends.
  ShowWindow(frame, SW_MINIMIZE);
  int status = -1;
  const std::string said = ov_test_exec({STEPWATCH_PROGRAM, utf16_to_utf8(ov_test::win("b.htm"))}, &status);
  EXPECT_EQ(status, 0) << said;
  for (int i = 0; i < 500 && IsIconic(frame); ++i) {
    pump();
    if (IsIconic(frame)) Sleep(10);
  }
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ(window_text(frame), u"First");
  // Opening another page replaces the first in the same view and window.
  CStepwatchView* view = view_of(first);
  ovw::script_file_answer(ov_test::win("b.htm"));
  SendMessageW(frame, WM_COMMAND, ID_FILE_OPEN, 0);
  EXPECT_EQ(view_of(first), view);
  EXPECT_EQ(first.m_pMainWnd->m_hWnd, frame);
  EXPECT_EQ(window_text(frame), u"Second");
  EXPECT_EQ(view->GetPageLines(), std::vector<std::u16string>{u"two"});
  SendMessageW(frame, WM_COMMAND, ID_FILE_NEW, 0);
  EXPECT_TRUE(view->GetPageLines().empty());

  DestroyWindow(frame);
  first.ExitInstance();

  CStepwatchApp blank;
  blank.m_arguments = {CString(u"stepwatch")};
  ASSERT_TRUE(blank.InitInstance());
  EXPECT_TRUE(view_of(blank)->GetPageLines().empty());
  DestroyWindow(blank.m_pMainWnd->m_hWnd);
  blank.ExitInstance();
}

TEST(HtmlPageText, TitleLinesAndRefresh) {
  const auto p = ovmfc::parse_html_page(
      "\xEF\xBB\xBF<html><head><title> A  &lt;B&gt; </title><script>var x = '<p>';</script></head>"
      "<body>one<br>two &#65;&#x42;<!-- hidden --><div>caf\xC3\xA9</div>tail");
  EXPECT_EQ(p.title, u"A <B>");
  EXPECT_EQ(p.lines, (std::vector<std::u16string>{u"one", u"two AB", u"caf\u00E9", u"tail"}));
  EXPECT_EQ(p.refreshSeconds, 0);
  EXPECT_EQ(ovmfc::parse_html_page("<meta content='12; url=x' http-equiv='Refresh'>").refreshSeconds, 12);
  EXPECT_TRUE(ovmfc::parse_html_page("<p>unclosed <b").lines == std::vector<std::u16string>{u"unclosed"});
}

}  // namespace

// The editor's start-up, the hand-over of files to a running copy, dropped files and the progress.
#include <win32/file_drops.h>
#include <win32/global_atoms.h>

#include "editor_fixture.h"
#include "ov_test_programs.h"

#include <win32/text.h>

namespace editor_test {
namespace {

std::u16string menu_text(HMENU menu, int position) {
  WCHAR text[128] = {};
  GetMenuStringW(menu, UINT(position), text, 128, MF_BYPOSITION);
  return text;
}

// The main window starts localized, with the status bar's idle prompt, and its class is the one a
// second start looks for.
TEST_F(EditorInstallation, StartsLocalizedWithItsWindowClass) {
  ASSERT_TRUE(Start());
  CMainFrame* main = Main();
  ASSERT_NE(main, nullptr);
  WCHAR cls[64] = {};
  GetClassNameW(main->m_hWnd, cls, 64);
  EXPECT_EQ(std::u16string(cls), u"OV4_Editor");
  EXPECT_EQ(FindWindowW(u"OV4_Editor", nullptr), main->m_hWnd);
  WCHAR title[128] = {};
  GetWindowTextW(main->m_hWnd, title, 128);
  EXPECT_EQ(std::u16string(title), u"Orvista Image Viewer");
  EXPECT_EQ(menu_text(GetMenu(main->m_hWnd), 0), u"&File");
  EXPECT_EQ(std::u16string(main->StatusBar().GetPaneText(0)), u"Ready");
  EXPECT_TRUE(ovw::msgbox_log().empty());
  EXPECT_EQ(std::u16string(app_->GetString(2022).Wide()), u"&Effects");
}

// The language comes from the user's settings, else from the machine's (copied to the user's); a
// missing table of that language falls back to English silently; without any table a warning is
// shown once and texts read "???"; without the installation root the program ends.
TEST_F(EditorInstallation, LanguageTablesAndRoot) {
  CNKTRegistry registry;
  registry.WriteString(HKEY_LOCAL_MACHINE, kEditorVersionKey, u"LanguageID", u"1031");
  ASSERT_TRUE(Start());
  EXPECT_EQ(app_->LanguageId(), 1031);
  CNKTString copied;
  ASSERT_TRUE(registry.ReadString(HKEY_CURRENT_USER, kEditorVersionKey, u"LanguageID", copied));
  EXPECT_EQ(std::u16string(copied.Wide()), u"1031");
  EXPECT_EQ(std::u16string(app_->GetString(2000).Wide()), u"&File");
  EXPECT_TRUE(ovw::msgbox_log().empty());
  Stop();

  fs::remove(root_ + "/Languages/OV4Editor_1033.xml");
  ASSERT_TRUE(Start());
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"OV4 String tables missing!");
  EXPECT_EQ(ovw::msgbox_log()[0].caption, u"Orvista 4.0 Editor");
  EXPECT_EQ(std::u16string(app_->GetString(2000).Wide()), u"???");
  EXPECT_EQ(menu_text(GetMenu(Main()->m_hWnd), 0), u"[2000]");
  Stop();

  registry.DeleteValue(HKEY_LOCAL_MACHINE, kEditorPathsKey, u"ROOT");
  EXPECT_FALSE(Start());
  EXPECT_EQ(FindWindowW(u"OV4_Editor", nullptr), nullptr);
}

// A second start with a file hands it to the running copy, which opens it, is restored and comes
// to the front; the second start ends with no window of its own.
TEST_F(EditorInstallation, ASecondStartHandsItsFileToTheFirst) {
  make_ovi("hall.ovi", ImageLayout{});
  ASSERT_TRUE(Start());
  CMainFrame* main = Main();
  main->ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(main->m_hWnd));
  const size_t windows = AfxGetPermanentWindowCount();
  {
    COV4_EditorApp second;
    second.m_arguments = {CString(u"OV4_Editor"), CString(ov_test::win("hall.ovi").c_str())};
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(AfxGetPermanentWindowCount(), windows);
  }
  Pump();
  EXPECT_FALSE(IsIconic(main->m_hWnd));
  EXPECT_EQ(GetForegroundWindow(), main->m_hWnd);
  ASSERT_NE(main->GetActiveDocument(), nullptr);
  EXPECT_EQ(std::u16string(main->GetActiveDocument()->GetPathName()), ov_test::win("hall.ovi"));
  EXPECT_EQ(GlobalFindAtomW(ov_test::win("hall.ovi").c_str()), 0);  // the atom is gone again
}

// The same from another process: the program started with a file finds the running copy's window,
// hands the file over through a global atom and ends; the running copy opens it, is restored and
// comes to the front.
TEST_F(EditorInstallation, ASecondProgramHandsItsFileToTheFirst) {
  make_ovi("hall.ovi", ImageLayout{});
  ASSERT_TRUE(Start());
  CMainFrame* main = Main();
  main->ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(main->m_hWnd));
  int status = -1;
  const std::string said =
      ov_test_run(std::string("'") + EDITOR_PROGRAM + "' '" + utf16_to_utf8(ov_test::win("hall.ovi")) + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << said;
  for (int i = 0; i < 500 && !main->GetActiveDocument(); ++i) {
    Pump();
    if (!main->GetActiveDocument()) Sleep(10);
  }
  Pump();
  ASSERT_NE(main->GetActiveDocument(), nullptr);
  EXPECT_EQ(std::u16string(main->GetActiveDocument()->GetPathName()), ov_test::win("hall.ovi"));
  EXPECT_FALSE(IsIconic(main->m_hWnd));
  EXPECT_EQ(GetForegroundWindow(), main->m_hWnd);
  EXPECT_EQ(GlobalFindAtomW(ov_test::win("hall.ovi").c_str()), 0);
}

// Of the files dropped together only the luminance image opens.
TEST_F(EditorInstallation, DroppedImagesOpen) {
  make_ovi("hall.ovi", ImageLayout{});
  ov_test::save(ov_test::host("photo.jpg"), {0xFF, 0xD8, 0xFF});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ovw::script_drop_files(Main()->m_hWnd, {ov_test::win("hall.ovi"), ov_test::win("photo.jpg")}, POINT{40, 40}));
  Pump();
  EXPECT_EQ(app_->m_pDocManager->GetOpenDocumentCount(), 1);
  EXPECT_EQ(Main()->ChildFrameCount(), 1);
}

// An effect's progress shows in the first pane with its name; at 1.0 the idle prompt returns.
TEST_F(EditorInstallation, ProgressInTheStatusBar) {
  ASSERT_TRUE(Start());
  CMainFrame* main = Main();
  main->ShowProgress("Glow", 0.5f);
  CProgressBar* bar = main->ProgressBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(std::u16string(main->StatusBar().GetPaneText(0)), u"Glow 50% complete");
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(bar->GetPos(), 50);
  // The control lies inside the pane, after the label.
  CRect pane, control;
  main->StatusBar().GetItemRect(0, &pane);
  bar->GetWindowRect(&control);
  main->StatusBar().ScreenToClient(&control);
  EXPECT_GT(control.left, pane.left);
  EXPECT_LE(control.right, pane.right);
  EXPECT_GT(control.top, pane.top);
  main->ShowProgress("Glow", 1.0f);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_EQ(std::u16string(main->StatusBar().GetPaneText(0)), u"Ready");
}

}  // namespace
}  // namespace editor_test

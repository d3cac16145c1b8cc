// The application object of a program of documents: settings, recent files, command line, loop.
#include <afxmdi.h>
#include <gtest/gtest.h>
#include <win32/registry.h>

#include "ov_test_files.h"

namespace {

class CPlainDoc : public CDocument {
  DECLARE_DYNCREATE(CPlainDoc)
 public:
  BOOL OnOpenDocument(LPCWSTR path) override { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
};
IMPLEMENT_DYNCREATE(CPlainDoc, CDocument)

class CPlainView : public CView {
  DECLARE_DYNCREATE(CPlainView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPlainView, CView)

class ProgramOfDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AfxGetResourceHandle();
    AfxSetResourceHandle(LoadLibraryW(u"ovmfctestres"));
    app_.SetRegistryKey(u"Halvek\\Sketcher");
    app_.m_pszProfileName = u"Settings";
  }
  void TearDown() override {
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    delete main_;
    AfxSetResourceHandle(saved_);
  }
  void MakeMainFrame() {
    app_.AddDocTemplate(new CMultiDocTemplate(301, RUNTIME_CLASS(CPlainDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CPlainView)));
    main_ = new CMDIFrameWnd;
    ASSERT_TRUE(main_->LoadFrame(300));
    app_.m_pMainWnd = main_;
  }
  std::u16string MenuText(UINT id) {
    WCHAR text[256] = {};
    GetMenuStringW(GetMenu(main_->m_hWnd), id, text, 256, MF_BYCOMMAND);
    return text;
  }

  CWinApp app_{u"Sketcher"};
  CMDIFrameWnd* main_ = nullptr;
  HINSTANCE saved_ = nullptr;
};

// Settings go to HKEY_CURRENT_USER below the registry key and the profile name, and come back;
// what was never written gives the default.
TEST_F(ProgramOfDocuments, ProfileSettingsRoundTrip) {
  EXPECT_EQ(app_.GetProfileInt(u"Window", u"Show", 7), 7u);
  EXPECT_TRUE(app_.WriteProfileInt(u"Window", u"Show", 0));
  EXPECT_EQ(app_.GetProfileInt(u"Window", u"Show", 7), 0u);
  EXPECT_TRUE(app_.WriteProfileString(u"Window", u"Name", u"left"));
  EXPECT_EQ(std::u16string(app_.GetProfileString(u"Window", u"Name")), u"left");
  BYTE placement[44];
  for (int i = 0; i < 44; ++i) placement[i] = BYTE(i * 3);
  EXPECT_TRUE(app_.WriteProfileBinary(u"Window", u"Main", placement, sizeof placement));
  LPBYTE back = nullptr;
  UINT size = 0;
  ASSERT_TRUE(app_.GetProfileBinary(u"Window", u"Main", &back, &size));
  ASSERT_EQ(size, 44u);
  EXPECT_EQ(0, memcmp(back, placement, 44));
  delete[] back;
  EXPECT_FALSE(app_.GetProfileBinary(u"Window", u"Missing", &back, &size));
  // Where it is kept, as other programs read it.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Halvek\\Sketcher\\Settings\\Window", 0, KEY_READ, &key));
  DWORD value = 9, type = 0, bytes = sizeof value;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Show", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &bytes));
  EXPECT_EQ(value, 0u);
  RegCloseKey(key);
}

// Opened files join the recent list newest first, once each, at most the list's size; the list
// survives the program and shows in the file menu, greyed while empty.
TEST_F(ProgramOfDocuments, RecentFilesAreListedKeptAndShown) {
  MakeMainFrame();
  app_.LoadStdProfileSettings(2);
  app_.m_pRecentFileList->UpdateMenu(GetMenu(main_->m_hWnd));
  EXPECT_TRUE(MenuText(ID_FILE_MRU_FILE1).empty());  // the test menu has no recent-file item
  HMENU file = GetSubMenu(GetMenu(main_->m_hWnd), 0);
  InsertMenuW(file, 1, MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1, u"Recent File");
  app_.m_pRecentFileList->UpdateMenu(GetMenu(main_->m_hWnd));
  EXPECT_TRUE(GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);

  for (const char* name : {"a.skt", "b.skt", "c.skt"}) ov_test::save(ov_test::host(name), {'x'});
  for (const char* name : {"a.skt", "b.skt", "A.SKT", "c.skt"}) {
    const std::u16string path = ov_test::win(name);
    app_.AddToRecentFileList(path.c_str());
  }
  ASSERT_EQ(app_.m_pRecentFileList->GetCount(), 2);
  EXPECT_EQ(std::u16string((*app_.m_pRecentFileList)[0]), ov_test::win("c.skt"));
  EXPECT_EQ(std::u16string((*app_.m_pRecentFileList)[1]), ov_test::win("A.SKT"));
  EXPECT_EQ(MenuText(ID_FILE_MRU_FILE1), u"&1 " + ov_test::win("c.skt"));
  EXPECT_FALSE(GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(MenuText(ID_FILE_MRU_FILE1 + 1), u"&2 " + ov_test::win("A.SKT"));

  // The second entry opens from its menu command.
  main_->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1);
  ASSERT_NE(main_->GetActiveDocument(), nullptr);
  EXPECT_EQ(std::u16string(main_->GetActiveDocument()->GetPathName()), ov_test::win("A.SKT"));

  CRecentFileList again(0, u"Recent File List", u"File%d", 4);
  again.ReadList();
  ASSERT_EQ(again.GetCount(), 2);
  EXPECT_EQ(std::u16string(again[0]), ov_test::win("A.SKT"));
}

// The first argument that is no flag is the file to open; a file that cannot be opened fails the
// shell command.
TEST_F(ProgramOfDocuments, CommandLineOpensItsFile) {
  MakeMainFrame();
  ov_test::save(ov_test::host("a.skt"), {'x'});
  struct Case {
    std::vector<std::u16string> args;
    int command;
    std::u16string file;
    bool processed;
  } cases[] = {
      {{u"prog"}, CCommandLineInfo::FileNew, u"", true},
      {{u"prog", u"/s", ov_test::win("a.skt"), u"other"}, CCommandLineInfo::FileOpen, ov_test::win("a.skt"), true},
      {{u"prog", u"-x", ov_test::win("none.skt")}, CCommandLineInfo::FileOpen, ov_test::win("none.skt"), false},
  };
  for (const Case& c : cases) {
    app_.m_arguments.assign(c.args.begin(), c.args.end());
    CCommandLineInfo info;
    app_.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, c.command);
    EXPECT_EQ(std::u16string(info.m_strFileName), c.file);
    EXPECT_EQ(bool(app_.ProcessShellCommand(info)), c.processed) << std::string(c.file.begin(), c.file.end());
  }
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 2);  // the new one and a.skt
}

// The loop runs the messages until the main window is closed, its documents with it.
TEST_F(ProgramOfDocuments, TheLoopEndsWithTheMainWindow) {
  MakeMainFrame();
  ov_test::save(ov_test::host("a.skt"), {'x'});
  ASSERT_NE(app_.OpenDocumentFile(ov_test::win("a.skt").c_str()), nullptr);
  main_->PostMessage(WM_CLOSE);
  EXPECT_EQ(app_.Run(), 0);
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  EXPECT_FALSE(IsWindow(main_->m_hWnd));
  EXPECT_EQ(app_.m_pDocManager->GetOpenDocumentCount(), 0);
}

}  // namespace

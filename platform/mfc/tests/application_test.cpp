// A module's application object started and ended by its entry.
#include <afxwin.h>
#include <win32/dllmain.h>

#include <gtest/gtest.h>

namespace {
// Counts its start and end calls, and lets the test choose what InitInstance answers, which the
// entry hands back as its own result.
struct App : CWinApp {
  explicit App(BOOL answer) : CWinApp(u"Test"), answer(answer) {}
  BOOL InitInstance() override {
    ++inits;
    return answer;
  }
  int ExitInstance() override {
    ++exits;
    return CWinApp::ExitInstance();
  }
  BOOL answer;
  int inits = 0, exits = 0;
};
}  // namespace

TEST(ModuleApplication, TheEntryStartsAndEndsTheApplication) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  {
    App app(TRUE);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_TRUE(AfxModuleAppEntry(app, module, DLL_PROCESS_ATTACH));
    EXPECT_EQ(app.m_hInstance, module);
    EXPECT_EQ(app.inits, 1);
    // A thread attach succeeds without a second InitInstance, so inits stays at 1.
    EXPECT_TRUE(AfxModuleAppEntry(app, module, DLL_THREAD_ATTACH));
    EXPECT_EQ(app.inits, 1);
    EXPECT_TRUE(AfxModuleAppEntry(app, module, DLL_PROCESS_DETACH));
    EXPECT_EQ(app.exits, 1);
    // The newest application object becomes the current one even while app still lives; the block
    // ends both before the last check expects null.
    App refusing(FALSE);
    EXPECT_EQ(AfxGetApp(), &refusing);
    EXPECT_FALSE(AfxModuleAppEntry(refusing, module, DLL_PROCESS_ATTACH));
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
}

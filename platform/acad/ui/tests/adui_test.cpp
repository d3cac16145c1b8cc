// The host's docking bar: its menu, its commands and its creation.
#include <adui.h>
#include <rxmfcapi.h>
#include <gtest/gtest.h>
#include <win32/user_script.h>

#include "aced.h"

namespace {

class Frame : public CWnd {
 public:
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

class MenuBar : public CAdUiDockControlBar {
 public:
  HMENU seen = nullptr;
  int countSeen = 0;
  BOOL AddCustomMenuItems(LPARAM menu) override {
    seen = reinterpret_cast<HMENU>(menu);
    countSeen = GetMenuItemCount(seen);
    AppendMenuW(seen, MF_STRING, 777, u"Extra");
    return TRUE;
  }
};

struct BarFixture : ::testing::Test {
  Frame frame;
  void SetUp() override {
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
  }
  void TearDown() override { ovw::script_clear(); }
};

TEST_F(BarFixture, MenuHasTheHostItemsFirstAndTheBarsAfter) {
  MenuBar bar;
  ASSERT_TRUE(bar.Create(&frame, u"Managers"));
  ovw::script_menu_pick(777);
  bar.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(bar.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_NE(bar.seen, nullptr);
  EXPECT_EQ(bar.countSeen, 2);
  ASSERT_EQ(frame.commands.size(), 1u);  // the bar's own item, unhandled by the base, reaches the frame
  EXPECT_EQ(frame.commands[0], 777u);

  ovw::script_menu_pick(ID_ADUI_ALLOWDOCK);
  bar.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
  EXPECT_FALSE(bar.IsDockingAllowed());
  ovw::script_menu_pick(ID_ADUI_HIDEBAR);
  bar.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
  EXPECT_FALSE(bar.IsWindowVisible());
  EXPECT_EQ(frame.commands.size(), 1u);
}

TEST_F(BarFixture, DynamicCreationFloatStatusAndClose) {
  CObject* made = RUNTIME_CLASS(CAcUiDockControlBar)->CreateObject();
  ASSERT_NE(made, nullptr);
  auto* bar = static_cast<CAcUiDockControlBar*>(made);
  EXPECT_TRUE(bar->IsKindOf(RUNTIME_CLASS(CAdUiDockControlBar)));
  ASSERT_TRUE(bar->Create(&frame, u"Bar"));
  EXPECT_TRUE(bar->CanFrameworkTakeFocus());
  EXPECT_EQ(bar->SendMessage(WM_FLOATSTATUS), 1);
  bar->SendMessage(WM_CLOSE);
  EXPECT_TRUE(IsWindow(bar->m_hWnd));
  EXPECT_FALSE(bar->IsWindowVisible());
  delete made;
}

// The host's frame as one MFC window object: text of kind 1 sent to it (here without its
// terminator) is typed on the current drawing's command line.
TEST(AcadFrame, IsTheHostsFrameAndTakesCommandLineText) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  CWnd* frame = acedGetAcadFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->m_hWnd, adsw_acadMainWnd());
  EXPECT_EQ(acedGetAcadFrame(), frame);
  const std::u16string text = u"(setq framed 7) ";
  COPYDATASTRUCT cds{1, DWORD(text.size() * 2), const_cast<char16_t*>(text.data())};
  EXPECT_EQ(::SendMessageW(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
  ovacad_run_pending_input();
  EXPECT_NE(curDoc()->transcript().find(u"Command: (setq framed 7)\n7\n"), std::u16string::npos);
  acDocManagerPtr()->closeDocument(curDoc());
}

}  // namespace

// The sizing docking bar: docked on every side with its own size, and its state kept in the profile.
#include <gtest/gtest.h>

#include "sizecbar.h"

namespace {

class SizingBar : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.SetRegistryKey(u"Halvek\\Bars");
    app_.m_pszProfileName = u"Settings";
    ASSERT_TRUE(frame_.CreateEx(0, AfxRegisterWndClass(0), u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0));
    ASSERT_TRUE(bar_.Create(u"Effects", &frame_, CSize(80, 80), TRUE, 123));
    bar_.EnableDocking(CBRS_ALIGN_ANY);
  }
  void TearDown() override { frame_.DestroyWindow(); }
  CWinApp app_{u"Bars"};
  CMDIFrameWnd frame_;
  CSizingControlBar bar_;
};

// On each side the bar lies along the whole side with its own thickness; the child's place lies
// below the gripper.
TEST_F(SizingBar, DocksOnEverySide) {
  CRect client;
  frame_.GetClientRect(&client);
  const struct {
    UINT side;
    CRect expected;
  } cases[] = {{AFX_IDW_DOCKBAR_LEFT, CRect(0, 0, 80, client.bottom)},
               {AFX_IDW_DOCKBAR_RIGHT, CRect(client.right - 80, 0, client.right, client.bottom)},
               {AFX_IDW_DOCKBAR_TOP, CRect(0, 0, client.right, 80)},
               {AFX_IDW_DOCKBAR_BOTTOM, CRect(0, client.bottom - 80, client.right, client.bottom)}};
  for (const auto& c : cases) {
    bar_.SetWindowPos(nullptr, 0, 0, 80, 80, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(frame_.DockControlBar(&bar_, c.side));
    CRect r;
    bar_.GetWindowRect(&r);
    frame_.ScreenToClient(&r);
    EXPECT_EQ(r.left, c.expected.left) << c.side;
    EXPECT_EQ(r.top, c.expected.top) << c.side;
    EXPECT_EQ(r.right, c.expected.right) << c.side;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.side;
    EXPECT_EQ(bar_.GetDockSide(), c.side);
  }
  CRect inside;
  bar_.GetInsideRect(inside);
  EXPECT_EQ(inside.top, 16);
}

// The side, size and visibility saved under a section come back in a new run.
TEST_F(SizingBar, StateIsSavedAndLoaded) {
  bar_.SetWindowPos(nullptr, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER);
  bar_.m_szVert = CSize(120, 80);
  frame_.DockControlBar(&bar_, AFX_IDW_DOCKBAR_RIGHT);
  frame_.ShowControlBar(&bar_, FALSE, FALSE);
  CSizingControlBar::GlobalSaveState(&frame_, u"BarStates");
  EXPECT_EQ(app_.GetProfileInt(u"BarStates-SCBar-123", u"DockSide", 0), UINT(AFX_IDW_DOCKBAR_RIGHT));

  CSizingControlBar again;
  ASSERT_TRUE(again.Create(u"Effects", &frame_, CSize(80, 80), TRUE, 123));
  again.EnableDocking(CBRS_ALIGN_ANY);
  again.LoadState(u"BarStates");
  EXPECT_EQ(again.GetDockSide(), UINT(AFX_IDW_DOCKBAR_RIGHT));
  EXPECT_FALSE(again.IsVisible());
  CRect r;
  again.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 120);
}

}  // namespace

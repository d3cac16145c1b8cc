// The docker manager and its twelve managers panels over a drawing of the CAD stand-in: the layout
// saved to the user's registry and read back by a fresh manager, the hidden default, the limits,
// the drawing count, the lock, and the bad values a registry may hold.
#include <acdocman.h>
#include <aced.h>
#include <browser2/OV4Docker.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4ManagersDialog.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/messagebox.h>
#include <win32/registry.h>
#include <win32/user_script.h>

#include <array>
#include <memory>
#include <random>
#include <string>

#include "ov4_fixture.h"

namespace {

using Values = std::array<DWORD, 36>;

std::u16string Name(const char* format, int n) {
  char buf[32];
  snprintf(buf, sizeof buf, format, n);
  return std::u16string(buf, buf + strlen(buf));
}

// The 36 saved values: state, managers and tab of each panel.
Values Saved() {
  Values v{};
  CNKTRegistry r;
  for (int n = 0; n < 12; ++n) {
    v[size_t(3 * n)] = v[size_t(3 * n + 1)] = v[size_t(3 * n + 2)] = 0xDEAD;
    r.ReadDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, Name("PanelState_%d", n).c_str(), v[size_t(3 * n)]);
    r.ReadDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, Name("PanelManagers_%d", n).c_str(), v[size_t(3 * n + 1)]);
    r.ReadDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, Name("PanelTab_%d", n).c_str(), v[size_t(3 * n + 2)]);
  }
  return v;
}

void Write(int n, DWORD state, DWORD managers, DWORD tab) {
  CNKTRegistry r;
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, Name("PanelState_%d", n).c_str(), state);
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, Name("PanelManagers_%d", n).c_str(), managers);
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, Name("PanelTab_%d", n).c_str(), tab);
}

std::vector<int> Kinds(COV4ManagersDialog* panel) {
  std::vector<int> kinds;
  for (int i = 0; i < panel->NumberOfTabs(); ++i) kinds.push_back(panel->GetManagerForTab(i));
  return kinds;
}

// No saved layout and no places of bars kept by the host.
void ForgetLayout() {
  RegDeleteKeyW(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY);
  RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\OvCad\\Profile\\ControlBars");
}

class DockingPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetLayout();
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ASSERT_NE(acedGetAcadFrame(), nullptr);
  }
  void TearDown() override {
    manager.reset();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  COV4DockerManager* Fresh() {
    manager.reset();
    manager = std::make_unique<COV4DockerManager>();
    manager->CreateDockingPanels(FALSE);
    return manager.get();
  }
  std::unique_ptr<COV4DockerManager> manager;
};

}  // namespace

TEST_F(DockingPanels, WithoutASavedLayoutThePanelsGetTheDefaultHidden) {
  COV4DockerManager* m = Fresh();
  const std::vector<std::vector<int>> expected = {{8, 9, 0}, {1, 2}, {11}, {3, 4, 5, 6, 7}};
  for (int n = 0; n < 12; ++n) {
    COV4ManagersDialog* panel = m->GetPanel(n);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->DockBarSerial(), n);
    EXPECT_EQ(Kinds(panel), n < 4 ? expected[size_t(n)] : std::vector<int>{}) << n;
    EXPECT_FALSE(panel->IsVisible()) << n;
  }
  EXPECT_EQ(m->GetPanel(2)->CurrentManager(), 11);
  ASSERT_TRUE(m->SaveDockingPanelsToRegistry());
  const Values v = Saved();
  EXPECT_EQ(v[0], 0u);
  EXPECT_EQ(v[1], 0x301u);     // kinds 0, 8 and 9
  EXPECT_EQ(v[4], 0x6u);       // kinds 1 and 2
  EXPECT_EQ(v[7], 0x800u);
  EXPECT_EQ(v[10], 0xF8u);
  EXPECT_EQ(v[13], 0u);
  EXPECT_EQ(v[14], DWORD(-1));  // an empty panel selects nothing
}

// A seeded random arrangement saved by one manager is what a fresh manager (after the host kept
// its bars' places) restores: the same kinds per panel in ascending order, the same selected tab
// and the same states 0, 1 (floating), 2 (docked) and 4 (dismissed).
TEST_F(DockingPanels, ARandomArrangementSurvivesAFreshManager) {
  std::mt19937 random(4711);
  for (int round = 0; round < 3; ++round) {
    manager.reset();
    ForgetLayout();
    COV4DockerManager* m = Fresh();
    CMDIFrameWnd* frame = acedGetAcadFrame();
    for (int kind = 0; kind < 12; ++kind) m->RemoveDocker(kind);
    std::array<int, 12> state{};
    for (int kind = 0; kind < 12; ++kind) ASSERT_TRUE(m->AddManagerToDocker(int(random() % 12), kind, FALSE));
    for (int n = 0; n < 12; ++n) {
      COV4ManagersDialog* panel = m->GetPanel(n);
      if (panel->NumberOfTabs() == 0) continue;
      const int tab = int(random() % unsigned(panel->NumberOfTabs()));
      panel->TabControl().SetCurSel(tab);
      panel->SetCurrentManager(panel->GetManagerForTab(tab));
      static const int kStates[] = {0, 1, 2, 4};
      state[size_t(n)] = kStates[random() % 4];
    }
    // Dismissed panels first: a dismiss takes every floating panel shown at the time.
    for (int pass : {4, 1, 2})
      for (int n = 0; n < 12; ++n) {
        if (state[size_t(n)] != pass) continue;
        COV4ManagersDialog* panel = m->GetPanel(n);
        panel->RestoreControlBarOnce(AFX_IDW_DOCKBAR_RIGHT, nullptr);
        frame->ShowControlBar(panel, TRUE, FALSE);
        if (pass != 2) frame->FloatControlBar(panel, CPoint(100 + 10 * n, 80 + 5 * n));
        if (pass == 4) m->DismissFloatingDockingPanels(FALSE);
      }
    ASSERT_TRUE(m->SaveDockingPanelsToRegistry());
    const Values before = Saved();
    for (int n = 0; n < 12; ++n) {
      const DWORD kinds = before[size_t(3 * n + 1)];
      EXPECT_EQ(before[size_t(3 * n)], kinds ? DWORD(state[size_t(n)]) : 0u) << round << " panel " << n;
    }
    // The bars go (the host keeps their places) and a new manager reads the layout back.
    COV4DockerManager* again = Fresh();
    ASSERT_TRUE(again->SaveDockingPanelsToRegistry());
    EXPECT_EQ(Saved(), before) << round;
    for (int n = 0; n < 12; ++n) {
      const std::vector<int> kinds = Kinds(again->GetPanel(n));
      EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end())) << n;
      const int s = state[size_t(n)];
      EXPECT_EQ(again->GetPanel(n)->IsVisible(), !kinds.empty() && (s == 1 || s == 2)) << n;
      EXPECT_EQ(again->IsDismissed(n), !kinds.empty() && s == 4) << n;
    }
  }
}

TEST_F(DockingPanels, BadSavedValuesAreIgnoredOneByOne) {
  Write(0, 7, 0x300, 0);          // a state that means nothing: hidden, not dismissed
  Write(1, 2, 0x1000 | 0x6, 1);   // a bit above the last kind
  Write(2, 2, 0x800, 5);          // a tab past the panel's tabs
  for (int n = 3; n < 12; ++n) Write(n, 0, 0, DWORD(-1));
  COV4DockerManager* m = Fresh();
  EXPECT_EQ(Kinds(m->GetPanel(0)), (std::vector<int>{8, 9}));
  EXPECT_FALSE(m->GetPanel(0)->IsVisible());
  EXPECT_FALSE(m->IsDismissed(0));
  EXPECT_EQ(Kinds(m->GetPanel(1)), (std::vector<int>{1, 2}));
  EXPECT_TRUE(m->GetPanel(1)->IsVisible());
  EXPECT_EQ(m->GetPanel(1)->TabControl().GetCurSel(), 1);
  EXPECT_EQ(Kinds(m->GetPanel(2)), (std::vector<int>{11}));
  EXPECT_TRUE(m->GetPanel(2)->IsVisible());
  EXPECT_EQ(m->GetPanel(2)->TabControl().GetCurSel(), 0);  // the first tab stays selected
}

TEST_F(DockingPanels, AThirteenthSingleTabPanelFails) {
  COV4DockerManager* m = Fresh();
  for (int kind = 0; kind < 12; ++kind) m->RemoveDocker(kind);
  for (int kind = 0; kind < 12; ++kind) ASSERT_TRUE(m->OpenNewSingleTabDocker(kind, kind % 2, FALSE)) << kind;
  for (int n = 0; n < 12; ++n) {
    EXPECT_EQ(Kinds(m->GetPanel(n)), std::vector<int>{n});
    // Made hidden, a panel is not saved as open.
    EXPECT_EQ(m->GetPanel(n)->IsOpen(), n % 2 == 0) << n;
  }
  EXPECT_FALSE(m->OpenNewSingleTabDocker(3, FALSE, FALSE));
  // Moving a kind onto another panel empties and hides its own.
  EXPECT_TRUE(m->AddManagerToDocker(0, 2, TRUE));
  EXPECT_EQ(Kinds(m->GetPanel(0)), (std::vector<int>{0, 2}));
  EXPECT_FALSE(m->GetPanel(2)->IsVisible());
  EXPECT_FALSE(m->GetPanel(2)->IsOpen());
  EXPECT_TRUE(m->OpenNewSingleTabDocker(3, FALSE, FALSE));  // a panel is free again
}

TEST_F(DockingPanels, ClosingTheLastDrawingAndOpeningOneShowsThePanelsOpenBefore) {
  COV4DockerManager* m = Fresh();
  for (int n : {0, 2}) {
    ASSERT_TRUE(m->OpenDocker(m->GetPanel(n)->GetManagerForTab(0), FALSE));
    EXPECT_TRUE(m->GetPanel(n)->IsVisible());
  }
  AcApDocument* doc = curDoc();
  m->OnDocumentWillBeDestroyed(doc);
  for (int n = 0; n < 12; ++n) EXPECT_FALSE(m->GetPanel(n)->IsVisible()) << n;
  EXPECT_FALSE(m->IsDismissed(0));  // closed with the drawing, not dismissed
  m->OnDocumentCreated(doc);
  for (int n = 0; n < 12; ++n) EXPECT_EQ(m->GetPanel(n)->IsVisible(), n == 0 || n == 2) << n;
}

TEST_F(DockingPanels, LockedTheDoubleClickAndTheMenusManagerItemsDoNothing) {
  COV4DockerManager* m = Fresh();
  COV4ManagersDialog* first = m->GetPanel(2);  // the start page alone
  m->LockDockingPanels(true);
  EXPECT_FALSE(first->TabControl().IsReorderingEnabled());
  EXPECT_EQ(first->SendMessage(NKT_TAB_DOUBLECLICKED, 0, 0), 1);
  EXPECT_EQ(Kinds(first), std::vector<int>{11});
  ovw::script_menu_pick(11 + 10);  // the start page's item: greyed
  LRESULT result = 0;
  first->OnRClickTab1(nullptr, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Kinds(first), std::vector<int>{11});

  m->LockDockingPanels(false);
  EXPECT_TRUE(first->TabControl().IsReorderingEnabled());
  // Unlocked the double click tears the manager off onto the first empty panel, floating.
  COV4ManagersDialog* render = m->GetPanel(0);
  EXPECT_EQ(render->SendMessage(NKT_TAB_DOUBLECLICKED, 0, 0), 1);
  EXPECT_EQ(Kinds(render), (std::vector<int>{9, 0}));
  const int moved = m->FindPanelWithManager(8);
  EXPECT_EQ(moved, 4);
  EXPECT_TRUE(m->GetPanel(moved)->IsVisible());
  EXPECT_TRUE(m->GetPanel(moved)->IsFloating());
}

namespace {
// The screen point in the middle of a panel's tab.
POINT TabPoint(COV4ManagersDialog* panel, int tab) {
  RECT r{};
  EXPECT_TRUE(panel->TabControl().GetItemRect(tab, &r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  panel->TabControl().ClientToScreen(&p);
  return p;
}
// The user's hand presses at one point, moves a little and releases at another (losing the
// capture on the way when asked).
void Drag(POINT from, POINT to, bool loseCapture = false) {
  ovw::script_pointer_press(ovw::at_screen(from.x, from.y));
  ovw::script_pointer_move(ovw::at_screen(from.x + 12, from.y + 3));
  if (loseCapture) ovw::script_pointer_capture_lost();
  ovw::script_pointer_move(ovw::at_screen(to.x, to.y));
  ovw::script_pointer_release(ovw::at_screen(to.x, to.y));
}
void TakeActions() {
  MSG msg;
  while (ovw::script_modal_idle(acedGetAcadFrame()->m_hWnd))
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}
}  // namespace

// Tabs dragged with the user's pointer: inside a panel a tab changes places with the one it is
// dragged onto; onto another panel's tabs it moves there, selected; released away from every panel it opens alone on a new
// panel there; the last tab dragged away hides its panel, saved as state 0. A click without moving
// only selects, and a drag that loses the capture changes nothing.
TEST_F(DockingPanels, TabsDraggedWithThePointer) {
  COV4DockerManager* m = Fresh();
  COV4ManagersDialog* a = m->GetPanel(0);  // 8, 9, 0
  COV4ManagersDialog* b = m->GetPanel(1);  // 1, 2
  ASSERT_TRUE(m->OpenDocker(8, FALSE));
  ASSERT_TRUE(m->OpenDocker(1, FALSE));
  CMDIFrameWnd* frame = acedGetAcadFrame();
  POINT left{20, 20}, right{320, 20}, away{700, 500};
  frame->ClientToScreen(&left);
  frame->ClientToScreen(&right);
  frame->ClientToScreen(&away);
  frame->FloatControlBar(a, CPoint(left.x, left.y));
  frame->FloatControlBar(b, CPoint(right.x, right.y));
  frame->ShowWindow(SW_SHOW);  // the host's frame on the screen, so the pointer finds the panels

  Drag(TabPoint(a, 0), TabPoint(a, 2));
  TakeActions();
  EXPECT_EQ(Kinds(a), (std::vector<int>{0, 9, 8}));
  EXPECT_EQ(a->TabControl().GetCurSel(), 2);

  Drag(TabPoint(a, 2), TabPoint(b, 0));
  TakeActions();
  EXPECT_EQ(Kinds(a), (std::vector<int>{0, 9}));
  EXPECT_EQ(Kinds(b), (std::vector<int>{1, 2, 8}));
  EXPECT_EQ(b->GetManagerForTab(b->TabControl().GetCurSel()), 8);

  Drag(TabPoint(b, 2), away);
  TakeActions();
  EXPECT_EQ(Kinds(b), (std::vector<int>{1, 2}));
  const int alone = m->FindPanelWithManager(8);
  ASSERT_GE(alone, 4);
  EXPECT_EQ(Kinds(m->GetPanel(alone)), std::vector<int>{8});
  EXPECT_TRUE(m->GetPanel(alone)->IsVisible());
  EXPECT_TRUE(m->GetPanel(alone)->IsFloating());

  // A drag whose capture is taken away moves nothing; a click only selects.
  Drag(TabPoint(b, 0), TabPoint(a, 0), true);
  ovw::script_pointer_click(ovw::at_screen(TabPoint(b, 1).x, TabPoint(b, 1).y));
  TakeActions();
  EXPECT_EQ(b->TabControl().GetCurSel(), 1);
  EXPECT_EQ(Kinds(b), (std::vector<int>{1, 2}));
  EXPECT_EQ(Kinds(a), (std::vector<int>{0, 9}));

  for (int i = 0; i < 2; ++i) {
    Drag(TabPoint(a, 0), TabPoint(b, 0));
    TakeActions();
  }
  EXPECT_EQ(Kinds(b), (std::vector<int>{1, 2, 0, 9}));
  EXPECT_EQ(a->NumberOfTabs(), 0);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_FALSE(a->IsOpen());
  EXPECT_EQ(Saved()[0], 0u);
}

namespace {
class TestStartPage : public COV4Docker {
 public:
  TestStartPage() : COV4Docker(12094) {}
  BOOL IsDocumentIndependent() override { return TRUE; }
};
// The start page's kind has the test's manager while it lives.
struct StartPageKind {
  StartPageKind() {
    COV4DockerManager::RegisterManagerKind(11, [](AcApDocument*) -> COV4Docker* { return new TestStartPage; });
  }
  ~StartPageKind() { COV4DockerManager::RegisterManagerKind(11, nullptr); }
};
}  // namespace

// A panel destroyed while its manager shows on it takes the manager's window along; what the
// docker manager does afterwards with that panel fails quietly, and everything goes cleanly.
TEST_F(DockingPanels, APanelDestroyedWhileItsManagerShows) {
  StartPageKind kind;
  COV4DockerManager* m = Fresh();
  ASSERT_TRUE(m->OpenDocker(11, FALSE));
  COV4Docker* page = m->GetDocker(11);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->m_hWnd, nullptr);
  EXPECT_TRUE(page->IsVisible());
  COV4ManagersDialog* panel = m->GetPanel(m->FindPanelWithManager(11));
  ASSERT_TRUE(panel->DestroyWindow());
  EXPECT_EQ(page->m_hWnd, nullptr);
  m->OpenDocker(11, FALSE);
  m->UpdateAllDockers();
  m->AddManagerToDocker(m->FindPanelWithManager(11), 1, TRUE);
  m->EnsureManagerCreated(11);
  m->HideDocker(11);
  EXPECT_TRUE(m->SaveDockingPanelsToRegistry());
  manager.reset();
}

// Only a person narrowing a shown panel is told that the managers need 220 pixels: the panels the
// plug-in makes (hidden, 200 pixels wide until placed) ask nothing, with a user interface or without
// one; without one, even a shown panel made narrow asks and prints nothing.
TEST_F(DockingPanels, OnlyAShownPanelNarrowedWithAUserInterfaceAsksForItsWidth) {
  for (BOOL withoutUI : {FALSE, TRUE}) {
    SCOPED_TRACE(withoutUI ? "without user interface" : "with user interface");
    ov4test::AppObject app({{24, u"Orvista:"}, {151, u"The managers need 220 pixels."}, {14, u"Orvista"}});
    g_pOV4->SetLoadWithoutUI(withoutUI);
    ovw::msgbox_clear();
    const size_t from = curDoc()->transcript().size();
    manager.reset();
    manager = std::make_unique<COV4DockerManager>();
    manager->CreateDockingPanels(withoutUI);
    EXPECT_TRUE(ovw::msgbox_log().empty());
    COV4ManagersDialog* panel = manager->GetPanel(0);
    ASSERT_NE(panel, nullptr);
    panel->ShowWindow(SW_SHOW);
    panel->SetWindowPos(nullptr, 0, 0, 180, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ovw::msgbox_log().size(), withoutUI ? 0u : 1u);
    EXPECT_EQ(curDoc()->transcript().find(u"220 pixels", from), std::u16string::npos);
    manager.reset();
  }
}

// The layout views' window base over a drawing of the CAD stand-in: made inside the drawing's
// frame, fitted to it less the strip of layout tabs, following the frame while visible.
#include <acdocman.h>
#include <aced.h>
#include <browser2/OV4LayoutView.h>
#include <gtest/gtest.h>

namespace {

class GrayView : public COV4LayoutView {
 public:
  using COV4LayoutView::COV4LayoutView;
  HBRUSH GetBackgroundBrush() override { return HBRUSH(GetStockObject(LTGRAY_BRUSH)); }
};

RECT InParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ScreenToClient(GetParent(window), &tl);
  ScreenToClient(GetParent(window), &br);
  return {tl.x, tl.y, br.x, br.y};
}

HWND TabStrip(HWND frame) {
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (std::u16string_view(cls) == u"AcadSoftelTab") return child;
  }
  return nullptr;
}

class LayoutView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = curDoc();
    frame = GetParent(doc->window());
    layouts = dynamic_cast<AcApLayoutManager*>(acdbHostApplicationServices()->layoutManager());
    ASSERT_NE(layouts, nullptr);
  }
  void TearDown() override {
    layouts->setShowTabs(true);
    view.reset();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  AcApDocument* doc = nullptr;
  HWND frame = nullptr;
  AcApLayoutManager* layouts = nullptr;
  std::unique_ptr<GrayView> view;
};

}  // namespace

TEST_F(LayoutView, MadeInTheDrawingFrameAndFittedAboveTheLayoutTabs) {
  view = std::make_unique<GrayView>(doc);
  ASSERT_TRUE(view->EnsureCreated());
  EXPECT_EQ(GetParent(view->m_hWnd), frame);
  EXPECT_EQ(view->GetDlgCtrlID(), 1);
  EXPECT_EQ(view->GetStyle() & ~WS_VISIBLE, DWORD(0x42010000) & ~WS_VISIBLE);
  EXPECT_FALSE(view->IsWindowVisible());
  WCHAR text[64] = {};
  view->GetWindowText(text, 64);
  EXPECT_EQ(std::u16string(text), u"Orvista4 View Window");
  WCHAR cls[128] = {};
  GetClassNameW(view->m_hWnd, cls, 128);
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(nullptr, cls, &wc));
  EXPECT_EQ(wc.hbrBackground, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
  EXPECT_EQ(wc.style, UINT(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
  EXPECT_TRUE(view->EnsureCreated());  // a second call keeps the window

  RECT frameClient{};
  GetClientRect(frame, &frameClient);
  // With the host's tabs shown the strip's measured height stays free; switched off, the view
  // covers the whole frame.
  struct Case {
    bool tabs;
    int expectedTabs;
  } cases[] = {{true, 20}, {false, 0}};
  for (const Case& c : cases) {
    layouts->setShowTabs(c.tabs);
    EXPECT_EQ(view->GetLayoutTabsHeight(), c.expectedTabs) << c.tabs;
    view->UpdateOV4View(nullptr);
    const RECT r = InParent(view->m_hWnd);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, frameClient.right);
    EXPECT_EQ(r.bottom, frameClient.bottom - c.expectedTabs) << c.tabs;
  }
}

TEST_F(LayoutView, AnUnmeasurableStripLeavesSixteenPixelsAndIsMeasuredAgainAtTheNextFit) {
  view = std::make_unique<GrayView>(doc);
  ASSERT_TRUE(view->EnsureCreated());
  HWND strip = TabStrip(frame);
  ASSERT_NE(strip, nullptr);
  RECT client{};
  GetClientRect(frame, &client);
  // Taller than a tab strip can be: not taken for one.
  MoveWindow(strip, 0, client.bottom - 70, client.right, 70, FALSE);
  EXPECT_EQ(view->GetTabsWindow(), nullptr);
  EXPECT_EQ(view->GetLayoutTabsHeight(), 16);
  view->UpdateOV4View(nullptr);
  EXPECT_EQ(InParent(view->m_hWnd).bottom, client.bottom - 16);
  MoveWindow(strip, 0, client.bottom - 24, client.right, 24, FALSE);
  EXPECT_EQ(view->GetTabsWindow(), strip);
  view->UpdateOV4View(nullptr);
  EXPECT_EQ(InParent(view->m_hWnd).bottom, client.bottom - 24);
  // Once measured the height is kept, whatever the strip does later.
  MoveWindow(strip, 0, client.bottom - 30, client.right, 30, FALSE);
  EXPECT_EQ(view->GetLayoutTabsHeight(), 24);
}

TEST_F(LayoutView, OnlyAVisibleWindowFollowsTheFramesLayout) {
  view = std::make_unique<GrayView>(doc);
  ASSERT_TRUE(view->EnsureCreated());
  view->UpdateOV4View(nullptr);
  const RECT before = InParent(view->m_hWnd);
  SetWindowPos(frame, nullptr, 0, 0, 800, 620, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(view->SendMessage(WM_SIZEPARENT), 1);
  EXPECT_EQ(InParent(view->m_hWnd).right, before.right);  // hidden: not moved
  view->ShowWindow(SW_SHOW);
  EXPECT_EQ(view->SendMessage(WM_SIZEPARENT), 1);
  RECT client{};
  GetClientRect(frame, &client);
  const RECT after = InParent(view->m_hWnd);
  EXPECT_EQ(after.right, client.right);
  EXPECT_EQ(after.bottom, client.bottom - 20);
}

TEST_F(LayoutView, AWindowIsMadeOnlyWhereItsDrawingHasAFrame) {
  view = std::make_unique<GrayView>(nullptr);
  // Without a drawing of its own it takes the current drawing's view.
  EXPECT_TRUE(view->EnsureCreated());
  view.reset();
  acDocManagerPtr()->closeDocument(curDoc());
  view = std::make_unique<GrayView>(nullptr);
  EXPECT_FALSE(view->EnsureCreated());
  EXPECT_EQ(view->GetTabsWindow(), nullptr);
}

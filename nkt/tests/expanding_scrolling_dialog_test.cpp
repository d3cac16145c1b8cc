// The scrolling holder of expanding sections: layout, the animation on the test clock, the stretch
// section, wheel and drag scrolling, reused records, the context menu and template rectangles.
#include <gtest/gtest.h>
#include <nkt/expanding_scrolling_dialog.h>
#include <win32/clock.h>
#include <win32/user_script.h>

#include <tuple>
#include <vector>

namespace {

using Box = std::tuple<int, int, int, int>;
// Packs the edges in the order left, top, right, bottom, so one expectation compares all four and
// a failure prints all four.
Box box(const RECT& r) { return Box(r.left, r.top, r.right, r.bottom); }

// Points MFC's resource lookup at the module with the test dialogs for as long as the object
// lives, then puts the previous handle back. The destructor also clears the scripted input, so a
// menu pick left unused by one test cannot reach the next.
struct Templates {
  Templates() {
    module = LoadLibraryW(u"nkttestdialogs");
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
  }
  ~Templates() {
    AfxSetResourceHandle(saved);
    ovw::script_clear();
  }
  HMODULE module;
  HINSTANCE saved;
};

// A section on template 310 that gives its own height in pixels (0: the template's).
class PixelSection : public CNKTExpandingSectionDlg {
 public:
  explicit PixelSection(int height) : CNKTExpandingSectionDlg(310, nullptr), m_height(height) {}
  // FALSE makes the holder fall back to the template's height in dialog units, while TRUE hands it
  // pixels. Only the height shows in the layout: the width of 200 gives way to the holder's, as
  // the 288 pixels expected below show.
  BOOL GetSectionRect(RECT* r) override {
    if (!m_height) return FALSE;
    *r = RECT{0, 0, 200, m_height};
    return TRUE;
  }

 private:
  int m_height;
};

// The holder with its animation state reachable, so a tick can start from a chosen height.
class TestHolder : public CNKTExpandingScrollingDialog {
 public:
  void set_current(int index, int height) { m_records[size_t(index)].currentHeight = height; }
  int current(int index) { return GetRecord(index)->currentHeight; }
  // The clock moves first because the size of a step depends on the time gone by. The timer
  // message is sent, not posted, so the step is complete when this returns.
  void tick(uint64_t ms = 10) {
    ovw::clock_advance(ms);
    SendMessage(WM_TIMER, 1, 0);
  }
};

// Member order matters: t is constructed first, so the test resources are in place before the
// holder exists, and it is destroyed last. The holder's window is left to create(), because
// sections may be added both before and after it.
struct HolderFixture : ::testing::Test {
  Templates t;
  CWnd parent;
  TestHolder holder;
  void SetUp() override {
    ovw::clock_set_test_mode(true);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"panel", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 420), nullptr, 0));
    holder.SetClientEdge(FALSE);
  }
  void TearDown() override {
    holder.DestroyWindow();
    parent.DestroyWindow();
  }
  void create() { ASSERT_TRUE(holder.Create(u"holder", CRect(0, 0, 300, 400), &parent)); }
  // The section is handed over to the holder: no test deletes one, and the last test expects the
  // record's pointer to be null once the window is destroyed.
  int add(const WCHAR* title, int height) { return holder.AddSection(title, new PixelSection(height), 310, nullptr, TRUE); }
  // Gives the rectangle in the holder's client coordinates, so a scrolled window can have a
  // negative top: the first header sits at 6, and at -34 after scrolling by 40.
  CRect rect_of(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    holder.ScreenToClient(&r);
    return r;
  }
  CRect header(int i) { return rect_of(holder.GetRecord(i)->header); }
  CRect section(int i) { return rect_of(holder.GetRecord(i)->section); }
};

// An open section takes its height plus 28: 18 for the header and 10 for the gap. Here 128 + 78 =
// 206, which fits in the client height of 400. The first header starts at the margin of 6, its
// section at 6 + 18 = 24, and the second header at 24 + 100 + 10 = 134.
TEST_F(HolderFixture, OpenSectionsStackUnderTheirHeadersAndABarAppearsOnceTheyOutgrowTheClient) {
  add(u"Settings", 100);
  add(u"Progress", 50);
  create();
  EXPECT_EQ(holder.GetSectionColor(), COLORREF(0xDEE0E1));
  // Without animation a section reaches its full height inside ExpandSection, so positions can be
  // checked with no ticks in between.
  holder.SetAnimation(FALSE, 70);
  ASSERT_TRUE(holder.ExpandSection(0, TRUE));
  ASSERT_TRUE(holder.ExpandSection(1, TRUE));
  EXPECT_FALSE(holder.ExpandSection(1, TRUE));  // already open
  EXPECT_EQ(holder.GetTotalHeight(), 206);
  EXPECT_FALSE(holder.NeedsScrollBar());
  EXPECT_FALSE(holder.GetScrollBar().IsWindowVisible());
  EXPECT_EQ(box(header(0)), Box(6, 6, 294, 24));
  EXPECT_EQ(box(section(0)), Box(6, 24, 294, 124));
  EXPECT_EQ(header(1).left, 6);
  EXPECT_EQ(header(1).top, 134);
  EXPECT_EQ(box(section(1)), Box(6, 152, 294, 202));

  // A third open section takes the stack past 400: the bar takes its column from every width.
  const int bar = GetSystemMetrics(SM_CXHSCROLL);
  ASSERT_EQ(add(u"Exposure", 300), 2);
  ASSERT_TRUE(holder.ExpandSection(2, TRUE));
  // 206 + 300 + 28 = 534. The last scroll position is 534 - 400 + 1 = 135, one more than the
  // overhang.
  EXPECT_EQ(holder.GetTotalHeight(), 534);
  EXPECT_TRUE(holder.NeedsScrollBar());
  EXPECT_TRUE(holder.GetScrollBar().IsWindowVisible());
  EXPECT_EQ(section(0).Width(), 288 - bar);
  EXPECT_EQ(rect_of(&holder.GetScrollBar()).left, 300 - bar);
  EXPECT_EQ(holder.GetMaxScrollPos(), 135);

  // A disabled holder lays its stack out from the top without a bar.
  holder.EnableWindow(FALSE);
  EXPECT_FALSE(holder.NeedsScrollBar());
  // Positions are read only after a forced layout; disabling the window is not relied on to move
  // anything by itself.
  holder.ForceLayout();
  EXPECT_EQ(section(0).Width(), 288);
  EXPECT_FALSE(holder.GetScrollBar().IsWindowVisible());
}

TEST_F(HolderFixture, AnimationEasesInAndOutAndEndsExactlyAtEitherHeight) {
  add(u"Big", 250);
  create();
  ASSERT_TRUE(holder.ExpandSection(0, TRUE));
  EXPECT_EQ(holder.current(0), 1);
  std::vector<int> steps;
  // The limit of 100 ticks ends the loop even if the height stops growing, and the exact check
  // after it then fails.
  for (int i = 0; i < 100 && holder.current(0) < 250; ++i) {
    const int before = holder.current(0);
    holder.tick();
    steps.push_back(holder.current(0) - before);
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(holder.current(0), 250);
  EXPECT_EQ(steps.front(), 1);
  EXPECT_EQ(steps.back(), 1);
  // Half way a tick on time moves by the full speed; one twice as late moves twice as far.
  holder.set_current(0, 125);
  holder.tick();
  EXPECT_EQ(holder.current(0), 195);
  // A height of 60 is nearer the closed end, where steps are smaller. The result fits a speed that
  // falls in proportion to the distance from that end: 70 * 60 / 125 = 33.6 for a tick on time,
  // doubled to 67.2 after 20 ms and cut to 67, so 127.
  holder.set_current(0, 60);
  holder.tick(20);
  EXPECT_EQ(holder.current(0), 127);
  // Puts the section back to fully open, so that closing starts at the far end, where the first
  // step is again one pixel.
  holder.set_current(0, 250);

  ASSERT_TRUE(holder.ExpandSection(0, FALSE));
  EXPECT_EQ(holder.current(0), 250);
  holder.tick();
  EXPECT_EQ(holder.current(0), 249);
  for (int i = 0; i < 100 && holder.current(0) > 0; ++i) holder.tick();
  EXPECT_EQ(holder.current(0), 0);
  // Height 0 alone does not hide the window; one more tick is given before it is expected to be
  // gone.
  holder.tick();
  EXPECT_FALSE(holder.GetRecord(0)->section->IsWindowVisible());
}

TEST_F(HolderFixture, TheStretchSectionStaysOpenAndFillsWhatIsLeftButNeverLessThanItsHeight) {
  add(u"Settings", 100);
  add(u"Progress", 50);
  create();
  holder.SetAnimation(FALSE, 70);
  holder.SetStretchSection(0);
  EXPECT_TRUE(holder.IsSectionExpanded(0));
  EXPECT_FALSE(holder.ExpandSection(0, FALSE));
  holder.CollapseAll();
  EXPECT_TRUE(holder.IsSectionExpanded(0));
  // A click on its header only takes the focus.
  holder.GetRecord(0)->header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
  EXPECT_TRUE(holder.IsSectionExpanded(0));
  // The total counts the stretch section with its own 100, not its stretched height, and the
  // closed section with 28 only: 128 + 28 = 156. The 244 pixels left over from 400 go to section
  // 0, which makes 344.
  EXPECT_EQ(holder.GetTotalHeight(), 156);
  EXPECT_EQ(section(0).Height(), 400 - 156 + 100);
  EXPECT_EQ(header(1).top, 6 + 18 + 344 + 10);
  // In a client shorter than the stack it keeps its own height.
  holder.MoveWindow(0, 0, 300, 120);
  EXPECT_EQ(section(0).Height(), 100);
  EXPECT_TRUE(holder.NeedsScrollBar());
}

TEST_F(HolderFixture, WheelScrollsFortyPixelsANotchAndStopsAtTheEndsWhileADragNeverReachesThem) {
  for (const WCHAR* title : {u"A", u"B", u"C"}) add(title, 300);
  create();
  holder.SetAnimation(FALSE, 70);
  holder.ExpandAll();
  const int max = holder.GetMaxScrollPos();
  ASSERT_EQ(max, 3 * 328 - 400 + 1);
  CScrollBar& bar = holder.GetScrollBar();
  // WM_MOUSEWHEEL carries the delta as a signed 16-bit value in the high word, with 120 for a
  // notch. At 40 pixels a notch, a delta of -2 comes to 0.67 pixels and moves nothing.
  auto wheel = [&](int delta) { holder.SendMessage(WM_MOUSEWHEEL, WPARAM(DWORD(WORD(short(delta))) << 16), 0); };
  wheel(120);
  EXPECT_EQ(bar.GetScrollPos(), 0);
  wheel(-120);
  EXPECT_EQ(bar.GetScrollPos(), 40);
  EXPECT_EQ(header(0).top, 6 - 40);
  wheel(-2);  // less than a pixel
  EXPECT_EQ(bar.GetScrollPos(), 40);
  bar.SetScrollPos(max);
  wheel(-120);
  EXPECT_EQ(bar.GetScrollPos(), max);
  wheel(120);
  EXPECT_EQ(bar.GetScrollPos(), max - 40);

  bar.SetScrollPos(50);
  // The content follows the pointer: 30 pixels down takes the position from 50 to 20. The next 20
  // would give 0 and are refused, but the reference point still moves to 250. Counted from there,
  // the third move would land on 20 + 565 = 585, the maximum, and is refused as well.
  holder.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 200));
  holder.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 230));
  EXPECT_EQ(bar.GetScrollPos(), 20);
  holder.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 250));  // would reach 0
  EXPECT_EQ(bar.GetScrollPos(), 20);
  holder.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 250 - (max - 20)));  // would reach the end
  EXPECT_EQ(bar.GetScrollPos(), 20);
  holder.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 250));
  holder.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
  EXPECT_EQ(bar.GetScrollPos(), 20);  // the drag ended with the button

  // The bar itself reaches both ends.
  holder.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), reinterpret_cast<LPARAM>(bar.m_hWnd));
  EXPECT_EQ(bar.GetScrollPos(), max);
  holder.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(bar.m_hWnd));
  EXPECT_EQ(bar.GetScrollPos(), max - 18);
  holder.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), reinterpret_cast<LPARAM>(bar.m_hWnd));
  EXPECT_EQ(bar.GetScrollPos(), 0);
  EXPECT_EQ(header(0).top, 6);
}

TEST_F(HolderFixture, RemovedRecordsAreReusedAndRefusedSectionsGetNoIndex) {
  add(u"A", 40);
  add(u"B", 40);
  add(u"C", 40);
  create();
  // Removal leaves an empty slot, so the count stays 3. The refused add must not use that slot up:
  // the next good one takes index 1, and with no slot free the one after it gets index 3.
  ASSERT_TRUE(holder.RemoveSection(1));
  EXPECT_FALSE(holder.RemoveSection(1));
  EXPECT_EQ(holder.GetSectionCount(), 3);
  EXPECT_FALSE(holder.IsSectionVisible(1));
  EXPECT_EQ(holder.GetSectionTitle(1), CString());
  EXPECT_EQ(holder.AddSection(u"D", nullptr, 310, nullptr, TRUE), -1);
  ASSERT_EQ(add(u"D", 40), 1);
  EXPECT_EQ(holder.GetSectionTitle(1), CString(u"D"));
  EXPECT_NE(holder.GetRecord(1)->header->m_hWnd, nullptr);
  EXPECT_EQ(holder.GetRecord(1)->header->GetDlgCtrlID(), 0xFEFE + 1);
  // A section that gives no height of its own takes its template's, converted to pixels.
  ASSERT_EQ(add(u"Template", 0), 3);
  EXPECT_FALSE(holder.GetRecord(3)->heightInPixels);
  // Dialog units depend on the dialog's font, so the expected height is converted through the
  // section's own window instead of being written as a pixel count. 60 is the height of template
  // 310.
  RECT du{0, 0, 10, 60};
  ::MapDialogRect(holder.GetRecord(3)->section->m_hWnd, &du);
  EXPECT_EQ(holder.GetRecord(3)->fullHeight, du.bottom);
}

TEST_F(HolderFixture, ContextMenuExpandsAllOrOpensTheChosenSectionAndFocusesItsHeader) {
  add(u"Settings", 60);
  add(u"Progress", 60);
  add(u"Hidden", 60);
  create();
  holder.SetAnimation(FALSE, 70);
  holder.ShowSection(2, FALSE);
  // The pick has to be queued before the message is sent, because the menu opens and is answered
  // while WM_CONTEXTMENU is still being handled.
  ovw::script_menu_pick_text(u"Expand all");
  holder.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(holder.m_hWnd), MAKELPARAM(10, 10));
  // Expand all reaches the hidden section 2 as well: hiding takes away its menu item, not its
  // place among the sections.
  EXPECT_TRUE(holder.IsSectionExpanded(0) && holder.IsSectionExpanded(1) && holder.IsSectionExpanded(2));
  ovw::script_menu_pick_text(u"Collapse all");
  holder.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(holder.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_FALSE(holder.IsSectionExpanded(0) || holder.IsSectionExpanded(1));
  ovw::script_menu_pick_text(u"Progress");
  holder.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(holder.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_FALSE(holder.IsSectionExpanded(0));
  EXPECT_TRUE(holder.IsSectionExpanded(1));
  EXPECT_EQ(::GetFocus(), holder.GetRecord(1)->header->m_hWnd);
  EXPECT_TRUE(holder.GetRecord(1)->section->IsActive());
  // The hidden section has no item of its own.
  ovw::script_menu_pick_text(u"Hidden");
  holder.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(holder.m_hWnd), MAKELPARAM(10, 10));
  // This also shows that Collapse all closed the hidden section, which Expand all had opened and
  // which the check after the collapse leaves out.
  EXPECT_FALSE(holder.IsSectionExpanded(2));
  // With no visible section there is no menu at all: a queued pick stays unused.
  holder.ShowSection(0, FALSE);
  holder.ShowSection(1, FALSE);
  ovw::script_menu_pick_text(u"Expand all");
  holder.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(holder.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_FALSE(holder.IsSectionExpanded(0));
  ovw::script_clear();
}

TEST_F(HolderFixture, HeaderClicksToggleThroughTheHolderAndAnswerTheStretchQuestion) {
  add(u"Settings", 60);
  add(u"Progress", 60);
  create();
  holder.SetAnimation(FALSE, 70);
  holder.SetStretchSection(1);
  CNKTSectionHeader* h0 = holder.GetRecord(0)->header;
  h0->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
  EXPECT_TRUE(holder.IsSectionExpanded(0));
  EXPECT_EQ(section(0).Height(), 60);
  // These messages name a section by its header's control id, 0xFEFE plus the index. A toggle for
  // an id without a header answers 1, and an activation for a window that belongs to no section
  // answers 0.
  EXPECT_EQ(holder.SendMessage(WM_NKT_SECTION_IS_STRETCH, 0xFEFE + 1, 0), 1);
  EXPECT_EQ(holder.SendMessage(WM_NKT_SECTION_IS_STRETCH, 0xFEFE, 0), 0);
  EXPECT_EQ(holder.SendMessage(WM_NKT_SECTION_TOGGLE, 0xFEFE + 7, 0), 1);  // no such header
  EXPECT_EQ(holder.SendMessage(WM_NKT_SECTION_ACTIVATE, reinterpret_cast<WPARAM>(holder.m_hWnd), 0), 0);
  h0->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
  EXPECT_FALSE(holder.IsSectionExpanded(0));
  EXPECT_FALSE(holder.GetRecord(0)->section->IsWindowVisible());
}

// The holder's window is not created here, so reading a template must work without one. Edges are
// position plus size, and positions are signed: template 321 starts at -3 and is 200 wide, so its
// right edge is 197.
TEST_F(HolderFixture, TemplateRectanglesComeFromBothLayoutsAndShortTemplatesGiveNothing) {
  RECT r;
  EXPECT_TRUE(holder.GetDialogTemplateRect(&r, t.module, 320));
  EXPECT_EQ(box(r), Box(4, 8, 124, 68));
  EXPECT_TRUE(holder.GetDialogTemplateRect(&r, t.module, 321));
  EXPECT_EQ(box(r), Box(-3, 5, 197, 95));
  EXPECT_FALSE(holder.GetDialogTemplateRect(&r, t.module, 322));
  // A failed read clears the rectangle, so the values of the previous call do not survive in it.
  EXPECT_EQ(box(r), Box(0, 0, 0, 0));
  EXPECT_FALSE(holder.GetDialogTemplateRect(&r, t.module, 9999));
  EXPECT_EQ(box(r), Box(0, 0, 0, 0));
  // A template kept as a dialog record reads the same way, from the current resources.
  EXPECT_TRUE(holder.GetDialogTemplateRect(&r, nullptr, 310));
  EXPECT_EQ(box(r), Box(0, 0, 150, 60));
}

TEST_F(HolderFixture, DestroyingTheHolderInTheMiddleOfAnAnimationFreesEverySection) {
  add(u"A", 250);
  add(u"B", 250);
  create();
  holder.ExpandAll();
  holder.tick();
  ASSERT_GT(holder.current(0), 1);
  // The handle is copied while the header still exists, because the record's pointer may no longer
  // be usable after the holder is destroyed.
  HWND header = holder.GetRecord(0)->header->m_hWnd;
  holder.DestroyWindow();
  EXPECT_FALSE(::IsWindow(header));
  EXPECT_EQ(holder.GetRecord(0)->section, nullptr);
}

}  // namespace

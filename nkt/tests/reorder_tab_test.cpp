// The reorderable tab control under the scriptable user's pointer: a tab dragged over others
// changes places with them; dragged onto another control's strip it moves there and the drag goes
// on there; the parent can keep it; forged hand-overs are ignored; an OLE drag resting on a tab
// selects it after about 600 ms.
#include <gtest/gtest.h>
#include <nkt/reorder_tab_ctrl.h>
#include <win32/clock.h>
#include <win32/tab_hit_test.h>
#include <win32/user_script.h>

#include <string>
#include <vector>

namespace {

// The tabs' parent: writes down the controls' messages and the selection notices, and answers
// the question whether a tab may leave as the test says.
class Holder : public CWnd {
 public:
  struct Heard {
    UINT message;
    HWND from;
    LPARAM param;
    bool operator==(const Heard&) const = default;
  };
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= NKT_TAB_DRAGGED_OVER && message <= NKT_TAB_DOUBLECLICKED) {
      auto* control = reinterpret_cast<CNKTReorderTabCtrl*>(wParam);
      if (message == NKT_TAB_DRAGGED_OVER) ++overForeign;
      else heard.push_back({message, control->m_hWnd, lParam});
      return message == NKT_TAB_WILL_BE_REMOVED ? keep : 0;
    }
    if (message == WM_NOTIFY && selections) {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr->code == TCN_SELCHANGING || hdr->code == TCN_SELCHANGE) heard.push_back({hdr->code, hdr->hwndFrom, 0});
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Heard> heard;
  LRESULT keep = 0;
  bool selections = false;  // the selection notices are written down too
  int overForeign = 0;      // 0x920: a tab dragged over a window not of the kind
};

class ReorderTabs : public testing::Test {
 protected:
  void SetUp() override {
    ovw::script_clear();
    ovw::clock_set_test_mode(true);
    ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP | WS_VISIBLE, CRect(50, 50, 650, 250), nullptr, 0));
    ASSERT_TRUE(left.Create(WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 290, 100), &holder, 11));
    ASSERT_TRUE(right.Create(WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, CRect(300, 0, 590, 100), &holder, 12));
    int i = 0;
    for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma", u"Delta"}) insert(left, i++, name);
    i = 0;
    for (const char16_t* name : {u"One", u"Two"}) insert(right, i++, name);
    ::SetForegroundWindow(holder.m_hWnd);
  }
  void TearDown() override {
    ovw::script_clear();
    right.DestroyWindow();
    left.DestroyWindow();
    holder.DestroyWindow();
    ovw::clock_set_test_mode(false);
  }
  static void insert(CTabCtrl& tabs, int at, const char16_t* text) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = 100 + at;
    tabs.InsertItem(at, &item);
  }
  static std::vector<std::u16string> texts(CTabCtrl& tabs) {
    std::vector<std::u16string> out;
    for (int i = 0; i < tabs.GetItemCount(); ++i) {
      WCHAR text[64] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 64;
      tabs.GetItem(i, &item);
      out.push_back(text);
    }
    return out;
  }
  static POINT tab_point(CTabCtrl& tabs, int tab) {
    RECT r{};
    EXPECT_TRUE(tabs.GetItemRect(tab, &r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    tabs.ClientToScreen(&p);
    return p;
  }
  void take_actions() {
    MSG msg;
    while (ovw::script_modal_idle(holder.m_hWnd))
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  Holder holder;
  CNKTReorderTabCtrl left, right;
};

using Texts = std::vector<std::u16string>;

}  // namespace

TEST_F(ReorderTabs, IdentityIsTheWindowText) {
  WCHAR text[64] = {};
  ::GetWindowTextW(left.m_hWnd, text, 64);
  CString expected;
  expected.Format(u"NKTReorderTabCtrl_v1:%X", unsigned(::GetCurrentProcessId()));
  EXPECT_EQ(std::u16string(text), expected.str());
}

// One movement from tab 0 onto tab 2 exchanges the two and leaves tab 1 where it was.
TEST_F(ReorderTabs, ADraggedTabChangesPlacesWithTheTabUnderThePointer) {
  const POINT from = tab_point(left, 0), to = tab_point(left, 2);
  ovw::script_pointer_press(ovw::at_screen(from.x, from.y));
  ovw::script_pointer_move(ovw::at_screen(to.x, to.y));
  ovw::script_pointer_release(ovw::at_screen(to.x, to.y));
  take_actions();
  EXPECT_EQ(texts(left), (Texts{u"Gamma", u"Beta", u"Alpha", u"Delta"}));
  EXPECT_EQ(left.GetCurSel(), 2);
  EXPECT_EQ(holder.heard, (std::vector<Holder::Heard>{{NKT_TAB_ORDER_CHANGED, left.m_hWnd, 0}}));
  EXPECT_FALSE(left.IsDragging());
}

// Onto the other control's strip the tab moves there at the tab under the pointer: 0x924 and
// 0x923 from the source, 0x922 from the target, and the drag goes on in the target. With the
// parent keeping the tab (0x924 answered 1) it stays only in the source.
TEST_F(ReorderTabs, ATabMovesToAnotherControlUnlessItsParentKeepsIt) {
  holder.keep = 1;
  POINT from = tab_point(left, 1), to = tab_point(right, 0);
  ovw::script_pointer_press(ovw::at_screen(from.x, from.y));
  ovw::script_pointer_move(ovw::at_screen(to.x, to.y));
  ovw::script_pointer_release(ovw::at_screen(to.x, to.y));
  take_actions();
  EXPECT_EQ(texts(left), (Texts{u"Alpha", u"Beta", u"Gamma", u"Delta"}));
  EXPECT_EQ(texts(right), (Texts{u"One", u"Two"}));
  EXPECT_EQ(holder.heard, (std::vector<Holder::Heard>{{NKT_TAB_WILL_BE_REMOVED, left.m_hWnd, 1}}));

  holder.keep = 0;
  holder.heard.clear();
  bool draggingInTarget = false;
  int draggedInTarget = -1;
  HWND capture = nullptr;
  const POINT further = tab_point(right, 1);
  ovw::script_pointer_press(ovw::at_screen(from.x, from.y));
  ovw::script_pointer_move(ovw::at_screen(to.x, to.y));
  ovw::script_look([&](HWND) {
    draggingInTarget = right.IsDragging();
    draggedInTarget = right.GetDraggedTab();
    capture = ::GetCapture();
  });
  ovw::script_pointer_move(ovw::at_screen(further.x, further.y));  // on in the target
  ovw::script_pointer_release(ovw::at_screen(further.x, further.y));
  take_actions();
  EXPECT_TRUE(draggingInTarget);
  EXPECT_EQ(draggedInTarget, 0);
  EXPECT_EQ(capture, right.m_hWnd);
  EXPECT_EQ(texts(left), (Texts{u"Alpha", u"Gamma", u"Delta"}));
  EXPECT_EQ(texts(right), (Texts{u"One", u"Beta", u"Two"}));
  EXPECT_EQ(holder.heard, (std::vector<Holder::Heard>{{NKT_TAB_WILL_BE_REMOVED, left.m_hWnd, 1},
                                                      {NKT_TAB_WAS_REMOVED, left.m_hWnd, 101},
                                                      {NKT_TAB_ADDED, right.m_hWnd, 0},
                                                      {NKT_TAB_ORDER_CHANGED, right.m_hWnd, 0}}));
  EXPECT_FALSE(left.IsDragging());
  EXPECT_FALSE(right.IsDragging());
}

// A window titled with the identity that is no control of the kind gets nothing: its hand-over
// messages are answered 0 and change no tabs.
TEST_F(ReorderTabs, ForgedHandOversAreIgnored) {
  CWnd forger;
  ASSERT_TRUE(forger.CreateEx(0, nullptr, left.GetIdentity(), WS_CHILD | WS_VISIBLE, CRect(0, 150, 50, 190), &holder, 13));
  ovw::script_move_cursor(tab_point(right, 0));
  EXPECT_EQ(right.SendMessage(NKT_TAB_TAKE, reinterpret_cast<WPARAM>(&forger), 0), 0);
  EXPECT_EQ(left.SendMessage(NKT_TAB_TAKEN, reinterpret_cast<WPARAM>(&forger), 0), 0);
  EXPECT_EQ(texts(left), (Texts{u"Alpha", u"Beta", u"Gamma", u"Delta"}));
  EXPECT_EQ(texts(right), (Texts{u"One", u"Two"}));
  EXPECT_TRUE(holder.heard.empty());
  forger.DestroyWindow();
}

// An OLE drag resting on a tab: after 100 ms nothing is selected, after about 600 ms the tab is,
// with both notifications.
TEST_F(ReorderTabs, AnOleDragRestingOnATabSelectsIt) {
  RECT r{};
  left.GetItemRect(2, &r);
  NKTDropTargetInfo info{0, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
  ovw::script_move_cursor(tab_point(left, 2));
  holder.selections = true;
  MSG msg;
  auto tick = [&] {
    ovw::clock_advance(100);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  EXPECT_EQ(left.SendMessage(WM_NKT_DROPTARGET_DRAGOVER, reinterpret_cast<WPARAM>(&info)), 0);
  tick();
  EXPECT_EQ(left.GetCurSel(), 0);
  for (int i = 0; i < 4; ++i) {
    left.SendMessage(WM_NKT_DROPTARGET_DRAGOVER, reinterpret_cast<WPARAM>(&info));
    tick();
  }
  EXPECT_EQ(left.GetCurSel(), 0);  // five ticks
  tick();
  EXPECT_EQ(left.GetCurSel(), 2);
  EXPECT_EQ(holder.heard, (std::vector<Holder::Heard>{{TCN_SELCHANGING, left.m_hWnd, 0}, {TCN_SELCHANGE, left.m_hWnd, 0}}));
  holder.heard.clear();
  tick();
  EXPECT_TRUE(holder.heard.empty());  // the timer stopped
}

// Dragged over a window that is no control of the kind, the parent hears 0x920 while it moves
// and 0x921 at the release, the tabs unchanged; with drag-out off it hears neither.
TEST_F(ReorderTabs, DraggingOffAndDragOutOff) {
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"other", WS_CHILD | WS_VISIBLE, CRect(0, 120, 200, 190), &holder, 14));
  POINT away{100, 150};
  holder.ClientToScreen(&away);
  for (bool out : {true, false}) {
    SCOPED_TRACE(out ? "drag-out on" : "drag-out off");
    left.EnableDragOut(out);
    holder.heard.clear();
    holder.overForeign = 0;
    const POINT from = tab_point(left, 3);
    ovw::script_pointer_press(ovw::at_screen(from.x, from.y));
    ovw::script_pointer_move(ovw::at_screen(away.x, away.y));
    ovw::script_pointer_release(ovw::at_screen(away.x, away.y));
    take_actions();
    EXPECT_EQ(texts(left), (Texts{u"Alpha", u"Beta", u"Gamma", u"Delta"}));
    EXPECT_EQ(holder.overForeign, out ? 1 : 0);
    if (out) {
      EXPECT_EQ(holder.heard, (std::vector<Holder::Heard>{{NKT_TAB_DRAGGED_OFF, left.m_hWnd, 3}}));
    }
  }
  other.DestroyWindow();
}

// The tab control's hit test tells the image of a tab from its label, and nowhere from both.
TEST_F(ReorderTabs, HitTestFlags) {
  TCITEMW item{};
  item.mask = TCIF_IMAGE;
  item.iImage = 0;
  left.SetItem(1, &item);
  RECT r{};
  ASSERT_TRUE(left.GetItemRect(1, &r));
  struct Case {
    POINT at;
    int tab;
    UINT flags;
  };
  for (const Case& c : {Case{{r.left + 8, (r.top + r.bottom) / 2}, 1, UINT(TCHT_ONITEMICON)},
                        Case{{r.right - 3, (r.top + r.bottom) / 2}, 1, UINT(TCHT_ONITEMLABEL)},
                        Case{{r.left + 3, (r.top + r.bottom) / 2}, 1, UINT(TCHT_ONITEMLABEL)},
                        Case{{280, 90}, -1, UINT(TCHT_NOWHERE)}}) {
    TCHITTESTINFO info{c.at, 0};
    EXPECT_EQ(left.SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.tab) << c.at.x;
    EXPECT_EQ(info.flags, c.flags) << c.at.x;
  }
}

// The list of items switched on and off by their images: a click on an item's image asks the list
// and switches the item, a forced switch asks nothing but is still heard, and a disabled item is
// marked cut.
#include <gtest/gtest.h>
#include <nkt/on_off_list.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class HeardList : public CNKTOnOffListCtrl {
 public:
  bool ItemWillBeSwitchedOnOrOff(int item, bool on) override {
    asked.emplace_back(item, on);
    return allow;
  }
  void ItemWasSwitchedOnOrOff(int item, bool on) override { switched.emplace_back(item, on); }
  void ItemWasEnabledOrDisabled(int item, bool enable) override { enabled.emplace_back(item, enable); }
  bool allow = true;
  std::vector<std::pair<int, bool>> asked, switched, enabled;
};

class OnOffList : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    // As a dialog's control is: made first, then subclassed.
    HWND made = ::CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 200, parent.m_hWnd,
                                  reinterpret_cast<HMENU>(8242), nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(list.SubclassWindow(made));
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 250;
    column.pszText = const_cast<LPWSTR>(u"Effect");
    list.SendMessage(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    list.InsertItem(0, u"Glow");
    list.InsertItem(1, u"Fog");
  }
  void TearDown() override {
    list.DestroyWindow();
    parent.DestroyWindow();
  }
  // A click on the item's image (or, with onText, on its text).
  void click(int item, bool onText = false) {
    RECT r{};
    r.left = onText ? LVIR_LABEL : LVIR_ICON;
    ASSERT_TRUE(list.SendMessage(LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&r)));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list.SendMessage(WM_LBUTTONUP, 0, at);
  }
  CWnd parent;
  HeardList list;
};

}  // namespace

TEST_F(OnOffList, AClickOnTheImageAsksAndSwitches) {
  EXPECT_TRUE(list.IsItemOn(0));
  EXPECT_TRUE(list.IsItemOn(1));
  click(1, true);
  EXPECT_TRUE(list.asked.empty());
  list.allow = false;
  click(1);
  EXPECT_EQ(list.asked, (std::vector<std::pair<int, bool>>{{1, false}}));
  EXPECT_TRUE(list.IsItemOn(1));
  EXPECT_TRUE(list.switched.empty());
  list.allow = true;
  click(1);
  EXPECT_FALSE(list.IsItemOn(1));
  EXPECT_EQ(list.switched, (std::vector<std::pair<int, bool>>{{1, false}}));
  click(1);
  EXPECT_TRUE(list.IsItemOn(1));
}

TEST_F(OnOffList, AForcedSwitchAsksNothingButIsHeard) {
  list.allow = false;
  EXPECT_TRUE(list.SwitchItemOnOrOff(0, false, true));
  EXPECT_FALSE(list.IsItemOn(0));
  EXPECT_TRUE(list.asked.empty());
  EXPECT_EQ(list.switched, (std::vector<std::pair<int, bool>>{{0, false}}));
  EXPECT_FALSE(list.SwitchItemOnOrOff(0, true, false));
  EXPECT_FALSE(list.SwitchItemOnOrOff(5, true, true));
  EXPECT_FALSE(list.IsItemOn(0));
}

TEST_F(OnOffList, ADisabledItemIsCut) {
  list.EnableItem(0, true);  // items start disabled
  list.enabled.clear();
  list.EnableItem(1, false);
  EXPECT_FALSE(list.IsItemEnabled(1));
  EXPECT_TRUE(list.IsItemEnabled(0));
  EXPECT_EQ(list.GetItemState(1, LVIS_CUT), UINT(LVIS_CUT));
  list.EnableItem(1, true);
  EXPECT_TRUE(list.IsItemEnabled(1));
  EXPECT_EQ(list.enabled, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
}

// Any inserted item starts on and disabled, its text drawn grey until it is enabled; a click
// below the last item changes nothing, not even the focus.
TEST_F(OnOffList, NewItemsStartOnAndGrey) {
  const int item = list.CListCtrl::InsertItem(2, u"Bloom");  // the plain insertion, no image given
  ASSERT_EQ(item, 2);
  EXPECT_TRUE(list.IsItemOn(item));
  EXPECT_FALSE(list.IsItemEnabled(item));
  auto text_colour = [&](int row) {
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdr = {list.m_hWnd, UINT_PTR(8242), NM_CUSTOMDRAW};
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.dwItemSpec = DWORD_PTR(row);
    cd.clrText = GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 8242, reinterpret_cast<LPARAM>(&cd)), CDRF_DODEFAULT);
    return cd.clrText;
  };
  EXPECT_EQ(text_colour(item), RGB(175, 175, 175));
  list.EnableItem(item, true);
  EXPECT_EQ(text_colour(item), GetSysColor(COLOR_WINDOWTEXT));

  ::SetFocus(parent.m_hWnd);
  RECT last{};
  last.left = LVIR_BOUNDS;
  ASSERT_TRUE(list.SendMessage(LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&last)));
  const LPARAM below = MAKELPARAM(20, last.bottom + 10);
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, below);
  list.SendMessage(WM_LBUTTONUP, 0, below);
  EXPECT_EQ(::GetFocus(), parent.m_hWnd);
  EXPECT_TRUE(list.asked.empty());
}

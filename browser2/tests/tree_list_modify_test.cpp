// Modifying a tree-list row in place: the cells' controls, Tab, Enter and Escape, and the parent's
// say over every changed cell and the whole row.
#include "tree_list_fixture.h"
#include "tree_list_person.h"

#include "ov_test_files.h"
#include "png_picture.h"

namespace {

std::vector<UINT> codes(const std::vector<TreeListNotice>& notices) {
  std::vector<UINT> out;
  for (const auto& n : notices) out.push_back(n.code);
  return out;
}

std::u16string window_text(CWnd& w) {
  CString t;
  w.GetWindowText(t);
  return std::u16string(static_cast<LPCWSTR>(t));
}

bool visible(CWnd& w) { return (w.GetStyle() & WS_VISIBLE) != 0; }

}  // namespace

// Columns: Name (edit), Static (read-only box), Value (edit), Kind (drop-down list "a|b|c").
class TreeListModifyTest : public TreeListTest {
 protected:
  void SetUp() override {
    Make(400, 200);
    tree_->SetStyle(TLC_TREELIST | TLC_HEADER);
    tree_->InsertColumn(u"Name", TLF_DEFAULT, 100);
    tree_->InsertColumn(u"Static", TLF_DEFAULT, 60);
    tree_->InsertColumn(u"Value", TLF_DEFAULT, 60);
    tree_->InsertColumn(u"Kind", TLF_DEFAULT, 60);
    tree_->SetColumnModify(0, TLM_EDIT);
    tree_->SetColumnModify(2, TLM_EDIT);
    tree_->SetColumnModify(3, TLM_COMBO);
    tree_->SetColumnDefaultText(3, u"a|b|c");
    lamp_ = Row(u"Lamp", u"s", u"1", u"B");
    sun_ = Row(u"Sun", u"t", u"2", u"x");
    SetForegroundWindow(parent_);
    tree_->SetFocus();
  }
  void TearDown() override {
    ovw::script_clear();
    TreeListTest::TearDown();
  }
  CTreeListItem* Row(LPCWSTR a, LPCWSTR b, LPCWSTR c, LPCWSTR d) {
    CTreeListItem* item = tree_->InsertItem(a);
    tree_->SetItemText(item, b, 1);
    tree_->SetItemText(item, c, 2);
    tree_->SetItemText(item, d, 3);
    return item;
  }
  std::vector<std::u16string> Texts(CTreeListItem* item) {
    std::vector<std::u16string> out;
    for (int c = 0; c < tree_->GetColumns(); ++c) out.emplace_back(tree_->GetItemText(item, c));
    return out;
  }
  void Key(int vk, unsigned keys = 0) {
    ovw::script_key(vk, keys);
    tree_list_pump();
  }
  // A person types digits into the control that has the focus.
  void Type(const std::u16string& digits) {
    for (char16_t c : digits) ovw::script_key(int(c));
    tree_list_pump();
  }
  CTreeListItem* lamp_ = nullptr;
  CTreeListItem* sun_ = nullptr;
};

TEST_F(TreeListModifyTest, EnterAsksAboutTheCurrentCellThenTheRow) {
  ASSERT_TRUE(tree_->BeginModify(lamp_, 0));
  EXPECT_TRUE(visible(tree_->m_wndEdit));
  EXPECT_EQ(window_text(tree_->m_wndEdit), u"Lamp");
  EXPECT_EQ(CWnd::GetFocus(), &tree_->m_wndEdit);
  Type(u"7");
  Key(VK_TAB);  // past the read-only column to Value; the name's change is asked about now
  EXPECT_EQ(tree_->m_nModifyColumn, 2);
  ASSERT_EQ(log_.Count(TLN_ITEMUPDATING), 1);
  Type(u"9");
  log_.notices.clear();
  Key(VK_RETURN);
  EXPECT_EQ(codes(log_.notices), (std::vector<UINT>{TVN_ENDLABELEDIT, TLN_ITEMUPDATING, TLN_ITEMUPDATED,
                                                    TLN_ITEMFINISHED}));
  EXPECT_EQ(log_.notices[1].column, 2);
  EXPECT_EQ(log_.notices[2].column, 0);  // the row as a whole: no column
  EXPECT_EQ(log_.notices[3].column, 0);  // changed
  EXPECT_EQ(log_.notices[3].item, lamp_);
  EXPECT_EQ(Texts(lamp_), (std::vector<std::u16string>{u"7", u"s", u"9", u"B"}));
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
  EXPECT_EQ(tree_->m_pUpdateItem, nullptr);
  EXPECT_FALSE(visible(tree_->m_wndEdit));

  // Nothing changed: the end, unchanged, and no question.
  tree_->BeginModify(sun_, 2);
  log_.notices.clear();
  Key(VK_RETURN);
  EXPECT_EQ(codes(log_.notices), (std::vector<UINT>{TVN_ENDLABELEDIT, TLN_ITEMFINISHED}));
  EXPECT_EQ(log_.notices.back().column, 1);
}

TEST_F(TreeListModifyTest, ARefusedRowStaysOpenAndIsRestoredWhenLeft) {
  log_.answers[TLN_ITEMUPDATED] = -1;
  tree_->BeginModify(lamp_, 0);
  Type(u"7");
  Key(VK_TAB);
  Type(u"9");
  Key(VK_RETURN);
  // The editor is back over the cell with the new text, the row keeps both changes meanwhile.
  EXPECT_TRUE(tree_->GetState(TLS_MODIFY));
  EXPECT_TRUE(visible(tree_->m_wndEdit));
  EXPECT_EQ(window_text(tree_->m_wndEdit), u"9");
  EXPECT_EQ(Texts(lamp_), (std::vector<std::u16string>{u"7", u"s", u"9", u"B"}));
  EXPECT_EQ(log_.Count(TLN_ITEMFINISHED), 0);

  // Moving to another row asks again; refused, both cells come back and the end says so.
  log_.notices.clear();
  EXPECT_FALSE(tree_->BeginModify(sun_, 0));
  EXPECT_EQ(Texts(lamp_), (std::vector<std::u16string>{u"Lamp", u"s", u"1", u"B"}));
  ASSERT_EQ(log_.Count(TLN_ITEMFINISHED), 1);
  EXPECT_EQ(log_.notices.back().code, TLN_ITEMFINISHED);
  EXPECT_EQ(log_.notices.back().column, -1);  // refused and restored, not "changed"
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));

  // A refused cell is put back at once when Tab leaves it; the modification goes on there.
  log_.answers = {{TLN_ITEMUPDATING, -1}};
  tree_->BeginModify(sun_, 0);
  Type(u"5");
  Key(VK_TAB);
  EXPECT_EQ(tree_->GetItemText(sun_, 0), std::u16string(u"Sun"));
  EXPECT_EQ(tree_->m_nModifyColumn, 0);
  EXPECT_TRUE(visible(tree_->m_wndEdit));
}

TEST_F(TreeListModifyTest, EscapeRestoresEveryText) {
  std::u16string shown;
  log_.watch = [&](const TreeListNotice& n) {
    if (n.code == TVN_ENDLABELEDIT) shown = tree_->GetItemText(n.item, n.column);
  };
  tree_->BeginModify(lamp_, 0);
  Type(u"7");
  Key(VK_TAB);
  Type(u"9");
  log_.notices.clear();
  Key(VK_ESCAPE);
  EXPECT_EQ(shown, u"9");  // told while the row still shows the edit
  EXPECT_EQ(Texts(lamp_), (std::vector<std::u16string>{u"Lamp", u"s", u"1", u"B"}));
  EXPECT_EQ(codes(log_.notices), (std::vector<UINT>{TVN_ENDLABELEDIT, TLN_ITEMFINISHED}));
  EXPECT_EQ(log_.notices.back().column, 1);
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
  EXPECT_FALSE(tree_->CancelModify());  // nothing left to cancel
  EXPECT_FALSE(tree_->FinishModify());
}

TEST_F(TreeListModifyTest, TabWalksTheModifiableCellsAndStopsAtTheEnds) {
  tree_->SetStyle(tree_->GetStyle() | TLC_READONLY);
  EXPECT_FALSE(tree_->BeginModify(lamp_, 0));
  EXPECT_TRUE(log_.notices.empty());
  EXPECT_FALSE(visible(tree_->m_wndEdit));
  tree_->SetStyle(tree_->GetStyle() & ~DWORD(TLC_READONLY));

  tree_->BeginModify(lamp_, 0);
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    Key(VK_TAB);
    seen.push_back(tree_->m_nModifyColumn);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 3}));
  EXPECT_TRUE(visible(tree_->m_wndCombo));
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    Key(VK_TAB, ovw::PointerShift);
    seen.push_back(tree_->m_nModifyColumn);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 0, 0}));

  // The read-only box shows the text and keeps the arrows from the tree list.
  tree_->BeginModify(lamp_, 1);
  EXPECT_TRUE(visible(tree_->m_wndStatic));
  EXPECT_EQ(window_text(tree_->m_wndStatic), u"s");
  EXPECT_EQ(tree_->GetControl(lamp_, 1), &tree_->m_wndStatic);
  for (int vk : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
    MSG m{tree_->m_wndStatic.m_hWnd, WM_KEYDOWN, WPARAM(vk), 1, 0, {0, 0}};
    EXPECT_TRUE(tree_->m_wndStatic.PreTranslateMessage(&m)) << vk;
  }
  MSG tab{tree_->m_wndStatic.m_hWnd, WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
  EXPECT_FALSE(tree_->m_wndStatic.PreTranslateMessage(&tab));
  tree_->SelectItem(lamp_, 0, TRUE);
  Key(VK_DOWN);
  EXPECT_EQ(tree_->GetSelectedItem(), lamp_);
  Key(VK_TAB);
  EXPECT_EQ(tree_->m_nModifyColumn, 2);
  tree_->CancelModify();
  EXPECT_EQ(tree_->GetControl(lamp_, 1), nullptr);  // nothing open
}

TEST_F(TreeListModifyTest, TheListOffersTheColumnsChoices) {
  auto entries = [&] {
    std::vector<std::u16string> out;
    const int n = int(tree_->m_wndCombo.SendMessage(CB_GETCOUNT));
    for (int i = 0; i < n; ++i) {
      char16_t buf[32] = {};
      tree_->m_wndCombo.SendMessage(CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
      out.emplace_back(buf);
    }
    return out;
  };
  tree_->BeginModify(lamp_, 3);
  EXPECT_EQ(entries(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(tree_->m_wndCombo.SendMessage(CB_GETCURSEL), 1);  // "B" is the start of "b"
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(tree_->GetItemText(lamp_, 3), std::u16string(u"c"));
  tree_->BeginModify(sun_, 3);
  EXPECT_EQ(entries(), (std::vector<std::u16string>{u"x", u"a", u"b", u"c"}));
  EXPECT_EQ(tree_->m_wndCombo.SendMessage(CB_GETCURSEL), 0);
  CRect list, cell;
  tree_->m_wndCombo.GetWindowRect(&list);
  tree_->ScreenToClient(&list);
  tree_->GetItemRect(sun_, 3, &cell, TRUE);
  EXPECT_EQ(list.top, cell.top - 1);
  tree_->CancelModify();

  // Empty pieces are entries too.
  tree_->SetColumnDefaultText(3, u"|b|");
  tree_->BeginModify(lamp_, 3);
  EXPECT_EQ(entries(), (std::vector<std::u16string>{u"c", u"", u"b", u""}));
}

TEST_F(TreeListModifyTest, TheFocusLeavingForAnotherControlCancels) {
  HWND other = CreateWindowExW(0, u"BUTTON", u"Other", WS_CHILD | WS_VISIBLE, 300, 250, 60, 20, parent_, nullptr,
                               nullptr, nullptr);
  tree_->BeginModify(lamp_, 2);
  Type(u"4");
  tree_->SetFocus();  // into the control and back into its box: still open
  tree_->m_wndEdit.SetFocus();
  EXPECT_TRUE(tree_->GetState(TLS_MODIFY));
  EXPECT_TRUE(tree_->GetState(TLS_FOCUS));
  log_.notices.clear();
  SetFocus(other);
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
  EXPECT_FALSE(tree_->GetState(TLS_FOCUS));
  EXPECT_EQ(tree_->GetItemText(lamp_, 2), std::u16string(u"1"));
  EXPECT_EQ(log_.Count(TLN_ITEMFINISHED), 1);
  DestroyWindow(other);
}

TEST_F(TreeListModifyTest, ClicksElsewhereFinishOrCancelTheModification) {
  CRect sunRow;
  tree_->GetItemRect(sun_, 2, &sunRow, FALSE);
  POINT onSun{sunRow.left + 5, sunRow.top + 3};
  ClientToScreen(tree_->m_hWnd, &onSun);
  // A refused row keeps the click from leaving it.
  log_.answers[TLN_ITEMUPDATED] = -1;
  tree_->BeginModify(lamp_, 2);
  Type(u"3");
  ovw::script_pointer_click(ovw::at_screen(onSun.x, onSun.y));
  tree_list_person(parent_);
  EXPECT_TRUE(tree_->GetState(TLS_MODIFY));
  EXPECT_NE(tree_->GetSelectedItem(), sun_);
  // A right click elsewhere in the rows cancels.
  ovw::script_pointer_click(ovw::at_screen(onSun.x, onSun.y), ovw::PointerButton::Right);
  tree_list_person(parent_);
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
  EXPECT_EQ(tree_->GetItemText(lamp_, 2), std::u16string(u"1"));
  // Accepted, the click finishes the row and selects the other one.
  log_.answers.clear();
  tree_->BeginModify(lamp_, 2);
  Type(u"3");
  ovw::script_pointer_click(ovw::at_screen(onSun.x, onSun.y));
  tree_list_person(parent_);
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
  EXPECT_EQ(tree_->GetItemText(lamp_, 2), std::u16string(u"3"));
  EXPECT_EQ(tree_->GetSelectedItem(), sun_);
}

namespace {
std::vector<UINT> g_taken;  // non-client presses the loop took for the control
HWND g_control = nullptr;
LRESULT CALLBACK taken(int code, WPARAM wp, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && m->hwnd == g_control &&
      (m->message == WM_NCLBUTTONDOWN || m->message == WM_NCLBUTTONUP))
    g_taken.push_back(m->message);
  return CallNextHookEx(nullptr, code, wp, lp);
}
}  // namespace

// A press on the frame or a scroll bar cancels, then reaches the control again with its release.
TEST_F(TreeListModifyTest, ANonClientPressCancelsAndStillArrives) {
  g_control = tree_->m_hWnd;
  g_taken.clear();
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, taken, nullptr, GetCurrentThreadId());
  tree_->BeginModify(lamp_, 2);
  Type(u"6");
  PostMessageW(tree_->m_hWnd, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(300, 60));
  tree_list_pump();
  UnhookWindowsHookEx(hook);
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
  EXPECT_EQ(tree_->GetItemText(lamp_, 2), std::u16string(u"1"));
  EXPECT_EQ(g_taken, (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP}));
}

TEST_F(TreeListModifyTest, DeletingTheRowOrTheControlEndsTheModification) {
  tree_->BeginModify(lamp_, 0);
  Type(u"8");
  log_.notices.clear();
  tree_->DeleteItem(lamp_);
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
  EXPECT_EQ(tree_->m_pUpdateItem, nullptr);
  EXPECT_FALSE(visible(tree_->m_wndEdit));
  ASSERT_EQ(log_.Count(TLN_ITEMFINISHED), 1);
  // The control goes with its edit in the focus: the focus leaving cancels while the parent is
  // still whole, and nothing is left behind.
  tree_->BeginModify(sun_, 2);
  Type(u"8");
  log_.notices.clear();
  tree_->DestroyWindow();
  ASSERT_EQ(log_.Count(TLN_ITEMFINISHED), 1);
  EXPECT_EQ(log_.notices[1].code, TLN_ITEMFINISHED);  // before the rows' own notices
  EXPECT_EQ(log_.notices[1].column, 1);
  EXPECT_EQ(tree_->m_pUpdateItem, nullptr);
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
}

TEST_F(TreeListModifyTest, AControlGoingWithAModificationOpenSaysNothing) {
  // The focus is elsewhere and the row is above the page, so no box takes it.
  HWND other = CreateWindowExW(0, u"BUTTON", u"Other", WS_CHILD | WS_VISIBLE, 300, 250, 60, 20, parent_, nullptr,
                               nullptr, nullptr);
  for (int i = 0; i < 30; ++i) Row(u"more", u"", u"", u"");
  SetFocus(other);
  SetScrollPos(tree_->m_hWnd, SB_VERT, 5, TRUE);
  ASSERT_TRUE(tree_->BeginModify(lamp_, 2));
  EXPECT_FALSE(visible(tree_->m_wndEdit));
  log_.notices.clear();
  tree_->DestroyWindow();
  EXPECT_EQ(log_.Count(TLN_ITEMFINISHED), 0);
  EXPECT_EQ(log_.Count(TVN_ENDLABELEDIT), 0);
  EXPECT_EQ(tree_->m_pUpdateItem, nullptr);
  EXPECT_FALSE(tree_->GetState(TLS_MODIFY));
  DestroyWindow(other);
}

// The edit over a narrow first column is as wide as the column, starts at the text part and covers
// the grid lines.
TEST_F(TreeListModifyTest, TheEditOverANarrowCellTakesTheColumnsWidth) {
  tree_->SetStyle(TLC_TREELIST | TLC_TREELINE | TLC_HGRID | TLC_VGRID);
  tree_->SetColumnWidth(0, 60);
  tree_->SetItemText(lamp_, u"A lamp with a very long name", 0);
  tree_->BeginModify(lamp_, 0);
  CRect text, edit;
  ASSERT_TRUE(tree_->GetItemRect(lamp_, 0, &text, TRUE));
  tree_->m_wndEdit.GetWindowRect(&edit);
  tree_->ScreenToClient(&edit);
  EXPECT_EQ(Sides(edit), Sides(CRect(text.left - 1, text.top - 1, text.left + 60, text.bottom)));
  tree_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const std::string png = ov_test::sandbox("tree_list_edit.png");
  ASSERT_TRUE(ovw::save_png(parent_, png));
  const Picture pic = read_png(png);
  POINT o{0, 0};
  MapWindowPoints(tree_->m_hWnd, parent_, &o, 1);
  auto at = [&](int x, int y) { return pic.at(o.x + x, o.y + y); };
  const COLORREF inside = at(edit.right - 4, edit.top + edit.Height() / 2);
  // The box runs past the column's edge in the edit's own colour, and its frame lies on the grid.
  EXPECT_EQ(inside, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(at(61, edit.top + edit.Height() / 2), inside);
  EXPECT_NE(at(edit.left, edit.top + edit.Height() / 2), inside);
  EXPECT_NE(at(edit.left + 3, edit.top), inside);
  EXPECT_NE(at(edit.right + 3, edit.top + edit.Height() / 2), inside);
}

// The tree list's hit testing, and the mouse and the keys as a person works them.
#include "tree_list_fixture.h"
#include "tree_list_person.h"

#include <algorithm>

namespace {

std::vector<CTreeListItem*> selection(CTreeListCtrl& tree) {
  std::vector<CTreeListItem*> out;
  POSITION pos = tree.GetFirstSelectedItemPosition();
  while (pos) out.push_back(tree.GetNextSelectedItem(pos));
  return out;
}

}  // namespace

class TreeListInputTest : public TreeListTest {
 protected:
  // A point of the control's client area on the screen.
  ovw::PointerAt At(int x, int y) {
    POINT p{x, y};
    ClientToScreen(tree_->m_hWnd, &p);
    return ovw::at_screen(p.x, p.y);
  }
  // The client point of column 0 of a row, `dx` from the cell's left edge, vertically centred.
  CPoint Cell(CTreeListItem* item, int dx) {
    CRect r;
    EXPECT_TRUE(tree_->GetItemRect(item, 0, &r, FALSE));
    return CPoint(r.left + dx, r.top + r.Height() / 2 - 1);
  }
  void Key(int vk, unsigned keys = 0) {
    ovw::script_key(vk, keys);
    tree_list_pump();
  }
  void Person() { tree_list_person(parent_); }
  void TearDown() override {
    ovw::script_clear();
    TreeListTest::TearDown();
  }
};

// A level-2 item over a control with tree lines, buttons and every slot: the flags change at each
// slot's edge, the button is hot only on its 9 x 9 square, and misses clear all three outputs.
TEST_F(TreeListInputTest, HitTestingFindsEachPartOfARow) {
  Make();
  tree_->SetStyle(TLC_TREELIST | TLC_HEADER | TLC_TREELINE | TLC_BUTTON | TLC_CHECKBOX | TLC_LOCKBOX | TLC_IMAGE);
  tree_->InsertColumn(u"Name", TLF_DEFAULT, 200);
  tree_->InsertColumn(u"Hidden width", TLF_DEFAULT, 0);
  tree_->InsertColumn(u"Value", TLF_DEFAULT, 40);
  CTreeListItem* parent = tree_->InsertItem(u"Parent");
  CTreeListItem* child = tree_->InsertItem(u"Child", parent);
  CTreeListItem* done = tree_->InsertItem(u"Opened, empty");
  tree_->Expand(parent, TLE_EXPAND);
  child->ShowTreeImage(TRUE);
  tree_->SetItemState(done, TLIS_EXPANDEDONCE);
  ASSERT_GT(tree_->m_rcTreeList.top, 0);  // the header takes the top

  struct Case {
    int dx;
    UINT flags;
  } cases[] = {
      {0, TLHT_ONITEMINDENT},    {17, TLHT_ONITEMINDENT},   {20, TLHT_ONITEMINDENT},  // left of the hot square
      {21, TLHT_ONITEMBUTTON},   {25, TLHT_ONITEMBUTTON},   {29, TLHT_ONITEMBUTTON},
      {30, TLHT_ONITEMINDENT},   {33, TLHT_ONITEMINDENT},   {34, TLHT_ONITEMCHECKBOX},
      {49, TLHT_ONITEMCHECKBOX}, {50, TLHT_ONITEMLOCKBOX},  {57, TLHT_ONITEMLOCKBOX},
      {58, TLHT_ONITEMIMAGE},    {73, TLHT_ONITEMIMAGE},    {74, TLHT_ONITEMINDENT},  // the 2-pixel gap
      {75, TLHT_ONITEMINDENT},   {76, TLHT_ONITEMTEXT},     {199, TLHT_ONITEMTEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    UINT flags = 99;
    int column = 7;
    CRect part(1, 1, 2, 2);
    EXPECT_EQ(tree_->HitTest(Cell(child, c.dx), &flags, &column, &part), child);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(column, 0);
    if (c.flags == TLHT_ONITEMTEXT) {
      CRect row;
      tree_->GetItemRect(child, 0, &row, FALSE);
      EXPECT_EQ(Sides(part), Sides(CRect(row.left + 76, row.top, row.left + 200, row.bottom)));
    } else {
      EXPECT_TRUE(part.IsRectEmpty());
    }
  }
  // Just above and below the hot square's rows the button slot is indentation.
  CPoint centre = Cell(child, 25);
  UINT flags = 0;
  for (int dy : {-5, 5}) {
    tree_->HitTest(CPoint(centre.x, centre.y + dy), &flags);
    EXPECT_EQ(flags, UINT(TLHT_ONITEMINDENT)) << dy;
  }
  tree_->HitTest(CPoint(centre.x, centre.y + 4), &flags);
  EXPECT_EQ(flags, UINT(TLHT_ONITEMBUTTON));
  // Opened once without children: no hot square; never opened, without children: one.
  EXPECT_EQ(tree_->HitTest(Cell(done, 9), &flags), done);
  EXPECT_EQ(flags, UINT(TLHT_ONITEMINDENT));
  child->SetState(0, TLIS_EXPANDEDONCE);
  tree_->HitTest(Cell(child, 25), &flags);
  EXPECT_EQ(flags, UINT(TLHT_ONITEMBUTTON));

  // Another column: the whole cell is text; the zero-width column is never hit.
  CRect row;
  tree_->GetItemRect(child, &row);
  int column = 0;
  CRect part;
  EXPECT_EQ(tree_->HitTest(CPoint(row.left + 200, row.top + 2), &flags, &column, &part), child);
  EXPECT_EQ(flags, UINT(TLHT_ONITEMTEXT));
  EXPECT_EQ(column, 2);
  EXPECT_EQ(Sides(part), Sides(CRect(row.left + 200, row.top, row.left + 240, row.bottom)));

  // Below the last row, right of the last column and in the header: nothing, every output cleared.
  const CPoint misses[] = {{10, row.bottom + tree_->GetItemHeight() + 1}, {row.left + 241, row.top + 2}, {10, 2}};
  for (CPoint p : misses) {
    flags = 5;
    column = 5;
    part = CRect(1, 1, 5, 5);
    EXPECT_EQ(tree_->HitTest(p, &flags, &column, &part), nullptr);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(column, 0);
    EXPECT_TRUE(part.IsRectEmpty());
  }

  // Without the tree style the slots start at the left margin, with no button slot.
  tree_->SetStyle(TLC_CHECKBOX);
  tree_->HitTest(Cell(parent, 2), &flags);
  EXPECT_EQ(flags, UINT(TLHT_ONITEMCHECKBOX));
  tree_->HitTest(Cell(parent, 18), &flags);
  EXPECT_EQ(flags, UINT(TLHT_ONITEMTEXT));
}

// A display order naming a column that is gone is passed over by the hit and key paths.
TEST_F(TreeListInputTest, AStaleShownColumnIsSkipped) {
  Make();
  tree_->SetStyle(TLC_TREELIST);
  tree_->InsertColumn(u"Name", TLF_DEFAULT, 100);
  tree_->InsertColumn(u"Value", TLF_DEFAULT, 50);
  CTreeListItem* a = tree_->InsertItem(u"A");
  tree_->InsertItem(u"B");
  tree_->m_arShows = {0, 5, 1};
  CRect row;
  tree_->GetItemRect(a, &row);
  int column = 0;
  EXPECT_EQ(tree_->HitTest(CPoint(row.left + 120, row.top + 2), nullptr, &column), a);
  EXPECT_EQ(column, 1);
  tree_->SelectItem(a, 0, TRUE);
  tree_->SetFocus();
  Key(VK_RIGHT);
  EXPECT_EQ(tree_->GetSelectColumn(), 1);
  Key(VK_RIGHT);
  EXPECT_EQ(tree_->GetSelectColumn(), 1);
}

class TreeListMouseTest : public TreeListInputTest {
 protected:
  void SetUp() override {
    Make();
    tree_->SetStyle(TLC_TREELIST | TLC_TREELINE | TLC_BUTTON | TLC_CHECKBOX | TLC_MULTIPLESELECT);
    tree_->InsertColumn(u"Name", TLF_DEFAULT, 150);
    tree_->InsertColumn(u"Value", TLF_DEFAULT, 60);
    a_ = tree_->InsertItem(u"A");
    b_ = tree_->InsertItem(u"B");
    b1_ = tree_->InsertItem(u"B1", b_);
    b2_ = tree_->InsertItem(u"B2", b_);
    c_ = tree_->InsertItem(u"C");
    tree_->Expand(b_, TLE_EXPAND);
    SetForegroundWindow(parent_);
  }
  // Level 1: margin 2, button slot 16, check box 16, then the text.
  ovw::PointerAt Check(CTreeListItem* item) {
    const CPoint p = Cell(item, 2 + 16 * (item->m_nLevel - 1) + 16 + 8);
    return At(p.x, p.y);
  }
  ovw::PointerAt Text(CTreeListItem* item) {
    const CPoint p = Cell(item, 2 + 16 * (item->m_nLevel - 1) + 32 + 10);
    return At(p.x, p.y);
  }
  CTreeListItem *a_ = nullptr, *b_ = nullptr, *b1_ = nullptr, *b2_ = nullptr, *c_ = nullptr;
};

TEST_F(TreeListMouseTest, ChecksAndBranchesAnswerClicksAndDoubleClicks) {
  ovw::script_pointer_click(Check(b_));
  Person();
  EXPECT_EQ(b_->GetCheck(), 1);
  EXPECT_EQ(b1_->GetCheck(), 1);  // passed on to the children
  EXPECT_EQ(b2_->GetCheck(), 1);
  EXPECT_EQ(log_.Count(TLN_ITEMCHECK), 1);
  EXPECT_EQ(log_.Count(NM_LDOWN), 1);
  EXPECT_TRUE(selection(*tree_).empty());  // a box is not a row's selection

  // A double click on the box is two presses: the box ends where it began.
  log_.notices.clear();
  ovw::script_pointer_double_click(Check(b1_));
  Person();
  EXPECT_EQ(b1_->GetCheck(), 1);
  EXPECT_EQ(log_.Count(TLN_ITEMCHECK), 2);
  EXPECT_EQ(log_.Count(NM_DBLCLK), 0);

  // A double click on the text opens or closes the branch.
  log_.notices.clear();
  ovw::script_pointer_double_click(Text(b_));
  Person();
  EXPECT_FALSE(b_->GetState(TLIS_EXPANDED));
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  EXPECT_EQ(log_.Count(NM_DBLCLK), 1);
  ovw::script_pointer_double_click(Text(b_));
  Person();
  EXPECT_TRUE(b_->GetState(TLIS_EXPANDED));
}

TEST_F(TreeListMouseTest, ControlAndShiftClicksBuildTheSelection) {
  ovw::script_pointer_click(Text(c_));
  ovw::script_pointer_click(Text(b_), ovw::PointerButton::Left, ovw::PointerControl);
  ovw::script_pointer_click(Text(a_), ovw::PointerButton::Left, ovw::PointerControl);
  Person();
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{a_, b_, c_}));
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // let go with the button

  // The right button tells the parent and leaves the selection alone.
  log_.notices.clear();
  ovw::script_pointer_click(Text(b2_), ovw::PointerButton::Right);
  Person();
  ASSERT_EQ(log_.Count(NM_RCLICK), 1);
  EXPECT_EQ(NM_RCLICK, 0U - 5U);
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{a_, b_, c_}));

  // A plain click selects one row; Shift extends from it to the clicked row.
  ovw::script_pointer_click(Text(b1_));
  ovw::script_pointer_click(Text(c_), ovw::PointerButton::Left, ovw::PointerShift);
  Person();
  std::vector<CTreeListItem*> got = selection(*tree_);
  EXPECT_EQ(got.front(), b1_);  // the anchor stays first
  std::sort(got.begin(), got.end());
  std::vector<CTreeListItem*> want{b1_, b2_, c_};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);

  // A click below the rows empties the selection.
  CRect last;
  tree_->GetItemRect(c_, &last);
  ovw::script_pointer_click(At(20, last.bottom + 5));
  Person();
  EXPECT_TRUE(selection(*tree_).empty());
}

TEST_F(TreeListMouseTest, TheTipShowsACutTextOnlyWhileTheControlHasTheFocus) {
  const std::u16string longB1 = u"B1, a name far too long for a column 150 pixels wide";
  tree_->SetItemText(b1_, longB1.c_str());
  tree_->SetItemText(c_, u"C, another name far too long for a column 150 pixels wide");
  tree_->SetFocus();
  ASSERT_TRUE(tree_->GetState(TLS_FOCUS));
  ovw::script_pointer_move(Text(b1_));
  Person();
  EXPECT_TRUE(tree_->m_wndTip.IsWindowVisible());
  EXPECT_EQ(std::u16string(tree_->m_wndTip.m_strText), longB1);
  const CRect cell = tree_->m_wndTip.m_rcCell;
  EXPECT_FALSE(cell.IsRectEmpty());
  SetFocus(parent_);
  EXPECT_FALSE(tree_->GetState(TLS_FOCUS));
  ovw::script_pointer_move(Text(c_));
  Person();
  EXPECT_EQ(Sides(tree_->m_wndTip.m_rcCell), Sides(cell));  // not asked for without the focus
}

// A flat list of 100 rows, 10 rows to a page.
class TreeListKeysTest : public TreeListInputTest {
 protected:
  void SetUp() override {
    Make(252, 200);
    tree_->SetStyle(TLC_TREELIST | TLC_MULTIPLESELECT);
    tree_->SetItemHeight(20);
    tree_->InsertColumn(u"Name", TLF_DEFAULT, 80);
    tree_->InsertColumn(u"Value", TLF_DEFAULT, 60);
    tree_->InsertColumn(u"Note", TLF_DEFAULT, 60);
    for (int i = 0; i < 100; ++i) rows_.push_back(tree_->InsertItem(u"row"));
    // The item area 200 pixels high, whatever the frame and bars take.
    const int extra = 200 - tree_->m_rcTreeList.Height();
    tree_->SetWindowPos(nullptr, 0, 0, 252, 200 + extra, SWP_NOMOVE | SWP_NOZORDER);
    tree_->SetFocus();
  }
  int Caret() { return tree_->GetTreeListItem(tree_->GetSelectedItem()); }
  std::vector<CTreeListItem*> rows_;
};

TEST_F(TreeListKeysTest, PageKeysMoveByAPageAndKeepAWholePageBelowTheTop) {
  ASSERT_EQ(tree_->m_rcTreeList.Height() / tree_->GetItemHeight(), 10);
  Key(VK_NEXT);
  EXPECT_EQ(Caret(), 9);
  EXPECT_EQ(tree_->GetTopIndex(), 0);
  Key(VK_NEXT);
  EXPECT_EQ(tree_->GetTopIndex(), 10);
  EXPECT_EQ(Caret(), 19);
  Key(VK_PRIOR);
  EXPECT_EQ(Caret(), 10);
  Key(VK_PRIOR);
  EXPECT_EQ(tree_->GetTopIndex(), 0);
  EXPECT_EQ(Caret(), 0);

  // Near the end the top stays; only bringing the last row into view scrolls.
  SetScrollPos(tree_->m_hWnd, SB_VERT, 80, TRUE);
  tree_->SelectItem(rows_[89], 0, TRUE);
  ASSERT_EQ(tree_->GetTopIndex(), 80);
  Key(VK_NEXT);
  EXPECT_EQ(Caret(), 99);
  EXPECT_EQ(tree_->GetTopIndex(), 90);

  // A caret below the page is only brought into view.
  SetScrollPos(tree_->m_hWnd, SB_VERT, 0, TRUE);
  Key(VK_NEXT);
  EXPECT_EQ(Caret(), 99);
  EXPECT_EQ(tree_->GetTopIndex(), 90);
  Key(VK_HOME);
  EXPECT_EQ(Caret(), 0);
  Key(VK_END);
  EXPECT_EQ(Caret(), 99);
}

TEST_F(TreeListKeysTest, ArrowsMoveTheCaretAndTheFocusColumn) {
  Key(VK_DOWN);  // no caret yet: the first row
  EXPECT_EQ(Caret(), 0);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Caret(), 2);
  Key(VK_UP);
  EXPECT_EQ(Caret(), 1);
  Key(VK_DOWN, ovw::PointerShift);
  Key(VK_DOWN, ovw::PointerShift);
  EXPECT_EQ(tree_->GetSelectedCount(), 3);
  EXPECT_EQ(tree_->GetSelectedItem(), rows_[1]);  // the anchor stays
  EXPECT_EQ(tree_->GetFocusItem(), rows_[3]);

  // The focus column walks the shown order and stops at both ends.
  const int order[] = {2, 0, 1};
  tree_->SetColumnOrderArray(3, order);
  tree_->SelectItem(rows_[0], 2, TRUE);
  Key(VK_LEFT);
  EXPECT_EQ(tree_->GetSelectColumn(), 2);
  Key(VK_RIGHT);
  EXPECT_EQ(tree_->GetSelectColumn(), 0);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(tree_->GetSelectColumn(), 1);

  // Without a shown column every key is taken and nothing moves.
  tree_->SetColumnOrderArray(0, nullptr);
  MSG down{tree_->m_hWnd, WM_KEYDOWN, VK_DOWN, 1, 0, {0, 0}};
  EXPECT_TRUE(tree_->PreTranslateMessage(&down));
  EXPECT_EQ(Caret(), 0);
}

TEST_F(TreeListKeysTest, PadKeysAndSpaceOpenAndCloseTheCaretsBranch) {
  CTreeListItem* child = tree_->InsertItem(u"child", rows_[0]);
  tree_->SelectItem(rows_[0], 0, TRUE);
  Key(VK_ADD);
  EXPECT_EQ(tree_->GetNextVisibleItem(rows_[0]), child);
  Key(VK_SUBTRACT);
  EXPECT_EQ(tree_->GetNextVisibleItem(rows_[0]), rows_[1]);
  Key(VK_SPACE);
  EXPECT_TRUE(rows_[0]->GetState(TLIS_EXPANDED));
  Key(VK_LEFT, ovw::PointerShift);
  EXPECT_FALSE(rows_[0]->GetState(TLIS_EXPANDED));
  Key(VK_RIGHT, ovw::PointerShift);
  EXPECT_TRUE(rows_[0]->GetState(TLIS_EXPANDED));
  // Without the tree style they are no keys of the control's.
  tree_->SetStyle(0);
  MSG add{tree_->m_hWnd, WM_KEYDOWN, VK_ADD, 1, 0, {0, 0}};
  EXPECT_FALSE(tree_->PreTranslateMessage(&add));
}

// The tree list's selection list, check and lock propagation, styles, columns and notices.
#include "tree_list_fixture.h"

namespace {
// Walks the list from its head until the position runs out, so the vector keeps the list's own
// order and comparing it checks order as well as membership.
std::vector<CTreeListItem*> selection(CTreeListCtrl& tree) {
  std::vector<CTreeListItem*> out;
  POSITION pos = tree.GetFirstSelectedItemPosition();
  while (pos) out.push_back(tree.GetNextSelectedItem(pos));
  return out;
}

// Calls `f` and tells whether it threw the argument exception. An exception of another type is not
// caught here and reaches the test runner.
template <class F>
bool raises_invalid_argument(F f) {
  try {
    f();
  } catch (CInvalidArgException* e) {
    // MFC throws its exceptions as pointers, and the handler that ends one must release it with
    // Delete().
    e->Delete();
    return true;
  }
  return false;
}
}  // namespace

// The third argument of SelectItem is TRUE to start a new list and FALSE to toggle one item: an
// unselected item goes to the front, a selected one is taken out.
TEST_F(TreeListTest, MultipleSelectionPutsTheNewestFirst) {
  Make();
  tree_->SetStyle(TLC_TREELIST | TLC_MULTIPLESELECT);
  tree_->InsertColumn(u"Name");
  CTreeListItem* a = tree_->InsertItem(u"A");
  CTreeListItem* b = tree_->InsertItem(u"B");
  CTreeListItem* c = tree_->InsertItem(u"C");
  tree_->SelectItem(a, 0, TRUE);
  tree_->SelectItem(b, 0, FALSE);
  tree_->SelectItem(c, 0, FALSE);
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{c, b, a}));
  // The mark is the row of the list's head: C was selected last and lies in row 2.
  EXPECT_EQ(tree_->GetSelectionMark(), 2);
  // TLI_ROOT asks for the head of the list. An item asks for the one selected before it, so A, the
  // oldest, has no successor.
  EXPECT_EQ(tree_->GetNextSelectedItem(TLI_ROOT), c);
  EXPECT_EQ(tree_->GetNextSelectedItem(b), a);
  EXPECT_EQ(tree_->GetNextSelectedItem(a), nullptr);
  tree_->SelectItem(b, 0, FALSE);
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{c, a}));
  EXPECT_FALSE(b->GetSelected());
  // Four SelectItem calls so far give one notice each; the call that took B out counts like the
  // three that added.
  EXPECT_EQ(log_.Count(TVN_SELCHANGED), 4);
  // An item outside the list cannot become the anchor; one inside moves to the front.
  tree_->ActiveItem(b, 1);
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{c, a}));
  EXPECT_EQ(tree_->GetSelectColumn(), 0);
  tree_->ActiveItem(a, 1);
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{a, c}));
  EXPECT_EQ(tree_->GetFocusItem(), a);
  // A refused change leaves the list; clearing it tells the parent with no item.
  log_.answers[TVN_SELCHANGING] = -1;
  // An answer of -1 to TVN_SELCHANGING vetoes the change before the old selection is dropped, so A
  // and C are still there although TRUE asked for a new list.
  EXPECT_FALSE(tree_->SelectItem(b, 0, TRUE));
  log_.answers.clear();
  EXPECT_EQ(tree_->GetSelectedCount(), 2);
  tree_->SelectItem(nullptr, 0, TRUE);
  EXPECT_EQ(tree_->GetSelectedCount(), 0);
  EXPECT_EQ(log_.notices.back().code, TVN_SELCHANGED);
  EXPECT_EQ(log_.notices.back().item, nullptr);
}

TEST_F(TreeListTest, SingleSelectionReplacesTheItem) {
  Make();
  tree_->InsertColumn(u"Name");
  CTreeListItem* a = tree_->InsertItem(u"A");
  CTreeListItem* b = tree_->InsertItem(u"B");
  tree_->Select(a);
  tree_->Select(b);
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{b}));
  EXPECT_FALSE(a->GetSelected());
  // SetSelectionMark returns the mark it found, not the one it sets: 1 for B's row here, then 0
  // for A's row on the next call.
  EXPECT_EQ(tree_->SetSelectionMark(0), 1);
  EXPECT_EQ(tree_->GetSelectedItem(), a);
  EXPECT_EQ(tree_->SetSelectionMark(7), 0);  // no such row: nothing changes
  EXPECT_EQ(tree_->GetSelectedItem(), a);
}

// The range is listed from the anchor outwards, whichever way it runs: rows 2, 3, 4, 5 for a
// target below and 2, 1, 0 for one above.
TEST_F(TreeListTest, SelectRangeEndsWithTheAnchorFirst) {
  Make();
  tree_->SetStyle(TLC_MULTIPLESELECT);
  tree_->InsertColumn(u"Name");
  std::vector<CTreeListItem*> items;
  for (const char16_t* t : {u"0", u"1", u"2", u"3", u"4", u"5", u"6"}) items.push_back(tree_->InsertItem(t));
  tree_->SelectItem(items[2], 0, TRUE);
  EXPECT_TRUE(tree_->SelectRange(items[5]));
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{items[2], items[3], items[4], items[5]}));
  // The focus goes to the far end while the anchor stays at the head. That is why the next call
  // starts from row 2 again and drops rows 3 to 5 instead of extending from row 5.
  EXPECT_EQ(tree_->GetFocusItem(), items[5]);
  EXPECT_TRUE(tree_->SelectRange(items[0]));  // the other way from the same anchor
  EXPECT_EQ(selection(*tree_), (std::vector<CTreeListItem*>{items[2], items[1], items[0]}));
  EXPECT_FALSE(tree_->SelectRange(nullptr));
}

TEST_F(TreeListTest, CheckingPropagatesThroughCountedBoxes) {
  Make();
  tree_->SetStyle(TLC_TREELIST | TLC_CHECKBOX);
  tree_->InsertColumn(u"Name");
  CTreeListItem* top = tree_->InsertItem(u"top");
  CTreeListItem* mid = tree_->InsertItem(u"mid", top);
  CTreeListItem* other = tree_->InsertItem(u"other", top);
  CTreeListItem* g1 = tree_->InsertItem(u"g1", mid);
  CTreeListItem* g2 = tree_->InsertItem(u"g2", mid);
  // Checking the top reaches both levels below it, yet the parent hears of one check, for the item
  // the call named.
  tree_->SetItemCheck(top, TRUE);
  for (CTreeListItem* i : {top, mid, other, g1, g2}) EXPECT_EQ(i->GetCheck(), 1);
  EXPECT_EQ(log_.Count(TLN_ITEMCHECK), 1);
  // The call flips the box: G2 was checked, so it becomes 0 although TRUE is passed. Mid then has
  // children at 1 and 0 and shows 2, the partly checked state, and top takes 2 from mid.
  tree_->SetItemCheck(g2, TRUE);
  EXPECT_EQ(g2->GetCheck(), 0);
  EXPECT_EQ(mid->GetCheck(), 2);
  EXPECT_EQ(top->GetCheck(), 2);
  // A child without a box does not count for its parent.
  g2->ShowCheckBox(FALSE);
  // Recounts from G1 upwards. With G2 left out, mid has one counted child, at 1, and becomes 1;
  // top then has mid and other both at 1 and follows.
  tree_->SetItemParentStatus(g1, TLIS_CHECKMASK);
  EXPECT_EQ(mid->GetCheck(), 1);
  EXPECT_EQ(top->GetCheck(), 1);
  // A new child of a checked parent is checked; of a partly checked one, not.
  EXPECT_EQ(tree_->InsertItem(u"new", mid)->GetCheck(), 1);
  // A refused check changes nothing.
  log_.answers[TLN_ITEMCHECK] = -1;
  tree_->SetItemCheck(top, TRUE);
  EXPECT_EQ(top->GetCheck(), 1);
}

TEST_F(TreeListTest, WithoutAutoCheckOnlyTheItemChanges) {
  Make();
  tree_->SetStyle(TLC_TREELIST | TLC_CHECKBOX | TLC_NOAUTOCHECK | TLC_LOCKBOX);
  tree_->InsertColumn(u"Name");
  CTreeListItem* top = tree_->InsertItem(u"top");
  CTreeListItem* child = tree_->InsertItem(u"child", top);
  tree_->SetItemCheck(top, TRUE);
  EXPECT_EQ(top->GetCheck(), 1);
  EXPECT_EQ(child->GetCheck(), 0);
  // SetCheck pushes the state down even under TLC_NOAUTOCHECK, which holds back the propagation of
  // SetItemCheck above.
  tree_->SetCheck(top, TRUE);
  EXPECT_EQ(child->GetCheck(), 1);
  // Locks propagate on their own pair.
  tree_->SetItemLock(child, TRUE);
  EXPECT_EQ(child->GetLock(), 1);
  EXPECT_EQ(top->GetLock(), 1);
  // The parent's lock followed because its one child is locked, but that derived change sends no
  // notice of its own.
  EXPECT_EQ(log_.Count(TLN_ITEMLOCK), 1);
  tree_->SetLock(top, FALSE);
  EXPECT_EQ(child->GetLock(), 0);
}

TEST_F(TreeListTest, StylesAreTidiedAndReachTheHeader) {
  Make();
  // `set` is passed to SetStyle and `stored` is what GetStyle must give back. Bits that lack their
  // companions are dropped: TLC_HGRID_EXT goes when it comes without TLC_VGRID_EXT, and both stay
  // when they come together with the two grids.
  struct Case {
    DWORD set, stored;
  } cases[] = {
      {TLC_TREELINE, 0},
      {TLC_HGRID | TLC_VGRID | TLC_HGRID_EXT, TLC_HGRID | TLC_VGRID},
      {TLC_HGRID | TLC_VGRID | TLC_HGRID_EXT | TLC_VGRID_EXT, TLC_HGRID | TLC_VGRID | TLC_HGRID_EXT | TLC_VGRID_EXT},
      {TLC_TGRID | TLC_HGRID_FULL | TLC_VGRID_EXT, 0},
      {TLC_HEADDRAGDROP | TLC_HEADFULLDRAG, 0},
      {0x376777F9, 0x376777F9},  // the object manager's tree
      {0x002777E9, 0x002777E9},  // the statistics list
  };
  for (const Case& c : cases) {
    tree_->SetStyle(c.set);
    EXPECT_EQ(tree_->GetStyle(), c.stored) << std::hex << c.set;
  }
  // With TLC_HEADER present the full-drag bit survives, unlike in the table's header case, and
  // each header bit is translated to the header control's own flag.
  tree_->SetStyle(TLC_HEADER | TLC_HEADFULLDRAG | TLC_HEADERFLAG);
  EXPECT_EQ(tree_->GetHeaderCtrl()->GetStyle(), DWORD(TLHS_SHOW | TLHS_FULLDRAG | TLHS_FLAG));
  // SetStyle returns the style it replaces, and clearing it must clear the header's flags too.
  EXPECT_EQ(tree_->SetStyle(0), DWORD(TLC_HEADER | TLC_HEADFULLDRAG | TLC_HEADERFLAG));
  EXPECT_EQ(tree_->GetHeaderCtrl()->GetStyle(), 0u);
}

TEST_F(TreeListTest, ColumnsKeepDisplayAndSortOrders) {
  Make();
  tree_->InsertColumn(u"A", TLF_DEFAULT, 50);
  tree_->InsertColumn(u"B", TLF_DEFAULT | TLF_HIDDEN, 60);
  tree_->InsertColumn(u"C", TLF_DEFAULT | TLF_SORTABLE | TLF_SORT_UP, 70);
  tree_->InsertColumn(u"D", TLF_DEFAULT | TLF_SORTABLE, 80);
  EXPECT_EQ(tree_->m_arShows, (std::vector<int>{0, 2, 3}));
  // D is sortable but has no direction, so it is not among the sorted columns; C has TLF_SORT_UP
  // and is.
  EXPECT_EQ(tree_->m_arSorts, (std::vector<int>{2}));
  // Hidden B is left out of the width: 50 + 70 + 80 = 200.
  EXPECT_EQ(tree_->GetWidth(), 200);
  // The order is written only as far as the caller's array reaches.
  int order[4] = {-7, -7, -7, -7};
  // Three columns are shown but there is room for two, so the call fails after filling both slots.
  // The -7 marks show which slots were not written.
  EXPECT_FALSE(tree_->GetColumnOrderArray(order, 2));
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], -7);
  EXPECT_TRUE(tree_->GetColumnOrderArray(order, 4));
  EXPECT_EQ(order[2], 3);
  EXPECT_EQ(order[3], -7);
  // A bad index raises before anything changes.
  const int bad[] = {3, 9};
  // Index 3 is valid and 9 is not. The whole array has to be checked first, or the valid entry
  // would already have altered the display order.
  EXPECT_TRUE(raises_invalid_argument([&] { tree_->SetColumnOrderArray(2, bad); }));
  EXPECT_EQ(tree_->m_arShows, (std::vector<int>{0, 2, 3}));
  // Four columns have indices 0 to 3, so 4 is the first one past the end.
  EXPECT_TRUE(raises_invalid_argument([&] { tree_->SetColumnWidth(4, 10); }));
  EXPECT_TRUE(raises_invalid_argument([&] { tree_->GetColumnText(-1); }));
  EXPECT_EQ(tree_->GetColumnWidth(3), 80);
}

TEST_F(TreeListTest, DeletedColumnsTakeTheirTextsAlong) {
  Make();
  for (const char16_t* c : {u"A", u"B", u"C"}) tree_->InsertColumn(c, TLF_DEFAULT | TLF_SORTABLE | TLF_SORT_DOWN);
  CTreeListItem* item = tree_->InsertItem(u"a");
  tree_->SetItemText(item, u"b", 1);
  tree_->SetItemText(item, u"c", 2);
  EXPECT_FALSE(tree_->DeleteColumn(3));
  // Columns after the deleted one move down by one: C and its text go from index 2 to 1, and index
  // 2 no longer has a text.
  EXPECT_TRUE(tree_->DeleteColumn(1));
  EXPECT_EQ(std::u16string(tree_->GetColumnText(1)), u"C");
  EXPECT_EQ(std::u16string(tree_->GetItemText(item, 1)), u"c");
  EXPECT_EQ(tree_->GetItemText(item, 2), nullptr);
  // Both orders hold column indices, so deletion must renumber them as well as remove one: {0, 1,
  // 2} becomes {0, 1}.
  EXPECT_EQ(tree_->m_arShows, (std::vector<int>{0, 1}));
  EXPECT_EQ(tree_->m_arSorts, (std::vector<int>{0, 1}));
}

TEST_F(TreeListTest, RowAccessorsOfAMissingRowDoNothing) {
  Make();
  tree_->InsertColumn(u"A");
  tree_->InsertItem(u"a");
  // The value 5 marks the outputs, to show that a failed GetItemImage leaves the caller's variable
  // as it was.
  int i0 = 5, i1 = 5, i2 = 5, i3 = 5;
  EXPECT_FALSE(tree_->SetItemText(1, u"x"));
  EXPECT_EQ(tree_->GetItemText(1), nullptr);
  EXPECT_FALSE(tree_->SetItemData(-1, 3));
  EXPECT_EQ(tree_->GetItemData(1), 0u);
  EXPECT_FALSE(tree_->SetItemState(1, TLIS_BOLD));
  EXPECT_EQ(tree_->GetItemState(1), 0u);
  EXPECT_FALSE(tree_->GetItemImage(1, i0, i1, i2, i3));
  EXPECT_EQ(i0, 5);
  EXPECT_TRUE(tree_->SetItemData(0, 42));
  EXPECT_EQ(tree_->GetItemData(0), 42u);
  // Giving a row its images also turns on the state bit that shows them.
  EXPECT_TRUE(tree_->SetItemImage(0, 3, 2, 1, 0));
  EXPECT_TRUE(tree_->GetItemState(0, TLIS_SHOWTREEIMAGE));
}

TEST_F(TreeListTest, NoticesCarryTheControlAndColumn) {
  Make();
  tree_->InsertColumn(u"A");
  CTreeListItem* item = tree_->InsertItem(u"a");
  log_.answers[TLN_DRAGENTER] = -1;
  // For this notice a column of -1 is sent as 0. The -1 answer stored for TLN_DRAGENTER must not
  // leak into the result, as answers belong to their own code.
  EXPECT_EQ(tree_->Notify(TLN_ITEMUPDATED, item, -1), 0);
  EXPECT_EQ(log_.notices.back().column, 0);
  EXPECT_EQ(log_.notices.back().item, item);
  // The end of a modification keeps -1, "refused and restored", apart from 0, "changed".
  tree_->Notify(TLN_ITEMFINISHED, item, -1);
  EXPECT_EQ(log_.notices.back().column, -1);
  EXPECT_EQ(tree_->Notify(TLN_ITEMFINISHED, item, 2), 0);
  EXPECT_EQ(log_.notices.back().column, 2);
  EXPECT_EQ(tree_->NotifyDrop(TLN_DRAGENTER, tree_.get(), item), -1);
  CTreeListCtrl loose;
  EXPECT_EQ(loose.Notify(TLN_ITEMFINISHED, nullptr, 0), 0);  // no parent: nobody refuses
}

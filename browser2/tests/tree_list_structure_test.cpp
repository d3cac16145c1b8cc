// The tree list's structure: insertion, deletion, expanding and the counted rows against a plain
// model tree, and the notices each change sends the parent.
#include "tree_list_fixture.h"

#include <algorithm>
#include <functional>
#include <random>

namespace {

// The plain tree the control is held to: children in order, expanded or not.
struct Node {
  CTreeListItem* item = nullptr;
  Node* parent = nullptr;
  std::vector<Node*> children;
  // `once` mirrors TLIS_EXPANDEDONCE: it is set by the first expansion and survives a collapse.
  bool expanded = false, once = false;
};

// The map owns the nodes, while `children` and `parent` are plain pointers into it. A node must
// therefore be unlinked from its parent when its map entry goes. The root is a member and has no
// map entry.
struct Model {
  Node root;
  std::map<CTreeListItem*, std::unique_ptr<Node>> nodes;

  // The root has no row of its own and stays expanded, so the top-level items are visible.
  Model() { root.expanded = root.once = true; }
  // Lists the rows in display order, each parent before its children. A collapsed item still gives
  // its own row, but the walk does not enter it.
  void Rows(Node* n, std::vector<CTreeListItem*>& out) {
    for (Node* c : n->children) {
      out.push_back(c->item);
      if (c->expanded) Rows(c, out);
    }
  }
  // Items of the subtree, the node itself included.
  int Count(Node* n) {
    int k = 1;
    for (Node* c : n->children) k += Count(c);
    return k;
  }
  // Rows the subtree takes up, the node included, so a collapsed node counts 1. Whether the node's
  // own ancestors are expanded plays no part.
  int VisibleCount(Node* n) {
    int k = 1;
    if (n->expanded)
      for (Node* c : n->children) k += VisibleCount(c);
    return k;
  }
  // Takes children from the back, each freed before its pointer is popped. Erasing the map entry
  // destroys `n`, so a caller must not use it afterwards and must remove it from its parent's list
  // itself.
  int Erase(Node* n) {  // forgets the subtree; its size
    int k = 1;
    while (!n->children.empty()) k += Erase(n->children.back()), n->children.pop_back();
    nodes.erase(n->item);
    return k;
  }
  // An item the model does not know makes at() throw, so a stale pointer ends the test instead of
  // adding an entry.
  Node* Of(CTreeListItem* item) { return item == TLI_ROOT ? &root : nodes.at(item).get(); }
};

}  // namespace

// Each step makes the same change in the control and in the model, then compares all counters,
// rows and notices. Checking after every step shows the first change that made them differ.
TEST_F(TreeListTest, CountedRowsMatchAPlainTreeThroughRandomChanges) {
  Make(300, 200);
  tree_->InsertColumn(u"Name", TLF_DEFAULT, 200);
  Model model;
  std::mt19937 rng(93);
  // Draws from 0 to n - 1, so `n` must be at least 1.
  auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
  // The map is ordered by item address, so the same drawn number can name another item in another
  // run, in spite of the fixed seed. The model must not be empty here.
  auto any_item = [&]() -> CTreeListItem* {
    auto it = model.nodes.begin();
    std::advance(it, pick(int(model.nodes.size())));
    return it->first;
  };
  int deletions = 0, nextId = 0;
  for (int step = 0; step < 10000; ++step) {
    const int roll = pick(100);
    const bool big = model.nodes.size() > 300;
    // An empty model forces an insertion, as the other branches need an item. Above 300 items,
    // rolls below 45 fall through to the deletion branch, so 60 rolls in 100 delete and the tree
    // shrinks again.
    if (model.nodes.empty() || (roll < 45 && !big)) {
      // Insertion under the root or an item, at one of the four handles or after a sibling.
      CTreeListItem* parent = model.nodes.empty() || pick(4) == 0 ? TLI_ROOT : any_item();
      Node* p = model.Of(parent);
      CTreeListItem* after;
      // `after` is what the control is told; `at` is the index among the parent's children where
      // the model expects the new item.
      size_t at;
      // TLI_SORT is modelled like TLI_LAST: the new item is expected at the end, whatever its
      // text.
      const int how = pick(5);
      if (how == 0) after = TLI_FIRST, at = 0;
      else if (how == 1) after = TLI_LAST, at = p->children.size();
      else if (how == 2) after = TLI_SORT, at = p->children.size();
      else if (how == 3 && !p->children.empty()) {
        const size_t s = size_t(pick(int(p->children.size())));
        after = p->children[s]->item, at = s + 1;
      } else {
        // After an item that is not a child: first.
        after = model.nodes.empty() ? TLI_FIRST : any_item();
        // The random item may turn out to be a child of this parent after all; the loop then
        // corrects the index to the place behind it.
        at = 0;
        for (size_t s = 0; s < p->children.size(); ++s)
          if (p->children[s]->item == after) at = s + 1;
      }
      // The letters repeat after 26 insertions, so texts are not unique and items are matched by
      // pointer.
      const std::u16string text = u"i" + std::u16string(1, char16_t(u'a' + nextId++ % 26));
      CTreeListItem* item = tree_->InsertItem(text.c_str(), parent, after);
      ASSERT_TRUE(item);
      auto node = std::make_unique<Node>();
      node->item = item;
      node->parent = p;
      // The raw pointer is taken before ownership moves to the map. Moving the unique_ptr does not
      // move the node, so the pointer stays valid.
      p->children.insert(p->children.begin() + std::ptrdiff_t(at), node.get());
      model.nodes[item] = std::move(node);
    } else if (roll < 60) {
      // Deletion of a subtree, the drop target and the hover item often inside it.
      CTreeListItem* item = any_item();
      Node* n = model.Of(item);
      // Prefers the first child as the drop target, so that the deletion has to clear a mark below
      // the item it was given, not just one on the item itself.
      if (pick(2)) tree_->SetTargetItem(n->children.empty() ? item : n->children.front()->item);
      if (pick(2)) tree_->SetHoverItem(item);
      const int before = log_.Count(TVN_SELCHANGING);
      auto& siblings = n->parent->children;
      // Unlinks the node while it still exists; Erase frees it on the next line. `siblings`
      // belongs to the parent, which stays.
      siblings.erase(std::find(siblings.begin(), siblings.end(), n));
      const int gone = model.Erase(n);
      deletions += gone;
      ASSERT_TRUE(tree_->DeleteItem(item));
      // One TVN_SELCHANGING goes out for each deleted item: an item with three descendants gives
      // 4.
      ASSERT_EQ(log_.Count(TVN_SELCHANGING) - before, gone);
      // Looks the pointer up by its value without reading through it, so a mark left on a deleted
      // item is detected without touching freed memory.
      auto live = [&](CTreeListItem* i) { return i == nullptr || model.nodes.count(i) == 1; };
      ASSERT_TRUE(live(tree_->GetTargetItem()));
      ASSERT_TRUE(live(tree_->GetHoverItem()));
    } else {
      CTreeListItem* item = any_item();
      Node* n = model.Of(item);
      // Rolls 60 to 79 expand, 80 to 91 collapse, 92 to 95 toggle and 96 to 99 collapse with
      // reset.
      const int code = roll < 80 ? TLE_EXPAND : roll < 92 ? TLE_COLLAPSE : roll < 96 ? TLE_TOGGLE : TLE_COLLAPSERESET;
      // An item that has been expanded once and has no children now ignores each of the codes. A
      // childless item that was never expanded does still take its first expansion.
      const bool settled = n->once && n->children.empty();
      const int before = log_.Count(TVN_SELCHANGING);
      int gone = 0;
      if (!settled) {
        const bool expand = code == TLE_EXPAND || (code == TLE_TOGGLE && !n->expanded);
        if (expand) {
          n->expanded = n->once = true;
        } else if (n->expanded) {
          // A reset deletes children only when it really collapses the item; on one that is
          // already collapsed it keeps them and sends nothing.
          n->expanded = false;
          if (code == TLE_COLLAPSERESET)
            while (!n->children.empty()) gone += model.Erase(n->children.back()), n->children.pop_back();
        }
      }
      deletions += gone;
      // Expand succeeds even where the model expects no change.
      ASSERT_TRUE(tree_->Expand(item, code));
      ASSERT_EQ(log_.Count(TVN_SELCHANGING) - before, gone);
    }
    // Every counter equals a recount; rows and items map onto each other both ways.
    for (auto& [item, node] : model.nodes) {
      // Both counters include the item itself, so a leaf has 1 in each.
      ASSERT_EQ(item->m_nChild, model.Count(node.get())) << step;
      ASSERT_EQ(item->m_nVisibleChild, model.VisibleCount(node.get())) << step;
      ASSERT_EQ(item->GetState(TLIS_EXPANDED) != 0, node->expanded) << step;
    }
    std::vector<CTreeListItem*> rows;
    model.Rows(&model.root, rows);
    ASSERT_EQ(tree_->GetCount(), int(model.nodes.size())) << step;
    ASSERT_EQ(tree_->GetVisibleCount(), int(rows.size())) << step;
    // The two overloads must be inverse to each other: row to item, then the same item back to its
    // row.
    for (int r = 0; r < int(rows.size()); ++r) {
      ASSERT_EQ(tree_->GetTreeListItem(r), rows[size_t(r)]) << step << " row " << r;
      ASSERT_EQ(tree_->GetTreeListItem(rows[size_t(r)]), r) << step << " row " << r;
    }
    ASSERT_EQ(tree_->GetTreeListItem(int(rows.size())), nullptr);
    if (step % 1000 == 0) tree_->UpdateWindow();  // painting with the marks wherever they are
  }
  // The total catches a notice sent outside the deletions and resets, for example by an insertion,
  // which the differences taken in the other branches would miss.
  EXPECT_EQ(log_.Count(TVN_SELCHANGING), deletions);
  // Makes sure the random run deleted enough for the comparison to mean something.
  EXPECT_GT(deletions, 1000);
}

TEST_F(TreeListTest, ANewControlIsEmpty) {
  Make();
  EXPECT_EQ(tree_->GetCount(), 0);
  EXPECT_EQ(tree_->GetVisibleCount(), 0);
  EXPECT_EQ(tree_->GetRootItem(), nullptr);
  EXPECT_EQ(tree_->GetTreeListItem(0), nullptr);
  EXPECT_EQ(tree_->GetSelectionMark(), -1);
  // The cast picks the overload that turns an item into a row; no item gives -1.
  EXPECT_EQ(tree_->GetTreeListItem(static_cast<CTreeListItem*>(nullptr)), -1);
}

TEST_F(TreeListTest, InsertionPositions) {
  Make();
  tree_->InsertColumn(u"Name");
  CTreeListItem* a = tree_->InsertItem(u"A", TLI_ROOT, TLI_LAST);
  tree_->InsertItem(u"B", TLI_ROOT, TLI_LAST);
  tree_->InsertItem(u"C", TLI_ROOT, TLI_LAST);
  tree_->InsertItem(u"D", TLI_ROOT, TLI_SORT);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"A", u"B", u"C", u"D"}));
  // After an item of another parent: first.
  CTreeListItem* child = tree_->InsertItem(u"a1", a, TLI_LAST);
  tree_->InsertItem(u"E", TLI_ROOT, child);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"E", u"A", u"B", u"C", u"D"}));
  // Top-level items are on level 1, so a child of A is on level 2.
  EXPECT_EQ(child->m_nLevel, 2);
  EXPECT_EQ(tree_->GetParentItem(child), a);
  // A top-level item reports no parent, not the TLI_ROOT handle it was inserted under.
  EXPECT_EQ(tree_->GetParentItem(a), nullptr);
}

TEST_F(TreeListTest, ListInsertionByRow) {
  Make();
  tree_->InsertColumn(u"Name");
  EXPECT_EQ(tree_->InsertItem(0, u"0"), 0);
  // Row 99 does not exist, so each of these goes to the end.
  for (const char16_t* t : {u"1", u"2", u"3"}) tree_->InsertItem(99, t);
  // The new item goes behind the given row, so row 2 yields row 3. Row 0 is the exception, as the
  // next insertion shows: it goes in front.
  EXPECT_EQ(tree_->InsertItem(2, u"new"), 3);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"0", u"1", u"2", u"new", u"3"}));
  EXPECT_EQ(tree_->InsertItem(0, u"top"), 0);
  EXPECT_EQ(tree_->InsertItem(-1, u"neg"), 0);  // no item at the row: before the first
  EXPECT_EQ(Rows().front(), u"neg");
}

TEST_F(TreeListTest, InsertionUnderACollapsedItemCountsItemsNotRows) {
  Make();
  tree_->InsertColumn(u"Name");
  CTreeListItem* top = tree_->InsertItem(u"top");
  // Expanding before there are children works the first time, and makes `mid` visible as soon as
  // it is inserted.
  tree_->Expand(top, TLE_EXPAND);
  CTreeListItem* mid = tree_->InsertItem(u"mid", top);
  CTreeListItem* leaf = tree_->InsertItem(u"leaf", mid);
  // All three items count, but `mid` is still collapsed, so the rows under `top` are its own and
  // that of `mid`.
  EXPECT_EQ(top->m_nChild, 3);
  EXPECT_EQ(top->m_nVisibleChild, 2);
  EXPECT_EQ(tree_->GetVisibleCount(), 2);
  tree_->Expand(mid, TLE_EXPAND);
  EXPECT_EQ(mid->m_nVisibleChild, 2);
  EXPECT_EQ(top->m_nVisibleChild, 3);
  EXPECT_EQ(tree_->GetTreeListItem(leaf), 2);
  // Expanding under a collapsed parent stops at the parent.
  tree_->Expand(top, TLE_COLLAPSE);
  tree_->Expand(mid, TLE_COLLAPSE);
  // `mid` goes from 1 back to 2 rows, while the collapsed `top` must stay at 1. Passing the change
  // further up would count rows that are not shown.
  tree_->Expand(mid, TLE_EXPAND);
  EXPECT_EQ(mid->m_nVisibleChild, 2);
  EXPECT_EQ(top->m_nVisibleChild, 1);
  EXPECT_EQ(tree_->GetVisibleCount(), 1);
}

TEST_F(TreeListTest, ExpandingAsksTheParentFirst) {
  Make();
  tree_->InsertColumn(u"Name");
  CTreeListItem* top = tree_->InsertItem(u"top");
  tree_->InsertItem(u"child", top);
  // The parent's -1 stops the expansion: the question is sent, but neither the state nor the
  // second notice follows.
  log_.answers[TVN_ITEMEXPANDING] = -1;
  EXPECT_FALSE(tree_->Expand(top, TLE_TOGGLE));
  EXPECT_EQ(log_.Count(TVN_ITEMEXPANDING), 1);
  EXPECT_EQ(log_.Count(TVN_ITEMEXPANDED), 0);
  EXPECT_FALSE(top->GetState(TLIS_EXPANDED));
  log_.answers.clear();
  EXPECT_TRUE(tree_->Expand(top, TLE_TOGGLE));
  EXPECT_EQ(log_.Count(TVN_ITEMEXPANDED), 1);
  EXPECT_EQ(tree_->GetVisibleCount(), 2);
  EXPECT_TRUE(tree_->Expand(top, TLE_EXPAND));  // already expanded: nothing sent
  EXPECT_EQ(log_.Count(TVN_ITEMEXPANDING), 2);
  // An unknown code and a null item are both refused.
  EXPECT_FALSE(tree_->Expand(top, 7));
  EXPECT_FALSE(tree_->Expand(nullptr, TLE_EXPAND));
}

TEST_F(TreeListTest, CollapseResetDeletesTheChildren) {
  Make();
  tree_->InsertColumn(u"Name");
  CTreeListItem* top = tree_->InsertItem(u"top");
  tree_->Expand(top, TLE_EXPAND);
  CTreeListItem* item = tree_->InsertItem(u"item", top);
  for (const char16_t* t : {u"x", u"y", u"z"}) tree_->InsertItem(t, item);
  tree_->Expand(item, TLE_EXPAND);
  // The item itself, `item` and its three children make 5; the reset takes 3 away and leaves 2.
  EXPECT_EQ(top->m_nVisibleChild, 5);
  const int rows = tree_->GetVisibleCount();
  log_.notices.clear();
  EXPECT_TRUE(tree_->Expand(item, TLE_COLLAPSERESET));
  EXPECT_EQ(log_.Count(TVN_SELCHANGING), 3);
  EXPECT_EQ(tree_->GetVisibleCount(), rows - 3);
  EXPECT_EQ(top->m_nVisibleChild, 2);
  EXPECT_EQ(top->m_nChild, 2);
  // The reset clears the expanded bit but keeps the expanded-once bit. With no children left, that
  // makes the next expansion report success while sending nothing and changing nothing.
  EXPECT_EQ(item->GetState(TLIS_EXPANDED | TLIS_EXPANDEDONCE), DWORD(TLIS_EXPANDEDONCE));
  log_.notices.clear();
  EXPECT_TRUE(tree_->Expand(item, TLE_EXPAND));
  EXPECT_TRUE(log_.notices.empty());
  EXPECT_FALSE(item->GetState(TLIS_EXPANDED));
}

TEST_F(TreeListTest, DeletionForgetsEveryMarkOfTheSubtree) {
  Make();
  tree_->SetStyle(TLC_TREELIST | TLC_MULTIPLESELECT);
  tree_->InsertColumn(u"Name");
  CTreeListItem* keep = tree_->InsertItem(u"keep");
  CTreeListItem* top = tree_->InsertItem(u"top");
  tree_->Expand(top, TLE_EXPAND);
  CTreeListItem* child = tree_->InsertItem(u"child", top);
  // Both items are selected so that the deletion has to take one out of the list and leave the
  // other.
  tree_->SelectItem(keep, 0, FALSE);
  tree_->SelectItem(child, 0, FALSE);
  tree_->SetTargetItem(child);
  tree_->SetHoverItem(child);
  // Gives the column an edit mode, so that BeginModify can start on the child.
  tree_->SetColumnModify(0, TLM_EDIT);
  ASSERT_TRUE(tree_->BeginModify(child, 0));
  log_.notices.clear();
  EXPECT_TRUE(tree_->DeleteItem(top));
  // The modification of a row inside is cancelled first; then the children go before their
  // parent, each with its notice.
  ASSERT_EQ(log_.notices.size(), 4u);
  EXPECT_EQ(log_.notices[0].code, TVN_ENDLABELEDIT);
  EXPECT_EQ(log_.notices[1].code, TLN_ITEMFINISHED);
  EXPECT_EQ(log_.notices[2].item, child);
  EXPECT_EQ(log_.notices[3].item, top);
  EXPECT_EQ(log_.notices[3].code, TVN_SELCHANGING);
  EXPECT_EQ(tree_->GetSelectedCount(), 1);
  EXPECT_EQ(tree_->GetSelectedItem(), keep);
  // The focus was on the deleted child and is cleared; it does not pass to the item that is still
  // selected.
  EXPECT_EQ(tree_->GetFocusItem(), nullptr);
  EXPECT_EQ(tree_->GetTargetItem(), nullptr);
  EXPECT_EQ(tree_->GetHoverItem(), nullptr);
  EXPECT_EQ(tree_->m_nHoverItem, -1);
  EXPECT_EQ(tree_->m_pModifyItem, nullptr);
  EXPECT_EQ(tree_->m_pUpdateItem, nullptr);
  EXPECT_EQ(tree_->GetState(TLS_MODIFY), 0u);
  // One row is left, so row 5 does not exist and nothing is deleted.
  EXPECT_FALSE(tree_->DeleteItem(5));
  EXPECT_TRUE(tree_->DeleteAllItems());
  EXPECT_EQ(tree_->GetCount(), 0);
}

TEST_F(TreeListTest, NavigationCodes) {
  Make();
  tree_->SetStyle(TLC_TREELIST);
  tree_->InsertColumn(u"Name");
  CTreeListItem* a = tree_->InsertItem(u"A");
  CTreeListItem* b = tree_->InsertItem(u"B");
  CTreeListItem* a1 = tree_->InsertItem(u"a1", a);
  CTreeListItem* a2 = tree_->InsertItem(u"a2", a);
  CTreeListItem* a21 = tree_->InsertItem(u"a21", a2);
  // With both expanded the rows are A, a1, a2, a21, B, which the visible codes follow; the sibling
  // codes stay on one level.
  tree_->Expand(a, TLE_EXPAND);
  tree_->Expand(a2, TLE_EXPAND);
  EXPECT_EQ(tree_->GetNextItem(nullptr, TLGN_ROOT), a);
  EXPECT_EQ(tree_->GetNextItem(nullptr, TLGN_FIRSTVISIBLE), a);
  EXPECT_EQ(tree_->GetNextItem(a, TLGN_NEXT), b);
  EXPECT_EQ(tree_->GetNextItem(b, TLGN_PREVIOUS), a);
  EXPECT_EQ(tree_->GetNextItem(a21, TLGN_PARENT), a2);
  EXPECT_EQ(tree_->GetNextItem(a, TLGN_PARENT), nullptr);
  EXPECT_EQ(tree_->GetNextItem(a, TLGN_CHILD), a1);
  // The last row of A's subtree leads out to B two levels up, and going back from B leads to the
  // deepest visible row, not to its sibling A.
  EXPECT_EQ(tree_->GetNextItem(a21, TLGN_NEXTVISIBLE), b);
  EXPECT_EQ(tree_->GetNextItem(b, TLGN_PREVIOUSVISIBLE), a21);
  EXPECT_EQ(tree_->GetNextItem(a1, TLGN_PREVIOUSVISIBLE), a);
  EXPECT_EQ(tree_->GetNextItem(a, TLGN_PREVIOUSVISIBLE), nullptr);
  EXPECT_EQ(tree_->GetNextItem(a, TLGN_DROPHILITE), nullptr);
  EXPECT_EQ(tree_->GetNextItem(a, TLGN_CARET), nullptr);
  tree_->Select(a1);
  EXPECT_EQ(tree_->GetNextItem(nullptr, TLGN_CARET), a1);
  EXPECT_EQ(tree_->GetNextItem(a, 99), nullptr);
  EXPECT_EQ(tree_->GetLastVisibleItem(a), a21);
  // FALSE skips the item's own subtree, so the answer is B and not a1.
  EXPECT_EQ(tree_->GetNextShowItem(a, FALSE), b);
  EXPECT_EQ(tree_->GetVisibleCount(a), 4);
  EXPECT_TRUE(tree_->ItemHasChildren(a2));
  EXPECT_FALSE(tree_->ItemHasChildren(b));
}

TEST_F(TreeListTest, CreationMakesTheChildrenResourcesAndBorder) {
  Make(252, 200);
  // Without WS_BORDER the control draws its own 1-pixel border around the client area.
  EXPECT_FALSE(tree_->GetExStyle() & WS_EX_CLIENTEDGE);
  CRect client;
  tree_->GetClientRect(&client);
  // One pixel on each side: 252 - 2 = 250 wide and 200 - 2 = 198 high.
  EXPECT_EQ(client.Width(), 250);
  EXPECT_EQ(client.Height(), 198);
  // The header and the three hidden in-place controls, in this order, with the control's font.
  std::vector<std::u16string> classes;
  // GetWindow walks the children in z-order from the top, so the comparison fixes their stacking
  // as well as their presence.
  for (HWND c = ::GetWindow(tree_->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    char16_t name[64] = {};
    GetClassNameW(c, name, 64);
    classes.emplace_back(name);
  }
  EXPECT_EQ(classes, (std::vector<std::u16string>{u"Velmar.TreeListHeaderCtrl", u"Static", u"Edit", u"ComboBox"}));
  char16_t text[8] = {};
  tree_->m_wndStatic.GetWindowText(text, 8);
  EXPECT_EQ(std::u16string(text), u"123");
  EXPECT_FALSE(tree_->m_wndStatic.IsWindowVisible());
  // Compares handles, so the in-place controls must use the very font object of the tree list, not
  // an equal one.
  const auto font = reinterpret_cast<LRESULT>(tree_->GetFont()->GetSafeHandle());
  for (CWnd* control : {static_cast<CWnd*>(&tree_->m_wndStatic), static_cast<CWnd*>(&tree_->m_wndEdit),
                        static_cast<CWnd*>(&tree_->m_wndCombo)})
    EXPECT_EQ(control->SendMessage(WM_GETFONT), font);
  LOGFONTW lf{};
  ASSERT_TRUE(tree_->GetFont()->GetLogFont(&lf));
  EXPECT_EQ(lf.lfHeight, -11);  // a copy of the parent's font
  EXPECT_TRUE(::IsWindow(tree_->m_wndTip.m_hWnd));
  EXPECT_FALSE(tree_->m_wndTip.IsWindowVisible());
  // Its cursors, and the pictures of its boxes and items.
  for (HCURSOR cursor : {tree_->m_hButton, tree_->m_hCheck, tree_->m_hLock, tree_->m_hDrop, tree_->m_hStop})
    EXPECT_TRUE(cursor != nullptr);
  EXPECT_EQ(tree_->m_imgCheck.GetImageCount(), 3);
  EXPECT_EQ(tree_->m_imgLock.GetImageCount(), 3);
  EXPECT_EQ(tree_->m_imgTree.GetImageCount(), 4);
  EXPECT_EQ(tree_->GetImageList(), &tree_->m_imgTree);

  // WS_BORDER asks for the sunken client edge instead.
  CTreeListCtrl bordered;
  ASSERT_TRUE(bordered.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 100, 100), CWnd::FromHandle(parent_), 1001));
  EXPECT_TRUE(bordered.GetExStyle() & WS_EX_CLIENTEDGE);
  // The qualified call reads the window style; the control's own GetStyle returns its TLC_ flags.
  EXPECT_FALSE(bordered.CWnd::GetStyle() & WS_BORDER);
  bordered.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 100 - 2 * GetSystemMetrics(SM_CXEDGE));

  // A control placed on a dialog is made by the dialog and gets its children when it is subclassed.
  HWND placed = CreateWindowExW(0, u"Velmar.TreeListCtrl", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent_,
                                reinterpret_cast<HMENU>(1002), nullptr, nullptr);
  // This window is made by its class name with no C++ object behind it; SubclassWindow attaches
  // one, and the child windows and default item height must then be set up on that path too.
  ASSERT_TRUE(placed);
  CTreeListCtrl subclassed;
  ASSERT_TRUE(subclassed.SubclassWindow(placed));
  EXPECT_FALSE(subclassed.GetState(TLS_CREATE));
  EXPECT_TRUE(::IsWindow(subclassed.m_wndHeader.m_hWnd));
  EXPECT_EQ(subclassed.GetItemHeight(), 16);
}

// The tree view's children sorted by the owner's comparison, and the owner told of every item that
// goes, also when the window does.
#include "win32/tree_sort.h"
#include "win32/user.h"
#include "ov_test_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds the lParam of each deleted item in the order the notices arrived. The window procedure
// only appends, so the test clears the list before each deletion it checks.
std::vector<LPARAM> g_deleted;

// Every notification structure begins with an NMHDR, so the code can be read before the cast to
// the tree's own, larger structure. A deletion describes the item in itemOld, and its lParam is
// what identifies it here.
LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TVN_DELETEITEMW)
    g_deleted.push_back(reinterpret_cast<NMTREEVIEWW*>(lp)->itemOld.lParam);
  return DefWindowProcW(h, m, wp, lp);
}

HTREEITEM add(HWND tree, HTREEITEM parent, LPARAM param) {
  TVINSERTSTRUCTW in{};
  in.hParent = parent;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_PARAM | TVIF_TEXT;
  in.item.lParam = param;
  in.item.pszText = const_cast<LPWSTR>(u"x");
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
}

// Steps from the first child through its next siblings, so only direct children are listed, in
// display order. With TVI_ROOT that gives the top-level items without what lies below them.
std::vector<LPARAM> params_below(HWND tree, HTREEITEM parent) {
  std::vector<LPARAM> out;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
  for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    TVITEMW q{};
    q.mask = TVIF_HANDLE | TVIF_PARAM;
    q.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&q));
    out.push_back(q.lParam);
  }
  return out;
}

// By the tens digit only, so that equal keys show the sort keeps their order.
int by_tens(LPARAM a, LPARAM b, LPARAM direction) { return int(direction) * (int(a / 10) - int(b / 10)); }

}  // namespace

TEST(TreeSort, ChildrenSortByTheOwnersComparisonAndDeletionsAreTold) {
  HWND owner = ov_test_owner_window(u"OvTreeSortOwner", owner_proc, WS_POPUP | WS_VISIBLE, 200, 200);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, owner, nullptr, nullptr, nullptr);
  HTREEITEM top = add(tree, TVI_ROOT, 1);
  // The tens digits are 3, 1, 2, 1, 3. Of the equal pair 12 and 11 the larger comes first, so a
  // sort by the whole number would give a different result.
  for (LPARAM p : {31, 12, 22, 11, 35}) add(tree, top, p);
  HTREEITEM other = add(tree, TVI_ROOT, 2);
  add(tree, other, 7);

  // The third field reaches by_tens as its direction: for 12 and 22 it returns 1 * (1 - 2) = -1,
  // which puts 12 first.
  TVSORTCB up{top, by_tens, 1};
  EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&up)));
  EXPECT_EQ(params_below(tree, top), (std::vector<LPARAM>{12, 11, 22, 31, 35}));
  // Not a plain reversal of the previous order: 31 stays before 35 and 12 before 11, because their
  // comparison is still 0.
  TVSORTCB down{top, by_tens, -1};
  SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&down));
  EXPECT_EQ(params_below(tree, top), (std::vector<LPARAM>{31, 35, 22, 12, 11}));
  TVSORTCB roots{TVI_ROOT, by_tens, -1};
  SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&roots));
  EXPECT_EQ(params_below(tree, TVI_ROOT), (std::vector<LPARAM>{1, 2}));  // equal keys keep their order
  TVSORTCB none{top, nullptr, 0};
  EXPECT_FALSE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&none)));

  g_deleted.clear();
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(top));
  EXPECT_EQ(g_deleted, (std::vector<LPARAM>{31, 35, 22, 12, 11, 1}));  // children first
  g_deleted.clear();
  // Only the second root and its child are left by now. The owner must outlive the tree here,
  // since it is the one that receives the notices.
  DestroyWindow(tree);
  EXPECT_EQ(g_deleted, (std::vector<LPARAM>{7, 2}));
  DestroyWindow(owner);
}

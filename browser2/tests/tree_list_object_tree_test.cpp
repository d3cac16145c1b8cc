// The managers' tree: its depth-first walk and the notifications it answers itself.
#include "tree_list_person.h"

#include <browser2/ObjectTreeList.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A parent of the class library that records what reaches its own handling, after reflection.
class RecordingParent : public CWnd {
 public:
  std::vector<UINT> heard;
  LRESULT answer = -1;  // a parent that would refuse

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (CWnd::OnNotify(wParam, lParam, result)) return TRUE;
    heard.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
    *result = answer;
    return TRUE;
  }
};

struct Walk {
  std::vector<std::u16string> seen;
  std::u16string stopAt;
};

BOOL record(CTreeListItem* item, void* data) {
  auto* walk = static_cast<Walk*>(data);
  walk->seen.emplace_back(item->GetText(0));
  return walk->seen.back() != walk->stopAt;
}

}  // namespace

class ObjectTreeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ObjectTreeTestParent";
    RegisterClassW(&wc);
    ASSERT_TRUE(parent_.CreateEx(0, u"ObjectTreeTestParent", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300),
                                 nullptr, 0));
    ASSERT_TRUE(tree_.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 260, 210), &parent_, 1000));
    tree_.SetStyle(TLC_TREELIST | TLC_DROP);
    tree_.InsertColumn(u"Name", TLF_DEFAULT, 200);
    title_ = tree_.InsertItem(u"Lights");
    for (std::u16string zone : {u"Zone 1", u"Zone 2"}) {
      CTreeListItem* z = tree_.InsertItem(zone.c_str(), title_);
      for (std::u16string object : {u" a", u" b", u" c"}) tree_.InsertItem((zone + object).c_str(), z);
    }
  }
  void TearDown() override {
    tree_.DestroyWindow();
    parent_.DestroyWindow();
  }
  RecordingParent parent_;
  CObjectTreeList tree_;
  CTreeListItem* title_ = nullptr;
};

// Collapsed items are walked like expanded ones: the title, each zone, then its objects.
TEST_F(ObjectTreeListTest, ScanTreeWalksDepthFirstAndStopsWhenAsked) {
  Walk all;
  tree_.ScanTree(record, &all);
  EXPECT_EQ(all.seen, (std::vector<std::u16string>{u"Lights", u"Zone 1", u"Zone 1 a", u"Zone 1 b", u"Zone 1 c",
                                                    u"Zone 2", u"Zone 2 a", u"Zone 2 b", u"Zone 2 c"}));
  Walk stopped;
  stopped.stopAt = u"Zone 2";
  tree_.ScanTree(record, &stopped);
  EXPECT_EQ(stopped.seen.size(), 6u);
  tree_.DeleteAllItems();
  Walk none;
  tree_.ScanTree(record, &none);
  EXPECT_TRUE(none.seen.empty());
}

// Expanding is always allowed, whatever the parent would say, and a drag leaving the tree takes
// the drop-target mark with it; none of these reach the parent.
TEST_F(ObjectTreeListTest, AnswersItsOwnNotifications) {
  EXPECT_EQ(tree_.Notify(TVN_ITEMEXPANDING, title_, 0), 0);
  EXPECT_EQ(tree_.Notify(TVN_ITEMEXPANDED, title_, 0), 0);
  EXPECT_EQ(tree_.Notify(TLN_ITEMUPDATING, title_, 0), 0);
  EXPECT_EQ(tree_.Notify(TLN_ITEMUPDATED, title_, 0), 0);
  tree_.SetTargetItem(title_);
  tree_.NotifyDrop(TLN_DRAGLEAVE, &tree_, nullptr);
  EXPECT_EQ(tree_.GetTargetItem(), nullptr);
  EXPECT_TRUE(parent_.heard.empty());
  EXPECT_EQ(tree_.Notify(TLN_ITEMFINISHED, title_, 0), -1);  // others go on to the parent
  EXPECT_EQ(parent_.heard, (std::vector<UINT>{UINT(TLN_ITEMFINISHED)}));

  // A drag from another list that enters and leaves the tree leaves no row marked.
  CTreeListCtrl source;
  ASSERT_TRUE(source.Create(WS_CHILD | WS_VISIBLE, CRect(270, 10, 390, 210), &parent_, 1001));
  CRect row;
  tree_.GetItemRect(title_, &row);
  CPoint p(row.left + 20, (row.top + row.bottom) / 2);
  tree_.ClientToScreen(&p);
  parent_.answer = 0;
  ASSERT_TRUE(tree_.DragEnter(&source));
  EXPECT_EQ(tree_.DragOver(&source, p.x, p.y, nullptr), 2);
  EXPECT_EQ(tree_.GetTargetItem(), title_);
  tree_.DragLeave(&source);
  EXPECT_EQ(tree_.GetTargetItem(), nullptr);
  EXPECT_EQ(tree_.GetHoverItem(), nullptr);
  source.DestroyWindow();
}

// The toolbox's tree-view and list-view calls and the text order wrapper.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ov3/dialogs.h"
#include "ov3/sys_calls.h"
#include "ov_test_window.h"

namespace {

// Drives the toolbox's tree-view and list-view wrappers on real controls and checks the outcome
// with both the wrappers and raw window messages. Each fixture test gets a fresh owner window, and
// make() creates the control as its child. The owner's procedure takes part in the tree test: an
// item inserted without text of its own makes the tree ask its parent, which answers "asked". The
// string comparison test needs no window and stands apart from the fixture.
LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TVN_GETDISPINFOW) {
    auto* di = reinterpret_cast<NMTVDISPINFOW*>(lp);
    lstrcpynW(di->item.pszText, u"asked", di->item.cchTextMax);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

struct DialogLists : ::testing::Test {
  HWND owner = nullptr;
  void SetUp() override {
    owner = ov_test_owner_window(u"OvListsOwner", owner_proc, WS_OVERLAPPEDWINDOW, 400, 300);
    // A fatal failure here keeps the test body from running without an owner.
    ASSERT_NE(owner, nullptr);
  }
  // Destroying the owner also destroys its children, so the tests never destroy the controls they
  // make.
  void TearDown() override { DestroyWindow(owner); }
  // The child has no WS_VISIBLE, since the controls answer messages while hidden.
  HWND make(LPCWSTR cls, DWORD style) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | style, 0, 0, 300, 200, owner, nullptr, nullptr, nullptr);
  }
};

TEST_F(DialogLists, TreeItemsKeepTextDataStateAndHighlight) {
  HWND tree = make(WC_TREEVIEWW, 0);
  HTREEITEM top = ov_insert_tree_item(tree, u"Woods", TVI_ROOT, 1, TVIS_EXPANDED, 0);
  // The last argument asks for sorting. "oak" goes in first, so finding Ash as the first child
  // shows that the order comes from the text and not from the insertion.
  ov_insert_tree_item(tree, u"oak", top, 3, 0, 1);
  HTREEITEM ash = ov_insert_tree_item(tree, u"Ash", top, 2, 0, 1);
  // LPSTR_TEXTCALLBACKW makes the tree keep no text for this item and send TVN_GETDISPINFOW
  // whenever the text is wanted.
  HTREEITEM asked = ov_insert_tree_item_w_image(tree, LPSTR_TEXTCALLBACKW, TVI_ROOT, 4, 0, 0, 7);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(top))),
            ash);  // sorted in before "oak"

  WCHAR text[8];
  LPARAM data = 0;
  // The size is in bytes, not characters: 16 for these 8 characters.
  EXPECT_EQ(ov_get_tree_text_and_data(tree, ash, text, int(sizeof text), &data), 1);
  EXPECT_EQ(std::u16string(text), u"Ash");
  EXPECT_EQ(data, 2);
  // Room for 4 characters leaves 3 after the terminator, so "asked" comes back as "ask".
  ov_get_tree_text_and_data(tree, asked, text, 4 * int(sizeof(WCHAR)), nullptr);  // cut to the bytes given
  EXPECT_EQ(std::u16string(text), u"ask");
  EXPECT_EQ(ov_get_tree_data(tree, asked, &data), 1);
  EXPECT_EQ(data, 4);
  // A null data pointer is accepted and the call still reports success.
  EXPECT_EQ(ov_get_tree_data(tree, asked, nullptr), 1);

  TVITEMW it{};
  it.mask = TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.stateMask = 0xFF;
  it.hItem = asked;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  // The one image number given, 7, serves both the normal and the selected picture.
  EXPECT_EQ(it.iImage, 7);
  EXPECT_EQ(it.iSelectedImage, 7);

  struct Mode {
    int mode;
    UINT state;
  };
  // The order matters, as each step starts from the state the last one left. Mode 1 sets the drop
  // highlight, 0 clears it, 2 selects and focuses, and the second 1 must add the highlight without
  // losing the selection.
  const Mode modes[] = {{1, TVIS_DROPHILITED}, {0, 0}, {2, TVIS_SELECTED | TVIS_FOCUSED}, {1, TVIS_SELECTED | TVIS_FOCUSED | TVIS_DROPHILITED}};
  for (const Mode& m : modes) {
    EXPECT_TRUE(ov_hilite_tree_item(tree, ash, m.mode));
    it.hItem = ash;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(it.state, m.state) << "mode " << m.mode;
  }
  it.hItem = top;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.state, UINT(TVIS_EXPANDED));  // the state given is its own mask
}

TEST_F(DialogLists, ListSelectionSeekAndData) {
  // Report view is the one that shows columns, which the first wrapper call inserts.
  HWND list = make(WC_LISTVIEWW, LVS_REPORT);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 80;
  col.pszText = const_cast<LPWSTR>(u"Name");
  EXPECT_EQ(ov_insert_listview_column(list, 0, &col), 0);
  const char16_t* names[] = {u"Glass", u"Steel", u"Timber", u"Stone"};
  for (int i = 0; i < 4; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(names[i]);
    item.lParam = 100 + i;
    EXPECT_EQ(ov_insert_listview_item(list, &item), i);
  }
  LVITEMW set{};
  // Only the text is in the mask, so row 3 turns from Stone to Slate and keeps its data value 103.
  set.mask = LVIF_TEXT;
  set.iItem = 3;
  set.pszText = const_cast<LPWSTR>(u"Slate");
  EXPECT_TRUE(ov_set_listview_item(list, &set));
  EXPECT_EQ(ov_listview_get_item_data(list, 2), 102);

  LVITEMW all{};
  all.state = all.stateMask = LVIS_SELECTED;
  // Index -1 applies the state to every row, so all four are selected before the limited reads
  // below.
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&all));
  int got[4] = {-1, -1, -1, -1};
  // Four rows are selected but there is room for two; the untouched -1 in got[2] shows that
  // nothing is written past the limit.
  EXPECT_EQ(ov_get_listview_selected_items(list, 2, got), 2);  // no more than the room given
  EXPECT_EQ(got[2], -1);
  EXPECT_EQ(ov_get_listview_selected_items(list, 0, got), 0);

  struct Seek {
    const char16_t* text;
    int index;
  };
  // The match ignores case but needs the whole text: "timber" finds row 2, while "Tim" finds
  // nothing. "Stone" fails because row 3 was renamed above.
  const Seek seeks[] = {{u"timber", 2}, {u"Slate", 3}, {u"Stone", -1}, {u"Tim", -1}};
  for (const Seek& s : seeks) {
    EXPECT_EQ(ov_listview_seek(list, s.text), s.index);
    std::vector<int> want;
    if (s.index >= 0) want.push_back(s.index);
    int n = ov_get_listview_selected_items(list, 4, got);
    // The first seek starts with all four rows selected, so this also shows that a hit clears the
    // others. A miss must leave the selection empty.
    EXPECT_EQ(std::vector<int>(got, got + n), want);  // selected alone, or nothing at all
  }
  EXPECT_EQ(ov_listview_select_single_item(list, 1), 1);
  EXPECT_EQ(ov_get_listview_selected_items(list, 4, got), 1);
  EXPECT_EQ(got[0], 1);
}

TEST(CompareStringWrapper, PassesTextsAndCounts) {
  // A count of -1 means up to the terminator, while 5 cuts "BRICKS" to "BRICK", which equals
  // "Brick" once case is ignored.
  EXPECT_EQ(ov_CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"Brick", -1, u"BRICKS", 5), CSTR_EQUAL);
  // The order is linguistic, with lower case before upper case; by character code "brick" would
  // come after "Brick".
  EXPECT_EQ(ov_CompareString(LOCALE_USER_DEFAULT, 0, u"brick", -1, u"Brick", -1), CSTR_LESS_THAN);
  EXPECT_EQ(ov_CompareString(LOCALE_USER_DEFAULT, 0, u"stone", -1, u"Brick", -1), CSTR_GREATER_THAN);
  // A null text makes the call fail with 0, which differs from all three comparison results.
  EXPECT_EQ(ov_CompareString(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"Brick", -1), 0);
}

}  // namespace

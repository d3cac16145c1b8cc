// Tree views and list views: item order, navigation, selection and the notifications to the owner.
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/user.h"
#include "ov_test_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives tree view and list view controls through window messages and checks what they store,
// report and paint. The fixture opens a visible owner window, and each test puts its controls
// inside it as children. Selection, state and click notifications go to the owner's procedure,
// which copies them into g_changes and g_clicks for the test to read afterwards. SetUp empties
// g_changes only, so a test that counts clicks must clear g_clicks itself. The small helpers wrap
// one message each or walk a chain of results, and turn a failed text query into a visible marker.
struct Change {
  UINT code;
  LPARAM oldParam, newParam;  // tree: the items' params; list: the row index and its param
  UINT oldState, newState;
};
std::vector<Change> g_changes;
// One NM_CLICK, copied field by field because the notification structure belongs to the sender and
// is only good while the message is being handled.
struct Click {
  int item, subItem;
  POINT at;
  UINT keys;
};
std::vector<Click> g_clicks;

// Both kinds of control report here, told apart by the notification code alone. A text request is
// answered in place; the others are only recorded, so a test sees them in the order they were
// sent.
LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == TVN_GETDISPINFOW) {
      // Callback items show their parameter as a number.
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(lp);
      // The text is written straight into the buffer the control supplies, bounded by its
      // cchTextMax. A parameter of 3 gives "item 3".
      u16snprintf(di->item.pszText, size_t(di->item.cchTextMax), u"item %d", int(di->item.lParam));
    } else if (hdr->code == TVN_SELCHANGEDW) {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(lp);
      g_changes.push_back({hdr->code, nm->itemOld.lParam, nm->itemNew.lParam, nm->itemOld.state, nm->itemNew.state});
    } else if (hdr->code == NM_CLICK) {
      auto* nm = reinterpret_cast<NMITEMACTIVATE*>(lp);
      g_clicks.push_back({nm->iItem, nm->iSubItem, nm->ptAction, nm->uKeyFlags});
    } else if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      // The list's row goes into oldParam and its parameter into newParam: row 3 with parameter
      // 103 is recorded as 3 and 103.
      g_changes.push_back({hdr->code, nm->iItem, nm->lParam, nm->uOldState, nm->uNewState});
    }
    // Zero is also the answer to notifications that ask leave, such as TVN_SELCHANGING, where a
    // nonzero result would stop the change.
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

struct Views : ::testing::Test {
  HWND owner = nullptr;
  void SetUp() override {
    owner = ov_test_owner_window(u"OvViewOwner", owner_proc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300);
    g_changes.clear();
  }
  // Needs the owner from SetUp. The 300 by 200 size matters to the painting tests: ink_of scans
  // exactly that area.
  HWND make(LPCWSTR cls, DWORD style) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, owner,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
  }
};

// The new item's handle, or null when the parent handle no longer names an item. `after` takes a
// sibling's handle or one of TVI_FIRST, TVI_LAST and TVI_SORT; `text` may also be
// LPSTR_TEXTCALLBACKW, which makes the owner supply the label.
HTREEITEM add(HWND tv, HTREEITEM parent, HTREEITEM after, LPCWSTR text, LPARAM param) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = const_cast<LPWSTR>(text);
  ins.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// `code` is a TVGN_ value. The root, caret and drop highlight are looked up for the whole tree, so
// callers pass a null item for those.
HTREEITEM next(HWND tv, UINT code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

std::u16string tree_text(HWND tv, HTREEITEM item) {
  WCHAR buf[64] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = 64;
  // A marker rather than an empty string, so that a dead handle can be told from an item with an
  // empty label.
  if (!SendMessageW(tv, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return u"<none>";
  return buf;
}

// Texts of a sibling chain, from `first` on.
std::u16string chain(HWND tv, HTREEITEM first) {
  std::u16string s;
  // Every text is followed by a comma, the last one too: two siblings give "a,b,". A null first
  // item gives an empty string.
  for (HTREEITEM i = first; i; i = next(tv, TVGN_NEXT, i)) s += tree_text(tv, i) + u",";
  return s;
}

TEST_F(Views, TreeKeepsOrderNavigatesAndDeletesWholeBranches) {
  HWND tv = make(WC_TREEVIEWW, TVS_HASLINES);
  ASSERT_NE(tv, nullptr);
  // The root level grows as b; b,d; a,b,d; a,b,c,d; and last a,b,B2,c,d. The inserts are out of
  // order on purpose, so each kind of position has to do its work.
  HTREEITEM b = add(tv, TVI_ROOT, TVI_LAST, u"b", 2);
  HTREEITEM d = add(tv, TVI_ROOT, TVI_LAST, u"d", 4);
  add(tv, TVI_ROOT, TVI_FIRST, u"a", 1);
  add(tv, TVI_ROOT, b, u"c", 3);                     // after a named sibling
  // Without regard to case "B2" falls between "b" and "c"; compared by character code the capital
  // would come before "a".
  add(tv, TVI_ROOT, TVI_SORT, u"B2", 5);             // sorted without regard to case
  HTREEITEM kid = add(tv, d, TVI_LAST, u"d1", 6);
  add(tv, kid, TVI_LAST, u"d1x", 7);
  EXPECT_EQ(chain(tv, next(tv, TVGN_ROOT, nullptr)), u"a,b,B2,c,d,");
  EXPECT_EQ(next(tv, TVGN_CHILD, d), kid);
  EXPECT_EQ(next(tv, TVGN_PARENT, kid), d);
  EXPECT_EQ(next(tv, TVGN_PARENT, d), nullptr);
  EXPECT_EQ(tree_text(tv, next(tv, TVGN_PREVIOUS, d)), u"c");
  // Five items at the root, "d1" under "d" and "d1x" under "d1".
  EXPECT_EQ(SendMessageW(tv, TVM_GETCOUNT, 0, 0), 7);

  // Deleting an item takes its branch; its handles then name nothing.
  EXPECT_TRUE(SendMessageW(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(d)));
  // Seven less "d", "d1" and "d1x".
  EXPECT_EQ(SendMessageW(tv, TVM_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(tree_text(tv, kid), u"<none>");
  EXPECT_FALSE(SendMessageW(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(kid)));
  // A dead parent makes the insert fail; the item does not end up at the root instead.
  EXPECT_EQ(add(tv, kid, TVI_LAST, u"orphan", 8), nullptr);
  // TVI_ROOT stands for the whole tree here, so this empties the control.
  EXPECT_TRUE(SendMessageW(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tv, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(next(tv, TVGN_ROOT, nullptr), nullptr);
}

TEST_F(Views, TreeSelectionMovesOneCaretAndTellsTheOwner) {
  HWND tv = make(WC_TREEVIEWW, 0);
  HTREEITEM top = add(tv, TVI_ROOT, TVI_LAST, u"top", 10);
  HTREEITEM leaf = add(tv, top, TVI_LAST, u"leaf", 11);
  EXPECT_TRUE(SendMessageW(tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(top)));
  EXPECT_TRUE(SendMessageW(tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaf)));
  EXPECT_TRUE(SendMessageW(tv, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(top)));
  EXPECT_EQ(next(tv, TVGN_CARET, nullptr), leaf);
  EXPECT_EQ(next(tv, TVGN_DROPHILITE, nullptr), top);
  // Three selections but two records: moving the drop highlight sends no TVN_SELCHANGED.
  ASSERT_EQ(g_changes.size(), 2u);
  EXPECT_EQ(g_changes[1].oldParam, 10);
  EXPECT_EQ(g_changes[1].newParam, 11);
  // The old item is reported as it is after the move, already without its selected bit.
  EXPECT_EQ(g_changes[1].oldState & TVIS_SELECTED, 0u);
  EXPECT_NE(g_changes[1].newState & TVIS_SELECTED, 0u);

  TVITEMW it{};
  it.mask = TVIF_STATE;
  it.stateMask = TVIS_SELECTED | TVIS_DROPHILITED | TVIS_EXPANDED;
  it.hItem = top;
  SendMessageW(tv, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.state, UINT(TVIS_DROPHILITED | TVIS_EXPANDED));  // opened to show the caret
  // The exact comparison below shows two things: collapsing clears only the expanded bit, and
  // "top" does not become selected although the caret item is now out of sight beneath it.
  EXPECT_TRUE(SendMessageW(tv, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(top)));
  SendMessageW(tv, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.state, UINT(TVIS_DROPHILITED));

  // Deleting the caret item leaves no caret behind.
  SendMessageW(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(leaf));
  EXPECT_EQ(next(tv, TVGN_CARET, nullptr), nullptr);
  // The handle of the deleted item is refused, so it cannot become the caret again.
  EXPECT_FALSE(SendMessageW(tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaf)));
}

TEST_F(Views, TreeAsksTheOwnerForCallbackTextEachTime) {
  HWND tv = make(WC_TREEVIEWW, 0);
  HTREEITEM i = add(tv, TVI_ROOT, TVI_LAST, LPSTR_TEXTCALLBACKW, 3);
  EXPECT_EQ(tree_text(tv, i), u"item 3");
  TVITEMW it{};
  // The mask leaves out TVIF_TEXT, so the label stays a callback. Its text then follows the new
  // parameter, from "item 3" to "item 9", which shows that the first answer was not kept.
  it.mask = TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = i;
  it.lParam = 9;
  it.iImage = 2;
  it.iSelectedImage = 5;
  EXPECT_TRUE(SendMessageW(tv, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(tree_text(tv, i), u"item 9");
  TVITEMW got{};
  got.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  got.hItem = i;
  SendMessageW(tv, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.iImage, 2);
  EXPECT_EQ(got.iSelectedImage, 5);
  // With the mask narrowed to the text, the image and parameter values still in `it` are ignored.
  // A fixed label ends the callback.
  it.mask = TVIF_TEXT;
  it.pszText = const_cast<LPWSTR>(u"fixed");
  SendMessageW(tv, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(tree_text(tv, i), u"fixed");
}

// The row where the item landed, or -1 when it is refused. An index past the end is clamped, so 99
// in a list of two rows gives 2; a negative one is refused.
int list_insert(HWND lv, int index, LPCWSTR text, LPARAM param) {
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.iItem = index;
  it.pszText = const_cast<LPWSTR>(text);
  it.lParam = param;
  return int(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

std::u16string list_text(HWND lv, int row, int sub) {
  WCHAR buf[64] = {};
  LVITEMW it{};
  it.mask = LVIF_TEXT;
  it.iItem = row;
  it.iSubItem = sub;
  it.pszText = buf;
  it.cchTextMax = 64;
  // Fails for a row that does not exist. A cell that was never given text succeeds and reads as
  // empty.
  if (!SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return u"<none>";
  return buf;
}

// Only the bits in `mask` change, so a `state` of 0 clears them. A row of -1 applies the change to
// all rows.
void list_state(HWND lv, int row, UINT state, UINT mask) {
  LVITEMW it{};
  it.state = state;
  it.stateMask = mask;
  SendMessageW(lv, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&it));
}

// Each search starts after the row found last, and -1 means before the first. With rows 0, 1 and 3
// selected, `i` goes -1, 0, 1, 3 and then -1, which ends the loop. When several flags are given, a
// row must have them all.
std::vector<int> rows_with(HWND lv, UINT flags) {
  std::vector<int> v;
  for (int i = -1; (i = int(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(i), flags))) >= 0;) v.push_back(i);
  return v;
}

TEST_F(Views, ListKeepsRowsTextsAndFindsByText) {
  HWND lv = make(WC_LISTVIEWW, LVS_REPORT);
  ASSERT_NE(lv, nullptr);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = const_cast<LPWSTR>(u"Name");
  col.cx = 100;
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col)), 0);
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 5, reinterpret_cast<LPARAM>(&col)), 1);  // clamped to the end
  EXPECT_EQ(list_insert(lv, 0, u"Brick", 20), 0);
  // Inserting at 0 pushes "Brick" down to row 1, so the rows end up as Anthracite, Brick,
  // Concrete.
  EXPECT_EQ(list_insert(lv, 0, u"Anthracite", 10), 0);
  EXPECT_EQ(list_insert(lv, 99, u"Concrete", 30), 2);
  EXPECT_EQ(list_insert(lv, -1, u"bad", 0), -1);
  LVITEMW sub{};
  // No mask and no row are set: LVM_SETITEMTEXTW takes the row from its WPARAM and reads only the
  // column and the text from the structure.
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPWSTR>(u"red");
  EXPECT_TRUE(SendMessageW(lv, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_FALSE(SendMessageW(lv, LVM_SETITEMTEXTW, 3, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_EQ(list_text(lv, 1, 0), u"Brick");
  EXPECT_EQ(list_text(lv, 1, 1), u"red");
  EXPECT_EQ(list_text(lv, 0, 1), u"");
  EXPECT_EQ(list_text(lv, 3, 0), u"<none>");

  struct Find {
    LPCWSTR text;
    UINT flags;
    int start;
    int row;
  };
  // The search begins after `start`, so -1 takes in row 0 while 0 skips it. That is why
  // "anthracite" from 0 is found only with LVFI_WRAP. LVFI_STRING needs the whole text, case
  // aside; LVFI_PARTIAL is content with its beginning, as "BRI" for "Brick".
  const Find finds[] = {
      {u"brick", LVFI_STRING, -1, 1},       {u"BRI", LVFI_STRING, -1, -1},
      {u"BRI", LVFI_PARTIAL, -1, 1},        {u"anthracite", LVFI_STRING, 0, -1},
      {u"anthracite", LVFI_STRING | LVFI_WRAP, 0, 0}, {u"stone", LVFI_STRING, -1, -1},
  };
  for (const Find& f : finds) {
    LVFINDINFOW fi{};
    fi.flags = f.flags;
    fi.psz = f.text;
    EXPECT_EQ(SendMessageW(lv, LVM_FINDITEMW, WPARAM(f.start), reinterpret_cast<LPARAM>(&fi)), f.row)
        << std::string(f.text, f.text + u16len(f.text)) << " from " << f.start;
  }

  EXPECT_TRUE(SendMessageW(lv, LVM_DELETEITEM, 0, 0));
  LVITEMW got{};
  got.mask = LVIF_PARAM;
  got.iItem = 0;
  SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got));
  // "Brick", with parameter 20, has moved up into row 0.
  EXPECT_EQ(got.lParam, 20);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_TRUE(SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(Views, ListCellsHaveRectanglesHitTestsAndClicks) {
  HWND lv = make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL);
  const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER | LVCFMT_RIGHT};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = const_cast<LPWSTR>(u"Column");
    // The widths put the column edges at 0, 70, 150 and 240; the rectangles, hit tests and clicks
    // below rely on these numbers.
    col.cx = 70 + 10 * c;  // 70, 80, 90
    col.fmt = formats[c];
    SendMessageW(lv, LVM_INSERTCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&col));
  }
  for (int r = 0; r < 3; ++r) list_insert(lv, r, u"row", r);
  LVCOLUMNW got{};
  got.mask = LVCF_FMT | LVCF_WIDTH;
  ASSERT_TRUE(SendMessageW(lv, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.fmt, LVCFMT_CENTER | LVCFMT_RIGHT);
  EXPECT_EQ(got.cx, 90);
  EXPECT_FALSE(SendMessageW(lv, LVM_GETCOLUMNW, 3, reinterpret_cast<LPARAM>(&got)));

  // Cells: column 0's bounds are the whole row, another column's its own cell.
  RECT row{}, cell{LVIR_BOUNDS, 2, 0, 0}, whole{LVIR_BOUNDS, 0, 0, 0};
  // LVM_GETITEMRECT reads the wanted part from `left`. LVM_GETSUBITEMRECT also reads the column
  // from `top`, hence the 2 and the 0 in the initialisers above.
  row.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)));
  ASSERT_TRUE(SendMessageW(lv, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell)));
  ASSERT_TRUE(SendMessageW(lv, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&whole)));
  // 70 + 80 = 150 on the left, and 90 more for the right edge at 240.
  EXPECT_EQ(cell.left, 150);
  EXPECT_EQ(cell.right, 240);
  EXPECT_EQ(cell.top, row.top);
  EXPECT_EQ(cell.bottom, row.bottom);
  EXPECT_EQ(whole.left, row.left);
  EXPECT_EQ(whole.right, 240);
  RECT none{LVIR_BOUNDS, 3, 0, 0};
  EXPECT_FALSE(SendMessageW(lv, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&none)));

  LVHITTESTINFO hit{};
  // 160 lies between 150 and 240, in column 2; the height is the middle of row 1. The message
  // returns the row and leaves the column in the structure.
  hit.pt = POINT{160, (row.top + row.bottom) / 2};
  EXPECT_EQ(SendMessageW(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.iSubItem, 2);
  EXPECT_EQ(hit.flags, UINT(LVHT_ONITEMLABEL));
  hit.pt = POINT{260, (row.top + row.bottom) / 2};  // past the last column
  EXPECT_EQ(SendMessageW(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, UINT(LVHT_NOWHERE));

  // A click tells the owner its cell on release and sets the selection mark; a drag does not click.
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTIONMARK, 0, 0), -1);
  // Earlier tests may have left clicks here, since SetUp does not clear them.
  g_clicks.clear();
  // 100 lies between 70 and 150, so the click belongs to column 1.
  const LPARAM at = MAKELPARAM(100, (row.top + row.bottom) / 2);
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_TRUE(g_clicks.empty());
  SendMessageW(lv, WM_LBUTTONUP, 0, at);
  ASSERT_EQ(g_clicks.size(), 1u);
  EXPECT_EQ(g_clicks[0].item, 1);
  EXPECT_EQ(g_clicks[0].subItem, 1);
  EXPECT_EQ(g_clicks[0].at.x, 100);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTIONMARK, 0, 0), 1);
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The button is let go at a height of 150, away from the row where it was pressed, so the count
  // stays at one.
  SendMessageW(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 150));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(100, 150));
  EXPECT_EQ(g_clicks.size(), 1u);
  // Setting the mark returns the one before it, here row 1 from the click.
  EXPECT_EQ(SendMessageW(lv, LVM_SETSELECTIONMARK, 0, 2), 1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTIONMARK, 0, 0), 2);
  SendMessageW(lv, LVM_DELETEITEM, 2, 0);  // the marked row goes, and the mark with it
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTIONMARK, 0, 0), -1);
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CYEDGE), 2);
}

TEST_F(Views, ListStatesReportEachChangeAndKeepOneFocus) {
  HWND lv = make(WC_LISTVIEWW, LVS_REPORT);
  for (int i = 0; i < 4; ++i) list_insert(lv, i, u"row", 100 + i);
  list_state(lv, -1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(rows_with(lv, LVNI_SELECTED), (std::vector<int>{0, 1, 2, 3}));
  // One notification for each of the four rows, even though a single message selected them all.
  EXPECT_EQ(g_changes.size(), 4u);
  list_state(lv, 2, 0, LVIS_SELECTED);
  list_state(lv, 1, LVIS_FOCUSED, LVIS_FOCUSED);
  list_state(lv, 3, LVIS_FOCUSED, LVIS_FOCUSED);  // focus leaves row 1
  EXPECT_EQ(rows_with(lv, LVNI_SELECTED), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(rows_with(lv, LVNI_FOCUSED), (std::vector<int>{3}));
  EXPECT_EQ(rows_with(lv, LVNI_FOCUSED | LVNI_SELECTED), (std::vector<int>{3}));
  // The newest record is row 3 gaining the focus, so row 1 losing it must not be told afterwards.
  // The reference is good only until the next recorded change, because a push_back may move the
  // vector's storage.
  const Change& last = g_changes.back();
  EXPECT_EQ(last.oldParam, 3);  // the row
  EXPECT_EQ(last.newParam, 103);
  EXPECT_EQ(last.oldState, UINT(LVIS_SELECTED));
  EXPECT_EQ(last.newState, UINT(LVIS_SELECTED | LVIS_FOCUSED));
  size_t before = g_changes.size();
  list_state(lv, 0, LVIS_SELECTED, LVIS_SELECTED);  // no change, no notice
  EXPECT_EQ(g_changes.size(), before);
  list_state(lv, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_TRUE(rows_with(lv, LVNI_SELECTED).empty());
  EXPECT_TRUE(rows_with(lv, LVNI_FOCUSED).empty());
}

TEST_F(Views, SingleSelectionListKeepsOneSelectedRow) {
  HWND lv = make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL);
  for (int i = 0; i < 3; ++i) list_insert(lv, i, u"row", i);
  list_state(lv, 0, LVIS_SELECTED, LVIS_SELECTED);
  // Selecting row 2 takes the selection from row 0 without any request to clear it.
  list_state(lv, 2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(rows_with(lv, LVNI_SELECTED), (std::vector<int>{2}));
}

// The lowest row of the control that holds anything but the window colour, and whether the
// highlight colour shows anywhere.
struct Ink {
  // Stays -1 when nothing but the window colour was found.
  int bottom = -1;
  bool highlight = false;
};
Ink ink_of(HWND h) {
  // Painting is normally put off until the message loop runs. This forces it now, so the pixels
  // read below show the current state.
  UpdateWindow(h);
  Ink ink;
  HDC dc = GetDC(h);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; x += 1) {
      COLORREF c = GetPixel(dc, x, y);
      if (c == GetSysColor(COLOR_HIGHLIGHT)) ink.highlight = true;
      // GetPixel gives CLR_INVALID for a point outside the clipping region, which must not count
      // as ink. As `y` only grows, the last row stored is the lowest.
      if (c != GetSysColor(COLOR_WINDOW) && c != CLR_INVALID) ink.bottom = y;
    }
  ReleaseDC(h, dc);
  return ink;
}

TEST_F(Views, PaintedLinesFollowOpenBranchesAndSelection) {
  HWND tv = make(WC_TREEVIEWW, 0);
  HTREEITEM top = add(tv, TVI_ROOT, TVI_LAST, u"Top", 1);
  HTREEITEM leaf = add(tv, top, TVI_LAST, u"Leaf", 2);
  // Only "Top" is drawn while its branch is closed, which gives the height to compare the opened
  // tree with.
  Ink closed = ink_of(tv);
  EXPECT_GE(closed.bottom, 0);
  EXPECT_FALSE(closed.highlight);
  SendMessageW(tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaf));  // opens "Top"
  Ink open = ink_of(tv);
  EXPECT_GT(open.bottom, closed.bottom);
  EXPECT_TRUE(open.highlight);

  HWND lv = make(WC_LISTVIEWW, LVS_REPORT);
  // Measured before any row exists, so that whatever an empty list paints by itself is not taken
  // for a row.
  Ink empty = ink_of(lv);
  list_insert(lv, 0, u"Row", 0);
  list_insert(lv, 1, u"Row", 0);
  Ink rows = ink_of(lv);
  EXPECT_GT(rows.bottom, empty.bottom);
  EXPECT_FALSE(rows.highlight);
  list_state(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(ink_of(lv).highlight);
}

// With LVS_EX_SUBITEMIMAGES a cell past the first column shows its image before its text; without
// it the image is kept but not drawn. The extended styles change by mask.
TEST_F(Views, ListCellImagesShowWithTheirExtendedStyle) {
  HWND lv = make(WC_LISTVIEWW, LVS_REPORT);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 100;
  column.pszText = const_cast<LPWSTR>(u"A");
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  column.pszText = const_cast<LPWSTR>(u"B");
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  // One image: a red square.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP red = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(memory, red);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 16, 16};
  FillRect(memory, &all, brush);
  // The bitmap has to leave the memory DC before the image list reads it, as a bitmap selected
  // into a DC cannot be relied on elsewhere.
  SelectObject(memory, old);
  ASSERT_EQ(ImageList_Add(images, red, nullptr), 0);
  SendMessageW(lv, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  list_insert(lv, 0, u"", 0);
  LVITEMW cell{};
  cell.mask = LVIF_IMAGE;
  cell.iItem = 0;
  cell.iSubItem = 1;
  cell.iImage = 0;
  ASSERT_TRUE(SendMessageW(lv, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&cell)));
  // A value the control would not return by itself, so the 0 read back must have come from the
  // cell.
  cell.iImage = -5;
  ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&cell)));
  EXPECT_EQ(cell.iImage, 0);
  cell.iSubItem = 2;  // a cell never given an image
  ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&cell)));
  // -1 means no image. The query succeeds even though the list has only columns 0 and 1.
  EXPECT_EQ(cell.iImage, -1);

  // Red in the second column's part of the row.
  auto red_in_second_column = [&] {
    // Carries out the repaint that a change of style leaves pending, before the pixels are read.
    UpdateWindow(lv);
    HDC dc = GetDC(lv);
    bool found = false;
    for (int y = 0; y < 60 && !found; ++y)
      for (int x = 100; x < 200 && !found; ++x) found = GetPixel(dc, x, y) == RGB(255, 0, 0);
    ReleaseDC(lv, dc);
    return found;
  };
  EXPECT_FALSE(red_in_second_column());
  // A mask of 0 lets the whole value through, so both styles are set. The result is the previous
  // set of styles, still empty.
  EXPECT_EQ(SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT), 0);
  EXPECT_TRUE(red_in_second_column());
  // Here the mask names one style and the value is 0, so that bit alone is cleared and
  // LVS_EX_FULLROWSELECT remains.
  SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES, 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
  EXPECT_FALSE(red_in_second_column());
  // The list goes before the image list it draws from.
  DestroyWindow(lv);
  ImageList_Destroy(images);
  DeleteObject(brush);
  DeleteObject(red);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace

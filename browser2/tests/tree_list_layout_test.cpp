// The tree list's layout, scroll bars, rectangles, scrolling into view, auto-sized columns and its
// painted picture.
#include "tree_list_fixture.h"

#include "ov_test_files.h"
#include "png_picture.h"

namespace {

SCROLLINFO bar(HWND hwnd, int which) {
  SCROLLINFO si{UINT(sizeof(SCROLLINFO)), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd, which, &si);
  return si;
}

}  // namespace

TEST_F(TreeListTest, RowHeightsComeFromTheFontAndAreEven) {
  for (auto [font, height] : {std::pair{-11, 16}, {-12, 18}, {0, 20}, {13, 18}}) {
    Make(252, 200, font);
    EXPECT_EQ(tree_->GetItemHeight(), height) << font;
    EXPECT_EQ(tree_->SetItemHeight(21), height);
    EXPECT_EQ(tree_->GetItemHeight(), 22);
    TearDown();
  }
}

TEST_F(TreeListTest, ScrollBarsFollowTheColumnsAndRows) {
  Make(252, 200);
  for (int i = 0; i < 3; ++i) tree_->InsertColumn(u"C", TLF_DEFAULT, 100);
  for (const char16_t* t : {u"1", u"2", u"3", u"4", u"5"}) tree_->InsertItem(t);
  // Only a horizontal bar: the columns are wider than the window, the rows fit.
  const SCROLLINFO h = bar(tree_->m_hWnd, SB_HORZ);
  EXPECT_EQ(h.nMin, 0);
  EXPECT_EQ(h.nMax, 299);
  EXPECT_EQ(int(h.nPage), 250 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_TRUE(tree_->CWnd::GetStyle() & WS_HSCROLL);
  EXPECT_FALSE(tree_->CWnd::GetStyle() & WS_VSCROLL);
  // Enough rows bring the vertical bar; deleting them all keeps its range.
  for (int i = 0; i < 30; ++i) tree_->InsertItem(u"more");
  EXPECT_EQ(bar(tree_->m_hWnd, SB_VERT).nMax, 34);
  EXPECT_TRUE(tree_->CWnd::GetStyle() & WS_VSCROLL);
  tree_->DeleteAllItems();
  EXPECT_EQ(bar(tree_->m_hWnd, SB_VERT).nMax, 34);
  // Narrow columns: the horizontal bar goes.
  for (int i = 0; i < 3; ++i) tree_->SetColumnWidth(i, 50);
  EXPECT_EQ(bar(tree_->m_hWnd, SB_HORZ).nMax, 0);
  EXPECT_FALSE(tree_->CWnd::GetStyle() & WS_HSCROLL);
}

TEST_F(TreeListTest, TheRowsStartBelowTheHeader) {
  Make(252, 200);
  tree_->InsertColumn(u"A", TLF_DEFAULT, 100);
  CRect view;
  tree_->GetViewRect(&view);
  EXPECT_EQ(view.top, 0);
  tree_->SetStyle(TLC_HEADER);
  tree_->Layout();
  tree_->GetViewRect(&view);
  EXPECT_EQ(view.top, 17);  // a font of height -11 gives a header of 17
  EXPECT_EQ(tree_->GetHeaderCtrl()->GetHeaderHeight(), 17);
  // A client area exactly as high as the header leaves no rows.
  tree_->MoveWindow(10, 10, 252, 17);
  EXPECT_TRUE(tree_->GetViewRect(&view));
  EXPECT_EQ(view.top, 17);
  EXPECT_EQ(view.bottom, 17);
}

TEST_F(TreeListTest, EnsureVisibleScrollsToTheTopOrTheLastFullLine) {
  Make(252, 200);  // 200 / 16: 12 full rows
  tree_->InsertColumn(u"A", TLF_DEFAULT, 100);
  std::vector<CTreeListItem*> items;
  for (int i = 0; i < 50; ++i) items.push_back(tree_->InsertItem(u"row"));
  tree_->EnsureVisible(items[30], 0);
  EXPECT_EQ(tree_->GetTopIndex(), 30 - 11);
  CRect r;
  ASSERT_TRUE(tree_->GetItemRect(items[30], &r));
  EXPECT_EQ(r.top, 11 * 16);
  tree_->EnsureVisible(items[5], 0);
  EXPECT_EQ(tree_->GetTopIndex(), 5);
  tree_->EnsureVisible(items[10], 0);  // on the page: stays
  EXPECT_EQ(tree_->GetTopIndex(), 5);
  EXPECT_FALSE(tree_->GetItemRect(items[40], &r));
  EXPECT_EQ(tree_->GetCountPerPage(), 13);
}

TEST_F(TreeListTest, AutoSizedColumnsFitTheirTexts) {
  Make(252, 200);
  tree_->InsertColumn(u"A caption rather longer than the rows", TLF_DEFAULT, 30, -1, 5, 400);
  tree_->InsertColumn(u"B", TLF_DEFAULT, 30);
  CTreeListItem* item = tree_->InsertItem(u"short");
  tree_->SetItemText(item, u"The longest text of the column", 1);
  tree_->InsertItem(u"x");
  const int text = tree_->GetStringWidth(u"The longest text of the column") - 6;
  tree_->SetColumnWidth(1, -1, 0, 0);
  EXPECT_EQ(tree_->GetColumnWidth(1), text + 8);
  // From the caption, and the limits passed replace the column's.
  tree_->SetColumnWidth(0, -2, 0, 0);
  EXPECT_EQ(tree_->GetColumnWidth(0), tree_->GetStringWidth(u"A caption rather longer than the rows") + 4);
  EXPECT_EQ(tree_->GetColumnInfo(0)->GetMaxWidth(), 0);
  // The first column counts the tree's slots.
  tree_->SetStyle(TLC_TREELIST | TLC_BUTTON | TLC_CHECKBOX);
  tree_->SetColumnWidth(0, -1, 0, 0);
  EXPECT_EQ(tree_->GetColumnWidth(0), tree_->GetStringWidth(u"short") + 2 + 16 + 16);
}

TEST_F(TreeListTest, ThePictureShowsRowsBoxesButtonsAndTheSelection) {
  Make(252, 120);
  tree_->SetStyle(TLC_TREELIST | TLC_DOUBLECOLOR | TLC_BUTTON | TLC_TREELINE | TLC_CHECKBOX |
                  TLC_SHOWSELFULLROWS | TLC_VGRID);
  tree_->InsertColumn(u"Name", TLF_DEFAULT, 120);
  tree_->InsertColumn(u"Value", TLF_DEFAULT, 100);
  CTreeListItem* a = tree_->InsertItem(u"Lights");
  CTreeListItem* b = tree_->InsertItem(u"Plants");
  CTreeListItem* c = tree_->InsertItem(u"Cameras");
  CTreeListItem* c1 = tree_->InsertItem(u"Front", c);
  tree_->Expand(c, TLE_EXPAND);
  tree_->SetItemText(a, u"3", 1);
  tree_->SetCheck(a, TRUE);
  tree_->SetState(TLS_FOCUS);
  tree_->SelectItem(b, 0, TRUE);
  tree_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const std::string png = ov_test::sandbox("tree_list.png");
  ASSERT_TRUE(ovw::save_png(parent_, png));
  const Picture pic = read_png(png);
  ASSERT_EQ(pic.w, 400);
  const int x0 = 10, y0 = 10, ih = tree_->GetItemHeight();
  auto at = [&](int x, int y) { return pic.at(x0 + x, y0 + y); };
  // Rows 0 and 2 in the even colour, the empty area below in the normal background.
  EXPECT_EQ(at(200, 2), RGB(248, 248, 248));
  EXPECT_EQ(at(200, 2 * ih + 2), RGB(248, 248, 248));
  EXPECT_EQ(at(200, 3 * ih + 2), RGB(240, 240, 240));  // row 3, the child
  EXPECT_EQ(at(200, 4 * ih + 2), RGB(248, 248, 248));  // the empty rows alternate too
  EXPECT_EQ(at(230, 2), RGB(252, 252, 252));           // beyond the columns
  // The anchor's row in the anchor colour, but its check slot in the row colour.
  EXPECT_EQ(at(200, ih + 2), RGB(0, 0, 160));
  EXPECT_EQ(at(100, ih + 2), RGB(0, 0, 160));
  const int check = 2 + 16;  // margin, the button cell
  EXPECT_EQ(at(check + 15, ih + 1), RGB(240, 240, 240));
  EXPECT_EQ(at(check + 2, ih + 8), RGB(0, 0, 0));  // the box's frame
  EXPECT_EQ(at(check + 8, ih + 8), RGB(255, 255, 255));
  // The check mark in the first row's box.
  bool mark = false;
  for (int y = 3; y < 14; ++y)
    for (int x = check + 3; x < check + 14; ++x) mark = mark || at(x, y) == RGB(0, 0, 0);
  EXPECT_TRUE(mark);
  // A leaf never expanded shows the grey plus: framed 9 x 9 around the centre of its cell.
  const int cx = 2 + 16 / 2 - 1, cy = ih / 2 - 1;
  EXPECT_EQ(at(cx - 4, cy), RGB(128, 128, 128));
  EXPECT_EQ(at(cx + 4, cy + 4), RGB(128, 128, 128));
  EXPECT_EQ(at(cx - 3, cy - 3), RGB(255, 255, 255));
  EXPECT_EQ(at(cx, cy), RGB(128, 128, 128));
  EXPECT_EQ(at(cx, cy - 2), RGB(128, 128, 128));
  EXPECT_EQ(at(cx - 3, cy), RGB(255, 255, 255));
  // The expanded item's minus is black and has no vertical stroke.
  const int y2 = 2 * ih;
  EXPECT_EQ(at(cx, y2 + cy), RGB(0, 0, 0));
  EXPECT_EQ(at(cx, y2 + cy - 2), RGB(255, 255, 255));
  // The child's dotted line: up to the row's top, and right past its own grey button.
  EXPECT_EQ(at(cx + 16, 3 * ih), RGB(240, 240, 240));
  EXPECT_EQ(at(cx + 16, 3 * ih + 1), RGB(128, 128, 128));
  EXPECT_EQ(at(cx + 16 + 6, 3 * ih + cy), RGB(128, 128, 128));
  EXPECT_EQ(at(cx + 16 + 7, 3 * ih + cy), RGB(240, 240, 240));
  EXPECT_EQ(tree_->GetTreeListItem(c1), 3);
  // Texts drawn in the rows.
  bool text = false;
  for (int y = 2; y < ih - 2; ++y)
    for (int x = 2 * 16 + 4; x < 100; ++x) text = text || at(x, y) == RGB(0, 0, 0);
  EXPECT_TRUE(text);
}

TEST_F(TreeListTest, TheBackgroundTilesMoveWithHorizontalScrollingOnly) {
  Make(252, 120);
  tree_->SetStyle(TLC_BKGNDIMAGE);
  for (int i = 0; i < 3; ++i) tree_->InsertColumn(u"C", TLF_DEFAULT, 200);
  for (int i = 0; i < 40; ++i) tree_->InsertItem(u"");
  auto picture = [&] {
    tree_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const std::string png = ov_test::sandbox("tree_list_tiles.png");
    EXPECT_TRUE(ovw::save_png(tree_->m_hWnd, png));
    return read_png(png);
  };
  const Picture before = picture();
  ASSERT_GT(before.w, 100);
  EXPECT_EQ(before.at(1, 1), RGB(192, 192, 192));
  EXPECT_EQ(before.at(2, 1), RGB(255, 255, 255));
  tree_->SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(tree_->GetTopIndex(), 1);
  const Picture down = picture();
  EXPECT_EQ(down.rgb, before.rgb);
  tree_->SendMessage(WM_HSCROLL, SB_LINEDOWN);
  const Picture right = picture();
  EXPECT_EQ(right.at(0, 1), RGB(192, 192, 192));
  EXPECT_EQ(right.at(1, 1), RGB(255, 255, 255));
}

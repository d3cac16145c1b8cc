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
  // A client area exactly as high as the header (inside the 1-pixel border) leaves no rows.
  tree_->MoveWindow(10, 10, 252, 17 + 2);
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
  const int x0 = 11, y0 = 11, ih = tree_->GetItemHeight();  // inside the control's 1-pixel border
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
  // The control's own border: dark at the top and left, light at the bottom and right.
  EXPECT_EQ(pic.at(10, 60), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(pic.at(40, 10), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(pic.at(261, 60), GetSysColor(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(pic.at(40, 129), GetSysColor(COLOR_3DHIGHLIGHT));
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


TEST_F(TreeListTest, ThePictureShowsLocksImagesGridsTheDropTargetAndAMultipleSelection) {
  Make(300, 160);
  tree_->SetStyle(TLC_TREELIST | TLC_HEADER | TLC_TREELINE | TLC_ROOTLINE | TLC_BUTTON | TLC_CHECKBOX | TLC_LOCKBOX |
                  TLC_IMAGE | TLC_MULTIPLESELECT | TLC_HGRID | TLC_VGRID | TLC_TGRID | TLC_HGRID_EXT | TLC_VGRID_EXT |
                  TLC_HGRID_FULL);
  tree_->InsertColumn(u"Name", TLF_DEFAULT, 150);
  tree_->InsertColumn(u"Value", TLF_DEFAULT, 80);
  CTreeListItem* lights = tree_->InsertItem(u"Lights");
  CTreeListItem* sun = tree_->InsertItem(u"Sun", lights);
  CTreeListItem* lamp = tree_->InsertItem(u"Lamp", lights);
  CTreeListItem* plants = tree_->InsertItem(u"Plants");
  tree_->InsertItem(u"Cameras");
  tree_->Expand(lights, TLE_EXPAND);
  for (CTreeListItem* i : {lights, sun, lamp, plants}) tree_->SetItemImage(i, 0, 1, 2, 3);
  tree_->SetItemText(sun, u"12", 1);
  tree_->SetLock(sun, TRUE);
  tree_->SetCheck(lamp, TRUE);
  tree_->SetState(TLS_FOCUS);
  tree_->SelectItem(plants, 0, TRUE);
  tree_->SelectItem(sun, 0, FALSE);  // the anchor and the focus
  tree_->SetTargetItem(lamp);
  ASSERT_EQ(tree_->GetCheck(lights), 2);
  ASSERT_EQ(tree_->GetLock(lights), 2);
  tree_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const std::string png = ov_test::sandbox("tree_list_grid.png");
  ASSERT_TRUE(ovw::save_png(parent_, png));
  const Picture pic = read_png(png);
  ASSERT_EQ(pic.w, 400);
  const int header = tree_->GetHeaderCtrl()->GetHeaderHeight(), ih = tree_->GetItemHeight();
  ASSERT_EQ(header, 17);
  // Client coordinates; row r's top.
  auto at = [&](int x, int y) { return pic.at(11 + x, 11 + y); };
  auto top = [&](int row) { return header + row * ih; };
  const COLORREF grid = RGB(208, 208, 208), line = RGB(128, 128, 128), back = RGB(252, 252, 252);
  // The header keeps its band: the rows are not drawn over it.
  EXPECT_EQ(at(100, header / 2), GetSysColor(COLOR_BTNFACE));
  // Level 2 slots: margin, one ancestor cell, the own cell, check 16, lock 8, image 16, gap 2.
  const int check2 = 2 + 16 + 16, lock2 = check2 + 16, image2 = lock2 + 8, text2 = image2 + 16 + 2;
  const int text1 = text2 - 16;
  // The anchor (Sun): its text part in the anchor colour in both columns, its slots in the row colour.
  EXPECT_EQ(at(text2 + 1, top(1) + 2), RGB(0, 0, 160));
  EXPECT_EQ(at(200, top(1) + 2), RGB(0, 0, 160));
  EXPECT_EQ(at(check2 + 4, top(1) + 4), RGB(255, 255, 255));
  EXPECT_EQ(at(lock2 + 1, top(1) + 9), RGB(0x40, 0x40, 0x40));  // the closed dark padlock
  EXPECT_EQ(at(image2 + 2, top(1) + 2), RGB(0x20, 0x50, 0xA0));  // a branch picture
  // Its focus rectangle: dots along the top of the row, none inside it.
  int dots = 0;
  for (int x = text2 + 10; x < 140; ++x) dots += at(x, top(1)) != RGB(0, 0, 160);
  EXPECT_GT(dots, 20);
  EXPECT_LT(dots, 40);
  // The drop target (Lamp): the whole row in the target colour but for its slots, whose pictures are
  // blended with a quarter of the highlight colour.
  EXPECT_EQ(at(1, top(2) + 2), RGB(0, 0, 208));
  EXPECT_EQ(at(200, top(2) + 2), RGB(0, 0, 208));
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  auto quarter = [](int image, int highlight) { return (image * 3 + highlight) / 4; };
  EXPECT_EQ(at(check2 + 4, top(2) + 4),
            RGB(quarter(255, GetRValue(hl)), quarter(255, GetGValue(hl)), quarter(255, GetBValue(hl))));
  EXPECT_EQ(at(check2 + 15, top(2) + 1), back);  // the masked corner shows the row colour
  // The other selected item (Plants): its text part in the selected colour.
  EXPECT_EQ(at(text1 + 1, top(3) + 2), RGB(128, 128, 192));
  EXPECT_EQ(at(text1 - 3, top(3) + 2), back);
  // Partly checked and partly locked Lights: the grey check mark, the grey padlock.
  bool grey = false;
  for (int y = 2; y < 14; ++y)
    for (int x = 2 + 16 + 3; x < 2 + 16 + 14; ++x) grey = grey || at(x, top(0) + y) == RGB(128, 128, 128);
  EXPECT_TRUE(grey);
  EXPECT_EQ(at(2 + 16 + 16 + 1, top(0) + 9), RGB(128, 128, 128));
  // Lights has a next sibling and root lines are on: its line runs down past its children, dotted.
  EXPECT_EQ(at(2 + 7, top(1) + 7), line);
  EXPECT_EQ(at(2 + 7, top(1) + 8), back);
  EXPECT_EQ(at(2 + 7, top(2) + 7), line);
  // Grids: under each row in every column (the first too), between columns, on to the right edge,
  // and through the empty rows below.
  EXPECT_EQ(at(100, top(0) + ih - 1), grid);
  EXPECT_EQ(at(200, top(0) + ih - 1), grid);
  EXPECT_EQ(at(149, top(0) + 5), grid);
  EXPECT_EQ(at(229, top(4) + 5), grid);
  EXPECT_EQ(at(270, top(4) + ih - 1), grid);
  EXPECT_EQ(at(270, top(4) + 5), back);
  EXPECT_EQ(at(200, top(6) + ih - 1), grid);
  EXPECT_EQ(at(229, top(6) + 5), grid);
  EXPECT_EQ(at(270, top(6) + ih - 1), grid);
  EXPECT_EQ(at(200, top(6) + 5), back);
}

TEST_F(TreeListTest, ADisabledControlPaintsInItsDisabledColours) {
  Make(252, 120);
  tree_->SetStyle(TLC_DOUBLECOLOR);
  tree_->InsertColumn(u"A", TLF_DEFAULT, 200);
  tree_->InsertItem(u"one");
  tree_->InsertItem(u"two");
  tree_->EnableWindow(FALSE);
  tree_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const std::string png = ov_test::sandbox("tree_list_disabled.png");
  ASSERT_TRUE(ovw::save_png(tree_->m_hWnd, png));
  Picture pic = read_png(png);
  EXPECT_EQ(pic.at(100, 5), RGB(200, 200, 200));  // rows 0 and 1 over the columns' width
  EXPECT_EQ(pic.at(100, 16 + 5), RGB(192, 192, 192));
  EXPECT_EQ(pic.at(220, 5), RGB(204, 204, 204));
  // The disabled tile: light grey dots on grey.
  tree_->SetStyle(TLC_BKGNDIMAGE);
  tree_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(ovw::save_png(tree_->m_hWnd, png));
  pic = read_png(png);
  EXPECT_EQ(pic.at(1, 1), RGB(192, 192, 192));
  EXPECT_EQ(pic.at(2, 1), RGB(128, 128, 128));
}

TEST_F(TreeListTest, TheWheelScrollsWholePages) {
  Make(252, 200);  // 198 / 16: 12 rows a page
  tree_->InsertColumn(u"A", TLF_DEFAULT, 100);
  for (int i = 0; i < 50; ++i) tree_->InsertItem(u"row");
  auto wheel = [&](short delta) {
    tree_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(delta)), 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return tree_->GetTopIndex();
  };
  EXPECT_EQ(wheel(-120), 12);
  EXPECT_EQ(wheel(-240), 24);
  EXPECT_EQ(wheel(60), 36);  // less than a notch up counts as down
  EXPECT_EQ(wheel(120), 24);
}

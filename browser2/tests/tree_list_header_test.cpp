// The tree list's header: its dividers, sizing, caption dragging, height and picture.
#include "tree_list_fixture.h"
#include "tree_list_person.h"

#include <browser2/TLCDragWnd.h>

#include "ov_test_files.h"
#include "png_picture.h"

class TreeListHeaderTest : public TreeListTest {
 protected:
  // Columns of 100, 0 and 80 pixels under a shown header.
  void SetUp() override {
    Make();
    tree_->SetStyle(TLC_TREELIST | TLC_HEADER | TLC_HEADDRAGDROP);
    tree_->InsertColumn(u"Name", TLF_DEFAULT, 100);
    tree_->InsertColumn(u"Hidden", TLF_DEFAULT, 0);
    tree_->InsertColumn(u"Value", TLF_DEFAULT, 80);
    header_ = tree_->GetHeaderCtrl();
    ASSERT_GT(header_->GetHeaderHeight(), 0);
    SetForegroundWindow(parent_);
  }
  void TearDown() override {
    ovw::script_clear();
    TreeListTest::TearDown();
  }
  ovw::PointerAt At(int x, int y) {
    POINT p{x, y};
    ClientToScreen(header_->m_hWnd, &p);
    return ovw::at_screen(p.x, p.y);
  }
  void Person() { tree_list_person(parent_); }
  CTreeListHeaderCtrl* header_ = nullptr;
};

// Near the common edge of a column and a zero-width column after it: within 3 pixels left of an
// edge and 2 right of it; equally near, the later column wins only right of the edge.
TEST_F(TreeListHeaderTest, DividersAreFoundNearTheEdges) {
  struct Case {
    int x;
    BOOL hit;
    int column;
    int result;
  } cases[] = {
      {96, FALSE, 0, 0},
      {97, TRUE, 0, TLHHT_ONDIVIDER},
      {99, TRUE, 0, TLHHT_ONDIVIDER},
      {100, TRUE, 1, TLHHT_ONHIDDENDIVIDER},
      {101, TRUE, 1, TLHHT_ONHIDDENDIVIDER},
      {102, TRUE, 1, TLHHT_ONHIDDENDIVIDER},
      {103, FALSE, 0, 0},
      {177, TRUE, 2, TLHHT_ONDIVIDER},
      {181, TRUE, 2, TLHHT_ONDIVIDER},  // the area ends 2 right of the last edge
      {182, FALSE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    int result = 0, column = -1;
    EXPECT_EQ(header_->HitTestSize(c.x, 5, &result, &column), c.hit);
    if (c.hit) {
      EXPECT_EQ(column, c.column);
      EXPECT_EQ(result, c.result);
    }
  }
  // A fixed-width column offers no divider, but its width still moves the others'.
  tree_->SetColumnFormat(0, TLF_FIXEDWIDTH, 0);
  int column = -1;
  EXPECT_TRUE(header_->HitTestSize(99, 5, nullptr, &column));
  EXPECT_EQ(column, 1);
  tree_->SetColumnFormat(1, TLF_FIXEDWIDTH, 0);
  EXPECT_FALSE(header_->HitTestSize(99, 5, nullptr, &column));
  EXPECT_TRUE(header_->HitTestSize(179, 5, nullptr, &column));
  EXPECT_EQ(column, 2);
}

TEST_F(TreeListHeaderTest, CaptionPartsAndGaps) {
  tree_->SetColumnFormat(0, TLF_SORTABLE, 0);
  int flags = 0, column = -1;
  ASSERT_TRUE(header_->HitTest(1, 5, &flags, &column));
  EXPECT_EQ(column, 0);
  EXPECT_EQ(flags, TLHHT_ONEDGE);
  ASSERT_TRUE(header_->HitTest(90, 5, &flags, &column));
  EXPECT_EQ(flags, TLHHT_ONSORTARROW);
  ASSERT_TRUE(header_->HitTest(40, 5, &flags, &column));
  EXPECT_EQ(flags, TLHHT_ONTEXT);
  EXPECT_FALSE(header_->HitTest(181, 5, &flags, &column));

  int kind = 0;
  ASSERT_TRUE(header_->HitTestGaps(-10, 5, &kind, &column));
  EXPECT_EQ(kind, TLHHT_GAPBEFORE);
  EXPECT_EQ(column, 0);
  ASSERT_TRUE(header_->HitTestGaps(160, 5, &kind, &column));
  EXPECT_EQ(kind, TLHHT_GAPAFTER);
  EXPECT_EQ(column, 2);
  EXPECT_FALSE(header_->HitTestGaps(197, 5, &kind, &column));
}

// Dragging the divider of the zero-width column gives it a width; a double click fits a column.
TEST_F(TreeListHeaderTest, DividersSizeAndFitColumns) {
  ovw::script_pointer_press(At(101, 5));
  ovw::script_pointer_move(At(111, 5));
  ovw::script_pointer_move(At(131, 5));
  Person();
  EXPECT_EQ(tree_->GetColumnWidth(1), 30);  // live while the divider moves
  ovw::script_pointer_release(At(131, 5));
  Person();
  EXPECT_EQ(tree_->GetColumnWidth(1), 30);
  EXPECT_EQ(GetCapture(), nullptr);

  tree_->InsertItem(u"A name rather longer than the column");
  ovw::script_pointer_double_click(At(98, 5));
  Person();
  EXPECT_GT(tree_->GetColumnWidth(0), 100);
}

// A caption dropped left of the header becomes first; next to its own place nothing changes.
TEST_F(TreeListHeaderTest, DraggedCaptionsReorderTheColumns) {
  auto order = [&] {
    std::vector<int> o(3);
    tree_->GetColumnOrderArray(o.data(), 3);
    return o;
  };
  ovw::script_pointer_press(At(150, 5));
  ovw::script_pointer_move(At(120, 6));
  ovw::script_pointer_move(At(-10, 7));
  Person();
  ASSERT_NE(header_->m_pDragWnd, nullptr);
  CRect dragged;
  header_->m_pDragWnd->GetWindowRect(&dragged);
  CRect head;
  header_->GetWindowRect(&head);
  EXPECT_EQ(dragged.top, head.top);  // without full drag the caption moves only sideways
  ovw::script_pointer_release(At(-10, 7));
  Person();
  EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(header_->m_pDragWnd, nullptr);
  EXPECT_EQ(header_->m_pDropWnd, nullptr);

  // Column 0 now lies at 80..180: dropped on the gap just before itself.
  ovw::script_pointer_press(At(130, 5));
  ovw::script_pointer_move(At(100, 5));
  ovw::script_pointer_move(At(84, 5));
  ovw::script_pointer_release(At(84, 5));
  Person();
  EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));

  // Without a drag style a press on a caption only takes the focus.
  tree_->SetStyle(TLC_TREELIST | TLC_HEADER);
  ovw::script_pointer_press(At(130, 5));
  ovw::script_pointer_move(At(10, 5));
  ovw::script_pointer_release(At(10, 5));
  Person();
  EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
}

TEST_F(TreeListHeaderTest, HeightFollowsTheFont) {
  struct Case {
    int font;
    int height;
  } cases[] = {{-13, 19}, {0, 20}, {14, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    LOGFONTW lf{};
    lf.lfHeight = c.font;
    lstrcpyW(lf.lfFaceName, u"MS Sans Serif");
    tree_->GetFont()->DeleteObject();
    tree_->GetFont()->CreateFontIndirect(&lf);
    header_->SetHeaderFont();
    header_->SetHeaderHeight(-1);
    EXPECT_EQ(header_->GetHeaderHeight(), c.height);
  }
}

// The first sort column's ascending arrow (image 1) at the right of its caption; a sortable
// column outside the sort list shows image 0.
TEST_F(TreeListHeaderTest, ThePictureShowsTheSortArrows) {
  tree_->SetColumnFormat(0, TLF_SORTABLE | TLF_SORT_UP, 0);
  tree_->SetColumnFormat(2, TLF_SORTABLE, 0);
  tree_->m_arSorts = {0};
  header_->Invalidate();
  const std::string png = ov_test::sandbox("tree_list_header.png");
  ASSERT_TRUE(ovw::save_png(header_->m_hWnd, png));
  const Picture pic = read_png(png);
  const int h = header_->GetHeaderHeight();
  const int top = (h - 1 - 16) / 2;
  const int left = 100 - 1 - 3 - 8;  // the content's right 8 pixels
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(pic.at(left + 3, top + 6), RGB(0, 0, 0));  // the arrow's point
  EXPECT_EQ(pic.at(left, top + 9), RGB(0, 0, 0));      // its base
  EXPECT_EQ(pic.at(left, top + 6), face);
  const int left2 = 180 - 1 - 3 - 8;
  EXPECT_EQ(pic.at(left2 + 3, top + 7), RGB(128, 128, 128));  // the grey dot of image 0
  EXPECT_EQ(pic.at(left2 + 3, top + 6), face);
}

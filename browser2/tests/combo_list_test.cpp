// The list with drop-down cells on its own: hit testing with inclusive column spans in display
// order (the boundary pixel belongs to the left column), outside report view the plain hit test,
// and the drop-down's place: 3 pixels narrower than its column, ten rows deep, inside the list.
#include <browser2/ComboListCtrl.h>

#include <gtest/gtest.h>
#include <win32/list_view_order.h>
#include <win32/user_sizing.h>

#include <vector>

namespace {

class ComboList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(list.Create(WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &holder, 31));
    int c = 0;
    for (int width : {50, 60, 70, 80}) list.InsertColumn(c++, u"C", LVCFMT_LEFT, width);
    for (int r = 0; r < 3; ++r) list.InsertItem(r, u"row");
  }
  void TearDown() override {
    list.DestroyWindow();
    holder.DestroyWindow();
  }
  CWnd holder;
  CComboListCtrl list;
};

}  // namespace

TEST_F(ComboList, ColumnsByInclusiveSpansInDisplayOrder) {
  RECT row{};
  row.left = LVIR_BOUNDS;
  ASSERT_TRUE(list.SendMessage(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)));
  const int y = (row.top + row.bottom) / 2, x0 = row.left;
  struct Case {
    int x, row, column;
  };
  for (const Case& c : {Case{x0 + 10, 1, 0}, Case{x0 + 50, 1, 0}, Case{x0 + 51, 1, 1}, Case{x0 + 110, 1, 1},
                        Case{x0 + 111, 1, 2}, Case{x0 + 259, 1, 3}}) {
    int column = -1;
    EXPECT_EQ(list.HitTestEx(POINT{c.x, y}, &column), c.row) << c.x - x0;
    EXPECT_EQ(column, c.column) << c.x - x0;
  }
  // Shown as 2, 0, 3, 1: the first 70 pixels are column 2.
  const int order[] = {2, 0, 3, 1};
  ASSERT_TRUE(list.SendMessage(LVM_SETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(order)));
  int column = -1;
  EXPECT_EQ(list.HitTestEx(POINT{x0 + 70, y}, &column), 1);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(list.HitTestEx(POINT{x0 + 71, y}, &column), 1);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(list.HitTestEx(POINT{x0 + 290, y + 150}, &column), -1);  // below the rows
  // Outside report view: the plain hit test and column 0.
  list.ModifyStyle(LVS_REPORT, 0);
  LVHITTESTINFO plain{};
  plain.pt = POINT{x0 + 111, y};
  const int expected = int(list.SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&plain)));
  column = -1;
  EXPECT_EQ(list.HitTestEx(POINT{x0 + 111, y}, &column), expected);
  EXPECT_EQ(column, 0);
}

TEST_F(ComboList, TheDropDownLiesOverItsCell) {
  RECT row{};
  row.left = LVIR_BOUNDS;
  ASSERT_TRUE(list.SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
  const int height = row.bottom - row.top;
  const std::vector<CString> choices = {CString(u"Keep"), CString(u"Update"), CString(u"Skip")};
  CInPlaceList* drop = list.OpenInPlaceList(0, 2, choices, 1);
  ASSERT_NE(drop, nullptr);
  // The drop-down's rectangle with its list shown.
  CRect placed;
  drop->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&placed));
  list.ScreenToClient(&placed);
  EXPECT_EQ(placed.left, row.left + 110);
  EXPECT_EQ(placed.Width(), 70 - 3);
  EXPECT_EQ(placed.top, row.top);
  EXPECT_EQ(placed.Height(), 10 * height);
  EXPECT_EQ(drop->GetCount(), 3);
  EXPECT_EQ(drop->GetCurSel(), 1);
  EXPECT_EQ(::GetDlgCtrlID(drop->m_hWnd), 106);
  list.CloseInPlaceList();
  // The last column reaches past the list's right edge (50 + 60 + 70 + 80 = 260 of 300 less the
  // scroll bar is still inside): widened, it is cut at the edge.
  list.SendMessage(LVM_SETCOLUMNWIDTH, 3, 200);
  drop = list.OpenInPlaceList(0, 3, choices, 0);
  ASSERT_NE(drop, nullptr);
  drop->GetWindowRect(&placed);
  list.ScreenToClient(&placed);
  CRect client;
  list.GetClientRect(&client);
  EXPECT_EQ(placed.right, client.right);
  list.CloseInPlaceList();
  EXPECT_EQ(list.OpenInPlaceList(0, 4, choices, 0), nullptr);  // no such column
  EXPECT_EQ(list.OpenInPlaceList(7, 1, choices, 0), nullptr);  // no such row
}

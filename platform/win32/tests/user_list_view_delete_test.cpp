// A report-view list tells its owner of each row that goes, with its item data: one row, all rows
// (unless the owner declines), and the rows left when the list is destroyed.
#include "win32/commctrl.h"
#include "win32/list_view_delete.h"
#include "win32/user.h"
#include "ov_test_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The owner's window procedure turns each deletion notice into a line of text in g_heard, and the
// one test compares those lines exactly, so a missing, extra or misplaced notice fails it. The
// notices have been recorded by the time the SendMessageW or DestroyWindow that causes them
// returns, so no message loop is needed. Each step empties g_heard just before it acts, and
// g_allAnswer sets the owner's reply to the question that comes before all rows go.
std::vector<std::string> g_heard;
LRESULT g_allAnswer = FALSE;

LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
    if (nm->hdr.code == LVN_DELETEITEM) {
      g_heard.push_back("row " + std::to_string(nm->iItem) + " data " + std::to_string(nm->lParam));
    } else if (nm->hdr.code == LVN_DELETEALLITEMS) {
      g_heard.push_back("all");
      return g_allAnswer;
    }
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

TEST(ListViewDelete, OwnerHearsOfEveryRowThatGoes) {
  HWND owner = ov_test_owner_window(u"OvListDeleteOwner", owner_proc, WS_OVERLAPPEDWINDOW, 300, 200);
  auto fill = [&](HWND lv) {
    for (int i = 0; i < 3; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(u"row");
      // The data tells the rows apart when their indexes shift: once row 1 is gone, data 102 sits
      // at index 1.
      item.lParam = 100 + i;
      SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  };
  auto make = [&] {
    HWND lv = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | LVS_REPORT, 0, 0, 200, 100, owner, nullptr, nullptr, nullptr);
    fill(lv);
    return lv;
  };
  HWND lv = make();
  g_heard.clear();
  SendMessageW(lv, LVM_DELETEITEM, 1, 0);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"row 1 data 101"}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 2);

  g_heard.clear();
  SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
  // The rows go from the front, so each is row 0 when it is reported. Data 101 is absent because
  // that row went above.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"all", "row 0 data 100", "row 0 data 102"}));

  fill(lv);
  g_heard.clear();
  g_allAnswer = TRUE;
  SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"all"}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 0);
  // Destroying the list asks the same question, and TRUE would silence the three row notices
  // expected below.
  g_allAnswer = FALSE;

  fill(lv);
  g_heard.clear();
  DestroyWindow(lv);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"all", "row 0 data 100", "row 0 data 101", "row 0 data 102"}));
  DestroyWindow(owner);
}

}  // namespace

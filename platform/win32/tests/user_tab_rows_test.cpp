// A tab control's tabs in one row or in several.
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/user.h"

#include <gtest/gtest.h>


// A multi-line control starts a new row where the next tab would pass its right edge; the display
// area lies below all rows. A single-line one keeps one row whatever the width.
TEST(TabRows, MultiLineTabsWrapAndTheDisplayAreaFollows) {
  InitCommonControls();
  struct Case {
    DWORD style;
    int rows;
  } cases[] = {{TCS_MULTILINE, 3}, {0, 1}};
  for (const Case& c : cases) {
    HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_POPUP | c.style, 0, 0, 100, 200, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), 0);
    for (int i = 0; i < 5; ++i) {
      WCHAR text[] = u"Tab n";  // 42 pixels: two fit in a row of 100
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(i), LPARAM(&item));
    }
    EXPECT_EQ(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), c.rows) << c.style;
    RECT third{}, first{};
    SendMessageW(tabs, TCM_GETITEMRECT, 0, LPARAM(&first));
    SendMessageW(tabs, TCM_GETITEMRECT, 2, LPARAM(&third));
    EXPECT_EQ(third.top - first.top, c.rows > 1 ? first.bottom - first.top : 0) << c.style;
    RECT area{0, 0, 100, 200};
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, LPARAM(&area));
    EXPECT_EQ(area.top, 4 + c.rows * (first.bottom - first.top)) << c.style;
    DestroyWindow(tabs);
  }
}

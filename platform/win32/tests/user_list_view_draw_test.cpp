// A report-view list's custom draw stages, its header's item clicks and the drop highlight of a
// row, as the owner hears and sees them.
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/list_view_checks.h"
#include "win32/list_view_draw.h"
#include "win32/user.h"
#include "ov_test_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// What the owner heard, and how it answers custom draw: rows and cells asked for, and cell 1 of
// every row drawn white on dark blue.
std::vector<std::string> g_heard;
// The state changes heard (LVN_ITEMCHANGED): row, old and new state.
std::vector<std::string> g_changes;
bool g_wantItems = true, g_wantCells = true;
const COLORREF kDark = RGB(0, 0, 128);

LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
      const DWORD stage = cd->nmcd.dwDrawStage;
      if (stage == CDDS_PREPAINT) {
        g_heard.push_back("paint");
        return g_wantItems ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
      }
      if (stage == CDDS_ITEMPREPAINT) {
        g_heard.push_back("row " + std::to_string(cd->nmcd.dwItemSpec) + " param " + std::to_string(cd->nmcd.lItemlParam));
        return g_wantCells ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
      }
      if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        g_heard.push_back("cell " + std::to_string(cd->nmcd.dwItemSpec) + "." + std::to_string(cd->iSubItem));
        if (cd->iSubItem == 1) {
          cd->clrTextBk = kDark;
          cd->clrText = RGB(255, 255, 255);
          return CDRF_NEWFONT;
        }
      }
      return CDRF_DODEFAULT;
    }
    if (hdr->code == HDN_ITEMCLICKW) {
      auto* nm = reinterpret_cast<NMHEADERW*>(lp);
      g_heard.push_back("header " + std::to_string(nm->iItem) + " id " + std::to_string(hdr->idFrom));
    } else if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      g_changes.push_back(std::to_string(nm->iItem) + ": " + std::to_string(nm->uOldState) + " -> " +
                          std::to_string(nm->uNewState));
    } else if (hdr->code == LVN_COLUMNCLICK) {
      g_heard.push_back("column " + std::to_string(reinterpret_cast<NMLISTVIEW*>(lp)->iSubItem));
    }
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

struct ListDraw : ::testing::Test {
  HWND owner = nullptr, lv = nullptr;
  void SetUp() override {
    g_heard.clear();
    g_changes.clear();
    g_wantItems = g_wantCells = true;
    owner = ov_test_owner_window(u"OvListDrawOwner", owner_proc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300);
    lv = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 200, owner,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    for (const char16_t* title : {u"Name", u"Material"}) {
      column.pszText = const_cast<LPWSTR>(title);
      SendMessageW(lv, LVM_INSERTCOLUMNW, 9, reinterpret_cast<LPARAM>(&column));
    }
    for (int i = 0; i < 2; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(u"Row");
      item.lParam = 10 + i;
      SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      item.iSubItem = 1;
      item.pszText = const_cast<LPWSTR>(u"WWWW");
      SendMessageW(lv, LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
  }
  void TearDown() override { DestroyWindow(owner); }
  int line() const {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r.bottom - r.top;
  }
  // The colours seen in a rectangle of the list.
  std::vector<COLORREF> colours(int x0, int y0, int x1, int y1) {
    InvalidateRect(lv, nullptr, TRUE);
    UpdateWindow(lv);
    std::vector<COLORREF> seen;
    HDC dc = GetDC(lv);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    ReleaseDC(lv, dc);
    return seen;
  }
  static bool has(const std::vector<COLORREF>& seen, COLORREF c) { return std::find(seen.begin(), seen.end(), c) != seen.end(); }
};

// The owner hears the paint, each row with its parameter and each of its cells; its colours for
// cell 1 fill that cell only, text in its text colour. A row the owner is not asked about per cell
// keeps the window's colours.
TEST_F(ListDraw, CustomDrawStagesColourTheCellsTheOwnerAsksFor) {
  const int h = line();
  auto cell1 = colours(105, h + 1, 195, 2 * h - 1);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"paint", "row 0 param 10", "cell 0.0", "cell 0.1", "row 1 param 11",
                                               "cell 1.0", "cell 1.1"}));
  EXPECT_TRUE(has(cell1, kDark));
  EXPECT_TRUE(has(cell1, RGB(255, 255, 255)));  // the text
  EXPECT_FALSE(has(colours(5, h + 1, 95, 2 * h - 1), kDark));

  g_heard.clear();
  g_wantCells = false;
  EXPECT_FALSE(has(colours(105, h + 1, 195, 2 * h - 1), kDark));
  EXPECT_EQ(g_heard, (std::vector<std::string>{"paint", "row 0 param 10", "row 1 param 11"}));

  g_heard.clear();
  g_wantItems = false;
  colours(0, 0, 1, 1);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"paint"}));
}

// A click on a title reaches the owner from the header (control id 0) before the column click; a
// click on a row is no header click.
TEST_F(ListDraw, HeaderItemClickComesFromTheHeaderFirst) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(IsWindow(header));
  EXPECT_EQ(GetParent(header), lv);
  EXPECT_EQ(GetDlgCtrlID(header), 0);
  g_wantItems = false;
  const int h = line();
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, h / 2));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(150, h / 2));
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, h + h / 2));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(150, h + h / 2));
  std::vector<std::string> clicks;
  for (const auto& s : g_heard)
    if (s != "paint") clicks.push_back(s);
  EXPECT_EQ(clicks, (std::vector<std::string>{"header 1 id 0", "column 1"}));

  // The title a click names can be changed in place; a column past the last cannot.
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT;
  column.pszText = const_cast<LPWSTR>(u"Colour");
  EXPECT_TRUE(SendMessageW(lv, LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)));
  EXPECT_FALSE(SendMessageW(lv, LVM_SETCOLUMNW, 2, reinterpret_cast<LPARAM>(&column)));
  WCHAR title[32] = {};
  column.pszText = title;
  column.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(lv, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)));
  EXPECT_EQ(std::u16string(title), u"Colour");
}

// A row marked as a drop target shows the highlight as a selected row does, and only while marked;
// the mark is a state of its own beside the selection.
TEST_F(ListDraw, DropHighlightShowsWhileMarked) {
  g_wantItems = false;
  const int h = line();
  const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_FALSE(has(colours(5, 2 * h + 1, 95, 3 * h - 1), hi));
  LVITEMW state{};
  state.state = LVIS_DROPHILITED;
  state.stateMask = LVIS_DROPHILITED;
  SendMessageW(lv, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 1, LVIS_DROPHILITED | LVIS_SELECTED), LVIS_DROPHILITED);
  EXPECT_TRUE(has(colours(5, 2 * h + 1, 95, 3 * h - 1), hi));
  EXPECT_FALSE(has(colours(5, h + 1, 95, 2 * h - 1), hi));
  state.state = 0;
  SendMessageW(lv, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&state));
  EXPECT_FALSE(has(colours(5, 2 * h + 1, 95, 3 * h - 1), hi));
}

// A row marked cut shows its text in the grey of disabled text; selected, it shows the highlight.
TEST_F(ListDraw, CutRowsShowGreyText) {
  g_wantItems = false;
  const int h = line();
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  EXPECT_FALSE(has(colours(5, 2 * h + 1, 95, 3 * h - 1), grey));
  LVITEMW state{};
  state.state = LVIS_CUT;
  state.stateMask = LVIS_CUT;
  SendMessageW(lv, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  EXPECT_TRUE(has(colours(5, 2 * h + 1, 95, 3 * h - 1), grey));
  EXPECT_FALSE(has(colours(5, h + 1, 95, 2 * h - 1), grey));
  state.state = LVIS_SELECTED;
  state.stateMask = LVIS_SELECTED;
  SendMessageW(lv, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  EXPECT_FALSE(has(colours(5, 2 * h + 1, 95, 3 * h - 1), grey));
  EXPECT_TRUE(has(colours(5, 2 * h + 1, 95, 3 * h - 1), GetSysColor(COLOR_HIGHLIGHT)));
}

// A bitmap taller than the list's images gives its top rows (a 16-pixel picture in a list of
// 12-pixel images); one lower than them gives nothing.
TEST(ImageListStrips, TallerBitmapGivesItsTopRows) {
  HIMAGELIST list = ImageList_Create(12, 12, ILC_COLOR24 | ILC_MASK, 0, 1);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP tall = CreateCompatibleBitmap(screen, 16, 16), low = CreateCompatibleBitmap(screen, 12, 8);
  HGDIOBJ old = SelectObject(dc, tall);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT top{0, 0, 16, 12}, bottom{0, 12, 16, 16};
  FillRect(dc, &top, red);
  FillRect(dc, &bottom, blue);
  SelectObject(dc, old);
  EXPECT_EQ(ImageList_AddMasked(list, tall, RGB(255, 255, 255)), 0);
  EXPECT_EQ(ImageList_Add(list, low, nullptr), -1);
  EXPECT_EQ(ImageList_GetImageCount(list), 1);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 12, 12);
  old = SelectObject(dc, canvas);
  ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(GetPixel(dc, 6, 11), RGB(255, 0, 0));
  SelectObject(dc, old);
  for (HGDIOBJ o : {HGDIOBJ(tall), HGDIOBJ(low), HGDIOBJ(canvas), HGDIOBJ(red), HGDIOBJ(blue)}) DeleteObject(o);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ImageList_Destroy(list);
}

}  // namespace

// Check boxes: the style gives the rows an unchecked box; a press on a box turns it over and the
// owner hears the change, the selection staying as it was; a press beside the box selects; a row
// inserted afterwards comes with its box, and a box set by message is heard as well and drawn.
TEST_F(ListDraw, CheckBoxesTurnOverOnAPressOnTheBoxAndTellTheOwner) {
  ASSERT_FALSE(ListView_GetCheckState(lv, 0));
  SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), LRESULT(INDEXTOSTATEIMAGEMASK(1)));
  const int h = line();
  const int y = h + h / 2;  // the first row, below the title line
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(5, y));
  EXPECT_TRUE(ListView_GetCheckState(lv, 0));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  EXPECT_EQ(g_changes, (std::vector<std::string>{"0: 4096 -> 8192"}));
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(5, y));
  EXPECT_FALSE(ListView_GetCheckState(lv, 0));

  g_changes.clear();
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, y));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(60, y));
  EXPECT_FALSE(ListView_GetCheckState(lv, 0));
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 0);

  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = 2;
  item.pszText = const_cast<LPWSTR>(u"New");
  ASSERT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 2);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), LRESULT(INDEXTOSTATEIMAGEMASK(1)));
  g_changes.clear();
  // The middle of row 1's box.
  const int box = std::max(6, h - 4), cx = 2 + box / 2, cy = 2 * h + (h - box) / 2 + box / 2;
  EXPECT_EQ(colours(cx, cy, cx + 1, cy + 1), std::vector<COLORREF>{GetSysColor(COLOR_WINDOW)});
  ListView_SetCheckState(lv, 1, TRUE);
  EXPECT_EQ(g_changes, (std::vector<std::string>{"1: 4096 -> 8192"}));
  EXPECT_TRUE(ListView_GetCheckState(lv, 1));
  EXPECT_EQ(colours(cx, cy, cx + 1, cy + 1), std::vector<COLORREF>{GetSysColor(COLOR_WINDOWTEXT)});
}

// A state image list shows each row's state image (state bits 1 up: image index - 1) in front of
// the row; its room is kept for a row without one, the label follows it, and a hit on it says so.
TEST_F(ListDraw, StateImagesStandBeforeTheRows) {
  HIMAGELIST states = ImageList_Create(8, 8, ILC_COLOR24, 2, 0);
  HDC screen = GetDC(nullptr);
  for (COLORREF c : {RGB(200, 0, 0), RGB(0, 200, 0)}) {
    HBITMAP picture = CreateCompatibleBitmap(screen, 8, 8);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, picture);
    HBRUSH brush = CreateSolidBrush(c);
    RECT all{0, 0, 8, 8};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_Add(states, picture, nullptr);
    DeleteObject(picture);
  }
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(SendMessageW(lv, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(states)), 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETIMAGELIST, LVSIL_STATE, 0), reinterpret_cast<LRESULT>(states));
  LVITEMW state{};
  state.stateMask = LVIS_STATEIMAGEMASK;
  state.state = INDEXTOSTATEIMAGEMASK(2);
  SendMessageW(lv, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  g_wantItems = false;
  const int h = line();
  EXPECT_TRUE(has(colours(0, h, 8, 2 * h), RGB(0, 200, 0)));  // row 0: image 1
  const auto row1 = colours(0, 2 * h, 8, 3 * h);                 // row 1: no state image
  EXPECT_FALSE(has(row1, RGB(0, 200, 0)));
  EXPECT_FALSE(has(row1, RGB(200, 0, 0)));
  RECT label{};
  label.left = LVIR_LABEL;
  SendMessageW(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
  EXPECT_EQ(label.left, 10);  // after the state image's room
  LVHITTESTINFO hit{};
  hit.pt = {3, 2 * h + 2};
  EXPECT_EQ(SendMessageW(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.flags, UINT(LVHT_ONITEMSTATEICON));
  hit.pt = {40, 2 * h + 2};
  SendMessageW(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.flags, UINT(LVHT_ONITEMLABEL));
  SendMessageW(lv, LVM_SETIMAGELIST, LVSIL_STATE, 0);
  ImageList_Destroy(states);
}

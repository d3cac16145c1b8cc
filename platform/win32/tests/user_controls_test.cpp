// Standard and common controls: what they keep and the notifications they send their parents.
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/user.h"
#include "ov_test_files.h"
#include "ov_test_window.h"
#include "png_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Note {
  UINT msg;
  int id;
  UINT code;
};
std::vector<Note> g_notes;
LRESULT g_notifyAnswer = 0;

LRESULT CALLBACK parent_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) g_notes.push_back({m, LOWORD(wp), HIWORD(wp)});
  if (m == WM_HSCROLL || m == WM_VSCROLL) g_notes.push_back({m, GetDlgCtrlID(reinterpret_cast<HWND>(lp)), LOWORD(wp)});
  if (m == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    g_notes.push_back({m, int(hdr->idFrom), hdr->code});
    return g_notifyAnswer;
  }
  return DefWindowProcW(h, m, wp, lp);
}

struct Controls : ::testing::Test {
  HWND parent = nullptr;
  void SetUp() override {
    parent = ov_test_owner_window(u"OvCtlParent", parent_proc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400);
    g_notes.clear();
  }
  HWND make(LPCWSTR cls, DWORD style, int id, LPCWSTR text = u"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  std::vector<UINT> codes(int id) {
    std::vector<UINT> v;
    for (auto& n : g_notes)
      if (n.id == id) v.push_back(n.code);
    return v;
  }
};

TEST_F(Controls, ButtonsCheckAndNotifyAsClicked) {
  HWND check = make(u"Button", BS_AUTOCHECKBOX, 1);
  HWND three = make(u"Button", BS_AUTO3STATE, 2);
  HWND r1 = make(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 3);
  HWND r2 = make(u"Button", BS_AUTORADIOBUTTON, 4);
  HWND other = make(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 5);
  HWND push = make(u"Button", BS_PUSHBUTTON, 6);
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  for (LRESULT want : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
    SendMessageW(three, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(three, BM_GETCHECK, 0, 0), want);
  }
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(r1, BM_CLICK, 0, 0);
  SendMessageW(r2, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
  SendMessageW(check, BM_SETCHECK, BST_INDETERMINATE, 0);        // two states only
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), 0);
  EnableWindow(push, FALSE);
  SendMessageW(push, BM_CLICK, 0, 0);
  EXPECT_EQ(codes(1), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
  EXPECT_EQ(codes(2).size(), 3u);
  EXPECT_TRUE(codes(6).empty());  // a disabled button ignores clicks
}

TEST_F(Controls, EditKeepsLimitsSelectionAndNotifies) {
  HWND e = make(u"Edit", ES_NUMBER, 10);
  SendMessageW(e, EM_LIMITTEXT, 4, 0);
  for (char16_t c : std::u16string(u"12a345")) SendMessageW(e, WM_CHAR, c, 0);
  WCHAR buf[32];
  GetWindowTextW(e, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"1234");  // the letter is refused, the limit holds
  auto c = codes(10);
  EXPECT_EQ(std::count(c.begin(), c.end(), UINT(EN_CHANGE)), 4);
  EXPECT_EQ(std::count(c.begin(), c.end(), UINT(EN_MAXTEXT)), 1);
  SendMessageW(e, EM_SETSEL, 1, 3);
  DWORD a = 0, b = 0;
  SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 3u);
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"x"));
  GetWindowTextW(e, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"1x4");
  EXPECT_EQ(SendMessageW(e, EM_GETMODIFY, 0, 0), TRUE);
  SendMessageW(e, WM_CHAR, 8, 0);  // backspace
  GetWindowTextW(e, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"14");

  HWND ro = make(u"Edit", ES_READONLY | ES_PASSWORD, 11, u"secret");
  SendMessageW(ro, WM_CHAR, u'z', 0);
  GetWindowTextW(ro, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"secret");
  EXPECT_EQ(SendMessageW(ro, EM_GETPASSWORDCHAR, 0, 0), u'*');
  g_notes.clear();
  SetFocus(e);
  SetFocus(ro);
  EXPECT_EQ(codes(10), (std::vector<UINT>{EN_SETFOCUS, EN_KILLFOCUS}));
}

TEST_F(Controls, ListBoxSortsFindsAndKeepsSelection) {
  HWND lb = make(u"ListBox", LBS_SORT | LBS_NOTIFY, 20);
  for (const char16_t* s : {u"pine", u"Birch", u"oak", u"ash"}) SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  WCHAR buf[32];
  SendMessageW(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"Birch");
  EXPECT_EQ(SendMessageW(lb, LB_GETTEXTLEN, 3, 0), 4);
  EXPECT_EQ(SendMessageW(lb, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(buf)), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"bi")), 1);
  EXPECT_EQ(SendMessageW(lb, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"bi")), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"OAK")), 2);
  SendMessageW(lb, LB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 3, 0), 3);
  EXPECT_TRUE(codes(20).empty());  // programmatic selection does not notify
  SendMessageW(lb, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);  // the selection follows its item
  EXPECT_EQ(SendMessageW(lb, LB_GETITEMDATA, 1, 0), 77);
  SendMessageW(lb, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(codes(20), (std::vector<UINT>{LBN_SELCHANGE}));
  SendMessageW(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zz"));  // no sorting on insert
  SendMessageW(lb, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"zz");
  SendMessageW(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(Controls, DropDownListShowsItsSelection) {
  HWND cb = make(u"ComboBox", CBS_DROPDOWNLIST, 30);
  for (const char16_t* s : {u"Low", u"High"}) SendMessageW(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(cb, CB_SETCURSEL, 1, 0);
  WCHAR buf[32];
  GetWindowTextW(cb, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"High");
  EXPECT_TRUE(codes(30).empty());
  SendMessageW(cb, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 0);
  GetWindowTextW(cb, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"Low");
  EXPECT_EQ(codes(30), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK}));
  EXPECT_EQ(SendMessageW(cb, CB_SETCURSEL, 5, 0), CB_ERR);
  GetWindowTextW(cb, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"");
}

// Choosing by text from the start of the list: the first entry that begins with it, whatever the
// case; a text no entry begins with leaves the selection, and an entry inserted at 0 goes first.
TEST_F(Controls, DropDownListSelectsByTheStartOfAnEntry) {
  HWND cb = make(u"ComboBox", CBS_DROPDOWNLIST, 31);
  for (const char16_t* s : {u"alpha", u"Beta", u"bet"}) SendMessageW(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(cb, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(SendMessageW(cb, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"BET")), 1);
  WCHAR buf[32];
  GetWindowTextW(cb, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"Beta");
  EXPECT_EQ(SendMessageW(cb, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"x")), CB_ERR);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(cb, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"x")), 0);
  EXPECT_EQ(SendMessageW(cb, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(cb, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"X")), 0);
  // An edit lays its text out from the first character: the caret is always in view.
  HWND e = make(u"Edit", ES_AUTOHSCROLL, 32, u"a long text");
  EXPECT_EQ(SendMessageW(e, EM_SCROLLCARET, 0, 0), TRUE);
}

// An open drop-down list is a pop-up window of its own under the field, owned by the combo box's
// top-level window: a picture of that window shows the items, the selected one highlighted. A
// release on a row chooses it, Enter the row the arrows marked, Escape closes the list and keeps the
// selection; each close takes the pop-up away and the closed control covers its field only.
TEST_F(Controls, AnOpenDropDownListShowsItsItemsAndClosesOnAChoiceOrEscape) {
  HWND cb = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 20, 20, 120, 200, parent,
                            reinterpret_cast<HMENU>(intptr_t(31)), nullptr, nullptr);
  for (const char16_t* s : {u"Low", u"Middle", u"High"}) SendMessageW(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(cb, CB_SETCURSEL, 0, 0);
  RECT field;
  GetWindowRect(cb, &field);
  ASSERT_LT(field.bottom - field.top, 40);
  const std::string open_path = ov_test::sandbox("drop_down_open.png"), closed_path = ov_test::sandbox("drop_down_closed.png");
  auto list = [] { return FindWindowExW(nullptr, nullptr, u"ComboLBox", nullptr); };

  ASSERT_EQ(list(), nullptr);
  SendMessageW(cb, CB_SHOWDROPDOWN, TRUE, 0);
  HWND popup = list();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(IsWindowVisible(popup));
  EXPECT_EQ(GetWindow(popup, GW_OWNER), parent);
  EXPECT_NE(GetFocus(), popup);  // the list takes no focus of its own
  RECT shown;
  GetWindowRect(popup, &shown);
  EXPECT_EQ(shown.left, field.left);
  EXPECT_EQ(shown.top, field.bottom);
  EXPECT_EQ(shown.right, field.right);
  EXPECT_EQ(SendMessageW(cb, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
  ASSERT_TRUE(ovw::save_png(parent, open_path));
  Picture p = read_png(open_path);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&shown), 2);
  const int row = (shown.bottom - shown.top - 2) / 3;
  std::vector<int> ink(3), hilite(3);
  for (int r = 0; r < 3; ++r)
    for (int y = shown.top + 1 + r * row; y < shown.top + 1 + (r + 1) * row; ++y)
      for (int x = shown.left + 1; x < shown.right - 1; ++x) {
        ink[size_t(r)] += p.at(x, y) == GetSysColor(COLOR_WINDOWTEXT);
        hilite[size_t(r)] += p.at(x, y) == GetSysColor(COLOR_HIGHLIGHT);
      }
  EXPECT_GT(hilite[0], 0) << "the selected row is highlighted";
  EXPECT_GT(ink[1], 5) << "Middle";
  EXPECT_GT(ink[2], 5) << "High";
  EXPECT_EQ(hilite[1] + hilite[2], 0);

  // A press and release on the third row choose it.
  g_notes.clear();
  const LPARAM third = MAKELPARAM(5, 1 + 2 * row + row / 2);
  SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, third);
  SendMessageW(popup, WM_LBUTTONUP, 0, third);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(codes(31), (std::vector<UINT>{CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK}));

  // Escape after the arrows moved the mark keeps the selection; Enter takes the marked row.
  struct Case {
    int key;
    LRESULT selected;
    std::vector<UINT> notes;
  } cases[] = {{VK_ESCAPE, 2, {CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDCANCEL}},
               {VK_RETURN, 1, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    g_notes.clear();
    SendMessageW(cb, WM_KEYDOWN, VK_F4, 0);
    ASSERT_NE(list(), nullptr);
    SendMessageW(cb, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2) << "the arrows only mark a row";
    SendMessageW(cb, WM_KEYDOWN, WPARAM(c.key), 0);
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(codes(31), c.notes);
  }

  // Closed, the picture shows the parent's background under the field.
  ASSERT_TRUE(ovw::save_png(parent, closed_path));
  p = read_png(closed_path);
  EXPECT_EQ(p.at(shown.left + 10, shown.top + row + row / 2), p.at(shown.right + 20, shown.top + row + row / 2));
  DestroyWindow(cb);
}

// A picture taken right after a control's text changed shows the new text: the paint it waits for
// runs first.
TEST_F(Controls, APictureShowsTheTextAControlWasJustGiven) {
  HWND label = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 120, 20, parent, nullptr, nullptr,
                               nullptr);
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  SetWindowTextW(label, u"Memory 1234");
  const std::string path = ov_test::sandbox("just_given.png");
  ASSERT_TRUE(ovw::save_png(parent, path));
  Picture p = read_png(path);
  int ink = 0;
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 130; ++x) ink += p.at(x, y) == GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_GT(ink, 20);
  DestroyWindow(label);
}

// A trackbar draws its thumb where its position lies along the channel: the thumb's column holds
// far more drawn pixels than a column the channel alone crosses.
TEST_F(Controls, TrackbarsDrawTheirThumbAtThePosition) {
  HWND bar = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 216, 30, parent, nullptr, nullptr,
                             nullptr);
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  const std::string path = ov_test::sandbox("trackbar.png");
  for (int pos : {25, 75}) {
    SCOPED_TRACE(pos);
    SendMessageW(bar, TBM_SETPOS, TRUE, pos);
    ASSERT_TRUE(ovw::save_png(parent, path));
    Picture p = read_png(path);
    const COLORREF face = p.at(10 + 1, 10 + 1);
    auto drawn = [&](int x) {
      int n = 0;
      for (int y = 10; y < 40; ++y) n += p.at(10 + x, y) != face;
      return n;
    };
    // The channel runs between margins of half a thumb: 200 of the 216 pixels.
    const int thumb = 8 + pos * 200 / 100, away = 8 + (100 - pos) * 200 / 100;
    int most = 0;
    for (int x = 0; x < 216; ++x)
      if (drawn(x) > drawn(most)) most = x;
    EXPECT_NEAR(most, thumb, 6);
    EXPECT_GT(drawn(most), 12);
    EXPECT_LT(drawn(away), 10);
  }
  DestroyWindow(bar);
}

// A progress bar fills its done part in the highlight colour: from the left, or from the bottom
// when it stands upright.
TEST_F(Controls, ProgressBarsFillAlongTheirDirection) {
  const std::string path = ov_test::sandbox("progress.png");
  const COLORREF done = GetSysColor(COLOR_HIGHLIGHT);
  for (DWORD style : {DWORD(0), DWORD(PBS_VERTICAL)}) {
    SCOPED_TRACE(style);
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 40, 40, parent, nullptr,
                               nullptr, nullptr);
    SendMessageW(bar, PBM_SETPOS, 25, 0);
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(ovw::save_png(parent, path));
    Picture p = read_png(path);
    // A quarter done: the first 10 columns, or the last 10 rows.
    const bool upright = style & PBS_VERTICAL;
    EXPECT_EQ(p.at(10 + 5, 10 + 35), done);
    EXPECT_EQ(p.at(10 + 5, 10 + 5) == done, !upright);
    EXPECT_EQ(p.at(10 + 35, 10 + 35) == done, upright);
    EXPECT_NE(p.at(10 + 35, 10 + 5), done);
    DestroyWindow(bar);
  }
}

TEST_F(Controls, ScrollPositionsStayInRange) {
  HWND sb = make(u"ScrollBar", SBS_HORZ, 40);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &si, FALSE), 91);  // max - page + 1
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, -5, FALSE), 91);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
  SendMessageW(sb, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(codes(40), (std::vector<UINT>{SB_LINERIGHT, SB_ENDSCROLL}));
  HWND w = make(u"Static", WS_VSCROLL, 41);
  SetScrollRange(w, SB_VERT, 10, 20, FALSE);
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 50, FALSE), 10);
  int lo, hi;
  GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 20);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 20);
}

TEST_F(Controls, CommonControlsKeepValuesAndNotify) {
  HWND pb = make(PROGRESS_CLASSW, 0, 50);
  EXPECT_EQ(SendMessageW(pb, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELONG(0, 100));
  SendMessageW(pb, PBM_SETSTEP, 20, 0);
  SendMessageW(pb, PBM_STEPIT, 0, 0);
  SendMessageW(pb, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(pb, PBM_STEPIT, 0, 0), 40);
  EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 10);  // past the end it starts over
  EXPECT_EQ(SendMessageW(pb, PBM_SETPOS, 99, 0), 10);
  EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 50);

  HWND tb = make(TRACKBAR_CLASSW, 0, 51);
  SendMessageW(tb, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
  SendMessageW(tb, TBM_SETPOS, TRUE, 10);
  SendMessageW(tb, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 9);
  EXPECT_EQ(codes(51), (std::vector<UINT>{TB_LINEUP, TB_ENDTRACK}));

  HWND edit = make(u"Edit", 0, 52);
  HWND ud = make(UPDOWN_CLASSW, UDS_SETBUDDYINT, 53);
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(ud, UDM_SETRANGE32, 0, 2000);
  SendMessageW(ud, UDM_SETPOS32, 0, 999);
  SendMessageW(ud, WM_KEYDOWN, VK_UP, 0);
  WCHAR buf[32];
  GetWindowTextW(edit, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"1,000");
  g_notifyAnswer = 1;  // the parent refuses the next change
  SendMessageW(ud, WM_KEYDOWN, VK_UP, 0);
  g_notifyAnswer = 0;
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 1000);
  SetWindowTextW(edit, u"12x");
  BOOL failed = FALSE;
  SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
  EXPECT_TRUE(failed);
  EXPECT_EQ(std::count_if(g_notes.begin(), g_notes.end(), [](const Note& n) { return n.code == UINT(UDN_DELTAPOS); }), 2);

  HWND tab = make(WC_TABCONTROLW, 0, 54);
  for (const char16_t* s : {u"Sun", u"Sky"}) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(s);
    SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  g_notes.clear();
  g_notifyAnswer = 1;  // the page refuses to be left
  SendMessageW(tab, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  g_notifyAnswer = 0;
  SendMessageW(tab, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(codes(54), (std::vector<UINT>{UINT(TCN_SELCHANGING), UINT(TCN_SELCHANGING), UINT(TCN_SELCHANGE)}));
  RECT r{0, 0, 200, 100};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.top, 0);
}

// A tab whose item names an image of the control's image list shows it at its left, centred in
// the tab's height; a tab without one, or a control without a list, shows none.
TEST_F(Controls, TabsDrawTheirImagesFromTheImageList) {
  HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 60, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(55)), nullptr, nullptr);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  HDC screen = GetDC(nullptr);
  HBITMAP green = CreateCompatibleBitmap(screen, 16, 16);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, green);
  HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
  RECT all{0, 0, 16, 16};
  FillRect(mem, &all, brush);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(ImageList_Add(list, green, nullptr), 0);
  struct Item {
    const char16_t* text;
    int image;
  } items[] = {{u"Lit", 0}, {u"Dark", -1}};
  for (const Item& i : items) {
    TCITEMW it{};
    it.mask = TCIF_TEXT | TCIF_IMAGE;
    it.pszText = const_cast<LPWSTR>(i.text);
    it.iImage = i.image;
    SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&it));
  }
  RECT lit{}, dark{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&lit));
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&dark));
  auto green_at = [&](const RECT& r) {
    RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    HDC dc = GetDC(tab);
    const COLORREF c = GetPixel(dc, r.left + 4 + 8, (r.top + r.bottom) / 2);
    ReleaseDC(tab, dc);
    return c == RGB(0, 200, 0);
  };
  EXPECT_FALSE(green_at(lit));  // no image list yet
  SendMessageW(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
  EXPECT_TRUE(green_at(lit));
  EXPECT_FALSE(green_at(dark));
  DestroyWindow(tab);
  ImageList_Destroy(list);
  DeleteObject(green);
  DeleteObject(brush);
}

// Each tab is as wide as its caption in the control's font with padding, clicks follow the
// tabs, each tab has an outline and the selected one is joined to the display area.
TEST_F(Controls, TabsFitTheirCaptionsInTheControlsFont) {
  HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 460, 120, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(56)), nullptr, nullptr);
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Sans");
  SendMessageW(tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const char16_t* captions[] = {u"Main", u"Quality", u"Ground Plane", u"Haze"};
  for (const char16_t* c : captions) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(c);
    SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&it));
  }
  HDC dc = GetDC(tab);
  HGDIOBJ old = SelectObject(dc, font);
  std::vector<RECT> rects(4);
  for (int i = 3; i >= 0; --i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&rects[size_t(i)])));
    const RECT& r = rects[size_t(i)];
    SIZE extent{};
    GetTextExtentPoint32W(dc, captions[i], lstrlenW(captions[i]), &extent);
    EXPECT_GE(r.right - r.left, extent.cx + 8);
    // A click near a tab's right end selects that tab.
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), i);
  }
  for (int i = 1; i < 4; ++i) EXPECT_EQ(rects[size_t(i)].left, rects[size_t(i - 1)].right);
  SelectObject(dc, old);
  RECT area{0, 0, 460, 120};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, rects[0].bottom);
  RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const int mid0 = (rects[0].left + rects[0].right) / 2, mid1 = (rects[1].left + rects[1].right) / 2;
  // The raised edges' highlight lies one pixel in.
  EXPECT_NE(GetPixel(dc, mid1, rects[1].top + 1), face) << "an unselected tab's outline";
  EXPECT_NE(GetPixel(dc, mid1, rects[1].bottom + 1), face) << "the display area's border below it";
  EXPECT_EQ(GetPixel(dc, mid0, rects[0].bottom + 1), face) << "the selected tab is open to the display area";
  EXPECT_NE(GetPixel(dc, rects[3].right + 20, rects[0].bottom + 1), face) << "the border beside the tabs";
  ReleaseDC(tab, dc);
  DestroyWindow(tab);
  DeleteObject(font);
}

// A group box draws its frame and caption only: the controls inside it show in the window's
// picture, and the pointer passes through it. Push buttons show a raised edge, sunken while
// pushed, and the default one a dark frame.
TEST_F(Controls, GroupBoxesFrameTheirControlsAndButtonsHaveEdges) {
  HWND box = CreateWindowExW(0, u"Button", u"Show", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 200, 100, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(60)), nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 30, 40, 80, 24, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(61)), nullptr, nullptr);
  HWND push = CreateWindowExW(0, u"Button", u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 230, 10, 80, 24, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(62)), nullptr, nullptr);
  HWND def = CreateWindowExW(0, u"Button", u"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 230, 40, 80, 24, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(63)), nullptr, nullptr);
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
  const std::string path = ov_test::sandbox("group.png");
  ASSERT_TRUE(ovw::save_png(parent, path));
  Picture p = read_png(path);
  ASSERT_GT(p.w, 320);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(p.at(70, 52), GetSysColor(COLOR_WINDOW)) << "the edit inside the group box";
  EXPECT_NE(p.at(10, 80), face) << "the frame's left side";
  EXPECT_NE(p.at(120, 109), face) << "the frame's bottom";
  bool captionInk = false;
  for (int x = 14; x < 60; ++x)
    for (int y = 10; y < 24; ++y) captionInk |= p.at(x, y) == GetSysColor(COLOR_BTNTEXT);
  EXPECT_TRUE(captionInk) << "the caption at the top left";
  EXPECT_EQ(SendMessageW(box, WM_NCHITTEST, 0, MAKELPARAM(100, 60)), HTTRANSPARENT);

  const COLORREF raised = p.at(231, 11);  // the raised edge's highlight, one pixel in
  EXPECT_NE(raised, face);
  EXPECT_EQ(p.at(230, 40), GetSysColor(COLOR_WINDOWFRAME)) << "the default button's frame";
  SendMessageW(push, BM_SETSTATE, TRUE, 0);
  RedrawWindow(push, nullptr, nullptr, RDW_UPDATENOW);
  ASSERT_TRUE(ovw::save_png(parent, path));
  p = read_png(path);
  EXPECT_NE(p.at(231, 11), raised) << "a pushed button is sunken";
  for (HWND h : {box, edit, push, def}) DestroyWindow(h);
}

// A check box shows its state in a box at its left, and a disabled button's text is grey.
// An up-down control shows two buttons with arrows: up over down, or left beside right. The arrows'
// lines of text colour, read from the base to the point, are 7, 5, 3 and 1 pixels long.
TEST_F(Controls, UpDownButtonsShowTheirArrows) {
  struct Case {
    DWORD style;
    int w, h;
    std::vector<int> first, second;  // ink per row (vertical) or column (horizontal), in order
  } cases[] = {{0, 16, 30, {1, 3, 5, 7}, {7, 5, 3, 1}}, {UDS_HORZ, 30, 16, {1, 3, 5, 7}, {7, 5, 3, 1}}};
  for (const Case& c : cases) {
    HWND ud = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE | c.style, 10, 10, c.w, c.h, parent, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(ud, nullptr);
    RedrawWindow(ud, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    HDC dc = GetDC(ud);
    const bool horz = c.style & UDS_HORZ;
    const int along = horz ? c.w : c.h, across = horz ? c.h : c.w;
    std::vector<int> first, second;
    for (int i = 0; i < along; ++i) {
      int ink = 0;
      for (int j = 0; j < across; ++j)
        if (GetPixel(dc, horz ? i : j, horz ? j : i) == GetSysColor(COLOR_BTNTEXT)) ++ink;
      if (ink) (i < along / 2 ? first : second).push_back(ink);
    }
    ReleaseDC(ud, dc);
    EXPECT_EQ(first, c.first) << c.style;
    EXPECT_EQ(second, c.second) << c.style;
    DestroyWindow(ud);
  }
}

TEST_F(Controls, CheckBoxesShowTheirStateAndDisabledTextIsGrey) {
  HWND check = make(u"Button", BS_AUTOCHECKBOX, 1, u"WWWW");
  HWND push = make(u"Button", BS_PUSHBUTTON, 2, u"WWWWWWWW");
  // The colours painted in the control: the box's middle, and whether any text ink is grey or black
  // (inside the push button's edge, whose shadow is grey).
  auto look = [&](HWND h, COLORREF* middle, bool* grey, bool* black) {
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    HDC dc = GetDC(h);
    if (middle) *middle = GetPixel(dc, 7, 10);
    *grey = *black = false;
    for (int x = 20; x < 96; ++x)
      for (int y = 3; y < 17; ++y) {
        const COLORREF c = GetPixel(dc, x, y);
        *grey |= c == GetSysColor(COLOR_GRAYTEXT);
        *black |= c == RGB(0, 0, 0);
      }
    ReleaseDC(h, dc);
  };
  COLORREF middle = 0;
  bool grey = false, black = false;
  look(check, &middle, &grey, &black);
  EXPECT_EQ(middle, GetSysColor(COLOR_WINDOW));  // unchecked: an empty box
  EXPECT_TRUE(black);
  SendMessageW(check, BM_CLICK, 0, 0);
  look(check, &middle, &grey, &black);
  EXPECT_EQ(middle, GetSysColor(COLOR_WINDOWTEXT));
  look(push, nullptr, &grey, &black);
  EXPECT_TRUE(black);
  EXPECT_FALSE(grey);
  EnableWindow(push, FALSE);
  look(push, nullptr, &grey, &black);
  EXPECT_TRUE(grey);
  EXPECT_FALSE(black);
}

// A control disabled or enabled again shows it at the next paint without being asked to: its text
// turns grey and back.
TEST_F(Controls, EnablingRepaintsTheControl) {
  for (LPCWSTR cls : {u"Static", u"Edit"}) {
    HWND c = make(cls, 0, 1, u"WWWW");
    auto ink = [&](COLORREF colour) {
      UpdateWindow(c);
      HDC dc = GetDC(c);
      int n = 0;
      for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y) n += GetPixel(dc, x, y) == colour;
      ReleaseDC(c, dc);
      return n;
    };
    RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    EXPECT_EQ(ink(GetSysColor(COLOR_GRAYTEXT)), 0) << utf16_to_utf8(cls);
    EnableWindow(c, FALSE);
    EXPECT_GT(ink(GetSysColor(COLOR_GRAYTEXT)), 0) << utf16_to_utf8(cls) << ": disabled";
    EnableWindow(c, TRUE);
    EXPECT_EQ(ink(GetSysColor(COLOR_GRAYTEXT)), 0) << utf16_to_utf8(cls) << ": enabled again";
    DestroyWindow(c);
  }
}

// A radio button's box is a circle: its box's corners stay the background while a check box's
// are framed; a chosen radio button has a dot in the middle.
TEST_F(Controls, RadioButtonsAreRoundAndCheckBoxesSquare) {
  struct Case {
    DWORD style;
    bool cornerInk;
  } cases[] = {{BS_AUTORADIOBUTTON, false}, {BS_RADIOBUTTON, false}, {BS_AUTOCHECKBOX, true}};
  for (const Case& c : cases) {
    HWND b = make(u"Button", c.style, 1, u"Choice");
    SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0);
    RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    HDC dc = GetDC(b);
    // The 12-pixel box lies one pixel in, centred on the control's 20-pixel height.
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(GetPixel(dc, 1, 4) == ink, c.cornerInk) << c.style << ": the box's top left corner";
    EXPECT_EQ(GetPixel(dc, 12, 15) == ink, c.cornerInk) << c.style << ": the box's bottom right corner";
    EXPECT_EQ(GetPixel(dc, 1, 10), ink) << c.style << ": the middle of the box's left side";
    EXPECT_EQ(GetPixel(dc, 7, 10), ink) << c.style << ": the mark in the middle";
    ReleaseDC(b, dc);
    DestroyWindow(b);
  }
}

// Controls with a border show it in the window's picture, also when disabled, where the inside is
// the face colour the control sits on: one line of the window-frame colour, or a sunken client edge.
TEST_F(Controls, BorderedControlsShowTheirFrameEnabledOrNot) {
  HWND bordered = CreateWindowExW(0, u"Edit", u"12", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 20, parent,
                                  nullptr, nullptr, nullptr);
  HWND sunken = CreateWindowExW(WS_EX_CLIENTEDGE, u"Edit", u"34", WS_CHILD | WS_VISIBLE, 10, 40, 80, 20, parent,
                                nullptr, nullptr, nullptr);
  HWND plain = CreateWindowExW(0, u"Edit", u"56", WS_CHILD | WS_VISIBLE, 10, 70, 80, 20, parent, nullptr, nullptr, nullptr);
  for (HWND e : {bordered, sunken, plain}) EnableWindow(e, FALSE);
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
  const std::string path = ov_test::sandbox("borders.png");
  ASSERT_TRUE(ovw::save_png(parent, path));
  Picture p = read_png(path);
  ASSERT_GT(p.h, 90);
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), face = GetSysColor(COLOR_BTNFACE);
  for (int x : {10, 50, 89}) EXPECT_EQ(p.at(x, 10), frame) << "the border's top at " << x;
  for (int y : {10, 20, 29}) EXPECT_EQ(p.at(89, y), frame) << "the border's right at " << y;
  EXPECT_EQ(p.at(50, 29), frame) << "the border's bottom";
  EXPECT_EQ(p.at(50, 20), face) << "a disabled edit's inside";
  EXPECT_EQ(p.at(50, 40), GetSysColor(COLOR_BTNSHADOW)) << "the sunken edge's outer top";
  EXPECT_EQ(p.at(50, 41), GetSysColor(COLOR_3DDKSHADOW)) << "the sunken edge's inner top";
  EXPECT_EQ(p.at(89, 50), GetSysColor(COLOR_BTNHIGHLIGHT)) << "the sunken edge's outer right";
  EXPECT_EQ(p.at(10, 70), face) << "an edit without a border has none";
  for (HWND e : {bordered, sunken, plain}) DestroyWindow(e);
}

TEST(StatusText, PartsAreAlignedAtTabsInsideTheEdge) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(300, 20, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r{0, 0, 300, 20};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawStatusTextW(dc, &r, u"WW\t\tWW", 0);
  auto inked = [&](int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 3; y < 17; ++y)
        if (GetPixel(dc, x, y) == RGB(0, 0, 0)) ++n;
    return n;
  };
  EXPECT_GT(inked(2, 100), 0);
  EXPECT_EQ(inked(100, 200), 0);  // the centre part is empty
  EXPECT_GT(inked(200, 298), 0);
  EXPECT_NE(GetPixel(dc, 0, 0), RGB(255, 255, 255));  // the sunken edge
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawStatusTextW(dc, &r, u"", SBT_NOBORDERS);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace

// Property sheets: pages from templates, the start page, OK, Cancel and a page that refuses.
#include "win32/kernel.h"
#include "win32/prsht.h"
#include "win32/resources.h"
#include "win32/user_script.h"
#include "win32/modules.h"
#include "ov_test_files.h"
#include "png_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs property sheets modally with scripted button clicks, then checks what the pages were told,
// what PropertySheetW returned and how the sheet was laid out. page_procedure appends each
// WM_INITDIALOG and notification to g_events under the page's lParam, and happened() searches that
// list once the sheet has closed. Clicks and looks must be scripted before the sheet runs, because
// PropertySheetW does not return until it ends. The event list and the apply answer are globals
// shared by the tests, so both outlive a single sheet.
struct Event {
  int page;  // the lParam the page was given
  UINT what;  // WM_INITDIALOG or a PSN_ code
};
std::vector<Event> g_events;
LRESULT g_apply_answer = PSNRET_NOERROR;

INT_PTR page_procedure(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* record = reinterpret_cast<PROPSHEETPAGEW*>(lparam);
    // Later notifications do not carry the page's record, so its lParam is kept in DWLP_USER,
    // where the WM_NOTIFY branch reads it back.
    SetWindowLongPtrW(page, DWLP_USER, record->lParam);
    g_events.push_back({static_cast<int>(record->lParam), WM_INITDIALOG});
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    UINT code = reinterpret_cast<NMHDR*>(lparam)->code;
    g_events.push_back({static_cast<int>(GetWindowLongPtrW(page, DWLP_USER)), code});
    // A dialog procedure's return value only says that the message was handled. The answer to a
    // notification travels in DWLP_MSGRESULT, and the sheet reads it because TRUE is returned
    // below.
    if (code == PSN_APPLY) SetWindowLongPtrW(page, DWLP_MSGRESULT, g_apply_answer);
    return TRUE;
  }
  return FALSE;
}

// Builds a two-page sheet from templates 100 and 101 and blocks until it closes. start is a
// zero-based index while the recorded page numbers begin at 1, so run_sheet(1) opens the page
// known to happened() as 2.
INT_PTR run_sheet(UINT start) {
  HINSTANCE resources = LoadLibraryW(u"ovusertestres");
  EXPECT_NE(nullptr, resources);
  PROPSHEETPAGEW pages[2] = {};
  const char16_t* titles[2] = {u"First", u"Second"};
  for (int i = 0; i < 2; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    pages[i].dwFlags = PSP_USETITLE | PSP_HASHELP;
    pages[i].hInstance = resources;
    pages[i].pszTemplate = MAKEINTRESOURCEW(100 + i);
    pages[i].pszTitle = titles[i];
    pages[i].pfnDlgProc = page_procedure;
    // Numbering from 1 keeps real pages apart from the zero that DWLP_USER holds until
    // WM_INITDIALOG has stored a number.
    pages[i].lParam = i + 1;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // This flag makes the sheet read ppsp as an array of page records; without it the same union
  // member is taken as page handles.
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.pszCaption = u"Sheet";
  header.nPages = 2;
  header.nStartPage = start;
  header.ppsp = pages;
  return PropertySheetW(&header);
}

bool happened(int page, UINT what) {
  for (const Event& e : g_events)
    if (e.page == page && e.what == what) return true;
  return false;
}

// Reads the sheet's tabs when the first page is made.
int g_tab_count = 0;
std::u16string g_second_title;
INT_PTR probe_procedure(HWND page, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    HWND sheet = GetParent(page);
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    g_tab_count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    WCHAR text[32] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 32;
    // Index 1 is the second tab. The control copies its caption into text through item.pszText,
    // and the zeroed buffer reads as an empty string if nothing is written.
    SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    g_second_title = text;
  }
  // Passing everything on keeps the events recorded, so happened() works for probed pages too.
  return page_procedure(page, message, w, l);
}

}  // namespace

TEST(PropertySheet, OkAppliesTheShownPagesAndReturnsOne) {
  ovw::script_click(IDOK);
  EXPECT_EQ(1, run_sheet(1));
  // Only the start page was made and shown; it was left and applied.
  EXPECT_FALSE(happened(1, WM_INITDIALOG));
  EXPECT_TRUE(happened(2, WM_INITDIALOG));
  EXPECT_TRUE(happened(2, PSN_SETACTIVE));
  EXPECT_TRUE(happened(2, PSN_KILLACTIVE));
  EXPECT_TRUE(happened(2, PSN_APPLY));
}

TEST(PropertySheet, CancelOrNoScriptResetsAndReturnsZero) {
  // With no click scripted the sheet still ends, and the page sees what a cancel would send.
  EXPECT_EQ(0, run_sheet(0));
  EXPECT_TRUE(happened(1, PSN_RESET));
  EXPECT_FALSE(happened(1, PSN_APPLY));
}

TEST(PropertySheet, APageThatRefusesKeepsTheSheetOpen) {
  g_apply_answer = PSNRET_INVALID;
  ovw::script_click(IDOK);
  // The refused OK leaves the sheet running, so this second click is what closes it. That is why
  // the page records both PSN_APPLY and PSN_RESET and the result is 0.
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, run_sheet(0));
  EXPECT_TRUE(happened(1, PSN_APPLY));
  EXPECT_TRUE(happened(1, PSN_RESET));
}

TEST(PropertySheet, TabsCarryThePageTitlesAndAStartPageTooFarIsTheFirst) {
  HINSTANCE resources = LoadLibraryW(u"ovusertestres");
  PROPSHEETPAGEW pages[2] = {};
  for (int i = 0; i < 2; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    pages[i].dwFlags = i == 0 ? PSP_USETITLE : 0;  // the second takes its template's caption
    pages[i].hInstance = resources;
    pages[i].pszTemplate = MAKEINTRESOURCEW(100 + i);
    // Both pages get this title, but only the first has PSP_USETITLE. Reading "Progress" from the
    // second tab therefore shows that pszTitle is ignored without the flag.
    pages[i].pszTitle = u"First";
    pages[i].pfnDlgProc = probe_procedure;
    pages[i].lParam = i + 1;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.nPages = 2;
  // Valid indexes are 0 and 1, so 9 must fall back to index 0, the page numbered 1.
  header.nStartPage = 9;
  header.ppsp = pages;
  EXPECT_EQ(0, PropertySheetW(&header));
  EXPECT_TRUE(happened(1, PSN_SETACTIVE));
  EXPECT_EQ(2, g_tab_count);
  EXPECT_EQ(u"Progress", g_second_title);
}

// A sheet takes the size its largest page asks for, whether that is larger or smaller than the
// size it starts with: the tab control's display area holds the page exactly (wider only where the
// buttons need the room), the buttons lie below it and the window ends below them.
TEST(PropertySheet, TheSheetTakesTheSizeOfItsLargestPage) {
  HINSTANCE resources = LoadLibraryW(u"ovusertestres");
  struct Case {
    const char* name;
    int templates[2];
  } cases[] = {{"a page larger than the first size", {100, 103}}, {"small pages", {104, 104}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PROPSHEETPAGEW pages[2] = {};
    for (int i = 0; i < 2; ++i) {
      pages[i].dwSize = sizeof(PROPSHEETPAGEW);
      pages[i].hInstance = resources;
      pages[i].pszTemplate = MAKEINTRESOURCEW(c.templates[i]);
      pages[i].pfnDlgProc = page_procedure;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.nPages = 2;
    header.nStartPage = 1;
    header.ppsp = pages;
    RECT page{}, corner{}, tab{}, area{}, ok{}, help{}, client{};
    // The refusing test leaves PSNRET_INVALID here, and with that answer the OK click below would
    // not close the sheet.
    g_apply_answer = PSNRET_NOERROR;
    ovw::script_clear();
    // Runs while PropertySheetW is still on the stack, so the captured rectangles are alive. They
    // have to be read here because the windows are gone once the call returns.
    ovw::script_look([&](HWND sheet) {
      HWND shown = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      GetWindowRect(shown, &page);
      // A page without control 1003 leaves corner all zero.
      if (HWND far = GetDlgItem(shown, 1003)) GetWindowRect(far, &corner);
      HWND tabs = GetDlgItem(sheet, IDC_PROPSHEET_TAB);
      GetWindowRect(tabs, &tab);
      GetClientRect(tabs, &area);
      // FALSE turns the tab control's client rectangle into the display area left for a page. The
      // result is then mapped to the screen as two points, to be comparable with the GetWindowRect
      // values.
      SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
      MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&area), 2);
      GetWindowRect(GetDlgItem(sheet, IDOK), &ok);
      GetWindowRect(GetDlgItem(sheet, IDHELP), &help);
      GetClientRect(sheet, &client);
      MapWindowPoints(sheet, nullptr, reinterpret_cast<POINT*>(&client), 2);
    });
    ovw::script_click(IDOK);
    EXPECT_EQ(1, PropertySheetW(&header));
    const int buttons = 4 * 75 + 3 * 5;
    // The page lies in the display area, inside the tab control's frame.
    EXPECT_EQ(page.left, area.left);
    EXPECT_EQ(page.top, area.top);
    EXPECT_EQ(area.bottom - area.top, page.bottom - page.top);
    // The frame is the tab control's width less its display area. The buttons need 4 * 75 + 3 * 5
    // = 315, so with a frame of 8, say, the area is at least 307 wide and grows only for a wider
    // page.
    EXPECT_EQ(area.right - area.left, std::max<int>(page.right - page.left, buttons - (tab.right - tab.left - (area.right - area.left))));
    EXPECT_LE(corner.right, tab.right);
    EXPECT_LE(corner.bottom, tab.bottom);
    EXPECT_EQ(ok.top, tab.bottom + 8);
    EXPECT_EQ(client.bottom, ok.bottom + 8);
    EXPECT_EQ(help.right, tab.right);
    EXPECT_EQ(client.right, tab.right + 6);
  }
}

// The sheet and its pages paint the button face colour around and behind their controls.
TEST(PropertySheet, TheSheetAndItsPagesShowTheButtonFace) {
  COLORREF sheetPixel = 0, pagePixel = 0;
  ovw::script_look([&](HWND sheet) {
    const std::string path = ov_test::sandbox("sheet.png");
    // A failing ASSERT leaves only this lambda. The test goes on with both colours still 0, and
    // the comparisons at the end report it.
    ASSERT_TRUE(ovw::save_png(sheet, path));
    Picture p = read_png(path);
    ASSERT_GT(p.w, 10);
    sheetPixel = p.at(2, 2);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_TRUE(page);
    POINT at{3, 3};
    // The picture is indexed in the sheet's coordinates, so the page's point is converted before
    // its pixel is read.
    MapWindowPoints(page, sheet, &at, 1);
    pagePixel = p.at(at.x, at.y);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, run_sheet(0));
  EXPECT_EQ(sheetPixel, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(pagePixel, GetSysColor(COLOR_BTNFACE));
}

// The sheet hears WM_INITDIALOG once, when its tabs hold every page and its start page is made and
// current, before it is shown.
namespace {
// visible starts as true so that the final EXPECT_FALSE can pass only if the hook really saw the
// sheet hidden.
struct SheetInit {
  int count = 0;
  int tabs = 0;
  HWND page = nullptr;
  bool visible = true;
} g_sheet_init;
HHOOK g_init_spy = nullptr;
LRESULT init_spy(int code, WPARAM w, LPARAM l) {
  const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(l);
  // Pages receive WM_INITDIALOG as well. Requiring the tab control as a child singles out the
  // sheet, so count does not include its pages.
  if (code == HC_ACTION && cwp->message == WM_INITDIALOG && GetDlgItem(cwp->hwnd, IDC_PROPSHEET_TAB)) {
    ++g_sheet_init.count;
    g_sheet_init.tabs = int(SendMessageW(GetDlgItem(cwp->hwnd, IDC_PROPSHEET_TAB), TCM_GETITEMCOUNT, 0, 0));
    g_sheet_init.page = reinterpret_cast<HWND>(SendMessageW(cwp->hwnd, PSM_GETCURRENTPAGEHWND, 0, 0));
    g_sheet_init.visible = IsWindowVisible(cwp->hwnd) != FALSE;
  }
  return CallNextHookEx(g_init_spy, code, w, l);
}
}  // namespace

TEST(PropertySheet, TheSheetIsInitialisedOnceItsStartPageIsThere) {
  g_sheet_init = {};
  // WH_CALLWNDPROC runs before the window's own procedure gets the sent message, so the spy sees
  // the state the sheet was in when it was told. The hook covers this thread only and is removed
  // before the checks.
  g_init_spy = SetWindowsHookExW(WH_CALLWNDPROC, init_spy, nullptr, GetCurrentThreadId());
  EXPECT_EQ(0, run_sheet(1));
  UnhookWindowsHookEx(g_init_spy);
  EXPECT_EQ(g_sheet_init.count, 1);
  EXPECT_EQ(g_sheet_init.tabs, 2);
  EXPECT_NE(g_sheet_init.page, nullptr);
  EXPECT_FALSE(g_sheet_init.visible);
}

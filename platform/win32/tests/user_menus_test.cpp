// Menus: items by command and position, states, resource menus, pop-up menus and the script.
#include "win32/gdi.h"
#include "win32/menu_bitmaps.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/text.h"
#include "win32/user.h"
#include "win32/user_script.h"
#include "ov_test_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tests build menus from calls or from a resource, then read them back to check lookup,
// returned states and who owns what. A submenu belongs to the menu that holds it and a menu bar to
// its window, while item bitmaps stay with the caller. Pop-up menus need no user: an answer is
// queued with the script calls first, and TrackPopupMenu then takes it. This helper reads an
// item's text through a 64-character buffer that starts empty, so an item that is not found gives
// an empty string.
std::u16string item_text(HMENU m, UINT item, UINT flags) {
  WCHAR buf[64] = u"";
  GetMenuStringW(m, item, buf, 64, flags);
  return buf;
}

TEST(UserMenus, ItemsByCommandAndPosition) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 10, u"&Open");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING | MF_GRAYED, 12, u"E&xit");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
  InsertMenuW(file, 12, MF_BYCOMMAND | MF_STRING, 11, u"&Save");  // before command 12, found in the popup
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 2), 11u);
  EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1));  // a popup has no command
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(item_text(bar, 11, MF_BYCOMMAND), u"&Save");  // by command searches submenus
  EXPECT_EQ(item_text(bar, 0, MF_BYPOSITION), u"&File");
  // For an item that opens a submenu, the low byte holds the flags and the next byte the number of
  // items in the submenu, here the four in file.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), UINT(MF_POPUP | (4 << 8)));
  EXPECT_EQ(GetMenuState(file, 12, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(file, 99, MF_BYCOMMAND), UINT(-1));
  // The result is the state before the call, so the first call reports unchecked and the second
  // reports the check mark that the first one set.
  EXPECT_EQ(CheckMenuItem(file, 10, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(file, 10, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
  // This too returns the earlier state. A missing command gives -1, which cannot be confused with
  // MF_ENABLED, whose value is 0.
  EXPECT_EQ(EnableMenuItem(file, 12, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(file, 99, MF_BYCOMMAND), -1);
  // The item is replaced in place: position 0 now carries command 20 and command 10 is gone.
  ModifyMenuW(file, 0, MF_BYPOSITION | MF_STRING, 20, u"&Load");
  EXPECT_EQ(GetMenuItemID(file, 0), 20u);
  EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(file));  // removed, not destroyed
  // The popup is attached again so that DeleteMenu has a submenu to destroy, in contrast to
  // RemoveMenu above.
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
  EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(file));  // deleting destroys the submenu
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(DestroyMenu(bar));
}

TEST(UserMenus, ItemsKeepTheBitmapsShownForTheirCheckState) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 10, u"Make");
  HBITMAP unchecked = CreateBitmap(16, 16, 1, 32, nullptr), checked = CreateBitmap(16, 16, 1, 32, nullptr);
  // Both start out non-null, so the null values checked after the call must have been written by
  // it.
  HBITMAP a = unchecked, b = checked;
  ASSERT_TRUE(ovw::menu_item_bitmaps(menu, 10, MF_BYCOMMAND, &a, &b));
  EXPECT_EQ(a, nullptr);  // none until set
  EXPECT_EQ(b, nullptr);
  // The bitmaps are set by position 0 and read back by command 10, which name the same item.
  EXPECT_TRUE(SetMenuItemBitmaps(menu, 0, MF_BYPOSITION, unchecked, checked));
  ASSERT_TRUE(ovw::menu_item_bitmaps(menu, 10, MF_BYCOMMAND, &a, &b));
  EXPECT_EQ(a, unchecked);
  EXPECT_EQ(b, checked);
  // The menu has one item, so position 3 is past its end.
  EXPECT_FALSE(SetMenuItemBitmaps(menu, 3, MF_BYPOSITION, unchecked, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  DestroyMenu(menu);
  // The menu never owned them.
  EXPECT_TRUE(DeleteObject(unchecked));
  EXPECT_TRUE(DeleteObject(checked));
}

TEST(UserMenus, MenusFromTheResourceModule) {
  HMODULE m = LoadLibraryW(u"ovusertestres");
  ASSERT_TRUE(m);
  HMENU menu = LoadMenuW(m, MAKEINTRESOURCEW(300));
  ASSERT_TRUE(menu);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(file, 40002, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuItemID(menu, 1), 40010u);
  EXPECT_EQ(LoadMenuW(m, MAKEINTRESOURCEW(301)), nullptr);

  // A menu bar takes its height from the window's client area.
  HWND w = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED | WS_CAPTION, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  RECT before, after;
  GetClientRect(w, &before);
  ASSERT_TRUE(SetMenu(w, menu));
  EXPECT_EQ(GetMenu(w), menu);
  GetClientRect(w, &after);
  // A client rectangle starts at 0, so the difference between the bottoms is the height lost to
  // the menu bar.
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(menu));  // a window's menu goes with it
}

LRESULT CALLBACK owner_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, msg, wp, lp); }

TEST(UserMenus, PopupMenusAreAnsweredByTheScript) {
  HWND owner = ov_test_owner_window(u"OvMenuOwner", owner_proc, WS_OVERLAPPEDWINDOW, 100, 100);
  HMENU pop = CreatePopupMenu();
  AppendMenuW(pop, MF_STRING, 1, u"&Copy");
  AppendMenuW(pop, MF_STRING | MF_GRAYED, 2, u"&Paste");
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 3, u"Deep");
  AppendMenuW(pop, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");

  // The lambdas capture nothing, so they convert to plain function pointers. Each one queues the
  // answer for a single TrackPopupMenu call.
  struct Case {
    void (*queue)();
    BOOL expected;
  };
  const Case cases[] = {
      {[] { ovw::script_menu_pick(1); }, 1},
      {[] { ovw::script_menu_pick_text(u"deep"); }, 3},
      {[] { ovw::script_menu_pick(2); }, 0},  // a grayed item cannot be picked
      {[] { ovw::script_menu_cancel(); }, 0},
      {[] {}, 0},                              // nobody answers: dismissed
  };
  for (const Case& c : cases) {
    // The answer must be waiting before the menu opens, because TrackPopupMenu returns only once
    // the menu is answered or dismissed.
    c.queue();
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), c.expected);
  }
  // Without TPM_RETURNCMD the choice arrives as a posted WM_COMMAND.
  ovw::script_menu_pick(1);
  EXPECT_TRUE(TrackPopupMenu(pop, 0, 0, 0, 0, owner, nullptr));
  MSG m;
  // The pick is in the queue rather than already handled, so the test can take it out without
  // dispatching it to the owner.
  ASSERT_TRUE(PeekMessageW(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(m.wParam), 1);
  // Each queued answer has been used up, including the refused pick of the grayed item, so nothing
  // leaks into a later menu.
  EXPECT_EQ(ovw::script_pending(), 0u);
}

}  // namespace

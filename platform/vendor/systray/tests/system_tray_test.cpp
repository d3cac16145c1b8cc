// The tray kit over the notification area: an icon added, changed and taken away; a right click
// opens the icon's menu with its default item, a double click sends the default command.
#include <SystemTray.h>

#include <gtest/gtest.h>
#include <win32/menu_defaults.h>
#include <win32/resources.h>
#include <win32/user_script.h>

#include "ov_test_window.h"

#include <vector>

namespace {

constexpr UINT kTrayMenu = 102, kRestore = 103, kAbout = 57664, kExit = 57665;
constexpr UINT kCallback = 0x800A;

ovw::res::Module resources() {
  ovw::res::Module m;
  using ovw::res::MenuItem;
  m.menus.push_back({kTrayMenu,
                     {MenuItem{u"Tray", 0, 0,
                               {MenuItem{u"About", kAbout, 0, {}}, MenuItem{u"", 0, MF_SEPARATOR, {}},
                                MenuItem{u"Restore", kRestore, 0, {}}, MenuItem{u"Exit", kExit, 0, {}}}}}});
  return m;
}

std::vector<UINT> g_commands;
UINT g_defaultShown = 0;
CSystemTray* g_tray = nullptr;

LRESULT CALLBACK owner_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kCallback && g_tray) return g_tray->OnTrayNotification(wp, lp);
  if (msg == WM_INITMENUPOPUP) g_defaultShown = GetMenuDefaultItem(reinterpret_cast<HMENU>(wp), FALSE, 0);
  if (msg == WM_COMMAND) g_commands.push_back(LOWORD(wp));
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

TEST(SystemTray, IconTipAndMenu) {
  const HWND owner = ov_test_owner_window(u"TrayOwner", owner_proc, WS_OVERLAPPEDWINDOW, 200, 100);
  CWnd* parent = CWnd::FromHandle(owner);
  const HICON first = LoadIconW(nullptr, IDI_APPLICATION);
  {
    CSystemTray tray;
    g_tray = &tray;
    ASSERT_TRUE(tray.Create(parent, kCallback, u"No job", first, kTrayMenu));
    auto icons = ovw::tray_icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].owner, owner);
    EXPECT_EQ(icons[0].id, kTrayMenu);
    EXPECT_EQ(icons[0].tip, u"No job");
    EXPECT_EQ(icons[0].icon, first);
    // A second icon of the same window and id is refused.
    NOTIFYICONDATAW again{sizeof(NOTIFYICONDATAW), owner, kTrayMenu, NIF_TIP, 0, nullptr, {}};
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &again));

    // Tips longer than the area's 127 characters are cut; the icon changes in place.
    EXPECT_TRUE(tray.SetTooltipText(std::u16string(200, u'x').c_str()));
    const HICON second = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));
    EXPECT_TRUE(tray.SetIcon(second));
    icons = ovw::tray_icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, std::u16string(127, u'x'));
    EXPECT_EQ(icons[0].icon, second);

    // Right click: the menu opens with its default item, the pick comes as the window's command.
    ASSERT_TRUE(tray.SetMenuDefaultItem(kRestore, FALSE));
    EXPECT_FALSE(tray.SetMenuDefaultItem(4711, FALSE));  // not in the menu: the default stays
    ovw::popup_menus_shown_clear();
    ovw::script_menu_pick(kAbout);
    ASSERT_TRUE(ovw::script_tray(owner, kTrayMenu, WM_RBUTTONUP));
    pump();
    EXPECT_EQ(g_defaultShown, kRestore);
    ASSERT_EQ(ovw::popup_menus_shown().size(), 1u);
    EXPECT_EQ(ovw::popup_menus_shown()[0].owner, owner);
    EXPECT_EQ(ovw::popup_menus_shown()[0].at.x, ovw::tray_point().x);
    ASSERT_EQ(g_commands, std::vector<UINT>{kAbout});

    // Double click: the default command, without a menu.
    g_commands.clear();
    ASSERT_TRUE(ovw::script_tray(owner, kTrayMenu, WM_LBUTTONDBLCLK));
    pump();
    EXPECT_EQ(g_commands, std::vector<UINT>{kRestore});
    EXPECT_EQ(ovw::popup_menus_shown().size(), 1u);

    // Another icon's message is not this one's.
    EXPECT_EQ(tray.OnTrayNotification(7, WM_RBUTTONUP), 0);
    tray.RemoveIcon();
    EXPECT_TRUE(ovw::tray_icons().empty());
    EXPECT_FALSE(ovw::script_tray(owner, kTrayMenu, WM_RBUTTONUP));
    EXPECT_TRUE(tray.AddIcon());
    EXPECT_EQ(ovw::tray_icons().size(), 1u);
  }
  // The kit takes its icon away when it goes.
  EXPECT_TRUE(ovw::tray_icons().empty());
  g_tray = nullptr;
  DestroyWindow(owner);
}

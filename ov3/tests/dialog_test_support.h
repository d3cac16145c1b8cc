#pragma once
// What the dialog tests share: the core's resource library and its string table as the build
// stages them in the installation tree, and the check of a dialog's picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_state.h"
#include "ov3/dialogs.h"
#include "ov3/strings.h"
#include "win32/gdi.h"
#include "win32/user_script.h"

#ifndef OV3_INSTALL_TREE
#error "the build names the staged installation tree"
#endif

// The Windows name of the staged installation tree's root, ending with a backslash.
inline std::u16string installation_root() { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\"; }

// Loads ov3res and the staged ov3.uni as start-up would, without the rest of start-up.
inline void use_core_resources() {
  ov_resource_module = LoadLibraryW((installation_root() + u"common\\bin\\ov3res.dll").c_str());
  ASSERT_NE(nullptr, ov_resource_module);
  std::u16string strings = installation_root() + u"common\\support\\ov3.uni";
  _OV3_STRING_TABLE table = ov_create_string_table(strings.c_str(), OV_STRING_TABLE_SLOTS, 1);
  ASSERT_NE(nullptr, table);
  ov_set_main_string_table(table);
}

inline std::u16string window_text(HWND window) {
  WCHAR text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// What a person sees of the dialog's top window: a picture of it is kept at `png`, every visible
// text of a static or button fits its control in the dialog font (with room for a box beside it),
// no control reaches beyond the window and no key is left unreplaced. The number of
// texts looked at.
inline int check_dialog_look(HWND dialog, const std::string& png) {
  HWND top = GetAncestor(dialog, GA_ROOT);
  EXPECT_TRUE(ovw::save_png(top, png));
  HDC dc = GetDC(top);
  HGDIOBJ old = SelectObject(dc, ov_get_window_font());
  std::vector<HWND> all = ovw::user_find_windows(ovw::WindowQuery{});
  int looked = 0;
  for (HWND c : all) {
    if (GetAncestor(c, GA_ROOT) != top || !IsWindowVisible(c)) continue;
    WCHAR cls[32], t[256];
    GetClassNameW(c, cls, 32);
    GetWindowTextW(c, t, 256);
    if (!t[0] || (std::u16string(cls) != u"Static" && std::u16string(cls) != u"Button")) continue;
    SIZE extent;
    GetTextExtentPoint32W(dc, t, lstrlenW(t), &extent);
    RECT rc;
    GetClientRect(c, &rc);
    const bool box = (GetWindowLongPtrW(c, GWL_STYLE) & 0xF) >= BS_CHECKBOX;  // check and radio boxes
    EXPECT_LE(extent.cx + (box ? 16 : 0), rc.right) << png << ": " << std::string(t, t + lstrlenW(t));
    RECT inside, whole;
    GetWindowRect(c, &inside);
    GetWindowRect(top, &whole);
    EXPECT_LE(inside.right, whole.right) << png << ": a control beyond the window's edge";
    EXPECT_EQ(nullptr, std::u16string(t).find(u"^^") == 0 ? c : nullptr) << "a key left unreplaced";
    ++looked;
  }
  SelectObject(dc, old);
  ReleaseDC(top, dc);
  return looked;
}

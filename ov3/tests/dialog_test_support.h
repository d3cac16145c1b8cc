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
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/text.h"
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

// A text a person should never see: a key left unreplaced, or the "???" of a key the string table
// lacks.
inline bool unreplaced(const std::u16string& text) {
  return text.rfind(u"^^", 0) == 0 || text.find(u"???") != std::u16string::npos;
}

// The texts of a tab control's tabs and of a combo box's or list box's items.
inline std::vector<std::u16string> item_texts(HWND control) {
  std::vector<std::u16string> texts;
  WCHAR cls[32] = {}, t[512] = {};
  GetClassNameW(control, cls, 32);
  const std::u16string kind = cls;
  if (kind == WC_TABCONTROLW) {
    const int n = int(SendMessageW(control, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = t;
      item.cchTextMax = 512;
      t[0] = 0;
      if (SendMessageW(control, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item))) texts.push_back(t);
    }
  } else if (kind == u"ComboBox" || kind == u"ListBox") {
    const bool combo = kind == u"ComboBox";
    const int n = int(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      if (SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0) >= 512) continue;
      t[0] = 0;
      SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t));
      texts.push_back(t);
    }
  }
  return texts;
}

// What a person sees of the dialog's top window: a picture of it is kept at `png`, every visible
// text of a static or button fits its control in the dialog font (with room for a box beside it),
// no control reaches beyond the window, and no text, title, tab or list item is a key left
// unreplaced or a missing string's "???". The number of static and button texts looked at.
inline int check_dialog_look(HWND dialog, const std::string& png) {
  HWND top = GetAncestor(dialog, GA_ROOT);
  EXPECT_TRUE(ovw::save_png(top, png));
  HDC dc = GetDC(top);
  HGDIOBJ old = SelectObject(dc, ov_get_window_font());
  EXPECT_FALSE(unreplaced(window_text(top))) << png << ": the title " << utf16_to_utf8(window_text(top));
  std::vector<HWND> all = ovw::user_find_windows(ovw::WindowQuery{});
  int looked = 0;
  for (HWND c : all) {
    if (GetAncestor(c, GA_ROOT) != top || !IsWindowVisible(c)) continue;
    WCHAR cls[32], t[256];
    GetClassNameW(c, cls, 32);
    GetWindowTextW(c, t, 256);
    // A page's own caption is not shown: its sheet's tab names it.
    const bool page = std::u16string(cls) == u"#32770" && c != top;
    EXPECT_FALSE(!page && unreplaced(t)) << png << ": " << utf16_to_utf8(t);
    for (const std::u16string& item : item_texts(c)) EXPECT_FALSE(unreplaced(item)) << png << ": an item " << utf16_to_utf8(item);
    if (!t[0] || (std::u16string(cls) != u"Static" && std::u16string(cls) != u"Button")) continue;
    // An owner-drawn, icon or picture button shows what its owner draws, not its text.
    const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
    if (std::u16string(cls) == u"Button" && ((style & 0xF) == BS_OWNERDRAW || (style & (BS_ICON | BS_BITMAP)))) continue;
    // Measured in the font the control draws with: its own, else the dialogs' one font.
    HFONT own = reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0));
    HGDIOBJ before = SelectObject(dc, own ? own : ov_get_window_font());
    SIZE extent;
    GetTextExtentPoint32W(dc, t, lstrlenW(t), &extent);
    SelectObject(dc, before);
    RECT rc;
    GetClientRect(c, &rc);
    const bool box = (style & 0xF) >= BS_CHECKBOX;  // check and radio boxes
    EXPECT_LE(extent.cx + (box ? 16 : 0), rc.right) << png << ": " << std::string(t, t + lstrlenW(t));
    RECT inside, whole;
    GetWindowRect(c, &inside);
    GetWindowRect(top, &whole);
    EXPECT_LE(inside.right, whole.right) << png << ": a control beyond the window's edge";
    ++looked;
  }
  SelectObject(dc, old);
  ReleaseDC(top, dc);
  return looked;
}

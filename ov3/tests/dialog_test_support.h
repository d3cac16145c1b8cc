#pragma once
// What the dialog tests share: the core's resource library and its string table as the build
// stages them in the installation tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/core_state.h"
#include "ov3/strings.h"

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

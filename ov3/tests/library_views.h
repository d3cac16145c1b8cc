// What a person sees of the library views (the folder tree and the record list) and where they
// point to reach an item: shared by the tests of every dialog built on them.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ov3/library_browser.h"

namespace libviews {

inline std::u16string node_name(HWND tree, HTREEITEM item) {
  TVITEMW it{TVIF_PARAM, item};
  if (!item || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return u"<none>";
  return reinterpret_cast<_OV3_LIB_FOLDER*>(it.lParam)->name;
}

inline HTREEITEM next(HWND tree, UINT code, HTREEITEM item = nullptr) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// The child of the item (a root without one) that carries the name.
inline HTREEITEM child_named(HWND tree, HTREEITEM parent, const std::u16string& name) {
  for (HTREEITEM c = parent ? next(tree, TVGN_CHILD, parent) : next(tree, TVGN_ROOT); c; c = next(tree, TVGN_NEXT, c))
    if (node_name(tree, c) == name) return c;
  return nullptr;
}

// The texts of the list's rows, in order.
inline std::vector<std::u16string> rows(HWND list) {
  std::vector<std::u16string> out;
  int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR buf[256] = {};
    LVITEMW it{LVIF_TEXT, i, 0, 0, 0, buf, 256};
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    out.push_back(buf);
  }
  return out;
}

// The middle of an item's label, in the tree's client coordinates.
inline POINT label_point(HWND tree, HTREEITEM item) {
  RECT r{};
  std::memcpy(&r, &item, sizeof item);
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  return POINT{r.left + 4, (r.top + r.bottom) / 2};
}

// A point of a list row (below the header line) at column x, in the list's client coordinates,
// found by hit-testing down the list as far as `depth`.
inline POINT row_point(HWND list, int row, int x, int depth) {
  LVHITTESTINFO info{};
  for (int y = 0; y < depth; ++y) {
    info.pt = POINT{x, y};
    if (SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)) == row) return POINT{x, y + 3};
  }
  return POINT{-1, -1};
}

}  // namespace libviews

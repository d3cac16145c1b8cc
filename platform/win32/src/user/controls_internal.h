#pragma once
// What the standard and common controls share: item lists, painting helpers, user-like selection
// used by the controls' own input and by the scriptable user.
#include "user_internal.h"

#include "win32/commctrl.h"

#include <functional>
#include <string>
#include <vector>

namespace ovw::user {

struct Item {
  std::u16string text;
  LPARAM data = 0;
  bool sel = false;
};

// The items of a list box or of a combo box's list, with the single selection.
struct ItemList {
  std::vector<Item> items;
  int cur = -1;
  int add(std::u16string text, bool sorted);  // index
  int insert(int index, std::u16string text);  // index, -1 when out of range
  int remove(int index);                       // remaining count, -1 when out of range
  // Case-insensitive search after `after` (wrapping), by prefix or exact; -1 when none.
  int find(int after, const WCHAR* text, bool exact) const;
  LRESULT get_text(int index, LPWSTR buf) const;  // length, -1 when out of range
};

HWND control_parent(HWND h);
DWORD control_style(HWND h);
// The state a check or radio button's box shows.
struct CheckMark {
  UINT state;
  bool round = false;  // a radio button's circle, else a check box's square
};
// The background brush the parent names for a control in its WM_CTLCOLOR* answer, else the default.
HBRUSH parent_brush(HWND h, HDC dc, UINT ctlColorMsg);
// Selects the control's font (the default GUI font when it has none) into `dc`; gives the old one.
HGDIOBJ select_font(HWND h, HDC dc);
void paint_plain(HWND h, UINT ctlColorMsg, const std::u16string& text, UINT format, const CheckMark* mark = nullptr);
// The same into a DC the caller has (a paint message's off-screen DC).
void paint_plain_into(HWND h, HDC dc, UINT ctlColorMsg, const std::u16string& text, UINT format, const CheckMark* mark);
// Paints a control made of text lines: the window background, the control's font, transparent text;
// `draw` gets the DC, the client rectangle and the height of one line.
// Paints the client area (into the given device context instead of a paint cycle when there is one).
void paint_text_lines(HWND h, const std::function<void(HDC dc, const RECT& client, int line)>& draw, HDC into = nullptr);
void owner_draw(HWND h, UINT type, UINT itemId, UINT state, ULONG_PTR data);
// A raised button face over `button` with a small solid triangle in its middle pointing up, down,
// left or right (VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT), in text colour or grey when disabled.
void paint_arrow_button(HDC dc, const RECT& button, int direction, bool enabled);

// Selections made as a user makes them, with the notifications that follow.
void listbox_user_select(HWND h, int index, bool doubleClick);
void combobox_user_select(HWND h, int index);
void tab_user_select(HWND h, int index);

}  // namespace ovw::user

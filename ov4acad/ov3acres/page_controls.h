#pragma once
// The controls of the render host's property pages, in dialog units: a page of the sheets' size
// in the dialog font, labels, edits with their spins, check boxes, radios (the first of a group
// starts it), push buttons, owner-drawn buttons and drop-down lists.
#include <windows.h>

#include "win32/commctrl.h"

namespace ov3acres {

using ovw::res::Control;
using ovw::res::Dialog;

inline Dialog page(UINT id, const char16_t* caption) {
  Dialog d;
  d.id = id;
  d.caption = caption;
  d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 252;
  d.cy = 218;
  return d;
}

inline Control label(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 10};
}
inline Control edit(int id, short x, short y, short cx) {
  return Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, cx, 12};
}
inline Control spin(int id, short x, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12}; }
inline Control check(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, x, y, cx, 10};
}
inline Control radio(int id, const char16_t* text, short x, short y, short cx, bool first = false) {
  const DWORD style = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? DWORD(WS_GROUP) : 0u);
  return Control{id, u"Button", text, style, 0, x, y, cx, 10};
}
inline Control button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, cx, 14};
}
inline Control drawn(int id, short x, short y, short cx, short cy) {
  return Control{id, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, x, y, cx, cy};
}
inline Control drop_list(int id, short x, short y, short cx) {
  return Control{id, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 14};
}

}  // namespace ov3acres

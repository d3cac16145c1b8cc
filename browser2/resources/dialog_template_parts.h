#pragma once
// What the English dialog templates share: the control styles and the modal dialog with OK, Cancel
// and Help down its right side.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

#include <utility>
#include <vector>

namespace ov4res {

using ovw::res::Control;

inline constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
inline constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;
inline constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
inline constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// A modal dialog of the controls, cx by cy dialog units, in the dialog font, with OK, Cancel and
// Help at its right; extra styles (a sizing frame) added to the modal ones.
inline ovw::res::Dialog modal(UINT id, const char16_t* caption, short cx, short cy, DWORD extra,
                              std::vector<Control> controls) {
  controls.push_back(Control{IDOK, u"Button", u"OK", kButton | WS_GROUP | BS_DEFPUSHBUTTON, 0, short(cx - 57), 7, 50, 14});
  controls.push_back(Control{IDCANCEL, u"Button", u"Cancel", kButton, 0, short(cx - 57), 25, 50, 14});
  controls.push_back(Control{IDHELP, u"Button", u"Help", kButton, 0, short(cx - 57), 43, 50, 14});
  return {.id = id, .caption = caption, .style = kModal | extra, .font = u"MS Shell Dlg", .pointSize = 8, .cx = cx,
          .cy = cy, .controls = std::move(controls)};
}

}  // namespace ov4res

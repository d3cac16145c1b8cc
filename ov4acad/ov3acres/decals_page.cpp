// The decals page of the object properties sheet (320), its drop-down menu of new decals (176) and
// the wave dialog (211).
#include <windows.h>

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

// A modal dialog's frame (dialogs.cpp).
Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// Without LBS_SORT the rows stay in the order they are added, and LBS_NOTIFY makes the list report
// clicks and double clicks to its dialog.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
// ES_AUTOHSCROLL lets a text grow past the box's width; without it typing would stop at the right
// edge.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// The style sets no buddy flags, so the template ties a spin to its edit by position alone: an
// edit at x 80, 50 wide, gets its spin at x 130, on the same y.
Control spin(int id, short x, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12}; }

// Page 320: the decals above, the waves below, each list with its buttons at its right.
Dialog page() {
  Dialog d;
  d.id = 320;
  d.caption = u"^^3530Decals";
  // A sheet page is a child window, so the popup style of ov3acres_frame would not do here.
  // Property sheets take the tab's text from the template's caption.
  d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 252;
  d.cy = 218;
  // The waves half repeats the decals half 104 units lower: lists at y 18 and 122, first buttons
  // likewise, then steps of 18. Moving one half means moving the other. Array order is also the
  // tab order.
  d.controls = {
      Control{-1, u"Static", u"^^3601Decals", kLabel, 0, 7, 6, 170, 10},
      Control{1240, u"ListBox", u"", kList, 0, 7, 18, 170, 84},
      Control{1414, u"Button", u"^^3602New", kPush, 0, 183, 18, 62, 14},
      Control{1415, u"Button", u"^^3603Edit...", kPush, 0, 183, 36, 62, 14},
      Control{1149, u"Button", u"^^3604Remove", kPush, 0, 183, 54, 62, 14},
      Control{-1, u"Static", u"^^3606Waves", kLabel, 0, 7, 110, 170, 10},
      Control{1561, u"ListBox", u"", kList, 0, 7, 122, 170, 84},
      Control{1416, u"Button", u"^^3607New...", kPush, 0, 183, 122, 62, 14},
      Control{1417, u"Button", u"^^3603Edit...", kPush, 0, 183, 140, 62, 14},
      Control{1152, u"Button", u"^^3604Remove", kPush, 0, 183, 158, 62, 14},
  };
  return d;
}

// Menu 176: a new decal of each projection.
Menu new_decal_menu() {
  // The unnamed outer item only holds the popup, since a drop-down is shown from a submenu and not
  // from the menu's top level.
  return Menu{176, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^4213&Planar Decal...", 4213}, MenuItem{u"^^4214&Cylindrical Decal...", 4214},
                              MenuItem{u"^^4215&Spherical Decal...", 4215}}}}};
}

// Dialog 211: name, centre, wavelength and the three 0-1 values with their spins.
Dialog wave() {
  Dialog d = ov3acres_frame(211, u"^^3608Wave", 220, 176);
  // Labels sit two units below the top of their edit, 9 against 7 or 91 against 89, so that the
  // texts line up.
  auto label = [](const char16_t* text, short y) { return Control{-1, u"Static", text, kLabel, 0, 7, y, 70, 10}; };
  d.controls = {
      label(u"^^3609Name:", 9),
      Control{1018, u"Edit", u"", kEdit, 0, 80, 7, 133, 12},
      Control{-1, u"Button", u"^^3610Centre", WS_VISIBLE | BS_GROUPBOX, 0, 7, 25, 206, 56},
      Control{-1, u"Static", u"X:", kLabel, 0, 14, 38, 12, 10},
      Control{234, u"Edit", u"", kEdit, 0, 28, 36, 50, 12},
      Control{-1, u"Static", u"Y:", kLabel, 0, 84, 38, 12, 10},
      Control{235, u"Edit", u"", kEdit, 0, 98, 36, 50, 12},
      Control{-1, u"Static", u"Z:", kLabel, 0, 154, 38, 12, 10},
      Control{1401, u"Edit", u"", kEdit, 0, 168, 36, 40, 12},
      Control{1148, u"Button", u"^^3611Pick <", kPush, 0, 14, 58, 64, 14},
      label(u"^^3613Wavelength:", 91),
      Control{1562, u"Edit", u"", kEdit, 0, 80, 89, 60, 12},
      label(u"^^3614Amplitude:", 109),
      Control{1183, u"Edit", u"", kEdit, 0, 80, 107, 50, 12},
      spin(1564, 130, 107),
      label(u"^^3615Damping:", 127),
      Control{1184, u"Edit", u"", kEdit, 0, 80, 125, 50, 12},
      spin(1565, 130, 125),
      label(u"^^3616Phase:", 145),
      Control{1185, u"Edit", u"", kEdit, 0, 80, 143, 50, 12},
      spin(1567, 130, 143),
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 163, 89, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 163, 107, 50, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 163, 125, 50, 14},
  };
  return d;
}

}  // namespace

// Call this after resources() has assigned m.dialogs, because that assignment replaces the whole
// list and would drop templates appended before it.
void ov3acres_add_decals_page(ovw::res::Module& m) {
  m.dialogs.push_back(page());
  m.dialogs.push_back(wave());
  m.menus.push_back(new_decal_menu());
}

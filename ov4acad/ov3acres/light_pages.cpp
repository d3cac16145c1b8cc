// The lighting-analysis page of the control window (276), its information page (252) and the
// dialog that edits the settings a group of lights shares (1568).
#include <windows.h>

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

// A modal dialog's frame (dialogs.cpp).
Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

Dialog page(UINT id, short cy) {
  Dialog d;
  d.id = id;
  d.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 100;
  d.cy = cy;
  return d;
}
Control label(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 9};
}

// Dialog 276: the range's two ends in the units chosen, the units, the value under the cursor in
// the display window, reset and close.
Dialog analysis() {
  Dialog d = page(276, 154);
  d.controls = {
      label(-1, u"^^7100Minimum:", 5, 4, 90),
      Control{1259, u"Edit", u"", kEdit, 0, 5, 14, 90, 12},
      label(-1, u"^^7101Maximum:", 5, 30, 90),
      Control{1260, u"Edit", u"", kEdit, 0, 5, 40, 90, 12},
      label(-1, u"^^7102Units:", 5, 56, 90),
      Control{1261, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 5, 66, 90, 60},
      label(-1, u"^^7103Cursor value:", 5, 84, 90),
      Control{1262, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_SUNKEN, 0, 5, 94, 90, 11},
      Control{1263, u"Button", u"^^7104Reset", kPush, 0, 5, 114, 90, 14},
      Control{1258, u"Button", u"^^1005Close", kPush, 0, 5, 132, 90, 14},
  };
  return d;
}

// Dialog 252: what the render methods are for.
Dialog information() {
  Dialog d = page(252, 100);
  d.controls = {
      label(-1, u"^^7105Ray tracing draws", 2, 4, 96),
      label(-1, u"^^7106the view's image.", 2, 14, 96),
      label(-1, u"^^7107Radiosity first", 2, 30, 96),
      label(-1, u"^^7108finds the light", 2, 40, 96),
      label(-1, u"^^7109in the scene.", 2, 50, 96),
  };
  return d;
}

// Dialog 1568: each setting ticked is given to every selected light; a three-state box leaves the
// lights' own values.
Dialog light_group() {
  Dialog d = ov3acres_frame(1568, u"^^7110Edit Lights", 250, 222);
  constexpr DWORD kSwatch = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
  constexpr DWORD kPath = WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_SUNKEN;
  d.controls = {
      Control{1482, u"Button", u"^^7111Colour temperature", kCheck, 0, 7, 9, 112, 10},
      Control{1483, u"Button", u"", kSwatch, 0, 122, 7, 30, 14},
      Control{1457, u"Edit", u"", kEdit, 0, 156, 8, 36, 12},
      Control{1456, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, 192, 8, 10, 12},
      Control{1484, u"Button", u"^^7112Colour filter", kCheck, 0, 7, 27, 112, 10},
      Control{1157, u"Button", u"", kSwatch, 0, 122, 25, 30, 14},
      Control{1151, u"Button", u"^^7113Light on", kCheck, 0, 7, 46, 100, 10},
      Control{1181, u"Button", u"^^7114Visible", kCheck, 0, 120, 46, 100, 10},
      label(-1, u"^^7115Output scale:", 7, 66, 72),
      Control{1274, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP, 0, 80, 63, 110, 14},
      Control{1275, u"Edit", u"", kEdit, 0, 194, 64, 40, 12},
      label(1479, u"^^7116Beam scale:", 7, 86, 72),
      Control{1228, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP, 0, 80, 83, 110, 14},
      Control{1012, u"Edit", u"", kEdit, 0, 194, 84, 40, 12},
      label(1480, u"^^7117Narrower", 82, 99, 50),
      Control{1481, u"Static", u"^^7118Wider", WS_VISIBLE | SS_RIGHT, 0, 138, 99, 50, 9},
      Control{1486, u"Button", u"^^7119Luminaires", WS_VISIBLE | BS_GROUPBOX, 0, 7, 114, 236, 78},
      Control{1487, u"Button", u"^^7120Material", kCheck, 0, 14, 127, 100, 10},
      Control{1380, u"Button", u"^^7122Browse...", kPush, 0, 190, 125, 46, 14},
      Control{1379, u"Static", u"", kPath, 0, 14, 142, 222, 11},
      Control{1485, u"Button", u"^^7121Luminaire", kCheck, 0, 14, 159, 100, 10},
      Control{1104, u"Button", u"^^7122Browse...", kPush, 0, 190, 157, 46, 14},
      Control{1478, u"Static", u"", kPath, 0, 14, 174, 222, 11},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 71, 200, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 129, 200, 50, 14},
  };
  return d;
}

}  // namespace

// dialogs.cpp builds the library and calls this for the lighting pages.
void ov3acres_add_light_pages(ovw::res::Module& m) {
  m.dialogs.push_back(analysis());
  m.dialogs.push_back(information());
  m.dialogs.push_back(light_group());
}

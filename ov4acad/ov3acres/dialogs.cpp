// The render host's resource library: the templates of its units and elevation dialogs, compiled
// in. Texts are keys of the render host's string table ("^^" + number + default text); the dialogs
// replace them when they open.
#include <windows.h>

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

Dialog frame(UINT id, const char16_t* caption, short cx, short cy) {
  Dialog d;
  d.id = id;
  d.caption = caption;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = cx;
  d.cy = cy;
  return d;
}

// Dialogs 272 (the first choice) and 304 (editing) share one layout and one procedure.
Dialog units(UINT id) {
  Dialog d = frame(id, u"^^5100Drawing Units", 200, 84);
  d.controls = {
      Control{-1, u"Static", u"^^5101One drawing unit is", WS_VISIBLE | SS_LEFT, 0, 7, 9, 80, 8},
      Control{1231, u"Edit", u"", kEdit, 0, 90, 7, 40, 12},
      Control{1232, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 134, 7, 59, 80},
      Control{1292, u"Button", u"^^5102Use as default", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 28, 120, 10},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 33, 63, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 87, 63, 50, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 141, 63, 50, 14},
  };
  return d;
}

// Dialog 142 (an elevation) and 271 (an elevation and two dimensions).
Dialog elevation(UINT id, bool dimensions) {
  Dialog d = frame(id, u"", 200, dimensions ? 110 : 70);
  d.controls = {
      Control{-1, u"Static", u"^^5103Floor elevation:", WS_VISIBLE | SS_LEFT, 0, 7, 9, 70, 8},
      Control{1233, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 80, 9, 60, 8},
      Control{-1, u"Static", u"^^5104Elevation:", WS_VISIBLE | SS_LEFT, 0, 7, 27, 70, 8},
      Control{1230, u"Edit", u"", kEdit, 0, 80, 25, 60, 12},
      Control{1419, u"Button", u"^^5105Pick <", kPush, 0, 144, 24, 49, 14},
  };
  if (dimensions) {
    d.controls.push_back(Control{1410, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 45, 70, 8});
    d.controls.push_back(Control{1231, u"Edit", u"", kEdit, 0, 80, 43, 60, 12});
    d.controls.push_back(Control{1421, u"Button", u"^^5105Pick <", kPush, 0, 144, 42, 49, 14});
    d.controls.push_back(Control{1411, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 63, 70, 8});
    d.controls.push_back(Control{1232, u"Edit", u"", kEdit, 0, 80, 61, 60, 12});
    d.controls.push_back(Control{1422, u"Button", u"^^5105Pick <", kPush, 0, 144, 60, 49, 14});
  }
  const short y = dimensions ? 89 : 49;
  d.controls.push_back(Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 87, y, 50, 14});
  d.controls.push_back(Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 143, y, 50, 14});
  return d;
}

}  // namespace

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.dialogs = {elevation(142, false), elevation(271, true), units(272), units(304)};
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

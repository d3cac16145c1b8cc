// The radiosity run's templates: the control window's radiosity page (251), the radiosity settings
// dialog (259) and the start button's daylight choice (menu 147).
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

Control button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kPush, 0, x, y, cx, 14};
}
Control label(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 9};
}
Control bar(int id, short y) { return Control{id, u"Static", u"", WS_VISIBLE | SS_OWNERDRAW, 0, 5, y, 90, 11}; }
Control edit(int id, short x, short y, short cx) {
  return Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, cx, 12};
}

// Dialog 251: the steps done and the progress value, the elapsed time, start (stop while the
// solution runs) and continue, and what can be done with a solution.
Dialog page() {
  Dialog d;
  d.id = 251;
  d.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 100;
  d.cy = 214;
  d.controls = {
      label(-1, u"^^6173Steps", 5, 2, 90),
      bar(1158, 12),
      label(-1, u"^^6174Progress", 5, 26, 90),
      bar(1161, 36),
      label(-1, u"^^6175Time:", 5, 51, 30),
      label(1212, u"", 36, 51, 59),
      button(1194, u"^^1130Start", 5, 64, 90),
      Control{1195, u"Button", u"^^6176Continue", WS_TABSTOP | BS_PUSHBUTTON, 0, 5, 82, 90, 14},
      button(10002, u"^^6177Open Solution...", 5, 100, 90),
      button(1017, u"^^6178Save Solution...", 5, 118, 90),
      button(1016, u"^^6179Settings...", 5, 136, 90),
      button(1018, u"^^6180Lighting Analysis", 5, 154, 90),
      button(1019, u"^^6181Ray Trace Solution", 5, 172, 90),
      button(1020, u"^^6182Exposure...", 5, 190, 90),
  };
  return d;
}

// Dialog 259: colour bleed, loading, steps and the mesh values.
Dialog settings() {
  Dialog d = ov3acres_frame(259, u"^^6183Radiosity Settings", 200, 170);
  d.controls = {
      label(-1, u"^^6184Colour bleed:", 7, 9, 60),
      Control{1537, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP, 0, 70, 6, 80, 14},
      edit(1536, 154, 7, 38),
      Control{1444, u"Button", u"^^6185Select objects before loading", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7,
              28, 186, 10},
      Control{1445, u"Button", u"^^6186Reload the whole model", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 42,
              186, 10},
      label(-1, u"^^6187Steps:", 7, 60, 60),
      edit(1436, 70, 58, 50),
      Control{1437, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, 120, 58, 10, 12},
      label(-1, u"^^6188Mesh:", 7, 80, 60),
      edit(1222, 70, 78, 50),
      edit(1018, 130, 78, 50),
      edit(1019, 70, 94, 50),
      edit(1022, 130, 94, 50),
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 33, 148, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 87, 148, 50, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 141, 148, 50, 14},
  };
  return d;
}

// Menu 147: a new solution with or without the sun and sky.
Menu start_menu() {
  return Menu{147, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^6189With &Sun and Sky", 4204},
                              MenuItem{u"^^6190&Lights Only", 4205}}}}};
}

}  // namespace

// dialogs.cpp builds the library and calls this for the radiosity run's part.
void ov3acres_add_radiosity_pages(ovw::res::Module& m) {
  m.dialogs.push_back(page());
  m.dialogs.push_back(settings());
  m.menus.push_back(start_menu());
}

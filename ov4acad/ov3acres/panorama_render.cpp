// The panorama rendering page of the control window's method tabs (319) and its render button's
// drop-down menu (148) for a drawing lit by the sun.
#include <windows.h>

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

namespace {

constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kValue = WS_VISIBLE | SS_RIGHT;
constexpr DWORD kBar = WS_VISIBLE | SS_OWNERDRAW;

// Dialog 319: the panorama's vistas (all selected at the start), the vista's and the whole run's
// progress with the vista counter, the times, and the render and close buttons.
Dialog page() {
  Dialog d;
  d.id = 319;
  d.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 100;
  d.cy = 154;
  d.controls = {
      Control{-1, u"Static", u"^^2141Vistas:", kLabel, 0, 5, 2, 90, 9},
      Control{1404, u"ListBox", u"",
              WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL, 0, 5, 11, 90, 28},
      Control{-1, u"Static", u"^^2142Vista:", kLabel, 0, 5, 42, 40, 9},
      Control{1408, u"Static", u"", kValue, 0, 45, 42, 50, 9},
      Control{1236, u"Static", u"", kBar, 0, 5, 51, 90, 10},
      Control{-1, u"Static", u"^^2143All vistas:", kLabel, 0, 5, 63, 90, 9},
      Control{1237, u"Static", u"", kBar, 0, 5, 72, 90, 10},
      // Each time under its label: the page is too narrow for both on one line.
      Control{-1, u"Static", u"^^5541Elapsed:", kLabel, 0, 5, 85, 90, 9},
      Control{1214, u"Static", u"00:00:00", kValue, 0, 5, 94, 90, 9},
      Control{-1, u"Static", u"^^2144Total:", kLabel, 0, 5, 103, 90, 9},
      Control{1215, u"Static", u"00:00:00", kValue, 0, 5, 112, 90, 9},
      Control{-1, u"Static", u"^^5542Remaining:", kLabel, 0, 5, 121, 90, 9},
      Control{1238, u"Static", u"00:00:00", kValue, 0, 5, 130, 90, 9},
      Control{1233, u"Button", u"^^2140Render", kPush, 0, 5, 140, 43, 14},
      Control{IDOK, u"Button", u"^^1006Close", kPush, 0, 52, 140, 43, 14},
  };
  return d;
}

// Menu 148: render in daylight (sun and daylight mode 2) or with the sun and sky.
Menu render_menu_148() {
  return Menu{148, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^4211Render, &Daylight", 4211},
                              MenuItem{u"^^4212Render, &Sun and Sky", 4212}}}}};
}

}  // namespace

void ov3acres_add_panorama_render(ovw::res::Module& m) {
  m.dialogs.push_back(page());
  m.menus.push_back(render_menu_148());
}

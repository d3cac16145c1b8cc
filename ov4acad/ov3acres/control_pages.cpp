// The render host's resource library, the control window's part: the launcher page of its method
// tabs (250) and its navigation legend (294). Texts are keys of the render host's string table.
#include <windows.h>

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kChild = WS_CHILD | DS_CONTROL | DS_SETFONT;

Dialog child(UINT id, short cx, short cy) {
  Dialog d;
  d.id = id;
  d.style = kChild;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = cx;
  d.cy = cy;
  return d;
}

// Dialog 250: the render method and the scene's set-up dialogs. Button 1158 gives the control
// window its buttons' size, the page's width its panel's.
Dialog launcher() {
  Dialog d = child(250, 100, 136);
  d.style |= WS_VISIBLE;
  constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
  d.controls = {
      Control{-1, u"Button", u"^^5170Render method", WS_VISIBLE | BS_GROUPBOX, 0, 5, 2, 90, 38},
      Control{1316, u"Button", u"^^5171Ray tracing", kRadio | WS_GROUP, 0, 12, 14, 76, 10},
      Control{1317, u"Button", u"^^5172Radiosity", kRadio, 0, 12, 26, 76, 10},
      Control{1177, u"Button", u"^^5173Lights...", kPush, 0, 5, 46, 90, 14},
      Control{1158, u"Button", u"^^5174Materials...", kPush, 0, 5, 64, 90, 14},
      Control{1016, u"Button", u"^^5175Properties...", kPush, 0, 5, 82, 90, 14},
      Control{1014, u"Button", u"^^5176Plants...", kPush, 0, 5, 100, 90, 14},
      Control{1013, u"Button", u"^^5177Environment...", kPush, 0, 5, 118, 90, 14},
  };
  return d;
}

// Dialog 294: the navigation buttons, two rows as high as the control window's buttons, and the
// switch between walking and orbiting. The buttons are drawn with the icons of the current view.
Dialog legend() {
  Dialog d = child(294, 56, 28);
  d.style |= WS_VISIBLE;
  constexpr DWORD kIcon = WS_VISIBLE | BS_OWNERDRAW;
  d.controls = {
      Control{1155, u"Button", u"^^181Up", kIcon, 0, 0, 0, 14, 14},
      Control{1148, u"Button", u"^^183Forward", kIcon, 0, 14, 0, 14, 14},
      Control{1154, u"Button", u"^^180Down", kIcon, 0, 28, 0, 14, 14},
      Control{1395, u"Button", u"", kIcon, 0, 42, 0, 14, 14},
      Control{1150, u"Button", u"^^179Left", kIcon, 0, 0, 14, 14, 14},
      Control{1281, u"Button", u"^^178Back", kIcon, 0, 14, 14, 14, 14},
      Control{1149, u"Button", u"^^182Right", kIcon, 0, 28, 14, 14, 14},
  };
  return d;
}

}  // namespace

// dialogs.cpp builds the library and calls this for the control window's part.
void ov3acres_add_control_pages(ovw::res::Module& m) {
  m.dialogs.push_back(launcher());
  m.dialogs.push_back(legend());
}

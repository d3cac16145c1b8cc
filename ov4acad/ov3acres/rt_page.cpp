// The ray-trace page of the control window's method tabs (123), the small progress window that
// stands in for the control window while an image goes into the drawing's viewport (323), and the
// start button's two drop-down menus: 146 (radiosity method, or no sun) and 144 (sun on, with the
// daylight modes).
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
const MenuItem kSeparator{u"", 0, MF_SEPARATOR};

// Dialog 123: the mode at the top; below it either the ray trace's progress, times and buttons or
// the list of panoramas or animations with its buttons. Both sets share the space; the page shows
// one of them.
Dialog page() {
  Dialog d;
  d.id = 123;
  d.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 100;
  d.cy = 154;
  d.controls = {
      Control{1382, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 5, 2, 90, 60},
      // Ray trace.
      Control{1384, u"Static", u"^^5540Progress:", kLabel, 0, 5, 19, 90, 12},
      Control{1236, u"Static", u"", kBar, 0, 5, 32, 90, 12},
      Control{1385, u"Static", u"^^5541Elapsed:", kLabel, 0, 5, 48, 90, 12},
      Control{1214, u"Static", u"00:00:00", kValue, 0, 5, 60, 90, 12},
      Control{1386, u"Static", u"^^5542Remaining:", kLabel, 0, 5, 73, 90, 12},
      Control{1235, u"Static", u"00:00:00", kValue, 0, 5, 85, 90, 12},
      Control{1233, u"Button", u"^^5543Start", kPush, 0, 5, 100, 90, 14},
      Control{1018, u"Button", u"^^5544Settings...", kPush, 0, 5, 118, 90, 14},
      Control{1020, u"Button", u"^^5545Exposure...", kPush, 0, 5, 136, 90, 14},
      // Panoramas and animations.
      Control{1383, u"Static", u"", kLabel, 0, 5, 19, 90, 12},
      Control{1240, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 5, 32, 90, 46},
      Control{1176, u"Button", u"^^5546New...", kPush, 0, 5, 82, 43, 14},
      Control{1147, u"Button", u"^^5547Edit...", kPush, 0, 52, 82, 43, 14},
      Control{1149, u"Button", u"^^5548Delete", kPush, 0, 5, 100, 43, 14},
      Control{1396, u"Button", u"^^5549Render", kPush, 0, 52, 100, 43, 14},
  };
  return d;
}

// Dialog 323: modeless, owned by the CAD main window.
Dialog progress_window() {
  Dialog d;
  d.id = 323;
  d.caption = u"^^5550Ray Tracing";
  d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 150;
  d.cy = 77;
  d.controls = {
      Control{1236, u"Static", u"", kBar, 0, 7, 7, 136, 12},
      Control{-1, u"Static", u"^^5541Elapsed:", kLabel, 0, 7, 24, 70, 12},
      Control{1214, u"Static", u"00:00:00", kValue, 0, 83, 24, 60, 12},
      Control{-1, u"Static", u"^^5542Remaining:", kLabel, 0, 7, 38, 70, 12},
      Control{1235, u"Static", u"00:00:00", kValue, 0, 83, 38, 60, 12},
      Control{1421, u"Button", u"^^5551Stop", kPush, 0, 7, 56, 66, 14},
      Control{1422, u"Button", u"^^5552Minimize", kPush, 0, 77, 56, 66, 14},
  };
  return d;
}

// The start menus: the whole view, a draft of it, a region; with the sun on, the three again in
// each daylight mode.
Menu start_menu_146() {
  return Menu{146, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^4151&Full Ray Trace", 4151}, MenuItem{u"^^4152&Draft Ray Trace", 4152},
                              MenuItem{u"^^4153Ray Trace a &Region", 4153}}}}};
}

Menu start_menu_144() {
  return Menu{144, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^4199&Full Ray Trace, Daylight", 4199},
                              MenuItem{u"^^4200Ray Trace a &Region, Daylight", 4200},
                              MenuItem{u"^^4201&Draft Ray Trace, Daylight", 4201}, kSeparator,
                              MenuItem{u"^^4206Full Ray Trace, &Sun and Sky", 4206},
                              MenuItem{u"^^4207Ray Trace a Re&gion, Sun and Sky", 4207},
                              MenuItem{u"^^4208Dra&ft Ray Trace, Sun and Sky", 4208}}}}};
}

}  // namespace

void ov3acres_add_rt_page(ovw::res::Module& m) {
  m.dialogs.push_back(page());
  m.dialogs.push_back(progress_window());
  m.menus.push_back(start_menu_146());
  m.menus.push_back(start_menu_144());
}

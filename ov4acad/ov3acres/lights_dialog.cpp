// The lights dialog's templates: the dialog with the zone tree (127) and without it (1581), the zone
// editor (213), the radiosity warning (167), the new-light menus (140, 145), the zone tree's and the
// list's context menus (214, 215), and the cursors shown while lights are dragged onto a zone (189
// one light, 192 several).
#include <windows.h>

#include "win32/commctrl.h"

#include <cstdint>

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

// A modal dialog's frame (dialogs.cpp).
Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

Control button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kPush, 0, x, y, cx, 14};
}
Control check(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kCheck, 0, x, y, cx, 10};
}
Control label(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 9};
}
Control group(const char16_t* text, short x, short y, short cx, short cy) {
  return Control{-1, u"Button", text, WS_VISIBLE | BS_GROUPBOX, 0, x, y, cx, cy};
}

// Dialogs 127 and 1581: the list of lights with its buttons, the light commands, the sun and the
// lighting method; 127 has the zones at its left.
Dialog lights(bool zones) {
  const short dx = zones ? 130 : 0;
  Dialog d = ov3acres_frame(zones ? 127 : 1581, u"^^7040Lights", short(dx + 340), 222);
  if (zones) {
    d.controls = {
        group(u"^^7041Zones", 5, 4, 122, 192),
        Control{1565, WC_TREEVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_SHOWSELALWAYS, 0, 11, 16, 110, 136},
        button(1156, u"^^7042New Zone...", 11, 156, 110),
        button(1159, u"^^7043Edit Zone...", 11, 174, 54),
        button(1158, u"^^7044Delete Zone", 67, 174, 54),
    };
  }
  const Control rest[] = {
      Control{1175, WC_LISTVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT, 0, short(dx + 5), 6, 258, 150},
      button(1176, u"^^7045New Light", short(dx + 270), 6, 65),
      button(1153, u"^^7046Attach", short(dx + 270), 24, 65),
      button(1148, u"^^7047Select <", short(dx + 270), 42, 65),
      button(1147, u"^^7048Edit...", short(dx + 270), 60, 65),
      button(1149, u"^^7049Delete", short(dx + 270), 78, 65),
      button(1151, u"^^7050On", short(dx + 270), 96, 32),
      button(1150, u"^^7051Off", short(dx + 303), 96, 32),
      button(1152, u"^^7052Ambient...", short(dx + 270), 114, 65),
      button(118, u"^^7053Load...", short(dx + 270), 132, 32),
      button(119, u"^^7054Save...", short(dx + 303), 132, 32),
      check(1180, u"^^7055Use lighting zones", short(dx + 5), 162, 128),
      check(1246, u"^^7056Daylight through windows", short(dx + 5), 176, 128),
      check(1381, u"^^7057Radiosity lighting", short(dx + 140), 162, 128),
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, short(dx + 231), 202, 50, 14},
      button(9, u"^^5066Help", short(dx + 285), 202, 50),
  };
  for (const Control& c : rest) d.controls.push_back(c);
  return d;
}

// Dialog 213: a zone's name and brightness factor.
Dialog zone_editor() {
  Dialog d = ov3acres_frame(213, u"^^7058Lighting Zone", 200, 72);
  d.controls = {
      label(1569, u"^^7059Name:", 7, 9, 50),
      Control{1570, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 7, 133, 12},
      label(-1, u"^^7060Brightness:", 7, 29, 50),
      Control{1183, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 27, 50, 12},
      Control{1571, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, 110, 27, 10, 12},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 33, 51, 50, 14},
      button(IDCANCEL, u"^^5065Cancel", 87, 51, 50),
      button(9, u"^^5066Help", 141, 51, 50),
  };
  return d;
}

// Dialog 167: the warning's text, one line per item, and the choice not to be warned again.
Dialog warning() {
  Dialog d = ov3acres_frame(167, u"^^7061Radiosity Lighting", 260, 150);
  d.controls = {
      Control{1240, u"ListBox", u"", WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 7, 7, 246, 100},
      check(1189, u"^^7062Do not show this warning again", 7, 112, 246),
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 93, 129, 50, 14},
      button(IDCANCEL, u"^^5065Cancel", 147, 129, 50),
      button(9, u"^^5066Help", 201, 129, 50),
  };
  return d;
}

const MenuItem kSeparator{u"", 0, MF_SEPARATOR};

// Menu 140: lights placed in the drawing; 145: block inserts made lights, and a light tag removed.
Menu new_lights() {
  return Menu{140, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^7063&Point Light", 4145}, MenuItem{u"^^7064&Spotlight", 4146},
                              MenuItem{u"^^7065&Linear Light", 4147}, MenuItem{u"^^7066&Rectangular Light", 4148},
                              MenuItem{u"^^7067&Distant Light", 4149}, MenuItem{u"^^7068&Goniometric Light", 4150},
                              MenuItem{u"^^7069&Window", 4196}, kSeparator,
                              MenuItem{u"^^7070L&uminaire from Library...", 4142}}}}};
}
Menu attach_lights() {
  return Menu{145, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^7063&Point Light", 4155}, MenuItem{u"^^7064&Spotlight", 4156},
                              MenuItem{u"^^7071L&uminaire", 4158}, MenuItem{u"^^7068&Goniometric Light", 4161},
                              MenuItem{u"^^7066&Rectangular Light", 4180}, MenuItem{u"^^7069&Window", 4236},
                              kSeparator, MenuItem{u"^^7072&Detach Light", 4160}}}}};
}
Menu zone_menu() {
  return Menu{214, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^7042New Zone...", 1156}, MenuItem{u"^^7043Edit Zone...", 1159},
                              MenuItem{u"^^7044Delete Zone", 1158}}}}};
}
Menu list_menu() {
  return Menu{215, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^7048Edit...", 1147}, MenuItem{u"^^7049Delete", 1149}, kSeparator,
                              MenuItem{u"^^7050On", 1151}, MenuItem{u"^^7051Off", 1150}}}}};
}

// A drag cursor: an arrow with one small lamp square at its lower right, or three stacked.
ovw::res::Icon drag_cursor(UINT id, int lamps) {
  ovw::res::Icon c{id, 32, 32, std::vector<uint32_t>(32 * 32, 0u)};
  auto put = [&](int x, int y, uint32_t argb) { c.pixels[size_t(y) * 32 + size_t(x)] = argb; };
  constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kLamp = 0xFFFFD040u;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y / 2; ++x) put(x, y, x == 0 || x == y / 2 || y == 15 ? kBlack : kWhite);
  for (int k = 0; k < lamps; ++k) {
    const int ox = 14 + 3 * k, oy = 14 + 3 * k;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) put(ox + x, oy + y, x == 0 || y == 0 || x == 9 || y == 9 ? kBlack : kLamp);
  }
  return c;
}

}  // namespace

// dialogs.cpp builds the library and calls this for the lights dialog's part.
void ov3acres_add_lights_dialog(ovw::res::Module& m) {
  m.dialogs.push_back(lights(true));
  m.dialogs.push_back(lights(false));
  m.dialogs.push_back(zone_editor());
  m.dialogs.push_back(warning());
  for (const Menu& menu : {new_lights(), attach_lights(), zone_menu(), list_menu()}) m.menus.push_back(menu);
  m.cursors.push_back(drag_cursor(189, 1));
  m.cursors.push_back(drag_cursor(192, 3));
}

// A small resource module for the window layer's tests: two dialogs, a menu, strings, an icon,
// a cursor, a bitmap and a block of raw data.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  // Dialog 100 uses the system font's units (8 x 16 pixels a dialog unit pair of 4 x 8).
  ovw::res::Dialog d{.id = 100, .caption = u"Name", .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                     .x = 10, .y = 20, .cx = 160, .cy = 80};
  d.controls = {
      Control{1000, u"Static", u"&Name:", WS_VISIBLE | SS_LEFT, 0, 6, 8, 40, 8},
      Control{1001, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 6, 100, 12},
      Control{1002, u"Button", u"&Bright", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6, 26, 60, 10},
      Control{1003, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 70, 26, 80, 60},
      Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 50, 60, 50, 14},
      Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 104, 60, 50, 14},
  };
  m.dialogs.push_back(d);
  // Dialog 101 has a font and a progress bar.
  ovw::res::Dialog p{.id = 101, .caption = u"Progress", .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                     .font = u"MS Sans Serif", .pointSize = 8, .cx = 200, .cy = 60};
  p.controls = {Control{1001, PROGRESS_CLASSW, u"", WS_VISIBLE, 0, 8, 8, 184, 10},
                Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 75, 40, 50, 14}};
  m.dialogs.push_back(p);
  // Dialog 102 is the same progress window marked as a status dialog.
  p.id = 102;
  p.status = true;
  m.dialogs.push_back(p);
  // Dialog 103 is a page larger than a sheet's first size, with a control in its far corner.
  ovw::res::Dialog big{.id = 103, .caption = u"Big", .style = WS_CHILD | WS_CAPTION, .cx = 240, .cy = 150};
  big.controls = {Control{1003, u"Static", u"corner", WS_VISIBLE, 0, 200, 140, 40, 10}};
  m.dialogs.push_back(big);
  // Dialog 104 is a page smaller than a sheet's first size, with a control in its far corner.
  ovw::res::Dialog small{.id = 104, .caption = u"Small", .style = WS_CHILD | WS_CAPTION, .cx = 60, .cy = 40};
  small.controls = {Control{1003, u"Static", u"corner", WS_VISIBLE, 0, 30, 30, 30, 10}};
  m.dialogs.push_back(small);
  m.menus.push_back({300,
                     {{u"&File", 0, 0, {{u"&Open", 40001, 0, {}}, {u"", 0, MF_SEPARATOR, {}}, {u"E&xit", 40002, MF_GRAYED, {}}}},
                      {u"&Help", 40010, 0, {}}}});
  m.version.file[0] = 2, m.version.file[1] = 7, m.version.file[2] = 300, m.version.file[3] = 9;
  m.version.product[0] = 2, m.version.product[1] = 7;
  m.version.language = 0x0407, m.version.codePage = 0x04e4;
  m.version.strings = {{u"FileDescription", u"Test resources"}, {u"InternalName", u"ovusertestres"}};
  m.strings[5030] = u"Save As";
  m.strings[5031] = u"Render";
  // Three by two: opaque red, half-covering blue, clear; opaque green, clear, opaque black.
  m.icons.push_back({141, 3, 2, {0xFFFF0000u, 0x800000FFu, 0x00000000u, 0xFF00FF00u, 0x00000000u, 0xFF000000u}});
  // Further icons, so that positions in id order differ from ids: 120, 141, 150, 160.
  m.icons.push_back({160, 16, 16, {}});
  m.icons.push_back({120, 32, 32, {}});
  m.icons.push_back({150, 24, 24, {}});
  m.bitmaps.push_back({129, 2, 1, {0x00FF0000u, 0x000000FFu}});
  m.cursors.push_back({109, 32, 32, {}});
  m.data.push_back({10, 7, {1, 2, 3}});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

// NodeScope's compiled-in resources: the main window, the about box, the system-menu text and the
// program icon.
#include <win32/resources.h>
#include <win32/user.h>

#include "nodescope_resource.h"

namespace {

// Builds the program's dialogs, menu text and icon in code and hands them over through the module
// macro at the end. The identifiers tie these entries to the dialog class, which finds its log
// pane, button, text and icon by them, so both sides must change together.
constexpr DWORD kVisible = WS_VISIBLE;
// Shared by the about box's icon and text, which therefore cannot be told apart by id.
constexpr int kStatic = 0xFFFF;

ovw::res::Module resources() {
  ovw::res::Module m;
  // OK and Cancel have no entry in the dialog's message map, so their standard ids leave closing
  // to CDialog.
  m.dialogs.push_back(
      {.id = IDD_NODESCOPE,
       .caption = u"NodeScope",
       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
       .font = u"MS Sans Serif",
       .pointSize = 8,
       .cx = 320,
       .cy = 220,
       .controls = {
           {IDC_NODESCOPE_LOG, u"Edit", u"",
            ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
                WS_TABSTOP | kVisible,
            0, 7, 7, 306, 182},
           {IDC_NODESCOPE_REFRESH, u"Button", u"Refresh", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 0, 7, 199, 50, 14},
           {IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible, 0, 209, 199, 50, 14},
           {IDCANCEL, u"Button", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 0, 263, 199, 50, 14},
       }});
  m.dialogs.push_back({.id = IDD_NODESCOPE_ABOUT,
                       .caption = u"About NodeScope",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                       .font = u"MS Sans Serif",
                       .pointSize = 8,
                       .cx = 200,
                       .cy = 56,
                       .controls = {
                           {kStatic, u"Static", u"", SS_ICON | kVisible, 0, 11, 17, 20, 20},
                           {kStatic, u"Static", u"NodeScope Version 1.0", SS_LEFT | SS_NOPREFIX | kVisible, 0, 40, 10,
                            119, 8},
                           {IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_GROUP | kVisible, 0, 143, 35, 50, 14},
                       }});
  // The ampersand marks the menu item's access key, and two are needed to show one.
  m.strings[IDS_NODESCOPE_ABOUT] = u"&About NodeScope...";
  // The program icon: a dark square with three green dots, the nodes heard on the network.
  ovw::res::Icon icon;
  icon.id = IDR_NODESCOPE_MAINFRAME;
  icon.width = icon.height = 32;
  icon.pixels.assign(32 * 32, 0xFF203040u);
  // Each dot is a 6 by 6 square: for the centre 8, x runs from 5 to 10 and y from 13 to 18, so its
  // first pixel is at 13 * 32 + 5 = 421. Centres must stay at least 3 from either edge, or a dot
  // would wrap into a neighbouring row.
  for (int cx : {8, 16, 24})
    for (int y = 13; y < 19; ++y)
      for (int x = cx - 3; x < cx + 3; ++x) icon.pixels[size_t(y * 32 + x)] = 0xFF40C060u;
  m.icons.push_back(icon);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

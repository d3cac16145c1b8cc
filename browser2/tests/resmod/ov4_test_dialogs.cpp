// A dialog template of the plug-in's kind for the dialog-base tests, compiled into the test program.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.dialogs.push_back({.id = 600, .caption = u"[1207]", .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                       .x = 20, .y = 30, .cx = 200, .cy = 100,
                       .controls = {
                           Control{601, u"Static", u"[1208]:", WS_VISIBLE, 0, 6, 8, 60, 8},
                           Control{602, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_READONLY, 0, 70, 6, 100, 12},
                           Control{603, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP, 0, 6, 26, 100, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 6, 80, 40, 14},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 80, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 144, 80, 50, 14},
                       }});
  // A manager panel's page (the start page's template), a child of a docking panel's tabs.
  m.dialogs.push_back({.id = 12094, .caption = u"", .style = WS_CHILD | DS_CONTROL, .x = 0, .y = 0, .cx = 150, .cy = 200,
                       .controls = {Control{12095, u"Static", u"Start", WS_VISIBLE, 0, 6, 8, 60, 8}}});
  // The product icon, as the plug-in's own module holds it.
  m.icons.push_back({.id = 2510, .width = 32, .height = 32});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

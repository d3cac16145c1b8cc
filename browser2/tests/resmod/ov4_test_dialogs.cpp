// A dialog template of the plug-in's kind for the dialog-base tests, compiled into the test program.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

extern "C" __attribute__((visibility("default"))) const ovw::res::Module* ovw_resource_module() {
  static const ovw::res::Module m = [] {
    ovw::res::Module m;
    ovw::res::Dialog d;
    d.id = 600;
    d.caption = u"[1207]";
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.x = 20;
    d.y = 30;
    d.cx = 200;
    d.cy = 100;
    d.controls = {
        Control{601, u"Static", u"[1208]:", WS_VISIBLE, 0, 6, 8, 60, 8},
        Control{602, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_READONLY, 0, 70, 6, 100, 12},
        Control{603, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP, 0, 6, 26, 100, 14},
        Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 6, 80, 40, 14},
        Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 80, 50, 14},
        Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 144, 80, 50, 14},
    };
    m.dialogs.push_back(d);
    return m;
  }();
  return &m;
}

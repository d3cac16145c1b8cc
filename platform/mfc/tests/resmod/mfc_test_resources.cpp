// Dialog templates for the class library's tests.
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

extern "C" __attribute__((visibility("default"))) const ovw::res::Module* ovw_resource_module() {
  static const ovw::res::Module m = [] {
    ovw::res::Module m;
    ovw::res::Dialog d;
    d.id = 200;
    d.caption = u"Exposure";
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 200;
    d.cy = 90;
    d.controls = {
        Control{1000, u"Static", u"Value:", WS_VISIBLE | SS_LEFT, 0, 6, 8, 40, 8},
        Control{1001, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 6, 100, 12},
        Control{1002, u"Static", u"Units", WS_VISIBLE | SS_LEFT, 0, 6, 30, 40, 8},
        Control{1005, u"Button", u"Apply", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 6, 60, 40, 14},
        Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 60, 50, 14},
        Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 144, 60, 50, 14},
    };
    m.dialogs.push_back(d);

    ovw::res::Dialog page;
    page.id = 210;
    page.caption = u"Samples";
    page.style = WS_CHILD;
    page.cx = 160;
    page.cy = 80;
    page.controls = {Control{1101, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 10, 60, 12}};
    m.dialogs.push_back(page);
    page.id = 211;
    page.caption = u"Shadows";
    page.controls = {Control{1102, u"Button", u"Soft", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 60, 12}};
    m.dialogs.push_back(page);
    return m;
  }();
  return &m;
}

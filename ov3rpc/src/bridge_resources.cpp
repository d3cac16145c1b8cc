// The bridge's compiled-in resources: the parameter editor's dialog template.
#include <windows.h>

#include "ov3rpc_export.h"

extern "C" OV3RPC_EXPORT const ovw::res::Module* ovw_resource_module() {
  static const ovw::res::Module m = [] {
    ovw::res::Module m;
    ovw::res::Dialog d;
    d.id = 101;
    d.caption = u"RPC Properties";
    d.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.font = u"MS Sans Serif";
    d.pointSize = 8;
    d.cx = 193;
    d.cy = 90;
    d.controls = {
        {IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 130, 7, 56, 14},
        {IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 130, 24, 56, 14},
    };
    m.dialogs.push_back(d);
    return m;
  }();
  return &m;
}

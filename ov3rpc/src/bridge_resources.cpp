// The bridge's compiled-in resources: the parameter editor's dialog template.
#include <windows.h>

#include "ov3rpc_export.h"

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  // rpcObject::edit asks for this dialog by the number 101, so the two must change together.
  ovw::res::Dialog d{.id = 101, .caption = u"RPC Properties",
                     .style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                     .font = u"MS Sans Serif", .pointSize = 8, .cx = 193, .cy = 90};
  // fit_to_panel skips only these two ids and sizes the dialog to the first other child, so an
  // extra control here could be taken for the vendor's panel.
  d.controls = {
      {IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 130, 7, 56, 14},
      {IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 130, 24, 56, 14},
  };
  m.dialogs.push_back(d);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

// The autoload manager's dialog and icon.
#include <win32/commctrl.h>
#include <win32/resources.h>
#include <win32/user.h>

#include "AutoloadManager.h"

namespace {

// Builds the resource module, one icon and one dialog template, which the macro at the end is
// given as a function. The ids come from AutoloadManager.h, so dialog code and template find each
// other by the same numbers.
ovw::res::Module resources() {
  ovw::res::Module m;
  m.icons.push_back(ovw::res::Icon{IDR_MAINFRAME, 32, 32, {}});
  ovw::res::Dialog dialog{.id = IDD_OV4AUTOLOADMANAGER_DIALOG,
                          .caption = u"Orvista 4 Autoload Manager",
                          .style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                          .font = u"MS Sans Serif",
                          .pointSize = 8,
                          .cx = 320,
                          .cy = 200};
  // Places and sizes are in dialog units. The list and the Cancel button both end at 313 (7 + 306
  // and 263 + 50), which leaves a margin of 7 in the width of 320.
  dialog.controls = {
      {-1, u"Static",
       u"Choose whether you would like Orvista 4 to load automatically in each of the AutoCAD based products "
       u"listed below:",
       WS_VISIBLE, 0, 7, 7, 306, 21},
      {IDC_PRODUCT_LIST, WC_LISTVIEWW, u"", LVS_REPORT | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 7, 31, 306, 140},
      {IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 210, 179, 50, 14},
      {IDCANCEL, u"Button", u"Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 263, 179, 50, 14}};
  m.dialogs.push_back(dialog);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

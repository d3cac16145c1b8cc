// The system report's dialog and icon.
#include <win32/resources.h>
#include <win32/user.h>

#include "SystemReportApp.h"

namespace {

// Describes the program's icon and its one dialog as data, which the macro at the end takes by the
// function's name. The ids come from SystemReportApp.h, where the dialog class gets them too, so
// both sides stay in step.
ovw::res::Module resources() {
  ovw::res::Module m;
  m.icons.push_back(ovw::res::Icon{IDR_MAINFRAME, 32, 32, {}});
  ovw::res::Dialog dialog{.id = IDD_OV4SYSTEMREPORT_DIALOG,
                          .caption = u"Orvista System Reporter",
                          .style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                          .font = u"MS Sans Serif",
                          .pointSize = 8,
                          .cx = 281,
                          .cy = 70};
  // CDialog handles IDOK and IDCANCEL itself, so Save reaches the OnOK override without a message
  // map entry.
  dialog.controls = {
      {IDOK, u"Button", u"Save", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 224, 7, 50, 14},
      {IDCANCEL, u"Button", u"Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 224, 24, 50, 14},
      {-1, u"Static",
       u"This program creates a small file which describes your computer.  It does not contain any personal "
       u"information at all, and will only be used by technical support personal at Halvek to help solve the "
       u"problem you are reporting.",
       WS_VISIBLE, 0, 7, 7, 200, 56}};
  m.dialogs.push_back(dialog);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

// The progress window: a caption, three lines of text, the owner-drawn bar, OK and Cancel.
#include "resource_parts.h"

using ovw::res::Control;
using ovw::res::Dialog;

void ov3res_add_progress(ovw::res::Module& m) {
  Dialog d;
  d.id = IDD_OV_PROGRESS;
  d.caption = u"^^5066Progress";
  d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 240;
  d.cy = 100;
  d.status = true;  // it asks nothing: the work closes it, or the user cancels
  d.controls = {
      Control{IDC_OV_PROGRESS_LINE1, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 7, 226, 9},
      Control{IDC_OV_PROGRESS_LINE2, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 19, 226, 9},
      Control{IDC_OV_PROGRESS_BAR, u"Static", u"", WS_VISIBLE | SS_OWNERDRAW, 0, 7, 33, 226, 14},
      Control{IDC_OV_PROGRESS_LINE3, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 52, 226, 9},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 65, 79, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 125, 79, 50, 14},
  };
  m.dialogs.push_back(d);
}

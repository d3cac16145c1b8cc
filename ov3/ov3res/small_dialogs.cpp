// The notification box, the name prompt and the drop-down button's icon.
#include "resource_parts.h"

using ovw::res::Control;
using ovw::res::Dialog;

void ov3res_add_small_dialogs(ovw::res::Module& m) {
  Dialog notify{.id = IDD_OV_NOTIFY_BOX, .caption = u"^^5067Please Wait",
                .style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
                .pointSize = 8, .cx = 186, .cy = 40};
  notify.controls = {
      Control{IDC_OV_NOTIFY_TEXT, u"Static", u"", WS_VISIBLE | SS_CENTER, 0, 7, 12, 172, 18},
  };
  m.dialogs.push_back(notify);

  Dialog name{.id = IDD_OV_NAME, .caption = u"^^5062Name",
              .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
              .pointSize = 8, .cx = 220, .cy = 58};
  name.controls = {
      Control{IDC_OV_NAME_LABEL, u"Static", u"^^5063Name:", WS_VISIBLE | SS_LEFT, 0, 7, 9, 36, 8},
      Control{IDC_OV_NAME_EDIT, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 46, 7, 167, 12},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 109, 37, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 163, 37, 50, 14},
  };
  m.dialogs.push_back(name);

  Dialog overwrite{.id = IDD_OV_OVERWRITE, .caption = u"^^5068Overwrite File",
                   .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                   .font = u"MS Sans Serif", .pointSize = 8, .cx = 220, .cy = 70};
  overwrite.controls = {
      Control{IDC_OV_OVERWRITE_TEXT, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 7, 206, 30},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 109, 49, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 163, 49, 50, 14},
  };
  m.dialogs.push_back(overwrite);

  // A black arrow pointing down, seven pixels wide at the top, on a clear square.
  ovw::res::Icon arrow{IDI_OV_DROPDOWN, 16, 16, std::vector<uint32_t>(16 * 16, 0u)};
  for (int row = 0; row < 4; ++row)
    for (int x = 4 + row; x <= 10 - row; ++x) arrow.pixels[size_t(6 + row) * 16 + size_t(x)] = 0xFF000000u;
  m.icons.push_back(arrow);
}

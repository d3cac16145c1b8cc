// The notification box, the name prompt, the content-object editor and the drop-down button's icon.
#include "resource_parts.h"

using ovw::res::Control;
using ovw::res::Dialog;

// Describes four dialogs and one icon as plain data and appends them to the module's lists; no
// window is made here. Each dialog gets its size and style first, then its controls, and is pushed
// once complete. A control's last four numbers are x, y, width and height in dialog units, placed
// by hand with side margins of 7, so changing a dialog's width means moving its controls too.
void ov3res_add_small_dialogs(ovw::res::Module& m) {
  // Unlike the dialogs below, this one has WS_VISIBLE, so it shows as soon as it is created. It
  // has no system menu and no button, which leaves the user nothing to click to close it.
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
  // Windows sends IDOK for Enter and IDCANCEL for Escape in a dialog, so these ids must stay.
  // Cancel ends at 163 + 50 = 213, 7 short of the width of 220.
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
  // The text starts empty and has to be set at run time; SS_LEFT wraps it, and 30 units leave room
  // for three lines of 8.
  overwrite.controls = {
      Control{IDC_OV_OVERWRITE_TEXT, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 7, 206, 30},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 109, 49, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 163, 49, 50, 14},
  };
  m.dialogs.push_back(overwrite);

  // An older content object: its file with a preview, the size it stands at, and whether a file
  // browsed to brings its own size.
  constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  Dialog content{.id = IDD_OV_RPC_EDIT, .caption = u"Content Object",
                 .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
                 .pointSize = 8, .cx = 236, .cy = 126};
  // Controls with id -1 are fixed labels that code cannot look up. SS_NOPREFIX shows an ampersand
  // in a file name as it is instead of underlining the next letter. The owner-drawn preview is
  // painted by the dialog on WM_DRAWITEM and has no tab stop, so the keyboard passes over it.
  content.controls = {
      Control{-1, u"Static", u"File:", WS_VISIBLE | SS_LEFT, 0, 7, 8, 24, 8},
      Control{IDC_OV_RPC_FILE, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 32, 8, 197, 8},
      Control{IDC_OV_PANEL_PREVIEW, u"Button", u"", WS_VISIBLE | BS_OWNERDRAW, 0, 7, 21, 90, 80},
      Control{IDC_OV_RPC_BROWSE, u"Button", u"^^2321Browse...", WS_VISIBLE | WS_TABSTOP, 0, 104, 21, 60, 14},
      Control{-1, u"Static", u"Width:", WS_VISIBLE | SS_LEFT, 0, 104, 44, 34, 8},
      Control{IDC_OV_RPC_WIDTH, u"Edit", u"", kEdit, 0, 140, 42, 60, 12},
      Control{-1, u"Static", u"Height:", WS_VISIBLE | SS_LEFT, 0, 104, 60, 34, 8},
      Control{IDC_OV_RPC_HEIGHT, u"Edit", u"", kEdit, 0, 140, 58, 60, 12},
      Control{IDC_OV_RPC_SIZE_FROM_FILE, u"Button", u"Size from file", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
              104, 78, 96, 10},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 65, 106, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 122, 106, 50, 14},
      Control{IDC_OV_HELP_BUTTON, u"Button", u"^^2311Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 179, 106, 50, 14},
  };
  m.dialogs.push_back(content);

  // A black arrow pointing down, seven pixels wide at the top, on a clear square.
  ovw::res::Icon arrow{IDI_OV_DROPDOWN, 16, 16, std::vector<uint32_t>(16 * 16, 0u)};
  for (int row = 0; row < 4; ++row)
    for (int x = 4 + row; x <= 10 - row; ++x) arrow.pixels[size_t(6 + row) * 16 + size_t(x)] = 0xFF000000u;
  m.icons.push_back(arrow);
}

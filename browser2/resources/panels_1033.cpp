// The English templates of the statistics panel, the start page, the content browser panel and the
// render manager's panorama section with its node dialog.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

void add_panel_dialogs(ovw::res::Module& m) {
  constexpr DWORD kPanel = WS_CHILD | DS_SETFONT | DS_CONTROL;
  constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP;
  // The statistics panel: its tree list is made by the panel itself.
  m.dialogs.push_back({.id = 12079, .caption = u"", .style = kPanel, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 160, .cy = 200, .controls = {}});
  // The panorama section: the networks on the left, add, delete and edit on the right and render
  // below the list.
  m.dialogs.push_back({.id = 12080, .caption = u"", .style = WS_CHILD | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 180, .cy = 80,
                       .controls = {
                           Control{8243, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY,
                                   0, 5, 4, 150, 56},
                           Control{2120, u"Button", u"|Add network", kPush, 0, 160, 4, 15, 15},
                           Control{2121, u"Button", u"|Delete network", kPush, 0, 160, 22, 15, 15},
                           Control{2123, u"Button", u"|Edit network", kPush, 0, 160, 40, 15, 15},
                           Control{2124, u"Button", u"Render", kPush, 0, 5, 63, 60, 14},
                       }});
  // The panorama node dialog: the network's nodes with check boxes.
  m.dialogs.push_back({.id = 12081, .caption = u"Panorama nodes", .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                       .font = u"MS Shell Dlg", .pointSize = 8, .cx = 200, .cy = 150,
                       .controls = {
                           Control{8249, WC_LISTVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0, 7, 7,
                                   186, 114},
                           Control{IDOK, u"Button", u"OK", kPush | BS_DEFPUSHBUTTON, 0, 88, 128, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", kPush, 0, 143, 128, 50, 14},
                       }});
}

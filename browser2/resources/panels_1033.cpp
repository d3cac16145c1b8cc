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
  // The start page: the task buttons under the tasks heading, the web buttons under the links
  // heading, and the box at the bottom. The page paints its headings itself; its height is the
  // page's full height, over which it scrolls in a shorter panel.
  {
    constexpr DWORD kLink = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    m.dialogs.push_back({.id = 12094, .caption = u"", .style = kPanel, .font = u"MS Shell Dlg", .pointSize = 8,
                         .cx = 160, .cy = 308,
                         .controls = {
                             Control{2120, u"Button", u"Browse materials|Open the materials library", kLink, 0, 10, 28, 140, 12},
                             Control{2121, u"Button", u"Browse lights|Open the lights library", kLink, 0, 10, 41, 140, 12},
                             Control{2122, u"Button", u"Browse plants|Open the plants library", kLink, 0, 10, 54, 140, 12},
                             Control{2123, u"Button", u"Environments|Open the environments panel", kLink, 0, 10, 67, 140, 12},
                             Control{2124, u"Button", u"Render settings|Change the render settings", kLink, 0, 10, 80, 140, 12},
                             Control{8077, u"Button", u"Load model|Load the drawing's model", kLink, 0, 10, 93, 140, 12},
                             Control{2126, u"Button", u"Render|Render the current view", kLink, 0, 10, 106, 140, 12},
                             Control{8316, u"Button", u"Save image|Save the rendered image", kLink, 0, 10, 119, 140, 12},
                             Control{2128, u"Button", u"Web site|Visit the product's web site", kLink, 0, 10, 166, 140, 12},
                             Control{2129, u"Button", u"Check for updates|Look for a newer version", kLink, 0, 10, 179, 140, 12},
                             Control{2130, u"Button", u"Discussion group|Open the discussion group", kLink, 0, 10, 192, 140, 12},
                             Control{2131, u"Button", u"More products|The maker's other product", kLink, 0, 10, 205, 140, 12},
                             Control{8279, u"Button", u"Show this page at start", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                                     10, 260, 140, 10},
                         }});
  }
  // The content browser panel: the row of small buttons with the location drop-down between them,
  // the browser below; the panel places them itself as it is sized.
  m.dialogs.push_back({.id = 2150, .caption = u"", .style = kPanel, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 160, .cy = 200,
                       .controls = {
                           Control{2050, u"Button", u"|Back", kPush, 0, 0, 4, 15, 15},
                           Control{2070, u"Button", u"|Up one level", kPush, 0, 16, 4, 15, 15},
                           Control{8204, u"ComboBoxEx32", u"", kPush | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 35, 5, 50, 100},
                           Control{2053, u"Button", u"|Materials", kPush, 0, 85, 4, 15, 15},
                           Control{2052, u"Button", u"|Lights", kPush, 0, 100, 4, 15, 15},
                           Control{2051, u"Button", u"|Plants", kPush, 0, 115, 4, 15, 15},
                           Control{2080, u"Button", u"DWGBUTTON|Content of the current drawing", kPush, 0, 130, 4, 15, 15},
                           Control{2090, u"Button", u"|All libraries", kPush, 0, 145, 4, 15, 15},
                           Control{8096, u"Static", u"", WS_VISIBLE, 0, 0, 25, 160, 175},
                       }});
}

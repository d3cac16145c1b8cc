// Test dialogs for the control handlers: edit boxes with up-down controls, a scroll bar, a
// trackbar, a check box, owner-drawn buttons and a combo box, as the core's own pages lay them out;
// and a page with a tree of image maps and its buttons.
#include <windows.h>

#include "win32/commctrl.h"
#include "win32/resources.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

// Builds in memory the dialog templates that the control tests open, in place of a compiled
// resource script. Small helpers supply the repeated styles and sizes of edit boxes, up-down
// controls and owner-drawn buttons. resources() fills one Dialog after another, appends each to
// the module and returns it, and the macro at the end of the file takes that function. Dialogs and
// controls are found by number, so a changed id must also be changed wherever it is used.
Control edit(int id, short x, short y) {
  return Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, 60, 12};
}
// No UDS_ styles are set, so the control neither picks a buddy nor writes numbers into an edit box
// by itself; code has to link them. Without WS_TABSTOP the Tab key passes over it.
Control spin(int id, short x, short y) {
  return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12};
}
// BS_OWNERDRAW leaves the painting to the parent, which gets WM_DRAWITEM; the empty caption is
// therefore no loss.
Control owner_button(int id, short x, short y) {
  return Control{id, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, x, y, 20, 20};
}

ovw::res::Module resources() {
  ovw::res::Module m;
  // The font belongs with DS_SETFONT, and it also sets the scale, since positions and sizes are in
  // dialog units.
  Dialog d{.id = 9001, .caption = u"Values", .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
           .font = u"MS Sans Serif", .pointSize = 8, .cx = 320, .cy = 200};
  // The order of the list is also the Tab order. An up-down control sits one unit right of its
  // edit box: 5 + 60 + 1 = 66, and 140 + 60 + 1 = 201. The combo box's height of 60 includes its
  // dropped list, so controls 121 and 122 can lie within that area while it is closed.
  d.controls = {
      edit(101, 5, 5),   spin(102, 66, 5),   edit(103, 5, 20),  spin(104, 66, 20),  edit(105, 5, 35),
      spin(106, 66, 35), edit(107, 5, 50),   spin(108, 66, 50), edit(109, 5, 65),
      Control{110, u"ScrollBar", u"", WS_VISIBLE | SBS_HORZ, 0, 70, 65, 150, 8},
      edit(111, 5, 80),
      Control{112, u"Button", u"Flag", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 95, 60, 10},
      edit(113, 5, 110), spin(114, 66, 110), edit(115, 5, 125),
      Control{116, TRACKBAR_CLASSW, u"", WS_VISIBLE, 0, 70, 125, 108, 12},
      edit(117, 5, 140), edit(118, 70, 140), owner_button(119, 135, 140),
      Control{120, u"ComboBox", u"", WS_VISIBLE | CBS_DROPDOWNLIST, 0, 140, 5, 100, 60},
      Control{121, u"Static", u"", WS_VISIBLE, 0, 140, 20, 100, 10},
      edit(122, 140, 35), spin(123, 201, 35),
      owner_button(124, 140, 80), owner_button(125, 165, 80), owner_button(126, 190, 80),
      Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 200, 180, 50, 14},
      Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 260, 180, 50, 14},
  };
  // push_back copies the dialog as it stands, so the controls must be filled in before this.
  m.dialogs.push_back(d);

  // A material editor's page of image maps.
  Dialog maps{.id = 9002, .caption = u"Maps", .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
              .font = u"MS Sans Serif", .pointSize = 8, .cx = 240, .cy = 120};
  // The buttons stand 17 units apart, 14 of height and 3 of gap. This tree has no lines or expand
  // buttons, unlike the browser trees below.
  maps.controls = {
      Control{1240, WC_TREEVIEWW, u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 5, 5, 150, 90},
      Control{1011, u"Button", u"Add", WS_VISIBLE | WS_TABSTOP, 0, 165, 5, 60, 14},
      Control{1012, u"Button", u"Edit", WS_VISIBLE | WS_TABSTOP, 0, 165, 22, 60, 14},
      Control{1013, u"Button", u"Remove", WS_VISIBLE | WS_TABSTOP, 0, 165, 39, 60, 14},
      Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 120, 100, 50, 14},
      Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 180, 100, 50, 14},
  };
  m.dialogs.push_back(maps);

  // Hosts of the library browser controls: the split view (tree 1099, path 1241, list 1465) and
  // the tree view (tree 1099, path 1254).
  Dialog split{.id = 9003, .caption = u"Split", .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
               .font = u"MS Sans Serif", .pointSize = 8, .cx = 300, .cy = 180};
  // TVS_SHOWSELALWAYS keeps the chosen folder marked while the list has the focus. The list starts
  // without columns, so report view shows no rows until code inserts one, and LVS_EDITLABELS
  // allows renaming in place. There is no OK or Cancel button here.
  split.controls = {
      Control{1099, WC_TREEVIEWW, u"", WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 5, 5, 140, 150},
      Control{1465, WC_LISTVIEWW, u"", WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_EDITLABELS, 0, 150, 5, 145, 150},
      Control{1241, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 5, 160, 290, 10},
  };
  m.dialogs.push_back(split);
  Dialog tree{.id = 9004, .caption = u"Tree", .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
              .font = u"MS Sans Serif", .pointSize = 8, .cx = 200, .cy = 180};
  // The tree has the same id, 1099, as in the split view, which is allowed because ids need to be
  // unique only within one dialog. The path line has a different id, 1254 instead of 1241.
  tree.controls = {
      Control{1099, WC_TREEVIEWW, u"", WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 5, 5, 190, 150},
      Control{1254, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 5, 160, 190, 10},
  };
  m.dialogs.push_back(tree);
  return m;
}

}  // namespace

// The macro stands outside the unnamed namespace but in the same file, where resources() can still
// be named.
OVW_RESOURCE_MODULE(resources)

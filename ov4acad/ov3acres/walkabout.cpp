// The walkabout dialog (155) and its three pages, made as children of its tab control: the camera
// (298), the motion buttons and steps (297) and the preview's background and clipping (299).
#include "page_controls.h"

using namespace ov3acres;

// A modal dialog's frame (dialogs.cpp).
Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

// The tab control is 242 x 188, so a page leaves 6 units across and 18 down for its border and row
// of tabs. Change these sizes together with the control's.
constexpr short kPageWidth = 236, kPageHeight = 170;

// The style replaces the one from page() entirely. Without WS_VISIBLE a page is created hidden and
// has to be shown by code, which lets the three share one place; DS_SETFONT must stay for the
// template's font to be used.
Dialog tab_page(UINT id, const char16_t* caption) {
  Dialog d = page(id, caption);
  d.style = WS_CHILD | DS_SETFONT;
  d.cx = kPageWidth;
  d.cy = kPageHeight;
  return d;
}

// The template holds only the tab control and the buttons, so whoever opens it has to create the
// pages. Help ends at 196 + 50 = 246, in line with the tab control's right edge at 4 + 242.
Dialog walkabout() {
  Dialog d = ov3acres_frame(155, u"^^4900Walkabout", 250, 214);
  d.controls = {
      Control{1283, WC_TABCONTROLW, u"", WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 242, 188},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 88, 196, 50, 14},
      button(IDCANCEL, u"^^5065Cancel", 142, 196, 50),
      button(9, u"^^5066Help", 196, 196, 50),
  };
  return d;
}

// Button 1148 is the pick button here but a drawn button on the motion page, so look controls up
// through the handle of their own page.
Dialog main_page() {
  Dialog d = tab_page(298, u"^^4960Main");
  d.controls = {
      label(-1, u"^^4961Camera", 7, 8, 60),
      label(-1, u"X:", 7, 22, 10), edit(1294, 18, 20, 50),
      label(-1, u"Y:", 74, 22, 10), edit(1295, 85, 20, 50),
      label(-1, u"Z:", 141, 22, 10), edit(1296, 152, 20, 50),
      label(-1, u"^^4962Target", 7, 40, 60),
      label(-1, u"X:", 7, 54, 10), edit(1297, 18, 52, 50),
      label(-1, u"Y:", 74, 54, 10), edit(1298, 85, 52, 50),
      label(-1, u"Z:", 141, 54, 10), edit(1299, 152, 52, 50),
      button(1148, u"^^4963Pick <", 7, 72, 70),
      label(-1, u"^^4964Lens (mm):", 7, 98, 80),
      edit(1300, 90, 96, 50), spin(1301, 140, 96),
      label(-1, u"^^4965Field of view:", 7, 116, 80),
      edit(1302, 90, 114, 50),
      label(-1, u"^^4966Display:", 7, 136, 80),
      drop_list(1218, 90, 134, 130),
  };
  return d;
}

// The labels beside the edits are empty but have ids, so their text can be set at run time. The
// right-hand ones run 1308, 1307, 1310 from the top, so counting up from 1307 would swap the first
// two rows. The edits 1311 to 1314 do pair evenly with the spins 1424 to 1427, each 113 higher.
Dialog motion_page() {
  Dialog d = tab_page(297, u"^^4901Motion");
  d.controls = {
      label(-1, u"^^4902Motion:", 7, 8, 60),
      drop_list(1309, 70, 6, 100),
      drawn(1148, 36, 26, 22, 20), drawn(1281, 36, 70, 22, 20),
      drawn(1150, 10, 48, 22, 20), drawn(1149, 62, 48, 22, 20),
      drawn(1155, 100, 26, 22, 20), drawn(1154, 100, 70, 22, 20),
      label(1304, u"", 7, 100, 74), edit(1311, 84, 98, 50), spin(1424, 134, 98), label(1308, u"", 148, 100, 84),
      label(1305, u"", 7, 116, 74), edit(1312, 84, 114, 50), spin(1425, 134, 114), label(1307, u"", 148, 116, 84),
      label(1306, u"", 7, 132, 74), edit(1313, 84, 130, 50), spin(1426, 134, 130), label(1310, u"", 148, 132, 84),
      label(-1, u"^^4903Scroll speed:", 7, 148, 74), edit(1314, 84, 146, 50), spin(1427, 134, 146),
  };
  return d;
}

// LBS_EXTENDEDSEL allows several planes to be selected at once, so the selection has to be read as
// a set, not as one current item. LBS_USETABSTOPS makes the list expand tab characters, which lets
// a line's text form columns.
Dialog advanced_page() {
  Dialog d = tab_page(299, u"^^4930Advanced");
  d.controls = {
      check(1180, u"^^4931Plain background colour:", 7, 8, 120),
      drawn(1156, 130, 6, 40, 14),
      label(-1, u"^^4932Near clipping:", 7, 28, 70),
      edit(1417, 80, 26, 60), spin(1416, 140, 26),
      label(-1, u"^^4933Clipping planes", 7, 46, 140),
      Control{1240, u"ListBox", u"",
              WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_USETABSTOPS, 0, 7,
              58, 150, 104},
      button(1151, u"^^4934On", 164, 58, 64),
      button(1150, u"^^4935Off", 164, 76, 64),
      button(1149, u"^^4936Delete", 164, 94, 64),
      button(1291, u"^^4937New...", 164, 118, 64),
  };
  return d;
}

}  // namespace

void ov3acres_add_walkabout(ovw::res::Module& m) {
  m.dialogs.push_back(walkabout());
  m.dialogs.push_back(main_page());
  m.dialogs.push_back(motion_page());
  m.dialogs.push_back(advanced_page());
}

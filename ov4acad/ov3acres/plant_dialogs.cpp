// The plant dialogs' templates: one plant instance (181), the plant manager (324) and the group edit
// of several plants (1569).
#include <windows.h>

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

// A modal dialog's frame (dialogs.cpp).
Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

// Three modal dialogs are built from these styles and the helpers below, on frames from
// ov3acres_frame. Each builder makes the frame, assigns its control list and then calls buttons()
// to add OK, Cancel and Help. Dialogs 181 and 1569 share ids for the same things, such as 1441 for
// the plant and 1460 for the prune value, but not throughout: 1466 is the diameter edit in 181 and
// the scale trackbar in 1569, and 1467 is a spin in one and a check box in the other.
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;

Control button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kPush, 0, x, y, cx, 14};
}
Control label(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 9};
}
Control edit(int id, short x, short y, short cx) {
  return Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, cx, 12};
}
Control spin(int id, short x, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12}; }
Control check(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kCheck, 0, x, y, cx, 10};
}
Control radio(int id, const char16_t* text, short x, short y, short cx, bool first = false) {
  return Control{id, u"Button", text, kRadio | (first ? DWORD(WS_GROUP) : 0u), 0, x, y, cx, 10};
}
Control group(const char16_t* text, short x, short y, short cx, short cy) {
  return Control{-1, u"Button", text, WS_VISIBLE | BS_GROUPBOX, 0, x, y, cx, cy};
}
// The 90 covers the opened list; the closed box is about one line of text high.
Control season_combo(int id, short x, short y, short cx) {
  return Control{id, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 90};
}
// Reads d.cx, so the frame must exist first. The 163 is three buttons of 50, two gaps of 4 and a
// right margin of 5: in a width of 260 the buttons start at 97, 151 and 205 and end at 255.
void buttons(Dialog& d, short y) {
  const short x = short(d.cx - 163);
  d.controls.push_back(Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, x, y, 50, 14});
  d.controls.push_back(Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, short(x + 54), y, 50, 14});
  d.controls.push_back(Control{9, u"Button", u"^^5066Help", kPush, 0, short(x + 108), y, 50, 14});
}

// Dialog 181: the definition and its browse button, switch and own season, level of detail, prune,
// foliage density, the instance's name, height and diameter, and the groundcover area (shown only
// for a groundcover already in the drawing).
Dialog instance() {
  // The detail ids fall as the level rises: Low is 1193, Medium 1192, High 1191. Button 1464 is
  // the one control here without WS_VISIBLE, so it stays hidden until code shows it. The height
  // edit has no spin, unlike diameter, prune and density.
  Dialog d = ov3acres_frame(181, u"^^7320Plant", 260, 206);
  d.controls = {
      label(-1, u"^^7321Plant:", 7, 9, 40),
      Control{1441, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_SUNKEN, 0, 50, 8, 146, 11},
      button(1264, u"^^7322Browse...", 200, 6, 53),
      label(-1, u"^^7323Name:", 7, 27, 40),
      edit(1018, 50, 25, 203),
      check(1151, u"^^7324Plant is on", 7, 44, 120),
      check(1440, u"^^7325Own season:", 7, 60, 80),
      season_combo(1433, 90, 58, 100),
      group(u"^^7326Detail", 7, 76, 100, 54),
      radio(1193, u"^^3087Low", 14, 88, 86, true),
      radio(1192, u"^^3088Medium", 14, 101, 86),
      radio(1191, u"^^3089High", 14, 114, 86),
      label(1463, u"^^7327Height:", 115, 80, 62),
      edit(1230, 180, 78, 60),
      label(1462, u"^^7328Diameter:", 115, 97, 62),
      edit(1466, 180, 95, 60),
      spin(1443, 240, 95),
      label(1461, u"^^7329Prune:", 115, 114, 62),
      edit(1460, 180, 112, 60),
      spin(1459, 240, 112),
      label(-1, u"^^7330Foliage density:", 115, 131, 62),
      edit(1465, 180, 129, 60),
      spin(1467, 240, 129),
      Control{1464, u"Button", u"^^7331Groundcover Area <", WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 150, 100, 14},
  };
  // Has to follow the assignment above, which would otherwise wipe the three buttons out. Placed
  // at 186, they end at 200 in a height of 206.
  buttons(d, 186);
  return d;
}

// Dialog 324: the drawing's plants in a list, the commands on them and the document's season.
Dialog manager() {
  // LVS_SHOWSELALWAYS keeps the selection marked when the focus moves to a command button, and
  // without LVS_SINGLESEL several plants can be picked at once. A report view shows its items only
  // once it has columns, which the template does not define, so code has to insert them.
  Dialog d = ov3acres_frame(324, u"^^7332Plants", 420, 236);
  d.controls = {
      Control{1434, WC_LISTVIEWW, u"",
              WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 7, 7, 320, 170},
      button(1176, u"^^7333New...", 334, 7, 79),
      button(1148, u"^^7334Select <", 334, 25, 79),
      label(1177, u"^^7335Selected plants:", 334, 46, 79),
      button(1147, u"^^7336Edit...", 334, 58, 79),
      button(1149, u"^^7337Delete", 334, 76, 79),
      button(1150, u"^^7338Switch On", 334, 94, 79),
      button(1151, u"^^7339Switch Off", 334, 112, 79),
      button(1153, u"^^7340Tag Block <", 334, 136, 79),
      button(1154, u"^^7341Untag Block <", 334, 154, 79),
      label(-1, u"^^7342Season:", 7, 186, 40),
      season_combo(1435, 50, 184, 100),
      button(118, u"^^7343Load...", 160, 183, 60),
      button(119, u"^^7344Save...", 224, 183, 60),
  };
  buttons(d, 214);
  return d;
}

// Dialog 1569: what a group edit applies, each behind its check box.
Dialog group_edit() {
  // Trackbar positions are whole numbers, so the range from 0.1 to 2 needs a conversion in the
  // code that reads 1466. The scale factor has a plain label, 1473, where the other three settings
  // have a check box.
  Dialog d = ov3acres_frame(1569, u"^^7345Edit Plants", 260, 176);
  d.controls = {
      check(1472, u"^^7346Replace the plant:", 7, 8, 100),
      Control{1441, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_SUNKEN, 0, 14, 22, 182, 11},
      button(1264, u"^^7322Browse...", 200, 20, 53),
      check(1468, u"^^7347Level of detail:", 7, 42, 100),
      radio(1193, u"^^3087Low", 14, 55, 70, true),
      radio(1192, u"^^3088Medium", 90, 55, 70),
      radio(1191, u"^^3089High", 166, 55, 70),
      check(1467, u"^^7348Apply a prune value:", 7, 74, 100),
      label(1461, u"^^7329Prune:", 14, 90, 62),
      edit(1460, 80, 88, 60),
      spin(1459, 140, 88),
      label(1473, u"^^7349Scale factor:", 7, 112, 70),
      Control{1466, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP, 0, 14, 124, 150, 14},
      edit(1443, 170, 125, 40),
      label(1462, u"^^7350From 0.1 to 2", 14, 140, 150),
  };
  buttons(d, 156);
  return d;
}

}  // namespace

// dialogs.cpp builds the library and calls this for the plant dialogs.
void ov3acres_add_plant_dialogs(ovw::res::Module& m) {
  // The templates are built afresh on each call and appended with no test for ids already in the
  // module, so a second call would leave duplicates.
  m.dialogs.push_back(instance());
  m.dialogs.push_back(manager());
  m.dialogs.push_back(group_edit());
}

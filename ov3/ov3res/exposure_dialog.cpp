// The exposure dialog: the lock, the tone operator and the four values with their spins, the file
// buttons and the buttons that apply or end it.
#include "resource_parts.h"

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

// Builds the template of one modal pop-up and appends it to the module. Small helpers fix the
// column of each kind of control, so a value row is given only by its ids, its text and one y. The
// labels end at 77, the edits run from 80 to 120 and the arrows follow there.
Control label(int id, const char16_t* text, short y) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, 7, short(y + 2), 70, 10};
}
Control edit(int id, short y) {
  return Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 80, y, 40, 12};
}
// The x of 120 is the edit's left edge plus its width, 80 + 40; change them together.
Control spin(int id, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, 120, y, 10, 12}; }
// The plain push style is used for OK too, so the template names no default button.
Control button(int id, const char16_t* text, short x, short y) {
  return Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, 50, 14};
}

}  // namespace

void ov3res_add_exposure_dialog(ovw::res::Module& m) {
  // The height of 132 holds the last button, which ends at 123, and the tone list, which may drop
  // to 126.
  Dialog d{.id = IDD_OV_EXPOSURE, .caption = u"^^7300Exposure",
           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
           .pointSize = 8, .cx = 196, .cy = 132};
  // The tone operator's list opens downwards, below the value rows.
  d.controls = {
      Control{1257, u"Button", u"^^7301Lock exposure", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 120, 10},
      label(1517, u"^^7303Brightness:", 24),
      edit(1433, 24),
      spin(1432, 24),
      label(1518, u"^^7304Contrast:", 40),
      edit(1367, 40),
      spin(1366, 40),
      label(1523, u"^^7305Indirect light:", 56),
      edit(1519, 56),
      spin(1520, 56),
      label(1458, u"^^7306Radiosity ambient:", 72),
      edit(1521, 72),
      spin(1522, 72),
      label(1516, u"^^7302Tone operator:", 90),
      Control{1384, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 80, 90, 50, 36},
      button(IDOK, u"^^5064OK", 139, 7),
      button(IDCANCEL, u"^^5065Cancel", 139, 24),
      button(3, u"^^7307Apply", 139, 41),
      button(1183, u"^^7012Defaults", 139, 58),
      button(9, u"^^7013Help", 139, 75),
      button(118, u"^^7308Load...", 139, 92),
      button(1276, u"^^7309Save...", 139, 109),
  };
  m.dialogs.push_back(d);
}

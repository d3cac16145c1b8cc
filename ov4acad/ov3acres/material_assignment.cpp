// The material assignment dialog's template (116): the mode, the list of layers or colours with
// their materials, the layer filters and the commands on the selected rows.
#include <windows.h>

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

// A modal dialog's frame (dialogs.cpp).
Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

Control button(int id, const char16_t* text, short x, short y) { return Control{id, u"Button", text, kPush, 0, x, y, 60, 14}; }

Dialog assignment() {
  Dialog d = ov3acres_frame(116, u"^^7191Material Assignment", 300, 206);
  d.controls = {
      Control{-1, u"Static", u"^^7192Assign by:", WS_VISIBLE | SS_LEFT, 0, 7, 9, 50, 9},
      Control{1178, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 60, 7, 100, 60},
      Control{1116, WC_LISTVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT, 0, 7, 26, 218, 120},
      button(1114, u"^^7193&Assign...", 233, 26),
      button(1115, u"^^7194&Clear", 233, 44),
      button(1148, u"^^7195&Pick <", 233, 62),
      button(118, u"^^7196&Load...", 233, 96),
      button(119, u"^^7197&Save...", 233, 114),
      Control{1471, u"Button", u"^^7198Show frozen and off layers", kCheck, 0, 7, 152, 150, 10},
      Control{1476, u"Button", u"^^7199Filter by name", kCheck, 0, 7, 166, 80, 10},
      Control{1477, u"Static", u"^^7200Pattern:", WS_VISIBLE | SS_LEFT, 0, 92, 167, 40, 9},
      Control{1470, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 134, 165, 91, 12},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 113, 186, 56, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 175, 186, 56, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 237, 186, 56, 14},
  };
  return d;
}

}  // namespace

// dialogs.cpp builds the library and calls this for the material assignment dialog.
void ov3acres_add_material_assignment(ovw::res::Module& m) { m.dialogs.push_back(assignment()); }

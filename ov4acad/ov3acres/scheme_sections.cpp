// Dialog 184: the sections a scheme file load applies, one check box each.
#include <windows.h>

// Makes the template of one dialog, a common frame filled with check boxes and buttons, and
// appends it to the module. The template carries no check state, so the boxes start cleared unless
// the code that opens the dialog sets them.
ovw::res::Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

using ovw::res::Control;

constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

ovw::res::Dialog scheme_sections() {
  ovw::res::Dialog d = ov3acres_frame(184, u"^^5440Load Settings Scheme", 190, 142);
  // The last box ends at 115 and the buttons fill 122 to 136 of a height of 142, so another row
  // means moving the buttons and raising the height. The ids follow no order; address each box by
  // its own.
  d.controls = {
      Control{-1, u"Static", u"^^5441Apply these settings:", WS_VISIBLE | SS_LEFT, 0, 7, 7, 176, 8},
      Control{1380, u"Button", u"^^5442Materials", kCheck, 0, 14, 21, 160, 10},
      Control{1177, u"Button", u"^^5443Lights", kCheck, 0, 14, 35, 160, 10},
      Control{1014, u"Button", u"^^5444Plants", kCheck, 0, 14, 49, 160, 10},
      Control{1013, u"Button", u"^^5445Environment", kCheck, 0, 14, 63, 160, 10},
      Control{1015, u"Button", u"^^5446Exposure", kCheck, 0, 14, 77, 160, 10},
      Control{1179, u"Button", u"^^5447Sun and sky", kCheck, 0, 14, 91, 160, 10},
      Control{1185, u"Button", u"^^5448Render settings", kCheck, 0, 14, 105, 160, 10},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 14, 122, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 70, 122, 50, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 126, 122, 50, 14},
  };
  return d;
}

}  // namespace

void ov3acres_add_scheme_sections(ovw::res::Module& m) { m.dialogs.push_back(scheme_sections()); }

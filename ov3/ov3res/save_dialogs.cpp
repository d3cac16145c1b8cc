// The save dialogs: saving into a library (a tree of the libraries, the place chosen and the
// record's name, with a menu for new libraries and folders) and the JPEG quality.
#include "resource_parts.h"

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

// Adds two dialog templates and one menu to the module: the dialog for saving into a library, with
// its menu bar, and the JPEG quality choice. Both are filled in as local values and then copied
// into the module's lists. The save dialog refers to its menu only by id, so the two must keep the
// same number.
void ov3res_add_save_dialogs(ovw::res::Module& m) {
  Dialog save{.id = IDD_OV_SAVE_TO_LIBRARY, .caption = u"^^3311Save to Library",
              .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
              .pointSize = 8, .cx = 230, .cy = 220, .menu = IDM_OV_SAVE_TO_LIBRARY};
  save.controls = {
      Control{IDC_OV_LIB_TREE, WC_TREEVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 7, 7,
              216, 140},
      Control{IDC_OV_SAVE_PATH, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 151, 216, 10},
      Control{IDC_OV_SAVE_NAME_LABEL, u"Static", u"^^3187Name:", WS_VISIBLE | SS_LEFT, 0, 7, 168, 30, 8},
      Control{IDC_OV_SAVE_NAME, u"Edit", u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 40, 166, 183, 12},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 119, 199, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 173, 199, 50, 14},
  };
  m.dialogs.push_back(save);
  // Must carry the id given as the save dialog's menu.
  Menu menu{IDM_OV_SAVE_TO_LIBRARY,
            {MenuItem{u"^^3188Library", 0, 0,
                      {MenuItem{u"^^3189New Library...", IDM_OV_NEW_LIBRARY},
                       MenuItem{u"^^3190New Folder...", IDM_OV_NEW_FOLDER}}}}};
  m.menus.push_back(menu);

  // This dialog has neither a Cancel button nor a close box; OK is its only push button.
  Dialog quality{.id = IDD_OV_JPEG_QUALITY, .caption = u"^^3191JPEG Quality",
                 .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
                 .pointSize = 8, .cx = 150, .cy = 104};
  const char16_t* labels[5] = {u"^^3192Best", u"^^3193Very good", u"^^3194Good", u"^^3195Fair", u"^^3196Smallest file"};
  // The ids count up from IDC_OV_QUALITY_FIRST, so a button's id minus that gives its index: Fair
  // is 3, at height 8 + 14 * 3 = 50. WS_GROUP on the first button alone puts all five in one
  // group, where choosing one clears the others.
  for (int i = 0; i < 5; ++i)
    quality.controls.push_back(Control{IDC_OV_QUALITY_FIRST + i, u"Button", labels[i],
                                       DWORD(WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0)), 0, 10,
                                       short(8 + 14 * i), 130, 10});
  quality.controls.push_back(
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 50, 82, 50, 14});
  m.dialogs.push_back(quality);
}

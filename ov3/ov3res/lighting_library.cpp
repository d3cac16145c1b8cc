// The lighting library dialog (eight preview slots, or three for short screens), its menu bar and
// its two pop-up menus (records, folders).
#include "resource_parts.h"

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

namespace {

// Builds the lighting library's dialog from a slot count, the luminaire definition editor, and the
// menus that go with them. The two library templates share one width and differ in height, which
// follows from the rows of slots: 8 slots give 2 rows and 145 + 2 * 48 + 28 = 269, 3 slots give 1
// row and 221. Both name the same menu bar, and the pop-up menus repeat command IDs of the bar, so
// one handler can serve both. ov3res_add_lighting_library appends the results to the module.
Dialog library(UINT id, int slots) {
  const short slot = 44, gap = 4;
  const short cx = 330;
  // Adding 3 before dividing rounds up, so a partly filled row still gets its height: (3 + 3) / 4
  // is 1.
  const short rows = short((slots + 3) / 4);
  const short views_h = 120;
  // The 18 units below the views hold the path line, which starts 4 below them and is 10 high, and
  // leave 4 more before the slots.
  const short slots_y = short(7 + views_h + 18);
  const short cy = short(slots_y + rows * (slot + gap) + 28);
  Dialog d{.id = id, .caption = u"^^3300Lighting Library",
           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
           .pointSize = 8, .cx = cx, .cy = cy, .menu = IDM_OV_LIGHTLIB};
  d.controls = {
      Control{IDC_OV_LIB_TREE, WC_TREEVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 7,
              7, 150, views_h},
      Control{IDC_OV_LIGHTLIB_LIST, WC_LISTVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS, 0, 162, 7,
              short(cx - 169), views_h},
      Control{IDC_OV_LIGHTLIB_PATH, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, short(7 + views_h + 4),
              short(cx - 14), 10},
  };
  // Slots run left to right, four to a row: slot 5 is in column 1 of row 1, at x 55, y 193. Their
  // IDs follow IDC_OV_LIGHTLIB_SLOT_FIRST without a gap, so that many numbers must stay free. They
  // lack WS_TABSTOP, so Tab passes them by.
  for (int i = 0; i < slots; ++i)
    d.controls.push_back(Control{IDC_OV_LIGHTLIB_SLOT_FIRST + i, u"Button", u"", WS_VISIBLE | BS_OWNERDRAW, 0,
                                 short(7 + (i % 4) * (slot + gap)), short(slots_y + (i / 4) * (slot + gap)), slot, slot});
  const short buttons_y = short(cy - 21);
  // Three buttons of 50 with two gaps of 4 end 7 units from the right edge: 330 - 7 - 150 - 8
  // gives 165, and Help ends at 323.
  const short ok_x = short(cx - 7 - 3 * 50 - 2 * 4);
  d.controls.push_back(
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, ok_x, buttons_y, 50, 14});
  d.controls.push_back(Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                               short(ok_x + 54), buttons_y, 50, 14});
  d.controls.push_back(Control{IDC_OV_HELP_BUTTON, u"Button", u"^^2311Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                               short(ok_x + 108), buttons_y, 50, 14});
  return d;
}

// The luminaire definition editor: size factor, the two placement boxes, the model and picture
// files with their browse buttons, and the material.
Dialog editor() {
  Dialog d{.id = IDD_OV_LUMINAIRE_EDITOR, .caption = u"^^3303Luminaire Definition",
           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
           .pointSize = 8, .cx = 250, .cy = 130};
  auto label = [](const char16_t* text, short y) {
    return Control{-1, u"Static", text, WS_VISIBLE | SS_LEFT, 0, 7, short(y + 2), 50, 10};
  };
  // The box shows a value and takes no typing. It has no tab stop, so Tab goes on to the button
  // beside it.
  auto text = [](int id, short y) {
    return Control{id, u"Edit", u"", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0, 60, y, 125, 12};
  };
  // The button is 14 high against the box's 12, so starting one unit higher centres it on the row.
  auto browse = [](int id, const char16_t* caption, short y) {
    return Control{id, u"Button", caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 190, short(y - 1), 53, 14};
  };
  // The up-down 1155 has neither UDS_AUTOBUDDY nor UDS_SETBUDDYINT, so the template by itself does
  // not tie it to the size factor box.
  d.controls = {
      label(u"^^3304Size factor:", 7),
      Control{1156, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 7, 60, 12},
      Control{1155, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, 120, 7, 10, 12},
      Control{1507, u"Button", u"^^3305Upside down", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 25, 100, 10},
      Control{1097, u"Button", u"^^3306Aimed when inserted", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 110, 25, 120,
              10},
      label(u"^^3312Model:", 41), text(1509, 41), browse(1508, u"^^3313Browse...", 41),
      label(u"^^3314Picture:", 59), text(1510, 59), browse(1511, u"^^3313Browse...", 59),
      label(u"^^3315Material:", 77), text(1380, 77), browse(1513, u"^^3316Material...", 77),
  };
  const short buttons_y = 106;
  d.controls.push_back(
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 82, buttons_y, 50, 14});
  d.controls.push_back(
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 136, buttons_y, 50, 14});
  d.controls.push_back(Control{IDC_OV_HELP_BUTTON, u"Button", u"^^2311Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                               190, buttons_y, 53, 14});
  return d;
}

}  // namespace

void ov3res_add_lighting_library(ovw::res::Module& m) {
  m.dialogs.push_back(library(IDD_OV_LIGHTLIB, 8));
  m.dialogs.push_back(library(IDD_OV_LIGHTLIB_SMALL, 3));
  // Commands that act on a selection start grayed and have to be enabled once there is one; New
  // Library and New Luminaire can be used from the start.
  m.menus.push_back(Menu{IDM_OV_LIGHTLIB,
                         {MenuItem{u"^^3301Library", 0, 0,
                                   {MenuItem{u"^^3189New Library...", IDM_OV_NEW_LIBRARY},
                                    MenuItem{u"^^3190New Folder...", IDM_OV_NEW_FOLDER, MF_GRAYED},
                                    MenuItem{u"^^3203Delete Folder", IDM_OV_DELETE_FOLDER, MF_GRAYED},
                                    MenuItem{u"", 0, MF_SEPARATOR},
                                    MenuItem{u"^^3204Delete Library", IDM_OV_DELETE_LIBRARY, MF_GRAYED},
                                    MenuItem{u"^^3205Pack Library", IDM_OV_PACK_LIBRARY, MF_GRAYED}}},
                          MenuItem{u"^^3302Luminaire", 0, 0,
                                   {MenuItem{u"^^3317New Luminaire...", IDM_OV_LIGHT_NEW},
                          MenuItem{u"^^3209Edit...", IDM_OV_LIGHT_EDIT, MF_GRAYED},
                          MenuItem{u"^^3210Delete", IDM_OV_LIGHT_DELETE, MF_GRAYED}}}}});
  // A pop-up is shown from a submenu, so the entries hang under a single unnamed top item.
  m.menus.push_back(Menu{IDM_OV_LIGHTLIB_RECORD,
                         {MenuItem{u"", 0, 0,
                                   {MenuItem{u"^^3209Edit...", IDM_OV_LIGHT_EDIT},
                                    MenuItem{u"^^3210Delete", IDM_OV_LIGHT_DELETE}}}}});
  m.dialogs.push_back(editor());
  m.menus.push_back(Menu{IDM_OV_LIGHTLIB_FOLDER,
                         {MenuItem{u"", 0, 0,
                                   {MenuItem{u"^^3190New Folder...", IDM_OV_NEW_FOLDER},
                                    MenuItem{u"^^3203Delete Folder", IDM_OV_DELETE_FOLDER}}}}});
}

// The material library browser: the libraries' folders, the selected folder's materials, the
// selected material rendered large and a row of kept slots; its menu bar and its three pop-up
// menus (materials, folders and libraries, kept slots). The narrow template keeps two slots.
#include "resource_parts.h"

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

namespace {

// Builds the material library browser in a wide and a narrow template, with their menu bars and
// pop-ups. browser derives the positions from a Layout, so the two differ in numbers and in where
// the kept slots go. The selection and the slots share this style: buttons painted by the dialog
// that still report clicks. ov3res_add_material_browser supplies both layouts and appends dialogs
// and menus to the module. A dialog names its menu by its own ID, so its bar has to be added under
// the same number.
constexpr DWORD kSlotStyle = WS_VISIBLE | BS_OWNERDRAW;

// The values are given by position further down, so a field added or moved here can shift the ones
// after it without a compiler error.
struct Layout {
  UINT id;
  int cx, cy;
  short tree_w, list_w, views_h;
  short preview;        // the selection's square
  short slot, slot_gap; // the kept slots' squares
  int slots;
  bool slots_below;     // a row under the views, else beside them under the selection
};

Dialog browser(const Layout& l) {
  Dialog d{.id = l.id, .caption = u"^^3200Material Library",
           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
           .pointSize = 8, .cx = short(l.cx), .cy = short(l.cy), .menu = l.id};
  // In the wide layout the list starts at 7 + 150 + 5 = 162 and the selection at 162 + 120 + 6 =
  // 288, which ends at 400 of 406.
  const short list_x = short(7 + l.tree_w + 5);
  const short right_x = short(list_x + l.list_w + 6);
  d.controls = {
      Control{IDC_OV_LIB_TREE, WC_TREEVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 7,
              7, l.tree_w, l.views_h},
      Control{IDC_OV_MATLIB_LIST, WC_LISTVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS, 0, list_x, 7, l.list_w,
              l.views_h},
      Control{IDC_OV_MATLIB_SELECTION_LABEL, u"Static", u"^^3217Selection", WS_VISIBLE | SS_LEFT, 0, right_x, 7, l.preview, 8},
      Control{IDC_OV_MATLIB_SELECTION, u"Button", u"", kSlotStyle, 0, right_x, 17, l.preview, l.preview},
      Control{IDC_OV_MATLIB_PATH, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, short(7 + l.views_h + 4),
              short(l.cx - 14), 10},
  };
  // These start uninitialised, so both branches below have to set the label's position before the
  // slots are placed from it.
  short label_x, label_y, slot_x, slot_y;
  if (l.slots_below) {
    label_x = 7, label_y = short(7 + l.views_h + 18);
  } else {
    // The right column goes on below the selection's square: in the narrow layout 17 + 78 + 6 puts
    // the label at y 101.
    label_x = right_x, label_y = short(17 + l.preview + 6);
  }
  slot_x = label_x, slot_y = short(label_y + 10);
  d.controls.push_back(Control{IDC_OV_MATLIB_SLOTS_LABEL, u"Static", u"^^3218Kept materials", WS_VISIBLE | SS_LEFT, 0,
                               label_x, label_y, 80, 8});
  // Twelve wide-layout slots of 28 with gaps of 4 end at x 387. In the narrow layout 36 + 6 + 36
  // is 78, exactly the width of the selection above them. The IDs run on from
  // IDC_OV_MATLIB_SLOT_FIRST without a gap.
  for (int i = 0; i < l.slots; ++i)
    d.controls.push_back(Control{IDC_OV_MATLIB_SLOT_FIRST + i, u"Button", u"", kSlotStyle, 0,
                                 short(slot_x + i * (l.slot + l.slot_gap)), slot_y, l.slot, l.slot});
  const short buttons_y = short(l.cy - 21);
  // The 54 and 108 below are one and two steps of button plus gap, so the row ends 7 units from
  // the right edge at either width.
  const short ok_x = short(l.cx - 7 - 3 * 50 - 2 * 4);
  d.controls.push_back(Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, ok_x, buttons_y, 50, 14});
  d.controls.push_back(
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, short(ok_x + 54), buttons_y, 50, 14});
  d.controls.push_back(Control{IDC_OV_HELP_BUTTON, u"Button", u"^^2311Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                               short(ok_x + 108), buttons_y, 50, 14});
  return d;
}

// The menu bar: what is not possible until something is selected starts disabled.
Menu menu_bar(int id) {
  // The bars of both templates come from here with the same command IDs, so a change reaches both.
  return Menu{UINT(id),
              {MenuItem{u"^^3201Library", 0, 0,
                        {MenuItem{u"^^3189New Library...", IDM_OV_NEW_LIBRARY},
                         MenuItem{u"^^3190New Folder...", IDM_OV_NEW_FOLDER, MF_GRAYED},
                         MenuItem{u"^^3203Delete Folder", IDM_OV_DELETE_FOLDER, MF_GRAYED},
                         MenuItem{u"", 0, MF_SEPARATOR},
                         MenuItem{u"^^3204Delete Library", IDM_OV_DELETE_LIBRARY, MF_GRAYED},
                         MenuItem{u"^^3205Pack Library", IDM_OV_PACK_LIBRARY, MF_GRAYED}}},
               MenuItem{u"^^3206Material", 0, 0,
                        {MenuItem{u"^^3207New Material...", IDM_OV_MAT_NEW},
                         MenuItem{u"^^3208New from Selected...", IDM_OV_MAT_NEW_FROM},
                         MenuItem{u"^^3209Edit...", IDM_OV_MAT_EDIT, MF_GRAYED},
                         MenuItem{u"^^3210Delete", IDM_OV_MAT_DELETE, MF_GRAYED}}},
               MenuItem{u"^^3211Options", 0, 0, {MenuItem{u"^^3212Flat Copy", IDM_OV_FLAT_COPY}}}}};
}

}  // namespace

void ov3res_add_material_browser(ovw::res::Module& m) {
  m.dialogs.push_back(browser(Layout{IDD_OV_MATLIB, 406, 268, 150, 120, 170, 112, 28, 4, 12, true}));
  m.dialogs.push_back(browser(Layout{IDD_OV_MATLIB_SMALL, 300, 196, 105, 90, 145, 78, 36, 6, 2, false}));
  m.menus.push_back(menu_bar(IDM_OV_MATLIB));
  m.menus.push_back(menu_bar(IDM_OV_MATLIB_SMALL));
  // Select sends IDOK, the command of the OK button, so the two take the same path through the
  // dialog.
  m.menus.push_back(Menu{IDM_OV_MATLIB_RECORD,
                         {MenuItem{u"", 0, 0,
                                   {MenuItem{u"^^3213Select", IDOK}, MenuItem{u"^^3209Edit...", IDM_OV_MAT_EDIT},
                                    MenuItem{u"^^3208New from Selected...", IDM_OV_MAT_NEW_FROM},
                                    MenuItem{u"^^3210Delete", IDM_OV_MAT_DELETE}, MenuItem{u"", 0, MF_SEPARATOR},
                                    MenuItem{u"^^3207New Material...", IDM_OV_MAT_NEW}}}}});
  // Folder and library commands share this pop-up and start enabled; the template itself does not
  // tell which of the two was clicked.
  m.menus.push_back(Menu{IDM_OV_MATLIB_FOLDER,
                         {MenuItem{u"", 0, 0,
                                   {MenuItem{u"^^3190New Folder...", IDM_OV_NEW_FOLDER},
                                    MenuItem{u"^^3203Delete Folder", IDM_OV_DELETE_FOLDER}, MenuItem{u"", 0, MF_SEPARATOR},
                                    MenuItem{u"^^3189New Library...", IDM_OV_NEW_LIBRARY},
                                    MenuItem{u"^^3204Delete Library", IDM_OV_DELETE_LIBRARY},
                                    MenuItem{u"^^3205Pack Library", IDM_OV_PACK_LIBRARY}, MenuItem{u"", 0, MF_SEPARATOR},
                                    MenuItem{u"^^3212Flat Copy", IDM_OV_FLAT_COPY}}}}});
  // The commands carry no slot number, so their handler has to know from elsewhere which slot the
  // menu was opened on.
  m.menus.push_back(Menu{IDM_OV_MATLIB_SLOT,
                         {MenuItem{u"", 0, 0,
                                   {MenuItem{u"^^3214Use This Material", IDM_OV_SLOT_USE},
                                    MenuItem{u"^^3215Empty Slot", IDM_OV_SLOT_EMPTY},
                                    MenuItem{u"^^3216Replace with Selection", IDM_OV_SLOT_REPLACE}}}}});
}

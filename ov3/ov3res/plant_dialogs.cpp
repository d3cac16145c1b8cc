// The plant editor (component tree, sizes, season, the outline and ray-traced views with their
// statistics), the pages of its component sheets, the menu of components it adds and the tree's
// pictures; and the plant library browser in its two sizes with its menu bar and record menu.
#include "resource_parts.h"

#include <cstdlib>

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

namespace {

// Builds the templates, menus and small bitmaps of the plant editor and plant library as plain
// data. Small builders each make one control or one row at fixed dialog-unit positions, and a
// function for each dialog or sheet page collects them into a Dialog. The library browser is one
// function driven by a BrowserLayout, so its two sizes share their code. Everything leaves through
// ov3res_add_plant_dialogs, which appends the results to the caller's module. No state is kept
// between calls.
constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// These are owner-drawn buttons, so the dialog's code has to paint them. Without WS_TABSTOP the
// Tab key passes over them.
constexpr DWORD kView = WS_VISIBLE | BS_OWNERDRAW;

// References to the shared builders, giving them short names without wrapping or copying them.
constexpr auto& label = ov3res_label;
constexpr auto& edit = ov3res_edit;
constexpr auto& spin = ov3res_spin;
constexpr auto& check = ov3res_check;
constexpr auto& button = ov3res_button;

// The height includes the dropped list.
Control combo(int id, short x, short y, short cx, short cy = 60) {
  return Control{id, u"ComboBox", u"", kCombo, 0, x, y, cx, cy};
}
Control text(int id, short x, short y, short cx) {
  // SS_NOPREFIX shows an ampersand in the text as it is. The shared label builder doesn't set it,
  // so there an ampersand would underline the next letter.
  return Control{id, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, x, y, cx, 10};
}

// A labelled edit box with its up-down control, in one row.
void row(Dialog& d, const char16_t* caption, int edit_id, int spin_id, short x, short y) {
  // The caption sits 2 units lower than the box to line up with the text inside it. Its id is -1,
  // so a caption that must be found by id can't be made with this function.
  d.controls.push_back(label(-1, caption, x, short(y + 2), 70));
  // The box covers x + 72 to x + 108 and the spin, 10 wide, starts right at its edge. A row is
  // thus 118 wide: columns at 7 and 127 end at 125 and 245, inside the 252 of a page.
  d.controls.push_back(edit(edit_id, short(x + 72), y, 36));
  // A spin id of 0 gives a row without an up-down control. Edit and spin ids are passed separately
  // because they don't always follow each other, as with 1025 and 1337.
  if (spin_id) d.controls.push_back(spin(spin_id, short(x + 108), y));
}

// Places the three buttons in the bottom right corner, from the dialog's own size, so cx and cy
// must be set before the call.
void ok_cancel_help(Dialog& d) {
  // Three buttons of 50, two gaps of 4 and a margin of 7. For the editor, 430 by 262, x is 265 and
  // y is 241, so Help ends at 423 and the buttons' lower edge is at 255, both 7 from the border.
  const short y = short(d.cy - 21), x = short(d.cx - 7 - 3 * 50 - 2 * 4);
  d.controls.push_back(Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, x, y, 50, 14});
  d.controls.push_back(button(IDCANCEL, u"^^5065Cancel", short(x + 54), y, 50));
  d.controls.push_back(button(IDC_OV_HELP_BUTTON, u"^^2311Help", short(x + 108), y, 50));
}

Dialog editor() {
  Dialog d{.id = IDD_OV_PLANT_EDITOR, .caption = u"^^4510Plant Editor",
           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
           .pointSize = 8, .cx = 430, .cy = 262};
  // Labels with an id of their own can be reached by the dialog's code, to hide them for example;
  // those with -1 can't. The memory limit notice, 1547, is created visible like the other labels,
  // so it shows until code hides it.
  d.controls = {
      Control{IDC_OV_PLANT_TREE, WC_TREEVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 7, 7,
              130, 150},
      button(IDC_OV_PLANT_ADD, u"^^4511Add", 7, 161, 40),
      button(IDC_OV_PLANT_EDIT, u"^^4512Edit...", 52, 161, 40),
      button(IDC_OV_PLANT_DELETE, u"^^4513Delete", 97, 161, 40),
      label(-1, u"^^4514Botanical name:", 7, 182, 60),
      edit(1426, 70, 180, 67),
      check(1464, u"^^4515Thin branches at medium detail", 7, 198, 130),
      label(1497, u"^^4516Smallest diameter:", 145, 9, 72),
      edit(1032, 220, 7, 50),
      label(1498, u"^^4517Largest diameter:", 145, 25, 72),
      edit(1033, 220, 23, 50),
      label(1500, u"^^4518Preview diameter:", 145, 41, 72),
      edit(1231, 220, 39, 50),
      label(1494, u"^^4519Height:", 145, 57, 72),
      edit(1230, 220, 55, 50),
      label(1499, u"^^4520Creeper offset:", 145, 73, 72),
      edit(1034, 220, 71, 50),
      check(1410, u"^^4522Draw leaves", 145, 107, 120),
      label(-1, u"^^4521Season:", 7, 216, 60),
      combo(IDC_OV_PLANT_SEASON, 70, 214, 67, 44),
      label(-1, u"^^4523Segments:", 145, 125, 60),
      text(1368, 208, 125, 60),
      label(-1, u"^^4524Leaves:", 145, 137, 60),
      text(1369, 208, 137, 60),
      label(-1, u"^^4525Memory (KB):", 145, 149, 60),
      text(1370, 208, 149, 60),
      label(1547, u"^^4526The plant reached the memory limit", 145, 161, 140),
      Control{IDC_OV_PLANT_OUTLINE, u"Button", u"", kView, 0, 296, 7, 62, 150},
      Control{IDC_OV_PLANT_RAYTRACE, u"Button", u"", kView, 0, 362, 7, 62, 150},
  };
  // Has to follow the assignment above, which replaces the whole control list.
  ok_cancel_help(d);
  return d;
}

constexpr auto& page = ov3res_page;

// Control ids are unique only within a page: 1349 is the segment count here and the azimuth step
// on the branching page, and 1427 is an edit here but a check box in settings. Look a control up
// through its own page's window.
Dialog geometry() {
  Dialog d = page(IDD_OV_PLANT_GEOMETRY, u"^^4503Geometry");
  d.controls.push_back(check(1284, u"^^4534No geometry of its own", 7, 7, 120));
  d.controls.push_back(check(1515, u"^^4535Sphere at the base", 130, 7, 115));
  row(d, u"^^4536Length ratio:", 1363, 1364, 7, 24);
  row(d, u"^^4537Length variation:", 1025, 1337, 7, 40);
  row(d, u"^^4538Taper:", 1365, 1334, 7, 56);
  row(d, u"^^4530Segments:", 1349, 1330, 7, 76);
  row(d, u"^^4539First twist:", 1423, 1424, 7, 92);
  row(d, u"^^4540Second twist:", 1427, 1428, 7, 108);
  row(d, u"^^4532Bend strength:", 1362, 1329, 7, 126);
  d.controls.push_back(label(-1, u"^^4531Bend:", 7, 146, 70));
  // Starts at 79 to line up with the boxes of the rows above, which begin at 7 + 72.
  d.controls.push_back(combo(1361, 79, 144, 80));
  return d;
}

Dialog branching() {
  Dialog d = page(IDD_OV_PLANT_BRANCHING, u"^^4504Branching");
  d.controls.push_back(label(-1, u"^^4541Pattern:", 7, 9, 60));
  d.controls.push_back(combo(1352, 79, 7, 80));
  d.controls.push_back(check(1396, u"^^4542Apical child", 165, 9, 80));
  // From here on the page has two columns of rows, at 7 and 127. Related values share a line, such
  // as the base and tip angles at 59.
  row(d, u"^^4543Per whorl:", 1347, 1348, 7, 25);
  row(d, u"^^4544Spacing:", 1024, 1336, 7, 41);
  row(d, u"^^4545Spacing variation:", 1357, 1358, 127, 41);
  row(d, u"^^4546Base angle:", 1341, 1342, 7, 59);
  row(d, u"^^4547Tip angle:", 1343, 1344, 127, 59);
  row(d, u"^^4548Angle variation:", 1353, 1354, 7, 75);
  row(d, u"^^4549Start azimuth:", 1345, 1346, 7, 93);
  row(d, u"^^4550Azimuth variation:", 1355, 1356, 127, 93);
  row(d, u"^^4551Azimuth step:", 1349, 1350, 7, 109);
  row(d, u"^^4552Step variation:", 1359, 1360, 127, 109);
  row(d, u"^^4553Radius ratio:", 1392, 1332, 7, 127);
  row(d, u"^^4554Tip length scale:", 1371, 1333, 127, 127);
  row(d, u"^^4555Start:", 1393, 1331, 7, 143);
  row(d, u"^^4556Start variation:", 1394, 1395, 127, 143);
  return d;
}

// Each material is a caption or check box, a text line below it and a button beside that text. The
// four buttons share one caption and differ only by id.
Dialog settings() {
  Dialog d = page(IDD_OV_PLANT_SETTINGS, u"^^4505Settings");
  d.controls.push_back(label(-1, u"^^4521Season:", 7, 9, 60));
  d.controls.push_back(combo(IDC_OV_PLANT_SEASON, 79, 7, 90));
  row(d, u"^^4557Presence:", 1412, 1413, 7, 25);
  d.controls.push_back(check(1245, u"^^4558Material of its own this season", 7, 43, 160));
  d.controls.push_back(text(1429, 19, 57, 150));
  d.controls.push_back(button(1430, u"^^4559Material...", 175, 55, 60));
  // The indent shows that this choice belongs to the season's own material above: the check box
  // starts at 19 instead of 7, and its text line at 31.
  d.controls.push_back(check(1427, u"^^4560Second material of its own", 19, 73, 150));
  d.controls.push_back(text(1384, 31, 87, 138));
  d.controls.push_back(button(1268, u"^^4559Material...", 175, 85, 60));
  d.controls.push_back(label(-1, u"^^4561Material:", 7, 107, 60));
  d.controls.push_back(text(1381, 19, 119, 150));
  d.controls.push_back(button(1265, u"^^4559Material...", 175, 117, 60));
  d.controls.push_back(check(1425, u"^^4562Second material (back)", 7, 137, 160));
  d.controls.push_back(text(1382, 19, 151, 150));
  d.controls.push_back(button(1266, u"^^4559Material...", 175, 149, 60));
  d.controls.push_back(label(1462, u"^^4563Kind:", 7, 171, 60));
  // The dropped list may reach past the page, 169 + 60 being 229 against a height of 218, since
  // Windows shows it in a popup window that the page doesn't clip.
  d.controls.push_back(combo(1463, 79, 169, 90));
  return d;
}

Dialog leaf_geometry() {
  Dialog d = page(IDD_OV_PLANT_LEAF_GEOMETRY, u"^^4503Geometry");
  d.controls.push_back(check(1506, u"^^4564Texture follows the leaf", 7, 7, 120));
  d.controls.push_back(label(-1, u"^^4565Shape:", 130, 23, 38));
  d.controls.push_back(combo(1397, 170, 21, 75, 50));
  // Lines whose captions need an id are written out here, because row() gives its captions -1.
  d.controls.push_back(label(1210, u"^^4780Height:", 7, 41, 70));
  d.controls.push_back(edit(1206, 79, 39, 44));
  d.controls.push_back(label(1211, u"^^4781Radius:", 7, 57, 70));
  d.controls.push_back(edit(1009, 79, 55, 44));
  d.controls.push_back(label(1407, u"^^4566Size variation:", 7, 75, 70));
  d.controls.push_back(edit(1403, 79, 73, 36));
  d.controls.push_back(spin(1404, 115, 73));
  // This caption is only 60 wide, so the box starts 62 to its right, at 192, and not 72 as in
  // row().
  d.controls.push_back(label(1408, u"^^4566Size variation:", 130, 75, 60));
  d.controls.push_back(edit(1405, 192, 73, 36));
  d.controls.push_back(spin(1406, 228, 73));
  // The 0 leaves out the spin.
  row(d, u"^^4567Stalk offset:", 1409, 0, 7, 91);
  row(d, u"^^4568Offset variation:", 1363, 1364, 127, 91);
  d.controls.push_back(label(1399, u"^^4530Segments:", 7, 111, 70));
  d.controls.push_back(edit(1349, 79, 109, 36));
  d.controls.push_back(spin(1330, 115, 109));
  d.controls.push_back(label(1401, u"^^4531Bend:", 7, 127, 70));
  d.controls.push_back(combo(1361, 79, 125, 80, 40));
  d.controls.push_back(label(1402, u"^^4532Bend strength:", 7, 143, 70));
  d.controls.push_back(edit(1362, 79, 141, 36));
  d.controls.push_back(spin(1329, 115, 141));
  d.controls.push_back(Control{IDC_OV_PANEL_PREVIEW, u"Button", u"", kView, 0, 170, 109, 70, 50});
  d.controls.push_back(Control{IDC_OV_PANEL_PATH, u"Edit", u"", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0, 7,
                               165, 160, 12});
  d.controls.push_back(text(IDC_OV_PANEL_SIZE, 7, 181, 100));
  d.controls.push_back(button(1264, u"^^4569Bitmap...", 170, 163, 70));
  d.controls.push_back(button(1115, u"^^4570No bitmap", 170, 181, 70));
  return d;
}

// The measures in which the two browser sizes differ. It is filled by position, so reordering the
// fields would silently change both layouts.
struct BrowserLayout {
  UINT id;
  int slots;
  // All in dialog units. views_h is the common height of tree and list; slot is the side of a
  // square preview and also the width of the combo box under it.
  short cx, cy, tree_w, list_w, views_h, slot;
};

// Stacks the parts from top to bottom, each position derived from the one above. The template
// names its menu by the dialog's own id, so the menu must be registered under the same number;
// Windows keeps dialogs and menus apart by type.
Dialog browser(const BrowserLayout& l) {
  Dialog d{.id = l.id, .caption = u"^^4600Plant Library",
           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
           .pointSize = 8, .cx = l.cx, .cy = l.cy, .menu = l.id};
  const short list_x = short(7 + l.tree_w + 5);
  d.controls = {
      Control{IDC_OV_LIB_TREE, WC_TREEVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 7,
              7, l.tree_w, l.views_h},
      Control{IDC_OV_MATLIB_LIST, WC_LISTVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS, 0, list_x, 7, l.list_w,
              l.views_h},
      Control{IDC_OV_MATLIB_PATH, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, short(7 + l.views_h + 4),
              short(l.cx - 14), 10},
  };
  // The preview ids have gaps and so need a table, while the combo boxes simply count up from
  // 1391. The table limits slots to 9.
  static const int windows[9] = {1415, 1416, 1417, 1418, 1423, 1425, 1427, 1429, 1431};
  // Leaves room for the path line, which is 10 high and starts 4 below the views. In the large
  // size the path is at 161 and the previews start at 175.
  const short slots_y = short(7 + l.views_h + 18);
  for (int i = 0; i < l.slots; ++i) {
    // Previews stand 4 apart. With slots of 42 the ninth starts at 7 + 8 * 46 = 375 and ends at
    // 417, within the width of 430.
    const short x = short(7 + i * (l.slot + 4));
    d.controls.push_back(Control{windows[i], u"Button", u"", kView, 0, x, slots_y, l.slot, l.slot});
    d.controls.push_back(combo(1391 + i, x, short(slots_y + l.slot + 3), l.slot, 40));
  }
  // The 47 is the gap of 3, the combo box's 40 including its dropped list, and 4 more. In the
  // large size that gives 175 + 42 + 47 = 264, so the height box ends at 276, just above the
  // buttons at 279.
  const short below = short(slots_y + l.slot + 47);
  d.controls.push_back(label(-1, u"^^4519Height:", 7, short(below + 2), 40));
  d.controls.push_back(edit(1230, 50, below, 50));
  ok_cancel_help(d);
  return d;
}

// Both browser sizes get the same bar under different ids. Grayed commands start disabled and stay
// so until code enables them; those that create a library or a plant are available at once.
Menu browser_menu(UINT id) {
  return Menu{id,
              {MenuItem{u"^^3201Library", 0, 0,
                        {MenuItem{u"^^3189New Library...", IDM_OV_NEW_LIBRARY},
                         MenuItem{u"^^3190New Folder...", IDM_OV_NEW_FOLDER, MF_GRAYED},
                         MenuItem{u"^^3203Delete Folder", IDM_OV_DELETE_FOLDER, MF_GRAYED},
                         MenuItem{u"", 0, MF_SEPARATOR},
                         MenuItem{u"^^3204Delete Library", IDM_OV_DELETE_LIBRARY, MF_GRAYED},
                         MenuItem{u"^^3205Pack Library", IDM_OV_PACK_LIBRARY, MF_GRAYED}}},
               MenuItem{u"^^4601Plant", 0, 0,
                        {MenuItem{u"^^4602New Tree...", IDM_OV_PLANT_NEW_TREE},
                         MenuItem{u"^^4603New Seasonal Tree...", IDM_OV_PLANT_NEW_SEASONAL_TREE},
                         MenuItem{u"^^4604New Creeper...", IDM_OV_PLANT_NEW_CREEPER},
                         MenuItem{u"^^4605New Seasonal Creeper...", IDM_OV_PLANT_NEW_SEASONAL_CREEPER},
                         MenuItem{u"^^4606New Groundcover...", IDM_OV_PLANT_NEW_GROUNDCOVER},
                         MenuItem{u"^^4607New Seasonal Groundcover...", IDM_OV_PLANT_NEW_SEASONAL_GROUNDCOVER},
                         MenuItem{u"", 0, MF_SEPARATOR},
                         MenuItem{u"^^4608New from Current...", IDM_OV_PLANT_NEW_FROM},
                         MenuItem{u"^^3209Edit...", IDM_OV_MAT_EDIT, MF_GRAYED},
                         MenuItem{u"^^3210Delete", IDM_OV_MAT_DELETE, MF_GRAYED},
                         MenuItem{u"^^4609Redraw", IDM_OV_PLANT_REDRAW, MF_GRAYED}}}}};
}

// 16 x 16 pictures of the tree's items: a plant, a segment, a leaf, a flower and a leaf without
// picture.
ovw::res::Bitmap tree_picture(int index) {
  // The pictures take consecutive ids from IDB_OV_PLANT_TREE_FIRST on, and start as 256 opaque
  // white pixels.
  ovw::res::Bitmap b{UINT(IDB_OV_PLANT_TREE_FIRST + index), 16, 16, std::vector<uint32_t>(256, 0xFFFFFFFFu)};
  // Pixels lie row by row, so (7, 9) is element 151. Without the range check, an x of 16 would
  // land in the next row and a y of 16 past the end.
  auto put = [&](int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < 16 && y < 16) b.pixels[size_t(y * 16 + x)] = c;
  };
  constexpr uint32_t kBark = 0xFF7A4A1Eu, kGreen = 0xFF2E9A2Eu, kPetal = 0xFFE04080u, kPale = 0xFF90C890u;
  switch (index) {
    case 0:  // a trunk with a crown
      // The trunk fills the two middle columns, and the crown is drawn after it to cover the
      // trunk's top row, 9.
      for (int y = 9; y < 15; ++y) put(7, y, kBark), put(8, y, kBark);
      for (int y = 1; y < 10; ++y)
        for (int x = 2; x < 14; ++x)
          if ((x - 7.5) * (x - 7.5) + (y - 5) * (y - 5) < 25) put(x, y, kGreen);
      break;
    case 1:  // a segment
      // A diagonal two pixels wide, from (2, 13) up to (14, 2).
      for (int i = 2; i < 14; ++i) put(i, 15 - i, kBark), put(i + 1, 15 - i, kBark);
      break;
    case 2:
    case 4:  // a leaf, outlined for the kind without a picture
      // A diagonal band seven pixels wide, cut off by the square from 2 to 13. Both kinds have
      // this shape and differ only in colour.
      for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
          if (std::abs(x - y) < 4) put(x, y, index == 2 ? kGreen : kPale);
      break;
    case 3:  // a flower
      // The centre at 7.5 lies between two pixels, which keeps the disc symmetric; it spans 4 to
      // 11.
      for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x)
          if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) < 20) put(x, y, kPetal);
      // Drawn last, or the petals would cover the yellow centre.
      put(7, 7, 0xFFFFD000u), put(8, 8, 0xFFFFD000u);
      break;
  }
  return b;
}

}  // namespace

void ov3res_add_plant_dialogs(ovw::res::Module& m) {
  m.dialogs.push_back(editor());
  m.dialogs.push_back(geometry());
  m.dialogs.push_back(branching());
  m.dialogs.push_back(settings());
  m.dialogs.push_back(leaf_geometry());
  m.dialogs.push_back(browser(BrowserLayout{IDD_OV_PLANTLIB, 9, 430, 300, 150, 130, 150, 42}));
  // The small size has two previews instead of nine; the same sums put its height box at 224 and
  // its buttons at 241.
  m.dialogs.push_back(browser(BrowserLayout{IDD_OV_PLANTLIB_SMALL, 2, 300, 262, 105, 90, 110, 42}));
  m.menus.push_back(browser_menu(IDM_OV_PLANTLIB));
  m.menus.push_back(browser_menu(IDM_OV_PLANTLIB_SMALL));
  // A popup menu's entries sit under one nameless top item, because the top level of a Windows
  // menu resource is a bar. The popup itself is that item's submenu.
  m.menus.push_back(Menu{IDM_OV_PLANT_ADD,
                         {MenuItem{u"", 0, 0,
                                   {MenuItem{u"^^4580Segment", IDM_OV_PLANT_SEGMENT},
                                    MenuItem{u"^^4581Leaf", IDM_OV_PLANT_LEAF},
                                    MenuItem{u"^^4582Flower", IDM_OV_PLANT_FLOWER},
                                    MenuItem{u"^^4583Leaf without Bitmap", IDM_OV_PLANT_LEAF_NO_BITMAP}}}}});
  // Uses the same command ids as the menu bar, so one handler can serve both, but no entry here
  // starts grayed.
  m.menus.push_back(Menu{IDM_OV_PLANTLIB_RECORD,
                         {MenuItem{u"", 0, 0,
                                   {MenuItem{u"^^4609Redraw", IDM_OV_PLANT_REDRAW},
                                    MenuItem{u"^^3209Edit...", IDM_OV_MAT_EDIT},
                                    MenuItem{u"^^4608New from Current...", IDM_OV_PLANT_NEW_FROM},
                                    MenuItem{u"^^3210Delete", IDM_OV_MAT_DELETE}}}}});
  // The count must match the cases in tree_picture; an index without a case would give a blank
  // white picture.
  for (int i = 0; i < 5; ++i) m.bitmaps.push_back(tree_picture(i));
}

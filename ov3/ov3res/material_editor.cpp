// The material editor (tree of the material's blends, tabs, preview slots, preview size) in its two
// sizes, its pages, the menu of blends it inserts, and the bump list's menu and the bump sheet.
#include "resource_parts.h"

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

namespace {

// Builds the templates of the material editor and its pages, the blend and bump menus, and the
// decal pages. Small factories make single controls, and track, spin_edit and triple place a whole
// row of them at a given y, so a page is largely a list of rows. page gives them a common
// frameless format, and the two entry points append the finished templates to the module. Control
// IDs recur on several pages, at times with another meaning: 1238 turns off blurry reflections on
// Main but blurry refractions on Transparency.
constexpr DWORD kText = WS_VISIBLE | SS_LEFT;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kOwnerDrawn = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
// Rows are laid out against this size: the swatch at x 200 on Main ends at 224, and the last box
// of Clear Finish ends at y 158.
constexpr short kPageWidth = 230, kPageHeight = 160;

// Pages are children of the editor's tab control or of a property sheet: no frame of their own.
Dialog page(int id, const char16_t* caption) {
  return Dialog{.id = UINT(id), .caption = caption, .style = WS_CHILD | DS_SETFONT, .font = u"MS Sans Serif",
                .pointSize = 8, .cx = kPageWidth, .cy = kPageHeight};
}

// The shared -1 means that such a label cannot be looked up by ID; texts that start empty are
// written as full Control entries with an ID instead.
Control label(const char16_t* text, short x, short y, short cx) { return Control{-1, u"Static", text, kText, 0, x, y, cx, 10}; }
Control edit(int id, short x, short y, short cx) { return Control{id, u"Edit", u"", kEdit, 0, x, y, cx, 12}; }
// There is no UDS_AUTOBUDDY or UDS_SETBUDDYINT, so the template by itself does not link the arrows
// to a box.
Control spin(int id, short x, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12}; }
Control check(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kCheck, 0, x, y, cx, 10};
}
Control swatch(int id, short x, short y) { return Control{id, u"Button", u"", kOwnerDrawn, 0, x, y, 24, 13}; }

// A labelled edit box with a trackbar beside it (a track edit).
void track(Dialog& d, const char16_t* text, int edit_id, int bar_id, short y) {
  d.controls.push_back(label(text, 7, short(y + 2), 70));
  d.controls.push_back(edit(edit_id, 80, y, 34));
  // Starting 2 units above the box, the 16 high bar and the 12 high box share the middle line y +
  // 6. Two such rows need at least 16 units between them, or their bars overlap.
  d.controls.push_back(Control{bar_id, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, 0, 118,
                               short(y - 2), 80, 16});
}

// A labelled edit box with its up-down control.
void spin_edit(Dialog& d, const char16_t* text, int edit_id, int spin_id, short x, short y) {
  d.controls.push_back(label(text, x, short(y + 2), 70));
  // At x 7 the box starts at 80, the same column as in track, so mixed rows line up.
  d.controls.push_back(edit(edit_id, short(x + 73), y, 40));
  d.controls.push_back(spin(spin_id, short(x + 113), y));
}

// Three edit boxes of a length triple under a title, optionally with the lock button that scales
// them together.
void triple(Dialog& d, const char16_t* title, const int ids[3], short y, int lock_id) {
  // The block takes 25 units: the title at y, then the boxes from y + 13 to y + 25.
  d.controls.push_back(label(title, 7, y, 150));
  const char16_t* axes[3] = {u"X:", u"Y:", u"Z:"};
  // The boxes are 65 apart: X starts at 18, and Z runs from 148 to 196, which leaves 204 free for
  // the lock.
  for (int i = 0; i < 3; ++i) {
    const short x = short(7 + i * 65);
    d.controls.push_back(label(axes[i], x, short(y + 15), 10));
    d.controls.push_back(edit(ids[i], short(x + 11), short(y + 13), 48));
  }
  if (lock_id) d.controls.push_back(Control{lock_id, u"Button", u"", kOwnerDrawn, 0, 204, short(y + 13), 12, 12});
}

// X, Y and Z, in that order. The pattern pages, Tile, Mask and the bump page use the same boxes,
// so one routine can read the size on whichever is open.
constexpr int kSizeIds[3] = {1111, 1023, 1024};

void add_editor(ovw::res::Module& m, int id, int slots) {
  Dialog d{.id = UINT(id), .caption = u"^^7200Material Editor",
           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
           .pointSize = 8, .cx = 470, .cy = 262};
  d.controls = {
      Control{IDC_OV_MAT_TREE, WC_TREEVIEWW, u"",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
              0, 7, 7, 204, 116},
      Control{IDC_OV_MAT_INSERT, u"Button", u"^^7201Insert Blend", kButton, 0, 7, 127, 100, 14},
      Control{IDC_OV_MAT_REMOVE, u"Button", u"^^7202Remove Blend", kButton, 0, 111, 127, 100, 14},
      Control{IDC_OV_MAT_TAB, WC_TABCONTROLW, u"", WS_VISIBLE | WS_TABSTOP, 0, 219, 7, 244, 226},
      label(u"^^7203Preview size:", 7, 243, 50),
      Control{IDC_OV_MAT_PREVIEW_SIZE, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 60, 241, 100, 14},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 305, 241, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kButton, 0, 359, 241, 50, 14},
      Control{IDC_OV_HELP_BUTTON, u"Button", u"^^2311Help", kButton, 0, 413, 241, 50, 14},
  };
  // The slots fill the row below the tree: two large ones or four smaller ones.
  const short width = slots == 2 ? 101 : 50, height = slots == 2 ? 78 : 50;
  // Four slots are 51 apart, at 7, 58, 109 and 160; two are 102 apart, at 7 and 109. Both rows end
  // at 210, one unit short of the tree's right edge. Another count takes the size of 50, and a
  // fifth slot would reach into the tab control at 219.
  for (int i = 0; i < slots; ++i)
    d.controls.push_back(
        Control{IDC_OV_MAT_SLOT1 + i, u"Button", u"", kOwnerDrawn, 0, short(7 + i * (width + 1)), 147, width, height});
  m.dialogs.push_back(d);
}

}  // namespace

void ov3res_add_material_editor(ovw::res::Module& m) {
  // The two templates have the same outer size and differ in their ID and their preview slots.
  add_editor(m, IDD_OV_MATERIAL_EDITOR, 4);
  add_editor(m, IDD_OV_MATERIAL_EDITOR_SMALL, 2);

  Dialog main = page(IDD_OV_MAT_MAIN, u"^^540Main");
  ov3res_add_colour_bars(main, 7, 10, 26);
  main.controls.push_back(label(u"^^7210Colour:", 194, 7, 30));
  main.controls.push_back(swatch(1224, 196, 19));
  // The box's ID comes before the bar's: 1038 is the box and 1037 the bar. Swapped numbers would
  // still compile, since both are plain ints.
  track(main, u"^^7211Reflection:", 1038, 1037, 110);
  main.controls.push_back(swatch(1051, 200, 109));
  spin_edit(main, u"^^7212Self-luminance:", 1271, 1461, 7, 127);
  main.controls.push_back(check(1236, u"^^7213Metallic", 140, 129, 80));
  main.controls.push_back(check(1237, u"^^7214No object reflections", 7, 145, 105));
  main.controls.push_back(check(1238, u"^^7215No blurry reflections", 116, 145, 105));
  m.dialogs.push_back(main);

  Dialog transparency = page(IDD_OV_MAT_TRANSPARENCY, u"^^541Transparency");
  track(transparency, u"^^7216Transparency:", 1041, 1040, 9);
  track(transparency, u"^^7217Translucency:", 1021, 1042, 29);
  spin_edit(transparency, u"^^7218Refraction index:", 1043, 1013, 7, 51);
  spin_edit(transparency, u"^^7219Attenuation:", 1044, 1014, 7, 69);
  transparency.controls.push_back(check(1238, u"^^7220No blurry refractions", 7, 91, 120));
  m.dialogs.push_back(transparency);

  Dialog bumps = page(IDD_OV_MAT_BUMPS_AND_MAPS, u"^^542Bumps and Maps");
  // Without button and line styles these trees look like flat lists. TVS_SHOWSELALWAYS keeps the
  // choice visible while the focus is on Edit or Remove.
  const DWORD tree = WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_SHOWSELALWAYS;
  // Assignment replaces the whole list, so a row helper would have to be called after this, not
  // before.
  bumps.controls = {
      label(u"^^7221Bumps:", 7, 5, 100),
      Control{IDC_OV_BUMPS_TREE, WC_TREEVIEWW, u"", tree, 0, 7, 16, 150, 58},
      Control{IDC_OV_BUMPS_ADD, u"Button", u"^^7222Add", kButton, 0, 164, 16, 58, 14},
      Control{IDC_OV_BUMPS_EDIT, u"Button", u"^^7223Edit...", kButton, 0, 164, 33, 58, 14},
      Control{IDC_OV_BUMPS_REMOVE, u"Button", u"^^7224Remove", kButton, 0, 164, 50, 58, 14},
      label(u"^^7225Image maps:", 7, 80, 100),
      Control{IDC_OV_MAPS_TREE, WC_TREEVIEWW, u"", tree, 0, 7, 91, 150, 62},
      Control{IDC_OV_MAPS_ADD, u"Button", u"^^7226Add...", kButton, 0, 164, 91, 58, 14},
      Control{IDC_OV_MAPS_EDIT, u"Button", u"^^7223Edit...", kButton, 0, 164, 108, 58, 14},
      Control{IDC_OV_MAPS_REMOVE, u"Button", u"^^7224Remove", kButton, 0, 164, 125, 58, 14},
  };
  m.dialogs.push_back(bumps);

  Dialog hotspot = page(IDD_OV_MAT_HOTSPOT, u"^^7037Hotspot");
  hotspot.controls.push_back(check(1533, u"^^7227Own hotspot", 7, 5, 120));
  track(hotspot, u"^^7228Sharpness:", 1539, 1538, 21);
  track(hotspot, u"^^7229Intensity:", 1542, 1541, 39);
  ov3res_add_colour_bars(hotspot, 7, 64, 24);
  hotspot.controls.push_back(label(u"^^7210Colour:", 194, 58, 30));
  hotspot.controls.push_back(swatch(1544, 196, 70));
  m.dialogs.push_back(hotspot);

  const struct {
    int id;
    const char16_t* caption;
  } patterns[] = {{IDD_OV_MAT_MARBLE, u"^^838Marble"},
                  {IDD_OV_MAT_GRANITE, u"^^827Granite"},
                  {IDD_OV_MAT_WOOD, u"^^868Wood"},
                  {IDD_OV_MAT_BLEND, u"^^805Blend"}};
  // The four pages get identical controls and IDs, so a row added here appears on each of them;
  // the page ID and the caption tell them apart.
  for (const auto& p : patterns) {
    Dialog pattern = page(p.id, p.caption);
    triple(pattern, u"^^7230Pattern size:", kSizeIds, 5, 1257);
    pattern.controls.push_back(check(1328, u"^^7231Follow the texture coordinates", 7, 38, 150));
    track(pattern, u"^^7232Turbulence:", 1021, 1014, 56);
    track(pattern, u"^^7233Proportion:", 1110, 1013, 76);
    track(pattern, u"^^7234Softness:", 1022, 1015, 96);
    m.dialogs.push_back(pattern);
  }

  Dialog orientation = page(IDD_OV_MAT_ORIENTATION, u"^^900Orientation");
  ov3res_add_orientation_controls(orientation);
  m.dialogs.push_back(orientation);

  Dialog tile = page(IDD_OV_MAT_TILE, u"^^854Tile");
  triple(tile, u"^^7235Tile size:", kSizeIds, 3, 0);
  // The variation's IDs skip 1113 and 1114, which are the joint width and the row offset further
  // down this page.
  const int offsets[3] = {1117, 1118, 1119}, variations[3] = {1112, 1115, 1116};
  triple(tile, u"^^7236Offset:", offsets, 33, 0);
  triple(tile, u"^^7237Variation (0 to 1):", variations, 63, 0);
  tile.controls.push_back(label(u"^^7238Joint width:", 7, 97, 70));
  tile.controls.push_back(edit(1113, 80, 95, 48));
  spin_edit(tile, u"^^7239Row offset:", 1114, 1323, 7, 113);
  m.dialogs.push_back(tile);

  Dialog mask = page(IDD_OV_MAT_MASK, u"^^922Mask");
  triple(mask, u"^^7230Pattern size:", kSizeIds, 5, 1257);
  mask.controls.push_back(Control{1297, u"Button", u"", kOwnerDrawn, 0, 7, 38, 80, 64});
  mask.controls.push_back(Control{1306, u"Static", u"", kText, 0, 92, 40, 130, 10});
  mask.controls.push_back(Control{1264, u"Button", u"^^2321Browse...", kButton, 0, 92, 56, 52, 14});
  // kEdit brings a tab stop, so the text can be reached and copied from the keyboard although it
  // cannot be typed over.
  mask.controls.push_back(Control{1018, u"Edit", u"", kEdit | ES_READONLY, 0, 7, 108, 215, 12});
  m.dialogs.push_back(mask);

  Dialog finish = page(IDD_OV_MAT_CLEAR_FINISH, u"^^7030Clear Finish");
  ov3res_add_colour_bars(finish, 7, 10, 24);
  finish.controls.push_back(label(u"^^7240Base:", 194, 7, 30));
  finish.controls.push_back(swatch(1224, 196, 19));
  finish.controls.push_back(label(u"^^7241Coat colour:", 7, 98, 60));
  finish.controls.push_back(swatch(1052, 70, 96));
  finish.controls.push_back(label(u"^^7242Coat highlight:", 104, 98, 60));
  finish.controls.push_back(swatch(1051, 168, 96));
  // These rows are 16 apart, exactly the height of a trackbar, and the last box ends at 158 of the
  // page's 160, so there is no room for another row.
  track(finish, u"^^7216Transparency:", 1041, 1040, 114);
  track(finish, u"^^7211Reflection:", 1038, 1037, 130);
  spin_edit(finish, u"^^7218Refraction index:", 1043, 1013, 7, 146);
  m.dialogs.push_back(finish);

  Dialog angular = page(IDD_OV_MAT_ANGULAR, u"^^7040Angular Blend");
  spin_edit(angular, u"^^7243Facing up to:", 1528, 1529, 7, 9);
  spin_edit(angular, u"^^7244Grazing from:", 1530, 1531, 7, 29);
  m.dialogs.push_back(angular);

  // The eight commands match pages built above, so a new kind of blend needs both an entry here
  // and a page to edit it. The unnamed top item is there so that its submenu can be shown as a
  // pop-up.
  m.menus.push_back({IDM_OV_BLENDS,
                     {{u"", 0, 0,
                       {{u"^^838Marble", IDM_OV_MARBLE, 0, {}},
                        {u"^^827Granite", IDM_OV_GRANITE, 0, {}},
                        {u"^^868Wood", IDM_OV_WOOD, 0, {}},
                        {u"^^854Tile", IDM_OV_TILE, 0, {}},
                        {u"^^7245Mask...", IDM_OV_MASK, 0, {}},
                        {u"^^805Blend", IDM_OV_BLEND, 0, {}},
                        {u"^^7030Clear Finish", IDM_OV_CLEAR_FINISH, 0, {}},
                        {u"^^7040Angular Blend", IDM_OV_ANGULAR, 0, {}}}}}});

  // The bump list's menu and the bump sheet's Main page (its Orientation page is the editor's).
  m.menus.push_back({IDM_OV_BUMPS,
                     {{u"", 0, 0,
                       {{u"^^671Rubble", IDM_OV_RUBBLE, 0, {}},
                        {u"^^672Sandpaper", IDM_OV_SANDPAPER, 0, {}},
                        {u"^^673Pyramid", IDM_OV_PYRAMID, 0, {}}}}}});
  // One Main page is built for the three kinds in the menu above. It takes its size boxes and lock
  // 1257 over from the pattern pages.
  Dialog bump = page(IDD_OV_BUMP_MAIN, u"^^766Main");
  triple(bump, u"^^674Feature size:", kSizeIds, 5, 1257);
  track(bump, u"^^675Height:", 1286, 1287, 42);
  m.dialogs.push_back(bump);
}

void ov3res_add_decal_pages(ovw::res::Module& m) {
  Dialog settings = page(IDD_OV_DECAL_SETTINGS, u"^^2501Settings");
  settings.controls.push_back(check(1505, u"^^2502Visible from both sides", 7, 7, 140));
  // The box comes first here too. The spin is not simply the number before it: 1318 goes with
  // 1317, but 1319 in the next row with 1316.
  spin_edit(settings, u"^^2503Strength:", 1318, 1317, 7, 25);
  spin_edit(settings, u"^^2504Relief:", 1319, 1316, 7, 43);
  settings.controls.push_back(Control{IDC_OV_DECAL_PROJECTION, u"Static", u"", kText, 0, 7, 67, 140, 10});
  settings.controls.push_back(Control{IDC_OV_DECAL_ADJUST, u"Button", u"^^2505Adjust...", kButton, 0, 150, 64, 60, 14});
  m.dialogs.push_back(settings);

  Dialog finish = page(IDD_OV_DECAL_FINISH, u"^^2520Finish");
  // Several IDs are those of the material pages, where 1236 is Metallic. Highlight and sharpness
  // keep the Hotspot page's boxes 1542 and 1539, but have up-downs 1463 and 1462 in place of its
  // trackbars 1541 and 1538, so code written for those bars does not carry over.
  finish.controls.push_back(check(1236, u"^^2521Colours the highlight", 7, 5, 140));
  track(finish, u"^^2522Reflection:", 1038, 1037, 21);
  track(finish, u"^^2523Transparency:", 1041, 1040, 39);
  track(finish, u"^^2524Translucency:", 1021, 1042, 57);
  spin_edit(finish, u"^^2525Highlight:", 1542, 1463, 7, 77);
  spin_edit(finish, u"^^2526Sharpness:", 1539, 1462, 7, 95);
  spin_edit(finish, u"^^2527Self-luminance:", 1271, 1461, 7, 113);
  finish.controls.push_back(label(u"^^2528Highlight colour:", 7, 133, 70));
  finish.controls.push_back(swatch(1544, 80, 131));
  m.dialogs.push_back(finish);
}

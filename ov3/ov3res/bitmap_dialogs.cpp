// The bitmap dialog with its image panel, and the image-map sheet's pages: Main (tiles, strength,
// relief), Map (the image panel), Orientation (origin and plane) and Advanced (what the picture
// drives, and its blur).
#include "resource_parts.h"

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

// Builds the dialog templates for picking a picture and for setting how it maps onto a surface,
// and appends them to the module's dialog list. The picture panel is a shared block of controls,
// placed both in the stand-alone pop-up and in one page of the sheet, so the two hold the same ids
// at the same places. The orientation controls are a similar block with external linkage, which
// lets other templates take them in too. The remaining pages list their controls in place.
// Positions and sizes are dialog units, so they scale with the font each template names.
constexpr DWORD kText = WS_VISIBLE | SS_LEFT;
// ES_AUTOHSCROLL lets a value longer than the box scroll; without it typing stops at the right
// edge.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// The low BS_ bits are a button type, not independent flags, so this value must not be combined
// with another type such as BS_OWNERDRAW. The automatic type flips its own check mark on a click.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// Windows paints nothing for these: the dialog gets WM_DRAWITEM and draws the whole face, which is
// why they carry no caption.
constexpr DWORD kOwnerDrawn = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;

// A property sheet takes the caption of such a template as its tab title. DS_SETFONT must stay,
// because the font name and size take effect only with it. Every page here is 200 x 130, so
// switching tabs does not change the room needed.
Dialog page(int id, const char16_t* caption, short cx, short cy) {
  return Dialog{.id = UINT(id), .caption = caption, .style = WS_CHILD | WS_CAPTION | DS_SETFONT,
                .font = u"MS Sans Serif", .pointSize = 8, .cx = cx, .cy = cy};
}

// The style has neither UDS_AUTOBUDDY nor UDS_ALIGNRIGHT, so the template alone ties the arrows to
// no edit. Callers pass the edit's right edge as x: an edit at 138 that is 40 wide gets its arrows
// at 178.
Control spin(int id, short x, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12}; }

// The picture on the left with its size and path below; the mask controls on the right.
void add_panel(Dialog& d) {
  // The block reaches x = 194 and y = 117. That fits a 200 x 130 page and leaves the pop-up room
  // for its button row at 122. Anything placed lower here would run into those buttons.
  const std::vector<Control> panel = {
      Control{IDC_OV_PANEL_PREVIEW, u"Button", u"", kOwnerDrawn, 0, 7, 7, 90, 80},
      Control{IDC_OV_PANEL_SIZE, u"Static", u"", kText, 0, 7, 90, 90, 10},
      Control{IDC_OV_PANEL_PATH, u"Edit", u"", kEdit | ES_READONLY, 0, 7, 104, 130, 12},
      Control{IDC_OV_PANEL_BROWSE, u"Button", u"^^2321Browse...", WS_VISIBLE | WS_TABSTOP, 0, 141, 103, 52, 14},
      Control{-1, u"Static", u"^^2330Mask:", kText, 0, 102, 7, 90, 10},
      Control{IDC_OV_PANEL_SHOW_MASK, u"Button", u"^^2334Show mask", kCheck, 0, 102, 35, 70, 10},
      Control{IDC_OV_PANEL_PREVIEW_SWATCH, u"Button", u"", kOwnerDrawn, 0, 176, 33, 18, 12},
      Control{IDC_OV_PANEL_INVERT, u"Button", u"^^2335Invert", kCheck, 0, 102, 49, 44, 10},
      Control{IDC_OV_PANEL_CUT_OUT, u"Button", u"^^2336Cut out", kCheck, 0, 148, 49, 46, 10},
      Control{IDC_OV_PANEL_KEY_SWATCH, u"Button", u"", kOwnerDrawn, 0, 102, 62, 26, 13},
      Control{IDC_OV_PANEL_EYEDROPPER, u"Button", u"", kOwnerDrawn, 0, 132, 61, 14, 14},
      Control{IDC_OV_PANEL_RANGE_LABEL, u"Static", u"^^2337Range:", kText, 0, 102, 80, 34, 10},
      Control{IDC_OV_PANEL_RANGE, u"Edit", u"", kEdit, 0, 138, 78, 40, 12},
      spin(IDC_OV_PANEL_RANGE_SPIN, 178, 78),
      Control{IDC_OV_PANEL_BLUR_LABEL, u"Static", u"^^2338Blur:", kText, 0, 102, 92, 34, 10},
      Control{IDC_OV_PANEL_BLUR, u"Edit", u"", kEdit, 0, 138, 90, 40, 12},
      spin(IDC_OV_PANEL_BLUR_SPIN, 178, 90),
      // Last, so that its dropped list lies below the controls it covers while closed.
      Control{IDC_OV_PANEL_MASK_TYPE, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 102, 18, 92,
              60},
  };
  // Appending keeps what the dialog already holds, and the order in the list is also the tab
  // order.
  d.controls.insert(d.controls.end(), panel.begin(), panel.end());
}

}  // namespace

void ov3res_add_bitmap_dialogs(ovw::res::Module& m) {
  // The height of 142 is the panel's 117, a gap, and the buttons from 122 to 136.
  Dialog bitmap{.id = IDD_OV_BITMAP, .caption = u"^^2310Image",
                .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                .font = u"MS Sans Serif", .pointSize = 8, .cx = 200, .cy = 142};
  // The panel goes in before the buttons, so Tab passes through the picture and mask controls
  // first and reaches OK, Cancel and Help last.
  add_panel(bitmap);
  // Three buttons 50 wide with gaps of 4 start at 36, 90 and 144 and end at 194, level with the
  // panel's right edge. BS_DEFPUSHBUTTON makes Enter press this one.
  bitmap.controls.push_back(
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 36, 122, 50, 14});
  // Escape and the caption's close box arrive as IDCANCEL as well, so this id serves all three
  // ways out.
  bitmap.controls.push_back(Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP, 0, 90, 122, 50, 14});
  bitmap.controls.push_back(
      Control{IDC_OV_HELP_BUTTON, u"Button", u"^^2311Help", WS_VISIBLE | WS_TABSTOP, 0, 144, 122, 50, 14});
  m.dialogs.push_back(bitmap);

  Dialog map = page(IDD_OV_IMAGE_MAP_MAP, u"^^2320Map", 200, 130);
  add_panel(map);
  m.dialogs.push_back(map);

  Dialog main = page(IDD_OV_IMAGE_MAP_MAIN, u"^^2300Main", 200, 130);
  // Labels sit 2 units below the top of their edit so that the text lines up, as with 9 beside 7.
  // Labels that need no lookup share the id -1. Button 1257 spans 14 to 26 and so lies between the
  // two tile rows.
  main.controls = {
      Control{-1, u"Static", u"^^2301Tile width:", kText, 0, 7, 9, 60, 10},
      Control{1111, u"Edit", u"", kEdit, 0, 70, 7, 54, 12},
      Control{-1, u"Static", u"^^2302Tile height:", kText, 0, 7, 25, 60, 10},
      Control{1023, u"Edit", u"", kEdit, 0, 70, 23, 54, 12},
      Control{1257, u"Button", u"", kOwnerDrawn, 0, 128, 14, 12, 12},
      Control{1377, u"Button", u"^^2303Fit to picture", WS_VISIBLE | WS_TABSTOP, 0, 143, 14, 52, 14},
      Control{-1, u"Static", u"^^2304Strength:", kText, 0, 7, 47, 60, 10},
      Control{1318, u"Edit", u"", kEdit, 0, 70, 45, 46, 12},
      spin(1317, 116, 45),
      Control{-1, u"Static", u"^^2305Relief:", kText, 0, 7, 63, 60, 10},
      Control{1319, u"Edit", u"", kEdit, 0, 70, 61, 46, 12},
      spin(1316, 116, 61),
      Control{1320, u"Button", u"^^2306Mirror alternate tiles", kCheck, 0, 7, 82, 120, 10},
  };
  m.dialogs.push_back(main);

  Dialog orientation = page(IDD_OV_IMAGE_MAP_ORIENTATION, u"^^900Orientation", 200, 130);
  // The block only appends, so it could follow or precede other controls of the page.
  ov3res_add_orientation_controls(orientation);
  m.dialogs.push_back(orientation);

  Dialog advanced = page(IDD_OV_IMAGE_MAP_ADVANCED, u"^^2340Advanced", 200, 130);
  // WS_GROUP on 1488 starts a new group, which keeps the four blur radio buttons exclusive among
  // themselves and apart from the check boxes before them. The group runs to the next WS_GROUP
  // control or the end of the list, so a control added after 1491 would join it unless it has that
  // style.
  advanced.controls = {
      Control{-1, u"Button", u"^^2346The picture colours", WS_VISIBLE | BS_GROUPBOX, 0, 7, 5, 92, 80},
      Control{1323, u"Button", u"^^2347Diffuse colour", kCheck, 0, 12, 18, 84, 10},
      Control{1321, u"Button", u"^^2348Specular colour", kCheck, 0, 12, 31, 84, 10},
      Control{1322, u"Button", u"^^2349Transparent colour", kCheck, 0, 12, 44, 84, 10},
      Control{1325, u"Button", u"^^2350Reflectivity", kCheck, 0, 12, 57, 84, 10},
      Control{1324, u"Button", u"^^2351Transparency", kCheck, 0, 12, 70, 84, 10},
      Control{-1, u"Button", u"^^2352Blur", WS_VISIBLE | BS_GROUPBOX, 0, 104, 5, 90, 65},
      Control{1488, u"Button", u"^^2353None", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 110, 18,
              80, 10},
      Control{1489, u"Button", u"^^2354Small", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 110, 31, 80, 10},
      Control{1490, u"Button", u"^^2355Medium", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 110, 44, 80, 10},
      Control{1491, u"Button", u"^^2356Large", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 110, 57, 80, 10},
  };
  m.dialogs.push_back(advanced);
}

void ov3res_add_orientation_controls(Dialog& d) {
  // The three origin fields repeat every 65 units, at 18, 83 and 148; the last is 46 wide instead
  // of 48 so that it ends at 194. The combo box's height of 60 includes its dropped list. Static
  // 1356 starts empty and has its own id, so its text can be set at run time.
  const std::vector<Control> controls = {
      Control{-1, u"Static", u"^^2342Origin:", kText, 0, 7, 7, 100, 10},
      Control{-1, u"Static", u"X:", kText, 0, 7, 22, 10, 10},
      Control{1264, u"Edit", u"", kEdit, 0, 18, 20, 48, 12},
      Control{-1, u"Static", u"Y:", kText, 0, 72, 22, 10, 10},
      Control{1265, u"Edit", u"", kEdit, 0, 83, 20, 48, 12},
      Control{-1, u"Static", u"Z:", kText, 0, 137, 22, 10, 10},
      Control{1266, u"Edit", u"", kEdit, 0, 148, 20, 46, 12},
      Control{-1, u"Static", u"^^2343Plane:", kText, 0, 7, 44, 40, 10},
      Control{1354, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 50, 42, 100, 60},
      Control{-1, u"Static", u"^^2344Normal:", kText, 0, 7, 62, 40, 10},
      Control{1356, u"Static", u"", kText, 0, 50, 62, 144, 10},
      Control{-1, u"Static", u"^^2345Rotation:", kText, 0, 7, 80, 40, 10},
      Control{1209, u"Edit", u"", kEdit, 0, 50, 78, 46, 12},
      spin(1012, 96, 78),
  };
  d.controls.insert(d.controls.end(), controls.begin(), controls.end());
}

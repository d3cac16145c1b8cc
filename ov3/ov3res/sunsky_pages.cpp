// The pages of the sun and sky sheet (date and time, place, settings, colours), the city dialog,
// the city list's menu and the map picture's cursor.
#include "resource_parts.h"

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

// Describes the four pages of the sheet, the city dialog, a menu and a cursor as data and appends
// them to the module's lists. The short names here stand for the shared control builders, and two
// local builders add drop-down lists and clickable drawn figures. Most controls are plain lists,
// while the colours page adds five rows from a table of ids. Ids are unique only within one
// dialog: 1374 is a spin button on the date page and an edit field on the colours page.
constexpr auto& page = ov3res_page;
constexpr auto& label = ov3res_label;
constexpr auto& edit = ov3res_edit;
constexpr auto& spin = ov3res_spin;
constexpr auto& check = ov3res_check;
constexpr auto& button = ov3res_button;
constexpr auto& swatch = ov3res_swatch;

// A drop-down list: the list shows its items below the field when it opens.
Control drop_list(int id, short x, short y, short cx) {
  // CBS_DROPDOWNLIST lets the user pick an item but not type one. There is no CBS_SORT, so items
  // keep the order in which they are added, and an index can stand for a fixed choice.
  return Control{id, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 14};
}

// A dial the page draws and the user may click.
Control figure(int id, short x, short y, short cx, short cy) {
  // SS_OWNERDRAW makes the page paint the control on WM_DRAWITEM. Without SS_NOTIFY a static
  // control reports no clicks to its parent.
  return Control{id, u"Static", u"", WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 0, x, y, cx, cy};
}

}  // namespace

void ov3res_add_sunsky_pages(ovw::res::Module& m) {
  Dialog date = page(IDD_OV_SUNSKY_DATE, u"^^3901Date and Time");
  // Each spin button starts where its edit field ends, as 38 + 28 = 66 for the month, and labels
  // sit 2 units lower than the field to line up with its text. The empty labels 1109 and 1110 get
  // their text at run time. The track bar is a common control whose class must be registered
  // before this page is created; TBS_ENABLESELRANGE lets a stretch of it be marked.
  date.controls = {
      check(1151, u"^^3906Sun on", 7, 6, 80),
      drop_list(1372, 140, 4, 105),
      label(1381, u"^^3907Date", 7, 22, 60),
      label(1382, u"^^3908Month:", 7, 38, 30),
      edit(1103, 38, 36, 28),
      spin(1104, 66, 36),
      label(1383, u"^^3909Day:", 82, 38, 22),
      edit(1105, 105, 36, 28),
      spin(1106, 133, 36),
      check(1102, u"^^3910Daylight saving", 152, 38, 93),
      label(1378, u"^^3913Time", 7, 54, 60),
      Control{1108, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP | TBS_ENABLESELRANGE, 0, 7, 64, 238, 16},
      label(1379, u"^^3911Local time:", 7, 84, 45),
      label(1109, u"", 54, 84, 60),
      label(1380, u"^^3912Solar time:", 125, 84, 45),
      label(1110, u"", 172, 84, 60),
      label(-1, u"^^3916Position:", 7, 100, 60),
      label(-1, u"^^3914Azimuth:", 7, 114, 40),
      edit(1023, 50, 112, 40),
      spin(1373, 90, 112),
      label(-1, u"^^3915Altitude:", 125, 114, 40),
      edit(1024, 168, 112, 40),
      spin(1374, 208, 112),
      figure(1111, 7, 130, 110, 82),
      figure(1112, 135, 130, 110, 82),
  };
  m.dialogs.push_back(date);

  Dialog settings = page(IDD_OV_SUNSKY_SETTINGS, u"^^3903Settings ");
  // Two columns: fields at x 80 and x 198, with their spin buttons at 115 and 233. A spin button's
  // id is mostly its field's id plus 1, but field 1564 goes with 1569, so pair them by this list
  // and not by arithmetic. Labels that carry an id of their own can be changed or hidden by the
  // page.
  settings.controls = {
      label(-1, u"^^3917Softness:", 7, 8, 70),
      edit(1314, 80, 6, 35),
      spin(1315, 115, 6),
      label(-1, u"^^3918Jitter:", 130, 8, 65),
      edit(1316, 198, 6, 35),
      spin(1317, 233, 6),
      label(-1, u"^^3919Samples:", 7, 24, 70),
      edit(1318, 80, 22, 35),
      spin(1319, 115, 22),
      label(-1, u"^^3922Cloudiness:", 130, 24, 65),
      edit(1308, 198, 22, 35),
      spin(1309, 233, 22),
      label(-1, u"^^3920Sun intensity:", 7, 40, 70),
      edit(1310, 80, 38, 35),
      spin(1311, 115, 38),
      label(-1, u"^^3921Sky intensity:", 130, 40, 65),
      edit(1312, 198, 38, 35),
      spin(1313, 233, 38),
      label(1572, u"^^3923North:", 7, 62, 70),
      edit(1301, 80, 60, 35),
      spin(1302, 115, 60),
      figure(1303, 150, 56, 80, 86),
      label(-1, u"^^3924Sky type:", 7, 148, 70),
      drop_list(1561, 80, 146, 100),
      label(1562, u"^^3927Sky parameter 1:", 7, 166, 70),
      edit(1567, 80, 164, 35),
      spin(1568, 115, 164),
      label(1563, u"^^3928Sky parameter 2:", 130, 166, 65),
      edit(1564, 198, 164, 35),
      spin(1569, 233, 164),
      label(1570, u"^^3931Sky parameter 3:", 7, 182, 70),
      edit(1557, 80, 180, 35),
      spin(1558, 115, 180),
      label(1571, u"^^3932Sky parameter 4:", 130, 182, 65),
      edit(1565, 198, 180, 35),
      spin(1566, 233, 180),
      button(118, u"^^3925Load...", 7, 200, 50),
      button(1276, u"^^3926Save...", 62, 200, 50),
  };
  m.dialogs.push_back(settings);

  Dialog colours = page(IDD_OV_SUNSKY_COLORS, u"^^3904Colors");
  // The Sun and Sky rows lie at the same place as the first two rows added by the loop below, both
  // starting at y 28 and 48. The page therefore has to hide one set while it shows the other.
  colours.controls = {
      label(-1, u"^^3958Colors as:", 7, 8, 50),
      drop_list(1384, 60, 6, 120),
      label(1392, u"^^3956Sun:", 7, 30, 40),
      swatch(1385, 50, 28, 40),
      label(1393, u"^^3957Sky:", 7, 50, 40),
      swatch(1391, 50, 48, 40),
  };
  // One row per colour: label, swatch, edit field, spin button. The ids follow no formula, so they
  // are listed, and the order of rows must match that of the names below.
  const int groups[5][4] = {{1386, 1376, 1374, 1375}, {1387, 1039, 1180, 1181}, {1388, 1040, 1182, 1183},
                            {1389, 1042, 1186, 1187}, {1390, 1041, 1184, 1185}};
  const char16_t* names[5] = {u"^^3950Sun at noon:", u"^^3951Sun at sunrise and sunset:", u"^^3952Sky at noon:",
                              u"^^3953Sky at sunrise and sunset:", u"^^3954Cloudy sky:"};
  for (int i = 0; i < 5; ++i) {
    // Rows are 20 units apart, from y 28 for the first to 28 + 20 * 4 = 108 for the last.
    const short y = static_cast<short>(28 + 20 * i);
    // Adding to a short gives an int, hence the cast back. The offsets of 2 for the label and 1
    // for the field centre them against the swatch.
    colours.controls.push_back(label(groups[i][0], names[i], 7, static_cast<short>(y + 2), 110));
    colours.controls.push_back(swatch(groups[i][1], 120, y, 30));
    colours.controls.push_back(edit(groups[i][2], 155, y + 1, 40));
    colours.controls.push_back(spin(groups[i][3], 195, y + 1));
  }
  colours.controls.push_back(button(1377, u"^^3955Defaults", 7, 196, 60));
  m.dialogs.push_back(colours);

  Dialog place = page(IDD_OV_SUNSKY_PLACE, u"^^3902Place");
  // The map is drawn by the page and reports clicks. LBS_NOTIFY makes the list box report
  // selection changes and double clicks, and without LBS_SORT the cities stay in the order they
  // are added.
  place.controls = {
      label(-1, u"^^3940Map:", 7, 8, 30),
      drop_list(1001, 40, 6, 205),
      Control{1002, u"Static", u"", WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 0, 7, 24, 145, 104},
      Control{1003, u"Button", u"^^3941Nearest city", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 158, 24, 87, 10},
      label(-1, u"^^3942Latitude:", 158, 42, 80),
      edit(1005, 158, 53, 50),
      spin(1006, 208, 53),
      label(-1, u"^^3943Longitude:", 158, 72, 80),
      edit(1007, 158, 83, 50),
      spin(1008, 208, 83),
      label(-1, u"^^3944Cities:", 7, 132, 80),
      Control{1004, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY, 0, 7,
              142, 238, 40},
      label(-1, u"^^3945Time zone:", 7, 188, 50),
      drop_list(1101, 60, 186, 185),
      Control{1096, u"Button", u"^^3946Remember this place", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 204, 150,
              10},
  };
  m.dialogs.push_back(place);

  // This is a window of its own with a caption, so its full style is spelled out here and it
  // brings its own OK and Cancel.
  Dialog city{.id = IDD_OV_CITY, .caption = u"^^4000City",
              .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
              .pointSize = 8, .cx = 207, .cy = 121};
  // The map and time zone lists have the same ids, 1001 and 1101, as on the place page, so code
  // that finds them by id works on either window.
  city.controls = {
      label(-1, u"^^4001Name:", 7, 9, 42),
      edit(1018, 50, 7, 150),
      label(-1, u"^^3942Latitude:", 7, 27, 42),
      edit(1511, 50, 25, 40),
      spin(1510, 90, 25),
      label(-1, u"^^3943Longitude:", 7, 45, 42),
      edit(1512, 50, 43, 40),
      spin(1513, 90, 43),
      label(-1, u"^^3940Map:", 7, 63, 42),
      drop_list(1001, 50, 61, 150),
      label(-1, u"^^3945Time zone:", 7, 81, 42),
      drop_list(1101, 50, 79, 150),
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 96, 100, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 150, 100, 50, 14},
  };
  m.dialogs.push_back(city);

  // A pop-up menu has to be a submenu, so the three commands sit one level down, under a top entry
  // without a name.
  m.menus.push_back({IDM_OV_CITY_LIST,
                     {{u"", 0, 0,
                       {{u"^^4002New City...", 40152, 0, {}},
                        {u"^^4003Edit City...", 40153, 0, {}},
                        {u"^^4004Delete City", 40154, 0, {}}}}}});

  // A thin black cross with a clear centre, its hot spot in the middle.
  ovw::res::Icon cross{IDC_OV_MAP_CURSOR, 32, 32, std::vector<uint32_t>(32 * 32, 0u)};
  // Row 16 and column 16 are drawn in one pass, from pixel 4 to pixel 27.
  for (int i = 4; i < 28; ++i) {
    // Skips two pixels on each side of the middle one, 16, so the point under the cursor stays
    // visible.
    if (i >= 14 && i <= 18) continue;
    cross.pixels[size_t(16) * 32 + size_t(i)] = 0xFF000000u;
    cross.pixels[size_t(i) * 32 + 16] = 0xFF000000u;
  }
  m.cursors.push_back(cross);
}

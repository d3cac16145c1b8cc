// The pages of the environment sheets: Main (the background colour mode, its colours and angles with
// the gradient preview and the angle gauge, the switches that add the other pages, and the ".en"
// file buttons), Haze, Ground Plane and Background Image with its three placement panels, the titled
// page the clouds dialog fills, and the cursor shown over a handle of the gauge and the dials.
#include "resource_parts.h"

#include <algorithm>
#include <initializer_list>

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

constexpr auto& page = ov3res_page;
constexpr auto& label = ov3res_label;
constexpr auto& edit = ov3res_edit;
constexpr auto& spin = ov3res_spin;
constexpr auto& check = ov3res_check;
constexpr auto& radio = ov3res_radio;
constexpr auto& button = ov3res_button;
constexpr auto& swatch = ov3res_swatch;

// A picture the page draws; the gauge takes the pointer itself.
Control figure(int id, short x, short y, short cx, short cy, DWORD extra = 0) {
  return Control{id, u"Static", u"", DWORD(WS_VISIBLE | SS_OWNERDRAW | extra), 0, x, y, cx, cy};
}
// The closed box's height: the list opens below it.
Control drop_list(int id, short x, short y, short cx) {
  return Control{id, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 14};
}

Dialog main_page(int id) {
  Dialog d = page(id, u"^^2000Main");
  d.controls = {
      radio(1318, u"^^2001Automatic sky", 7, 7, 100),
      radio(1319, u"^^2002One colour", 7, 19, 100),
      radio(1320, u"^^2003Two-colour gradient", 7, 31, 100),
      radio(1321, u"^^2004Three-colour gradient", 7, 43, 100),
      // Shown in the automatic mode only, where the swatches are hidden.
      check(1573, u"^^2005Sky without sun", 120, 7, 120),
      swatch(1008, 120, 5, 40),
      swatch(1011, 120, 21, 40),
      swatch(1009, 120, 37, 40),
      label(1288, u"^^2006Top:", 7, 64, 36),
      edit(1001, 44, 62, 36),
      spin(1002, 80, 62),
      label(1289, u"^^2007Middle:", 7, 82, 36),
      edit(1003, 44, 80, 36),
      spin(1004, 80, 80),
      label(1290, u"^^2008Bottom:", 7, 100, 36),
      edit(1005, 44, 98, 36),
      spin(1006, 80, 98),
      figure(1010, 100, 60, 40, 80),
      figure(1007, 150, 60, 64, 80, SS_NOTIFY),
      check(1279, u"^^2009Background image", 14, 158, 100),
      check(1280, u"^^2010Clouds", 14, 172, 100),
      check(1281, u"^^2011Haze", 125, 158, 100),
      check(1282, u"^^2012Ground plane", 125, 172, 100),
      // Below the switches it frames.
      Control{1570, u"Button", u"^^2019Show", WS_VISIBLE | BS_GROUPBOX, 0, 7, 146, 238, 46},
      check(1283, u"^^2013Alpha channel", 7, 200, 100),
      button(IDC_OV_ENV_LOAD, u"^^2014Load...", 140, 197, 50),
      button(IDC_OV_ENV_SAVE, u"^^2015Save...", 195, 197, 50),
  };
  return d;
}

// Cumulus clouds on the left, the cirrus sheet on the right, what both share below the cumulus
// settings and the live preview under the cirrus settings.
Dialog clouds_page() {
  Dialog d = page(IDD_OV_ENV_CLOUDS, u"^^2060Clouds ");
  auto lock = [](int id, short x, short y) {
    return Control{id, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, x, y, 12, 12};
  };
  auto row = [&](int label_id, const char16_t* text, int edit_id, int spin_id, short x, short y) {
    d.controls.push_back(label(label_id, text, x, short(y + 2), 50));
    d.controls.push_back(edit(edit_id, short(x + 52), y, 40));
    if (spin_id) d.controls.push_back(spin(spin_id, short(x + 92), y));
  };
  d.controls = {
      check(1434, u"^^2061Cumulus clouds", 7, 6, 110),
      check(1435, u"^^2062Cirrus sheet", 132, 6, 110),
  };
  row(1436, u"^^2063Number:", 1188, 1189, 7, 20);
  d.controls.push_back(label(1439, u"^^2064Size:", 7, 38, 50));
  d.controls.push_back(label(1440, u"^^2065X", 7, 52, 8));
  d.controls.push_back(edit(1441, 15, 50, 26));
  d.controls.push_back(label(1443, u"^^2066Y", 44, 52, 8));
  d.controls.push_back(edit(1018, 52, 50, 26));
  d.controls.push_back(label(1445, u"^^2067Z", 81, 52, 8));
  d.controls.push_back(edit(1019, 89, 50, 26));
  d.controls.push_back(lock(1437, 117, 50));
  row(1442, u"^^2068Variation:", 1183, 1179, 7, 68);
  d.controls.push_back(label(1447, u"^^2069Colour:", 7, 88, 50));
  d.controls.push_back(swatch(1448, 59, 86, 40));
  row(1355, u"^^2070Rotation:", 1209, 1180, 7, 110);
  row(1449, u"^^2071Offset X:", 1210, 1186, 7, 126);
  row(1450, u"^^2072Offset Y:", 1211, 1191, 7, 142);
  row(1451, u"^^2073Seed:", 1024, 0, 7, 158);
  d.controls.push_back(check(1574, u"^^2074Clouds without sun", 7, 178, 110));

  row(1524, u"^^2075Density:", 1525, 1181, 132, 20);
  d.controls.push_back(label(1452, u"^^2064Size:", 132, 38, 50));
  d.controls.push_back(label(1453, u"^^2065X", 132, 52, 8));
  d.controls.push_back(edit(1454, 140, 50, 34));
  d.controls.push_back(label(1455, u"^^2066Y", 177, 52, 8));
  d.controls.push_back(edit(1023, 185, 50, 34));
  d.controls.push_back(lock(1438, 222, 50));
  row(1413, u"^^2076Transparency:", 1414, 1182, 132, 68);
  row(1415, u"^^2077Horizon:", 1416, 1184, 132, 84);
  d.controls.push_back(label(1456, u"^^2069Colour:", 132, 102, 50));
  d.controls.push_back(swatch(1157, 184, 100, 40));
  d.controls.push_back(check(1526, u"^^2078Solid at the horizon", 132, 118, 110));
  d.controls.push_back(figure(1457, 132, 132, 113, 80));
  return d;
}

Dialog haze_page() {
  Dialog d = page(IDD_OV_ENV_HAZE, u"^^2110Haze ");
  d.controls = {
      label(-1, u"^^2111Type:", 7, 9, 50),
      drop_list(1294, 60, 7, 100),
      label(-1, u"^^2112Colour:", 7, 27, 50),
      swatch(1295, 60, 25, 40),
      label(-1, u"^^2113Distance:", 7, 45, 50),
      edit(1018, 60, 43, 60),
      label(-1, u"^^2117Strength:", 7, 63, 50),
      edit(1040, 60, 61, 40),
      spin(1179, 100, 61),
  };
  return d;
}

Dialog ground_page() {
  Dialog d = page(IDD_OV_ENV_GROUND, u"^^2090Ground Plane ");
  d.controls = {
      label(-1, u"^^2085Height:", 7, 9, 45),
      edit(1230, 55, 7, 70),
      button(1157, u"^^2086Pick <", 130, 6, 50),
      label(-1, u"^^2087Material:", 7, 29, 45),
      button(1380, u"^^2088Choose...", 55, 26, 50),
      Control{1241, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_SUNKEN, 0, 7, 45, 238, 12},
  };
  return d;
}

// The background image's file, projection, tiling and opacity; the placement panel of the projection
// covers the placeholder 1106 below them.
Dialog image_page() {
  Dialog d = page(IDD_OV_ENV_IMAGE, u"^^2030Background Image ");
  d.controls = {
      label(-1, u"^^2031Image:", 7, 9, 36),
      Control{1101, u"Static", u"", WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_SUNKEN, 0, 45, 7, 145, 12},
      button(1102, u"^^2032Browse...", 195, 6, 50),
      label(-1, u"^^2033Projection:", 7, 29, 46),
      drop_list(1105, 55, 27, 80),
      label(-1, u"^^2034Tiling:", 7, 47, 46),
      drop_list(1108, 55, 45, 80),
      label(-1, u"^^2035Opacity:", 150, 29, 40),
      edit(1472, 190, 27, 40),
      spin(1471, 230, 27),
      // Hidden: only its place counts.
      Control{IDC_OV_ENV_IMAGE_PANEL, u"Static", u"", SS_LEFT, 0, 7, 66, 238, 146},
  };
  return d;
}

// A placement panel: a child of the image page without a frame, the size of the placeholder.
Dialog panel(int id) {
  return Dialog{.id = UINT(id), .caption = u"", .style = WS_CHILD | DS_SETFONT | DS_CONTROL, .font = u"MS Sans Serif",
                .pointSize = 8, .cx = 238, .cy = 146};
}

// One row of a panel: a label, an edit and its spin (the id after the edit's).
struct ValueRow {
  const char16_t* text;
  int edit;
  int label = -1;
};

void add_value_rows(Dialog& d, short y, std::initializer_list<ValueRow> rows) {
  for (const ValueRow& row : rows) {
    d.controls.push_back(label(row.label, row.text, 0, short(y + 2), 38));
    d.controls.push_back(edit(row.edit, 40, y, 34));
    d.controls.push_back(spin(row.edit + 1, 74, y));
    y = short(y + 18);
  }
}

// Planar: the image as a rectangle over the viewport, by its scale and offset or by its handles on
// the position control 1214. The labels carry ids within 1201..1214 so that fitting disables them too.
Dialog planar_panel() {
  Dialog d = panel(IDD_OV_ENV_PLANAR_PANEL);
  d.controls.push_back(check(1109, u"^^2036Fit to viewport", 0, 0, 90));
  add_value_rows(d, 16,
                 {{u"^^2037Scale X:", 1210, 1212}, {u"^^2038Scale Y:", 1207, 1209},
                  {u"^^2039Offset X:", 1201, 1203}, {u"^^2040Offset Y:", 1204, 1206}});
  d.controls.push_back(figure(1214, 96, 0, 142, 107, SS_NOTIFY));
  return d;
}

// Cylindrical and spherical: the top and bottom elevations and the horizontal centre and width, by
// their edits or by the handles of a vertical and a horizontal dial.
Dialog angles_panel(int id, int top, int bottom, int vertical_dial, int horizontal_dial) {
  Dialog d = panel(id);
  add_value_rows(d, 0, {{u"^^2006Top:", top}, {u"^^2008Bottom:", bottom}, {u"^^2041Centre:", 1407},
                        {u"^^2042Width:", 1410}});
  d.controls.push_back(figure(vertical_dial, 86, 0, 56, 90, SS_NOTIFY));
  d.controls.push_back(figure(horizontal_dial, 144, 0, 94, 90, SS_NOTIFY));
  return d;
}

// An arrow head pointing up and down, white with a black rim, its hot spot in the middle: the
// gauge's handles turn about the dial's centre.
ovw::res::Icon turn_cursor() {
  ovw::res::Icon c{IDC_OV_ENV_GAUGE_CURSOR, 32, 32, std::vector<uint32_t>(32 * 32, 0u)};
  auto put = [&c](int x, int y, uint32_t colour) { c.pixels[size_t(y) * 32 + size_t(x)] = colour; };
  for (int y = 4; y <= 28; ++y) {
    const int from_end = std::min(y - 4, 28 - y);
    const int half = from_end < 6 ? from_end : 1;
    for (int x = 16 - half - 1; x <= 16 + half + 1; ++x) put(x, y, 0xFF000000u);
    for (int x = 16 - half; x <= 16 + half; ++x)
      if (from_end > 0) put(x, y, 0xFFFFFFFFu);
  }
  return c;
}

}  // namespace

void ov3res_add_environment_pages(ovw::res::Module& m) {
  m.dialogs.push_back(main_page(IDD_OV_ENV_MAIN));
  m.dialogs.push_back(main_page(IDD_OV_ENV_REFLECTED_MAIN));
  m.dialogs.push_back(image_page());
  m.dialogs.push_back(planar_panel());
  m.dialogs.push_back(angles_panel(IDD_OV_ENV_CYLINDRICAL_PANEL, 1301, 1304, 1314, 1313));
  m.dialogs.push_back(angles_panel(IDD_OV_ENV_SPHERICAL_PANEL, 1401, 1404, 1414, 1413));
  m.dialogs.push_back(clouds_page());
  m.dialogs.push_back(ground_page());
  m.dialogs.push_back(haze_page());
  m.cursors.push_back(turn_cursor());
}

// The pages of the environment sheets: Main (the background colour mode, its colours and angles with
// the gradient preview and the angle gauge, the switches that add the other pages, and the ".en"
// file buttons), Haze and Ground Plane, the titled pages the other dialogs fill, and the cursor shown
// over a handle of the gauge.
#include "resource_parts.h"

#include <algorithm>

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
  return Control{id, u"Static", u"", WS_VISIBLE | SS_OWNERDRAW | extra, 0, x, y, cx, cy};
}
Control drop_list(int id, short x, short y, short cx) {
  return Control{id, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 60};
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
  m.dialogs.push_back(page(IDD_OV_ENV_IMAGE, u"^^2030Background Image "));
  m.dialogs.push_back(page(IDD_OV_ENV_CLOUDS, u"^^2060Clouds "));
  m.dialogs.push_back(ground_page());
  m.dialogs.push_back(haze_page());
  m.cursors.push_back(turn_cursor());
}

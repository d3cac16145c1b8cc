// The pages of the sun and sky sheet, the city dialog, the city list's menu and the map picture's
// cursor.
#include "resource_parts.h"

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

Dialog page(int id, const char16_t* caption) {
  return Dialog{.id = UINT(id), .caption = caption, .style = WS_CHILD | WS_CAPTION | DS_SETFONT,
                .font = u"MS Sans Serif", .pointSize = 8, .cx = 252, .cy = 218};
}
Control label(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 10};
}
Control edit(int id, short x, short y, short cx) {
  return Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, cx, 12};
}
Control spin(int id, short x, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12}; }
// A drop-down list: the list shows its items below the field when it opens.
Control drop_list(int id, short x, short y, short cx) {
  return Control{id, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 14};
}

}  // namespace

void ov3res_add_sunsky_pages(ovw::res::Module& m) {
  Dialog place = page(IDD_OV_SUNSKY_PLACE, u"^^3902Place");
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

  Dialog city{.id = IDD_OV_CITY, .caption = u"^^4000City",
              .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
              .pointSize = 8, .cx = 207, .cy = 121};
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

  m.menus.push_back({IDM_OV_CITY_LIST,
                     {{u"", 0, 0,
                       {{u"^^4002New City...", 40152, 0, {}},
                        {u"^^4003Edit City...", 40153, 0, {}},
                        {u"^^4004Delete City", 40154, 0, {}}}}}});

  // A thin black cross with a clear centre, its hot spot in the middle.
  ovw::res::Icon cross{IDC_OV_MAP_CURSOR, 32, 32, std::vector<uint32_t>(32 * 32, 0u)};
  for (int i = 4; i < 28; ++i) {
    if (i >= 14 && i <= 18) continue;
    cross.pixels[size_t(16) * 32 + size_t(i)] = 0xFF000000u;
    cross.pixels[size_t(i) * 32 + 16] = 0xFF000000u;
  }
  m.cursors.push_back(cross);
}

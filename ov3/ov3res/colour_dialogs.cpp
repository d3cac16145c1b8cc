// The colour picker's pages and the colour-temperature pop-up.
#include "resource_parts.h"

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

// Builds three colour templates and appends them to the module: a page with a colour field and six
// channel choices, a page of three colour bars, and a pop-up for a colour temperature. This helper
// gives the two pages their common child style and font. The bars come from a separate function
// that takes an origin and a row step, so another template can place the same rows elsewhere.
Dialog page(int id, const char16_t* caption, short cx, short cy) {
  return Dialog{.id = UINT(id), .caption = caption, .style = WS_CHILD | WS_CAPTION | DS_SETFONT,
                .font = u"MS Sans Serif", .pointSize = 8, .cx = cx, .cy = cy};
}

}  // namespace

void ov3res_add_colour_dialogs(ovw::res::Module& m) {
  Dialog palettes = page(IDD_OV_PICK_PALETTES, u"^^703Palettes   ", 200, 130);
  // SS_NOTIFY makes the two static areas report clicks to the dialog; a plain static lets the
  // mouse pass through. This assignment replaces the list, so it has to come before the loop that
  // appends the channels.
  palettes.controls = {
      Control{IDC_OV_PICK_FIELD, u"Static", u"", WS_VISIBLE | SS_NOTIFY, 0, 5, 5, 100, 100},
      Control{IDC_OV_PICK_STRIP, u"Static", u"", WS_VISIBLE | SS_NOTIFY, 0, 108, 5, 12, 100},
      Control{IDC_OV_PICK_ZOOM, u"Button", u"2X", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 124, 110, 26, 13},
  };
  const char16_t* channels[6] = {u"^^720Red:", u"^^721Green:", u"^^722Blue:",
                                 u"^^723Hue:", u"^^724Saturation:", u"^^725Value:"};
  // Caption, radio button and readout are matched by index, so the ids counted up from
  // IDC_OV_PICK_RED and IDC_OV_PICK_READOUT must each be six consecutive values in the order of
  // the captions.
  for (int i = 0; i < 6; ++i) {
    // Rows are 15 apart with 5 more before the fourth: 5, 20, 35, then 55, 70, 85.
    short y = short(5 + i * 15 + (i >= 3 ? 5 : 0));
    // Only the first button opens a group, so all six exclude one another; the readouts between
    // them have no WS_GROUP and do not split it.
    DWORD group = i == 0 ? WS_GROUP : 0;
    palettes.controls.push_back(Control{IDC_OV_PICK_RED + i, u"Button", channels[i],
                                        DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | group), 0, 122, y, 50, 10});
    palettes.controls.push_back(
        Control{IDC_OV_PICK_READOUT + i, u"Static", u"", WS_VISIBLE | SS_RIGHT, 0, 172, y, 24, 10});
  }
  m.dialogs.push_back(palettes);

  Dialog bars = page(IDD_OV_PICK_BARS, u"^^704Bars", 200, 130);
  // Rows fall at 10, 38 and 66 and the mode list at 96; the strips end at x = 194.
  ov3res_add_colour_bars(bars, 7, 10, 28);
  m.dialogs.push_back(bars);

  Dialog temperature{.id = IDD_OV_COLOR_TEMP, .caption = u"^^5069Colour Temperature",
                     .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                     .font = u"MS Sans Serif", .pointSize = 8, .cx = 206, .cy = 62};
  temperature.controls = {
      Control{IDC_OV_TEMP_BAR, u"Static", u"", WS_VISIBLE | SS_NOTIFY, 0, 7, 7, 192, 20},
      Control{-1, u"Static", u"^^5070Kelvin:", WS_VISIBLE | SS_LEFT, 0, 7, 33, 30, 10},
      Control{IDC_OV_TEMP_TEXT, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 40, 33, 30, 10},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 95, 42, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 149, 42, 50, 14},
  };
  m.dialogs.push_back(temperature);
}

void ov3res_add_colour_bars(Dialog& d, short x, short y, short step) {
  // The ids are not evenly spaced, so each row looks them up by index in these parallel tables.
  const int labels[3] = {1221, 1225, 1228}, edits[3] = {1222, 1226, 1229}, spins[3] = {1223, 1227, 1230},
            strips[3] = {1218, 1219, 1220};
  for (int i = 0; i < 3; ++i) {
    // The casts are needed because brace initialisation rejects an int sum narrowed to short.
    const short row = short(y + i * step);
    d.controls.push_back(Control{labels[i], u"Static", u"^^720Red:", WS_VISIBLE | SS_LEFT, 0, x, short(row + 2), 45, 10});
    d.controls.push_back(Control{edits[i], u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0,
                                 short(x + 47), row, 34, 12});
    d.controls.push_back(Control{spins[i], UPDOWN_CLASSW, u"", WS_VISIBLE, 0, short(x + 81), row, 10, 12});
    // The strip covers row - 4 to row + 17, so a step below 21 would make neighbouring strips
    // overlap.
    d.controls.push_back(
        Control{strips[i], u"Button", u"", WS_VISIBLE | BS_OWNERDRAW, 0, short(x + 95), short(row - 4), 92, 21});
  }
  d.controls.push_back(Control{IDC_OV_BARS_MODE, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0,
                               short(x + 47), short(y + 3 * step + 2), 70, 14});
}

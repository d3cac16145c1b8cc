// The video encoder's compiled-in resources: its dialog and icon.
#include <win32/commctrl.h>
#include <win32/resources.h>
#include <win32/user.h>

#include "movieout_resource.h"

namespace {

// One function builds the dialog template and the icon in memory, and the macro at the end
// registers it as the program's resource module. The dialog code finds its controls by the
// identifiers given here, so removing or renumbering one breaks the lookups there. These constants
// gather the styles shared by controls of one kind.
constexpr DWORD kVisible = WS_VISIBLE;
// Horizontal scrolling lets a path be longer than the field.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kVisible;
// ES_NUMBER accepts typed digits only, so a minus sign cannot be typed.
constexpr DWORD kNumber = ES_NUMBER | WS_BORDER | WS_TABSTOP | kVisible;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kVisible;
constexpr DWORD kText = SS_LEFT | kVisible;

ovw::res::Module resources() {
  ovw::res::Module m;
  m.dialogs.push_back(
      {.id = IDD_MOVIEOUT,
       .caption = u"Orvista Video Encoder",
       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
       .font = u"MS Sans Serif",
       .pointSize = 8,
       .cx = 330,
       .cy = 236,
       .controls = {
           {IDC_MO_INPUT_GROUP, u"Button", u"Input", BS_GROUPBOX | kVisible, 0, 7, 4, 316, 52},
           {IDC_MO_INPUT, u"Edit", u"", kEdit, 0, 14, 17, 240, 13},
           {IDC_MO_INPUT_BROWSE, u"Button", u"Browse...", kButton, 0, 260, 16, 56, 14},
           {IDC_MO_SEQUENCE, u"Static", u"", kText, 0, 14, 38, 300, 8},
           {IDC_MO_OUTPUT_GROUP, u"Button", u"Output", BS_GROUPBOX | kVisible, 0, 7, 60, 316, 70},
           {IDC_MO_OUTPUT, u"Edit", u"", kEdit, 0, 14, 73, 240, 13},
           {IDC_MO_OUTPUT_BROWSE, u"Button", u"Browse...", kButton, 0, 260, 72, 56, 14},
           {IDC_MO_FIRST_CAPTION, u"Static", u"First frame:", kText, 0, 14, 95, 44, 8},
           {IDC_MO_FIRST, u"Edit", u"", kNumber, 0, 60, 93, 40, 13},
           {IDC_MO_LAST_CAPTION, u"Static", u"Last Frame:", kText, 0, 108, 95, 44, 8},
           {IDC_MO_LAST, u"Edit", u"", kNumber, 0, 154, 93, 40, 13},
           {IDC_MO_RATE_CAPTION, u"Static", u"Frame rate:", kText, 0, 202, 95, 44, 8},
           {IDC_MO_RATE, u"Edit", u"", kNumber, 0, 248, 93, 30, 13},
           {IDC_MO_OPTIONS, u"Button", u"Compression Options...", kButton, 0, 14, 111, 100, 14},
           {IDC_MO_STATUS, u"Static", u"", kText, 0, 7, 136, 200, 8},
           {IDC_MO_PREVIEW, u"Static", u"", SS_BITMAP | kVisible, 0, 210, 136, 113, 70},
           {IDC_MO_PROGRESS, PROGRESS_CLASSW, u"", WS_BORDER | kVisible, 0, 7, 150, 196, 10},
           {IDC_MO_COMPRESS, u"Button", u"Compress", BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible, 0, 212, 215, 54, 14},
           {IDCANCEL, u"Button", u"Cancel", kButton, 0, 270, 215, 54, 14},
       }});
  // The program icon: a film strip.
  ovw::res::Icon icon;
  icon.id = IDR_MOVIEOUT_ICON;
  icon.width = icon.height = 32;
  icon.pixels.assign(32 * 32, 0xFF202020u);
  // Pixels lie row by row, 32 to a row. The picture area spans rows 8 to 23 and columns 4 to 27,
  // so the first pixel set is 8 * 32 + 4 = 260.
  for (int y = 8; y < 24; ++y)
    for (int x = 4; x < 28; ++x) icon.pixels[size_t(y * 32 + x)] = 0xFF6090D0u;
  // The holes sit at columns 2, 6, 10 and so on to 26, seven in a row above the picture and seven
  // below.
  for (int x = 2; x < 30; x += 4) {
    icon.pixels[size_t(3 * 32 + x)] = 0xFFFFFFFFu;
    icon.pixels[size_t(28 * 32 + x)] = 0xFFFFFFFFu;
  }
  // The vector takes a copy, so the pixels have to be complete by now.
  m.icons.push_back(icon);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

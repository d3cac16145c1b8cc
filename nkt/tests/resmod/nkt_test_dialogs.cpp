// Dialog templates for the library's dialog-framework tests (system font: a dialog unit is two
// pixels across and two down).
#include "win32/resources.h"
#include "win32/user.h"

#include <cstdint>
#include <vector>

using ovw::res::Control;

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  // 300 pixels across.
  m.dialogs.push_back({.id = 300, .caption = u"Layout", .style = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE,
                       .cx = 150, .cy = 100,
                       .controls = {
                           Control{401, u"Static", u"", WS_VISIBLE, 0, 5, 5, 25, 8},    // 10..60
                           Control{402, u"Static", u"", WS_VISIBLE, 0, 50, 20, 25, 8},  // 100..150
                           Control{403, u"Static", u"Exposure compensation", WS_VISIBLE, 0, 5, 40, 100, 8},
                           Control{404, u"Static", u"$Text", WS_VISIBLE, 0, 5, 55, 30, 8},
                           Control{405, u"Static", u"Ok", WS_VISIBLE, 0, 5, 70, 30, 8},
                           Control{406, u"Button", u"Frame", WS_VISIBLE | BS_GROUPBOX, 0, 60, 50, 80, 40},
                       }});
  // A child of its holder; the caption and frame are taken away by the section.
  m.dialogs.push_back({.id = 310, .caption = u"Section", .style = WS_CHILD | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                       .cx = 150, .cy = 60,
                       .controls = {
                           Control{501, u"Static", u"Radius:", WS_VISIBLE, 0, 5, 5, 40, 8},
                           Control{502, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 50, 5, 60, 12},
                           Control{503, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_READONLY, 0, 50, 20, 60, 12},
                           Control{504, u"Button", u"", WS_VISIBLE | BS_GROUPBOX, 0, 5, 35, 140, 20},
                       }});
  // The number edits' dialog, 400 x 200 pixels: three number fields of 100 x 22 pixels at (10, 10),
  // (10, 50) and (10, 90), and a plain edit to take the focus away.
  m.dialogs.push_back(
      {.id = 340, .caption = u"Numbers", .style = WS_POPUP | WS_CAPTION | WS_VISIBLE, .cx = 200, .cy = 100,
       .controls = {
           Control{1101, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 5, 50, 11},
           Control{1102, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 25, 50, 11},
           Control{1103, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 45, 50, 11},
           Control{1104, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 100, 5, 50, 11},
       }});
  // The owner-drawn buttons' dialog, 400 x 240 pixels: push buttons as the templates give them
  // (one the default), a check box and a push-like one, and buttons for pictures, a menu, the
  // flat look, the classic border and a caption too long for its button.
  m.dialogs.push_back(
      {.id = 330, .caption = u"Buttons", .style = WS_POPUP | WS_CAPTION | WS_VISIBLE, .cx = 200, .cy = 120,
       .controls = {
           Control{1001, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 5, 5, 40, 14},
           Control{1002, u"Button", u"Check", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 50, 5, 40, 14},
           Control{1003, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 95, 5, 20, 20},
           Control{1004, u"Button", u"Menu", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 120, 5, 40, 14},
           Control{1005, u"Button", u"Flat", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 5, 30, 40, 14},
           Control{1006, u"Button", u"Pin", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 50, 30, 40, 14},
           Control{1007, u"Button", u"Classic", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 95, 30, 40, 14},
           Control{1008, u"Button", u"A caption much too long for its button", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                   5, 55, 40, 14},
           Control{1009, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 140, 30, 20, 20},
       }});
  // The buttons' pictures. Bitmap 700 (and "Picture"): 16 x 16 of magenta (its top-left colour) round a centre
  // of 8 x 8 in (200, 100, 50). Icons 710 and 711: 16 x 16, clear round an opaque centre of 8 x 8
  // in red and in blue. Menu 720: one popup of two commands. Cursor 730.
  ovw::res::Bitmap picture{.id = 700, .width = 16, .height = 16};
  ovw::res::Icon red{.id = 710, .width = 16, .height = 16}, blue{.id = 711, .width = 16, .height = 16};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool centre = x >= 4 && x < 12 && y >= 4 && y < 12;
      picture.pixels.push_back(centre ? 0x00C86432u : 0x00FF00FFu);
      red.pixels.push_back(centre ? 0xFFFF0000u : 0u);
      blue.pixels.push_back(centre ? 0xFF0000FFu : 0u);
    }
  m.bitmaps.push_back(picture);
  picture.id = 0;
  picture.name = u"Picture";  // the same by name
  m.bitmaps.push_back(picture);
  m.icons.push_back(red);
  m.icons.push_back(blue);
  m.menus.push_back({720, {{u"Popup", 0, 0, {{u"First", 45001, 0, {}}, {u"Second", 45002, 0, {}}}}}});
  m.cursors.push_back({730, 32, 32, {}});
  m.strings[740] = u"Press to render";
  // Hand-built templates for the template-rectangle readers: a DLGTEMPLATE at (4, 8) of 120 x 60,
  // a DLGTEMPLATEEX at (-3, 5) of 200 x 90, and one cut off before its size.
  // The folder list's dialog, 400 x 240 pixels: the button bar (300 x 24) above the list
  // (300 x 120), and a plain edit to take the focus away.
  m.dialogs.push_back(
      {.id = 350, .caption = u"Folders", .style = WS_POPUP | WS_CAPTION | WS_VISIBLE, .cx = 200, .cy = 120,
       .controls = {
           Control{1201, u"Static", u"Folders", WS_VISIBLE | SS_NOTIFY, 0, 5, 5, 150, 12},
           Control{1202, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP, 0, 5, 20, 150, 60},
           Control{1203, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 90, 60, 11},
       }});
  auto le16 = [](std::vector<uint8_t>& v, int x) {
    v.push_back(uint8_t(x & 0xFF));
    v.push_back(uint8_t((x >> 8) & 0xFF));
  };
  std::vector<uint8_t> plain(10, 0);
  plain[3] = 0x40;  // style WS_CHILD in the high byte of the first DWORD
  for (int x : {4, 8, 120, 60, 0, 0, 0}) le16(plain, x);
  m.data.push_back({5, 320, plain});
  std::vector<uint8_t> extended = {1, 0, 0xFF, 0xFF};  // version 1, signature 0xFFFF
  extended.resize(18, 0);                              // help id, styles, item count
  for (int x : {-3, 5, 200, 90, 0, 0, 0}) le16(extended, x);
  m.data.push_back({5, 321, extended});
  std::vector<uint8_t> cut(plain.begin(), plain.begin() + 14);
  m.data.push_back({5, 322, cut});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

// The English resource library of the core effects (Languages\OV4PEP_1033.dll): the effects'
// dialog templates and the picking cursor.
#include "win32/resources.h"
#include "win32/user.h"
#include "win32/commctrl.h"

using ovw::res::Control;

namespace {

// The picking cursor: a 32 x 32 cross-hair with a hollow centre, black on a clear ground.
ovw::res::Icon pick_cursor() {
  // Id 101 is the number ChoosePickCursor passes to LoadCursorW for kind 0, so the two have to
  // change together. The 32 by 32 size is repeated as plain numbers in the fill and the index
  // arithmetic below, and another size would need all of them changed.
  ovw::res::Icon cursor{.id = 101, .width = 32, .height = 32};
  // Pixels are stored row by row, 1024 in all. The fill has to come before the loop, which writes
  // by index and relies on the elements being there; whatever the loop leaves alone keeps alpha 0
  // and stays clear.
  cursor.pixels.assign(32 * 32, 0x00000000u);
  for (int i = 0; i < 32; ++i) {
    // Leaves out 13 to 18, six pixels, on both lines at once. Each arm is therefore 13 pixels
    // long, 0 to 12 and 19 to 31, and the crossing point at column 15, row 15 stays clear, so the
    // picked spot remains visible.
    if (i >= 13 && i <= 18) continue;
    // Row 15 gets the horizontal line and the next statement gives column 15 the vertical one. For
    // i = 31 the indices are 511 and 1007, both inside the 1024 pixels.
    cursor.pixels[size_t(15 * 32 + i)] = 0xFF000000u;
    cursor.pixels[size_t(i * 32 + 15)] = 0xFF000000u;
  }
  return cursor;
}

// Template and control ids are a contract with the dialog classes. The depth of field dialog asks
// for template 9 and reaches its controls 10020 to 10023, 6002 and 7002 by number, so an id
// changed only here leaves that code without its control. Templates and controls are numbered
// separately: 9 is both a template and the Help button, and 7001 is both the Glow template and an
// edit field inside it.
ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.strings = {{u"FileDescription", u"Orvista post effects English resources"}, {u"InternalName", u"OV4PEP_1033"}};
  m.cursors.push_back(pick_cursor());
  // Glare: white point, area and gain with the photometric switch and the preview; the histogram
  // takes the place of the frame 7004, which only marks it and stays hidden under it.
  m.dialogs.push_back({.id = 7000, .caption = u"Glare",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 250, .cy = 150,
                       .controls = {
                           Control{-1, u"Static", u"White point:", WS_VISIBLE, 0, 7, 9, 50, 8},
                           Control{7000, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 7, 60, 12},
                           Control{-1, u"Static", u"Area:", WS_VISIBLE, 0, 7, 25, 50, 8},
                           Control{7001, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 23, 60, 12},
                           Control{-1, u"Static", u"Gain:", WS_VISIBLE, 0, 7, 41, 50, 8},
                           Control{7005, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 39, 60, 12},
                           Control{7003, u"Button", u"Use photometric information", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                   0, 7, 57, 130, 10},
                           Control{7002, u"Button", u"Preview", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 71, 130, 10},
                           Control{7004, u"Static", u"", SS_ETCHEDFRAME, 0, 7, 85, 180, 58},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 193, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 193, 25, 50, 14},
                           Control{9, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 193, 43, 50, 14},
                       }});
  // ES_AUTOHSCROLL lets a number longer than the 60 unit box be typed, because the text scrolls
  // instead of stopping at the border.
  auto edit = [](int id, short x, short y) {
    return Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, 60, 12};
  };
  // Labels share the id -1 because no code needs to find them. At x = 7 and 70 units wide they end
  // at 77, just short of the edit fields that Fog and Depth of Field place at x = 80.
  auto label = [](const char16_t* text, short x, short y) { return Control{-1, u"Static", text, WS_VISIBLE, 0, x, y, 70, 8}; };
  // Without a BS_ type flag a Button is an ordinary push button. Only the width varies, since the
  // Pick captions need less or more room than OK, Cancel and Help.
  auto button = [](int id, const char16_t* text, short x, short y, short cx) {
    return Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP, 0, x, y, cx, 14};
  };
  // BS_AUTOCHECKBOX makes the box toggle itself on a click, so dialog code only has to read its
  // state and never sets the mark in answer to a click.
  auto check = [](int id, const char16_t* text, short x, short y) {
    return Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, x, y, 130, 10};
  };
  // DS_SETFONT says that the template carries a typeface and a point size, so it goes together
  // with .font and .pointSize. Dialog units are measured from that font, and another font or size
  // would rescale all positions and sizes below.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  // Glow: area and gain, and the list of colours with their swatches and sensitivities.
  m.dialogs.push_back({.id = 7001, .caption = u"Glow", .style = style, .font = u"MS Shell Dlg", .pointSize = 8, .cx = 250,
                       .cy = 170,
                       .controls = {
                           label(u"Area:", 7, 9),
                           Control{7001, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 7, 60, 12},
                           label(u"Gain:", 7, 25),
                           Control{7005, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 23, 60, 12},
                           check(7002, u"Preview", 7, 41),
                           Control{7008, u"SysListView32", u"",
                                   WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 7,
                                   55, 180, 108},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 193, 7, 50, 14},
                           button(IDCANCEL, u"Cancel", 193, 25, 50),
                           button(9, u"Help", 193, 43, 50),
                       }});
  // Fog: strength, distances, rectangle with feathering, noise and colour, each pickable on the image.
  m.dialogs.push_back({.id = 6001, .caption = u"Fog", .style = style, .font = u"MS Shell Dlg", .pointSize = 8, .cx = 270,
                       .cy = 200,
                       .controls = {
                           check(6001, u"Fog background", 7, 7),
                           label(u"Strength:", 7, 23), edit(10000, 80, 21),
                           label(u"Distance:", 7, 39), edit(10001, 80, 37), button(10005, u"Pick", 145, 36, 40),
                           label(u"Starting distance:", 7, 55), edit(10002, 80, 53), button(10004, u"Pick", 145, 52, 40),
                           label(u"Left:", 7, 71), edit(10007, 80, 69),
                           label(u"Right:", 7, 87), edit(10008, 80, 85),
                           label(u"Top:", 7, 103), edit(10011, 80, 101),
                           label(u"Bottom:", 7, 119), edit(10012, 80, 117), button(10009, u"Pick rectangle", 145, 68, 60),
                           label(u"Feathering:", 7, 135), edit(10013, 80, 133),
                           label(u"Noise:", 7, 151), edit(10010, 80, 149),
                           label(u"Colour:", 7, 169),
                           Control{10003, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 80, 166, 40, 14},
                           button(10014, u"Pick", 125, 166, 40),
                           check(7002, u"Preview", 7, 185),
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 213, 7, 50, 14},
                           button(IDCANCEL, u"Cancel", 213, 25, 50),
                           button(9, u"Help", 213, 43, 50),
                       }});
  // Depth of field: blur amount, focal distance with its pick, max blurring and the background switch.
  m.dialogs.push_back({.id = 9, .caption = u"Depth of Field", .style = style, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 250, .cy = 110,
                       .controls = {
                           label(u"Blur amount:", 7, 9), edit(10020, 80, 7),
                           label(u"Focal distance:", 7, 25), edit(10021, 80, 23), button(10023, u"Pick", 145, 22, 40),
                           label(u"Max blurring:", 7, 41), edit(10022, 80, 39),
                           check(6002, u"Blur background", 7, 57),
                           check(7002, u"Preview", 7, 73),
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 193, 7, 50, 14},
                           button(IDCANCEL, u"Cancel", 193, 25, 50),
                           button(9, u"Help", 193, 43, 50),
                       }});
  return m;
}

}  // namespace

// The builder has internal linkage through the unnamed namespace, so the macro that takes its name
// has to stand in this same source file.
OVW_RESOURCE_MODULE(resources)

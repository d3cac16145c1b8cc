// The English resource library of the core effects (Languages\OV4PEP_1033.dll): the effects'
// dialog templates and the picking cursor.
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

namespace {

// The picking cursor: a 32 x 32 cross-hair with a hollow centre, black on a clear ground.
ovw::res::Icon pick_cursor() {
  ovw::res::Icon cursor{.id = 101, .width = 32, .height = 32};
  cursor.pixels.assign(32 * 32, 0x00000000u);
  for (int i = 0; i < 32; ++i) {
    if (i >= 13 && i <= 18) continue;
    cursor.pixels[size_t(15 * 32 + i)] = 0xFF000000u;
    cursor.pixels[size_t(i * 32 + 15)] = 0xFF000000u;
  }
  return cursor;
}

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
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

// The English resource library of the plug-in (Languages\OV4_1033.dll): the product icon and the
// templates of the plug-in's dialogs.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.strings = {{u"FileDescription", u"Orvista English resources"}, {u"InternalName", u"OV4_1033"}};
  m.icons.push_back({.id = 2510, .width = 32, .height = 32});
  // The splash: 498 x 232 pixels; its statics give the texts painted onto the picture, and the
  // banner (1026) slides in over its top right corner.
  m.dialogs.push_back({.id = 12039, .caption = u"", .style = WS_POPUP | WS_BORDER, .x = 0, .y = 0, .cx = 249, .cy = 116,
                       .controls = {
                           Control{1016, u"Static", u"", WS_VISIBLE, 0, 6, 40, 200, 8},
                           Control{1017, u"Static", u"", WS_VISIBLE, 0, 6, 48, 200, 8},
                           Control{1018, u"Static", u"Copyright \u00A9 2000-2009 Halvek Software", WS_VISIBLE, 0, 6, 56, 200, 8},
                           Control{1019, u"Static", u"Orvista && kiSWEEP are trademarks of Halvek Software", WS_VISIBLE, 0, 6, 64, 200, 8},
                           Control{1020, u"Static", u"All rights reserved.", WS_VISIBLE, 0, 6, 72, 200, 8},
                           Control{1023, u"Static", u"www.halvek.com", WS_VISIBLE, 0, 6, 80, 200, 8},
                           Control{1021, u"Static", u"Photorealistic rendering for AutoCAD", WS_VISIBLE, 0, 6, 88, 200, 8},
                           Control{1022, u"Static", u"", WS_VISIBLE, 0, 6, 96, 200, 8},
                           Control{1025, u"Static", u"Build", WS_VISIBLE, 0, 6, 104, 200, 8},
                           Control{1026, u"Static", u"", WS_VISIBLE | SS_CENTER, 0, 169, 0, 80, 12},
                           Control{1027, u"Static", u"", WS_VISIBLE, 0, 6, 32, 200, 8},
                       }});
  // The render manager's rendering progress section: the rendering drawing, elapsed time, phase
  // and time left, and the bar with its text.
  m.dialogs.push_back({.id = 12088, .caption = u"", .style = WS_CHILD | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 180, .cy = 56,
                       .controls = {
                           Control{2921, u"Static", u"", WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 5, 4, 170, 8},
                           Control{2640, u"Static", u"Elapsed time:", WS_VISIBLE, 0, 5, 16, 80, 8},
                           Control{2681, u"Static", u"", WS_VISIBLE, 0, 90, 16, 85, 8},
                           Control{2650, u"Static", u"", WS_VISIBLE, 0, 5, 28, 80, 8},
                           Control{2691, u"Static", u"", WS_VISIBLE, 0, 90, 28, 85, 8},
                           Control{2491, PROGRESS_CLASSW, u"", WS_VISIBLE | WS_BORDER, 0, 5, 40, 170, 10},
                       }});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

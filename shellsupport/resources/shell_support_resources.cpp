// The library's resources: the preview file dialog's template, the child of the common file
// dialog that holds the preview beside the dialog's own controls (dialog units).
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.dialogs.push_back({.id = 2002, .caption = u"", .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT,
                       .font = u"MS Sans Serif", .pointSize = 8, .x = 0, .y = 0, .cx = 275, .cy = 123,
                       .controls = {
                           Control{1119, u"Static", u"", 0, 0, 0, 0, 163, 113},  // the common dialog's controls
                           Control{2002, u"Static", u"", WS_VISIBLE, 0, 171, 7, 97, 90},
                           Control{2005, PROGRESS_CLASSW, u"", WS_VISIBLE | WS_BORDER, 0, 171, 100, 97, 8},
                           Control{2004, u"Button", u"Preview", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 171, 110, 97, 11},
                       }});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

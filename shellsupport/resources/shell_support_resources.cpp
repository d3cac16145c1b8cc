// The library's resources: the templates of its two file dialogs, each the child of the common file
// dialog that holds the library's controls beside the dialog's own (dialog units): the library file
// dialog's folder tree and large preview, and the preview file dialog's preview.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.dialogs.push_back({.id = 2000, .caption = u"", .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT,
                       .font = u"MS Sans Serif", .pointSize = 8, .x = 0, .y = 0, .cx = 499, .cy = 155,
                       .controls = {
                           Control{2001, WC_TREEVIEWW, u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                   0, 3, 3, 130, 149},
                           Control{1119, u"Static", u"", 0, 0, 136, 3, 151, 149},  // the common dialog's controls
                           Control{2002, u"Static", u"", WS_VISIBLE, 0, 288, 3, 133, 123},
                           Control{-1, u"Static", u"", WS_VISIBLE, 0, 436, 3, 60, 39},
                       }});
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

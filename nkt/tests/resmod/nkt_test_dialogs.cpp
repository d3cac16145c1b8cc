// Dialog templates for the library's dialog-framework tests (system font: a dialog unit is two
// pixels across and two down).
#include "win32/resources.h"
#include "win32/user.h"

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
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

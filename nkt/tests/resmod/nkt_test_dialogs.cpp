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
  // Hand-built templates for the template-rectangle readers: a DLGTEMPLATE at (4, 8) of 120 x 60,
  // a DLGTEMPLATEEX at (-3, 5) of 200 x 90, and one cut off before its size.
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

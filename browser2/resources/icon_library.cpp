// The installation's icon library, support\ov4resources.dll: the pictures of the panels' buttons
// by id. Large buttons get 32 x 32 icons, the row of small ones 16 x 16 (the image-editor icon is
// large and drawn small by its button).
#include "win32/resources.h"

#include <cstdint>
#include <vector>

namespace {

// A plain square of one colour with a darker frame: enough to tell the buttons apart.
ovw::res::Icon square(UINT id, int size, uint32_t colour) {
  ovw::res::Icon icon{.id = id, .width = size, .height = size};
  icon.pixels.assign(size_t(size) * size_t(size), 0xFF000000u | colour);
  for (int i = 0; i < size; ++i)
    for (size_t at : {size_t(i), size_t(size) * size_t(size - 1) + size_t(i), size_t(i) * size_t(size),
                      size_t(i) * size_t(size) + size_t(size - 1)})
      icon.pixels[at] = 0xFF202020u;
  return icon;
}

// The icon as a compiled icon file stores it: an icon group (a 6-byte header and one 14-byte
// entry naming the image's id) and the image (a 40-byte header of twice the height, the 32-bit
// pixels bottom-up, then the 1-bit mask, all clear). The image's id is the group's + 1000.
void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

void add_stored_icon(ovw::res::Module& m, const ovw::res::Icon& icon) {
  const int w = icon.width, h = icon.height;
  std::vector<uint8_t> image;
  put32(image, 40), put32(image, uint32_t(w)), put32(image, uint32_t(2 * h));
  put16(image, 1), put16(image, 32);
  for (int i = 0; i < 6; ++i) put32(image, 0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) put32(image, icon.pixels[size_t(y) * size_t(w) + size_t(x)]);
  const size_t maskRow = size_t((w + 31) / 32) * 4;
  image.resize(image.size() + maskRow * size_t(h), 0);
  std::vector<uint8_t> group;
  put16(group, 0), put16(group, 1), put16(group, 1);
  group.push_back(uint8_t(w)), group.push_back(uint8_t(h)), group.push_back(0), group.push_back(0);
  put16(group, 1), put16(group, 32), put32(group, uint32_t(image.size())), put16(group, uint16_t(icon.id + 1000));
  m.data.push_back({14, icon.id, std::move(group)});  // RT_GROUP_ICON
  m.data.push_back({3, icon.id + 1000, std::move(image)});  // RT_ICON
}

ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.strings = {{u"FileDescription", u"Orvista icons"}, {u"InternalName", u"ov4resources"}};
  m.icons = {square(127, 32, 0xC03030), square(139, 32, 0x30A030), square(140, 32, 0x30A0A0), square(141, 32, 0xE0C040),
             square(205, 16, 0x6060C0), square(211, 16, 0x8080E0), square(250, 16, 0x909090), square(251, 16, 0x4070D0),
             square(252, 32, 0xD070D0), square(253, 16, 0x70D070)};
  // The object managers' trees and buttons: zones on and off, the kinds of lights and plants.
  for (UINT id : {103u, 105u, 107u, 108u, 109u, 110u, 111u, 112u, 113u, 114u, 115u, 116u, 117u, 118u, 153u, 154u, 156u,
                  165u, 166u, 177u, 180u, 225u, 226u, 234u, 236u, 249u})
    m.icons.push_back(square(id, 16, (0x203040u + id * 0x010507u) & 0xFFFFFFu));
  // The materials-by-layer panel's buttons: assign, edit, filter and remove.
  for (UINT id : {158u, 167u, 170u, 175u}) m.icons.push_back(square(id, 16, (0x405020u + id * 0x030201u) & 0xFFFFFFu));
  // The environments panel's buttons.
  for (UINT id : {152u, 161u, 162u, 202u, 257u, 258u}) m.icons.push_back(square(id, 16, (0x405020u + id * 0x030201u) & 0xFFFFFFu));
  // The batch manager's buttons.
  for (UINT id : {200u, 201u, 203u, 204u, 206u, 207u, 208u, 209u})
    m.icons.push_back(square(id, 16, (0x304050u + id * 0x020305u) & 0xFFFFFFu));
  for (const ovw::res::Icon& icon : m.icons) add_stored_icon(m, icon);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

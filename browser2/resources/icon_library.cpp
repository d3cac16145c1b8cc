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

ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.strings = {{u"FileDescription", u"Orvista icons"}, {u"InternalName", u"ov4resources"}};
  m.icons = {square(127, 32, 0xC03030), square(139, 32, 0x30A030), square(140, 32, 0x30A0A0), square(141, 32, 0xE0C040),
             square(205, 16, 0x6060C0), square(211, 16, 0x8080E0), square(250, 16, 0x909090), square(251, 16, 0x4070D0),
             square(252, 32, 0xD070D0), square(253, 16, 0x70D070)};
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

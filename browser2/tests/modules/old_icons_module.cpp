// An icon library whose stored icons cannot serve the old-Windows path: icon 139's colour image is
// cut short of its pixels, icon 140's first image has 24 bits per pixel. Both icons load the
// ordinary way (green 139, red 140).
#include "win32/resources.h"

#include <cstdint>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

std::vector<uint8_t> group(UINT imageId, int bits) {
  std::vector<uint8_t> g;
  put16(g, 0), put16(g, 1), put16(g, 1);
  g.push_back(16), g.push_back(16), g.push_back(0), g.push_back(0);
  put16(g, 1), put16(g, uint32_t(bits)), put32(g, 40 + 16 * 16 * 4), put16(g, imageId);
  return g;
}

std::vector<uint8_t> image(int bits, size_t pixelBytes) {
  std::vector<uint8_t> b;
  put32(b, 40), put32(b, 16), put32(b, 32), put16(b, 1), put16(b, uint32_t(bits));
  for (int i = 0; i < 6; ++i) put32(b, 0);
  b.resize(b.size() + pixelBytes, 0x80);
  return b;
}

ovw::res::Module resources() {
  ovw::res::Module m;
  ovw::res::Icon green{.id = 139, .width = 16, .height = 16}, red{.id = 140, .width = 16, .height = 16};
  green.pixels.assign(256, 0xFF30A030u);
  red.pixels.assign(256, 0xFFC03030u);
  m.icons = {green, red};
  m.data.push_back({14, 139, group(1139, 32)});
  m.data.push_back({3, 1139, image(32, 16 * 16 * 4 - 1)});  // one byte short
  m.data.push_back({14, 140, group(1140, 24)});
  m.data.push_back({3, 1140, image(24, 16 * 16 * 3)});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

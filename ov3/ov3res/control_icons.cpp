// The icons and the cursor of the core's composite controls: the lock's two states, the legend's
// motion toggle (moving and dollying), and the eyedropper.
#include "resource_parts.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kGrey = 0xFF808080u, kGold = 0xFFC8A000u, kBlue = 0xFF2050C0u;

struct Canvas {
  ovw::res::Icon icon;
  Canvas(int id, int size) : icon{UINT(id), size, size, std::vector<uint32_t>(size_t(size) * size_t(size), 0u)} {}
  void fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (x >= 0 && y >= 0 && x < icon.width && y < icon.height) icon.pixels[size_t(y) * size_t(icon.width) + size_t(x)] = c;
  }
};

ovw::res::Icon padlock(int id, bool closed) {
  Canvas c(id, 16);
  c.fill(3, 8, 12, 15, kGold);       // the body
  c.fill(7, 10, 8, 13, kBlack);      // the keyhole
  c.fill(4, 2, 5, closed ? 7 : 4, kGrey);  // the shackle, open on the left
  c.fill(10, 2, 11, 7, kGrey);
  c.fill(4, 1, 11, 2, kGrey);
  return c.icon;
}

ovw::res::Icon arrows(int id, bool dolly) {
  Canvas c(id, 32);
  if (dolly) {  // forward and back
    c.fill(15, 4, 16, 27, kBlue);
    for (int i = 0; i < 5; ++i) {
      c.fill(15 - i, 4 + i, 16 + i, 4 + i, kBlue);
      c.fill(15 - i, 27 - i, 16 + i, 27 - i, kBlue);
    }
  } else {  // four ways
    c.fill(15, 4, 16, 27, kBlue);
    c.fill(4, 15, 27, 16, kBlue);
    for (int i = 0; i < 4; ++i) {
      c.fill(15 - i, 4 + i, 16 + i, 4 + i, kBlue);
      c.fill(15 - i, 27 - i, 16 + i, 27 - i, kBlue);
      c.fill(4 + i, 15 - i, 4 + i, 16 + i, kBlue);
      c.fill(27 - i, 15 - i, 27 - i, 16 + i, kBlue);
    }
  }
  return c.icon;
}

ovw::res::Icon eyedropper(int id, int size) {
  Canvas c(id, size);
  for (int i = 0; i < size * 3 / 4; ++i) c.fill(i, size - 1 - i, i + 1, size - 1 - i, kBlack);  // the glass
  c.fill(size - 7, 0, size - 1, 6, kGrey);  // the bulb
  return c.icon;
}

}  // namespace

void ov3res_add_control_icons(ovw::res::Module& m) {
  m.icons.push_back(padlock(IDI_OV_UNLOCKED, false));
  m.icons.push_back(padlock(IDI_OV_LOCKED, true));
  m.icons.push_back(arrows(IDI_OV_LEGEND_MOVE, false));
  m.icons.push_back(arrows(IDI_OV_LEGEND_DOLLY, true));
  m.icons.push_back(eyedropper(IDI_OV_EYEDROPPER, 16));
  m.cursors.push_back(eyedropper(IDC_OV_EYEDROPPER_CURSOR, 32));
}

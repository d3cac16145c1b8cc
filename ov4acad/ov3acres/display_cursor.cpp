// The cursor of the display window while a region is dragged or the lighting value under the mouse
// is shown: a thin cross with an open centre and a small frame at its lower right.
#include <windows.h>

#include <cstdint>

void ov3acres_add_display_cursor(ovw::res::Module& m) {
  ovw::res::Icon c{133, 32, 32, std::vector<uint32_t>(32 * 32, 0u)};
  auto put = [&](int x, int y, uint32_t argb) { c.pixels[size_t(y) * 32 + size_t(x)] = argb; };
  constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
  for (int i = 0; i < 32; ++i) {
    if (i >= 13 && i <= 19) continue;  // the open centre
    put(i, 16, kBlack);
    put(16, i, kBlack);
    if (i > 0) put(i, 15, kWhite), put(15, i, kWhite);
  }
  for (int i = 20; i <= 28; ++i) put(i, 20, kBlack), put(i, 28, kBlack), put(20, i, kBlack), put(28, i, kBlack);
  m.cursors.push_back(c);
}

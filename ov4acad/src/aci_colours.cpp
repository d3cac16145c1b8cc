// The 8-bit RGB of the CAD program's colour indices: 1-9 the standard colours, 10-249 twenty-four
// hues 15 degrees apart in five brightnesses, each full and half saturated, 250-255 greys.
#include "ov4acad/materials.h"

#include <array>

namespace {

using Palette = std::array<std::array<BYTE, 3>, 256>;

Palette make_palette() {
  Palette p{};
  const BYTE standard[10][3] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
                                {0, 0, 255},   {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
  for (int i = 0; i < 10; ++i) p[i] = {standard[i][0], standard[i][1], standard[i][2]};
  const int levels[5] = {255, 165, 127, 76, 38};
  for (int i = 10; i < 250; ++i) {
    const int angle = (i - 10) / 10 * 15;
    const int level = levels[(i - 10) % 10 / 2];
    const bool pale = (i - 10) % 2 == 1;
    // Full saturation: the brightest channel at the level, the others by the hue's place in its
    // sixth of the circle; a half saturated colour takes each channel halfway to the level.
    const int rise = level * (angle % 60) / 60, fall = level * (60 - angle % 60) / 60;
    int rgb[3];
    switch (angle / 60) {
      case 0: rgb[0] = level, rgb[1] = rise, rgb[2] = 0; break;
      case 1: rgb[0] = fall, rgb[1] = level, rgb[2] = 0; break;
      case 2: rgb[0] = 0, rgb[1] = level, rgb[2] = rise; break;
      case 3: rgb[0] = 0, rgb[1] = fall, rgb[2] = level; break;
      case 4: rgb[0] = rise, rgb[1] = 0, rgb[2] = level; break;
      default: rgb[0] = level, rgb[1] = 0, rgb[2] = fall; break;
    }
    for (int c = 0; c < 3; ++c) p[i][c] = BYTE(pale ? rgb[c] + (level - rgb[c]) / 2 : rgb[c]);
  }
  const BYTE greys[6] = {51, 92, 133, 173, 214, 255};
  for (int i = 0; i < 6; ++i) p[250 + i] = {greys[i], greys[i], greys[i]};
  return p;
}

}  // namespace

int ac_aci_to_rgb(int index, BYTE* rgb) {
  static const Palette palette = make_palette();
  const auto& c = index >= 0 && index <= 255 ? palette[size_t(index)] : palette[0];
  rgb[0] = c[0], rgb[1] = c[1], rgb[2] = c[2];
  return 1;
}

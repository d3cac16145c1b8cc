// The 8-bit RGB of the CAD program's colour indices. The render host keeps its own palette at six
// bits a channel (levels 0-63), each byte level x 4 + 3: 1-9 the named colours and two greys,
// 10-249 twenty-four hues 15 degrees apart in five levels, each level full and pale, 250-255 six
// greys.
#include "ov4acad/materials.h"

#include <cmath>

namespace {

struct Levels {
  unsigned char v[256][3];
};

Levels make_palette() {
  Levels p{};
  static const unsigned char named[10][3] = {{0, 0, 0},   {63, 0, 0},   {63, 63, 0},  {0, 63, 0},   {0, 63, 63},
                                             {0, 0, 63},  {63, 0, 63},  {63, 63, 63}, {21, 21, 21}, {42, 42, 42}};
  for (int i = 0; i < 10; ++i)
    for (int c = 0; c < 3; ++c) p.v[i][c] = named[i][c];
  // The five levels of a hue and the floor of its pale shade at each.
  static const int level[5] = {63, 52, 40, 31, 25};
  static const int pale[5] = {26, 21, 17, 13, 10};
  for (int hue = 0; hue < 24; ++hue) {
    // The hue at full saturation as red, green and blue fractions.
    const double h = hue / 4.0;  // sixths of the circle
    const double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
    double rgb[3] = {0, 0, 0};
    switch (static_cast<int>(h)) {
      case 0: rgb[0] = 1, rgb[1] = x; break;
      case 1: rgb[0] = x, rgb[1] = 1; break;
      case 2: rgb[1] = 1, rgb[2] = x; break;
      case 3: rgb[1] = x, rgb[2] = 1; break;
      case 4: rgb[0] = x, rgb[2] = 1; break;
      default: rgb[0] = 1, rgb[2] = x; break;
    }
    for (int shade = 0; shade < 10; ++shade) {
      const int top = level[shade / 2], floor = shade % 2 ? pale[shade / 2] : 0;
      for (int c = 0; c < 3; ++c)
        p.v[10 + hue * 10 + shade][c] = static_cast<unsigned char>(std::lround(floor + (top - floor) * rgb[c]));
    }
  }
  static const unsigned char greys[6] = {22, 29, 36, 43, 50, 57};
  for (int i = 0; i < 6; ++i) p.v[250 + i][0] = p.v[250 + i][1] = p.v[250 + i][2] = greys[i];
  return p;
}

}  // namespace

int ac_aci_to_rgb(int index, BYTE* rgb) {
  static const Levels palette = make_palette();
  if (index < 0 || index > 255) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return 0;
  }
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<BYTE>(palette.v[index][c] * 4 + 3);
  return 1;
}

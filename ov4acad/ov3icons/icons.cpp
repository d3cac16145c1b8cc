// The render host's icon library: the navigation buttons' pictures of the control window's legend
// and of the walkabout dialog, drawn here at build time as 32 x 32 pictures. One arrow kind per
// command (forward, back, left, right, up, down; plus and minus for the image's zoom), one colour
// per set (the image view's blue, orbiting's green, walking's orange).
#include <windows.h>

#include <cmath>
#include <cstdint>

using ovw::res::Icon;

namespace {

enum class Glyph { Up, Down, Left, Right, Plus, Minus, LookUp, LookDown };

constexpr int kSize = 32;

// The picture: a disc of the set's colour with a white glyph, edges softened by coverage.
Icon draw(UINT id, Glyph glyph, uint32_t colour) {
  Icon icon;
  icon.id = id;
  icon.width = icon.height = kSize;
  icon.pixels.assign(kSize * kSize, 0);
  const int sub = 4;  // samples per pixel along each axis
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int disc = 0, mark = 0;
      for (int sy = 0; sy < sub; ++sy) {
        for (int sx = 0; sx < sub; ++sx) {
          // Centred coordinates in [-1, 1], y up.
          const double u = ((x + (sx + 0.5) / sub) / kSize) * 2 - 1;
          const double v = 1 - ((y + (sy + 0.5) / sub) / kSize) * 2;
          if (u * u + v * v > 0.94 * 0.94) continue;
          ++disc;
          // The glyph drawn pointing up; the others are turns of it.
          double a = u, b = v;
          switch (glyph) {
            case Glyph::Down: case Glyph::LookDown: b = -v; break;
            case Glyph::Left: a = v, b = -u; break;
            case Glyph::Right: a = v, b = u; break;
            default: break;
          }
          bool in = false;
          switch (glyph) {
            case Glyph::Plus: in = (std::fabs(u) < 0.14 && std::fabs(v) < 0.55) || (std::fabs(v) < 0.14 && std::fabs(u) < 0.55); break;
            case Glyph::Minus: in = std::fabs(v) < 0.14 && std::fabs(u) < 0.55; break;
            case Glyph::LookUp:
            case Glyph::LookDown:
              // A head over a bar: looking up or down rather than moving.
              in = (b > 0.05 && b < 0.6 && std::fabs(a) < (0.6 - b) * 0.9) || (b > -0.55 && b < -0.35 && std::fabs(a) < 0.5);
              break;
            default: in = (b > 0.0 && b < 0.62 && std::fabs(a) < (0.62 - b) * 0.9) || (b > -0.55 && b <= 0.0 && std::fabs(a) < 0.17);
          }
          mark += in;
        }
      }
      if (!disc) continue;
      const int n = sub * sub;
      const uint32_t alpha = uint32_t(255 * disc / n);
      uint32_t rgb = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xff;
        const uint32_t mixed = (c * uint32_t(disc - mark) + 255u * uint32_t(mark)) / uint32_t(disc);
        rgb |= mixed << shift;
      }
      icon.pixels[size_t(y) * kSize + x] = alpha << 24 | rgb;
    }
  }
  return icon;
}

constexpr uint32_t kImage = 0x2f6db5, kOrbit = 0x2e9a4c, kWalk = 0xd9822b;

}  // namespace

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.icons = {
      // The image view: scrolling up, down, left and right; zooming in and out.
      draw(153, Glyph::Up, kImage), draw(141, Glyph::Down, kImage), draw(155, Glyph::Left, kImage),
      draw(156, Glyph::Right, kImage), draw(114, Glyph::Plus, kImage), draw(115, Glyph::Minus, kImage),
      // Orbiting: dolly in and out, orbit left and right, orbit up and down.
      draw(103, Glyph::Up, kOrbit), draw(101, Glyph::Down, kOrbit), draw(105, Glyph::Left, kOrbit),
      draw(104, Glyph::Right, kOrbit), draw(106, Glyph::LookUp, kOrbit), draw(107, Glyph::LookDown, kOrbit),
      // Walking: forward and back, turning left and right, looking up and down.
      draw(108, Glyph::Up, kWalk), draw(109, Glyph::Down, kWalk), draw(112, Glyph::Left, kWalk),
      draw(113, Glyph::Right, kWalk), draw(110, Glyph::LookUp, kWalk), draw(111, Glyph::LookDown, kWalk),
  };
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

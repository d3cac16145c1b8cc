// The plug-in's own resources: the product icon, the tree list's background tiles, box, padlock
// and branch pictures and its cursors, and the buttons' pictures by name.
#include "win32/resources.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace {

constexpr uint32_t kMagenta = 0xFF00FF, kWhite = 0xFFFFFF, kBlack = 0x000000;

// A picture of pixels 0x00RRGGBB, top row first, drawn on by the helpers below.
struct Canvas {
  int width, height;
  std::vector<uint32_t> pixels;
  Canvas(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  void put(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = c;
  }
  void fill(int x0, int y0, int x1, int y1, uint32_t c) {  // inclusive corners
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) put(x, y, c);
  }
  void frame(int x0, int y0, int x1, int y1, uint32_t c) {
    fill(x0, y0, x1, y0, c);
    fill(x0, y1, x1, y1, c);
    fill(x0, y0, x0, y1, c);
    fill(x1, y0, x1, y1, c);
  }
  // Pastes another canvas at (x, y).
  void paste(const Canvas& c, int x, int y) {
    for (int j = 0; j < c.height; ++j)
      for (int i = 0; i < c.width; ++i) put(x + i, y + j, c.pixels[size_t(j) * size_t(c.width) + size_t(i)]);
  }
};

// The dotted tile of the rows' background: one light pixel at every odd x of every odd y.
ovw::res::Bitmap tile(UINT id, uint32_t ground, uint32_t dot) {
  Canvas c(48, 48, ground);
  for (int y = 1; y < 48; y += 2)
    for (int x = 1; x < 48; x += 2) c.put(x, y, dot);
  return {id, c.width, c.height, c.pixels};
}

// A check mark three pixels thick with its lowest point at (x, y).
void check_mark(Canvas& c, int x, int y, uint32_t color) {
  const std::pair<int, int> stroke[] = {{-3, -2}, {-2, -1}, {-1, 0}, {0, 0}, {1, -1}, {2, -2}, {3, -3}, {4, -4}};
  for (auto [dx, dy] : stroke) c.fill(x + dx, y + dy - 2, x + dx, y + dy, color);
}

// Three 16 x 16 boxes: empty, checked, partly checked (a grey mark).
ovw::res::Bitmap check_boxes() {
  Canvas strip(48, 16, kMagenta);
  for (int i = 0; i < 3; ++i) {
    Canvas box(16, 16, kMagenta);
    box.fill(2, 2, 14, 14, kWhite);
    box.frame(2, 2, 14, 14, kBlack);
    if (i == 1) check_mark(box, 7, 10, kBlack);
    if (i == 2) check_mark(box, 7, 10, 0x808080);
    strip.paste(box, i * 16, 0);
  }
  return {2630, strip.width, strip.height, strip.pixels};
}

// An 8 x 16 padlock: 0 open light grey, 1 closed dark, 2 closed grey.
Canvas padlock(int i) {
  const uint32_t bodies[] = {0xC0C0C0, 0x404040, 0x808080};
  Canvas lock(8, 16, kMagenta);
  const uint32_t body = bodies[i];
  const uint32_t edge = i == 0 ? 0x808080 : kBlack;
  // The shackle: an arch over the body, lifted and open on the right when unlocked.
  const int lift = i == 0 ? 2 : 0;
  lock.fill(2, 3 - lift, 5, 3 - lift, edge);
  lock.fill(1, 4 - lift, 1, 7 - lift + (i == 0 ? 2 : 0), edge);
  lock.fill(6, 4 - lift, 6, i == 0 ? 5 - lift : 7, edge);
  lock.fill(0, 8, 7, 14, body);
  lock.frame(0, 8, 7, 14, edge);
  lock.fill(3, 10, 4, 12, i == 0 ? 0x808080 : 0xC0C0C0);  // the keyhole
  return lock;
}

// Three 8 x 16 padlocks: open light grey, closed dark, closed grey.
ovw::res::Bitmap padlocks() {
  Canvas strip(24, 16, kMagenta);
  for (int i = 0; i < 3; ++i) strip.paste(padlock(i), i * 8, 0);
  return {2640, strip.width, strip.height, strip.pixels};
}

// The render settings' size locks, a padlock on the button face: closed (locked) or open.
ovw::res::Bitmap size_lock(UINT id, bool locked) {
  Canvas face(12, 18, 0xC0C0C0);
  Canvas lock = padlock(locked ? 1 : 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (lock.pixels[size_t(y * 8 + x)] == kMagenta) lock.pixels[size_t(y * 8 + x)] = 0xC0C0C0;
  face.paste(lock, 2, 1);
  return {id, face.width, face.height, face.pixels};
}

// Four 16 x 16 branch pictures on white: collapsed, expanded, and the two with a green mark.
ovw::res::Bitmap branches() {
  Canvas strip(64, 16, kWhite);
  for (int i = 0; i < 4; ++i) {
    Canvas b(16, 16, kWhite);
    const bool open = i % 2 == 1;
    const uint32_t node = 0x2050A0, leaf = 0x6090D0, stem = 0x404040;
    b.fill(1, 1, 5, 5, node);  // the item itself
    b.fill(3, 6, 3, open ? 13 : 9, stem);
    b.fill(4, 9, 7, 9, stem);
    b.fill(8, 7, 11, 10, leaf);  // its first child
    if (open) {
      b.fill(4, 13, 7, 13, stem);
      b.fill(8, 11, 11, 14, leaf);  // and the next
    }
    if (i >= 2) check_mark(b, 12, 13, 0x00A000);
    strip.paste(b, i * 16, 0);
  }
  return {2660, strip.width, strip.height, strip.pixels};
}

// A 32 x 32 cursor: the arrow, with a small sign beside it (ARGB pixels).
ovw::res::Icon cursor(UINT id, int sign) {
  std::vector<uint32_t> px(32 * 32, 0);
  auto put = [&](int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < 32 && y < 32) px[size_t(y) * 32 + size_t(x)] = 0xFF000000 | c;
  };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y / 2 + 1 && x < 9; ++x) put(x, y, x == 0 || x == y / 2 + 1 || y == 15 ? kBlack : kWhite);
  auto box = [&](int x0, int y0, int x1, int y1, uint32_t fill) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) put(x, y, x == x0 || x == x1 || y == y0 || y == y1 ? kBlack : fill);
  };
  switch (sign) {
    case 0:  // expand button: a framed plus
      box(12, 14, 20, 22, kWhite);
      for (int d = -2; d <= 2; ++d) put(16 + d, 18, kBlack), put(16, 18 + d, kBlack);
      break;
    case 1:  // check box: a framed check mark
      box(12, 14, 24, 26, kWhite);
      for (int d = 0; d < 3; ++d) put(15 + d, 20 + d, kBlack), put(17 + d, 22 - d, kBlack), put(20 + d, 19 - d, kBlack);
      break;
    case 2:  // lock box: a padlock
      box(13, 19, 21, 26, 0x808080);
      for (int y = 15; y < 19; ++y) put(14, y, kBlack), put(20, y, kBlack);
      for (int x = 15; x < 20; ++x) put(x, 14, kBlack);
      break;
    case 3:  // drop: a page under the arrow
      box(12, 16, 24, 28, kWhite);
      for (int x = 14; x < 23; x += 2) put(x, 20, kBlack), put(x, 24, kBlack);
      break;
    default:  // no drop: a barred circle
      for (int y = 12; y <= 28; ++y)
        for (int x = 12; x <= 28; ++x) {
          const int d = (x - 20) * (x - 20) + (y - 20) * (y - 20);
          if ((d <= 64 && d >= 42) || (std::abs(x - y) <= 1 && d < 64)) put(x, y, 0xC00000);
        }
      break;
  }
  return {id, 32, 32, px};
}

// The walkabout window's cursors, 32 x 32: 0 orbit (a ring with
// an arrow head), 1 walk (two footprints), 2 zoom (a magnifier), 3 pan (a cross of four arrows).
ovw::res::Icon navigation_cursor(UINT id, int kind) {
  std::vector<uint32_t> px(32 * 32, 0);
  auto put = [&](int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < 32 && y < 32) px[size_t(y) * 32 + size_t(x)] = 0xFF000000 | c;
  };
  auto ring = [&](int cx, int cy, int inner, int outer) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d >= inner && d <= outer) put(x, y, kBlack);
      }
  };
  switch (kind) {
    case 0:
      ring(16, 16, 81, 110);
      for (int d = 0; d < 5; ++d) put(26 - d, 12 + d, kBlack), put(26 + d, 12 + d, kBlack);
      break;
    case 1:
      for (int y = 6; y < 14; ++y)
        for (int x = 9; x < 14; ++x) put(x, y, kBlack);
      for (int y = 16; y < 24; ++y)
        for (int x = 18; x < 23; ++x) put(x, y, kBlack);
      break;
    case 2:
      ring(13, 13, 36, 56);
      for (int d = 0; d < 10; ++d) put(19 + d, 19 + d, kBlack), put(20 + d, 19 + d, kBlack);
      break;
    default:
      for (int d = 4; d < 28; ++d) put(16, d, kBlack), put(d, 16, kBlack);
      for (int d = 1; d < 4; ++d) {
        put(16 - d, 4 + d, kBlack), put(16 + d, 4 + d, kBlack), put(16 - d, 27 - d, kBlack), put(16 + d, 27 - d, kBlack);
        put(4 + d, 16 - d, kBlack), put(4 + d, 16 + d, kBlack), put(27 - d, 16 - d, kBlack), put(27 - d, 16 + d, kBlack);
      }
      break;
  }
  return {id, 32, 32, px};
}

// ---- The buttons' pictures, named as captions and panels name them ----------------------------
// 16 x 16 on magenta, the colour of the top-left pixel, which the buttons leave out.

void line(Canvas& c, int x0, int y0, int x1, int y1, uint32_t colour) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  for (int err = dx + dy;;) {
    c.put(x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}
void disc(Canvas& c, int cx, int cy, int r, uint32_t colour) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) c.put(x, y, colour);
}
void ring(Canvas& c, int cx, int cy, int r, uint32_t colour) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d <= r * r && d > (r - 2) * (r - 2)) c.put(x, y, colour);
    }
}
// An arrow pointing up (dir 0), right (1), down (2) or left (3) through the centre.
void arrow(Canvas& c, int dir, uint32_t colour) {
  Canvas up(16, 16, kMagenta);
  up.fill(7, 5, 8, 13, colour);
  for (int i = 0; i < 5; ++i) up.fill(7 - i, 2 + i, 8 + i, 2 + i, colour);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int sx = x, sy = y;  // rotate the upward arrow a quarter turn dir times
      for (int k = 0; k < dir; ++k) {
        const int t = sx;
        sx = sy;
        sy = 15 - t;
      }
      const uint32_t p = up.pixels[size_t(sy) * 16 + size_t(sx)];
      if (p != kMagenta) c.put(x, y, p);
    }
}
void cross(Canvas& c, uint32_t colour) {  // a red X over the lower right
  for (int i = 0; i < 6; ++i) {
    c.fill(9 + i, 9 + i, 10 + i, 9 + i, colour);
    c.fill(14 - i, 9 + i, 15 - i, 9 + i, colour);
  }
}
void plus(Canvas& c, int cx, int cy, int r, uint32_t colour) {
  c.fill(cx - r, cy - 1, cx + r, cy, colour);
  c.fill(cx - 1, cy - r, cx, cy + r, colour);
}
void bulb(Canvas& c) {
  disc(c, 7, 6, 5, 0xF0D020);
  ring(c, 7, 6, 5, 0x806000);
  c.fill(5, 11, 9, 13, 0x808080);
}
void tree(Canvas& c) {
  c.fill(7, 10, 8, 15, 0x804000);
  disc(c, 7, 6, 6, 0x20A020);
}
void sky(Canvas& c) {
  c.fill(1, 1, 14, 9, 0x60A0F0);
  c.fill(1, 10, 14, 14, 0x40A040);
  disc(c, 10, 4, 2, 0xF0E020);
  c.frame(1, 1, 14, 14, kBlack);
}
void padlock(Canvas& c, bool open) {
  c.fill(3, 8, 12, 14, 0xC0A020);
  c.frame(3, 8, 12, 14, kBlack);
  c.fill(5, open ? 1 : 3, 5, 7, kBlack);
  c.fill(10, 3, 10, open ? 4 : 7, kBlack);
  c.fill(6, open ? 1 : 3, 9, open ? 1 : 3, kBlack);
  if (open) c.fill(10, 1, 10, 3, kBlack);
}
void zone(Canvas& c) {
  for (int i = 1; i <= 14; i += 3) {
    c.fill(i, 1, i + 1, 1, 0x4060C0);
    c.fill(i, 14, i + 1, 14, 0x4060C0);
    c.fill(1, i, 1, i + 1, 0x4060C0);
    c.fill(14, i, 14, i + 1, 0x4060C0);
  }
}
void tag(Canvas& c) {
  for (int i = 0; i < 8; ++i) c.fill(2 + i, 6 - i / 2, 13, 9 + i / 2, 0xE08040);
  c.frame(5, 2, 13, 13, 0x804020);
  disc(c, 5, 7, 1, kWhite);
}
void page(Canvas& c) {
  c.fill(3, 1, 12, 14, kWhite);
  c.frame(3, 1, 12, 14, kBlack);
  line(c, 9, 1, 12, 4, kBlack);
  for (int y = 5; y <= 11; y += 2) c.fill(5, y, 10, y, 0x808080);
}

ovw::res::Bitmap button_picture(const char16_t* name) {
  Canvas c(16, 16, kMagenta);
  const std::u16string n = name;
  const uint32_t green = 0x20A020, red = 0xD02020, blue = 0x2050C0;
  if (n == u"ADD") plus(c, 8, 8, 6, green);
  else if (n == u"REMOVE") line(c, 2, 2, 13, 13, red), line(c, 13, 2, 2, 13, red), line(c, 3, 2, 13, 12, red), line(c, 12, 2, 2, 12, red);
  else if (n == u"ASSIGN" || n == u"IDB_LMC_ASSIGN") {
    if (n == u"ASSIGN") c.frame(8, 3, 14, 12, kBlack);
    else bulb(c);
    line(c, 1, 13, 9, 13, blue), line(c, 7, 11, 9, 13, blue), line(c, 7, 15, 9, 13, blue);
  } else if (n == u"IDB_LMC_REMOVE") bulb(c), cross(c, red);
  else if (n == u"LIGHTPROPS") bulb(c), c.fill(12, 2, 14, 2, kBlack), c.fill(12, 5, 14, 5, kBlack);
  else if (n == u"BACKBUTTON") arrow(c, 3, blue);
  else if (n == u"MOVEUP") arrow(c, 0, green);
  else if (n == u"MOVEDOWN") arrow(c, 2, green);
  else if (n == u"UPBUTTON") arrow(c, 0, blue), c.fill(3, 1, 12, 1, blue);
  else if (n == u"DESKTOPBUTTON") c.fill(1, 2, 14, 11, 0x4080C0), c.frame(1, 2, 14, 11, kBlack), c.fill(5, 12, 10, 14, 0x606060);
  else if (n == u"DWGBUTTON") page(c), c.fill(5, 12, 10, 12, red);
  else if (n == u"EDIT_LOCATION") disc(c, 6, 5, 4, red), line(c, 6, 9, 6, 14, kBlack), line(c, 9, 14, 14, 9, 0x806000);
  else if (n == u"ENV_PROPS" || n == u"IDB_EMC_ENVPROPS") sky(c);
  else if (n == u"IDB_EMC_REMOVEENV" || n == u"REMOVEENV") sky(c), cross(c, red);
  else if (n == u"FILTER") {
    for (int i = 0; i < 6; ++i) c.fill(1 + i, 2 + i, 14 - i, 2 + i, 0x808080);
    c.fill(7, 8, 8, 14, 0x808080);
  } else if (n == u"IDB_OV4") ring(c, 8, 8, 7, 0xE07020), disc(c, 8, 8, 2, 0xE07020);
  else if (n == u"LOAD") c.fill(1, 4, 14, 13, 0xE0C050), c.fill(1, 2, 6, 4, 0xE0C050), c.frame(1, 4, 14, 13, 0x806000);
  else if (n == u"LOCK") padlock(c, false);
  else if (n == u"UNLOCK") padlock(c, true);
  else if (n == u"NEWZONE") zone(c), plus(c, 8, 8, 4, green);
  else if (n == u"REMOVEZONE") zone(c), cross(c, red);
  else if (n == u"PAN") {
    plus(c, 8, 8, 6, kBlack);
    for (int i = 0; i < 3; ++i) c.fill(7 - i, 2 + i, 8 + i, 2 + i, kBlack), c.fill(7 - i, 13 - i, 8 + i, 13 - i, kBlack);
  } else if (n == u"PICK") ring(c, 8, 8, 6, kBlack), c.fill(8, 0, 8, 15, red), c.fill(0, 8, 15, 8, red);
  else if (n == u"PLANTPROPS") tree(c);
  else if (n == u"PLAYSOUND") {
    c.fill(2, 6, 5, 10, kBlack);
    for (int i = 0; i < 4; ++i) c.fill(6 + i, 5 - i, 6 + i, 11 + i, kBlack);
    ring(c, 10, 8, 5, blue);
  } else if (n == u"PRINT") c.fill(4, 1, 11, 6, kWhite), c.frame(4, 1, 11, 6, kBlack), c.fill(1, 6, 14, 12, 0x808080), c.frame(1, 6, 14, 12, kBlack), c.fill(4, 11, 11, 14, kWhite);
  else if (n == u"PUSHPIN") disc(c, 9, 5, 4, red), line(c, 7, 8, 2, 13, kBlack);
  else if (n == u"RAYTRACESTOP") disc(c, 8, 8, 7, red), c.fill(4, 7, 11, 8, kWhite);
  else if (n == u"SAVE") c.fill(1, 1, 14, 14, blue), c.fill(4, 1, 11, 6, kWhite), c.fill(4, 9, 11, 14, 0xC0C0C0);
  else if (n == u"TAG") tag(c);
  else if (n == u"UNTAG") tag(c), cross(c, red);
  else if (n == u"ZOOM") ring(c, 6, 6, 5, kBlack), disc(c, 6, 6, 3, 0xC0E0FF), line(c, 10, 10, 14, 14, kBlack), line(c, 10, 11, 13, 14, kBlack);
  ovw::res::Bitmap b{0, c.width, c.height, c.pixels};
  b.name = name;
  return b;
}

// The header's two sizing cursors (32 x 32, ARGB): a divider between two arrows, one line for a
// column that has a width, two lines with a gap for a column of width 0.
ovw::res::Icon divider_cursor(UINT id, bool hidden) {
  std::vector<uint32_t> px(32 * 32, 0);
  auto put = [&](int x, int y, uint32_t c) { px[size_t(y) * 32 + size_t(x)] = 0xFF000000 | c; };
  for (int y = 8; y < 24; ++y) {
    if (hidden) put(14, y, kBlack), put(17, y, kBlack);
    else put(15, y, kBlack), put(16, y, kBlack);
  }
  for (int x = 6; x < 26; ++x)
    if (x < 13 || x > 18) put(x, 16, kBlack);
  for (int d = 1; d <= 3; ++d) {  // the arrow heads
    put(6 + d, 16 - d, kBlack), put(6 + d, 16 + d, kBlack);
    put(25 - d, 16 - d, kBlack), put(25 - d, 16 + d, kBlack);
  }
  return {id, 32, 32, px};
}

// Five 8 x 16 sort marks: none (a grey dot), first sort column up and down (black), later sort
// columns up and down (grey).
ovw::res::Bitmap sort_arrows() {
  Canvas strip(40, 16, kMagenta);
  strip.fill(3, 7, 4, 8, 0x808080);
  for (int i = 1; i < 5; ++i) {
    const uint32_t ink = i <= 2 ? kBlack : 0x808080;
    const bool up = i % 2 == 1;
    for (int row = 0; row < 4; ++row) {
      const int y = up ? 6 + row : 9 - row;
      strip.fill(i * 8 + 3 - row, y, i * 8 + 4 + row, y, ink);
    }
  }
  return {2690, strip.width, strip.height, strip.pixels};
}

// Four 16 x 16 column pictures: a page, a light bulb, a tree, a box.
ovw::res::Bitmap column_images() {
  Canvas strip(64, 16, kMagenta);
  strip.fill(3, 1, 12, 14, kWhite);
  strip.frame(3, 1, 12, 14, kBlack);
  strip.fill(16 + 5, 2, 16 + 10, 9, 0xFFFF00);
  strip.frame(16 + 5, 2, 16 + 10, 9, kBlack);
  strip.fill(16 + 6, 10, 16 + 9, 13, 0x808080);
  strip.fill(32 + 3, 2, 32 + 12, 10, 0x00A000);
  strip.fill(32 + 7, 11, 32 + 8, 14, 0x804000);
  strip.fill(48 + 2, 4, 48 + 13, 13, 0xC08040);
  strip.frame(48 + 2, 4, 48 + 13, 13, kBlack);
  return {2613, strip.width, strip.height, strip.pixels};
}

// The content list's pictures (16 x 16, opaque where drawn): the item kinds, the actions and the
// issues, each a framed shape in its own colour.
ovw::res::Icon content_icon(UINT id, uint32_t colour, bool round) {
  Canvas c(16, 16, kMagenta);
  if (round) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 42) c.put(x, y, colour);
  } else {
    c.fill(2, 2, 13, 13, colour);
    c.frame(2, 2, 13, 13, kBlack);
  }
  ovw::res::Icon icon{.id = id, .width = 16, .height = 16};
  for (uint32_t p : c.pixels) icon.pixels.push_back(p == kMagenta ? 0u : (0xFF000000u | p));
  return icon;
}

ovw::res::Module resources() {
  ovw::res::Module m;
  const struct {
    UINT id;
    uint32_t colour;
    bool round;
  } contentIcons[] = {{2400, 0xC08040, false}, {2425, 0x00A000, false}, {2390, 0x808080, false}, {2410, 0x4080C0, false},
                      {2440, 0xC0C0C0, true},  {2450, 0x00C000, true},  {2460, 0x0080FF, true},  {2470, 0xFFC000, false},
                      {2480, 0xFF8000, false}, {2490, 0xFF4040, false}, {2500, 0xC00000, false}};
  for (const auto& i : contentIcons) m.icons.push_back(content_icon(i.id, i.colour, i.round));
  m.icons.push_back({.id = 2510, .width = 32, .height = 32});
  // The environments tree: root, environment, then the eight parts (sun, colour, image, clouds,
  // haze, ground plane, reflected environment, HDR background).
  const struct {
    UINT id;
    uint32_t colour;
  } environmentIcons[] = {{2560, 0x808080}, {2640, 0x4080FF}, {2570, 0xFFD000}, {2580, 0x60A0E0}, {2590, 0x40C040},
                          {2600, 0xE0E0E0}, {2610, 0xB0B0C0}, {2620, 0x806040}, {2660, 0x40C0C0}, {2630, 0xC040C0}};
  for (const auto& i : environmentIcons) m.icons.push_back(content_icon(i.id, i.colour, false));
  m.bitmaps.push_back(tile(2610, kWhite, 0xC0C0C0));
  m.bitmaps.push_back(tile(2620, 0x808080, 0xC0C0C0));
  m.bitmaps.push_back(check_boxes());
  m.bitmaps.push_back(padlocks());
  m.bitmaps.push_back(size_lock(2611, true));
  m.bitmaps.push_back(size_lock(2612, false));
  m.bitmaps.push_back(branches());
  for (const char16_t* name :
       {u"ADD", u"ASSIGN", u"BACKBUTTON", u"DESKTOPBUTTON", u"DWGBUTTON", u"EDIT_LOCATION", u"ENV_PROPS", u"FILTER",
        u"IDB_OV4", u"IDB_EMC_ENVPROPS", u"IDB_EMC_REMOVEENV", u"IDB_LMC_ASSIGN", u"IDB_LMC_REMOVE", u"LIGHTPROPS",
        u"LOAD", u"LOCK", u"MOVEDOWN", u"MOVEUP", u"NEWZONE", u"PAN", u"PICK", u"PLANTPROPS", u"PLAYSOUND", u"PRINT",
        u"PUSHPIN", u"RAYTRACESTOP", u"REMOVE", u"REMOVEENV", u"REMOVEZONE", u"SAVE", u"TAG", u"UNLOCK", u"UNTAG",
        u"UPBUTTON", u"ZOOM"})
    m.bitmaps.push_back(button_picture(name));
  int sign = 0;
  for (UINT id : {8005u, 8006u, 8007u, 8015u, 8016u}) m.cursors.push_back(cursor(id, sign++));
  int kind = 0;
  for (UINT id : {12074u, 12075u, 2791u, 2801u}) m.cursors.push_back(navigation_cursor(id, kind++));
  m.cursors.push_back(divider_cursor(8002, false));
  m.cursors.push_back(divider_cursor(8011, true));
  m.bitmaps.push_back(sort_arrows());
  m.bitmaps.push_back(column_images());
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

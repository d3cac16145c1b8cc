// The plug-in's own resources: the product icon, and the tree list's background tiles, box, padlock
// and branch pictures and its cursors.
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

// Three 8 x 16 padlocks: open light grey, closed dark, closed grey.
ovw::res::Bitmap padlocks() {
  Canvas strip(24, 16, kMagenta);
  const uint32_t bodies[] = {0xC0C0C0, 0x404040, 0x808080};
  for (int i = 0; i < 3; ++i) {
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
    strip.paste(lock, i * 8, 0);
  }
  return {2640, strip.width, strip.height, strip.pixels};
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

ovw::res::Module resources() {
  ovw::res::Module m;
  m.icons.push_back({.id = 2510, .width = 32, .height = 32});
  m.bitmaps.push_back(tile(2610, kWhite, 0xC0C0C0));
  m.bitmaps.push_back(tile(2620, 0x808080, 0xC0C0C0));
  m.bitmaps.push_back(check_boxes());
  m.bitmaps.push_back(padlocks());
  m.bitmaps.push_back(branches());
  int sign = 0;
  for (UINT id : {8005u, 8006u, 8007u, 8015u, 8016u}) m.cursors.push_back(cursor(id, sign++));
  m.cursors.push_back(divider_cursor(8002, false));
  m.cursors.push_back(divider_cursor(8011, true));
  m.bitmaps.push_back(sort_arrows());
  m.bitmaps.push_back(column_images());
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

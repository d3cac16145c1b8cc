// Build tool: writes the toolbar button pictures into a folder, 24-bit bitmap files, each button a
// plain picture of its own colour with a dark frame: "ov4_<name>16.bmp" of 16 x 16 for the hosts
// from release 16 on, "ov4_<name>.bmp" of 16 x 15 for the older ones.
//   toolbar_bitmaps <folder>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Button {
  const char* name;
  uint8_t r, g, b;
};
const Button kButtons[] = {
    {"render", 230, 160, 40}, {"stop", 200, 40, 40},  {"settings", 90, 110, 140},
    {"light", 250, 230, 90},  {"plant", 60, 160, 60}, {"camera", 70, 70, 90},
};

void put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xFF)).put(char(v >> 8)); }
void put32(std::ofstream& f, uint32_t v) { put16(f, uint16_t(v & 0xFFFF)), put16(f, uint16_t(v >> 16)); }

bool write_bitmap(const std::string& path, int width, int height, const Button& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t pixels = uint32_t(stride * height);
  f.put('B').put('M');
  put32(f, 54 + pixels);
  put32(f, 0);
  put32(f, 54);
  put32(f, 40);
  put32(f, uint32_t(width));
  put32(f, uint32_t(height));
  put16(f, 1);
  put16(f, 24);
  put32(f, 0);
  put32(f, pixels);
  put32(f, 2835);
  put32(f, 2835);
  put32(f, 0);
  put32(f, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      f.put(char(frame ? 32 : b.b)).put(char(frame ? 32 : b.g)).put(char(frame ? 32 : b.r));
    }
    for (int i = width * 3; i < stride; ++i) f.put(0);
  }
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: toolbar_bitmaps <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const Button& b : kButtons) {
    if (!write_bitmap(folder + "/ov4_" + b.name + "16.bmp", 16, 16, b) ||
        !write_bitmap(folder + "/ov4_" + b.name + ".bmp", 16, 15, b)) {
      std::fprintf(stderr, "toolbar_bitmaps: cannot write into %s\n", folder.c_str());
      return 1;
    }
  }
  return 0;
}

// EPix files as libtiff's tools and ImageMagick read them, and the parts of the layout they do not
// look at (the private blocks and the material chain) walked in the file's bytes.
#include <browser2/epixfile.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "ov_test_files.h"
#include "ov_test_programs.h"

namespace {

struct Epx {
  std::string hostPath, winPath;
};
Epx epx_file(const std::string& name) {
  std::filesystem::create_directories(ov_test::host(""));
  return {ov_test::host(name), "C:\\" + name};
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}
uint16_t le16(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }
double le_double(const std::vector<unsigned char>& b, size_t at) {
  const uint64_t bits = uint64_t(le32(b, at)) | uint64_t(le32(b, at + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// One directory's entries by tag: type, count and value field.
struct Entry {
  uint16_t type;
  uint32_t count, value;
};
struct Directory {
  uint32_t at;
  std::map<uint16_t, Entry> entries;
  std::vector<uint16_t> order;
};
std::vector<Directory> directories(const std::vector<unsigned char>& b) {
  std::vector<Directory> out;
  for (uint32_t at = le32(b, 4); at != 0 && out.size() < 8; at = le32(b, at + 2 + 12 * le16(b, at))) {
    Directory d{at, {}, {}};
    for (uint16_t i = 0; i < le16(b, at); ++i) {
      const size_t e = at + 2 + 12 * i;
      d.entries[le16(b, e)] = {le16(b, e + 2), le32(b, e + 4), le32(b, e + 8)};
      d.order.push_back(le16(b, e));
    }
    out.push_back(d);
  }
  return out;
}

// The pixels as ImageMagick reads the image of one directory, "r,g,b" top row first.
std::vector<std::string> pixels(const std::string& path, int directory) {
  const std::string text = ov_test_exec({"convert", "tiff:" + path + "[" + std::to_string(directory) + "]",
                                         "-depth", "8", "-compress", "none", "ppm:-"});
  std::vector<std::string> out;
  // P3 text: header "P3 w h 255", then the samples.
  std::istringstream in(text);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  for (int i = 0; i < w * h; ++i) {
    int r, g, b;
    in >> r >> g >> b;
    out.push_back(std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
  }
  return out;
}

// Writes a width x height image whose pixel (x, row put r) has colour (10r + x, 100 + x, 200 + r),
// depth 1000r + x and material id r + 1, then the materials given.
void write_image(const Epx& f, int width, int height, const std::vector<std::pair<uint16_t, std::string>>& materials,
                 const EPixViewInfo& view = {}) {
  EPixFile file(f.winPath.c_str(), width, height, "Orvista", view);
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; ++x) {
      file.rgbBuffer[3 * x] = uint8_t(10 * r + x);
      file.rgbBuffer[3 * x + 1] = uint8_t(100 + x);
      file.rgbBuffer[3 * x + 2] = uint8_t(200 + r);
      file.zBuffer[x] = uint32_t(1000 * r + x);
      file.matBuffer[x] = uint16_t(r + 1);
    }
    file.putScan();
  }
  for (const auto& m : materials) file.putMaterial(m.first, uint8_t(m.first), 2, 3, m.second.c_str());
  file.close();
}

}  // namespace

TEST(EPixFile, FiveByThreeReadsAsThreeTiffImages) {
  ASSERT_EQ(ov_test_exec({"which", "tiffinfo", "tiffdump", "convert"}).empty(), false);
  const Epx f = epx_file("five.epx");
  EPixViewInfo view;
  view.projection = 0;
  view.eye[0] = 12.5;
  view.corner2[2] = -7;
  view.nearDistance = 0.25;
  view.units = 8;
  // "Wood\Oak" has an even length, "Stone\Slate" an odd one.
  write_image(f, 5, 3, {{1, "Wood\\Oak"}, {2, "Stone\\Slate"}, {3, "Glass"}}, view);

  int status = -1;
  const std::string info = ov_test_exec({"tiffinfo", f.hostPath}, &status);
  EXPECT_EQ(status, 0) << info;
  size_t dirs = 0;
  for (size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1)) ++dirs;
  EXPECT_EQ(dirs, 3u) << info;
  for (const char* line : {"Image Width: 5 Image Length: 3", "Bits/Sample: 8", "Samples/Pixel: 3",
                           "Photometric Interpretation: RGB color", "Bits/Sample: 32", "Bits/Sample: 16",
                           "Software: Orvista"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;

  // Strips of row r at 8 + 48r plus 30 (colour), 0 (depth) and 20 (material); the Software count
  // leaves its zero out.
  const std::string dump = ov_test_exec({"tiffdump", f.hostPath});
  EXPECT_NE(dump.find("StripOffsets (273) LONG (4) 3<38 86 134>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("StripOffsets (273) LONG (4) 3<8 56 104>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("StripOffsets (273) LONG (4) 3<28 76 124>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("StripByteCounts (279) SHORT (3) 3<15 15 15>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("StripByteCounts (279) SHORT (3) 3<20 20 20>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("StripByteCounts (279) SHORT (3) 3<10 10 10>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Software (305) ASCII (2) 7<Orvista>"), std::string::npos) << dump;

  // The first row put is the top row.
  const std::vector<std::string> px = pixels(f.hostPath, 0);
  ASSERT_EQ(px.size(), 15u);
  EXPECT_EQ(px[0], "0,100,200");
  EXPECT_EQ(px[4], "4,104,200");
  EXPECT_EQ(px[14], "24,104,202");

  const std::vector<unsigned char> b = ov_test::load(f.hostPath);
  const std::vector<Directory> d = directories(b);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].order, (std::vector<uint16_t>{256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296, 305, 34953}));
  EXPECT_EQ(d[1].order, (std::vector<uint16_t>{256, 257, 258, 259, 273, 277, 278, 279, 34953}));
  EXPECT_EQ(d[2].order, d[1].order);
  // Each private block opens with its kind and the pair 1, 0.
  for (uint32_t kind = 0; kind < 3; ++kind) {
    const uint32_t block = d[kind].entries.at(34953).value;
    EXPECT_EQ(le32(b, block), kind);
    EXPECT_EQ(le16(b, block + 4), 1);
    EXPECT_EQ(le16(b, block + 6), 0);
  }
  // The depth block: 212 bytes up to the tables that precede the directory... and the view in it.
  const uint32_t zBlock = d[1].entries.at(34953).value;
  EXPECT_EQ(d[1].at - zBlock, 212u);
  EXPECT_EQ(le32(b, zBlock + 12), 0u);                 // projection flag
  EXPECT_EQ(le_double(b, zBlock + 16), 12.5);          // eye x
  EXPECT_EQ(le_double(b, zBlock + 16 + 12 * 8), 0.0);  // vector 5 x
  EXPECT_EQ(le_double(b, zBlock + 16 + 14 * 8), 1.0);  // vector 5 z
  EXPECT_EQ(le_double(b, zBlock + 16 + 20 * 8), -7.0);
  EXPECT_EQ(le_double(b, zBlock + 16 + 21 * 8), 0.25);
  EXPECT_EQ(le32(b, zBlock + 208), 8u);
  // A depth and a material id of row 2, pixel 4, where their strips say.
  EXPECT_EQ(le32(b, 104 + 16), 2004u);
  EXPECT_EQ(le16(b, 124 + 8), 3);

  // The material chain, from the last record back to 0, each at an even offset.
  const uint32_t matBlock = d[2].entries.at(34953).value;
  EXPECT_EQ(le32(b, matBlock + 8), 3u);
  std::vector<std::string> names;
  for (uint32_t at = le32(b, matBlock + 12); at != 0 && names.size() < 5; at = le32(b, at)) {
    EXPECT_EQ(at % 2, 0u) << at;
    EXPECT_EQ(b.at(at + 6), le16(b, at + 4));  // red was given as the id
    names.emplace_back(reinterpret_cast<const char*>(&b.at(at + 9)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Glass", "Stone\\Slate", "Wood\\Oak"}));
  EXPECT_EQ(le32(b, 8 + 3 * 48), 0u);  // the first record links to nothing
  // Wood\Oak ends even without padding, so the next record follows at once.
  EXPECT_EQ(names.size(), 3u);
  const uint32_t second = 8 + 3 * 48 + 9 + 9;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b.at(second + 9))), "Stone\\Slate");
}

// Rows of one width and the tables of one and two rows, which TIFF readers expect in the entry.
TEST(EPixFile, RowPaddingAndShortImages) {
  struct Case {
    int width, height;
    uint32_t stride;
  } cases[] = {{1, 1, 12}, {4, 2, 36}, {3, 5, 28}};
  for (const Case& c : cases) {
    const Epx f = epx_file("row" + std::to_string(c.width) + ".epx");
    write_image(f, c.width, c.height, {});
    const std::vector<unsigned char> b = ov_test::load(f.hostPath);
    const std::vector<Directory> d = directories(b);
    ASSERT_EQ(d.size(), 3u) << c.width;
    // The material table starts after the rows; without a record the block says 0 and 0.
    const uint32_t matBlock = d[2].entries.at(34953).value;
    EXPECT_EQ(le32(b, matBlock + 8), 0u);
    EXPECT_EQ(le32(b, matBlock + 12), 0u);
    for (int r = 0; r < c.height; ++r) {
      const size_t row = 8 + r * c.stride;
      for (size_t pad = row + c.width * 9; pad < row + c.stride; ++pad) EXPECT_EQ(b.at(pad), 0) << c.width;
    }
    const std::vector<std::string> px = pixels(f.hostPath, 0);
    ASSERT_EQ(px.size(), size_t(c.width * c.height)) << c.width;
    const int last = c.height - 1;
    EXPECT_EQ(px.back(), std::to_string(10 * last + c.width - 1) + "," + std::to_string(100 + c.width - 1) + "," +
                             std::to_string(200 + last));
    int status = -1;
    ov_test_exec({"tiffinfo", "-D", f.hostPath}, &status);
    EXPECT_EQ(status, 0) << c.width;
  }
}

TEST(EPixFile, ClosingTwiceWritesOnce) {
  const Epx f = epx_file("twice.epx");
  {
    EPixFile file(f.winPath.c_str(), 2, 3, "Orvista", EPixViewInfo{});
    for (int r = 0; r < 3; ++r) file.putScan();
    file.putMaterial(1, 1, 2, 3, "A");
    file.close();
    const auto size = std::filesystem::file_size(f.hostPath);
    file.close();
    EXPECT_EQ(std::filesystem::file_size(f.hostPath), size);
    EXPECT_THROW(file.putScan(), EPixFile::Error);  // nothing reaches a closed file
  }
  EXPECT_EQ(directories(ov_test::load(f.hostPath)).size(), 3u);
}

TEST(EPixFile, RefusedSizesAndFailedOpens) {
  const Epx f = epx_file("big.epx");
  for (auto size : {std::pair{16384, 1}, std::pair{1, 65536}, std::pair{0, 10}}) {
    try {
      EPixFile file(f.winPath.c_str(), size.first, size.second, "Orvista", EPixViewInfo{});
      ADD_FAILURE() << size.first << " x " << size.second << " was taken";
    } catch (const EPixFile::Error& e) {
      EXPECT_EQ(e.number(), EINVAL);
      EXPECT_STREQ(e.what(), std::strerror(EINVAL));
    }
    EXPECT_FALSE(std::filesystem::exists(f.hostPath));
  }
  EXPECT_NO_THROW(EPixFile(f.winPath.c_str(), 16383, 1, "", EPixViewInfo{}));
  try {
    EPixFile file("C:\\no such folder\\x.epx", 5, 3, "Orvista", EPixViewInfo{});
    ADD_FAILURE() << "opened";
  } catch (const EPixFile::Error& e) {
    EXPECT_EQ(e.number(), ENOENT);
    EXPECT_STREQ(e.what(), std::strerror(ENOENT));
  }
}

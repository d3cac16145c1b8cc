// Texture pictures: loading once per list, the extension rules, the temporary list, and the
// box-filtered mipmap levels.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "ov3/bitmap.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/material.h"
#include "ov3/search_paths.h"
#include "ov3/sys.h"
#include "ov_test_files.h"
#include "bmp_bytes.h"

namespace {

using ov_test::host;

// A 24-bit BMP (rows bottom up, padded to four bytes) whose pixel (x, y) is colour(x, y).
template <class Fn>
void write_bmp(const std::string& name, int width, int height, Fn colour) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<unsigned char> f = ov_test_bmp24(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto rgb = colour(x, y);
      unsigned char* p = &f[54 + size_t(y) * stride + x * 3];
      p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
    }
  std::filesystem::create_directories(std::filesystem::path(host(name)).parent_path());
  std::ofstream(host(name), std::ios::binary).write((const char*)f.data(), f.size());
}

_OV3_BITMAP* load(const WCHAR* path, _OV3_BITMAP** list) {
  _OV3_IMAGE_FILE request = {};
  u16cpy(request.path, path);
  return ov_read_bitmap(&request, list);
}

TEST(BitmapLoading, FivebyThreeGetsFourBoxFilteredLevels) {
  write_bmp("t/five.bmp", 5, 3, [](int x, int y) { return std::array<int, 3>{x * 50, y * 100, 7}; });
  _OV3_BITMAP* list = nullptr;
  _OV3_BITMAP* b = load(u"C:\\t\\five.bmp", &list);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->level_count, 4);
  // Level 1 is 2 x 1: each pixel the rounded mean of a 2 x 2 block of level 0.
  const BYTE* l1 = b->levels[1];
  EXPECT_EQ(l1 - b->levels[0], 5 * 3 * 3);
  EXPECT_EQ(l1[0], BYTE(int((0 + 50 + 0 + 50) / 4.0 + 0.5)));     // red of columns 0, 1
  EXPECT_EQ(l1[1], BYTE(int((0 + 0 + 100 + 100) / 4.0 + 0.5)));   // green of rows 0, 1
  EXPECT_EQ(l1[3], BYTE(int((100 + 150 + 100 + 150) / 4.0 + 0.5)));
  // Level 2 is 1 x 1 from a 2 x 1 level: the single row counts twice. Level 3 repeats it.
  const BYTE* l2 = b->levels[2];
  EXPECT_EQ(l2 - l1, 2 * 1 * 3);
  EXPECT_EQ(l2[0], BYTE(int((l1[0] * 2 + l1[3] * 2) / 4.0 + 0.5)));
  EXPECT_EQ(b->levels[3][0], l2[0]);
  EXPECT_FLOAT_EQ(b->average_color[0], b->levels[3][0] / 255.0f);
  EXPECT_FLOAT_EQ(b->average_color[2], 7 / 255.0f);
  ov_free_bitmap_list(list);
}

TEST(BitmapLoading, LongThinPictureBuildsItsLevelsInsideItsBuffer) {
  write_bmp("t/long.bmp", 1024, 1, [](int x, int) { return std::array<int, 3>{x & 255, 3, 9}; });
  _OV3_BITMAP* b = load(u"C:\\t\\long.bmp", nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->level_count, 11);
  EXPECT_LE(b->levels[10] + 3 - b->pixels, b->allocated_size);
  EXPECT_EQ(b->levels[10][1], 3);
  double out[8];
  const double uv[2] = {0.999, 0.5};
  EXPECT_EQ(ov_sample_bitmap(b, uv, out), 3);
  EXPECT_DOUBLE_EQ(out[0], 1022 % 256 / 255.0);  // column truncate(1024 x 0.999)
  BYTE bytes[4];
  const int inside[2] = {5, 0}, outside[2] = {5, 1};
  EXPECT_EQ(ov_sample_image_map(b, inside, bytes), 3);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(ov_sample_image_map(b, outside, bytes), -1);
  EXPECT_EQ(bytes[0], 0);
  ov_free_bitmap(b);
}

TEST(BitmapLoading, OneLoadPerListAndTheExtensionRules) {
  write_bmp("maps/wood.bmp", 4, 4, [](int, int) { return std::array<int, 3>{200, 100, 50}; });
  write_bmp("maps/stone.bmp", 2, 2, [](int, int) { return std::array<int, 3>{1, 2, 3}; });
  ASSERT_EQ(std::system(("convert " + host("maps/stone.bmp") + " " + host("maps/stone.jpg")).c_str()), 0);
  ov_init_search_paths(u"C:\\maps\\", 0);  // the support folder is searched for bare names

  _OV3_BITMAP* list = nullptr;
  _OV3_IMAGE_FILE request = {};
  u16cpy(request.path, u"wood.bmp");
  _OV3_BITMAP* first = ov_read_bitmap(&request, &list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::u16string(request.path), u"C:\\maps\\wood.bmp");
  EXPECT_EQ(std::u16string(first->name), u"C:\\maps\\wood.bmp");
  EXPECT_EQ(load(u"wood.bmp", &list), first);
  EXPECT_EQ(list, first);
  EXPECT_EQ(list->next, nullptr);

  // "jpeg" and unknown extensions are looked for as ".jpg".
  _OV3_BITMAP* jpeg = load(u"stone.jpeg", &list);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(std::u16string(jpeg->name), u"C:\\maps\\stone.jpg");
  EXPECT_EQ(load(u"stone.xyz", &list), jpeg);
  EXPECT_EQ(load(u"missing.bmp", &list), nullptr);
  EXPECT_EQ(load(u"", &list), nullptr);

  // The temporary list keeps its own copy while it is in use; replacing swaps the picture in place.
  ov_use_temp_bitmap_list(1);
  _OV3_BITMAP* temp = load(u"wood.bmp", &list);
  ASSERT_NE(temp, nullptr);
  EXPECT_NE(temp, first);
  EXPECT_EQ(load(u"wood.bmp", &list), temp);
  ov_replace_temp_bitmap(1);
  EXPECT_EQ(load(u"wood.bmp", &list), temp);
  ov_replace_temp_bitmap(0);
  ov_use_temp_bitmap_list(0);
  ov_free_temp_bitmaps();
  ov_free_bitmap_list(list);
  ov_term_search_paths();
}

}  // namespace

// The small classes: DIB rows and palette, the file list's order, the string table's bounds and the
// write buffer's growth answers.
#include "ov3objects/utility.h"

#include <gtest/gtest.h>
#include <win32/paths.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(DibSection, RowsArePaddedAndThePaletteIsTheCube) {
  // Line lengths are the pixel bytes rounded up to a multiple of four: 101 pixels at 24 bits take
  // 303 bytes, so 304, and at 8 bits 101 becomes 104. Depth 15 matches 24 because any depth but 8
  // ends up as 24.
  const struct {
    int width, height, depth, line;
  } cases[] = {{100, 10, 24, 300}, {101, 10, 24, 304}, {101, 10, 8, 104}, {101, 10, 15, 304}};
  for (const auto& c : cases) {
    COv3DibSection dib(c.width, c.height, c.depth);
    EXPECT_EQ(c.line, dib.Linelen()) << c.width << " " << c.depth;
    ASSERT_NE(nullptr, dib.hDibSection());
    EXPECT_NE(nullptr, dib.Bits());
    EXPECT_EQ(c.width, dib.Width());
    EXPECT_EQ(c.depth == 8 ? 8 : 24, dib.DibInfo()->header.biBitCount);
  }
  COv3DibSection dib(4, 4, 8);
  const RGBQUAD* palette = dib.DibInfo()->colors;
  // Six levels per channel, 51 apart, give 6 * 6 * 6 = 216 colours. Red varies fastest, then green
  // in steps of six entries, so entry 18 has green 3 * 51 = 153.
  EXPECT_EQ(216u, dib.DibInfo()->header.biClrUsed);
  EXPECT_EQ(255, palette[215].rgbRed);
  EXPECT_EQ(255, palette[215].rgbGreen);
  EXPECT_EQ(255, palette[215].rgbBlue);
  EXPECT_EQ(51, palette[1].rgbRed);
  EXPECT_EQ(0, palette[1].rgbGreen);
  EXPECT_EQ(0, palette[1].rgbBlue);
  EXPECT_EQ(153, palette[6 * 3].rgbGreen);
}

TEST(FileList, ReadsBackNewestFirst) {
  COv3FileList list;
  EXPECT_EQ(nullptr, list.NextItem());
  // A null item is refused with 0 and must leave no entry, or the walk below would not read CBA.
  EXPECT_EQ(0, list.AddItem(nullptr));
  for (const char16_t* p : {u"A", u"B", u"C"}) list.AddItem(p);
  std::u16string order;
  for (const WCHAR* p = list.FirstItem(); p; p = list.NextItem()) order += p;
  EXPECT_EQ(u"CBA", order);
  EXPECT_EQ(nullptr, list.NextItem());
  list.RemoveAllItems();
  EXPECT_EQ(nullptr, list.FirstItem());
}

TEST(WriteBuffer, GrowsOnlyWhenShortOfRoom) {
  COv3WriteBuffer buffer;
  ASSERT_EQ(1, buffer.Allocate(100));
  buffer.SetOffset(50);
  // Grow counts from the offset: 50 + 10 fits in 100, so it answers -1 and keeps the size; 95 + 10
  // does not, so the buffer becomes exactly 105. Only 0 means failure.
  EXPECT_EQ(-1, buffer.Grow(10));
  EXPECT_EQ(100, buffer.BufferSize());
  buffer.SetOffset(95);
  // A marker just below the offset shows that growing keeps the bytes already written.
  static_cast<char*>(buffer.Buffer())[94] = 'k';
  EXPECT_EQ(1, buffer.Grow(10));
  EXPECT_EQ(105, buffer.BufferSize());
  EXPECT_EQ('k', static_cast<char*>(buffer.Buffer())[94]);
  EXPECT_TRUE(ov3_grow_failed(0));
  EXPECT_FALSE(ov3_grow_failed(-1));
}

TEST(StringTable, EntriesWithinItsSlots) {
  const std::string host = ::testing::TempDir() + "/table.uni";
  {
    // The string file: UTF-16 with its mark, one entry a line as the core's reader takes it.
    std::ofstream out(host, std::ios::binary);
    const std::u16string text = u"\xFEFF[00001] first\r\n[00003] third\r\n";
    out.write(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  }
  COv3StringTable table;
  EXPECT_EQ(nullptr, table.String(1));
  ASSERT_EQ(1, table.Init(ovw_windows_path(host).c_str(), 10));
  // Ten slots run from 0 to 9, so 10 gives null, while the unfilled slot 2 gives a placeholder
  // text.
  EXPECT_EQ(nullptr, table.String(10));
  EXPECT_EQ(u"???", std::u16string(table.String(2)));
  EXPECT_EQ(u"third", std::u16string(table.String(3)));
  std::filesystem::remove(host);
}

}  // namespace

// The thumbnails' bitmap helpers: the scaler's weights and results, the DIB table helpers, and the
// preview picture of a drawing file read from a fixture made here.
#include "AcadThumb.h"
#include "BitmapHelpers.h"
#include "dwg_preview.h"

#include "ov_test_files.h"

#include <windows.h>
#include <win32/paths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using Pairs = std::vector<std::pair<int, int>>;
// Turns the weights into standard pairs, which EXPECT_EQ can compare and print.
Pairs pairs_of(const std::vector<CoeffPair>& c) {
  Pairs out;
  for (const CoeffPair& p : c) out.emplace_back(p.w0, p.w1);
  return out;
}

// Sets the same byte in all three channels, so the bitmap is a plain grey. The size of the image
// includes row padding, so the whole buffer is filled. The caller deletes the bitmap.
HBITMAP flat(int w, int h, BYTE value) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = PrepareRGBBitmapInfo(w, h);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::memset(bits, value, bmi.bmiHeader.biSizeImage);
  return section;
}

// Reads the pixels back as 24-bit rows, each padded to a multiple of 4 bytes: 3 pixels take 9
// bytes and fill 12.
std::vector<BYTE> rgb_rows(HBITMAP bitmap, int w, int h) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = PrepareRGBBitmapInfo(w, h);
  std::vector<BYTE> rows(bmi.bmiHeader.biSizeImage);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, UINT(h), rows.data(), &bmi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return rows;
}

TEST(ThumbnailScaler, WeightsAndResultsOfShrinkingAndEnlarging) {
  // Shrinking three pixels to two splits the middle one evenly, so each result gets 2730 + 1365 =
  // 4095. With 0 as the last argument the weights are not scaled down: a whole pixel is 4096 and
  // an even split 2048 each.
  EXPECT_EQ(pairs_of(CreateCoeffInt(3, 2, 1)), (Pairs{{2730, 0}, {1365, 1365}, {2730, -1}}));
  EXPECT_EQ(pairs_of(CreateCoeffInt(3, 2, 0)), (Pairs{{4096, 0}, {2048, 2048}, {4096, -1}}));
  const BITMAPINFOHEADER header = PrepareRGBBitmapInfo(0x10005, 3);  // the width cut to 16 bits: 5
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biBitCount, 24);
  // Five pixels take 15 bytes, padded to 16, times three rows.
  EXPECT_EQ(header.biSizeImage, 16u * 3u);

  HBITMAP white = flat(300, 200, 255);
  EXPECT_EQ(ResizeBitmap(white, 120, 250), nullptr);  // one side shrinks, the other grows
  // Both sides shrink here, which the scaler accepts.
  HBITMAP small = ResizeBitmap(white, 200, 120);
  ASSERT_NE(small, nullptr);
  const std::vector<BYTE> rows = rgb_rows(small, 200, 120);
  // A row of 200 pixels takes 600 bytes and needs no padding, so every byte checked belongs to a
  // pixel. White must stay 255 although the truncated weights add up to slightly less than a
  // whole.
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](BYTE b) { return b == 255; }));
  HBITMAP wide = flat(100, 50, 9);
  // The opposite mix to the one above: the width grows from 100 to 120 while the height shrinks
  // from 50 to 40.
  EXPECT_EQ(ResizeBitmap(wide, 120, 40), nullptr);
  // Two pixels grown to three: the first, their mean, the second.
  HBITMAP pair = flat(2, 1, 0);
  BITMAPINFO bmi{};
  bmi.bmiHeader = PrepareRGBBitmapInfo(2, 1);
  // Six bytes of pixels and two of padding make up the row.
  BYTE two[8] = {10, 10, 10, 30, 30, 30};
  HDC screen = GetDC(nullptr);
  SetDIBits(screen, pair, 0, 1, two, &bmi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  HBITMAP three = ResizeBitmap(pair, 3, 1);
  ASSERT_NE(three, nullptr);
  const std::vector<BYTE> grown = rgb_rows(three, 3, 1);
  // Bytes 0, 3 and 6 are the first channel of each pixel; the middle one is (10 + 30) / 2 = 20.
  EXPECT_EQ((std::vector<int>{grown[0], grown[3], grown[6]}), (std::vector<int>{10, 20, 30}));
  for (HBITMAP b : {white, small, wide, pair, three}) DeleteObject(b);
}

TEST(DibHelpers, ColourTablesOfBothHeaderKinds) {
  // An 8-bit DIB with an info header and 3 colours used; a 4-bit one with a core header.
  std::vector<BYTE> info = dwg_test::dib8(4, 2, 3);
  EXPECT_EQ(DIBWidth(info.data()), 4u);
  EXPECT_EQ(DIBHeight(info.data()), 2u);
  EXPECT_EQ(DIBNumColors(info.data()), 3);
  // Three entries of 4 bytes. The pixels therefore start at 40 + 12 = 52, after the header and the
  // table.
  EXPECT_EQ(PaletteSize(info.data()), 12);
  EXPECT_EQ(FindDIBBits(info.data()), info.data() + 52);
  EXPECT_TRUE(SetDIBPaletteColor(info.data(), 2, RGB(1, 2, 3)));
  EXPECT_EQ(GetDIBPaletteColor(info.data(), 2), RGB(1, 2, 3));
  EXPECT_EQ(info[40 + 8], 3);  // stored blue, green, red
  // With three colours the last valid index is 2. Index 3 is refused when setting and reads as 0.
  EXPECT_FALSE(SetDIBPaletteColor(info.data(), 3, 0));
  EXPECT_EQ(GetDIBPaletteColor(info.data(), 3), 0u);
  EXPECT_TRUE(DIBIsWhole(info.data(), info.size()));
  EXPECT_FALSE(DIBIsWhole(info.data(), info.size() - 1));

  // A core header of 12 bytes: width 3, height 1, one plane, 4 bits a pixel. Its table has 16
  // entries of 3 bytes, 48 in all, and the single row of 12 bits is padded to 4 bytes.
  std::vector<BYTE> core = {12, 0, 0, 0, 3, 0, 1, 0, 1, 0, 4, 0};
  core.resize(12 + 16 * 3 + 4, 0);
  EXPECT_EQ(DIBNumColors(core.data()), 16);
  EXPECT_EQ(PaletteSize(core.data()), 48);
  EXPECT_TRUE(SetDIBPaletteColor(core.data(), 15, RGB(9, 8, 7)));
  EXPECT_EQ(GetDIBPaletteColor(core.data(), 15), RGB(9, 8, 7));
  EXPECT_TRUE(DIBIsWhole(core.data(), core.size()));
  core[10] = 24;  // 24 bits: no table
  EXPECT_EQ(DIBNumColors(core.data()), 0);
  EXPECT_FALSE(SetDIBPaletteColor(core.data(), 0, 0));
}

class DrawingPreview : public ::testing::Test {
 protected:
  // Saves under the host's folder and returns the Windows path by which the same file is opened.
  // Each call overwrites the last drawing, so a test must load it before writing another.
  std::u16string write(const std::vector<BYTE>& bytes) {
    std::filesystem::create_directories(ov_test::host("drawings"));
    ov_test::save(ov_test::host("drawings/lamp.dwg"), bytes);
    return u"C:\\drawings\\lamp.dwg";
  }
};

TEST_F(DrawingPreview, TheFixturesPictureMetafileAndHeaderTextAreRead) {
  CAcadThumb thumb(RGB(255, 255, 255));
  const std::vector<BYTE> drawing = dwg_test::drawing(true);
  thumb.Load(write(drawing).c_str());
  EXPECT_EQ(thumb.GetVersion(), "AC1018");
  EXPECT_EQ(thumb.GetHeaderData(), "header");
  ASSERT_TRUE(thumb.HasDIB());
  EXPECT_EQ(thumb.GetSize().cx, 4);
  EXPECT_EQ(thumb.GetSize().cy, 2);
  EXPECT_NE(thumb.GetMetaFile(), nullptr);

  // Without the metafile the DIB is drawn: the background set into entry 0, the contrast colour
  // into 225, 226 and 245 (black on a white background).
  CAcadThumb plain(RGB(255, 255, 255));
  plain.Load(write(dwg_test::drawing(false)).c_str());
  ASSERT_TRUE(plain.HasDIB());
  EXPECT_EQ(plain.GetMetaFile(), nullptr);
  BITMAPINFO bmi{};
  // Twice the 4 by 2 picture in each direction, so the drawing has to be stretched to fill it.
  bmi.bmiHeader = PrepareRGBBitmapInfo(8, 4);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  plain.Draw(dc, RECT{0, 0, 8, 4}, TRUE);
  // The bitmap must be out of the device context before DeleteObject can delete it.
  SelectObject(dc, old);
  const BYTE* rows = static_cast<const BYTE*>(bits);
  // Pixel index 0 (the background, white) fills the left half, index 1 (red) the right.
  EXPECT_EQ((std::vector<int>{rows[0], rows[1], rows[2]}), (std::vector<int>{255, 255, 255}));
  // The row's last pixel: 8 pixels of 3 bytes end at byte 23. Channels are stored blue, green,
  // red, so red reads 0, 0, 255.
  EXPECT_EQ((std::vector<int>{rows[21], rows[22], rows[23]}), (std::vector<int>{0, 0, 255}));
  DeleteObject(target);
  DeleteDC(dc);
}

TEST_F(DrawingPreview, ADamagedOrCutDrawingGivesNoPreview) {
  std::vector<BYTE> drawing = dwg_test::drawing(true);
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  };
  // Each case breaks one thing in an otherwise good drawing. The entries are 9 bytes each, so 21 +
  // 9 reaches the second one, whose size is stored lowest byte first in its bytes 5 to 8: taking 4
  // from byte 5 makes it slightly too short, while 0xFF in byte 8 makes it almost 4 GB.
  const Case cases[] = {
      {"bad sentinel", [](std::vector<BYTE>& d) { d[dwg_test::kImageData + 3] ^= 0xFF; }},
      {"cut before the entries", [](std::vector<BYTE>& d) { d.resize(dwg_test::kImageData + 18); }},
      {"cut inside the DIB", [](std::vector<BYTE>& d) { d.resize(dwg_test::dib_start() + 30); }},
      {"offset past the end", [](std::vector<BYTE>& d) { d[16] = 0x7F; }},
      {"DIB entry shorter than its header says", [](std::vector<BYTE>& d) { d[dwg_test::kImageData + 21 + 9 + 5] -= 4; }},
      {"DIB size near 4 GB", [](std::vector<BYTE>& d) { d[dwg_test::kImageData + 21 + 9 + 8] = 0xFF; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that damage does not add up.
    std::vector<BYTE> damaged = drawing;
    c.damage(damaged);
    CAcadThumb thumb;
    thumb.Load(write(damaged).c_str());
    EXPECT_FALSE(thumb.HasDIB()) << c.what;
    EXPECT_EQ(thumb.GetSize().cx, 0) << c.what;
  }
  CAcadThumb missing;
  EXPECT_EQ(missing.Load(u"C:\\drawings\\none.dwg"), 0);
  EXPECT_FALSE(missing.HasDIB());
  // The sentinel is recognised only where the image data begins, not at the start of the file.
  EXPECT_FALSE(CAcadThumb::TestSenitel(drawing.data()));
  EXPECT_TRUE(CAcadThumb::TestSenitel(drawing.data() + dwg_test::kImageData));
}

}  // namespace

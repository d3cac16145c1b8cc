// The library's bitmap: its own scaler, scaled copies with and without the image-support library,
// depth conversions, derived copies and rows.
#include "nkt/bitmap.h"

#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <win32/paths.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A bottom-up DIB section of the depth whose pixel bytes (blue, green, red[, alpha]) come from
// fill(x, y from the top).
HBITMAP make_section(int w, int h, int depth, const std::function<std::vector<BYTE>(int, int)>& fill) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, WORD(depth), BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  const size_t row = ((size_t(w) * size_t(depth) + 31) / 32) * 4;
  for (int y = 0; bits && y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::vector<BYTE> px = fill(x, y);
      std::memcpy(static_cast<BYTE*>(bits) + row * size_t(h - 1 - y) + size_t(x) * size_t(depth / 8), px.data(), px.size());
    }
  return bm;
}

// Rows of the same grey values as a 24-bit bitmap.
HBITMAP grey_row(const std::vector<int>& values, int rows = 1) {
  return make_section(int(values.size()), rows, 24, [&](int x, int) {
    const BYTE v = BYTE(values[size_t(x)]);
    return std::vector<BYTE>{v, v, v};
  });
}

// The first channel of each pixel of a bitmap's bottom row.
std::vector<int> row_values(HBITMAP bm) {
  CNKTBitmap b;
  b.Attach(bm);
  std::vector<BYTE> rows(size_t(b.GetImageSize24()));
  std::vector<int> out;
  if (!rows.empty() && b.GetBits24(rows.data()) == b.GetHeight())
    for (int x = 0; x < b.GetWidth(); ++x) out.push_back(rows[size_t(x) * 3]);
  b.Detach();
  return out;
}

struct Owned {
  HBITMAP bm;
  explicit Owned(HBITMAP b) : bm(b) {}
  ~Owned() {
    if (bm) DeleteObject(bm);
  }
};

CNKTString windows(const std::string& host) { return CNKTString(ovw_windows_path(host).c_str()); }

// Each test starts and ends without the image-support library.
class Bitmaps : public testing::Test {
 protected:
  void SetUp() override { CNKTBitmap::LoadImageSupportLibrary(CNKTString()); }
  void TearDown() override { CNKTBitmap::LoadImageSupportLibrary(CNKTString()); }
};

}  // namespace

TEST_F(Bitmaps, WeightTablesOfTheScaler) {
  struct Case {
    int L, N;
    bool shrink;
    std::vector<std::pair<int, int>> table;
  } cases[] = {
      {4, 2, true, {{2048, 0}, {2048, -1}, {2048, 0}, {2048, -1}}},
      {3, 2, true, {{2730, 0}, {1365, 1365}, {2730, -1}}},
      {4, 2, false, {{4096, 0}, {4096, -1}, {4096, 0}, {4096, -1}}},
      {4, 3, false, {{4096, 0}, {1365, 2730}, {2730, 1365}, {4096, -1}}},
      {0, 3, true, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (const NKTScaleWeight& w : NKTMakeScaleWeights(c.L, c.N, c.shrink)) got.emplace_back(w.w0, w.w1);
    EXPECT_EQ(got, c.table) << c.L << " to " << c.N << (c.shrink ? " shrinking" : " enlarging");
  }
}

// Each scaled pixel is its weighted sum over the weight it received: a flat row stays flat.
TEST_F(Bitmaps, OwnScalerShrinksAndEnlargesRows) {
  struct Case {
    std::vector<int> in;
    WORD width;
    std::vector<int> out;
  } cases[] = {
      {{10, 20, 30, 40}, 2, {15, 35}},
      {{0, 255}, 4, {0, 0, 255, 255}},
      {{0, 255}, 3, {0, 127, 255}},
      {{255, 255, 255}, 2, {255, 255}},
      {{255, 255}, 3, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    Owned source(grey_row(c.in));
    Owned scaled(NKTSmoothScaleBitmap(source.bm, c.width, 1));
    ASSERT_NE(scaled.bm, nullptr);
    EXPECT_EQ(row_values(scaled.bm), c.out) << c.in.size() << " to " << c.width;
  }
  Owned source(grey_row({1, 2, 3}));
  EXPECT_EQ(NKTSmoothScaleBitmap(source.bm, 0, 1), nullptr);
  EXPECT_EQ(NKTSmoothScaleBitmap(source.bm, 2, 2), nullptr);  // narrower and taller
  EXPECT_EQ(NKTSmoothScaleBitmap(nullptr, 2, 1), nullptr);
}

// Without the library only a change of both sides scales; with it, the library's functions do,
// by rules of their own (the first or the middle source pixel of each step).
TEST_F(Bitmaps, ScaledCopiesWithAndWithoutTheLibrary) {
  CNKTBitmap big;
  big.Attach(make_section(200, 100, 24, [](int x, int y) { return std::vector<BYTE>{BYTE(x), BYTE(y), 9}; }));
  struct Case {
    int w, h;
    bool made;
  } cases[] = {{100, 50, true}, {200, 50, false}, {400, 50, false}, {300, 150, true}};
  for (const Case& c : cases) {
    Owned copy(big.GetScaledCopy(c.w, c.h, true, true));
    EXPECT_EQ(copy.bm != nullptr, c.made) << c.w << " x " << c.h;
    BITMAP bm{};
    if (copy.bm && GetObjectW(copy.bm, sizeof bm, &bm)) EXPECT_EQ(std::make_pair(int(bm.bmWidth), int(bm.bmHeight)), std::make_pair(c.w, c.h));
  }
  Owned row(grey_row({10, 20, 30, 40}, 2));
  Owned own(NKTScaleBitmap(row.bm, 2, 1, true));
  EXPECT_EQ(row_values(own.bm), (std::vector<int>{15, 35}));

  ASSERT_NE(CNKTBitmap::LoadImageSupportLibrary(windows(TEST_IMAGE_SUPPORT)), nullptr);
  Owned rescaled(NKTScaleBitmap(row.bm, 2, 1, true)), resampled(NKTScaleBitmap(row.bm, 2, 1, false));
  EXPECT_EQ(row_values(rescaled.bm), (std::vector<int>{10, 30}));
  EXPECT_EQ(row_values(resampled.bm), (std::vector<int>{20, 40}));
  Owned sameWidth(big.GetScaledCopy(200, 50, false, true));  // the library takes any size
  EXPECT_NE(sameWidth.bm, nullptr);
  Owned notAsked(big.GetScaledCopy(200, 50, false, false));
  EXPECT_EQ(notAsked.bm, nullptr);
}

// Against ImageMagick's box filter: a 512 x 512 photograph shrunk to 128 x 128 is within one grey
// level of it in every channel.
TEST_F(Bitmaps, ShrinkingMatchesABoxFilter) {
  const std::string photo = ov_test::host("photo.bmp"), ours = ov_test::host("ours.bmp"), box = ov_test::sandbox("box.png");
  // The rose ImageMagick carries, a photograph, enlarged with detail kept and noise over it.
  ASSERT_EQ(std::system(("convert rose: -filter point -resize 512x512! -attenuate 0.6 +noise Gaussian -type TrueColor BMP3:'" +
                         photo + "'").c_str()),
            0);
  CNKTBitmap picture;
  ASSERT_TRUE(picture.ReadFromFile(windows(photo), FALSE));
  ASSERT_EQ(picture.GetWidth(), 512);
  CNKTBitmap shrunk;
  shrunk.Attach(picture.GetScaledCopy(128, 128, false, false));
  ASSERT_EQ(shrunk.GetWidth(), 128);
  ASSERT_TRUE(shrunk.WriteToFile(windows(ours), FALSE, 24, nullptr));
  ASSERT_EQ(std::system(("convert '" + photo + "' -filter box -resize 128x128 '" + box + "'").c_str()), 0);
  for (const char* metric : {"MAE", "PAE"}) {
    const std::string said = ov_test_run(std::string("compare -metric ") + metric + " '" + ours + "' '" + box + "' null:");
    const size_t open = said.find('(');
    ASSERT_NE(open, std::string::npos) << said;
    EXPECT_LE(std::stod(said.substr(open + 1)) * 255.0, 1.0 + 1e-6) << metric << ": " << said;
  }
}

TEST_F(Bitmaps, SizesRowsAndFlipping) {
  CNKTBitmap b;
  b.Attach(make_section(3, 2, 24, [](int x, int y) { return std::vector<BYTE>{BYTE(x), BYTE(y), 7}; }));
  EXPECT_EQ(b.GetBitsPerPixel(), 24);
  EXPECT_EQ(b.GetBytesPerPixel(), 3);
  EXPECT_EQ(b.GetImageSize(), 24);  // rows of 9 bytes padded to 12
  EXPECT_EQ(b.GetBytesPerRow(), 12);
  EXPECT_EQ(b.GetImageSize24(), 24);
  EXPECT_EQ(b.GetImageSize32(), 24);
  b.FlipVertically();
  Bytes rows(24);
  ASSERT_EQ(b.GetBits24(rows.data()), 2);
  EXPECT_EQ(rows[1], 0);  // the bottom row is now the top one (y 0)
  EXPECT_EQ(rows[12 + 1], 1);
  EXPECT_EQ(b.GetResolution(), 0);  // a bitmap carries no resolution
  b.SetResolution(300);
  Bytes again(24);
  b.GetBits24(again.data());
  EXPECT_EQ(again, rows);

  CNKTBitmap empty;
  EXPECT_EQ(empty.GetImageSize(), 0);
  EXPECT_EQ(empty.GetBits24(rows.data()), 0);
}

TEST_F(Bitmaps, DepthConversionsAndDerivedCopies) {
  CNKTBitmap rgb;
  rgb.Attach(make_section(3, 1, 24, [](int x, int) { return std::vector<BYTE>{BYTE(10 + x), BYTE(20 + x), BYTE(30 + x)}; }));
  Bytes wide(12, 0xEE);
  EXPECT_EQ(rgb.Get32BitsFrom24(11, wide.data()), 0u);
  ASSERT_EQ(rgb.Get32BitsFrom24(12, wide.data()), 12u);
  EXPECT_EQ(wide, (Bytes{10, 20, 30, 255, 11, 21, 31, 255, 12, 22, 32, 255}));
  EXPECT_EQ(rgb.Get24BitsFrom32(12, wide.data()), 0u);  // not 32 bits deep
  EXPECT_EQ(rgb.CreateInvertedAlphaBitmap(), nullptr);

  CNKTBitmap rgba;
  rgba.Attach(make_section(3, 2, 32, [](int x, int y) {
    return std::vector<BYTE>{BYTE(x), BYTE(y), 5, BYTE(x == 0 ? 0 : x == 1 ? 128 : 255)};
  }));
  Bytes narrow(24, 0xEE);
  ASSERT_EQ(rgba.Get24BitsFrom32(24, narrow.data()), 24u);
  EXPECT_EQ(Bytes(narrow.begin(), narrow.begin() + 12), (Bytes{0, 1, 5, 1, 1, 5, 2, 1, 5, 0xEE, 0xEE, 0xEE}));
  CNKTBitmap mask;
  mask.Attach(rgba.CreateInvertedAlphaBitmap());
  Bytes grey(size_t(mask.GetImageSize24()));
  ASSERT_EQ(mask.GetBits24(grey.data()), 2);
  EXPECT_EQ(Bytes(grey.begin(), grey.begin() + 9), (Bytes{255, 255, 255, 127, 127, 127, 0, 0, 0}));

  void* bits = nullptr;
  CNKTBitmap deep;
  deep.Attach(rgb.CreateDIBCopy32(&bits));
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(deep.GetBitsPerPixel(), 32);
  EXPECT_EQ(Bytes(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + 4), (Bytes{10, 20, 30, 255}));
  CNKTBitmap shallow;
  shallow.Attach(rgba.CreateDIBCopy24(&bits));
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(Bytes(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + 3), (Bytes{0, 1, 5}));
  EXPECT_EQ(rgb.CreateDIBCopy(16, &bits), nullptr);
  EXPECT_EQ(bits, nullptr);

  // A device bitmap of 32 bits converts too, through a copy of its pixels; it has no alpha to invert.
  CNKTBitmap device;
  HDC screen = GetDC(nullptr);
  device.Attach(CreateBitmap(2, 1, 1, 32, std::vector<DWORD>{0x00010203, 0x00040506}.data()));
  ReleaseDC(nullptr, screen);
  Bytes fromDevice(8, 0xEE);
  ASSERT_EQ(device.Get24BitsFrom32(8, fromDevice.data()), 8u);
  EXPECT_EQ(Bytes(fromDevice.begin(), fromDevice.begin() + 6), (Bytes{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(device.CreateInvertedAlphaBitmap(), nullptr);
}

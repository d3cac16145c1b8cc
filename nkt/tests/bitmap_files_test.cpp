// Cropped copies of bitmaps, and the library's bitmap read and written as a file: by its extension
// with the library's own readers and writers, or through the image-support library.
#include "nkt/bitmap.h"

#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <win32/paths.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

CNKTString win(const char* name) { return CNKTString(ovw_windows_path(ov_test::sandbox(name)).c_str()); }

// A bottom-up 24-bit DIB section whose pixel at (x, y from the top) holds blue x, green y, red 7.
struct Dib {
  HBITMAP bm = nullptr;
  Dib(int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    for (int y = 0; p && y < h; ++y)
      for (int x = 0; x < w; ++x) {
        BYTE* px = static_cast<BYTE*>(p) + size_t(h - 1 - y) * stride + size_t(x) * 3;
        px[0] = BYTE(x), px[1] = BYTE(y), px[2] = 7;
      }
  }
  ~Dib() {
    if (bm) DeleteObject(bm);
  }
};

// The pixel at (x, y from the top) of a 32-bit bitmap, as blue, green, red.
std::vector<int> pixel32(HBITMAP bm, int x, int y) {
  BITMAP info{};
  GetObjectW(bm, sizeof info, &info);
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> rows(size_t(info.bmWidth) * size_t(info.bmHeight));
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, bm, 0, UINT(info.bmHeight), rows.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  const DWORD v = rows[size_t(y) * size_t(info.bmWidth) + size_t(x)];
  return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
}

struct RowAlpha : INKTBitmapAlphaCallback {
  float GetAlpha(int, int y) override { return y == 0 ? 0.5f : 1.0f; }
};

}  // namespace

// The copy is 32 bits deep, holds the rectangle's pixels in their places and is cut to the bitmap.
TEST(CropBitmap, CopiesTheRectangleCutToTheBitmap) {
  Dib src(64, 48);
  struct Case {
    RECT rect;
    int width, height;  // 0: no copy
  } cases[] = {{{16, 4, 40, 36}, 24, 32}, {{48, 40, 90, 60}, 16, 8}, {{-5, -5, 3, 2}, 3, 2},
               {{10, 10, 10, 20}, 0, 0}, {{70, 0, 80, 10}, 0, 0},   {{20, 30, 10, 40}, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
    HBITMAP crop = NKTCropBitmap(src.bm, c.rect);
    if (!c.width) {
      EXPECT_EQ(nullptr, crop);
      continue;
    }
    ASSERT_NE(nullptr, crop);
    BITMAP info{};
    ASSERT_NE(0, GetObjectW(crop, sizeof info, &info));
    EXPECT_EQ(c.width, info.bmWidth);
    EXPECT_EQ(c.height, info.bmHeight);
    EXPECT_EQ(32, info.bmBitsPixel);
    const int left = std::max<int>(c.rect.left, 0), top = std::max<int>(c.rect.top, 0);
    EXPECT_EQ((std::vector<int>{left, top, 7}), pixel32(crop, 0, 0));
    EXPECT_EQ((std::vector<int>{left + c.width - 1, top + c.height - 1, 7}), pixel32(crop, c.width - 1, c.height - 1));
    DeleteObject(crop);
  }
  EXPECT_EQ(nullptr, NKTCropBitmap(nullptr, RECT{0, 0, 4, 4}));
}

// Targa and BMP by the extension at the depth asked for, alpha from the callback; nothing else.
TEST(BitmapFile, WritesTargaAndBmpByExtension) {
  Dib src(5, 3);
  RowAlpha alpha;
  ASSERT_TRUE(CNKTBitmap::WriteToFile(src.bm, win("file_alpha.TGA"), FALSE, 32, &alpha));
  Bytes tga = ov_test::load(ov_test::sandbox("file_alpha.TGA"));
  ASSERT_EQ(18u + 5 * 3 * 4, tga.size());
  EXPECT_EQ(32, tga[16]);
  EXPECT_EQ(127, tga[18 + 3]);                 // the bottom row's alpha
  EXPECT_EQ(255, tga[18 + 5 * 4 + 3]);         // the next row's
  EXPECT_EQ((Bytes{0, 2, 7}), Bytes(tga.begin() + 18, tga.begin() + 21));  // bottom-left: x 0, y 2

  ASSERT_TRUE(CNKTBitmap::WriteToFile(src.bm, win("file_24.tga"), FALSE, 24, nullptr));
  tga = ov_test::load(ov_test::sandbox("file_24.tga"));
  ASSERT_EQ(18u + 5 * 3 * 3, tga.size());
  EXPECT_EQ(24, tga[16]);
  ASSERT_TRUE(CNKTBitmap::WriteToFile(src.bm, win("file_24.bmp"), FALSE, 24, nullptr));
  const Bytes bmp = ov_test::load(ov_test::sandbox("file_24.bmp"));
  ASSERT_GE(bmp.size(), 2u);
  EXPECT_EQ(Bytes({'B', 'M'}), Bytes(bmp.begin(), bmp.begin() + 2));

  EXPECT_FALSE(CNKTBitmap::WriteToFile(src.bm, win("file.png"), FALSE, 24, nullptr));
  // Without the image-support library, asking for it writes by the extension all the same.
  EXPECT_TRUE(CNKTBitmap::WriteToFile(src.bm, win("file_support.tga"), TRUE, 24, nullptr));
  EXPECT_FALSE(CNKTBitmap::WriteToFile(src.bm, win("file_16.tga"), FALSE, 16, nullptr));
  EXPECT_FALSE(CNKTBitmap::WriteToFile(nullptr, win("file_none.tga"), FALSE, 24, nullptr));
  EXPECT_FALSE(CNKTBitmap::WriteToFile(src.bm, win("no folder/file.tga"), FALSE, 24, nullptr));
}

namespace {

// Each test of the binding starts and ends without the image-support library.
class BitmapBinding : public testing::Test {
 protected:
  void SetUp() override { CNKTBitmap::LoadImageSupportLibrary(CNKTString()); }
  void TearDown() override { CNKTBitmap::LoadImageSupportLibrary(CNKTString()); }
  static CNKTString module(const char* host) { return CNKTString(ovw_windows_path(host).c_str()); }
};

}  // namespace

// Without the library the extension decides, without regard to case; anything else fails and leaves
// the object empty. A 32-bit Targa file keeps the alpha the callback gave, as ImageMagick reads it.
TEST_F(BitmapBinding, ExtensionRoadWithoutTheLibrary) {
  Dib src(5, 3);
  RowAlpha alpha;
  ASSERT_TRUE(CNKTBitmap::WriteToFile(src.bm, win("X.TGA"), FALSE, 32, &alpha));
  CNKTBitmap read;
  ASSERT_TRUE(read.ReadFromFile(win("X.TGA"), TRUE));  // asked for, but there is none
  EXPECT_EQ(read.GetWidth(), 5);
  EXPECT_EQ(read.GetHeight(), 3);
  EXPECT_EQ((std::vector<int>{1, 2, 7}), pixel32(static_cast<HBITMAP>(read.m_hObject), 1, 2));
  EXPECT_EQ(ov_test_run("convert '" + ov_test::sandbox("X.TGA") +
                        "' -auto-orient -format '%w %h %[channels] %[fx:int(255*p{0,2}.a+0.5)] %[fx:int(255*p{0,0}.a+0.5)]' info:"),
            "5 3 srgba 127 255");  // the bottom row half covering
  ov_test::save(ov_test::sandbox("x.png"), {0x89, 'P', 'N', 'G'});
  EXPECT_FALSE(read.ReadFromFile(win("x.png"), FALSE));
  EXPECT_EQ(read.m_hObject, nullptr);
  EXPECT_FALSE(read.WriteToFile(win("y.tga"), FALSE, 24, nullptr));  // nothing to write
}

// With the library every file goes through it: PNG here. A library without "WriteToFile" fails the
// write and makes no file; a read that fails leaves the object empty. Paths reach it in the ANSI
// code page.
TEST_F(BitmapBinding, FilesThroughTheLibrary) {
  ASSERT_NE(CNKTBitmap::LoadImageSupportLibrary(module(TEST_IMAGE_SUPPORT)), nullptr);
  Dib src(6, 4);
  CNKTBitmap picture;
  picture.Attach(src.bm);
  src.bm = nullptr;  // the object's now
  const std::string host = ov_test::sandbox("caf\xc3\xa9.png");
  const CNKTString path = win("caf\xc3\xa9.png");
  ASSERT_TRUE(picture.WriteToFile(path, TRUE, 24, nullptr));
  EXPECT_EQ(ov_test_run("identify -format '%m %w %h %[pixel:p{1,1}]' '" + host + "'"), "PNG 6 4 srgb(7,1,1)");
  CNKTBitmap back;
  ASSERT_TRUE(back.ReadFromFile(path, TRUE));
  EXPECT_EQ(back.GetWidth(), 6);
  EXPECT_EQ(back.GetHeight(), 4);
  EXPECT_EQ((std::vector<int>{1, 1, 7}), pixel32(static_cast<HBITMAP>(back.m_hObject), 1, 1));
  EXPECT_FALSE(back.ReadFromFile(win("missing.png"), TRUE));
  EXPECT_EQ(back.m_hObject, nullptr);

  ASSERT_NE(CNKTBitmap::LoadImageSupportLibrary(module(TEST_IMAGE_SUPPORT_NO_WRITE)), nullptr);
  EXPECT_FALSE(picture.WriteToFile(win("never.png"), TRUE, 24, nullptr));
  EXPECT_FALSE(picture.WriteToFile(win("never.tga"), TRUE, 24, nullptr));  // no road by extension then
  EXPECT_TRUE(ov_test::load(ov_test::sandbox("never.png")).empty());
  EXPECT_TRUE(ov_test::load(ov_test::sandbox("never.tga")).empty());
  EXPECT_TRUE(picture.WriteToFile(win("own.tga"), FALSE, 24, nullptr));  // not asked for: the own writer
}

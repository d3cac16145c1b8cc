// Icons drawn on a memory DC, read back by pixel.
#include "gdi_canvas.h"
#include "win32/commctrl.h"
#include "win32/modules.h"
#include "win32/user.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

HICON test_icon() {
  HMODULE m = LoadLibraryW(u"ovusertestres");
  return m ? LoadIconW(m, MAKEINTRESOURCEW(141)) : nullptr;
}

TEST(GdiIcons, PictureIsBlendedByAlphaAtItsOwnSize) {
  HICON icon = test_icon();
  ASSERT_TRUE(icon);
  Canvas c(8, 8);
  ASSERT_TRUE(DrawIcon(c.dc, 2, 3, icon));
  struct Case { int x, y; COLORREF want; } cases[] = {
      {2, 3, RGB(255, 0, 0)}, {3, 3, RGB(127, 127, 255)}, {4, 3, kWhite},
      {2, 4, RGB(0, 255, 0)}, {3, 4, kWhite},             {4, 4, RGB(0, 0, 0)},
  };
  for (const auto& k : cases) EXPECT_EQ(c.at(k.x, k.y), k.want) << k.x << "," << k.y;
  EXPECT_EQ(c.count(kWhite), 64 - 4);  // nothing outside the picture's covered pixels
}

TEST(GdiIcons, DrawIconExScalesAndZeroMeansOwnSize) {
  HICON icon = test_icon();
  ASSERT_TRUE(icon);
  Canvas big(8, 8);
  ASSERT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 6, 4, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(big.map(RGB(255, 0, 0)).substr(0, 18), "##......\n##......\n");
  EXPECT_EQ(big.count(RGB(0, 0, 0)), 4);
  Canvas own(8, 8);
  ASSERT_TRUE(DrawIconEx(own.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(own.count(RGB(255, 0, 0)), 1);
  EXPECT_EQ(own.count(RGB(0, 0, 0)), 1);
}

TEST(GdiIcons, IconWithoutPictureIsAFramedSquareOfItsSize) {
  HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  ASSERT_TRUE(icon);
  Canvas c(40, 40);
  ASSERT_TRUE(DrawIcon(c.dc, 4, 4, icon));
  EXPECT_EQ(c.count(RGB(0, 0, 0)), 4 * 31);
  EXPECT_EQ(c.at(4, 4), RGB(0, 0, 0));
  EXPECT_EQ(c.at(35, 35), RGB(0, 0, 0));
  EXPECT_EQ(c.at(36, 36), kWhite);
  EXPECT_EQ(c.at(5, 5), kWhite);
}

TEST(GdiIcons, PartlyOutsideTheDcAndRefusals) {
  HICON icon = test_icon();
  ASSERT_TRUE(icon);
  Canvas c(4, 4);
  ASSERT_TRUE(DrawIcon(c.dc, -1, -1, icon));  // only the black corner lands on the DC
  EXPECT_EQ(c.at(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(c.count(kWhite), 15);
  EXPECT_FALSE(DrawIcon(c.dc, 0, 0, nullptr));
  EXPECT_FALSE(DrawIcon(nullptr, 0, 0, icon));
  EXPECT_FALSE(DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, nullptr, 0));
  EXPECT_FALSE(DrawIcon(c.dc, 0, 0, reinterpret_cast<HICON>(c.dc)));  // a DC is no icon
}

// An icon in a masked image list keeps its picture and leaves out the pixels it does not cover; a
// replacement takes the old image's place; a bad index or no icon changes nothing.
TEST(GdiIcons, ImageListsTakeIconsAndReplaceThem) {
  HICON icon = test_icon();
  ASSERT_TRUE(icon);
  HIMAGELIST list = ImageList_Create(3, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
  const uint32_t grey[6] = {0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080};
  HBITMAP plain = CreateBitmap(3, 2, 1, 32, grey);
  ASSERT_EQ(ImageList_Add(list, plain, nullptr), 0);
  DeleteObject(plain);
  EXPECT_EQ(ImageList_AddIcon(list, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 2, icon), -1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -2, icon), -1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, nullptr), -1);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  Canvas c(8, 2);
  for (int image : {0, 1}) {
    const int x = image * 4;
    ASSERT_TRUE(ImageList_Draw(list, image, c.dc, x, 0, ILD_NORMAL));
    EXPECT_EQ(c.at(x, 0), RGB(255, 0, 0)) << image;
    EXPECT_EQ(c.at(x, 1), RGB(0, 255, 0)) << image;
    EXPECT_EQ(c.at(x + 2, 1), RGB(0, 0, 0)) << image;
    EXPECT_EQ(c.at(x + 2, 0), kWhite) << image;  // not covered: what lay beneath stays
    EXPECT_EQ(c.at(x + 1, 1), kWhite) << image;
  }
  ImageList_Destroy(list);
}

}  // namespace

// Image lists drawn blended with the highlight colour: a quarter of it for ILD_BLEND25, half for
// ILD_BLEND50, the masked pixels left out either way.
#include <windows.h>
#include <win32/nonclient.h>
#include <gtest/gtest.h>

#include <vector>

TEST(ImageListBlend, QuarterAndHalfOfTheHighlightOverMaskedImages) {
  // One 4 x 4 image: white, with a magenta (masked) left column.
  std::vector<uint32_t> px(16, 0xFFFFFF);
  for (int y = 0; y < 4; ++y) px[size_t(y) * 4] = 0xFF00FF;
  HBITMAP picture = CreateBitmap(4, 4, 1, 32, px.data());
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 3);
  ASSERT_EQ(ImageList_AddMasked(list, picture, RGB(255, 0, 255)), 0);
  DeleteObject(picture);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateBitmap(20, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 20, 4};
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &all, black);
  DeleteObject(black);
  ASSERT_TRUE(ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT));
  ASSERT_TRUE(ImageList_Draw(list, 0, dc, 5, 0, ILD_TRANSPARENT | ILD_BLEND25));
  ASSERT_TRUE(ImageList_Draw(list, 0, dc, 10, 0, ILD_TRANSPARENT | ILD_BLEND50));
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  auto mix = [](int image, int highlight, int part) { return (image * (4 - part) + highlight * part) / 4; };
  for (int part : {0, 1, 2}) {
    const int x = part * 5;
    EXPECT_EQ(GetPixel(dc, x, 1), RGB(0, 0, 0)) << part;  // masked: the ground shows
    EXPECT_EQ(GetPixel(dc, x + 2, 1),
              RGB(mix(255, GetRValue(hl), part), mix(255, GetGValue(hl), part), mix(255, GetBValue(hl), part)))
        << part;
  }
  EXPECT_NE(GetPixel(dc, 7, 1), GetPixel(dc, 12, 1));
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ImageList_Destroy(list);
}

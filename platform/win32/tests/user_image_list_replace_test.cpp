// Replacing one picture of a 24-bit image list with a mask: the new pixels take its place, the
// mask's white ones left out, the other pictures and the count as they were. A list's rows show
// such pictures, and its hit test tells a row's picture from its label.
#include <windows.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

HBITMAP square(uint32_t inside) {
  // 4 x 4, a white frame round the colour (0x00RRGGBB).
  std::vector<uint32_t> px(16, 0xFFFFFF);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 3; ++x) px[size_t(y) * 4 + size_t(x)] = inside;
  return CreateBitmap(4, 4, 1, 32, px.data());
}

}  // namespace

TEST(ImageListReplace, TheNewPictureTakesTheIndexAndTheOthersStay) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 1);
  HBITMAP green = square(0x00FF00), blue = square(0x0000FF), red = square(0xFF0000);
  ASSERT_EQ(ImageList_AddMasked(list, green, RGB(255, 255, 255)), 0);
  ASSERT_EQ(ImageList_AddMasked(list, blue, RGB(255, 255, 255)), 1);
  // The mask: white (left out) on the frame, black inside.
  std::vector<uint32_t> m(16, 0xFFFFFF);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 3; ++x) m[size_t(y) * 4 + size_t(x)] = 0;
  HBITMAP mask = CreateBitmap(4, 4, 1, 32, m.data());
  EXPECT_TRUE(ImageList_Replace(list, 0, red, mask));
  EXPECT_FALSE(ImageList_Replace(list, 2, red, mask));
  EXPECT_FALSE(ImageList_Replace(list, -1, red, mask));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateBitmap(10, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 10, 4};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ASSERT_TRUE(ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT));
  ASSERT_TRUE(ImageList_Draw(list, 1, dc, 5, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));  // the frame is masked: the ground shows
  EXPECT_EQ(GetPixel(dc, 6, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 5, 0), RGB(0, 0, 0));
  SelectObject(dc, old);
  for (HGDIOBJ o : {HGDIOBJ(canvas), HGDIOBJ(mask), HGDIOBJ(green), HGDIOBJ(blue), HGDIOBJ(red)}) DeleteObject(o);
  DeleteDC(dc);
  ImageList_Destroy(list);
}

TEST(ImageListReplace, AListsHitTestTellsARowsImageFromItsLabel) {
  HWND parent = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 280, 150, parent, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(list);
  HIMAGELIST images = ImageList_Create(40, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.cx = 100;
  column.pszText = const_cast<WCHAR*>(u"Colour");
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.pszText = const_cast<WCHAR*>(u"row");
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  RECT icon{}, label{};
  icon.left = LVIR_ICON;
  label.left = LVIR_LABEL;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon)));
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label)));
  LVHITTESTINFO hit{};
  hit.pt = POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
  EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.flags, UINT(LVHT_ONITEMICON));
  hit.pt = POINT{label.left + 5, (label.top + label.bottom) / 2};
  EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.flags, UINT(LVHT_ONITEMLABEL));
  DestroyWindow(parent);
  ImageList_Destroy(images);
}

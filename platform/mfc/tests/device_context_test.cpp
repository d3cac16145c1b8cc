// Device contexts and GDI object wrappers: selection, coordinates, and the module's resource handle.
#include <afxwin.h>

#include <gtest/gtest.h>

TEST(DeviceContext, SelectionHandsBackThePreviousBitmapOnceWrapped) {
  CClientDC screen(nullptr);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
  CBitmap first, second;
  ASSERT_TRUE(first.CreateCompatibleBitmap(&screen, 4, 4));
  ASSERT_TRUE(second.CreateCompatibleBitmap(&screen, 4, 4));
  CBitmap* original = dc.SelectObject(&first);
  ASSERT_NE(original, nullptr);
  CBitmap* previous = dc.SelectObject(&second);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->GetSafeHandle(), first.GetSafeHandle());
  EXPECT_EQ(previous, CBitmap::FromHandle(static_cast<HBITMAP>(first.GetSafeHandle())));  // one wrapper a handle
  dc.FillSolidRect(0, 0, 4, 4, RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(1, 2, 3));
  dc.SelectObject(original);
  // The wrapper of a handle does not own it: the bitmap is still there to be read.
  BITMAP bm{};
  EXPECT_EQ(second.GetBitmap(&bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
}

TEST(DeviceContext, LogicalAndDeviceUnitsDifferByTheOrigins) {
  CClientDC screen(nullptr);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
  EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
  EXPECT_EQ(dc.SetMapMode(2 /* a metric mode */), 0);
  EXPECT_EQ(dc.SetMapMode(MM_TEXT), MM_TEXT);
  dc.SetWindowOrg(10, 20);
  const POINT previous = dc.SetViewportOrg(1, 2);
  EXPECT_EQ(previous.x, 0);
  EXPECT_EQ(dc.GetWindowOrg().y, 20);
  RECT rect{10, 20, 15, 30};
  dc.LPtoDP(&rect);
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 6);
  EXPECT_EQ(rect.bottom, 12);
  dc.DPtoLP(&rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.bottom, 30);
}

TEST(ModuleState, ResourceHandleIsTheProgramsUntilChanged) {
  const HINSTANCE program = GetModuleHandleW(nullptr);
  EXPECT_EQ(AfxGetInstanceHandle(), program);
  EXPECT_EQ(AfxGetResourceHandle(), program);
  const HINSTANCE other = reinterpret_cast<HINSTANCE>(AfxGetModuleState());  // any other value
  AfxSetResourceHandle(other);
  EXPECT_EQ(AfxGetModuleState()->m_hCurrentResourceHandle, other);
  EXPECT_EQ(AfxGetResourceHandle(), other);
  AfxSetResourceHandle(program);
  EXPECT_EQ(AfxGetResourceHandle(), program);
}

// The halftone brush draws alternate pixels in the text and background colours; a 3-D rectangle
// has its top and left in one colour, its right and bottom in the other.
TEST(DeviceContext, HalftoneBrushAndThreeDimensionalRectangle) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(10, 6, 1, 32, nullptr));
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.SetTextColor(RGB(200, 0, 0));
  dc.SetBkColor(RGB(255, 255, 255));
  RECT all{0, 0, 10, 6};
  dc.FillRect(&all, CDC::GetHalftoneBrush());
  EXPECT_EQ(CDC::GetHalftoneBrush(), CDC::GetHalftoneBrush());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_NE(dc.GetPixel(x, y), dc.GetPixel((x + 1) % 10, y)) << x << "," << y;
      EXPECT_EQ(dc.GetPixel(x, y), dc.GetPixel((x + 1) % 10, (y + 1) % 6)) << x << "," << y;
      EXPECT_TRUE(dc.GetPixel(x, y) == RGB(200, 0, 0) || dc.GetPixel(x, y) == RGB(255, 255, 255));
    }
  dc.FillSolidRect(&all, RGB(0, 0, 0));
  dc.Draw3dRect(1, 1, 5, 4, RGB(255, 255, 255), RGB(128, 128, 128));
  const COLORREF lit = RGB(255, 255, 255), dark = RGB(128, 128, 128);
  struct Case { int x, y; COLORREF want; } cases[] = {
      {1, 1, lit}, {4, 1, lit}, {1, 3, lit}, {5, 1, dark}, {5, 4, dark}, {1, 4, dark}, {2, 2, RGB(0, 0, 0)}, {6, 1, RGB(0, 0, 0)}};
  for (const Case& c : cases) EXPECT_EQ(dc.GetPixel(c.x, c.y), c.want) << c.x << "," << c.y;
  dc.SelectObject(old);
}

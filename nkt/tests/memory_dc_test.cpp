// The off-screen device contexts, the row stride rule and the resource scope.
#include "nkt/diagnostics.h"
#include "nkt/memory_dc.h"

#include <gtest/gtest.h>

namespace {

const COLORREF kFill = RGB(10, 20, 30), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// A memory DC over a white bitmap of its own, standing in for a window's DC.
struct Target {
  Target(int width, int height) {
    CClientDC screen(nullptr);
    dc.CreateCompatibleDC(&screen);
    bitmap.CreateCompatibleBitmap(&screen, width, height);
    previous = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, kWhite);
  }
  ~Target() { dc.SelectObject(previous); }
  CDC dc;
  CBitmap bitmap;
  CBitmap* previous;
};

}  // namespace

TEST(MemoryDC, BitmapDCDrawsIntoABitmapItHandsOut) {
  CNKTBitmap* bitmap = nullptr;
  {
    CNKTBitmapDC dc(SIZE{5, 4}, nullptr, kFill);
    dc.SetPixel(1, 2, kRed);
    EXPECT_EQ(dc.GetPixel(4, 3), kFill);
    bitmap = dc.DetachBitmap();
    EXPECT_EQ(dc.DetachBitmap(), nullptr);
  }
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 5);
  EXPECT_EQ(bitmap->GetHeight(), 4);
  // The bitmap outlives its DC and keeps the picture.
  CDC reader;
  reader.CreateCompatibleDC(nullptr);
  CBitmap* old = reader.SelectObject(bitmap);
  EXPECT_EQ(reader.GetPixel(0, 0), kFill);
  EXPECT_EQ(reader.GetPixel(1, 2), kRed);
  EXPECT_EQ(reader.GetPixel(4, 3), kFill);
  reader.SelectObject(old);
  delete bitmap;
}

TEST(MemoryDC, MemDCPaintsOffScreenAndCopiesItsRectangleAtTheEnd) {
  Target target(20, 10);
  target.dc.SetBkColor(kBlue);
  target.dc.SetWindowOrg(-3, -1);  // the target's logical coordinates are not its pixels
  const RECT rect{4, 2, 12, 8};
  {
    CNKTMemDC mem(&target.dc, &rect);
    mem.SetPixel(5, 3, kRed);  // at the target's logical coordinates
    EXPECT_EQ(mem.GetPixel(5, 3), kRed);
    EXPECT_EQ(target.dc.GetPixel(5, 3), kWhite);  // nothing shows before the end
  }
  EXPECT_EQ(target.dc.GetPixel(5, 3), kRed);
  EXPECT_EQ(target.dc.GetPixel(4, 2), kBlue);    // the rectangle was filled with the background
  EXPECT_EQ(target.dc.GetPixel(11, 7), kBlue);
  EXPECT_EQ(target.dc.GetPixel(3, 2), kWhite);   // outside it nothing changed
  EXPECT_EQ(target.dc.GetPixel(12, 7), kWhite);
  EXPECT_EQ(target.dc.GetPixel(4, 8), kWhite);
}

TEST(MemoryDC, MemDCOnAPrinterDrawsStraightThroughAndLeavesItsHandles) {
  Target target(8, 8);
  target.dc.SetBkColor(kBlue);
  target.dc.m_bPrinting = TRUE;
  const HDC printer = target.dc.m_hDC;
  const RECT rect{1, 1, 4, 4};
  {
    CNKTMemDC mem(&target.dc, &rect);
    EXPECT_TRUE(mem.IsPrinting());
    EXPECT_EQ(target.dc.GetPixel(1, 1), kBlue);
    mem.SetPixel(2, 2, kRed);
    EXPECT_EQ(target.dc.GetPixel(2, 2), kRed);
  }
  EXPECT_EQ(target.dc.m_hDC, printer);
  EXPECT_EQ(target.dc.GetPixel(2, 2), kRed);  // the printer's DC still works
  target.dc.m_bPrinting = FALSE;
}

TEST(MemoryDC, StrideIsRowsPaddedTo32Bits) {
  const struct {
    WORD bits;
    LONG width, stride;
  } cases[] = {{24, 1, 4}, {24, 3, 12}, {24, 5, 16}, {32, 3, 12}, {8, 5, 8}, {1, 33, 8}, {1, 32, 4}, {24, 0, 0}};
  for (const auto& c : cases) {
    BITMAP header{};
    header.bmBitsPixel = c.bits;
    header.bmWidth = c.width;
    NKTComputeStride(header);
    EXPECT_EQ(header.bmWidthBytes, c.stride) << c.bits << " bits, " << c.width << " wide";
  }
}

TEST(ResourceScope, LoadsFromTheResourceLibraryWhileItLivesAndRestoresTheHandle) {
  const HINSTANCE own = AfxGetResourceHandle();
  EXPECT_EQ(LoadCursorW(own, MAKEINTRESOURCEW(IDC_NKT_SCROLL_DIALOG)), nullptr);
  {
    CNKTResourceScope scope;
    EXPECT_NE(AfxGetResourceHandle(), own);
    EXPECT_EQ(AfxGetResourceHandle(), NKTGetResourceLibrary());
    EXPECT_NE(LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_NKT_SCROLL_DIALOG)), nullptr);
    {
      CNKTResourceScope inner;  // scopes nest
    }
    EXPECT_EQ(AfxGetResourceHandle(), NKTGetResourceLibrary());
  }
  EXPECT_EQ(AfxGetResourceHandle(), own);
}

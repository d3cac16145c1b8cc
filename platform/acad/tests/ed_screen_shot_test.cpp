// The model viewport's screen shot holds what its window shows, rows from the top.
#include "acgs.h"
#include "acgsscreenshot.h"
#include "aced.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

TEST(CadScreenShot, HoldsTheViewportsPixelsTopRowFirst) {
  EXPECT_EQ(acgsGetScreenShot(2), nullptr);  // no drawing shown
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const HWND window = adsw_acadDocWnd();
  RECT client{};
  GetClientRect(window, &client);
  // Two by two at the viewport's bottom-left corner: red, green over blue, white (blue, green, red, x).
  const unsigned char image[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  ASSERT_TRUE(acgsDisplayImage(2, 0, 2, 2, 2, image, 0));

  EXPECT_EQ(acgsGetScreenShot(1), nullptr);
  std::unique_ptr<AcGsScreenShot> shot(acgsGetScreenShot(2));
  ASSERT_TRUE(shot);
  int w = 0, h = 0, d = 0;
  ASSERT_TRUE(shot->getSize(w, h, d));
  EXPECT_EQ(w, client.right);
  EXPECT_EQ(h, client.bottom);
  EXPECT_EQ(d, 24);
  auto pixel = [&](int x, int y) {
    const auto* p = static_cast<const unsigned char*>(shot->getScanline(x, y));
    return p ? RGB(p[2], p[1], p[0]) : COLORREF(0xFFFFFFFF);
  };
  EXPECT_EQ(pixel(0, h - 2), RGB(255, 0, 0));
  EXPECT_EQ(pixel(1, h - 2), RGB(0, 255, 0));
  EXPECT_EQ(pixel(0, h - 1), RGB(0, 0, 255));
  EXPECT_EQ(pixel(1, h - 1), RGB(255, 255, 255));
  EXPECT_EQ(shot->getScanline(0, h), nullptr);
  EXPECT_EQ(shot->getScanline(w, 0), nullptr);
  EXPECT_EQ(shot->getScanline(-1, 0), nullptr);
  acDocManagerPtr()->closeDocument(curDoc());
}

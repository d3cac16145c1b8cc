// An image shown in the model viewport lands in the drawing's window, upright, with its top-left
// corner where the viewport's upward coordinates put it.
#include "acgs.h"
#include "aced.h"

#include <win32/gdi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>

#include "ov_test_files.h"
#include "ov_test_programs.h"

namespace {

// The window's pixels in a rectangle, "r,g,b" top row first, as ImageMagick reads its picture.
std::vector<std::string> window_pixels(HWND window, int x, int y, int w, int h) {
  const std::string png = ov_test::sandbox("viewport.png");
  if (!ovw::save_png(window, png)) return {};
  const std::string text = ov_test_exec({"convert", png, "-crop", std::to_string(w) + "x" + std::to_string(h) + "+" +
                                         std::to_string(x) + "+" + std::to_string(y), "-compress", "none", "ppm:-"});
  std::istringstream in(text);
  std::string magic;
  int iw = 0, ih = 0, max = 0;
  in >> magic >> iw >> ih >> max;
  std::vector<std::string> out;
  for (int i = 0; i < iw * ih; ++i) {
    int r, g, b;
    in >> r >> g >> b;
    out.push_back(std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
  }
  return out;
}

}  // namespace

TEST(CadDisplayImage, ModelViewportShowsTheImageUpright) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const HWND window = adsw_acadDocWnd();
  RECT client{};
  GetClientRect(window, &client);
  const int height = client.bottom;
  // Three by two: a red, green, blue top row over a white, black, grey one (blue, green, red, 204).
  const unsigned char image[] = {0, 0, 255, 204, 0, 255, 0, 204, 255, 0, 0, 204,
                                 255, 255, 255, 204, 0, 0, 0, 204, 128, 128, 128, 204};
  EXPECT_FALSE(acgsDisplayImage(1, 0, 2, 3, 2, image, 0));  // no such viewport
  EXPECT_FALSE(acgsDisplayImage(2, 0, 2, 3, 2, image, 1));  // no transparent display here
  ASSERT_TRUE(acgsDisplayImage(2, 5, 2, 3, 2, image, 0));
  EXPECT_EQ(window_pixels(window, 5, height - 2, 3, 2),
            (std::vector<std::string>{"255,0,0", "0,255,0", "0,0,255", "255,255,255", "0,0,0", "128,128,128"}));
  acDocManagerPtr()->closeDocument(curDoc());
  EXPECT_FALSE(acgsDisplayImage(2, 0, 2, 3, 2, image, 0));  // no drawing shown
}

// Angular-map images: the pixel a direction lands on and the direction that lands on a pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "ov3/background.h"

namespace {

void expect_pixel(const double d[3], float width, float height, float x, float y, float tolerance) {
  float px = -1, py = -1;
  EXPECT_EQ(ov_hdri_vector_to_pixels(d, width, height, &px, &py), 1);
  EXPECT_NEAR(px, x, tolerance);
  EXPECT_NEAR(py, y, tolerance);
}

}  // namespace

TEST(AngularMap, DirectionsLandWhereTheMapPutsThem) {
  const double ahead[3] = {0, -1, 0}, behind[3] = {0, 1, 0}, side[3] = {1, 0, 0}, up[3] = {0, 0, 1};
  expect_pixel(ahead, 200, 100, 100, 50, 1e-3);  // the centre looks along -y
  expect_pixel(behind, 200, 100, 0, 0, 0);       // no x or z: pixel (0, 0)
  expect_pixel(side, 200, 100, 150, 50, 1e-3);   // half way to the rim: 90 degrees from -y
  expect_pixel(up, 200, 100, 100, 75, 1e-3);
}

// Each pixel inside the circle names the direction that lands on it: going there and back ends
// within a pixel of the start. The corners lie outside the circle.
TEST(AngularMap, APixelsDirectionLandsOnThatPixel) {
  constexpr float W = 101, H = 101;
  int inside = 0;
  for (float y = 0; y < H; y += 5)
    for (float x = 0; x < W; x += 5) {
      double d[3] = {7, 7, 7};
      const double u = x / (W - 1) * 2 - 1, v = y / (H - 1) * 2 - 1;
      const int got = ov_hdri_pixels_to_vector(x, W, y, H, d, nullptr, nullptr);
      if (u * u + v * v > 1.001) {
        EXPECT_EQ(got, 0) << x << "," << y;
        EXPECT_EQ(d[0], 7.0);  // nothing written
        continue;
      }
      ASSERT_EQ(got, 1) << x << "," << y;
      ++inside;
      EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-9);
      if (u * u + v * v > 0.98) continue;  // on the rim every direction is +y
      float px, py;
      ov_hdri_vector_to_pixels(d, W, H, &px, &py);
      EXPECT_NEAR(px, x, 1.0) << x << "," << y;
      EXPECT_NEAR(py, y, 1.0) << x << "," << y;
    }
  EXPECT_GT(inside, 300);
  double d[3];
  EXPECT_EQ(ov_hdri_pixels_to_vector(0, W, 0, H, d, nullptr, nullptr), 0);
}

TEST(AngularMap, AzimuthAndAltitudeOfAPixel) {
  double d[3];
  float azimuth = 9, altitude = 9;
  ASSERT_EQ(ov_hdri_pixels_to_vector(50, 101, 75, 101, d, &azimuth, &altitude), 1);  // straight up
  EXPECT_NEAR(altitude, M_PI / 2, 1e-5);
  ASSERT_EQ(ov_hdri_pixels_to_vector(50, 101, 50, 101, d, &azimuth, &altitude), 1);  // the centre: -y
  EXPECT_NEAR(altitude, 0, 1e-6);
  EXPECT_NEAR(azimuth, 0, 1e-6);
}

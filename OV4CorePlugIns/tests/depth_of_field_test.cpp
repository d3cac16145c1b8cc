// Depth of field: sharp at the focal distance, blurred away from it, background and its
// neighbours blurred as far, the kernel's cut window, and the runs that must leave the image.
#include <gtest/gtest.h>

#include "depth_of_field.h"
#include "test_image.h"
#include "effect_probe.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using test_pep::BoundEffect;
using test_pep::TestImage;

// A black and white checkerboard at one distance.
TestImage checkerboard(int width, int height, float distance, int bytes = 3) {
  TestImage image(width, height, bytes);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const BYTE v = (x + y) % 2 ? 255 : 0;
      image.set(x, y, v, v, v);
    }
  image.distance.assign(size_t(width) * size_t(height), distance);
  return image;
}

double variance(TestImage& image, int x0, int y0, int x1, int y1) {
  double sum = 0, sum2 = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double v = image.pixel(x, y)[0];
      sum += v, sum2 += v * v, n += 1;
    }
  return sum2 / n - (sum / n) * (sum / n);
}

TEST(DepthOfField, FocalPixelsStaySharpAndFarOnesLoseTheirDetail) {
  // Left half at the focal distance 20, right half far away at 60.
  TestImage image = checkerboard(32, 16, 20.0f);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) image.distance[size_t(y) * 32 + size_t(x)] = 60.0f;
  const std::vector<unsigned char> before = image.bits;
  BoundEffect<COV4DepthOfFieldPlugIn> bound(image);
  ASSERT_TRUE(bound.effect);
  ASSERT_TRUE(bound.effect->ProcessImage());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const size_t at = size_t(y) * image.lineLength + size_t(x) * 3;
      ASSERT_EQ(image.bits[at], before[at]) << x << "," << y;
    }
  EXPECT_GT(variance(image, 0, 0, 16, 16), 16000.0);
  EXPECT_LT(variance(image, 20, 4, 28, 12), 100.0);
  // Progress in twentieths.
  ASSERT_FALSE(image.progress.empty());
  for (float p : image.progress) EXPECT_NEAR(p * 20.0f, std::round(p * 20.0f), 1e-4f);
  EXPECT_NEAR(image.progress.back(), 1.0f, 1e-6f);
}

TEST(DepthOfField, AFlatRegionStaysFlatUpToTheBorder) {
  TestImage image(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) image.set(x, y, 100, 150, 200);
  image.distance.assign(24 * 24, 10.0f);
  for (int x = 0; x < 24; ++x) image.distance[size_t(x)] = 90.0f;  // the top row far, the rest at many blurs
  for (int i = 0; i < 24 * 24; ++i) image.distance[size_t(i)] += float(i % 7);
  const std::vector<unsigned char> before = image.bits;
  BoundEffect<COV4DepthOfFieldPlugIn> bound(image);
  bound.effect->m_focalDistance = 50.0f;
  ASSERT_TRUE(bound.effect->ProcessImage());
  EXPECT_EQ(image.bits, before);
}

TEST(DepthOfField, RunsThatMustLeaveTheImageAsItWas) {
  struct Case {
    const char* what;
    int maxBlurring;
    float distance;
    bool on;
    int interruptRow;
    bool result;
  } cases[] = {
      {"max blurring 0", 0, 60.0f, true, -1, true},
      {"negative max blurring", -3, 60.0f, true, -1, true},
      {"max blurring 1 (a kernel without width)", 1, 60.0f, true, -1, true},
      {"no pixel with a distance", 8, -1.0f, true, -1, true},
      {"no distance readable", 8, NAN, true, -1, true},
      {"effect off", 8, 60.0f, false, -1, false},
      {"stopped on row 0", 8, 60.0f, true, 0, false},
      {"stopped on row 7", 8, 60.0f, true, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage image = checkerboard(16, 12, c.distance);
    image.interruptRow = c.interruptRow;
    const std::vector<unsigned char> before = image.bits;
    BoundEffect<COV4DepthOfFieldPlugIn> bound(image);
    bound.effect->m_maxBlurring = c.maxBlurring;
    bound.effect->m_focalDistance = 1.0f;
    bound.effect->SetOn(c.on);
    EXPECT_EQ(bound.effect->ProcessImage(), c.result);
    EXPECT_EQ(image.bits, before);
  }
}

// The gather of one pixel as the run makes it, open to the test, over the image's distances.
class Kernel : public COV4DepthOfFieldPlugIn {
 public:
  void prepare(TestImage& image) {
    m_width = image.width, m_height = image.height;
    m_bytesPerPixel = image.bytesPerPixel;
    m_table = image.distance;
    m_largest = *std::max_element(m_table.begin(), m_table.end());
    m_far = 1.5 * m_largest;
    m_scale = m_blurAmount / m_largest;
  }
  void gather(TestImage& image, int x, int y, int* out, double blur) { BlurPixel(image.Bits(), image.lineLength, x, y, out, blur); }
  using COV4DepthOfFieldPlugIn::IsNextToBackground;
};

TEST(DepthOfField, TheWindowSpansMaxBlurringBeforeAndOneLessAfter) {
  // One white pixel in black, far away so that its weight outdoes the rest: it reaches the centre
  // (16, 16) only from inside the window.
  Kernel kernel;
  kernel.m_maxBlurring = 8;
  for (int dx : {-9, -8, 7, 8}) {
    SCOPED_TRACE(dx);
    TestImage image(33, 33);
    image.distance.assign(33 * 33, 30.0f);
    image.set(16 + dx, 16, 255, 255, 255);
    image.distance[size_t(16) * 33 + size_t(16 + dx)] = 1e6f;
    image.distance[size_t(16 + dx) * 33 + 16] = 1e6f;  // and the same along the column, white too
    image.set(16, 16 + dx, 255, 255, 255);
    kernel.prepare(image);
    int out[3];
    kernel.gather(image, 16, 16, out, 1000.0);
    EXPECT_EQ(out[0] > 100, dx == -8 || dx == 7) << out[0];
  }
  // sigma = 7 / 3 at max blurring 8: the weight of a sample 7 away against the window's.
  TestImage image(33, 33);
  image.distance.assign(33 * 33, 30.0f);
  image.set(23, 16, 255, 255, 255);
  kernel.prepare(image);
  int out[3];
  kernel.gather(image, 16, 16, out, 1000.0);
  double sum = 0;
  for (int sx = 8; sx < 24; ++sx)
    for (int sy = 8; sy < 24; ++sy) sum += std::exp(-((16.0 - sx) * (16.0 - sx) + (16.0 - sy) * (16.0 - sy)) * 9.0 / 98.0);
  EXPECT_NEAR(out[0], 255.0 * std::exp(-49.0 * 9.0 / 98.0) / sum, 1.0);
  // Background neighbours, edges included; the centre's own value does not count.
  image.distance[size_t(5) * 33 + 5] = -1.0f;
  kernel.prepare(image);
  EXPECT_TRUE(kernel.IsNextToBackground(4, 4));
  EXPECT_TRUE(kernel.IsNextToBackground(6, 5));
  EXPECT_FALSE(kernel.IsNextToBackground(5, 5));
  EXPECT_FALSE(kernel.IsNextToBackground(7, 5));
  EXPECT_FALSE(kernel.IsNextToBackground(0, 0));
  image.distance[0] = -1.0f;
  kernel.prepare(image);
  EXPECT_TRUE(kernel.IsNextToBackground(1, 1));
  EXPECT_TRUE(kernel.IsNextToBackground(0, 1));
}

TEST(DepthOfField, BackgroundEdgesAndPartlyCoveredPixelsBlurAsFar) {
  // In focus at 20 but for columns 13 on (at 40), one background pixel (10, 4) and one partly
  // covered pixel (11, 12). Samples weigh by their own blur: in-focus ones give nothing.
  TestImage image = checkerboard(16, 16, 20.0f);
  for (int y = 0; y < 16; ++y)
    for (int x = 13; x < 16; ++x) image.distance[size_t(y) * 16 + size_t(x)] = 40.0f;
  image.distance[size_t(4) * 16 + 10] = -1.0f;
  image.alpha.assign(16 * 16, 1.0f);
  image.alpha[size_t(12) * 16 + 11] = 0.5f;
  const std::vector<unsigned char> before = image.bits;
  BoundEffect<COV4DepthOfFieldPlugIn> bound(image);
  bound.effect->m_blurBackground = false;
  ASSERT_TRUE(bound.effect->ProcessImage());
  auto changed = [&](int x, int y) {
    const size_t at = size_t(y) * image.lineLength + size_t(x) * 3;
    return image.bits[at] != before[at];
  };
  EXPECT_FALSE(changed(10, 4));  // background kept sharp without blur background
  EXPECT_TRUE(changed(9, 4));    // its neighbours blur as far
  EXPECT_TRUE(changed(11, 5));
  EXPECT_FALSE(changed(7, 4));
  EXPECT_TRUE(changed(11, 12));  // partly covered
  EXPECT_FALSE(changed(9, 12));
  // With blur background the background pixel blurs too.
  image.bits = before;
  bound.effect->m_blurBackground = true;
  ASSERT_TRUE(bound.effect->ProcessImage());
  EXPECT_TRUE(changed(10, 4));
}

TEST(DepthOfField, AFourthByteAndRowPaddingSurvive) {
  TestImage image = checkerboard(15, 10, 60.0f, 4);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 15; ++x) image.pixel(x, y)[3] = BYTE(x * 16 + y);
  TestImage padded = checkerboard(7, 5, 60.0f);  // 21 bytes a row, padded to 24
  for (int y = 0; y < 5; ++y)
    for (int k = 21; k < 24; ++k) padded.bits[size_t(y) * 24 + size_t(k)] = 0xAB;
  const std::vector<unsigned char> before = image.bits, paddedBefore = padded.bits;
  BoundEffect<COV4DepthOfFieldPlugIn> a(image), b(padded);
  a.effect->m_focalDistance = b.effect->m_focalDistance = 1.0f;
  ASSERT_TRUE(a.effect->ProcessImage());
  ASSERT_TRUE(b.effect->ProcessImage());
  EXPECT_NE(image.bits, before);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 15; ++x) ASSERT_EQ(image.pixel(x, y)[3], BYTE(x * 16 + y));
  for (int y = 0; y < 5; ++y)
    for (int k = 21; k < 24; ++k) ASSERT_EQ(padded.bits[size_t(y) * 24 + size_t(k)], 0xAB);
}

TEST(DepthOfField, StateHoldsBackTheDistancesUntilEveryKeyIsThere) {
  TestImage image(4, 4);
  BoundEffect<COV4DepthOfFieldPlugIn> bound(image);
  COV4DepthOfFieldPlugIn& dof = *bound.effect;
  char text[200] = {};
  ULONG length = sizeof text;
  ASSERT_TRUE(dof.WriteState(text, length));
  EXPECT_STREQ(text, "<blur_background = 1><focal_distance = 20><blur_amount = 10><max_blurring = 8>");
  EXPECT_FALSE(dof.ReadState("<blur_background = 0><focal_distance = 5><blur_amount = 3>", 0));
  EXPECT_FALSE(dof.m_blurBackground);
  EXPECT_FLOAT_EQ(dof.m_focalDistance, 20.0f);
  EXPECT_FLOAT_EQ(dof.m_blurAmount, 10.0f);
  ASSERT_TRUE(dof.ReadState("<blur_background = 1><focal_distance = 5.5><blur_amount = 3><max_blurring = 4>", 0));
  EXPECT_FLOAT_EQ(dof.m_focalDistance, 5.5f);
  EXPECT_EQ(dof.m_maxBlurring, 4);
  EXPECT_FALSE(dof.ReadState("", 0));
  EXPECT_FALSE(dof.ReadState(nullptr, 0));
  // Init brings the defaults back.
  ASSERT_TRUE(dof.Init());
  EXPECT_EQ(dof.m_maxBlurring, 8);
  EXPECT_FLOAT_EQ(dof.m_focalDistance, 20.0f);
}

TEST(DepthOfField, APreviewRunsTheHostWithTheDialogsValuesAndKeepsTheSettings) {
  TestImage image(4, 4);
  BoundEffect<COV4DepthOfFieldPlugIn> bound(image);
  COV4DepthOfFieldPlugIn& dof = *bound.effect;
  dof.SetOn(false);
  COV4DepthOfFieldSettingsDlg dialog(&dof, nullptr);
  dialog.m_blurAmount = 2.0, dialog.m_focalDistance = 7.0, dialog.m_maxBlurring = 3, dialog.m_blurBackground = 0;
  float seenAmount = 0, seenFocal = 0;
  int seenMax = 0;
  bool seenBackground = true, seenOn = false;
  image.onUpdate = [&] {
    seenAmount = dof.m_blurAmount, seenFocal = dof.m_focalDistance, seenMax = dof.m_maxBlurring;
    seenBackground = dof.m_blurBackground, seenOn = dof.On();
    return true;
  };
  EXPECT_TRUE(dof.PreviewSettings(&dialog));
  EXPECT_EQ(image.updates, 1);
  EXPECT_FLOAT_EQ(seenAmount, 2.0f);
  EXPECT_FLOAT_EQ(seenFocal, 7.0f);
  EXPECT_EQ(seenMax, 3);
  EXPECT_FALSE(seenBackground);
  EXPECT_TRUE(seenOn);
  EXPECT_FLOAT_EQ(dof.m_blurAmount, 10.0f);
  EXPECT_EQ(dof.m_maxBlurring, 8);
  EXPECT_TRUE(dof.m_blurBackground);
  EXPECT_FALSE(dof.On());
}

}  // namespace

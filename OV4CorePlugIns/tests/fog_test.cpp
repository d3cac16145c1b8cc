// The fog: the amount by distance with its background and starting distance, the rectangle with
// its feathering, the noise, an interrupted run, the state text and the preview.
#include <gtest/gtest.h>

#include "fog.h"
#include "test_image.h"
#include "effect_probe.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using test_pep::BoundEffect;
using test_pep::TestImage;

// A grey ramp (value x * 8 + y) with a distance per pixel.
TestImage foggy(int width, int height, float distance) {
  TestImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.set(x, y, BYTE(x * 8 + y), BYTE(x * 8 + y), BYTE(x * 8 + y));
  image.distance.assign(size_t(width) * size_t(height), distance);
  return image;
}

TEST(Fog, TheAmountGrowsWithDistanceUpToTheStrength) {
  struct Case {
    float distance;
    bool background;
    double a;  // the expected amount; negative: unchanged
  } cases[] = {
      {0.0f, true, -1}, {5.0f, true, 0.25}, {10.0f, true, 0.5}, {25.0f, true, 0.5}, {-1.0f, true, 0.5},
      {-1.0f, false, -1}, {-7.0f, false, -1}, {NAN, true, 0.5},  // unreadable: background
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << (c.background ? " background" : ""));
    TestImage image = foggy(16, 8, c.distance);
    const std::vector<unsigned char> before = image.bits;
    BoundEffect<COV4FogPlugIn> bound(image);
    ASSERT_TRUE(bound.effect);
    bound.effect->m_noiseAmount = 0.0f;
    bound.effect->m_fogBackground = c.background ? 1 : 0;
    ASSERT_TRUE(bound.effect->ProcessImage());
    if (c.a < 0) {
      EXPECT_EQ(image.bits, before);
      continue;
    }
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const int p = (x * 8 + y) & 0xFF;
        ASSERT_EQ(image.pixel(x, y)[0], int(217.0 * c.a + p * (1.0 - c.a))) << x << "," << y;
      }
  }
  // The starting distance moves where fog begins; a strength past 1 still blends at most fully.
  TestImage image = foggy(4, 4, 7.0f);
  BoundEffect<COV4FogPlugIn> bound(image);
  bound.effect->m_noiseAmount = 0.0f;
  bound.effect->m_startingDistance = 4.0;
  bound.effect->m_strength = 3.0;
  ASSERT_TRUE(bound.effect->ProcessImage());
  EXPECT_EQ(image.pixel(1, 1)[0], 217);  // (7 - 4) / (10 - 4) x 3 = 1.5, limited to 1
}

TEST(Fog, TheRectangleAndItsFeatheringLimitWhereFogFalls) {
  TestImage image = foggy(40, 20, 20.0f);
  const std::vector<unsigned char> before = image.bits;
  BoundEffect<COV4FogPlugIn> bound(image);
  COV4FogPlugIn& fog = *bound.effect;
  fog.m_noiseAmount = 0.0f;
  fog.m_left = 0.25f, fog.m_top = 0.25f, fog.m_right = 0.75f, fog.m_bottom = 0.75f;
  fog.m_feathering = 0.0f;
  fog.m_color[0] = fog.m_color[1] = fog.m_color[2] = 0.0f;  // black fog: every fogged pixel darkens
  ASSERT_TRUE(fog.ProcessImage());
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const float u = x / 40.0f, v = (20 - y) / 20.0f;  // rows count from the bottom
      const bool inside = u >= 0.25f && u <= 0.75f && v >= 0.25f && v <= 0.75f;
      const size_t at = size_t(y) * image.lineLength + size_t(x) * 3;
      if (inside)
        EXPECT_NE(image.bits[at], before[at]) << x << "," << y;
      else
        EXPECT_EQ(image.bits[at], before[at]) << x << "," << y;
    }
  // The factor beyond the edges: feathering over the distance to the side or the corner.
  fog.m_feathering = 0.1f;
  EXPECT_FLOAT_EQ(fog.RectangleFactor(20, 10), 1.0f);
  EXPECT_NEAR(fog.RectangleFactor(36, 10), 0.1 / 0.15, 1e-5);  // u = 0.9, beyond the right edge
  EXPECT_NEAR(fog.RectangleFactor(36, 19), 0.1 / std::hypot(0.15, 0.2), 1e-5);  // beyond right and bottom
  EXPECT_FLOAT_EQ(fog.RectangleFactor(20, 11), 1.0f);
  // A top below the bottom has no inside: every pixel lies beyond an edge.
  fog.m_top = 0.75f, fog.m_bottom = 0.25f;
  fog.m_feathering = 0.0f;
  for (int x : {0, 20, 39})
    for (int y : {1, 10, 20}) EXPECT_EQ(fog.RectangleFactor(x, y), 0.0f) << x << "," << y;
}

TEST(Fog, AnInterruptedRunLeavesTheImageAsItWas) {
  for (int row : {0, 5, 11}) {
    SCOPED_TRACE(row);
    TestImage image = foggy(16, 12, 20.0f);
    image.interruptRow = row;
    const std::vector<unsigned char> before = image.bits;
    BoundEffect<COV4FogPlugIn> bound(image);
    EXPECT_FALSE(bound.effect->ProcessImage());
    EXPECT_EQ(image.bits, before);
  }
  // Effect off, two bytes a pixel, no bits: refused, nothing changed.
  TestImage off = foggy(4, 4, 20.0f);
  const std::vector<unsigned char> kept = off.bits;
  BoundEffect<COV4FogPlugIn> bound(off);
  bound.effect->SetOn(false);
  EXPECT_FALSE(bound.effect->ProcessImage());
  EXPECT_EQ(off.bits, kept);
  TestImage narrow(4, 4, 2);
  narrow.distance.assign(16, 20.0f);
  BoundEffect<COV4FogPlugIn> two(narrow);
  EXPECT_FALSE(two.effect->ProcessImage());
}

TEST(Fog, NoiseThinsTheFogByItsOwnSequenceAndProgressComesInTenths) {
  // Noise 1 takes away up to 120/128 of the amount; the runtime's sequence is neither read nor moved.
  std::srand(99);
  const int expected = std::rand();
  std::srand(99);
  TestImage image = foggy(32, 21, 20.0f);
  BoundEffect<COV4FogPlugIn> bound(image);
  bound.effect->m_noiseAmount = 1.0f;
  ASSERT_TRUE(bound.effect->ProcessImage());
  EXPECT_EQ(std::rand(), expected);
  int lighter = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 32; ++x) {
      const int p = (x * 8 + y) & 0xFF, got = image.pixel(x, y)[0];
      const int full = int(217.0 * 0.5 + p * 0.5);
      const int least = int(217.0 * 0.5 * 8 / 128 + p * (1.0 - 0.5 * 8 / 128));
      EXPECT_TRUE(got >= std::min(full, least) && got <= std::max(full, least)) << x << "," << y << " " << got;
      lighter += got != full;
    }
  EXPECT_GT(lighter, 300);
  std::vector<float> tenths;
  for (int k = 1; k <= 10; ++k) tenths.push_back(float(k * 0.1));
  EXPECT_EQ(image.progress, tenths);
  // Two fogs with their own sources draw the same noise.
  TestImage a = foggy(8, 8, 20.0f), b = foggy(8, 8, 20.0f);
  BoundEffect<COV4FogPlugIn> first(a), second(b);
  first.effect->m_noiseAmount = second.effect->m_noiseAmount = 1.0f;
  ASSERT_TRUE(first.effect->ProcessImage());
  std::rand();
  ASSERT_TRUE(second.effect->ProcessImage());
  EXPECT_EQ(a.bits, b.bits);
}

TEST(Fog, StateTextAndPreview) {
  TestImage image = foggy(8, 8, 5.0f);
  BoundEffect<COV4FogPlugIn> bound(image);
  COV4FogPlugIn& fog = *bound.effect;
  ULONG length = 0;
  ASSERT_TRUE(fog.WriteState(nullptr, length));
  std::string text(length, '\0');
  ASSERT_TRUE(fog.WriteState(text.data(), length));
  EXPECT_STREQ(text.c_str(),
               "<fogbackground = 1><distance = 10><starting_distance = 0><strength = 0.5>"
               "<fog_color_red = 217.000000><fog_color_green = 217.000000><fog_color_blue = 217.000000>"
               "<rect_left = 0.000000><rect_top = 0.000000><rect_right = 1.000000><rect_bottom = 1.000000>"
               "<feathering = 0.100000><noise = 0.100000>");
  // A missing key stops the read and keeps what came before it.
  EXPECT_FALSE(fog.ReadState("<fogbackground = 0><distance = 30><strength = 0.9>", 0));
  EXPECT_EQ(fog.m_fogBackground, 0);
  EXPECT_DOUBLE_EQ(fog.m_distance, 30.0);
  EXPECT_DOUBLE_EQ(fog.m_strength, 0.5);
  EXPECT_FALSE(fog.ReadState("", 0));
  ASSERT_TRUE(fog.ReadState(text.c_str(), 0));
  EXPECT_DOUBLE_EQ(fog.m_distance, 10.0);

  const std::string original = text.c_str();
  fog.SetOn(false);
  COV4FogSettingsDlg dialog(&fog, nullptr);
  dialog.m_fogBackground = 0, dialog.m_distance = 4.0, dialog.m_color[0] = 1.0f, dialog.m_noise = 0.0;
  std::string seen;
  image.onUpdate = [&] {
    char buffer[600] = {};
    ULONG n = sizeof buffer;
    fog.WriteState(buffer, n);
    seen = buffer;
    return fog.On();
  };
  EXPECT_TRUE(fog.PreviewSettings(&dialog));
  EXPECT_EQ(image.updates, 1);
  EXPECT_EQ(seen.rfind("<fogbackground = 0><distance = 4><starting_distance = 0><strength = 0.5><fog_color_red = 255.000000>", 0),
            0u);
  EXPECT_NE(seen.find("<noise = 0.000000>"), std::string::npos);
  ASSERT_TRUE(fog.WriteState(text.data(), length));
  EXPECT_EQ(std::string(text.c_str()), original);
  EXPECT_FALSE(fog.On());
  EXPECT_DOUBLE_EQ(fog.m_distance, 10.0);
  EXPECT_EQ(fog.m_fogBackground, 1);
}

}  // namespace
